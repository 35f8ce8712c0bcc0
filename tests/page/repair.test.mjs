import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import {
  autoFixAch, autoFixWouldChange, pad, recalcControlsAndPad, setSlice, toAsciiSafe,
  uppercaseLayoutFields, zp,
} from '../../src/core/repair.js';
import { ENTRY_DETAIL } from '../../src/core/layouts.js';
import { core } from '../../src/core/wasm-loader.js';
import { ChangedText } from '../../src/core/changed-text.js';

const root = new URL('../../', import.meta.url);
const read = (path) => readFileSync(new URL(path, root), 'utf8');
const NINES = '9'.repeat(94);
const rec = (parts) => {
  let r = ' '.repeat(94);
  for (const [col, v] of parts) r = r.slice(0, col - 1) + v + r.slice(col - 1 + v.length);
  return r;
};
const crlf = (records) => records.map((r) => `${r}\r\n`).join('');
// The repair's answer without its file (a ChangedText held in the core), its text read.
const repaired = (value) => {
  const { file, ...answer } = autoFixAch(value);
  assert.ok(file instanceof ChangedText);
  return answer;
};

test('toAsciiSafe gives the same answers as the native build (shared table)', () => {
  const table = JSON.parse(read('core/tests/fixtures/ascii-fold.json'));
  assert.ok(table.length > 10);
  for (const { name, input, output } of table) assert.equal(toAsciiSafe(input), output, name);
  assert.equal(toAsciiSafe('A\ud835B'), 'A B', 'an unpaired surrogate becomes one blank');
  assert.equal(toAsciiSafe(undefined), '');
});

test('pad, zp and setSlice', () => {
  assert.equal(pad('AB', 4), 'AB  ');
  assert.equal(pad('ABCDEF', 4), 'ABCD');
  assert.equal(pad(null, 3), '   ');
  assert.equal(zp(42, 6), '000042');
  assert.equal(zp('12.5', 5), '00013');
  assert.equal(zp('abc', 2), '00');
  assert.equal(zp(undefined, 2), '00');
  assert.equal(zp(-7, 3), '000');
  assert.equal(zp(1234567, 6), '1234567');
  assert.equal(setSlice('ABCDEFGH', 3, 5, 'xy'), 'ABxy FGH');
  assert.equal(setSlice('ABCDEFGH', 3, 5, 'vwxyz'), 'ABvwxFGH');
  assert.equal(zp(0.49999999999999994, 1), '0');
  assert.equal(zp(4503599627370497, 16), '4503599627370497');
});

test('uppercaseLayoutFields skips the given keys', () => {
  const line = rec([[1, '622'], [13, 'acct'], [55, 'jane doe']]);
  const r = uppercaseLayoutFields(line, ENTRY_DETAIL, ['dfiAccountNumber']);
  assert.equal(r.changed, true);
  assert.equal(r.line.slice(12, 16), 'acct');
  assert.equal(r.line.slice(54, 62), 'JANE DOE');
  assert.throws(() => uppercaseLayoutFields(line, 'NO_SUCH_LAYOUT'), TypeError);
  const short = line.slice(0, 60);
  assert.deepEqual(uppercaseLayoutFields(short, ENTRY_DETAIL, ['dfiAccountNumber']),
    { line: `${short.slice(0, 54)}JANE D${' '.repeat(16)}`, changed: true });
});

test('the broken sample repairs with exactly five messages, and the result is settled', () => {
  const text = read('src/samples/broken-payroll.ach');
  assert.equal(autoFixWouldChange(text), true);
  const fixed = autoFixAch(text);
  assert.deepEqual(fixed.fixes, [
    'Normalized line endings to CRLF',
    'Padded/trimmed 1 record(s) to 94 characters',
    'Uppercased alphanumeric text in 1 record(s)',
    'Recalculated 1 Batch Control record(s)',
    'Recalculated File Control totals and block count',
  ]);
  assert.equal(fixed.changed, true);
  assert.deepEqual(fixed.warnings, []);
  const records = fixed.text.split('\r\n');
  assert.equal(records.pop(), '');
  assert.equal(records.length % 10, 0);
  assert.ok(records.every((r) => r.length === 94));
  const again = repaired(fixed.text);
  assert.deepEqual(again, { text: fixed.text, fixes: [], changed: false, warnings: [] });
  assert.equal(autoFixWouldChange(fixed.text), false);
});

test('the clean sample with LF line ends only needs CR LF', () => {
  const fixed = autoFixAch(read('src/samples/valid-payroll.ach'));
  assert.deepEqual(fixed.fixes, ['Normalized line endings to CRLF']);
  assert.equal(fixed.text, read('src/samples/valid-payroll.ach').replaceAll('\n', '\r\n'));
});

