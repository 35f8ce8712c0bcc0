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

// The text of a failure for a message: an Error's own message; anything else
// (such as a bare number thrown by the core) gives `fallback`.
export function errorText(err, fallback) {
  if (typeof err === 'string' && err) return err;
  if (err instanceof Error && err.message && !(err instanceof WebAssembly.RuntimeError)) return err.message;
  return fallback ?? String(err);
}

let toastTimer = 0;
let toastKeys = null;

function removeToasts() {
  for (const old of document.querySelectorAll('.toast')) old.remove();
  clearTimeout(toastTimer);
  if (toastKeys) window.removeEventListener('keydown', toastKeys);
  toastKeys = null;
}

// A line of plain text at the bottom centre for 2600 ms; a new toast replaces
// the old. A text too long for one line wraps, so it is read whole. With
// `keep` the toast stays until it is dismissed (its close button, Escape) or
// replaced, for texts the user needs time to read.
export function toast(text, { keep = false } = {}) {
  removeToasts();
  const el = document.createElement('div');
  el.className = 'toast';
  el.setAttribute('role', 'status');
  const msg = document.createElement('span');
  msg.className = 'toast-text';
  msg.textContent = String(text);
  el.appendChild(msg);
  document.body.appendChild(el);
  if (!keep) {
    toastTimer = setTimeout(() => el.remove(), 2600);
    return;
  }
  el.classList.add('kept');
  const close = document.createElement('button');
  close.type = 'button';
  close.className = 'toast-close';
  close.setAttribute('aria-label', 'Dismiss');  // its mark is drawn by the style sheet, outside the text
  close.addEventListener('click', removeToasts);
  el.appendChild(close);
  toastKeys = (e) => {
    if (e.key === 'Escape') removeToasts();
  };
  window.addEventListener('keydown', toastKeys);
}
