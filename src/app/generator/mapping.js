// The column mapping of the CSV converter: one select per generator value,
// preselected from the CSV's headers, read back as a ColumnMap.
import { HEADER_NAMES, headerColumns } from '../csv-headers.js';
import { $, esc } from '../dom.js';

// Select id, label, ColumnMap member, the exact header names and the header
// words that preselect it, required.
export const MAP_FIELDS = Object.freeze([
  { id: 'mapName', label: 'Receiver Name', key: 'nameCol', exact: HEADER_NAMES.name,
    words: ['name', 'employee', 'vendor', 'payee', 'recipient'], required: true },
  { id: 'mapRouting', label: 'Routing #', key: 'routingCol', exact: HEADER_NAMES.routing,
    words: ['routing', 'aba', 'transit'], required: true },
  { id: 'mapAccount', label: 'Account #', key: 'accountCol', exact: HEADER_NAMES.account,
    words: ['account', 'acct'], required: true },
  { id: 'mapAmount', label: 'Amount', key: 'amountCol', exact: HEADER_NAMES.amount,
    words: ['amount', 'amt', 'pay', 'total', 'sum'], required: true },
  { id: 'mapType', label: 'Type / Direction', key: 'typeCol', exact: HEADER_NAMES.type,
    words: ['type', 'dir', 'code', 'tc'], required: false },
  { id: 'mapId', label: 'Employee / Invoice ID', key: 'idCol', exact: HEADER_NAMES.id,
    words: ['id', 'emp', 'inv', 'ref'], required: false },
  { id: 'mapAddenda', label: 'Addenda Note', key: 'addendaCol', exact: HEADER_NAMES.memo,
    words: ['addenda', 'memo', 'note', 'desc'], required: false },
]);

// The ColumnMap the headers suggest (csv-headers.js): no column for two
// fields; without a header for it, a required field takes column 0 (or the
// first column no field has) and an optional one -1 ("(none)"). A required
// field finds no free column only in a table narrower than the required
// fields: it then shows column 0, and the checks refuse the rows.
export function autoMapHeaders(headers) {
  const map = headerColumns(headers, MAP_FIELDS.map((f) => ({ ...f, fallback: f.required ? 0 : -1 })));
  for (const f of MAP_FIELDS) if (f.required && map[f.key] < 0) map[f.key] = 0;
  return map;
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
  const guessed = autoMapHeaders(headers);
  for (const f of MAP_FIELDS) {
    const select = $(f.id);
    select.value = String(guessed[f.key]);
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
