// Start-up of the page, in its fixed order, once the core modules are loaded.
//
// Screens: each screen's module exports wire(), which wires its controls,
// subscribes to the workspace (workspace.js) and to "Mask accounts"
// (masking.js), and answers the requests it serves (navigation.js); and
// show(), which draws it when it comes into view. Screens never import one
// another: the inspector's tab bar asks a tab to show itself, and anything
// else goes through a request. Start-up wires each screen once.
import { wireFrame } from './frame.js';
import { installLeaveGuard, wireUndo } from './history.js';
import * as inspector from './inspector/inspector.js';
import { honourQuery, installDragAndDrop, wireLoading } from './loading.js';
import { wireMaskToggle } from './masking.js';
import * as projects from './projects/projects.js';
import { installShortcuts } from './shortcuts.js';

export async function startViewer() {
  // The inspector starts empty with "Mask accounts" on.
  wireMaskToggle();
  // The screens' controls, loading, drag-and-drop, shortcuts and Undo.
  wireLoading();
  inspector.wire();
  projects.wire();
  installDragAndDrop();
  installShortcuts();
  wireUndo();
  // Frame navigation.
  wireFrame();
  // The leave-page guard.
  installLeaveGuard();
  document.documentElement.dataset.core = 'ready';
  // The page address's query parameters.
  await honourQuery();
}
