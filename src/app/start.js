// Start-up of the page, in its fixed order, once the core modules are loaded.
//
// The screens' contract. A screen lives in its own folder (inspector/,
// vault/, generator/, wizard/, projects/); its main module exports
//   wire()  wires its controls once at start-up: subscribes to the workspace
//           (workspace.js) and to "Mask accounts" (masking.js) to redraw
//           itself, and answers the requests it serves (navigation.js);
//   show()  brings it into view and draws what it left for later (a screen
//           of the frame through frame.js's showScreen; a tab of the
//           inspector is asked by the tab bar, inspector/tabs.js).
// Screens never import one another: they change the loaded file through the
// workspace and the page's other state through the state layer (state/: the
// unlocked vault, the projects, the generator settings, the payment rows),
// whose modules never draw but report, and they reach another screen through
// a request. Nothing below a screen imports one (scripts/import-layers.mjs
// checks both). Shared helpers: dom.js (esc, toast, plural, fmtDate),
// masking.js (acct), save-text.js (saveText), loading.js (loadText),
// add-row-form.js. Start-up below wires each screen once.
import { wireFrame } from './frame.js';
import * as generator from './generator/generator.js';
import { installLeaveGuard, wireUndo } from './history.js';
import * as inspector from './inspector/inspector.js';
import { honourQuery, installDragAndDrop, wireLoading } from './loading.js';
import { wireMaskToggle } from './masking.js';
import * as projects from './projects/projects.js';
import { installShortcuts } from './shortcuts.js';
import * as vault from './vault/vault.js';
import * as wizard from './wizard/wizard.js';

export async function startViewer() {
  // The inspector starts empty with "Mask accounts" on.
  wireMaskToggle();
  // The screens' controls, loading, drag-and-drop, shortcuts and Undo.
  wireLoading();
  inspector.wire();
  projects.wire();
  vault.wire();
  generator.wire();
  wizard.wire();
  installDragAndDrop();
  installShortcuts();
  wireUndo();
  // Frame navigation.
  wireFrame();
  // The leave-page guard.
  installLeaveGuard();
  performance.mark('screens-wired');  // read by bench/window-start.mjs
  document.documentElement.dataset.core = 'ready';
  // The page address's query parameters.
  await honourQuery();
}
