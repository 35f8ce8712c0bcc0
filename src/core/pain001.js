// ISO 20022 pain.001 both ways, served from the core.
//
//   pain001ToAch(xml, now = new Date())
//       { file, text, errors, errorCount, warnings, warningCount, meta: { batches, entries, converted } }
//       The ACH file of a pain.001 message: `file`, a ChangedText
//       (changed-text.js) held in the core for the load step to analyse where
//       it is, and `text`, reading it on request (null and '' when no payment
//       block converted). `errors` and `warnings` hold at most the first 100
//       messages each (the core keeps no more); the counts give them all.
//       `converted` counts the entries of the file (the transactions paid).
//       `now` is the moment whose local date and time stand in for missing
//       dates and stamp the file.
//   achToPain001(result, { fileName, maskAccounts }, now = new Date())
//       The pain.001 XML of an AnalysisResult of ach.js, stamped with `now`:
//       one credit transfer for each entry that pays its receiver (live
//       credits). Throws an Error with a message for the user when the XML
//       would be longer than one string of the page can be.
//   achToPain001Parts(result, { fileName, maskAccounts }, now = new Date(), partBytes?)
//       The same XML in parts, for exports too large for one string: an
//       iterator of { bytes, done, total } (export-parts.js): each part's
//       UTF-8, `done` of `total` steps (a batch's block or one entry each)
//       written once the part is taken. The parts joined are exactly the
//       UTF-8 of achToPain001 at the same moment.
//   pain001ExportNote(result, { maskAccounts })
//       { written, leftOut, note }: the credit transfers an export writes, the
//       entries it leaves out, and what to tell the user about them (and
//       about masked accounts); `note` is empty when there is nothing to tell.
import { invoke, timeStampOrNow, toolValue, valueOf } from './wasm-loader.js';
import { analysisHandle } from './ach.js';
import { withFile, withHeldText } from './changed-text.js';
import { exportParts } from './export-parts.js';

// The longest string the page's JavaScript engine holds (2^29 - 24 code units).
export const MAX_TEXT_LENGTH = 2 ** 29 - 24;

// The arguments of an export of `result` with `options` at `now`.
const exportArgs = (result, options, now, more) => ({
  analysis: analysisHandle(result),
  fileName: String(options?.fileName ?? ''),
  maskAccounts: !!options?.maskAccounts,
  now: timeStampOrNow(now),
  ...more,
});

export function pain001ToAch(xml, now = new Date()) {
  const r = toolValue(invoke('pain001ToAchSent', { now: timeStampOrNow(now) }, { texts: [String(xml ?? '')], holds: true }));
  const fields = {
    errors: r.errors,
    errorCount: r.errorCount,
    warnings: r.warnings,
    warningCount: r.warningCount,
    meta: { batches: r.batches, entries: r.entries, converted: r.converted },
  };
  return r.length ? withHeldText(fields) : withFile(fields, null);
}

export function achToPain001(result, options, now = new Date()) {
  return valueOf(invoke('analysisPain001', exportArgs(result, options, now, { maxLength: MAX_TEXT_LENGTH })));
}

export function pain001ExportNote(result, options) {
  return valueOf(invoke('analysisPain001Note', { analysis: analysisHandle(result), maskAccounts: !!options?.maskAccounts }));
}

export function achToPain001Parts(result, options, now = new Date(), partBytes) {
  const begun = invoke('analysisPain001Begin', exportArgs(result, options, now));
  return exportParts(begun, result.summary.entryCount + result.batches.length, partBytes);
}
