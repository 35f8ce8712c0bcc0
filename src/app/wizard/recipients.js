// Step 2 of the create wizard: the active project's recipients in a table of
// WIZ_PAGE_SIZE rows a page, the add form, amount edits in place and removal.
// The list is the project's own; every change goes into it through the project store.
import { buildAddRowForm, readAddRowForm } from '../add-row-form.js';
import { $, esc, fmtCount, toast } from '../dom.js';
import { ENTRY_MSG } from '../entry-messages.js';
import { acct, onMaskChange } from '../masking.js';
import { checkAmountEdit, checkNewRow } from '../state/payment-rows.js';
import { setWizPage, updateActiveProject, wizState } from '../state/projects.js';

export const WIZ_PAGE_SIZE = 200;

export const MSG = Object.freeze({
  ...ENTRY_MSG,
  amount: 'Enter a valid dollar amount (e.g. 1250.00).',
  empty: 'No recipients yet. Add one above, import a CSV, or load sample employees.',
  added: 'Added recipient',
});

export const recipients = () => wizState.recipients;
const cell = (text) => String(text ?? '');

// A newly shown project opens its table on the first page.
export function resetPage() {
  setWizPage(0);
}

// Appends recipients to the active project, stores it and draws the table.
export function addRecipients(list) {
  updateActiveProject((project) => { project.recipients = project.recipients.concat(list); });
  renderWizardRows();
}

function rowHtml(r, i) {
  const note = [r.id, r.addenda].filter((t) => t !== undefined && t !== null && t !== '').join(' · ');
  return `<tr><td class="muted mono">${i + 1}</td><td><b>${esc(r.name)}</b></td>`
    + `<td class="mono">${esc(r.routing)}</td><td class="mono">${esc(acct(cell(r.account)))}</td>`
    + `<td>${esc(r.type)}</td>`
    + `<td class="num"><input class="vault-amt w-amt" data-widx="${i}" value="${esc(r.amount)}" aria-label="Amount"></td>`
    + `<td${note ? '' : ' class="muted"'}>${note ? esc(note) : '—'}</td>`
    + `<td><button type="button" class="btn icon-btn w-del" title="Remove" data-wdel="${i}">✕</button></td></tr>`;
}

function renderPager(total, last) {
  const pager = $('wPager');
  pager.hidden = total <= WIZ_PAGE_SIZE;
  if (pager.hidden) {
    pager.innerHTML = '';
    return;
  }
  const { page } = wizState;
  const first = page * WIZ_PAGE_SIZE + 1;
  const end = Math.min(total, first + WIZ_PAGE_SIZE - 1);
  pager.innerHTML = `<span class="muted">Showing <b>${fmtCount(first)}–${fmtCount(end)}</b> of <b>${fmtCount(total)}</b> recipients</span> `
    + `<button type="button" id="wPrevPage" class="btn"${page === 0 ? ' disabled' : ''}>← Prev ${WIZ_PAGE_SIZE}</button> `
    + `<button type="button" id="wNextPage" class="btn"${page >= last ? ' disabled' : ''}>Next ${WIZ_PAGE_SIZE} →</button>`;
}

// Draws the page of the table shown, the pager, the step's count badge and
// the Next button.
export function renderWizardRows() {
  const list = recipients();
  $('wizCountBadge').textContent = fmtCount(list.length);
  $('wNext2Btn').disabled = list.length === 0;
  if (!list.length) {
    $('wRows').innerHTML = `<tr><td colspan="8" class="muted empty-row">${esc(MSG.empty)}</td></tr>`;
    renderPager(0, 0);
    return;
  }
  const last = Math.max(0, Math.ceil(list.length / WIZ_PAGE_SIZE) - 1);
  setWizPage(Math.min(Math.max(0, wizState.page), last));
  const from = wizState.page * WIZ_PAGE_SIZE;
  const rows = [];
  for (let i = from; i < Math.min(from + WIZ_PAGE_SIZE, list.length); i++) rows.push(rowHtml(list[i], i));
  $('wRows').innerHTML = rows.join('');
  renderPager(list.length, last);
}

function showAddError(message) {
  $('wAddErr').innerHTML = message ? `<div class="err">${esc(message)}</div>` : '';
}

// The add form: checked, appended, the form emptied. A refused entry keeps
// what was typed.
function addFromForm(e) {
  e.preventDefault();
  showAddError('');
  const typed = readAddRowForm($('wAddForm'));
  const checked = checkNewRow(typed);
  if (checked.fault) {
    showAddError(MSG[checked.fault]);
    return;
  }
  const upper = (text) => text.trim().toUpperCase();
  const recipient = {
    name: upper(typed.name), routing: checked.routing, account: typed.account.trim(), amount: checked.amount,
    type: typed.type, id: upper(typed.id), addenda: upper(typed.addenda),
  };
  $('wAddForm').reset();
  addRecipients([recipient]);
  toast(MSG.added);
}

// A committed amount edit; a refused one puts the old amount back.
function editAmount(input) {
  const index = Number(input.dataset.widx);
  const r = recipients()[index];
  if (!r) return;
  const edit = checkAmountEdit(input.value, r.type);
  if (edit.fault) {
    input.value = cell(r.amount);
    toast(MSG[edit.fault]);
    return;
  }
  updateActiveProject((project) => { project.recipients[index] = { ...r, amount: edit.amount }; });
  input.value = edit.amount;
}

function removeRecipient(index) {
  if (!(index >= 0 && index < recipients().length)) return;
  updateActiveProject((project) => { project.recipients.splice(index, 1); });
  renderWizardRows();
}

function turnPage(by) {
  setWizPage(wizState.page + by);
  renderWizardRows();
}

function onTableClick(e) {
  const del = e.target.closest('.w-del');
  if (del) removeRecipient(Number(del.dataset.wdel));
}

export function wireRecipients() {
  buildAddRowForm($('wAddForm'));
  $('wAddForm').addEventListener('submit', addFromForm);
  $('wRows').addEventListener('change', (e) => {
    if (e.target.classList.contains('w-amt')) editAmount(e.target);
  });
  // Enter commits an amount as leaving the field does.
  $('wRows').addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && e.target.classList.contains('w-amt')) e.target.blur();
  });
  $('wRows').addEventListener('click', onTableClick);
  $('wPager').addEventListener('click', (e) => {
    if (e.target.closest('#wPrevPage')) turnPage(-1);
    else if (e.target.closest('#wNextPage')) turnPage(1);
  });
  onMaskChange(() => {
    if (!$('wizStep2').hidden && !$('createWizard').hidden) renderWizardRows();
  });
}
