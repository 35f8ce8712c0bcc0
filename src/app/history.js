// Undo for the user: the Undo button (enabled while the workspace has a
// snapshot), its toast, and the leave-page guard.
import { runBusy } from './busy.js';
import { $, errorText, toast } from './dom.js';
import { workspace } from './workspace.js';

// Goes back one snapshot under the busy sign (it analyses the earlier text).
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

export function wireUndo() {
  const btn = $('undoBtn');
  btn.addEventListener('click', performUndo);
  workspace.subscribe(() => {
    btn.disabled = !workspace.canUndo;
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
