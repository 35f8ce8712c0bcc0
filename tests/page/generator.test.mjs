import { test } from 'node:test';
import assert from 'node:assert/strict';
import { analyzeAch } from '../../src/core/ach.js';
import { nextBankingDay } from '../../src/core/banking-days.js';
import { RowTable } from '../../src/core/generator.js';
import {
  BANK_PRESETS, SAMPLE_CSV, buildPrenoteBatch, csvTableToAch, csvToAch, openCsvTable, parseCsv,
} from '../../src/core/ach-tools.js';

const NOW = new Date(2025, 2, 14, 20, 5);  // local clock
const CONFIG = {
  destRouting: '021000021', destName: 'JPMORGAN CHASE', originId: '1234567890', originName: 'ACME WIDGETS INC',
  companyName: 'ACME WIDGETS INC', companyId: '1234567890', secCode: 'PPD', entryDesc: 'PAYROLL',
  effectiveDate: '2025-03-17', balancedOffset: false, offsetRouting: '021000021', offsetAccount: '',
};
const MAP = { nameCol: 0, routingCol: 1, accountCol: 2, amountCol: 3, typeCol: 4, idCol: 5, addendaCol: 6 };
const records = (text) => text.split('\r\n').slice(0, -1);

test('the sample with the screen defaults, stamped with the given local moment', () => {
  const r = csvToAch(parseCsv(SAMPLE_CSV).rows, MAP, CONFIG, NOW);
  assert.deepEqual(r.errors, []);
  assert.equal(r.summaryLabel, '5 entries · CR $8,808.95 · DR $0.00');
  assert.equal(r.entryCount, 5);
  assert.equal(r.totalCreditCents, 880895);
  const lines = records(r.text);
  assert.equal(lines.length, 10);
  assert.equal(lines[0].slice(23, 33), '2503142005');
  assert.equal(lines[8].slice(0, 20), '82200000060060008135');
  assert.equal(analyzeAch(r.text).summary.errors, 0);
});

test('a failure has no text and no label, and keeps the counts', () => {
  const r = csvToAch([['', '21000021', '1', '5', 'wire']], MAP, { ...CONFIG, originId: '' }, NOW);
  assert.equal(r.text, '');
  assert.equal('summaryLabel' in r, false);
  assert.deepEqual(r.errors, [
    'Originator ID / Tax ID is required.',
    'CSV row 2: Receiver Name is blank.',
    'CSV row 2: Invalid routing number "21000021".',
    'CSV row 2: Unrecognized transaction type "wire".',
  ]);
  assert.equal(r.entryCount, 1);
});

test('rows cross whole: any characters, short rows, numbers, a missing map', () => {
  const odd = 'A\u001fB "Q", 7\n\u{1F600}';
  const r = csvToAch([[odd, '021000021', 42, '1.50', '', 'X\u001e1'], ['B', '021000021', '9', '1']], undefined, CONFIG, NOW);
  assert.deepEqual(r.errors, []);
  const lines = records(r.text);
  assert.equal(lines[2].slice(54, 76), 'A B "Q", 7            ');  // folded: controls and the emoji's two units become blanks
  assert.equal(lines[2].slice(12, 29), '42               ');
  assert.equal(lines[2].slice(39, 54), 'X 1            ');
  assert.equal(lines[3].slice(3, 12), '021000021');
});

test('the CSV table path gives what the rows path gives, and reads lazily', () => {
  assert.equal(openCsvTable('Name,Routing\n'), null);
  assert.equal(openCsvTable(' ,\n'), null);
  const table = openCsvTable(SAMPLE_CSV);
  assert.deepEqual(table.headers, ['Name', 'Routing', 'Account', 'Amount', 'Type', 'ID', 'Addenda']);
  assert.equal(table.rowCount, 5);
  assert.deepEqual(table.rows(4, 1), [parseCsv(SAMPLE_CSV).rows[4]]);

  const file = csvTableToAch(table, MAP, CONFIG, NOW);
  assert.equal(file.text, csvToAch(parseCsv(SAMPLE_CSV).rows, MAP, CONFIG, NOW).text);
  file.release();
  const unread = csvTableToAch(table, MAP, CONFIG, NOW);
  unread.release();
  assert.throws(() => unread.text, /released/);

  const bad = csvTableToAch(table, { ...MAP, routingCol: 2, amountCol: 0 }, CONFIG, NOW, 8);
  assert.equal(bad.errorCount, 10);
  assert.equal(bad.firstErrors.length, 8);
  assert.equal(bad.errors.length, 8, 'only the first messages are made; the rest are counted by kind');
  assert.deepEqual(bad.unlisted, [
    { kind: 'CSV row …: Invalid routing number "…".', count: 1 },
    { kind: 'CSV row …: Invalid amount "…".', count: 1 },
  ]);
  assert.equal(bad.text, '');
  bad.release();
  table.release();
  assert.throws(() => table.rows(), /released/);
});

test('a table read from a CSV file names its rows by their lines; rows the page sends, by their place', () => {
  const csv = 'Name,Routing,Account,Amount\n\nA,021000021,1,oops\r\n\r\n,,,\nB,021000021,1,also\n';
  const table = openCsvTable(csv);
  const file = csvTableToAch(table, { ...MAP, typeCol: -1, idCol: -1, addendaCol: -1 }, CONFIG, NOW);
  assert.deepEqual(file.errors, ['CSV row 3: Invalid amount "oops".', 'CSV row 6: Invalid amount "also".']);
  file.release();
  table.release();
  assert.deepEqual(csvToAch(parseCsv(csv).rows, MAP, CONFIG, NOW).errors,
    ['CSV row 2: Invalid amount "oops".', 'CSV row 3: Invalid amount "also".']);
});

