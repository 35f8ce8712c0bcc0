// Start-up of the page, in its fixed order, once the core modules are loaded.
import { $ } from './dom.js';
import { goHome, openInspectorItem } from './frame.js';
import { flags, state } from './state.js';
import { honourQuery, installDragAndDrop, wireLoading } from './loading.js';
import { installLeaveGuard, performUndo } from './undo.js';
import { installShortcuts } from './shortcuts.js';
import { wireInspector } from './inspector.js';
import { wireIssues } from './issues-list.js';
import { renderEntries, wireEntries } from './entries-table.js';
import { switchTab } from './tabs.js';
import { runStartHooks, view } from './views.js';
import { wireRawView } from './rawview.js';
import { wireExports } from './exports.js';

// "Mask accounts": redraw every view of the loaded file that shows accounts.
function wireMask() {
  const box = $('maskToggle');
  box.addEventListener('change', () => {
    state.mask = box.checked;
    if (state.result) {
      renderEntries();
      flags.entriesDirty = false;
      view.drawRawRows();
      view.renderDetail();
    }
    view.redrawPayees();
  });
}

function wireTabs() {
  for (const btn of document.querySelectorAll('.tab[data-tab]')) {
    btn.addEventListener('click', () => switchTab(btn.dataset.tab));
  }
}

function wireNavigation() {
  for (const id of ['homeBtn', 'navHome', 'wizCloseBtn', 'vaultCloseBtn', 'csvCloseBtn']) {
    $(id).addEventListener('click', goHome);
  }
  $('navInspector').addEventListener('click', openInspectorItem);
  $('undoBtn').addEventListener('click', performUndo);
  $('quickCsvBtn').addEventListener('click', () => view.doExport('entries'));
  window.addEventListener('resize', () => {
    if (state.result) view.drawRawRows();
  });
}

export async function startViewer() {
  // 1. The inspector state starts empty with "Mask accounts" on.
  state.mask = $('maskToggle').checked = true;
  // 2. The inspector's controls, drag-and-drop, shortcuts and Undo.
  wireLoading();
  wireMask();
  wireTabs();
  wireIssues();
  wireEntries();
  wireInspector();
  wireRawView();
  wireExports();
  installDragAndDrop();
  installShortcuts();
  runStartHooks();
  // 5. Frame navigation.
  wireNavigation();
  // 12. The leave-page guard.
  installLeaveGuard();
  document.documentElement.dataset.core = 'ready';
  // 13. The page address's query parameters.
  await honourQuery();
}
