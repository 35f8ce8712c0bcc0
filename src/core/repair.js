// The one-step repair and its text helpers, served from the core.
//
//   toAsciiSafe(value)                   text folded to printable ASCII (may change length)
//   pad(value, n)                        left-aligned, blank-filled and cut to n
//   zp(value, n)                         digits zero-filled on the left to n (never cut)
//   setSlice(record, first, last, value) the record with columns first..last (1-based) replaced
//   uppercaseLayoutFields(record, layout, skip = [])
//                                        { line, changed }; `layout` is one of the layouts of
//                                        layouts.js (FILE_HEADER, ...) or its name
//   recalcControlsAndPad(records, stripTrailingPadFirst = false)
//                                        { body, batchFixed, fileControlFixed, padAdded, warnings }
//   autoFixAch(text)                     { file, text, fixes, changed, warnings }
//   autoFixWouldChange(text)             autoFixAch(text).changed, without building the text
//   autoFixAnalysis(result)              autoFixAch on the text an AnalysisResult of ach.js read,
//                                        repaired where it already is (nothing is sent)
//   autoFixWouldChangeAnalysis(result)   the same for the text an AnalysisResult of ach.js read,
//                                        checked in the core where it already is (nothing is
//                                        sent again): the inspector's test after a load
//
// `warnings` lists control figures too wide for their fields: they are left as
// the file had them (never cut to width), and the engine goes on reporting them.
// autoFixAnalysis reads the text where the core holds it (a record at a time)
// and, when it changed it, is carried out as undo-steps.js says: written over
// that text where it can be and analysed there (the AnalysisResult given is
// then released, and the answer's `file`, a ChangedText of changed-text.js,
// is the new analysis), else held; `file.undo` makes the analysed text again.
// When nothing changed, `file` is the analysed text, unchanged. On the rare
// failure of the new analysis (memory) `error` says so, `file` is null and the
// analysis stands as it was; for a released analysis it gives null.
import { HeldText, invoke, toolValue, valueOf } from './wasm-loader.js';
import { layoutIndex } from './layouts.js';
import { analysisHandle } from './ach.js';
import { ChangedText, withFile, withHeldText } from './changed-text.js';
import { carried, changeArgs } from './undo-steps.js';

const text = (value) => String(value ?? '');

export function toAsciiSafe(value) {
  return valueOf(invoke('toAsciiSafeText', {}, { texts: [text(value)] }));
}

export function pad(value, n) {
  return valueOf(invoke('padText', { n: n | 0 }, { texts: [text(value)] }));
}

export function zp(value, n) {
  return valueOf(invoke('zpText', { value: Number(value), n: n | 0 }));
}

export function setSlice(record, first, last, value) {
  return valueOf(invoke('setSliceText', { record: text(record), first: first | 0, last: last | 0, value: text(value) }));
}

export function uppercaseLayoutFields(record, layout, skip = []) {
  const args = { record: text(record), layout: layoutIndex(layout), skip: Array.from(skip ?? [], String) };
  const answer = invoke('uppercaseLayoutFieldsOf', args);
  if (!answer.ok) throw new TypeError(`Unknown record layout: ${typeof layout === 'string' ? layout : '(not one of layouts.js)'}`);
  return answer.value;
}

// `records` are record texts (no line breaks inside, as splitRecords gives them).
export function recalcControlsAndPad(records, stripTrailingPadFirst = false) {
  const list = Array.from(records ?? [], text);
  const args = { count: list.length, stripTrailingPadFirst: !!stripTrailingPadFirst };
  const r = toolValue(invoke('recalcControlsAndPadText', args, { texts: [list.join('\n')], holds: true }));
  const joined = new HeldText().text;
  return {
    body: r.count === 0 ? [] : joined.split('\n'),
    batchFixed: r.batchFixed,
    fileControlFixed: r.fileControlFixed,
    padAdded: r.padAdded,
    warnings: r.warnings,
  };
}

export function autoFixAch(value) {
  const r = toolValue(invoke('autoFixText', {}, { texts: [text(value)], holds: true }));
  return withHeldText({ fixes: r.fixes, changed: r.changed, warnings: r.warnings });
}

// The repair of the text an analysis read, in the core where it already is.
export function autoFixAnalysis(result) {
  const answer = invoke('analysisAutoFix', changeArgs({ analysis: analysisHandle(result) }), { holds: true });
  if (!answer.ok) return null;
  const r = toolValue(answer);
  const fields = { fixes: r.fixes, changed: r.changed, warnings: r.warnings };
  if (r.error !== null) return withFile(Object.assign(fields, { error: r.error }), null, () => result.text());
  if (!r.changed) return withFile(fields, ChangedText.unchanged(result));
  return carried(fields, r, result);
}

// The inspector's test for offering the repair: one walk in the core, no text back.
export function autoFixWouldChange(value) {
  return valueOf(invoke('autoFixWouldChangeText', {}, { texts: [text(value)] }));
}

// The offer check on an analysis's own text (result.autoFixWouldChange() of ach.js).
export function autoFixWouldChangeAnalysis(result) {
  return result.autoFixWouldChange();
}
