// The payment rows that the vault's payees and the wizard's recipients share:
// the add form's and the amount edit's checks, CSV payment lists, and the tally
// by debits, credits and prenotes with either amount reader.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { csvToAch } from '../../src/core/generator.js';
import { openCsvTable } from '../../src/core/generator.js';
import { ImportReport } from '../../src/app/import-report.js';
import {
  checkAmountEdit, checkNewRow, decimalCents, emptyTally, followTally, kindOf, looseCents, paymentColumns,
  paymentOfRow, paymentRow, readPaymentRows, strippedAmount, tallyRows, validAmount, withOffset,
} from '../../src/app/state/payment-rows.js';

test('a new row: routing digits checked first, then the amount, then a prenote\'s $0.00', () => {
  const cases = [
    [{ routing: '021-000-021', amount: ' $1,250 ', type: 'credit' }, { routing: '021000021', amount: '1250.00' }],
    [{ routing: '021000022', amount: 'abc', type: 'credit' }, { fault: 'routing' }],
    [{ routing: '021000021', amount: '12.345', type: 'credit' }, { fault: 'amount' }],
    [{ routing: '021000021', amount: '-5', type: 'credit' }, { fault: 'amount' }],
    [{ routing: '021000021', amount: '0', type: 'prenote' }, { routing: '021000021', amount: '0.00' }],
    [{ routing: '021000021', amount: '0.01', type: 'prenote' }, { fault: 'prenote' }],
    [{ routing: '021000021', amount: '5', type: 'Prenote' }, { routing: '021000021', amount: '5.00' }],
  ];
  for (const [typed, answer] of cases) assert.deepEqual(checkNewRow(typed), answer, JSON.stringify(typed));
});

test('an amount edit: two decimals, and a prenote keeps $0.00', () => {
  const cases = [
    ['1250', 'credit', { amount: '1250.00' }],
    ['abc', 'credit', { fault: 'editAmount' }],
    ['abc', 'prenote', { fault: 'editPrenote' }],
    ['5', 'prenote', { fault: 'editPrenote' }],
    ['0', 'prenote', { amount: '0.00' }],
  ];
  for (const [typed, type, answer] of cases) assert.deepEqual(checkAmountEdit(typed, type), answer, `${typed} ${type}`);
});

test('CSV payment lists: columns by header words, rows checked, the two amount readers', () => {
  const cols = paymentColumns(['Payee', 'Routing', 'Account', 'Amount', 'Group'], [['group', ['group'], -1]]);
  assert.deepEqual(cols, { name: 0, routing: 1, account: 2, amount: 0, type: -1, id: -1, group: 4 },
    '"Payee" holds "pay" and comes before "Amount"; one header serves several values');
  const byPosition = paymentColumns(['a', 'b', 'c', 'd']);
  assert.deepEqual(byPosition, { name: 0, routing: 1, account: 2, amount: 3, type: -1, id: -1 });

  const row = [' jane doe ', '021-000-021', ' 123 ', '$1,250.5', 'Savings Credit', 'emp7'];
  const named = { ...byPosition, type: 4, id: 5 };
  assert.deepEqual(paymentOfRow(row, named, validAmount).payment,
    { name: 'JANE DOE', routing: '021000021', account: '123', amount: '1250.50', type: 'Savings Credit', id: 'EMP7' });
  assert.deepEqual(paymentOfRow(['X', '021000021', '1', ''], byPosition, strippedAmount).payment.amount, '',
    'the vault keeps an empty amount cell as it is');
  assert.deepEqual(paymentOfRow(['X', '021000021', '1', ''], byPosition, validAmount), { fault: 'amount' },
    'no amount: no recipient');
  assert.equal(paymentOfRow(['X', '021000021', '1'], byPosition, validAmount).payment.amount, '0.00',
    'a short row counts 0');
  assert.equal(paymentOfRow(['X', '021000021', '1'], byPosition, strippedAmount).payment.amount, '0.00');
  assert.equal(paymentOfRow(['X', '021000021', '1', '5'], byPosition, validAmount).payment.type, 'credit');
  const faults = [
    [['', '021000021', '1', '5'], 'name'], [['X', '021000021', ' ', '5'], 'account'],
    [['X', '021000022', '1', '5'], 'routing'], [['', '021000022', '', 'x'], 'name'],
  ];
  for (const [bad, fault] of faults) {
    assert.deepEqual(paymentOfRow(bad, byPosition, strippedAmount), { fault }, JSON.stringify(bad));
  }
});

