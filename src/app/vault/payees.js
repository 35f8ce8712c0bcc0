// The address book of the unlocked vault: group filter and selection, the add
// form, the payee table with its amount edits and deletes, the CSV import and the
// routing update dialog. Every change is stored at once.
//
// A vault can hold tens of thousands of payees: the table draws one page of the
// visible payees at a time, and the batch summary is the only work per tick.
import { isValidRouting } from '../../core/ach.js';
import { openCsvTable } from '../../core/generator.js';
import { runBusy } from '../busy.js';
import { headerColumns } from '../csv-headers.js';
import { $, esc, fmtCount, toast } from '../dom.js';
import { acct, onMaskChange } from '../masking.js';
import { parseValidDollarInput, stripMoneyText } from '../money.js';
import { ENTRY_MSG } from '../entry-messages.js';
import { updateVaultBatchSummary } from './run-bar.js';
import { saveChange } from './save-change.js';
import { updateStatusBar } from './status.js';
import { vaultState } from './store.js';

export const PAGE_SIZE = 200;
const CSV_CHUNK = 2000;
const EMPTY_ROW = '<tr><td colspan="9" class="muted empty-row">No payees in this group yet. Add one above.</td></tr>';

let page = 0;

export function visiblePayees() {
  const group = vaultState.groupFilter;
  return group === 'all' ? vaultState.payees : vaultState.payees.filter((p) => p.group === group);
}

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

function setSelected(ids, on) {
  for (const id of ids) {
    if (on) vaultState.selected.add(id);
    else vaultState.selected.delete(id);
  }
}

function onGroupChosen() {
  vaultState.groupFilter = $('vaultGroupFilter').value;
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

const digits = (text) => String(text ?? '').replace(/\D/g, '');

export async function addPayee(e) {
  e?.preventDefault();
  const routing = digits($('pRouting').value.trim());
  if (!isValidRouting(routing)) {
    toast(MSG.routing);
    return;
  }
  const amount = parseValidDollarInput($('pAmount').value.trim());
  if (amount === null) {
    toast(MSG.amount);
    return;
  }
  const type = $('pType').value;
  if (type === 'prenote' && Number(amount) !== 0) {
    toast(MSG.prenote);
    return;
  }
  const payee = {
    id: `p_${Date.now()}`, group: $('pGroup').value, name: $('pName').value.trim().toUpperCase(),
    routing, account: $('pAccount').value.trim(), amount, type,
    receiverId: $('pId').value.trim().toUpperCase(), addenda: '',
  };
  vaultState.payees.push(payee);
  vaultState.selected.add(payee.id);
  const stored = await saveChange();
  if (!vaultState.unlocked) return;  // locked meanwhile: the page shows no contents
  if (stored) $('addPayeeForm').reset();
  renderVaultRows();
  if (stored) toast(`Saved ${payee.name} to encrypted vault`);
}

export function editPayeeAmount(field) {
  const payee = vaultState.payees.find((p) => p.id === field.dataset.id);
  if (!payee) return;
  const amount = parseValidDollarInput(field.value);
  const prenote = payee.type === 'prenote';
  if (amount === null || (prenote && Number(amount) !== 0)) {
    field.value = payee.amount;
    toast(prenote ? MSG.editPrenote : MSG.editAmount);
    return;
  }
  payee.amount = amount;
  field.value = amount;
  saveChange();
  updateVaultBatchSummary();
}

export function deletePayee(id) {
  vaultState.payees = vaultState.payees.filter((p) => p.id !== id);
  vaultState.selected.delete(id);
  saveChange();
  renderVaultRows();
}

// Each import target, the header words that find its column, and its column without one.
const CSV_TARGETS = [
  ['name', ['name', 'employee', 'vendor', 'payee'], 0],
  ['routing', ['routing', 'aba', 'transit'], 1],
  ['account', ['account', 'acct'], 2],
  ['amount', ['amount', 'amt', 'pay'], 3],
  ['type', ['type', 'dir', 'code'], -1],
  ['group', ['group', 'dept', 'cat'], -1],
  ['id', ['id', 'emp', 'inv'], -1],
];

function payeeFromRow(row, cols, id) {
  const cell = (col) => (col >= 0 && col < row.length ? row[col] : undefined);
  const routing = digits(cell(cols.routing));
  const name = String(cell(cols.name) ?? '').trim().toUpperCase();
  const account = String(cell(cols.account) ?? '').trim();
  if (!name || !account || !isValidRouting(routing)) return null;
  const amountCell = cell(cols.amount);
  return {
    id, group: cols.group >= 0 && cell(cols.group) ? cell(cols.group) : 'Payroll', name, routing, account,
    amount: amountCell === undefined ? '0.00' : stripMoneyText(amountCell),
    type: cols.type >= 0 && cell(cols.type) ? cell(cols.type) : 'credit',
    receiverId: cols.id >= 0 ? String(cell(cols.id) ?? '').toUpperCase() : '', addenda: '',
  };
}

// Reads the rows in chunks under the busy sign, so that a large file shows its
// progress instead of holding the page.
async function addCsvRows(table, step) {
  const cols = headerColumns(table.headers, CSV_TARGETS);
  const stamp = Date.now();
  let added = 0;
  for (let from = 0; from < table.rowCount; from += CSV_CHUNK) {
    step.progress(from, table.rowCount);
    await step.breathe();
    for (const row of table.rows(from, Math.min(CSV_CHUNK, table.rowCount - from))) {
      const payee = payeeFromRow(row, cols, `p_${stamp}_${added}`);
      if (!payee) continue;
      vaultState.payees.push(payee);
      vaultState.selected.add(payee.id);
      added += 1;
    }
  }
  return added;
}

export async function importPayeesCsv(file) {
  const added = await runBusy('Importing payees…', async (step) => {
    let text;
    try {
      text = await file.text();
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
      return await addCsvRows(table, step);
    } finally {
      table.release();
    }
  });
  if (added === null || added === undefined) return;
  renderVaultRows();
  if (await saveChange()) toast(`Imported ${added} valid payee(s) from ${file.name}`);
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
  const oldRouting = digits($('abaOld').value);
  const newRouting = digits($('abaNew').value);
  if (!/^\d{9}$/.test(oldRouting)) {
    abaError(esc(MSG.abaOld));
    return;
  }
  if (!isValidRouting(newRouting)) {
    abaError(esc(MSG.abaNew));
    return;
  }
  let count = 0;
  for (const p of vaultState.payees) {
    if (p.routing !== oldRouting) continue;
    p.routing = newRouting;
    count += 1;
  }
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
