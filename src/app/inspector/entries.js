// The batches and entries table: at most MAX_ENTRY_ROWS entry rows, addenda
// rows under their entries, and the search box. With a query, the matching
// entries are found by the core (findEntries), never by building an object per
// entry of the file here. While its tab is hidden the table is not rebuilt:
// it is marked stale and drawn when the tab shows itself.
import { formatMoney } from '../../core/ach.js';
import { RETURN_REASON_CODES, SEC_CODES, SERVICE_CLASS_CODES } from '../../core/codes.js';
import { isBusy, runBusy } from '../busy.js';
import { $, esc, fmtCount, fmtDate, pluralEntries } from '../dom.js';
import { acct, onMaskChange } from '../masking.js';
import { ask } from '../navigation.js';
import { workspace } from '../state/workspace.js';
import { batchAt, batchCount, entryAt, findEntries, issuesOfLine, worstSeverity } from './readers.js';
import { drawAtEnd } from './after-change.js';
import { addTab, shownTab } from './tabs.js';

export const MAX_ENTRY_ROWS = 250;
export const SEARCH_DELAY_MS = 120;

const COLUMNS = '<tr><th>Line</th><th>Type</th><th>Routing</th><th>Account</th><th class="num">Amount</th>'
  + '<th>Receiver</th><th>ID</th><th>Trace</th><th class="edit-col">Edit</th></tr>';

const ROW_CLASS = { error: ' row-err', warning: ' row-warn', '': '' };

let search = '';      // the search box's text
let stale = false;    // the table no longer matches the loaded file
let drawnFrom = '';   // the markup the table was last drawn from

function addendaText(a) {
  if (a.paymentRelatedInfo !== undefined) return a.paymentRelatedInfo;
  if (a.reasonCode) {
    const desc = RETURN_REASON_CODES[a.reasonCode];
    return `${a.reasonCode}${desc ? ` (${desc})` : ''} · ${a.detail ?? ''}`;
  }
  return a.content ?? '';
}

function addendaKind(type) {
  if (type === '98') return 'NOC (Addenda 98)';
  if (type === '99') return 'Return (Addenda 99)';
  return `Addenda ${type}`;
}

function entryRowHtml(e) {
  const findings = [e.line, ...e.addenda.map((a) => a.line)].flatMap((ln) => issuesOfLine(ln));
  const cls = `entry-row${ROW_CLASS[worstSeverity(findings)]}`;
  const tip = findings.map((i) => i.message).join('\n');
  const debit = e.tx?.direction === 'debit';
  const amount = Number.isFinite(e.amountCents) ? formatMoney(e.amountCents) : '—';
  const type = e.tx ? e.tx.label : `Unknown (${e.transactionCode})`;
  let html = `<tr class="${cls}" data-line="${e.line}" tabindex="0"${tip ? ` title="${esc(tip)}"` : ''}>`
    + `<td class="mono">${e.line}</td><td>${esc(type)}</td>`
    + `<td class="mono">${esc(e.routing)}</td><td class="mono">${esc(acct(e.dfiAccountNumber))}</td>`
    + `<td class="num${debit ? ' debit' : ''}">${debit ? '−' : ''}${esc(amount)}</td>`
    + `<td>${esc(e.receiverName)}</td><td class="mono">${esc(e.identificationNumber)}</td>`
    + `<td class="mono">${esc(e.traceNumber)}</td>`
    + `<td><button type="button" class="btn small e-edit" title="Edit entry" data-edit-line="${e.line}">✎</button> `
    + `<button type="button" class="btn small e-del" title="Delete entry" data-del-line="${e.line}">✕</button></td></tr>`;
  for (const a of e.addenda) {
    html += `<tr class="addenda-row"><td colspan="9">↳ ${esc(addendaKind(a.addendaTypeCode))}: ${esc(addendaText(a))}</td></tr>`;
  }
  return html;
}

function batchHeadHtml(b) {
  const h = b.header;
  const errors = [b.line, b.control?.line].filter(Boolean)
    .reduce((n, ln) => n + issuesOfLine(ln).filter((i) => i.severity === 'error').length, 0);
  const service = SERVICE_CLASS_CODES[h.serviceClassCode] ?? `Service class ${h.serviceClassCode}`;
  let html = '<div class="batch-head">'
    + `<span class="batch-title">Batch ${esc(h.batchNumber)} · ${esc(h.companyName)}</span>`
    + `<span class="pill" title="${esc(SEC_CODES[h.secCode] ?? '')}">${esc(h.secCode)}</span>`
    + `<span class="muted">${esc(h.companyEntryDescription)} · ${esc(service)} · Effective ${esc(fmtDate(h.effectiveEntryDate))}</span>`;
  if (errors > 0) html += `<span class="pill err">${errors} batch-level error${errors > 1 ? 's' : ''}</span>`;
  if (b.computed) {
    html += `<span class="batch-totals"><span class="cr">CR ${esc(formatMoney(b.computed.totalCredit))}</span>`
      + ` · <span class="dr">DR ${esc(formatMoney(b.computed.totalDebit))}</span>`
      + ` · ${pluralEntries(b.computed.entryCount)}</span>`;
  }
  return `${html}</div>`;
}

