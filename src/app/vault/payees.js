// The address book of the unlocked vault: group filter and selection, the add
// form, the payee table with its amount edits and deletes, the CSV import and the
// routing update dialog. Every change is stored at once.
//
// A vault can hold tens of thousands of payees: the table draws one page of the
// visible payees at a time, and the batch summary is the only work per tick.
import { isValidRouting } from '../../core/ach.js';
import { openCsvTable } from '../../core/generator.js';
import { buildAddRowForm, readAddRowForm } from '../add-row-form.js';
import { runBusy } from '../busy.js';
import { HEADER_NAMES } from '../csv-headers.js';
import { $, esc, fmtCount, toast } from '../dom.js';
import { ENTRY_MSG } from '../entry-messages.js';
import { ImportReport } from '../import-report.js';
import { readWholeText } from '../loading.js';
import { acct, onMaskChange } from '../masking.js';
import { findPayee, visiblePayees } from '../state/payees.js';
import {
  cellAt, checkAmountEdit, checkNewRow, digitsOf, paymentColumns, paymentsOfTable,
} from '../state/payment-rows.js';
import {
  addPayees, changeRouting, removePayee, setGroupFilter, setPayeeAmount, setSelected, vaultState,
} from '../state/vault.js';
import { updateVaultBatchSummary } from './run-bar.js';
import { saveChange } from './save-change.js';
import { updateStatusBar } from './status.js';

export const PAGE_SIZE = 200;
const EMPTY_ROW = '<tr><td colspan="9" class="muted empty-row">No payees in this group yet. Add one above.</td></tr>';

let page = 0;

function rowHtml(p) {
  const id = esc(p.id);
  return `<tr><td><input type="checkbox" class="v-sel" data-id="${id}"${vaultState.selected.has(p.id) ? ' checked' : ''}></td>`
    + `<td><b>${esc(p.name)}</b></td><td><span class="pill">${esc(p.group)}</span></td>`
    + `<td class="mono">${esc(p.routing)}</td><td class="mono">${esc(acct(p.account))}</td>`
    + `<td>${esc(p.type)}</td>`
    + `<td class="num"><input class="vault-amt" data-id="${id}" value="${esc(p.amount)}" aria-label="Amount"></td>`
    + `<td class="mono">${esc(p.receiverId ?? '')}</td>`
    + `<td><button type="button" class="btn icon-btn v-del" data-id="${id}" title="Delete payee">✕</button></td></tr>`;
}

function renderPager(total, pages) {
  const pager = $('vaultPager');
  if (!pager) return;
  pager.hidden = pages <= 1;
  if (pages <= 1) return;
  const first = page * PAGE_SIZE + 1;
  const last = Math.min(total, first + PAGE_SIZE - 1);
  $('vaultPageInfo').textContent = `Payees ${fmtCount(first)}–${fmtCount(last)} of ${fmtCount(total)}`;
  $('vaultPrevPage').disabled = page === 0;
  $('vaultNextPage').disabled = page >= pages - 1;
}

export function renderVaultRows() {
  const list = visiblePayees();
  const pages = Math.max(1, Math.ceil(list.length / PAGE_SIZE));
  page = Math.min(page, pages - 1);
  const shown = list.slice(page * PAGE_SIZE, (page + 1) * PAGE_SIZE);
  $('vaultRows').innerHTML = shown.length ? shown.map(rowHtml).join('') : EMPTY_ROW;
  renderPager(list.length, pages);
  updateVaultBatchSummary();
  updateStatusBar();
}

function turnPage(step) {
  page = Math.max(0, page + step);
  renderVaultRows();
}

function onGroupChosen() {
  setGroupFilter($('vaultGroupFilter').value);
  page = 0;
  renderVaultRows();
}

function selectVisible(on) {
  setSelected(visiblePayees().map((p) => p.id), on);
  renderVaultRows();
}

const MSG = {
  ...ENTRY_MSG,
  amount: 'Enter a valid non-negative dollar amount (e.g. 1250.00).',
  csvEmpty: 'CSV has no rows to import.',
  abaOld: 'Enter a valid 9-digit old routing number.',
  abaNew: 'New routing number fails the ABA check digit.',
};

// The add form: checked, then stored; a refused payee keeps what was typed.
export async function addPayee(e) {
  e?.preventDefault();
  const typed = readAddRowForm($('addPayeeForm'));
  const checked = checkNewRow(typed);
  if (checked.fault) {
    toast(MSG[checked.fault]);
    return;
  }
  const payee = {
    id: `p_${Date.now()}`, group: typed.group, name: typed.name.trim().toUpperCase(),
    routing: checked.routing, account: typed.account.trim(), amount: checked.amount, type: typed.type,
    receiverId: typed.id.trim().toUpperCase(), addenda: '',
  };
  addPayees([payee]);
  const stored = await saveChange();
  if (!vaultState.unlocked) return;  // locked meanwhile: the page shows no contents
  if (stored) $('addPayeeForm').reset();
  renderVaultRows();
  if (stored) toast(`Saved ${payee.name} to encrypted vault`);
}

