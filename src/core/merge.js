// The merge of several ACH files into one, served from the core.
//
//   mergeAchFiles(files)    { file, text, batchCount, errors, warnings }
//
// Each file is its bytes in the core (a FileBytes of wasm-loader.js, read as
// the viewer reads a file, except that a UTF-16 byte-order mark is dropped;
// the merge takes the buffer over) or its text. The core merges the files
// where it holds them, a record at a time (bytes when all ASCII, nothing
// widened), and holds the merged file back: `file` (a ChangedText of
// changed-text.js, which the load step takes) has it analysed where it is, so
// a large file never crosses to the page and back, and `text` reads it on
// request. On failure `errors` says why, `file` is null and `text` is ''. `warnings` names lines cut with text
// lost, figures too wide for their fields and trace numbers renumbered
// because they would repeat.
import { FileBytes, invoke, toolValue } from './wasm-loader.js';
import { withFile, withHeldText } from './changed-text.js';

export function mergeAchFiles(files) {
  const list = Array.from(files ?? []);
  const isBytes = (f) => f instanceof FileBytes;
  // A buffer handed over already throws before any other is handed over.
  list.find((f) => isBytes(f) && !f.handle)?.take();
  const texts = list.filter((f) => !isBytes(f)).map((f) => String(f ?? ''));
  const chosen = list.map((f) => ({ bytes: isBytes(f) ? f.take() : 0 }));
  const r = toolValue(invoke('mergeAchFiles', { files: chosen }, { texts, holds: true }));
  const fields = { batchCount: r.batchCount, errors: r.errors, warnings: r.warnings };
  return r.errors.length ? withFile(fields, null) : withHeldText(fields);
}
