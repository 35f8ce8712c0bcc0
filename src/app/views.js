// Hooks between the inspector and the screens that other modules own.
//
// The raw view (rawview.js), the record detail (detail.js) and the exports
// (exports.js) replace these entries with Object.assign(view, {...}) when they
// load, and register the wiring of their controls with onStart(fn); app.js
// imports them before start-up, and start-up runs the registered wiring with
// the inspector's own. Until then the defaults below keep the inspector usable:
// goToLine opens the raw tab on the line in its simplest form, and the other
// hooks do nothing.
import { core } from './core.js';
import { $, esc } from './dom.js';
import { state } from './state.js';
import { switchTab } from './tabs.js';

// Lines drawn around the selected one by the simple raw view.
const SIMPLE_WINDOW = 40;

// An Entry Detail's DFI Account Number (columns 13-29) masked in place while
// "Mask accounts" is on; every later column stays where it was.
function shownRecord(record) {
  if (!state.mask || record[0] !== '6' || record.length <= 12) return record;
  const piece = record.slice(12, 29);
  const masked = core.maskAccount(piece.trimEnd()).padEnd(piece.length).slice(0, piece.length);
  return record.slice(0, 12) + masked + record.slice(29);
}

function simpleRows() {
  const r = state.result;
  if (!r) return;
  const sel = state.selectedLine;
  const first = Math.max(1, sel - SIMPLE_WINDOW);
  const last = Math.min(r.lineCount, (sel || 1) + SIMPLE_WINDOW);
  let html = '';
  for (let ln = first; ln <= last; ln++) {
    html += `<div class="raw-row${ln === sel ? ' selected' : ''}" data-line="${ln}">`
      + `<span class="raw-ln">${ln}</span><span class="raw-mark"></span>`
      + `<span class="raw-text">${esc(shownRecord(r.lines.get(ln - 1)))}</span></div>`;
  }
  $('rawRows').innerHTML = html;
  $('rawSpacer').style.height = '';
  $('rawRows').style.transform = '';
  const row = $('rawRows').querySelector('.selected');
  if (row) row.scrollIntoView({ block: 'center' });
}

export const view = {
  // Draws the raw view after a load (ruler, spacer, rows, detail).
  renderRaw() { simpleRows(); },
  // Draws the rows around the scroll position.
  drawRawRows() { simpleRows(); },
  // Rebuilds the record detail of the selected line.
  renderDetail() {},
  // Selects a line, highlights the given columns and shows it in the raw tab.
  goToLine(line, highlight) {
    state.selectedLine = line;
    state.highlight = highlight ?? { line };
    switchTab('raw');
    simpleRows();
  },
  // Saves or prints one export kind ("ach", "pain001", "report", "print", "entries", "issues").
  doExport(kind) {
    if (kind === 'print' && state.result) window.print();
  },
  // Closes the entry editor and forgets the entry it edited.
  closeEditModal() { $('editEntryModal').hidden = true; },
  // Opens a project file's text (.quillset) without a path.
  importProjectFromJson(_text) {
    return false;
  },
  // Redraws the payee table while the vault is unlocked (after a change of "Mask accounts").
  redrawPayees() {},
  // Saves the active project to its file (command key + S on the wizard screen).
  saveProjectToFile() {},
};

const startHooks = [];

// Registers a function that wires a module's controls once at start-up.
export function onStart(fn) {
  startHooks.push(fn);
}

export function runStartHooks() {
  for (const fn of startHooks) fn();
}
