// The frame around the screens: exactly one of the five screens is shown at a
// time, with its nav item marked and its title line written.
import { $ } from './dom.js';
import { workspace } from './state/workspace.js';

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
  showScreen('empty', 'home', workspace.loaded ? `${workspace.name} (loaded)` : 'Dashboard · Ready');
}

// The buttons that lead home.
export function wireFrame() {
  for (const id of ['homeBtn', 'navHome', 'wizCloseBtn']) {
    $(id).addEventListener('click', goHome);
  }
}
