// Undo for the user: the Undo button (enabled while the workspace has a
// step to go back), its toast, the word when the undo history's budget drops
// changes, and the leave-page guard.
import { runBusy } from './busy.js';
import { $, errorText, plural, toast } from './dom.js';
import { UNDO_BUDGET, workspace } from './state/workspace.js';

const BUDGET_MB = Math.round(UNDO_BUDGET / (1024 * 1024));

const MSG = Object.freeze({
  lost: `This change cannot be undone: it is larger than the undo history's ${BUDGET_MB} MB.`,
  forgotten: (n) => `The oldest ${n === 1 ? 'change' : plural(n, 'change')} can no longer be undone: `
    + `the undo history keeps at most ${BUDGET_MB} MB.`,
});

// Goes back one step under the busy sign (it rebuilds and analyses the earlier text).
export function performUndo() {
  if (!workspace.canUndo) return undefined;
  return runBusy('Undoing the last change…', () => {
    try {
      if (workspace.undo()) toast('Undid last change');
    } catch (err) {
      toast(`Could not undo: ${errorText(err, 'the page ran out of memory for it.')}`);
    }
  });
}

let word = '';  // what the last change cost the undo history, until taken

// The word about what the last change cost the undo history ('' when nothing):
// the control that made the change shows it with its own message.
export function takeUndoWord() {
  const taken = word;
  word = '';
  return taken;
}

export function wireUndo() {
  const btn = $('undoBtn');
  btn.addEventListener('click', performUndo);
  workspace.subscribe(({ forgotten, lost }) => {
    btn.disabled = !workspace.canUndo;
    if (lost) word = MSG.lost;
    else if (forgotten) word = MSG.forgotten(forgotten);
    else word = '';
  });
}

// Leaving or reloading the page asks for confirmation while there is something to undo.
export function installLeaveGuard() {
  window.addEventListener('beforeunload', (e) => {
    if (!workspace.canUndo) return;
    e.preventDefault();
    e.returnValue = '';
  });
}
