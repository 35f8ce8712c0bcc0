// The File Inspector screen: the status banner and cards, the tab bar with the
// issue list, the entry table and the raw view (with the record detail), and
// the export menu. wire() wires its parts once at start-up, in the order in
// which they draw after a load; show() brings the inspector back as it was left.
import { $, plural } from '../dom.js';
import { answer } from '../navigation.js';
import { showScreen } from '../frame.js';
import { workspace } from '../state/workspace.js';
import { endShowsTab } from './after-change.js';
import * as banner from './banner.js';
import * as editing from './editing.js';
import * as entries from './entries.js';
import * as exportMenu from './exports.js';
import * as issues from './issues.js';
import * as rawView from './raw-view.js';
import { showShownTab, switchTab, TABS, wireTabs } from './tabs.js';

// Controls that need a loaded file; they stay enabled from the first load on.
const FILE_CONTROLS = ['navInspector', 'reverseBtn', 'quickCsvBtn', 'editAsProjectBtn', 'exportBtn'];

const records = () => plural(workspace.analysis.lineCount, 'record');

// The File Inspector item: back to the inspector as it was left.
export function show() {
  if (!workspace.loaded) return;
  showScreen('results', 'results', `${workspace.name} · ${records()}`, false);
  showShownTab();
}

// Every load brings the inspector into view, with the analysis time in its title.
function showLoaded({ ms }) {
  showScreen('results', 'results', `${workspace.name} · ${records()} · checked in ${ms} ms`);
  for (const id of FILE_CONTROLS) $(id).disabled = false;
}

// Once every part has drawn: the issues when there are errors or warnings, else
// the entries; a change whose end shows a tab of its own keeps that one.
function openFirstTab() {
  if (endShowsTab()) return;
  const s = workspace.analysis.summary;
  switchTab(s.errors > 0 || s.warnings > 0 ? 'issues' : 'entries');
}

export function wire() {
  workspace.subscribe(showLoaded);
  wireTabs();
  banner.wire();
  issues.wire();
  entries.wire();
  rawView.wire();
  exportMenu.wire();
  editing.wire();
  workspace.subscribe(openFirstTab);
  $('navInspector').addEventListener('click', show);
  answer('switchTab', (tab) => {
    if (TABS.includes(tab)) switchTab(tab);
  });
}
