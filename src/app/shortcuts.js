// The window's one keyboard handler. The command key is Ctrl or Cmd; letters
// are compared without regard to case, so Shift makes no difference.
import { $ } from './dom.js';
import { state } from './state.js';
import { performUndo } from './undo.js';
import { view } from './views.js';

// Elements that keep their own undo: every kind of input and multi-line text areas.
function ownsUndo(el) {
  return !!el && (el.tagName === 'INPUT' || el.tagName === 'TEXTAREA');
}

function closeDialogs() {
  if (!$('editEntryModal').hidden) view.closeEditModal();
  $('abaModal').hidden = true;
  $('profileModal').hidden = true;
}

function onKey(e) {
  if (e.key === 'Escape') {
    closeDialogs();
    return;
  }
  if (!(e.ctrlKey || e.metaKey)) return;
  switch (e.key.toLowerCase()) {
    case 'o':
      e.preventDefault();
      $('fileInput').click();
      break;
    case 's':
      if ($('createWizard').hidden) return;
      e.preventDefault();
      view.saveProjectToFile();
      break;
    case 'p':
      if (!state.result) return;
      e.preventDefault();
      view.doExport('print');
      break;
    case 'z':
      if (state.undoStack.length === 0 || ownsUndo(document.activeElement)) return;
      e.preventDefault();
      performUndo();
      break;
    default:
  }
}

export function installShortcuts() {
  window.addEventListener('keydown', onKey);
}