function batchHtml(b, rows) {
  return `<div class="batch">${batchHeadHtml(b)}<table class="entries"><thead>${COLUMNS}</thead>`
    + `<tbody>${rows}</tbody></table></div>`;
}

// The batches to show: [batchIndex, entryIndexes] in file order, at most
// MAX_ENTRY_ROWS entries in all, and whether the table was cut short. A file of
// countless empty batches would build a table for each of them, so the batches
// shown are limited to the same number; the note under the table then follows.
function selection(query) {
  const out = [];
  let shown = 0;
  let cut = false;
  if (!query) {
    const n = batchCount();
    for (let b = 0; b < n && shown < MAX_ENTRY_ROWS; b++) {
      if (out.length === MAX_ENTRY_ROWS) {
        cut = true;
        break;
      }
      const count = Math.min(batchAt(b).entries.length, MAX_ENTRY_ROWS - shown);
      out.push([b, Array.from({ length: count }, (_, j) => j)]);
      shown += count;
    }
  } else {
    for (const { batch, entry } of findEntries(query, MAX_ENTRY_ROWS)) {
      if (!out.length || out[out.length - 1][0] !== batch) out.push([batch, []]);
      out[out.length - 1][1].push(entry);
      shown += 1;
    }
  }
  return { batches: out, full: cut || shown >= MAX_ENTRY_ROWS };
}

function renderEntries() {
  stale = false;
  const query = search.trim().toLowerCase();
  const { batches, full } = selection(query);
  let html = '';
  for (const [b, entries] of batches) {
    html += batchHtml(batchAt(b), entries.map((j) => entryRowHtml(entryAt(b, j))).join(''));
  }
  if (full) {
    html += `<div class="entries-note">Showing the first ${fmtCount(MAX_ENTRY_ROWS)} entries. `
      + 'Use search to narrow down, or export to CSV for the full list.</div>';
  }
  html ||= '<div class="entries-empty">No entries match your search.</div>';
  // A change of a record the table does not show (an edit further down, an
  // undo) gives the same markup: the table drawn from it stays.
  if (html === drawnFrom) return;
  drawnFrom = html;
  $('batches').innerHTML = html;
}

// Draws the table when it no longer matches the loaded file; in a change,
// only if its tab is still shown at the change's end (after-change.js): a
// change passes through this tab on its way to another (the record detail's
// save ends in the raw view), and building the table for it would be wasted.
export function show() {
  drawAtEnd('entries', (atEnd) => {
    if (atEnd && shownTab() !== 'entries') return;
    if (stale && workspace.loaded) renderEntries();
  });
}

// A new file clears the search; the table is drawn now when its tab is shown.
function onLoad() {
  search = '';
  $('entrySearch').value = '';
  stale = true;
  if (shownTab() === 'entries') renderEntries();
}

let searchTimer = 0;

// Runs the search of the box's text once the typing has paused; a search of a
// large file takes a while, so it shows the busy sign (and waits for other
// work under it to end).
function scheduleSearch() {
  clearTimeout(searchTimer);
  searchTimer = setTimeout(() => {
    if (isBusy()) {
      scheduleSearch();
      return;
    }
    search = $('entrySearch').value;
    if (workspace.loaded) runBusy('Searching entries…', renderEntries);
  }, SEARCH_DELAY_MS);
}

export function wire() {
  $('entrySearch').addEventListener('input', scheduleSearch);
  const table = $('batches');
  table.addEventListener('click', (e) => {
    if (e.target.closest('.e-edit, .e-del')) return;
    const row = e.target.closest('tr.entry-row');
    if (row) ask('goToLine', Number(row.dataset.line));
  });
  table.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter' || !e.target.matches('tr.entry-row')) return;
    e.preventDefault();
    ask('goToLine', Number(e.target.dataset.line));
  });
  workspace.subscribe(onLoad);
  onMaskChange(() => {
    if (workspace.loaded) renderEntries();
  });
  addTab('entries', { show });
}
