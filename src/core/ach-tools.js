// The tools of the core for the page: entries and issues as CSV, the CSV reader
// and its sample list, and (re-exported from repair.js) the repair operations.
import { core, sendTexts, takeText } from './wasm-loader.js';
import { analysisHandle } from './ach.js';

// One row per entry (15 columns), CR LF rows; accounts masked when `maskAccounts` is set.
export function entriesToCsv(result, options) {
  return takeText(core.analysisEntriesCsv(analysisHandle(result), !!options?.maskAccounts));
}

// One row per issue (6 columns), CR LF rows.
export function issuesToCsv(result) {
  return takeText(core.analysisIssuesCsv(analysisHandle(result)));
}

// { headers, rows }: the first non-empty row and the rows after it, cells trimmed;
// { refusal } with the reader's message for a row of more than 1,000 cells.
export function parseCsv(text) {
  sendTexts(text);
  return JSON.parse(takeText(core.parseCsvText()));
}

export const SAMPLE_CSV = takeText(core.sampleCsv());

export * from './repair.js';
export * from './edits.js';
export * from './generator.js';
export * from './pain001.js';
