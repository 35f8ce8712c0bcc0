// The entry editor dialog (edit an entry, add one to the first batch), the
// entry table's delete button and its "+ Add Entry" button.
import { addAchEntry, deleteAchEntry, updateAchEntry } from '../../core/ach-tools.js';
import { TRANSACTION_CODES } from '../../core/codes.js';
import { $, esc, toast } from '../dom.js';
import { parseValidDollarInput, stripMoneyText } from '../money.js';
import { workspace } from '../state/workspace.js';
import { changeLoadedFile, toastWithWarnings } from './change.js';
import { batchAt, batchCount, recordText } from './readers.js';
import { switchTab } from './tabs.js';

// What the dialog works on: 0 while closed, -1 while adding, else the entry's line.
let editingLine = 0;

const FIELDS = ['edName', 'edId', 'edRouting', 'edAccount', 'edAmount', 'edTxCode'];

// The transaction-code list, filled once: code — label, in the table's order.
export function initEditModal() {
  $('edTxCode').innerHTML = Object.entries(TRANSACTION_CODES)
    .map(([code, row]) => `<option value="${esc(code)}">${esc(code)} — ${esc(row.label)}</option>`).join('');
}

// The last index in [0, count) whose line is at most `line` (-1 for none);
// `lineAt(i)` grows with i.
function lastAtOrBefore(count, line, lineAt) {
  let lo = 0;
  let hi = count - 1;
  let found = -1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (lineAt(mid) <= line) {
      found = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return found;
}

// The ParsedEntry on `line`, or null: a search of the batches, then of the
// batch's entries, both in line order.
function entryAtLine(line) {
  if (recordText(line)[0] !== '6') return null;
  const b = lastAtOrBefore(batchCount(), line, (i) => batchAt(i).line);
  if (b < 0) return null;
  const entries = batchAt(b).entries;
  const e = lastAtOrBefore(entries.length, line, (i) => entries.get(i).line);
  const entry = e >= 0 ? entries.get(e) : null;
  return entry?.line === line ? entry : null;
}

function setCode(code) {
  const select = $('edTxCode');
  select.value = code;
  if (select.value !== code) select.selectedIndex = -1;  // a code the list lacks: no choice
}

// The control that opened the dialog, given the focus back when it closes, so
// that keyboard users go on from where they were rather than from the page's top.
let opener = null;

function returnFocus() {
  const el = opener;
  opener = null;
  if (el?.isConnected && !el.disabled) el.focus();
}

function showDialog(title) {
  if ($('editEntryModal').hidden) opener = document.activeElement;
  $('editModalTitle').textContent = title;
  $('editModalErr').innerHTML = '';
  $('editEntryModal').hidden = false;
  $('edName').focus();
}

export function openEditEntryModal(line) {
  const entry = entryAtLine(line);
  if (!entry) return;
  editingLine = line;
  $('edName').value = entry.receiverName ?? '';
  $('edId').value = entry.identificationNumber ?? '';
  $('edRouting').value = entry.routing ?? '';
  $('edAccount').value = entry.dfiAccountNumber ?? '';  // in full, whatever the mask
  $('edAmount').value = Number.isFinite(entry.amountCents) ? (entry.amountCents / 100).toFixed(2) : '0.00';
  setCode(entry.transactionCode || '22');
  showDialog(`Edit Entry · Line ${line}`);
}

export function openAddEntryModal() {
  if (!workspace.loaded) return;
  if (batchCount() === 0) {
    toast('No batch found in file. Use Edit as Project to build in the Wizard.');
    return;
  }
  editingLine = -1;
  for (const id of ['edName', 'edId', 'edRouting', 'edAccount']) $(id).value = '';
  $('edAmount').value = '0.00';
  setCode('22');
  showDialog('Add New ACH Entry');
}

export function closeEditModal() {
  $('editEntryModal').hidden = true;
  editingLine = 0;
  returnFocus();
}

function showError(message) {
  $('editModalErr').innerHTML = `<div class="err">${esc(message)}</div>`;
}

// The amount typed, in cents: "$1,250.00" reads as 125000 and an empty rest
// (after "$", "," and blanks go) as 0. Only digits with at most two decimals
// are an amount: "12.345", "1e3", "0x10" and "-5" give null.
export function readCents(text) {
  if (stripMoneyText(text) === '') return 0;
  const dollars = parseValidDollarInput(text);
  return dollars === null ? null : Number(dollars.replace('.', ''));
}

function saveEntry() {
  if (editingLine === 0) return;
  const [name, id, routing, account, amount] = FIELDS.slice(0, 5).map((f) => $(f).value.trim());
  const cents = readCents(amount);
  if (cents === null) {
    showError('Enter a valid dollar amount (e.g. 1250.00).');
    return;
  }
  const patch = {
    receiverName: name,
    identificationNumber: id,
    routing,
    account,
    amountCents: cents,
    transactionCode: $('edTxCode').value,
  };
  const line = editingLine;
  const adding = line === -1;
  changeLoadedFile(adding ? 'Adding the entry…' : `Saving line ${line}…`, {
    compute: () => (adding ? addAchEntry(workspace.analysis, patch) : updateAchEntry(workspace.analysis, line, patch)),
    refused: showError,
    done: (r) => {
      closeEditModal();
      switchTab('entries');
      toastWithWarnings(adding ? 'Added new entry & recalculated totals' : `Updated line ${line} & recalculated totals`,
        r.warnings);
    },
    showsTab: true,
  });
}

// Deletes the entry on `line` with its addenda, without a question (Ctrl+Z brings it back).
function deleteEntry(line) {
  changeLoadedFile(`Removing line ${line}…`, {
    compute: () => deleteAchEntry(workspace.analysis, line),
    done: (r) => {
      switchTab('entries');
      toastWithWarnings(`Removed entry on line ${line} (Ctrl+Z to undo)`, r.warnings);
    },
    showsTab: true,
  });
}

export function wire() {
  initEditModal();
  $('addEntryBtn').addEventListener('click', openAddEntryModal);
  $('batches').addEventListener('click', (e) => {
    const edit = e.target.closest('.e-edit');
    if (edit) openEditEntryModal(Number(edit.dataset.editLine));
    const del = e.target.closest('.e-del');
    if (del) deleteEntry(Number(del.dataset.delLine));
  });
  $('editEntryForm').addEventListener('submit', (e) => {
    e.preventDefault();
    saveEntry();
  });
  for (const id of ['editCancelBtn', 'editCancelBtn2']) $(id).addEventListener('click', closeEditModal);
  // Escape hides the dialog (shortcuts.js) and tells it so.
  $('editEntryModal').addEventListener('close', () => {
    editingLine = 0;
    returnFocus();
  });
}