test('the default effective date is the next banking day after the local date', () => {
  for (const [now, expected] of [
    [new Date(2025, 2, 13, 23, 59), '2025-03-14'],  // Thursday to Friday
    [new Date(2025, 2, 14, 20, 0), '2025-03-17'],   // Friday to Monday
    [new Date(2026, 11, 24, 9, 0), '2026-12-28'],   // Christmas on a Friday
    [new Date(2027, 6, 2, 9, 0), '2027-07-06'],  // Independence Day on a Sunday, closed on Monday
  ]) assert.equal(nextBankingDay(now), expected, String(now));
});

test('rows kept in the core between previews: each update sends the changed middle; the text is held for the analysis', () => {
  const rows = parseCsv(SAMPLE_CSV).rows;
  const table = new RowTable();
  const preview = (list) => {
    table.update(list);
    const file = csvTableToAch(table, MAP, CONFIG, NOW);
    const out = { rows: table.rowCount, text: file.text, label: file.summaryLabel };
    file.release();
    return out;
  };
  const same = (list) => {
    const r = csvToAch(list, MAP, CONFIG, NOW);
    return { rows: list.length, text: r.text, label: r.summaryLabel };
  };
  const edits = [
    rows,
    rows.map((r, i) => (i === 2 ? [r[0], r[1], r[2], '1.00', ...r.slice(4)] : r)),  // one amount
    [...rows, ['NEW', '021000021', '9', '2.00', 'credit']],                          // one added
    rows.filter((_, i) => i !== 0 && i !== 4),                                         // first and last removed
    [],
    rows.slice(1, 3),
  ];
  for (const list of edits) {
    assert.deepEqual(preview(list), same(list));
    assert.equal(table.update(list.map((r) => [...r])), false, 'equal rows send nothing');
  }

  table.update(rows);
  const kept = csvTableToAch(table, MAP, CONFIG, NOW);  // unread: made from the table as it stands now
  table.update(rows.slice(0, 1));
  assert.equal(kept.text, csvToAch(rows, MAP, CONFIG, NOW).text, 'a change does not reach a preview made before it');
  const one = csvTableToAch(table, MAP, CONFIG, NOW);
  assert.equal(one.held().analyse(NOW).text(), csvToAch(rows.slice(0, 1), MAP, CONFIG, NOW).text);
  one.release();
  kept.release();
  table.release();

  const bad = new RowTable();
  bad.update(rows.map((r) => ['', ...r.slice(1)]));
  const refused = csvTableToAch(bad, MAP, CONFIG, NOW, 2);
  assert.deepEqual([refused.errorCount, refused.firstErrors.length, refused.summaryLabel, refused.held()], [5, 2, undefined, null]);
  refused.release();
  bad.release();
});

test('a row table tells which rows each update took out and put in', () => {
  const row = (k) => [`NAME ${k}`, '021000021', String(k), '1.00', 'credit'];
  const table = new RowTable();
  const steps = [
    ['the first update', [row(1), row(2), row(3)], [], [row(1), row(2), row(3)]],
    ['one taken out', [row(1), row(3)], [row(2)], []],
    ['one put in', [row(1), row(4), row(3)], [], [row(4)]],
    ['one changed', [row(5), row(4), row(3)], [row(1)], [row(5)]],
    ['all taken out', [], [row(5), row(4), row(3)], []],
  ];
  for (const [what, rows, removed, added] of steps) {
    assert.equal(table.update(rows), true, what);
    assert.deepEqual(table.lastChange, { removed, added }, what);
  }
  table.release();
});

test('BANK_PRESETS in list order', () => {
  assert.deepEqual(Object.keys(BANK_PRESETS), ['standard', 'chase_balanced', 'wells_balanced', 'bofa']);
  assert.deepEqual(BANK_PRESETS.wells_balanced, {
    label: 'Wells Fargo (Balanced Offset)', destRouting: '121000248', destName: 'WELLS FARGO BANK', balancedOffset: true,
  });
  assert.equal(BANK_PRESETS.standard.label, 'Standard Unbalanced (Most Banks / Gusto / Mercury)');
});

test('buildPrenoteBatch writes $0.00 prenotes under PRENOTE', () => {
  const rows = ['credit', 'savings credit', 'debit', 'prenote', '37', '32']
    .map((type) => ['A', '021000021', '1', '12.00', type, 'ID', 'NOTE']);
  const r = buildPrenoteBatch(rows, { ...CONFIG, balancedOffset: true }, NOW);
  assert.deepEqual(r.errors, []);
  const lines = records(r.text);
  assert.equal(lines[1].slice(53, 63), 'PRENOTE   ');
  assert.deepEqual(lines.slice(2, 8).map((l) => l.slice(1, 3)), ['23', '33', '28', '23', '38', '33']);
  assert.ok(lines.slice(2, 8).every((l) => l.slice(29, 39) === '0000000000'));
  assert.equal(r.summaryLabel, '6 entries · CR $0.00 · DR $0.00');
});
