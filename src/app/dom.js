// Small helpers every screen shares: element lookup, escaping, toasts and the
// display forms of counts and dates (account numbers: masking.js).

export const $ = (id) => document.getElementById(id);

const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

// Text safe to put into markup: & < > " ' become character entities.
export function esc(value) {
  if (value === null || value === undefined) return '';
  return String(value).replace(/[&<>"']/g, (c) => ESCAPES[c]);
}

const numberFormat = new Intl.NumberFormat();

// A count with the locale's digit grouping (2,345).
export function fmtCount(n) {
  return numberFormat.format(n);
}

// "1 record", "0 records", "2,345 records".
export function plural(n, word) {
  return `${fmtCount(n)} ${word}${n === 1 ? '' : 's'}`;
}

// plural with the irregular forms the viewer uses.
export function pluralEntries(n) {
  return plural(n, 'entry').replace(/entrys$/, 'entries');
}
export function pluralBatches(n) {
  return plural(n, 'batch').replace(/batchs$/, 'batches');
}
export function pluralAddenda(n) {
  return plural(n, 'addenda').replace(/addendas$/, 'addenda');
}

// YYMMDD becomes 20YY-MM-DD; other text stays; empty gives "—".
export function fmtDate(text) {
  if (text === null || text === undefined || text === '') return '—';
  const s = String(text);
  return /^\d{6}$/.test(s) ? `20${s.slice(0, 2)}-${s.slice(2, 4)}-${s.slice(4, 6)}` : s;
}

let toastTimer = 0;

// One line of plain text at the bottom centre for 2600 ms; a new toast replaces the old.
export function toast(text) {
  for (const old of document.querySelectorAll('.toast')) old.remove();
  clearTimeout(toastTimer);
  const el = document.createElement('div');
  el.className = 'toast';
  el.setAttribute('role', 'status');
  el.textContent = String(text);
  document.body.appendChild(el);
  toastTimer = setTimeout(() => el.remove(), 2600);
}
