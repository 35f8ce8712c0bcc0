// The parts of an export the core writes piece by piece (the entries and
// issues CSV, pain.001), so that no export needs one string of its whole text.
//
//   exportParts(begun, total, partBytes?)
//       An iterator of { bytes, done, total } for the run the core started
//       (`begun`: the answer of invoke for the binding that starts it, whose
//       value is the run's number; a failure when the analysis was already
//       released, thrown with the core's sentence on the first step): `bytes` is the
//       part's UTF-8 (the saved file's bytes) as a view of the core's memory,
//       valid only until the next call into the core, so it must be used or
//       copied before the next part is asked for; `done` of `total` steps are
//       written once the part is taken. Throws when the analysis is released
//       before the export ends.
import { core, valueOf, viewOutBytes } from './wasm-loader.js';

export const PART_BYTES = 4 << 20;

const GONE = 'The file was closed before its export ended.';

export function* exportParts(begun, total, partBytes = PART_BYTES) {
  const runId = valueOf(begun);
  for (;;) {
    const length = core.exportNext(runId, partBytes);
    if (length < 0) throw new Error(GONE);
    const finished = core.exportFinished(runId);
    const done = finished ? total : Math.min(total, core.exportSteps(runId));
    yield { bytes: viewOutBytes(length), done, total };
    if (finished) return;
  }
}
