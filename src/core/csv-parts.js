// The entries and issues CSV of an analysis in parts, for exports too large to
// hold as one text. Each part is a run of whole rows; the first starts with the
// header row; the parts joined are exactly entriesToCsv or issuesToCsv of
// ach-tools.js.
//
//   entriesCsvParts(result, { maskAccounts }, entriesPerPart?)
//   issuesCsvParts(result, issuesPerPart?)
//       iterators of { text, done, total }: `done` of `total` entries or
//       issues written once the part is taken.
import { core, holdingCall, takeJson, takeText } from './wasm-loader.js';
import { analysisHandle } from './ach.js';

const ENTRIES_PER_PART = 20000;   // about 3 M code units
const ISSUES_PER_PART = 25000;

export function* entriesCsvParts(result, options, entriesPerPart = ENTRIES_PER_PART) {
  const total = result.summary.entryCount;
  const mask = !!options?.maskAccounts;
  let at = { batch: 0, entry: 0 };
  let done = 0;
  for (;;) {
    const r = takeJson(holdingCall(() =>
      core.analysisEntriesCsvPart(analysisHandle(result), at.batch, at.entry, entriesPerPart, mask)));
    const text = takeText(core.heldText());
    done = r.done ? total : Math.min(total, done + entriesPerPart);
    yield { text, done, total };
    if (r.done) return;
    at = r;
  }
}

export function* issuesCsvParts(result, issuesPerPart = ISSUES_PER_PART) {
  const total = result.issues.length;
  let from = 0;
  do {
    const text = takeText(core.analysisIssuesCsvPart(analysisHandle(result), from, issuesPerPart));
    from = Math.min(total, from + issuesPerPart);
    yield { text, done: from, total };
  } while (from < total);
}
