// Reading the loaded analysis by index and by line. The analysis stays in the
// core; the screens read single issues, batches and entries when they draw a
// row, and per-line findings and SEC codes through the result's line index.
import { state } from './state.js';

// Sets state.lineIssues and state.lineSec for a new result. Both answer by line
// number through get(line) (a Map-like view over the core's index), so that a
// file of millions of records costs no JavaScript object per line.
export function indexResult(result) {
  state.lineIssues = { get: (line) => result.lineIssues(line) };
  state.lineSec = { get: (line) => result.lineSec(line) };
}

export function issuesOfLine(line) {
  return line ? state.result.lineIssues(line) : [];
}

export function secOfLine(line) {
  return state.result.lineSec(line);
}

export function issueCount() {
  return state.result.issues.length;
}

export function issueAt(i) {
  return state.result.issues.get(i);
}

export function fileHeader() {
  return state.result.fileHeader;
}

export function batchCount() {
  return state.result.batches.length;
}

export function batchAt(i) {
  return state.result.batches.get(i);
}

export function entryAt(batchIndex, entryIndex) {
  return batchAt(batchIndex).entries.get(entryIndex);
}

// The first `limit` entries that match `query` (trimmed, lower case), in file
// order, as { batch, entry } index pairs; the core runs the search.
export function findEntries(query, limit) {
  const hits = state.result.searchEntries(query, limit);
  const out = [];
  for (let k = 0; k + 1 < hits.length; k += 2) out.push({ batch: hits[k], entry: hits[k + 1] });
  return out;
}
