// The inspector's three tabs.
import { $ } from './dom.js';
import { flags, state } from './state.js';
import { renderEntries } from './entries-table.js';
import { view } from './views.js';

export const TABS = ['issues', 'entries', 'raw'];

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
  if (key === 'entries' && flags.entriesDirty && state.result) {
    renderEntries();
    flags.entriesDirty = false;
  }
  if (key === 'raw') requestAnimationFrame(() => view.drawRawRows());
}
