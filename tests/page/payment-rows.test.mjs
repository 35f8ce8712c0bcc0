// The payment rows that the vault's payees and the wizard's recipients share:
// the add form's and the amount edit's checks, CSV payment lists, and the
// figures the core gives of the file built of them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ImportReport } from '../../src/app/import-report.js';
import { RowTable, csvTableToAch, csvToAch, openCsvTable } from '../../src/core/generator.js';
import {
  cellAt, checkAmountEdit, checkNewRow, paymentColumns, paymentOfRow, paymentRow, readPaymentRows, validAmount,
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

test('CSV payment lists: exact header names first, then header words, one column per value', () => {
  const group = [{ key: 'group', exact: ['group'], words: ['group'], fallback: -1 }];
  const cases = [
    [['Payee', 'Routing', 'Account', 'Amount', 'Group'], group,
      { name: 0, routing: 1, account: 2, amount: 3, type: -1, id: -1, group: 4 }, '"Payee" is a name, not an amount'],
    [['Employee Name', 'Routing', 'Account', 'Amount', 'Type', 'Employee ID'], [],
      { name: 0, routing: 1, account: 2, amount: 3, type: 4, id: 5 }, 'the name column is not also the ID'],
    [['Employee ID', 'Payee Name', 'ABA #', 'Acct No.', 'Pay Amount'], [],
      { name: 1, routing: 2, account: 3, amount: 4, type: -1, id: 0 }, 'exact names in any order'],
    [['Employee', 'Bank Routing', 'Account Number', 'Net Amount', 'Emp No'], [],
      { name: 0, routing: 1, account: 2, amount: 3, type: -1, id: 4 }, 'words where no name is exact'],
    [['Name', 'Routing', 'Account', 'Pay Rate', 'Amount (USD)'], [],
      { name: 0, routing: 1, account: 2, amount: 4, type: -1, id: -1 }, 'an earlier word before an earlier column'],
    [['Employee No', "Receiver's name", 'Routing', 'Account', 'Amount'], [],
      { name: 1, routing: 2, account: 3, amount: 4, type: -1, id: 0 }, '"name" before "employee"'],
    [['a', 'b', 'c', 'd'], [], { name: 0, routing: 1, account: 2, amount: 3, type: -1, id: -1 }, 'by position'],
    [['Amount', 'Name', 'x', 'y'], [], { name: 1, routing: 2, account: 3, amount: 0, type: -1, id: -1 },
      'a taken position gives the first free column'],
    [['Payee', 'ABA', 'Acct', 'Dept'], group.map((g) => ({ ...g, exact: ['dept'] })),
      { name: 0, routing: 1, account: 2, amount: -1, type: -1, id: -1, group: 3 }, 'no column left: none'],
  ];
  for (const [headers, extra, cols, what] of cases) assert.deepEqual(paymentColumns(headers, extra), cols, what);
});

test('CSV payment rows: checked, amounts read as typed amounts', () => {
  const byPosition = paymentColumns(['a', 'b', 'c', 'd']);
  const row = [' jane doe ', '021-000-021', ' 123 ', '$1,250.5', 'Savings Credit', 'emp7'];
  const named = { ...byPosition, type: 4, id: 5 };
  assert.deepEqual(paymentOfRow(row, named, validAmount), { payment:
    { name: 'JANE DOE', routing: '021000021', account: '123', amount: '1250.50', type: 'Savings Credit', id: 'EMP7' } });
  const cases = [
    [['X', '021000021', '1', ''], { fault: 'amount' }],
    [['X', '021000021', '1', 'CarolDavis'], { fault: 'amount' }],
    [['X', '021000021', '1', '12,50'], { fault: 'amount' }],
    [['X', '021000021', '1', '1,23,456.00'], { fault: 'amount' }],
    [['', '021000021', '1', 'x'], { fault: 'name' }],
    [['X', '021000021', ' ', '5'], { fault: 'account' }],
    [['X', '021000022', '1', '5'], { fault: 'routing' }],
    [['', '021000022', '', 'x'], { fault: 'name' }],
  ];
  for (const [bad, answer] of cases) assert.deepEqual(paymentOfRow(bad, byPosition, validAmount), answer, JSON.stringify(bad));
  assert.equal(paymentOfRow(['X', '021000021', '1'], byPosition, validAmount).payment.amount, '0.00', 'a short row counts 0');
  assert.equal(paymentOfRow(['X', '021000021', '1', '1,250'], byPosition, validAmount).payment.amount, '1250.00');
  assert.equal(paymentOfRow(['X', '021000021', '1', '5'], byPosition, validAmount).payment.type, 'credit');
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
    if (fault) report.skip(line, fault, cellAt(row, cols.amount));
    else {
      report.take(payment, line);
      taken.push(payment.name);
    }
  });
  table.release();
  assert.deepEqual(taken, ['ANA', 'EVA', 'GUS', 'EVA TWO'], 'duplicates are imported');
  assert.equal(report.anything, true);
  assert.deepEqual(report.words(), [
    'Skipped 5 rows — line 4: invalid routing number; line 5: no valid amount ("abc"); line 6: no name; '
      + 'line 7: no account number; line 9: no valid amount ("x")',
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

const CONFIG = {
  destRouting: '021000021', destName: 'BANK', originId: '1234567890', originName: 'CO', companyName: 'CO',
  companyId: '1234567890', secCode: 'PPD', entryDesc: 'PAYROLL', effectiveDate: '2026-01-31',
  offsetRouting: '021000021', offsetAccount: '999',
};

// What the run bar and the review show: the core's figures of the file it
// builds of the rows, by transaction code; nothing is tallied in the page.
test('the counts and sums of a batch are the core\'s, by the transaction codes it resolved', () => {
  const figures = (r) => [r.creditCount, r.totalCreditCents, r.debitCount, r.totalDebitCents, r.prenoteCount];
  const cases = [
    ['a $10.00 payee of type "DR"', [['DR', '10.00']], false, [0, 0, 1, 1000, 0]],
    ['codes from Edit as Project', [['22', '1.00'], ['27', '2.00'], ['23', '0.00']], false, [1, 100, 1, 200, 1]],
    ['words, "$" and thousands', [['credit', '$1,000.00'], ['Savings Debit', ' 2.5 '], ['prenote', '0']], false,
      [1, 100000, 1, 250, 1]],
    ['two credits balanced', [['credit', '100.00'], ['credit', '50.00']], true, [2, 15000, 1, 15000, 0]],
    ['rows refused for type or amount', [['wire', '5'], ['credit', '12,50'], ['credit', 'CarolDavis']], false,
      [0, 0, 0, 0, 0]],
  ];
  for (const [what, list, balancedOffset, expected] of cases) {
    const rows = list.map(([type, amount], i) =>
      paymentRow({ name: `N${i}`, routing: '021000021', account: String(i + 1), amount, type }));
    assert.deepEqual(figures(csvToAch(rows, null, { ...CONFIG, balancedOffset })), expected, what);
    const table = new RowTable();
    table.update(rows);
    const preview = csvTableToAch(table, null, { ...CONFIG, balancedOffset });
    assert.deepEqual(figures(preview), expected, `${what}, preview`);
    preview.release();
    table.release();
  }
});

// A payee the group filter hides still goes into the batch; the run bar counts them.
test('the chosen payees a group filter hides', async () => {
  const { hiddenChosenCount } = await import('../../src/app/state/payees.js');
  const { addPayees, removePayee, setGroupFilter, setSelected } = await import('../../src/app/state/vault.js');
  const p = (id, group) => ({ id, group });
  const ids = ['a', 'b', 'c', 'd'];
  addPayees([p('a', 'Payroll'), p('b', 'Vendors'), p('c', 'Ops'), p('d', 'Vendors')]);
  const cases = [
    ['all', ['a', 'b', 'c'], 0],
    ['Vendors', ['a', 'b', 'c'], 2],
    ['Vendors', ['b', 'd'], 0],
    ['Payroll', [], 0],
    ['vendors', ['b'], 1],  // a group is compared exactly
  ];
  for (const [filter, chosen, hidden] of cases) {
    setGroupFilter(filter);
    setSelected(ids, false);
    setSelected(chosen, true);
    assert.equal(hiddenChosenCount(), hidden, `${filter} ${chosen}`);
  }
  for (const id of ids) removePayee(id);
  setGroupFilter('all');
});
