import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { analyzeAch } from '../../src/core/ach.js';
import {
  entriesToCsv, issuesToCsv, openCsvTable, parseCsv, SAMPLE_CSV, autoFixAch,
} from '../../src/core/ach-tools.js';
import { CsvRefused } from '../../src/core/generator.js';

const root = new URL('../../', import.meta.url);
const BROKEN = readFileSync(new URL('src/samples/broken-payroll.ach', root), 'utf8');
const rowsOf = (csv) => csv.split('\r\n').slice(1, -1);

test('parseCsv reads quoting, line ends and trimming like the core', () => {
  assert.deepEqual(parseCsv(''), { headers: [], rows: [] });
  assert.deepEqual(parseCsv(',,,\n\n'), { headers: [], rows: [] });
  assert.deepEqual(parseCsv('\uFEFFName,Amount\r\n"Supply, Co", 12.50 \n\n"He said ""hi""",\r'), {
    headers: ['Name', 'Amount'],
    rows: [['Supply, Co', '12.50'], ['He said "hi"', '']],
  });
  assert.deepEqual(parseCsv('a,"b\nc'), { headers: ['a', 'b\nc'], rows: [] });
  assert.deepEqual(parseCsv('ab"c,d"e;f'), { headers: ['abc,de;f'], rows: [] });
});

test('a CSV with a row of more than 1,000 cells is refused by both readers with the core\'s message', () => {
  const row = (n) => Array.from({ length: n }, (_, i) => `h${i}`).join(',');
  const message = 'CSV file has too many columns: row 2 has 1001 cells, and at most 1,000 are allowed.';
  assert.deepEqual(parseCsv(`a,b\n${row(1001)}\n1,2`), { refusal: message });
  assert.throws(() => openCsvTable(`a,b\n${row(1001)}\n1,2`), (err) => err instanceof CsvRefused && err.message === message);
  const table = openCsvTable(`${row(1000)}\n1`);
  assert.equal(table.headers.length, 1000);
  table.release();
});

test('SAMPLE_CSV is the seven-column demo list', () => {
  assert.ok(SAMPLE_CSV.startsWith('Name,Routing,Account,Amount,Type,ID,Addenda\n'));
  const { headers, rows } = parseCsv(SAMPLE_CSV);
  assert.equal(headers.length, 7);
  assert.equal(rows.length, 5);
  assert.ok(rows.every((r) => r.length === 7));
  assert.equal(rows[4][6], 'INV 20931 NET30');
});

test('entries and issues CSV of a loaded file', () => {
  const r = analyzeAch(BROKEN, new Date(2026, 10, 27, 12));
  const entries = entriesToCsv(r);
  assert.ok(entries.startsWith('Batch,Company,SEC,Effective Date,Line,Transaction Code,Type,Direction,Routing,'
    + 'Account,Amount,Receiver Name,Identification,Trace Number,Addenda\r\n'));
  assert.ok(entries.endsWith('\r\n'));
  const rows = rowsOf(entries);
  assert.equal(rows.length, r.summary.entryCount);
  assert.equal(rows[1], '0000001,ACME WIDGETS INC,PPD,2026-12-01,4,22,Checking credit,credit,111000615,'
    + '9876543210,1983.20,BRIAN MILLER,EMP0002,021000020000002,');
  assert.ok(rows[5].endsWith(',7788990011,12500.00,GLOBEX SUPPLY CO,INV-20931,021000020000006,INV 20931 NET30 PO 4471'));
  assert.match(rowsOf(entriesToCsv(r, { maskAccounts: true }))[5], /,••••••0011,12500\.00,/);
  assert.equal(rowsOf(entriesToCsv(r, { maskAccounts: false }))[5].includes(',7788990011,'), true);

  const issues = rowsOf(issuesToCsv(r));
  assert.equal(issues.length, r.issues.length);
  assert.equal(issues[0], 'error,1,,,LINE_LENGTH,Record is 79 characters long; every record must be exactly 94.'
    + ' Trailing spaces may have been stripped by a text editor or spreadsheet.');
  assert.ok(issues.includes('error,4,Routing Number,4-12,ROUTING_CHECK_DIGIT,Routing number 111000615 fails the ABA'
    + ' check digit (expected 4). This entry will be rejected.'));
  r.release();
  assert.throws(() => entriesToCsv(r), /released/);
  assert.throws(() => issuesToCsv({}), TypeError);
});

test('the repair operations are offered here too, and they work', async () => {
  const tools = await import('../../src/core/ach-tools.js');
  const repair = await import('../../src/core/repair.js');
  assert.ok(Object.keys(repair).length > 0);
  for (const [name, value] of Object.entries(repair)) assert.equal(tools[name], value, name);
  const fixed = autoFixAch(BROKEN);
  assert.deepEqual(fixed.fixes, [
    'Normalized line endings to CRLF',
    'Padded/trimmed 1 record(s) to 94 characters',
    'Uppercased alphanumeric text in 1 record(s)',
    'Recalculated 1 Batch Control record(s)',
    'Recalculated File Control totals and block count',
  ]);
  assert.equal(autoFixAch(fixed.text).changed, false);
});
