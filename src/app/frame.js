// Screens and navigation: exactly one of the five screens is shown at a time.
import { $, plural } from './dom.js';
import { state } from './state.js';
import { view } from './views.js';

export const SCREENS = ['empty', 'createWizard', 'payeeVault', 'csvGen', 'results'];

export function setActiveNav(key) {
  for (const item of document.querySelectorAll('.nav-item[data-nav]')) {
    item.classList.toggle('active', item.dataset.nav === key);
  }
}

export function setTitle(text) {
  $('fileName').textContent = text;
}

// Shows one screen by the frame's contract: hide the others, mark its nav
// item, write its title line and (when asked) scroll the main area to the top.
export function showScreen(id, navKey, title, scrollTop = true) {
  for (const s of SCREENS) $(s).hidden = s !== id;
  setActiveNav(navKey);
  setTitle(title);
  if (scrollTop) $('main').scrollTop = 0;
}

export function goHome() {
  showScreen('empty', 'home', state.result ? `${state.fileName} (loaded)` : 'Dashboard · Ready');
}

// The File Inspector item: back to the inspector as it was left.
export function openInspectorItem() {
  if (!state.result) return;
  showScreen('results', 'results', `${state.fileName} · ${plural(state.result.lineCount, 'record')}`, false);
  if (!$('tab-raw').hidden) requestAnimationFrame(() => view.drawRawRows());
}

// Enables the controls that need a loaded file; they stay enabled from then on.
export function enableFileControls() {
  for (const id of ['navInspector', 'reverseBtn', 'quickCsvBtn', 'editAsProjectBtn', 'exportBtn']) {
    $(id).disabled = false;
  }
}
