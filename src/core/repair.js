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
//   autoFixAch(text)                     { text, fixes, changed, warnings }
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
// then released, and the answer's `analysed` is the new one), else held; its
// answer's `undo` makes the analysed text again. When nothing changed, `text`
// reads the analysed text. On the rare failure of the new analysis (memory)
// `error` says so and the analysis stands as it was.
import { callArgs, core, holdingCall, sendTexts, takeJson, takeText, takeToolResult } from './wasm-loader.js';
import { layoutIndex } from './layouts.js';
import { analysisHandle, withHeldText } from './ach.js';
import { carried, changeArgs, withUndo } from './undo-steps.js';

const text = (value) => String(value ?? '');

export function toAsciiSafe(value) {
  sendTexts(text(value));
  return takeText(core.toAsciiSafeText());
}

export function pad(value, n) {
  sendTexts(text(value));
  return takeText(core.padText(n | 0));
}

export function zp(value, n) {
  return takeText(core.zpText(Number(value), n | 0));
}

export function setSlice(record, first, last, value) {
  return takeText(core.setSliceText(callArgs({ record: text(record), first: first | 0, last: last | 0, value: text(value) })));
}

export function uppercaseLayoutFields(record, layout, skip = []) {
  const args = { record: text(record), layout: layoutIndex(layout), skip: Array.from(skip ?? [], String) };
  const result = takeJson(core.uppercaseLayoutFieldsOf(callArgs(args)));
  if (!result) throw new TypeError(`Unknown record layout: ${typeof layout === 'string' ? layout : '(not one of layouts.js)'}`);
  return result;
}

// `records` are record texts (no line breaks inside, as splitRecords gives them).
export function recalcControlsAndPad(records, stripTrailingPadFirst = false) {
  const list = Array.from(records ?? [], text);
  sendTexts(list.join('\n'));
  const r = takeToolResult(holdingCall(() => core.recalcControlsAndPadText(list.length, !!stripTrailingPadFirst)));
  const joined = takeText(core.heldText());
  return {
    body: r.count === 0 ? [] : joined.split('\n'),
    batchFixed: r.batchFixed,
    fileControlFixed: r.fileControlFixed,
    padAdded: r.padAdded,
    warnings: r.warnings,
  };
}

// { text, fixes, changed, warnings } from the small parts in the out slot and the held text.
function fixResult(r) {
  return r && withHeldText({ fixes: r.fixes, changed: r.changed, warnings: r.warnings });
}

export function autoFixAch(value) {
  sendTexts(text(value));
  return fixResult(takeToolResult(holdingCall(() => core.autoFixText())));
}

// The repair of the text an analysis read, in the core where it already is.
export function autoFixAnalysis(result) {
  const r = takeToolResult(holdingCall(() => core.analysisAutoFix(changeArgs({ analysis: analysisHandle(result) }))));
  if (!r) return null;
  const fields = { fixes: r.fixes, changed: r.changed, warnings: r.warnings };
  if (r.error !== null) return withUndo(Object.assign(fields, { error: r.error }), 0);
  if (!r.changed) return withUndo(Object.defineProperty(fields, 'text', { get: () => result.text(), enumerable: true }), 0);
  return carried(fields, r, result);
}

// The inspector's test for offering the repair: one walk in the core, no text back.
export function autoFixWouldChange(value) {
  sendTexts(text(value));
  return core.autoFixWouldChangeText();
}

// The offer check on an analysis's own text (result.autoFixWouldChange() of ach.js).
export function autoFixWouldChangeAnalysis(result) {
  return result.autoFixWouldChange();
}
