// The engine's findings of a file the generator would save (the wizard's
// review and the vault's run bar show them before "Create & Save"): the file
// is written and analysed in the core, with the present moment, as the
// inspector would analyse it; only the list's first messages cross to the page.
import { findingsOf } from './message-list.js';

// `result` is a GeneratedFile whose checks passed. Gives { texts, total,
// unlisted } (message-list.js), or null when writing refused a value (the
// result has then turned into a failure with that message).
export function generatedFindings(result) {
  const file = result.held();
  if (!file) return null;
  const analysis = file.analyse(new Date());
  try {
    return findingsOf(analysis);
  } finally {
    analysis.release();
  }
}