// A payroll row dropped or repeated must be told: the count alone hides it.
test('an import names its skipped rows by line and reason, and its possible duplicates', async () => {
  const csv = [
    'Name,Routing,Account,Amount',
    'ANA,021000021,111,10.00',    // line 2: repeats the list's ANA
    '',                           // blank lines count
    'BEN,021000022,222,5',        // line 4: check digit
    'CARL,021000021,333,abc',     // line 5: amount
    ',021000021,444,1',           // line 6: name
    'DORA,021000021,,1',          // line 7: account
    'EVA,021000021,555,1',        // line 8: taken
    '"FRED\nJR",021000021,666,x', // line 9, spans two lines
    'GUS,021000021,777,2',        // line 11: taken
    'EVA TWO,021000021,555,$1.00', // line 12: repeats EVA of this file
  ].join('\n');
  const table = openCsvTable(csv);
  const cols = paymentColumns(table.headers);
  const report = new ImportReport([{ name: 'ANA', routing: '021000021', account: ' 111 ', amount: '10' }]);
  const taken = [];
  const step = { progress: () => {}, breathe: async () => {} };
  await readPaymentRows(table, step, (row, line) => {
    const { payment, fault } = paymentOfRow(row, cols, validAmount);
    if (fault) report.skip(line, fault);
    else {
      report.take(payment, line);
      taken.push(payment.name);
    }
  });
  table.release();
  assert.deepEqual(taken, ['ANA', 'EVA', 'GUS', 'EVA TWO'], 'duplicates are imported');
  assert.equal(report.anything, true);
  assert.deepEqual(report.words(), [
    'Skipped 5 rows — line 4: invalid routing number; line 5: no valid amount; line 6: no name; '
      + 'line 7: no account number; line 9: no valid amount',
    'Imported 2 possible duplicates (same routing, account and amount as another row of the list) — '
      + 'line 2: ANA; line 12: EVA TWO',
  ]);
  const many = new ImportReport([]);
  for (let line = 2; line < 10; line++) many.skip(line, 'name');
  assert.equal(many.words()[0], 'Skipped 8 rows — line 2: no name; line 3: no name; line 4: no name; '
    + 'line 5: no name; line 6: no name; …and 3 more');
  assert.equal(new ImportReport([]).anything, false);
});

test('rows are read in chunks, with the progress told', async () => {
  const rows = Array.from({ length: 4500 }, (_, i) => [String(i)]);
  const table = {
    rowCount: rows.length,
    rows: (from, count) => rows.slice(from, from + count),
    lines: (from, count) => rows.slice(from, from + count).map((_, k) => 2 * (from + k) + 2),
  };
  const told = [];
  const step = { progress: (done, total) => told.push([done, total]), breathe: async () => {} };
  const seen = [];
  await readPaymentRows(table, step, (row, line) => seen.push([row[0], line]));
  assert.equal(seen.length, 4500);
  assert.deepEqual(seen[4499], ['4499', 9000]);
  assert.deepEqual(told, [[0, 4500], [2000, 4500], [4000, 4500]]);
});

test('payment types by kind: prenote words and codes first, then debits', () => {
  const cases = [
    ['prenote', 'prenote'], ['Prenote', 'prenote'], ['28', 'prenote'], [' 23 ', 'prenote'],
    ['debit', 'debit'], ['Checking Debit', 'debit'], ['37', 'debit'], ['27', 'debit'],
    ['credit', 'credit'], ['savings credit', 'credit'], ['32', 'credit'], ['', 'credit'], [undefined, 'credit'],
  ];
  for (const [type, kind] of cases) assert.equal(kindOf(type), kind, String(type));
});

// A tally's counts and sums (without the bound of its exactness).
const counts = ({ magnitude, ...t }) => t;

