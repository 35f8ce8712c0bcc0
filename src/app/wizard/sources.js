// Where step 2's recipients come from besides the add form: a CSV file, the
// sample list and the payee vault. Each appends to the active project's list.
import { openCsvTable, parseCsv, SAMPLE_CSV } from '../../core/ach-tools.js';
import { runBusy } from '../busy.js';
import { HEADER_NAMES } from '../csv-headers.js';
import { $, toast } from '../dom.js';
import { ENTRY_MSG } from '../entry-messages.js';
import { ImportReport } from '../import-report.js';
import { MAX_FILE_BYTES, readWholeText } from '../loading.js';
import { ask } from '../navigation.js';
import { chosenPayees } from '../state/payees.js';
import { cellAt, paymentColumns, paymentsOfTable } from '../state/payment-rows.js';
import { vaultState } from '../state/vault.js';
import { addRecipients, recipients } from './recipients.js';

const MSG = Object.freeze({
  noRows: 'CSV has no data rows.',
  tooLarge: ENTRY_MSG.csvTooLarge,
  unreadable: (name) => `Could not read ${name}.`,
  imported: (n) => `Imported ${n} valid recipient(s)`,
  samples: (n) => `Loaded ${n} sample recipients`,
  locked: 'Unlock your Payee Vault first, or load sample employees.',
  fromVault: (n) => `Loaded ${n} recipient(s) from Payee Vault`,
});

// The memo column, beside the columns every payment list has.
const MEMO_COLUMN = [{ key: 'memo', exact: HEADER_NAMES.memo, words: ['addenda', 'memo', 'note'], fallback: -1 }];

// The list's rows as recipients: rows without a name, an account, a valid
// amount or a valid routing number are left out, and `report` hears of them
// and of every recipient that repeats one of the list.
async function recipientsFromTable(table, step, report) {
  const cols = paymentColumns(table.headers, MEMO_COLUMN);
  return paymentsOfTable(table, cols, step, report,
    (payment, row) => ({ ...payment, addenda: (cellAt(row, cols.memo) ?? '').toUpperCase() }));
}

async function importCsv(file) {
  if (file.size > MAX_FILE_BYTES) {
    toast(MSG.tooLarge);
    return;
  }
  const report = new ImportReport(recipients());
  const taken = await runBusy('Importing recipients…', async (step) => {
    let text;
    try {
      text = await readWholeText(file);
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
      return await recipientsFromTable(table, step, report);
    } finally {
      table.release();
    }
  });
  if (!taken) return;
  addRecipients(taken);
  toast([MSG.imported(taken.length), ...report.words()].join(' · '), { keep: report.anything });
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
  const picked = chosenPayees();
  const chosen = picked.length ? picked : vaultState.payees;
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
