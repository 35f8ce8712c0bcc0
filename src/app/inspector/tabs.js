// The inspector's tab bar. Each tab is a screen registered with addTab(key,
// screen); switching asks the chosen screen to show itself (screen.show()),
// which draws whatever it left for later while hidden.
import { $ } from '../dom.js';

export const TABS = ['issues', 'entries', 'raw'];

const screens = new Map();

export function addTab(key, screen) {
  if (!TABS.includes(key)) throw new TypeError(`Unknown tab: ${key}`);
  screens.set(key, screen);
}

export function shownTab() {
  return document.querySelector('.tab.active')?.dataset.tab ?? 'issues';
}

export function switchTab(key) {
  for (const btn of document.querySelectorAll('.tab[data-tab]')) {
    const on = btn.dataset.tab === key;
    btn.classList.toggle('active', on);
    btn.setAttribute('aria-selected', on ? 'true' : 'false');
  }
  for (const k of TABS) $(`tab-${k}`).hidden = k !== key;
  screens.get(key)?.show();
}

// Asks the shown tab to show itself again (the inspector came back into view).
export function showShownTab() {
  screens.get(shownTab())?.show();
}

// Printing shows every tab at once: each draws itself, the print runs, and the
// tab that was shown is shown again.
export function printTabs() {
  const tab = shownTab();
  for (const screen of screens.values()) screen.show();
  window.print();
  switchTab(tab);
}

export function wireTabs() {
  for (const btn of document.querySelectorAll('.tab[data-tab]')) {
    btn.addEventListener('click', () => switchTab(btn.dataset.tab));
  }
}