test('the tally counts and sums by kind with the amount reader given', () => {
  const rows = [
    { amount: '$1,000.00', type: 'credit' }, { amount: ' 2.5 ', type: 'debit' }, { amount: '9', type: 'prenote' },
    { amount: 'abc', type: 'credit' },
  ].map((r) => paymentRow({ name: 'N', routing: '021000021', account: '1', id: '', addenda: '', ...r }));
  assert.deepEqual(counts(tallyRows(emptyTally(), rows, looseCents)),
    { debit: 1, debitCents: 250, credit: 2, creditCents: 100000, prenote: 1 });
  assert.deepEqual(counts(tallyRows(emptyTally(), rows, decimalCents)),
    { debit: 1, debitCents: 250, credit: 2, creditCents: 0, prenote: 1 }, 'the wizard reads no "$" or ","');

  // A change of a kept table's rows is followed from the rows taken out and put in.
  const before = tallyRows(emptyTally(), rows, looseCents);
  const changed = [rows[0], paymentRow({ amount: '4.00', type: '27' }), rows[2], rows[3]];
  const followed = followTally(before, { removed: [rows[1]], added: [changed[1]] }, changed, looseCents);
  assert.deepEqual(counts(followed), counts(tallyRows(emptyTally(), changed, looseCents)));
  assert.deepEqual(before, tallyRows(emptyTally(), rows, looseCents), 'the earlier tally stays as it was');
  // Amounts of trillions: counted again from the start, as a first count does.
  const huge = [paymentRow({ amount: '90071992547409.93', type: 'credit' }), paymentRow({ amount: '0.07', type: 'credit' })];
  const recount = followTally(before, { removed: rows, added: huge }, huge, looseCents);
  assert.deepEqual(recount, tallyRows(emptyTally(), huge, looseCents));
});

test('a balanced file\'s offset entry is counted once its checks pass', () => {
  const CONFIG = {
    destRouting: '021000021', destName: 'BANK', originId: '1234567890', originName: 'CO', companyName: 'CO',
    companyId: '1234567890', secCode: 'PPD', entryDesc: 'PAYROLL', effectiveDate: '2026-01-31', balancedOffset: true,
    offsetRouting: '021000021', offsetAccount: '999',
  };
  const rows = [paymentRow({ name: 'A', routing: '021000021', account: '1', amount: '100.00', type: 'credit' }),
    paymentRow({ name: 'B', routing: '021000021', account: '2', amount: '50.00', type: 'credit' })];
  const t = tallyRows(emptyTally(), rows, decimalCents);
  const ready = { ...csvToAch(rows, null, CONFIG), errorCount: 0 };
  assert.deepEqual(counts(withOffset(t, ready)), { debit: 1, debitCents: 15000, credit: 2, creditCents: 15000, prenote: 0 });
  const failed = { ...csvToAch(rows, null, { ...CONFIG, offsetAccount: '' }), errorCount: 1 };
  assert.deepEqual(withOffset(t, failed), t);
  assert.deepEqual(withOffset(t, null), t);
});

// A payee the group filter hides still goes into the batch; the run bar counts them.
test('the chosen payees a group filter hides', async () => {
  const { hiddenChosenCount } = await import('../../src/app/state/payees.js');
  const { vaultState } = await import('../../src/app/state/vault.js');
  const p = (id, group) => ({ id, group });
  vaultState.payees = [p('a', 'Payroll'), p('b', 'Vendors'), p('c', 'Ops'), p('d', 'Vendors')];
  const cases = [
    ['all', ['a', 'b', 'c'], 0],
    ['Vendors', ['a', 'b', 'c'], 2],
    ['Vendors', ['b', 'd'], 0],
    ['Payroll', [], 0],
    ['vendors', ['b'], 1],  // a group is compared exactly
  ];
  for (const [filter, chosen, hidden] of cases) {
    vaultState.groupFilter = filter;
    vaultState.selected = new Set(chosen);
    assert.equal(hiddenChosenCount(), hidden, `${filter} ${chosen}`);
  }
  vaultState.payees = [];
  vaultState.selected = new Set();
  vaultState.groupFilter = 'all';
});
