// Undo for the user: the Undo button (enabled while the workspace has a
// snapshot), its toast, and the leave-page guard.
import { $, toast } from './dom.js';
import { workspace } from './workspace.js';

export function performUndo() {
  if (workspace.undo()) toast('Undid last change');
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
