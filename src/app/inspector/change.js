// An in-place change of the loaded file (an edit, the repair, the reversal) as
// every editing control makes it: under the busy sign, drawn before the core
// works; a failure changes nothing and says why; a success loads the new text
// through the workspace, which has it analysed where the core holds it (it
// never crosses to the page), with the change's undo step on the history.
import { runBusy } from '../busy.js';
import { errorText, toast } from '../dom.js';
import { takeUndoWord } from '../history.js';
import { workspace } from '../state/workspace.js';
import { withDrawsAtEnd } from './after-change.js';

// `compute()` calls the core and gives { file, error?, warnings? } (`file`, a
// ChangedText of src/core/changed-text.js, carries the change's undo step), or null
// when there is nothing to change (then nothing happens). On an
// error, `refused(message)` is called (a toast by default) and nothing else
// happens; otherwise the file loads under `rename(result)` (the loaded name by
// default) and `done(result)` runs. `showsTab`: `done` shows a tab of the
// inspector itself (the load's first tab is then not opened). Gives true when
// the file changed; false when it did not; undefined when other work held the
// page (nothing ran).
export function changeLoadedFile(label, { compute, refused = toast, rename, done, showsTab = false }) {
  return runBusy(label, async () => {
    let result;
    try {
      result = compute();
    } catch (err) {
      toast(`Could not change the file: ${errorText(err, 'the page ran out of memory for it.')}`);
      return false;
    }
    if (!result) return false;
    if (result.error) {
      refused(result.error);
      return false;
    }
    return withDrawsAtEnd(() => {
      try {
        workspace.change(rename ? rename(result) : workspace.name, result.file);
      } catch (err) {
        toast(`Could not check the changed file: ${errorText(err, 'the page ran out of memory for it.')}`);
        return false;
      }
      done?.(result);
      addUndoWord();
      return true;
    }, { showsTab });
  });
}

// What the change cost the undo history, said with the change's own message
// and kept on screen until dismissed.
function addUndoWord() {
  const word = takeUndoWord();
  if (!word) return;
  const shown = document.querySelector('.toast .toast-text')?.textContent;
  toast(shown ? `${shown} · ${word}` : word, { keep: true });
}

// A success toast, with what the core warned about (lines cut with text lost,
// figures too wide for their fields) kept on screen until dismissed.
export function toastWithWarnings(message, warnings) {
  if (!warnings?.length) {
    toast(message);
    return;
  }
  toast([message, ...warnings].join(' · '), { keep: true });
}