export function editPayeeAmount(field) {
  const payee = findPayee(field.dataset.id);
  if (!payee) return;
  const edit = checkAmountEdit(field.value, payee.type);
  if (edit.fault) {
    field.value = payee.amount;
    toast(MSG[edit.fault]);
    return;
  }
  setPayeeAmount(payee.id, edit.amount);
  field.value = edit.amount;
  saveChange();
  updateVaultBatchSummary();
}

export function deletePayee(id) {
  removePayee(id);
  saveChange();
  renderVaultRows();
}

// The group column, beside the columns every payment list has.
const GROUP_COLUMN = [{ key: 'group', exact: HEADER_NAMES.group, words: ['group', 'dept', 'cat'], fallback: -1 }];

// The list's rows as payees: ids "p_<ms>_<n>", n counting the payees taken;
// the group "Payroll" when the row has none. `report` hears of every row
// skipped and every payee that repeats one of the vault.
async function payeesOfTable(table, step, report) {
  const cols = paymentColumns(table.headers, GROUP_COLUMN);
  const stamp = Date.now();
  return paymentsOfTable(table, cols, step, report, ({ id: receiverId, ...rest }, row, n) => (
    { id: `p_${stamp}_${n}`, group: cellAt(row, cols.group) || 'Payroll', ...rest, receiverId, addenda: '' }));
}

export async function importPayeesCsv(file) {
  const report = new ImportReport(vaultState.payees);
  const taken = await runBusy('Importing payees…', async (step) => {
    let text;
    try {
      text = await readWholeText(file);
    } catch {
      toast(`Could not read ${file.name}.`);
      return null;
    }
    let table;
    try {
      table = openCsvTable(text);
    } catch (err) {
      toast(err.message);  // too wide to be a payment list, or too large for memory
      return null;
    }
    if (!table) {
      toast(MSG.csvEmpty);
      return null;
    }
    try {
      return await payeesOfTable(table, step, report);
    } finally {
      table.release();
    }
  });
  if (!taken) return;
  addPayees(taken);
  renderVaultRows();
  if (!(await saveChange())) return;
  const head = `Imported ${taken.length} valid payee(s) from ${file.name}`;
  toast([head, ...report.words()].join(' · '), { keep: report.anything });
}

function openAbaDialog() {
  $('abaOld').value = '';
  $('abaNew').value = '';
  $('abaErr').innerHTML = '';
  $('abaModal').hidden = false;
  $('abaOld').focus();
}

const closeAbaDialog = () => { $('abaModal').hidden = true; };
const abaError = (html) => { $('abaErr').innerHTML = `<div class="err">${html}</div>`; };

export async function updatePayeeRouting(e) {
  e?.preventDefault();
  const oldRouting = digitsOf($('abaOld').value);
  const newRouting = digitsOf($('abaNew').value);
  if (!/^\d{9}$/.test(oldRouting)) {
    abaError(esc(MSG.abaOld));
    return;
  }
  if (!isValidRouting(newRouting)) {
    abaError(esc(MSG.abaNew));
    return;
  }
  const count = changeRouting(oldRouting, newRouting);
  if (!count) {
    abaError(`No payees found with routing ${esc(oldRouting)}.`);
    return;
  }
  const stored = saveChange();
  renderVaultRows();
  closeAbaDialog();
  if (await stored) toast(`Updated routing number on ${count} payee(s)`);
}

function onRowsChange(e) {
  const el = e.target;
  if (el.classList.contains('v-sel')) {
    setSelected([el.dataset.id], el.checked);
    updateVaultBatchSummary();
  } else if (el.classList.contains('vault-amt')) {
    editPayeeAmount(el);
  }
}

function onRowsClick(e) {
  const button = e.target.closest('.v-del');
  if (button) deletePayee(button.dataset.id);
}

// Enter commits an amount as leaving the field does.
function onRowsKey(e) {
  if (e.key === 'Enter' && e.target.classList.contains('vault-amt')) e.target.blur();
}

export function wirePayees() {
  buildAddRowForm($('addPayeeForm'));
  $('vaultGroupFilter').addEventListener('change', onGroupChosen);
  $('vaultSelectAllBtn').addEventListener('click', () => selectVisible(true));
  $('vaultClearSelBtn').addEventListener('click', () => selectVisible(false));
  $('addPayeeForm').addEventListener('submit', addPayee);
  $('vaultRows').addEventListener('change', onRowsChange);
  $('vaultRows').addEventListener('click', onRowsClick);
  $('vaultRows').addEventListener('keydown', onRowsKey);
  $('vaultImportCsvBtn').addEventListener('click', () => $('vaultImportCsvInput').click());
  $('vaultImportCsvInput').addEventListener('change', () => {
    const input = $('vaultImportCsvInput');
    const file = input.files?.[0];
    input.value = '';
    if (file) importPayeesCsv(file);
  });
  $('vaultAbaUpdateBtn').addEventListener('click', openAbaDialog);
  $('abaForm').addEventListener('submit', updatePayeeRouting);
  $('abaCloseBtn').addEventListener('click', closeAbaDialog);
  $('abaCancelBtn').addEventListener('click', closeAbaDialog);
  $('vaultPrevPage')?.addEventListener('click', () => turnPage(-1));
  $('vaultNextPage')?.addEventListener('click', () => turnPage(1));
  onMaskChange(() => {
    if (vaultState.unlocked) renderVaultRows();
  });
}
