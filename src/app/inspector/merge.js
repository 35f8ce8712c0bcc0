// The sidebar's merge (files chosen together become one new file) and
// reversal (the loaded file's credits and debits exchanged) buttons.
import { reverseAchFile } from '../../core/ach-tools.js';
import { mergeAchFiles } from '../../core/merge.js';
import { runBusy } from '../busy.js';
import { $, errorText, fmtDate, plural, toast } from '../dom.js';
import {
  loadText, MAX_FILE_BYTES, mayReplaceChanges, readBytes,
} from '../loading.js';
import { workspace } from '../state/workspace.js';
import { renamedWith } from './banner.js';
import { changeLoadedFile, toastWithWarnings } from './change.js';

// The chosen files' bytes, each read into the core as an opened file is
// (FileBytes), in the order the chooser lists them; the busy sign shows how
// far the reading of all of them got. When one cannot be read, those read
// before it are given back.
async function readFiles(files, step) {
  const total = files.reduce((n, f) => n + f.size, 0);
  const read = [];
  try {
    let before = 0;  // bytes of the files read before this one
    for (const file of files) {
      const at = before;
      read.push(await readBytes(file, { progress: (done) => step.progress(at + done, total), breathe: step.breathe }));
      before += file.size;
    }
  } catch (err) {
    for (const bytes of read) bytes.release();
    throw err;
  }
  return read;
}

const MERGED_NAME = 'merged.ach';

async function mergeFiles(files) {
  if (files.length < 2) {
    toast('Select 2 or more .ach files to merge.');
    return;
  }
  // The merged file must be one the viewer can hold.
  const total = files.reduce((n, f) => n + f.size, 0);
  if (total > MAX_FILE_BYTES) {
    toast(`The ${plural(files.length, 'file')} together are larger than 200 MB, too big to merge.`);
    return;
  }
  // The merged file replaces the loaded one: changes to it are not dropped unasked.
  if (!(await mayReplaceChanges(MERGED_NAME))) return;
  await runBusy(`Merging ${plural(files.length, 'file')}…`, async (step) => {
    let merged;
    let read = [];
    try {
      read = await readFiles(files, step);
      step.progress(null);
      await step.paint();
      merged = mergeAchFiles(read);
    } catch (err) {
      toast(`Could not merge the files: ${errorText(err, 'the page ran out of memory for them.')}`);
      return;
    } finally {
      for (const bytes of read) bytes.release();  // those the merge did not take over
    }
    if (merged.errors.length) {
      toast(merged.errors[0]);
      return;
    }
    try {
      loadText(MERGED_NAME, merged.file);
    } catch (err) {
      toast(`Could not check the merged file: ${errorText(err, 'the page ran out of memory for it.')}`);
      return;
    }
    toastWithWarnings(`Merged ${files.length} files (${merged.batchCount} batches)`, merged.warnings);
  });
}

// Whether a text is loaded: an empty file is the one with neither a record nor a
// line break (asked of the analysis, so the text itself stays in the core).
function hasLoadedText() {
  const a = workspace.analysis;
  return !!a && (a.lineCount > 0 || a.lineEnding !== 'none');
}

// What the reversal says it did: the entries flipped and, when the file has a
// File Header, the new File Creation Date and Time it took.
function reversalMessage(rev) {
  const made = `Created REVERSAL batch (${rev.flippedCount} entries flipped)`;
  if (!rev.created) return made;
  const { date, time } = rev.created;
  return `${made} with a new File Creation Date and Time, ${fmtDate(date)} ${time.slice(0, 2)}:${time.slice(2)}, `
    + 'so that the bank does not take it for the original file sent again';
}

// With no loaded text nothing happens: no new name, no undo step.
function reverseLoaded() {
  if (!hasLoadedText()) return;
  changeLoadedFile('Building the reversal…', {
    compute: () => reverseAchFile(workspace.analysis),
    rename: () => renamedWith(workspace.name, '-reversal.ach'),
    done: (rev) => toastWithWarnings(reversalMessage(rev), rev.warnings),
  });
}

export function wire() {
  const input = $('mergeInput');
  $('mergeBtn').addEventListener('click', () => input.click());
  input.addEventListener('change', () => {
    const files = [...(input.files ?? [])];
    input.value = '';
    mergeFiles(files);
  });
  $('reverseBtn').addEventListener('click', reverseLoaded);
}