test('a file without a File Control gets no padding and loses what it had: the second repair changes nothing', () => {
  const header = rec([[1, '101']]);
  assert.deepEqual(repaired(`${header}\n`), { text: `${header}\r\n`, fixes: [], changed: false, warnings: [] });
  const once = autoFixAch(crlf([header, NINES, NINES]));
  assert.deepEqual(once.fixes, ['Removed 2 misplaced padding line(s)']);
  assert.equal(once.text, `${header}\r\n`);
  assert.equal(autoFixWouldChange(once.text), false);
});

test('text without records comes back unchanged; all padding repairs to one CR LF', () => {
  for (const t of ['', '\n\n']) assert.deepEqual(repaired(t), { text: t, fixes: [], changed: false, warnings: [] });
  const fixed = autoFixAch(crlf([NINES, NINES]));
  assert.equal(fixed.text, '\r\n');
  assert.deepEqual(fixed.fixes, ['Removed 2 misplaced padding line(s)']);
});

test('a text of a byte-order mark alone comes back unchanged', () => {
  assert.equal(autoFixWouldChange('\ufeff'), false);
  assert.deepEqual(repaired('\ufeff'), { text: '\ufeff', fixes: [], changed: false, warnings: [] });
});

test('folding characters outside the BMP keeps every field in its columns', () => {
  const clean = read('src/samples/valid-payroll.ach').split('\n').slice(0, -1);
  const entry = clean[2];
  clean[2] = `${entry.slice(0, 54)}😀 JANE${entry.slice(61)}`;
  const fixed = autoFixAch(crlf(clean));
  assert.deepEqual(fixed.fixes, ['Converted non-ASCII characters to ASCII in 1 record(s)']);
  const out = fixed.text.split('\r\n')[2];
  assert.equal(out.slice(54, 61), '   JANE');
  assert.equal(out.slice(76), entry.slice(76));
});

test('totals too wide for their fields are reported, never cut', () => {
  const records = [rec([[1, '101']]), rec([[1, '5225'], [51, 'PPD'], [80, '021000020000001']])];
  for (let i = 0; i < 101; i++) records.push(rec([[1, '627021000021'], [30, '9999999999'], [80, '021000020000001']]));
  records.push(rec([[1, '8225']]), rec([[1, '9']]));
  const fixed = autoFixAch(crlf(records));
  assert.deepEqual(fixed.warnings, [
    'Line 104: Total Debit Entry Dollar Amount 1009999999899 does not fit in 12 digits; the field was left as it stood',
    'Line 105: Total Debit Entry Dollar Amount 1009999999899 does not fit in 12 digits; the field was left as it stood',
  ]);
  const lines = fixed.text.split('\r\n');
  assert.equal(lines[103].slice(20, 32), ' '.repeat(12));
  assert.equal(lines[103].slice(4, 10), '000101');
});

test('recalcControlsAndPad returns the body and its counts', () => {
  const r = recalcControlsAndPad([rec([[1, '101']]), '9'], false);
  assert.equal(r.body.length, 10);
  assert.equal(r.body[1].slice(0, 13), '9000000000001');
  assert.deepEqual([r.batchFixed, r.fileControlFixed, r.padAdded, r.warnings], [0, true, 8, []]);
  assert.deepEqual(recalcControlsAndPad([]), { body: [], batchFixed: 0, fileControlFixed: false, padAdded: 0, warnings: [] });
});

test('folding and short-text calls work on memory above 2 GiB', () => {
  // Take every free block below 2 GiB, largest first, so that the repair's
  // own allocations land above it, where a pointer read as a signed 32-bit
  // number is negative.
  const held = [];
  const high = (p) => (p >>> 0) >= 2 ** 31;
  for (let size = 256 * 1024 * 1024; size >= 8;) {
    const p = core._malloc(size);
    assert.ok(p, 'memory to reach 2 GiB');
    if (high(p) && size > 8) {
      core._free(p);
      size /= 2;
    } else {
      held.push(p);
      if (high(p)) break;
    }
  }
  try {
    const header = rec([[1, '101'], [64, 'Müller Café']]);
    const fixed = autoFixAch(crlf([header]));
    assert.equal(fixed.text.split('\r\n')[0].slice(63, 74), 'MULLER CAFE');
    assert.equal(pad('AB', 4), 'AB  ');
    assert.equal(toAsciiSafe('Straße'), 'Strasse');
  } finally {
    for (const p of held) core._free(p);
  }
});
