// The tools of the core for the page: entries and issues as CSV, the CSV reader
// and its sample list, and (re-exported from repair.js) the repair operations.
import { invoke, valueOf } from './wasm-loader.js';
import { analysisHandle } from './ach.js';

// One row per entry (15 columns), CR LF rows; accounts masked when `maskAccounts` is set.
export function entriesToCsv(result, options) {
  return valueOf(invoke('analysisEntriesCsv', { analysis: analysisHandle(result), maskAccounts: !!options?.maskAccounts }));
}

// One row per issue (6 columns), CR LF rows.
export function issuesToCsv(result) {
  return valueOf(invoke('analysisIssuesCsv', { analysis: analysisHandle(result) }));
}

// { headers, rows }: the first non-empty row and the rows after it, cells trimmed;
// { refusal } with the reader's message for a row of more than 1,000 cells.
export function parseCsv(text) {
  const answer = invoke('parseCsvText', {}, { texts: [text] });
  return answer.ok ? JSON.parse(answer.value) : { refusal: answer.error };
}

export const SAMPLE_CSV = valueOf(invoke('sampleCsv'));

export * from './repair.js';
export * from './edits.js';
export * from './generator.js';
export * from './pain001.js';
