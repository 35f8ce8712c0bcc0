// The undo history of in-place changes: at most UNDO_LIMIT snapshots of name and text.
import { $, toast } from './dom.js';
import { state, UNDO_LIMIT } from './state.js';
import { loadText } from './loading.js';

// Records the loaded file; callers then load the changed text with keep-undo on.
export function pushUndo() {
  if (!state.rawText) return;
  state.undoStack.push({ name: state.fileName, text: state.rawText });
  if (state.undoStack.length > UNDO_LIMIT) state.undoStack.shift();
  $('undoBtn').disabled = false;
}

export function performUndo() {
  const snap = state.undoStack.pop();
  $('undoBtn').disabled = state.undoStack.length === 0;
  if (!snap) return;
  loadText(snap.name, snap.text, true);
  toast('Undid last change');
}

export function clearUndo() {
  state.undoStack.length = 0;
  $('undoBtn').disabled = true;
}

// Leaving or reloading the page asks for confirmation while there is something to undo.
export function installLeaveGuard() {
  window.addEventListener('beforeunload', (e) => {
    if (state.undoStack.length === 0) return;
    e.preventDefault();
    e.returnValue = '';
  });
}
