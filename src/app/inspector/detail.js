// The record detail beside the raw view: the selected record field by field,
// with positions, labels, notes on codes, money and dates, the record's
// findings, and one input per editable field. Saving the inputs, the Enter key
// and the check-digit button belong to the editing controls, which find these
// elements by their classes and data attributes.
import { abaCheckDigit, formatMoney, isValidRouting } from '../../core/ach.js';
import { RETURN_REASON_CODES, SEC_CODES, SERVICE_CLASS_CODES, TRANSACTION_CODES } from '../../core/codes.js';
import { extract, RECORD_LENGTH, RECORD_NAMES } from '../../core/layouts.js';
import { $, esc, fmtDate } from '../dom.js';
import { acct, accountsMasked } from '../masking.js';
import { workspace } from '../state/workspace.js';
import { isPaddingRecord, issuesOfLine, layoutOf, recordText, worstSeverity } from './readers.js';
import { selection } from './selection.js';
const ADDENDA_TYPES = {
  98: 'Notification of Change (NOC)',
  99: 'Return / Dishonored Return',
  '05': 'Payment-related addenda',
};
const SEVERITY_CLASS = { error: 'err', warning: 'warn', info: 'info' };
const ROW_CLASS = { error: 'rd-err', warning: 'rd-warn', '': '' };

const trimBlanks = (s) => s.replace(/^ +| +$/g, '');

// The muted note under a field's label, or '' (markup).
function noteHtml(f, value, padded) {
  const t = trimBlanks(value);
  let note;
  if (f.key === 'transactionCode') note = TRANSACTION_CODES[value]?.label;
  else if (f.type === 'AMOUNT') note = /^\d+$/.test(value) ? formatMoney(Number(value)) : undefined;
  else if (f.type === 'DATE') note = fmtDate(value);
  else if (f.key === 'serviceClassCode') note = SERVICE_CLASS_CODES[value];
  else if (f.key === 'secCode') note = SEC_CODES[t];
  else if (f.key === 'reasonCode') note = RETURN_REASON_CODES[t];
  else if (f.key === 'addendaTypeCode') note = ADDENDA_TYPES[t];
  else if (f.key === 'rdfiId') return routingNoteHtml(padded);
  return note ? `<div class="rd-note">${esc(note)}</div>` : '';
}

// "Routing … ✓", or "… ✕ check digit" with the fix button when columns 4-11 are digits.
function routingNoteHtml(padded) {
  const r9 = padded.slice(3, 12);
  if (isValidRouting(r9)) return `<div class="rd-note">Routing ${esc(r9)} ✓</div>`;
  let html = `<div class="rd-note">Routing ${esc(r9)} ✕ check digit</div>`;
  const r8 = padded.slice(3, 11);
  if (/^\d{8}$/.test(r8)) {
    const cd = abaCheckDigit(r8);
    html += `<button type="button" class="btn small raw-fix-cd" data-cd="${cd}">Fix check digit (${cd})</button>`;
  }
  return html;
}

function plainValueHtml(value) {
  if (/^ *$/.test(value)) return '<span class="muted">(blank)</span>';
  return `<span class="rd-plain">${esc(value.replace(/ /g, '·'))}</span>`;
}

function inputHtml(f, value, rec) {
  const attrs = `class="raw-edit-inp" data-start="${f.start}" data-end="${f.end}" data-type="${esc(f.type)}"`
    + ` maxlength="${f.end - f.start + 1}" spellcheck="false" autocomplete="off"`;
  if (accountsMasked() && rec[0] === '6' && f.key === 'dfiAccountNumber') {
    const hint = `${acct(trimBlanks(value))} (type to replace)`;
    return `<input type="text" ${attrs} data-masked="1" value="" placeholder="${esc(hint)}">`;
  }
  const shown = f.type === 'N' || f.type === 'AMOUNT' ? trimBlanks(value) : value.replace(/ +$/, '');
  return `<input type="text" ${attrs} value="${esc(shown)}" data-orig="${esc(shown)}">`;
}

// The background of a field's row: the worst finding with both columns that overlaps it.
function rowClass(f, findings) {
  const hits = findings.filter((i) => i.start && i.end && i.start <= f.end && i.end >= f.start);
  return ROW_CLASS[worstSeverity(hits)];
}

function tableHtml(layout, rec, padded, padding, findings) {
  const values = extract(padded, layout);
  let html = '<table class="rd-table"><tbody>';
  for (const f of layout) {
    const value = values[f.key];
    const cls = rowClass(f, findings);
    const cell = padding || f.key === 'recordType' ? plainValueHtml(value) : inputHtml(f, value, rec);
    html += `<tr${cls ? ` class="${cls}"` : ''}><td class="rd-pos">${f.start}–${f.end}</td>`
      + `<td class="rd-label">${esc(f.label)}${noteHtml(f, value, padded)}</td>`
      + `<td class="rd-val">${cell}</td></tr>`;
  }
  return `${html}</tbody></table>`;
}

// Rebuilds the record detail of the selected line.
export function renderDetail() {
  const box = $('rawDetail');
  const ln = selection.line;
  if (!ln || !workspace.loaded) {
    box.innerHTML = '<span class="muted">Click a line to see its fields.</span>';
    return;
  }
  const rec = recordText(ln);
  const padded = rec.padEnd(RECORD_LENGTH);
  const layout = layoutOf(rec, ln);
  const padding = isPaddingRecord(rec);
  const findings = issuesOfLine(ln);
  const name = padding ? 'Block padding' : (RECORD_NAMES[rec[0]] ?? 'Unknown record');
  let html = `<div class="rd-head"><span class="rd-title">Line ${ln} · ${esc(name)}</span>`;
  if (layout && !padding) html += '<button type="button" id="rawSaveBtn" class="btn primary small">Save &amp; Recalculate</button>';
  html += '</div>';
  for (const i of findings) {
    html += `<div class="rd-issue ${SEVERITY_CLASS[i.severity] ?? 'info'}">${esc(i.message)}</div>`;
  }
  if (layout) html += tableHtml(layout, rec, padded, padding, findings);
  box.innerHTML = html;
}
