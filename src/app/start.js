// Start-up of the page, in its fixed order, once the core modules are loaded.
//
// The screens' contract. A screen lives in its own folder (inspector/,
// vault/, generator/, wizard/, projects/); its main module exports
//   wire()  wires its controls once: subscribes to the workspace
//           (workspace.js) and to "Mask accounts" (masking.js) to redraw
//           itself, answers the requests it serves (navigation.js) and draws
//           the page's state as it stands;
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
// add-row-form.js.
//
// Start-up below wires the screens the first view needs (the dashboard's
// "Saved Projects" of the projects, the inspector every load shows, and the
// CSV converter's settings card, which shows the generator settings as they
// stand). The vault and the wizard (ON_FIRST_USE) are wired on their first use
// instead, which takes their drawing off the way to a ready page: a click on a
// control marked data-screen="<name>" in index.html wires the screen before
// the click reaches the control, and a request the screen answers wires it
// before it is asked again. Both happen in the same task as the click or the
// request, so a script that clicks "Payee Vault" and then the vault's own
// buttons in one go finds them wired.
import { wireFrame } from './frame.js';
import * as generator from './generator/generator.js';
import { installLeaveGuard, wireUndo } from './history.js';
import * as inspector from './inspector/inspector.js';
import { honourQuery, installDragAndDrop, wireLoading } from './loading.js';
import { wireMaskToggle } from './masking.js';
import { answer, ask } from './navigation.js';
import * as projects from './projects/projects.js';
import { installShortcuts } from './shortcuts.js';
import * as vault from './vault/vault.js';
import { updateStatusBar } from './vault/status.js';
import * as wizard from './wizard/wizard.js';

// Each screen wired on first use, with the requests it answers (until it is
// wired, a stand-in answers them by wiring it).
const ON_FIRST_USE = Object.freeze({
  vault: { screen: vault, requests: ['openVault'] },
  wizard: { screen: wizard, requests: ['openWizard'] },
});

const wired = new Set();

function wireOnce(name) {
  if (wired.has(name)) return;
  wired.add(name);
  ON_FIRST_USE[name].screen.wire();
}

// A click on a control of a screen not wired yet wires it; the click then goes
// on to the listeners the screen has just added to the control (a target's
// listeners are read when the click reaches it, after this capturing one).
function onControlClick(e) {
  const name = e.target instanceof Element ? e.target.closest('[data-screen]')?.dataset.screen : undefined;
  if (name && Object.hasOwn(ON_FIRST_USE, name)) wireOnce(name);
}

// A request to a screen not wired yet wires it, then asks again: the screen's
// own answer has replaced the stand-in (navigation.js).
function wireOnFirstUse() {
  document.addEventListener('click', onControlClick, { capture: true });
  for (const [name, { requests }] of Object.entries(ON_FIRST_USE)) {
    for (const request of requests) {
      answer(request, (...args) => {
        if (wired.has(name)) return undefined;  // its wiring failed before it answered
        wireOnce(name);
        return ask(request, ...args);
      });
    }
  }
}

export async function startViewer() {
  // The inspector starts empty with "Mask accounts" on.
  wireMaskToggle();
  // The screens' controls, loading, drag-and-drop, shortcuts and Undo; the
  // vault's state in the status bar.
  wireLoading();
  inspector.wire();
  projects.wire();
  generator.wire();
  wireOnFirstUse();
  updateStatusBar();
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
