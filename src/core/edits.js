// The edits of one record and the reversal, served from the core.
//
//   updateAchEntry(text, lineNumber, patch)      { text, error? , warnings }
//   addAchEntry(text, entry, batchIndex = 1)     { text, error?, warnings }
//   updateAchRawLine(text, lineNumber, patches)  { text, error?, warnings }
//   deleteAchEntry(text, lineNumber)             { text, warnings }
//   reverseAchFile(text)                         { text, flippedCount, created, error?, warnings }
//   REVERSAL_TX_MAP                              { '22': '27', '27': '22', ... }
//
// `text` is the file's text, or the AnalysisResult of ach.js that read it: the
// core then works on the text it already holds, and nothing is sent again.
// A patch (EntryPatch) has any of transactionCode, routing, account, amountCents,
// receiverName, identificationNumber; a FieldPatch is { start, end, value,
// padChar?, align? } ('right' aligns right). The reversal stamps the File
// Header with the present moment: `created` is the File Creation Date (YYMMDD)
// and Time (HHMM) it wrote, { date, time }, or null for a text without a File
// Header. On failure `error` holds the
// message and `text` is the input text. `warnings` names lines cut with text
// lost and figures too wide for their fields. A new text stays in the core
// until `text` is read; workspace.change can analyse it there (`held`, ach.js).
// An edit of an AnalysisResult reads the text where the core holds it (a
// record at a time) and is carried out as undo-steps.js says: written over
// that text where it can be and analysed there (the AnalysisResult given is
// then released, and the answer's `analysed` is the new one), else held; its
// answer's `undo` makes the edited text again. `undo` is null for a text
// sent, a failure, or an edit that changed nothing.
import { core, holdingCall, sendTexts, takeJson, takeToolResult } from './wasm-loader.js';
import { AnalysisResult, analysisHandle } from './ach.js';
import { carried, changeArgs, withUndo } from './undo-steps.js';

const str = (value) => String(value ?? '');

// The analysis to pass and the file's text to send ('' when the core holds it).
function sourceOf(text) {
  return text instanceof AnalysisResult ? [analysisHandle(text), ''] : [0, str(text)];
}

const inputText = (text) => (text instanceof AnalysisResult ? text.text() : str(text));

// { text, error?, warnings } from the small parts in the out slot and the held
// text, with its undo. On failure, or when nothing changed, `text` is the
// input text, read on request (from the core for an analysis), as the caller
// rarely needs it.
function editResult(r, text) {
  if (r.error === null && !r.unchanged) return carried({ warnings: r.warnings }, r, text);
  const kept = r.error === null ? { warnings: r.warnings } : { error: r.error, warnings: r.warnings };
  return withUndo(Object.defineProperty(kept, 'text', { get: () => inputText(text), enumerable: true }), 0);
}

// The members given of an entry patch: the amount as a number, the others as texts.
function entryOf(patch) {
  const out = {};
  for (const key in patch ?? {}) {
    const value = patch[key];
    if (value === undefined || value === null) continue;
    out[key] = key === 'amountCents' ? Number(value) : str(value);
  }
  return out;
}

// Runs the edit `name` of the core on `text` with the named arguments `args`.
function edit(name, text, args) {
  const [analysis, sent] = sourceOf(text);
  sendTexts(sent);
  return editResult(takeToolResult(holdingCall(() => core[name](changeArgs({ analysis, ...args })))), text);
}

export function updateAchEntry(text, lineNumber, patch) {
  return edit('updateAchEntryText', text, { line: Number(lineNumber), entry: entryOf(patch) });
}

export function addAchEntry(text, entry, batchIndex = 1) {
  return edit('addAchEntryText', text, { entry: entryOf(entry), batch: Number(batchIndex ?? 1) });
}

const fieldPatchOf = (p) => ({
  start: Number(p.start), end: Number(p.end), value: str(p.value), padChar: str(p.padChar), alignRight: p.align === 'right',
});

export function updateAchRawLine(text, lineNumber, patches) {
  return edit('updateAchRawLineText', text, { line: Number(lineNumber), patches: Array.from(patches ?? [], fieldPatchOf) });
}

export function deleteAchEntry(text, lineNumber) {
  return edit('deleteAchEntryText', text, { line: Number(lineNumber) });
}

export function reverseAchFile(text) {
  const [analysis, sent] = sourceOf(text);
  sendTexts(sent);
  const r = takeToolResult(holdingCall(() => core.reverseAchText(changeArgs({ analysis }))));
  if (r.error) return editResult(r, text);
  const created = r.creationDate === null ? null : { date: r.creationDate, time: r.creationTime };
  return carried({ flippedCount: r.flippedCount, created, warnings: r.warnings }, r, text);
}

export const REVERSAL_TX_MAP = Object.freeze(takeJson(core.reversalTxMapJson()));
