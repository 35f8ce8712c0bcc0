// The column mapping of the CSV converter: one select per generator value,
// preselected from the CSV's headers, read back as a ColumnMap.
import { headerColumn } from '../csv-headers.js';
import { $, esc } from '../dom.js';

// Select id, label, ColumnMap member, the header words that preselect it, required.
export const MAP_FIELDS = Object.freeze([
  { id: 'mapName', label: 'Receiver Name', key: 'nameCol',
    words: ['name', 'employee', 'vendor', 'payee', 'recipient'], required: true },
  { id: 'mapRouting', label: 'Routing #', key: 'routingCol', words: ['routing', 'aba', 'transit'], required: true },
  { id: 'mapAccount', label: 'Account #', key: 'accountCol', words: ['account', 'acct'], required: true },
  { id: 'mapAmount', label: 'Amount', key: 'amountCol', words: ['amount', 'amt', 'pay', 'total', 'sum'], required: true },
  { id: 'mapType', label: 'Type / Direction', key: 'typeCol', words: ['type', 'dir', 'code', 'tc'], required: false },
  { id: 'mapId', label: 'Employee / Invoice ID', key: 'idCol', words: ['id', 'emp', 'inv', 'ref'], required: false },
  { id: 'mapAddenda', label: 'Addenda Note', key: 'addendaCol',
    words: ['addenda', 'memo', 'note', 'desc'], required: false },
]);

// The column headerColumn finds for `words`; without one, column 0 for a
// required field and -1 ("(none)") otherwise.
export function autoMapHeader(headers, words, required) {
  return headerColumn(headers, words, required ? 0 : -1);
}

function selectMarkup(field, headers) {
  const none = field.required ? '' : '<option value="-1">(none)</option>';
  const options = headers.map((h, i) => `<option value="${i}">${esc(h)}</option>`).join('');
  return `<label class="field-row">${esc(field.label)}<select id="${field.id}">${none}${options}</select></label>`;
}

// Rebuilds the grid for `headers`, preselects each field and shows the grid;
// every later change of a select runs `onChange`.
export function buildMapping(headers, onChange) {
  const grid = $('csvMapping');
  grid.innerHTML = MAP_FIELDS.map((f) => selectMarkup(f, headers)).join('');
  for (const f of MAP_FIELDS) {
    const select = $(f.id);
    select.value = String(autoMapHeader(headers, f.words, f.required));
    select.addEventListener('change', onChange);
  }
  grid.hidden = false;
}

// The ColumnMap the selects show.
export function readMapping() {
  const map = {};
  for (const f of MAP_FIELDS) map[f.key] = Number($(f.id).value);
  return map;
}
