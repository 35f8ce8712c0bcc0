// The edits of one record and the reversal, served from the core.
//
//   updateAchEntry(text, lineNumber, patch)      { file, text, error?, warnings }
//   addAchEntry(text, entry, batchIndex = 1)     { file, text, error?, warnings }
//   updateAchRawLine(text, lineNumber, patches)  { file, text, error?, warnings }
//   deleteAchEntry(text, lineNumber)             { file, text, warnings }
//   reverseAchFile(text)                         { file, text, flippedCount, created, error?, warnings }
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
// message, `text` is the input text and `file` is null. `warnings` names
// lines cut with text lost and figures too wide for their fields. The new
// text is the answer's `file`, a ChangedText (changed-text.js), which
// workspace.change takes: held in the core until `text` is read, and analysed
// there. An edit of an AnalysisResult reads the text where the core holds it
// (a record at a time) and is carried out as undo-steps.js says: written over
// that text where it can be and analysed there (the AnalysisResult given is
// then released, and `file` is the new analysis), else held; `file.undo`
// makes the edited text again. `file.undo` is null for a text sent or an
// edit that changed nothing (whose `file` is the input text, unchanged).
import { invoke, toolValue, valueOf } from './wasm-loader.js';
import { AnalysisResult, analysisHandle } from './ach.js';
import { ChangedText, withFile } from './changed-text.js';
import { carried, changeArgs } from './undo-steps.js';

const str = (value) => String(value ?? '');

// The analysis to pass and the file's text to send ('' when the core holds it).
function sourceOf(text) {
  return text instanceof AnalysisResult ? [analysisHandle(text), ''] : [0, str(text)];
}

const inputText = (text) => (text instanceof AnalysisResult ? text.text() : str(text));

// { file, text, error?, warnings } from the tool's answer and the held text,
// with its undo. On failure `file` is null; when nothing changed it is the
// input text. Either way `text` is the input text, read on request (from the
// core for an analysis), as the caller rarely needs it.
function editResult(r, text) {
  if (r.error === null && !r.unchanged) return carried({ warnings: r.warnings }, r, text);
  if (r.error === null) return withFile({ warnings: r.warnings }, ChangedText.unchanged(text));
  return withFile({ error: r.error, warnings: r.warnings }, null, () => inputText(text));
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

// Runs an edit of the core on `text` with the named arguments `args`:
// `call(args, options)` invokes its binding.
function edit(call, text, args) {
  const [analysis, sent] = sourceOf(text);
  return editResult(toolValue(call(changeArgs({ analysis, ...args }), { texts: [sent], holds: true })), text);
}

export function updateAchEntry(text, lineNumber, patch) {
  return edit((a, o) => invoke('updateAchEntryText', a, o), text, { line: Number(lineNumber), entry: entryOf(patch) });
}

export function addAchEntry(text, entry, batchIndex = 1) {
  return edit((a, o) => invoke('addAchEntryText', a, o), text, { entry: entryOf(entry), batch: Number(batchIndex ?? 1) });
}

const fieldPatchOf = (p) => ({
  start: Number(p.start), end: Number(p.end), value: str(p.value), padChar: str(p.padChar), alignRight: p.align === 'right',
});

export function updateAchRawLine(text, lineNumber, patches) {
  return edit((a, o) => invoke('updateAchRawLineText', a, o), text, { line: Number(lineNumber), patches: Array.from(patches ?? [], fieldPatchOf) });
}

export function deleteAchEntry(text, lineNumber) {
  return edit((a, o) => invoke('deleteAchEntryText', a, o), text, { line: Number(lineNumber) });
}

export function reverseAchFile(text) {
  const [analysis, sent] = sourceOf(text);
  const r = toolValue(invoke('reverseAchText', changeArgs({ analysis }), { texts: [sent], holds: true }));
  if (r.error) return editResult(r, text);
  const created = r.creationDate === null ? null : { date: r.creationDate, time: r.creationTime };
  return carried({ flippedCount: r.flippedCount, created, warnings: r.warnings }, r, text);
}

export const REVERSAL_TX_MAP = Object.freeze(valueOf(invoke('reversalTxMapJson')));
