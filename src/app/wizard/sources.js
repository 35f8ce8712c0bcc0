// Where step 2's recipients come from besides the add form: a CSV file, the
// sample list and the payee vault. Each appends to the active project's list.
import { isValidRouting } from '../../core/ach.js';
import { openCsvTable, parseCsv, SAMPLE_CSV } from '../../core/ach-tools.js';
import { runBusy } from '../busy.js';
import { $, toast } from '../dom.js';
import { MAX_FILE_BYTES } from '../loading.js';
import { parseValidDollarInput } from '../money.js';
import { ask } from '../navigation.js';
import { vaultState } from '../vault/store.js';
import { headerColumns } from '../csv-headers.js';
import { ENTRY_MSG } from '../entry-messages.js';
import { addRecipients, digitsOf } from './recipients.js';

const MSG = Object.freeze({
  noRows: 'CSV has no data rows.',
  tooLarge: ENTRY_MSG.csvTooLarge,
  unreadable: (name) => `Could not read ${name}.`,
  imported: (n) => `Imported ${n} valid recipient(s)`,
  samples: (n) => `Loaded ${n} sample recipients`,
  locked: 'Unlock your Payee Vault first, or load sample employees.',
  fromVault: (n) => `Loaded ${n} recipient(s) from Payee Vault`,
});

const CSV_CHUNK = 2000;

// Each value's column: the first header holding one of its words, else the fallback (-1: none).
const CSV_COLUMNS = Object.freeze([
  ['name', ['name', 'employee', 'vendor', 'payee'], 0],
  ['routing', ['routing', 'aba', 'transit'], 1],
  ['account', ['account', 'acct'], 2],
  ['amount', ['amount', 'amt', 'pay'], 3],
  ['type', ['type', 'dir', 'code'], -1],
  ['id', ['id', 'emp', 'inv'], -1],
  ['memo', ['addenda', 'memo', 'note'], -1],
]);

// One data row as a recipient, or null when it lacks a name, an account, an
// amount or a valid routing number. A row too short to reach the amount
// column counts as 0; an empty amount cell is no amount.
function recipientFromRow(row, cols) {
  const at = (col) => (col >= 0 && col < row.length ? String(row[col] ?? '') : undefined);
  const amount = parseValidDollarInput(at(cols.amount) ?? '0');
  const routing = digitsOf(at(cols.routing));
  const name = (at(cols.name) ?? '').trim().toUpperCase();
  const account = (at(cols.account) ?? '').trim();
  if (!name || !account || amount === null || !isValidRouting(routing)) return null;
  return {
    name, routing, account, amount,
    type: at(cols.type) || 'credit',
    id: (at(cols.id) ?? '').toUpperCase(),
    addenda: (at(cols.memo) ?? '').toUpperCase(),
  };
}

// Reads the table's rows in chunks under the busy sign; gives the recipients taken.
async function recipientsFromTable(table, step) {
  const cols = headerColumns(table.headers, CSV_COLUMNS);
  const taken = [];
  for (let from = 0; from < table.rowCount; from += CSV_CHUNK) {
    step.progress(from, table.rowCount);
    await step.breathe();
    for (const row of table.rows(from, Math.min(CSV_CHUNK, table.rowCount - from))) {
      const r = recipientFromRow(row, cols);
      if (r) taken.push(r);
    }
  }
  return taken;
}

async function importCsv(file) {
  if (file.size > MAX_FILE_BYTES) {
    toast(MSG.tooLarge);
    return;
  }
  const taken = await runBusy('Importing recipients…', async (step) => {
    let text;
    try {
      text = await file.text();
    } catch {
      toast(MSG.unreadable(file.name));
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
      toast(MSG.noRows);
      return null;
    }
    try {
      return await recipientsFromTable(table, step);
    } finally {
      table.release();
    }
  });
  if (!taken) return;
  addRecipients(taken);
  toast(MSG.imported(taken.length));
}

// The sample list's rows as they stand; empty type "credit".
function loadSamples() {
  const { rows } = parseCsv(SAMPLE_CSV);
  const cell = (row, i) => String(row[i] ?? '');
  addRecipients(rows.map((row) => ({
    name: cell(row, 0), routing: cell(row, 1), account: cell(row, 2), amount: cell(row, 3),
    type: cell(row, 4) || 'credit', id: cell(row, 5), addenda: cell(row, 6),
  })));
  toast(MSG.samples(rows.length));
}

// The payees selected in the vault (all of them when none is), in the vault's order.
function loadFromVault() {
  if (!vaultState.unlocked) {
    ask('openVault');
    toast(MSG.locked);
    return;
  }
  const { payees, selected } = vaultState;
  const picked = payees.filter((p) => selected.has(p.id));
  const chosen = picked.length ? picked : payees;
  const text = (v) => String(v ?? '');
  addRecipients(chosen.map((p) => ({
    name: text(p.name), routing: text(p.routing), account: text(p.account), amount: text(p.amount),
    type: text(p.type), id: text(p.receiverId), addenda: text(p.addenda),
  })));
  toast(MSG.fromVault(chosen.length));
}

export function wireSources() {
  const input = $('wCsvInput');
  $('wImportCsvBtn').addEventListener('click', () => input.click());
  input.addEventListener('change', () => {
    const file = input.files?.[0];
    input.value = '';  // the same file can be chosen again
    if (file) importCsv(file);
  });
  $('wLoadSampleBtn').addEventListener('click', loadSamples);
  $('wLoadVaultBtn').addEventListener('click', loadFromVault);
}
