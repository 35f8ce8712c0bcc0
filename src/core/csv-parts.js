// The entries and issues CSV of an analysis in parts, for exports too large to
// hold as one text. Each part is a run of whole rows as UTF-8 bytes; the first
// starts with the header row; the parts joined are exactly the UTF-8 of
// entriesToCsv or issuesToCsv of ach-tools.js.
//
//   entriesCsvParts(result, { maskAccounts }, partBytes?)
//   issuesCsvParts(result, partBytes?)
//       iterators of { bytes, done, total } (export-parts.js): `done` of
//       `total` entries or issues written once the part is taken.
import { core } from './wasm-loader.js';
import { analysisHandle } from './ach.js';
import { exportParts } from './export-parts.js';

export function entriesCsvParts(result, options, partBytes) {
  const run = core.analysisEntriesCsvBegin(analysisHandle(result), !!options?.maskAccounts);
  return exportParts(run, result.summary.entryCount, partBytes);
}

export function issuesCsvParts(result, partBytes) {
  const run = core.analysisIssuesCsvBegin(analysisHandle(result));
  return exportParts(run, result.issues.length, partBytes);
}
