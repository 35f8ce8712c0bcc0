// Reading the loaded analysis by index and by line. The analysis stays in the
// core; the screens read single records, issues, batches and entries when they
// draw a row, and per-line findings and SEC codes through the result's line
// index, so a file of millions of records costs no JavaScript object per line.
import { isNinesOnly, layoutForLine, RECORD_LENGTH } from '../../core/layouts.js';
import { workspace } from '../state/workspace.js';

const analysis = () => workspace.analysis;

// The record as split (any length), or '' for a line that does not exist.
export function recordText(line) {
  const r = analysis();
  if (!r || line < 1 || line > r.lineCount) return '';
  return r.lines.get(line - 1) ?? '';
}

// The findings of a line, in the result's sorted order.
export function issuesOfLine(line) {
  const r = analysis();
  return r && line ? r.lineIssues(line) : [];
}

// 'error', 'warning' or '': the worst severity among `findings` that the
// screens mark (notes leave a row unmarked).
export function worstSeverity(findings) {
  if (findings.some((i) => i.severity === 'error')) return 'error';
  if (findings.some((i) => i.severity === 'warning')) return 'warning';
  return '';
}

// The layout of a record: padded to the record length, with its batch's SEC code.
export function layoutOf(record, line) {
  const padded = record.length < RECORD_LENGTH ? record.padEnd(RECORD_LENGTH) : record;
  return layoutForLine(padded, analysis().lineSec(line));
}

// A record of nothing but nines: block padding (a short one is drawn with the
// File Control layout, but named and kept read-only as padding).
export function isPaddingRecord(record) {
  return isNinesOnly(record);
}

export function issueCount() {
  return analysis().issues.length;
}

export function issueAt(i) {
  return analysis().issues.get(i);
}

export function fileHeader() {
  return analysis().fileHeader;
}

export function batchCount() {
  return analysis().batches.length;
}

export function batchAt(i) {
  return analysis().batches.get(i);
}

export function entryAt(batchIndex, entryIndex) {
  return batchAt(batchIndex).entries.get(entryIndex);
}

// The first `limit` entries that match `query` (trimmed, lower case), in file
// order, as { batch, entry } index pairs; the core runs the search.
export function findEntries(query, limit) {
  const hits = analysis().searchEntries(query, limit);
  const out = [];
  for (let k = 0; k + 1 < hits.length; k += 2) out.push({ batch: hits[k], entry: hits[k + 1] });
  return out;
}
