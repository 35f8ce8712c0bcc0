// The tools of the core for the page: entries and issues as CSV, the CSV reader
// and its sample list, and (re-exported from repair.js) the repair operations.
import { core, sendText, takeText } from './wasm-loader.js';
import { AnalysisResult } from './ach.js';

function handleOf(result) {
  if (!(result instanceof AnalysisResult)) throw new TypeError('Expected the result of analyzeAch.');
  return result._live();
}

// One row per entry (15 columns), CR LF rows; accounts masked when `maskAccounts` is set.
export function entriesToCsv(result, options) {
  return takeText(core.analysisEntriesCsv(handleOf(result), !!options?.maskAccounts));
}

// One row per issue (6 columns), CR LF rows.
export function issuesToCsv(result) {
  return takeText(core.analysisIssuesCsv(handleOf(result)));
}

// { headers, rows }: the first non-empty row and the rows after it, cells trimmed.
export function parseCsv(text) {
  sendText(text);
  return JSON.parse(takeText(core.parseCsvText()));
}

export const SAMPLE_CSV = takeText(core.sampleCsv());

export * from './repair.js';
export * from './edits.js';
export * from './generator.js';
export * from './pain001.js';
