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
//   autoFixWouldChangeAnalysis(result)   the same for the text an AnalysisResult of ach.js read,
//                                        checked in the core where it already is (nothing is
//                                        sent again): the inspector's test after a load
//
// `warnings` lists control figures too wide for their fields: they are left as
// the file had them (never cut to width), and the engine goes on reporting them.
import { core, withText, takeText, sendText } from './wasm-loader.js';
import * as layouts from './layouts.js';

const text = (value) => String(value ?? '');

const LAYOUT_NAMES = ['FILE_HEADER', 'BATCH_HEADER', 'ENTRY_DETAIL', 'ENTRY_DETAIL_CTX', 'ADDENDA_05',
  'ADDENDA_RETURN', 'ADDENDA_GENERIC', 'BATCH_CONTROL', 'FILE_CONTROL'];
const layoutName = new Map(LAYOUT_NAMES.map((name) => [layouts[name], name]));

export function toAsciiSafe(value) {
  return takeText(withText(text(value), (ptr, len) => core.toAsciiSafeText(ptr, len)));
}

export function pad(value, n) {
  return takeText(withText(text(value), (ptr, len) => core.padText(ptr, len, n | 0)));
}

export function zp(value, n) {
  return takeText(core.zpText(Number(value), n | 0));
}

export function setSlice(record, first, last, value) {
  return takeText(withText(text(record), (ptr, len) =>
    withText(text(value), (vptr, vlen) => core.setSliceText(ptr, len, first | 0, last | 0, vptr, vlen))));
}

export function uppercaseLayoutFields(record, layout, skip = []) {
  const name = typeof layout === 'string' ? layout : layoutName.get(layout);
  const result = withText(text(record), (ptr, len) =>
    core.uppercaseLayoutFieldsOf(ptr, len, String(name ?? ''), Array.from(skip ?? [], String)));
  if (!result) throw new TypeError(`Unknown record layout: ${name}`);
  return result;
}

// `records` are record texts (no line breaks inside, as splitRecords gives them).
export function recalcControlsAndPad(records, stripTrailingPadFirst = false) {
  const list = Array.from(records ?? [], text);
  const r = withText(list.join('\n'), (ptr, len) =>
    core.recalcControlsAndPadText(ptr, len, list.length, !!stripTrailingPadFirst));
  const joined = takeText(r.length);
  return {
    body: r.count === 0 ? [] : joined.split('\n'),
    batchFixed: r.batchFixed,
    fileControlFixed: r.fileControlFixed,
    padAdded: r.padAdded,
    warnings: r.warnings,
  };
}

export function autoFixAch(value) {
  sendText(text(value));
  const r = core.autoFixBuilt();
  return { text: takeText(r.length), fixes: r.fixes, changed: r.changed, warnings: r.warnings };
}

// The inspector's test for offering the repair: one walk in the core, no text back.
export function autoFixWouldChange(value) {
  sendText(text(value));
  return core.autoFixWouldChangeBuilt();
}

// The offer check on an analysis's own text (result.autoFixWouldChange() of ach.js).
export function autoFixWouldChangeAnalysis(result) {
  return result.autoFixWouldChange();
}
