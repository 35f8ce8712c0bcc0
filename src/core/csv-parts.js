// The entries and issues CSV of an analysis in parts, for exports too large to
// hold as one text. Each part is a run of whole rows as UTF-8 bytes; the first
// starts with the header row; the parts joined are exactly the UTF-8 of
// entriesToCsv or issuesToCsv of ach-tools.js.
//
//   entriesCsvParts(result, { maskAccounts }, partBytes?)
//   issuesCsvParts(result, partBytes?)
//       iterators of { bytes, done, total } (export-parts.js): `done` of
//       `total` entries or issues written once the part is taken.
import { invoke } from './wasm-loader.js';
import { analysisHandle } from './ach.js';
import { exportParts } from './export-parts.js';

export function entriesCsvParts(result, options, partBytes) {
  const begun = invoke('analysisEntriesCsvBegin', { analysis: analysisHandle(result), maskAccounts: !!options?.maskAccounts });
  return exportParts(begun, result.summary.entryCount, partBytes);
}

export function issuesCsvParts(result, partBytes) {
  const begun = invoke('analysisIssuesCsvBegin', { analysis: analysisHandle(result) });
  return exportParts(begun, result.issues.length, partBytes);
}
