// The window's one keyboard handler. The command key is Ctrl or Cmd; letters
// are compared without regard to case, so Shift makes no difference.
import { $ } from './dom.js';
import { performUndo } from './history.js';
import { ask } from './navigation.js';
import { workspace } from './state/workspace.js';

// The dialogs Escape closes. Each gets a "close" event, so that the screen
// that opened it can forget what it was showing.
const DIALOGS = ['editEntryModal', 'abaModal', 'profileModal'];

// Elements that keep their own undo: every kind of input and multi-line text areas.
function ownsUndo(el) {
  return !!el && (el.tagName === 'INPUT' || el.tagName === 'TEXTAREA');
}

function closeDialogs() {
  for (const id of DIALOGS) {
    const dialog = $(id);
    if (dialog.hidden) continue;
    dialog.hidden = true;
    dialog.dispatchEvent(new Event('close'));
  }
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
      $('openBtn').click();
      break;
    case 's':
      if ($('createWizard').hidden) return;
      e.preventDefault();
      ask('saveProject');
      break;
    case 'p':
      if (!workspace.loaded) return;
      e.preventDefault();
      ask('export', 'print');
      break;
    case 'z':
      if (!workspace.canUndo || ownsUndo(document.activeElement)) return;
      e.preventDefault();
      performUndo();
      break;
    default:
  }
}

export function installShortcuts() {
  window.addEventListener('keydown', onKey);
}
