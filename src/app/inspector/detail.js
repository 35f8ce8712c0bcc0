// The record detail beside the raw view: the selected record field by field,
// with positions, labels, notes on codes, money and dates, the record's
// findings, and one input per editable field. Saving the inputs, the Enter key
// and the check-digit button belong to the editing controls, which find these
// elements by their classes and data attributes.
import { abaCheckDigit, formatMoney, isValidRouting } from '../../core/ach.js';
import { RETURN_REASON_CODES, SEC_CODES, SERVICE_CLASS_CODES, TRANSACTION_CODES } from '../../core/codes.js';
import { extract, RECORD_LENGTH, RECORD_NAMES } from '../../core/layouts.js';
import { $, fmtDate } from '../dom.js';
import { acct, accountsMasked } from '../masking.js';
import { workspace } from '../state/workspace.js';
import { isPaddingRecord, issuesOfLine, layoutOf, recordText, worstSeverity } from './readers.js';
import { patchChildren } from './dom-patch.js';
import { selection } from './selection.js';
const ADDENDA_TYPES = {
  98: 'Notification of Change (NOC)',
  99: 'Return / Dishonored Return',
  '05': 'Payment-related addenda',
};
const SEVERITY_CLASS = { error: 'err', warning: 'warn', info: 'info' };
const ROW_CLASS = { error: 'rd-err', warning: 'rd-warn', '': '' };

const trimBlanks = (s) => s.replace(/^ +| +$/g, '');

const div = (attrs, kids) => ({ tag: 'div', attrs, kids });
const span = (attrs, kids) => ({ tag: 'span', attrs, kids });

// The muted notes under a field's label (dom-patch.js descriptions).
function notesOf(f, value, padded) {
  const t = trimBlanks(value);
  let note;
  if (f.key === 'transactionCode') note = TRANSACTION_CODES[value]?.label;
  else if (f.type === 'AMOUNT') note = /^\d+$/.test(value) ? formatMoney(Number(value)) : undefined;
  else if (f.type === 'DATE') note = fmtDate(value);
  else if (f.key === 'serviceClassCode') note = SERVICE_CLASS_CODES[value];
  else if (f.key === 'secCode') note = SEC_CODES[t];
  else if (f.key === 'reasonCode') note = RETURN_REASON_CODES[t];
  else if (f.key === 'addendaTypeCode') note = ADDENDA_TYPES[t];
  else if (f.key === 'rdfiId') return routingNotes(padded);
  return note ? [div({ class: 'rd-note' }, [String(note)])] : [];
}

// "Routing … ✓", or "… ✕ check digit" with the fix button when columns 4-11 are digits.
function routingNotes(padded) {
  const r9 = padded.slice(3, 12);
  if (isValidRouting(r9)) return [div({ class: 'rd-note' }, [`Routing ${r9} ✓`])];
  const notes = [div({ class: 'rd-note' }, [`Routing ${r9} ✕ check digit`])];
  const r8 = padded.slice(3, 11);
  if (/^\d{8}$/.test(r8)) {
    const cd = abaCheckDigit(r8);
    notes.push({ tag: 'button', attrs: { type: 'button', class: 'btn small raw-fix-cd', 'data-cd': String(cd) }, kids: [`Fix check digit (${cd})`] });
  }
  return notes;
}

function plainValue(value) {
  if (/^ *$/.test(value)) return span({ class: 'muted' }, ['(blank)']);
  return span({ class: 'rd-plain' }, [value.replace(/ /g, '·')]);
}

function input(f, value, rec) {
  const attrs = {
    class: 'raw-edit-inp',
    'data-start': String(f.start),
    'data-end': String(f.end),
    'data-type': String(f.type),
    maxlength: String(f.end - f.start + 1),
    spellcheck: 'false',
    autocomplete: 'off',
    type: 'text',
  };
  if (accountsMasked() && rec[0] === '6' && f.key === 'dfiAccountNumber') {
    const hint = `${acct(trimBlanks(value))} (type to replace)`;
    return { tag: 'input', attrs: { ...attrs, 'data-masked': '1', value: '', placeholder: hint }, kids: [] };
  }
  const shown = f.type === 'N' || f.type === 'AMOUNT' ? trimBlanks(value) : value.replace(/ +$/, '');
  return { tag: 'input', attrs: { ...attrs, value: shown, 'data-orig': shown }, kids: [] };
}

// The background of a field's row: the worst finding with both columns that overlaps it.
function rowClass(f, findings) {
  const hits = findings.filter((i) => i.start && i.end && i.start <= f.end && i.end >= f.start);
  return ROW_CLASS[worstSeverity(hits)];
}

function table(layout, rec, padded, padding, findings) {
  const values = extract(padded, layout);
  const rows = layout.map((f) => {
    const value = values[f.key];
    const cls = rowClass(f, findings);
    const cell = padding || f.key === 'recordType' ? plainValue(value) : input(f, value, rec);
    return {
      tag: 'tr',
      attrs: cls ? { class: cls } : {},
      kids: [
        { tag: 'td', attrs: { class: 'rd-pos' }, kids: [`${f.start}–${f.end}`] },
        { tag: 'td', attrs: { class: 'rd-label' }, kids: [String(f.label), ...notesOf(f, value, padded)] },
        { tag: 'td', attrs: { class: 'rd-val' }, kids: [cell] },
      ],
    };
  });
  return { tag: 'table', attrs: { class: 'rd-table' }, kids: [{ tag: 'tbody', attrs: {}, kids: rows }] };
}

// The record detail of the selected line, as dom-patch.js describes its contents.
function detailOf(ln) {
  if (!ln || !workspace.loaded) return [span({ class: 'muted' }, ['Click a line to see its fields.'])];
  const rec = recordText(ln);
  const padded = rec.padEnd(RECORD_LENGTH);
  const layout = layoutOf(rec, ln);
  const padding = isPaddingRecord(rec);
  const findings = issuesOfLine(ln);
  const name = padding ? 'Block padding' : (RECORD_NAMES[rec[0]] ?? 'Unknown record');
  const head = [span({ class: 'rd-title' }, [`Line ${ln} · ${name}`])];
  if (layout && !padding) {
    head.push({ tag: 'button', attrs: { type: 'button', id: 'rawSaveBtn', class: 'btn primary small' }, kids: ['Save & Recalculate'] });
  }
  const kids = [div({ class: 'rd-head' }, head)];
  for (const i of findings) kids.push(div({ class: `rd-issue ${SEVERITY_CLASS[i.severity] ?? 'info'}` }, [String(i.message)]));
  if (layout) kids.push(table(layout, rec, padded, padding, findings));
  return kids;
}

// Draws the record detail of the selected line into the elements already
// there (a jump from one entry to another changes values, not nodes). The
// keyboard focus leaves the detail, as it would if the detail were built anew.
export function renderDetail() {
  const box = $('rawDetail');
  if (box.contains(document.activeElement)) document.activeElement.blur();
  patchChildren(box, detailOf(selection.line));
}
