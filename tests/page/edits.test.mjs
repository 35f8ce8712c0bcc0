import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import {
  addAchEntry, deleteAchEntry, reverseAchFile, REVERSAL_TX_MAP, updateAchEntry, updateAchRawLine, autoFixAch,
} from '../../src/core/ach-tools.js';
import { mergeAchFiles } from '../../src/core/merge.js';
import { analyzeAch } from '../../src/core/ach.js';

const sample = readFileSync(new URL('../../src/samples/valid-payroll.ach', import.meta.url), 'utf8');
const lines = (text) => text.split(/\r\n|\n/).filter((l, i, all) => l !== '' || i < all.length - 1);
const line = (text, n) => lines(text)[n - 1];

// CR LF after every record, 94-unit records in whole blocks, nothing left for the repair.
function assertWellFormed(text) {
  assert.ok(text.endsWith('\r\n'));
  const recs = text.slice(0, -2).split('\r\n');
  assert.equal(recs.length % 10, 0);
  for (const r of recs) assert.equal(r.length, 94);
  assert.equal(autoFixAch(text).changed, false);
}

test('updateAchEntry writes the members given, from a text or from an analysis', () => {
  const patch = { routing: '021-000-021', amountCents: 1234.5, receiverName: 'stra\u00dfe', identificationNumber: 'id1' };
  const fromText = updateAchEntry(sample, 3, patch);
  assert.equal(fromText.error, undefined);
  assertWellFormed(fromText.text);
  const edited = line(fromText.text, 3);
  assert.equal(edited.slice(3, 12), '021000021');
  assert.equal(edited.slice(29, 39), '0000001235');
  assert.equal(edited.slice(54, 76), 'STRASSE'.padEnd(22));
  assert.equal(edited.slice(39, 54), 'ID1'.padEnd(15));
  const analysis = analyzeAch(sample);
  assert.equal(updateAchEntry(analysis, 3, patch).text, fromText.text);
  analysis.release();
});

test('edit failures give the message and the input text', () => {
  const analysis = analyzeAch(sample);
  const cases = [
    [updateAchEntry(sample, 2, {}), 'Target line is not an Entry Detail record.'],
    [updateAchEntry(sample, 3, { routing: '12345' }), 'Routing number "12345" fails the ABA check digit.'],
    [updateAchEntry(sample, 3, { transactionCode: '' }), 'Invalid transaction code "".'],
    [updateAchEntry(sample, 3, { amountCents: -5 }), 'Amount must be zero or positive.'],
    [updateAchEntry(sample, 3, { amountCents: 1e10 }), 'Amount cannot be more than $99,999,999.99.'],
    [updateAchEntry(sample, 3, { amountCents: NaN }), 'Amount must be zero or positive.'],
    [updateAchEntry(sample, 3, { amountCents: 'abc' }), 'Amount must be zero or positive.'],
    [updateAchEntry(sample, 3, { amountCents: Infinity }), 'Amount must be zero or positive.'],
    [addAchEntry(sample, { transactionCode: '22', routing: '021000021', account: '1', amountCents: 1, receiverName: '  ' }),
      'Receiver name cannot be blank.'],
    [updateAchRawLine(sample, 99, []), 'Line 99 does not exist.'],
    [updateAchEntry(analysis, 0, {}), 'Target line is not an Entry Detail record.'],
  ];
  for (const [r, message] of cases) {
    assert.equal(r.error, message);
    assert.equal(r.text, sample);
  }
  analysis.release();
});

test('addAchEntry, updateAchRawLine and deleteAchEntry', () => {
  const added = addAchEntry(sample, { transactionCode: '22', routing: '021000021', account: ' 55 ', amountCents: 100,
    receiverName: 'new payee' });
  assert.equal(added.error, undefined);
  assert.equal(line(added.text, 8).slice(54), 'NEW PAYEE'.padEnd(22) + '  0021000020000008');

  const raw = updateAchRawLine(sample, 3, [
    { start: 30, end: 39, value: '1234', padChar: '0', align: 'right' },
    { start: 55, end: 59, value: 'AB' },
    { start: 0, end: 3, value: 'XXX' },
  ]);
  assert.equal(raw.error, undefined);
  assert.equal(line(raw.text, 3).slice(0, 3), '622');
  assert.equal(line(raw.text, 3).slice(29, 39), '0000001234');
  assert.equal(line(raw.text, 3).slice(54, 59), 'AB   ');
  assertWellFormed(raw.text);

  const deleted = deleteAchEntry(sample, 10);
  assert.equal(lines(deleted.text).filter((l) => l[0] === '7').length, 0);
  assert.equal(deleteAchEntry(sample, 2).text, sample, 'not an entry: the text as it was');
});

test('merge of two copies and the reversal of a reversal', () => {
  const merged = mergeAchFiles([sample, sample]);
  assert.deepEqual(merged.errors, []);
  assert.equal(merged.batchCount, 4);
  assert.equal(merged.warnings.length, 1);
  assertWellFormed(merged.text);
  const analysis = analyzeAch(merged.text);
  assert.equal(analysis.summary.errors, 0);
  analysis.release();
  assert.deepEqual(mergeAchFiles([sample]), { file: null, text: '', batchCount: 0, errors: ['Select at least 2 ACH files to merge.'], warnings: [] });

  const before = new Date();
  const once = reverseAchFile(sample);
  assert.equal(once.flippedCount, 7);
  // A new File Creation Date and Time: the moment of the reversal, on the local clock.
  assert.equal(line(once.text, 1).slice(23, 33), `${once.created.date}${once.created.time}`);
  const stamp = (d) => [d.getFullYear() % 100, d.getMonth() + 1, d.getDate(), d.getHours(), d.getMinutes()]
    .map((n) => String(n).padStart(2, '0')).join('');
  assert.ok([stamp(before), stamp(new Date())].includes(line(once.text, 1).slice(23, 33)));
  assert.equal(line(once.text, 2).slice(53, 63), 'REVERSAL  ');
  const twice = reverseAchFile(once.text);
  const codes = (t) => lines(t).filter((l) => l[0] === '6').map((l) => l.slice(1, 3));
  assert.deepEqual(codes(twice.text), codes(sample));
  assert.equal(REVERSAL_TX_MAP['22'], '27');
  assert.equal(REVERSAL_TX_MAP['55'], '52');
  assert.equal(Object.keys(REVERSAL_TX_MAP).length, 14);
});

test('the repair splits a line of five whole records instead of cutting it (third-party corpus)', (t) => {
  let text;
  try {
    text = readFileSync(new URL('../../../shared/corpus/moov-ach/testdata/ppd-debit-fixedLength.ach', import.meta.url), 'utf8');
  } catch {
    if (process.env.QUILLMERE_REQUIRE_CORPUS && process.env.QUILLMERE_REQUIRE_CORPUS !== '0') throw new Error('corpus not found');
    t.skip('third-party corpus not found');
    return;
  }
  const fixed = autoFixAch(text);
  assert.equal(fixed.fixes[0], 'Split 1 line(s) holding several records into 5 records of 94 characters');
  assert.deepEqual(fixed.warnings, []);
  const recs = lines(fixed.text);
  assert.equal(recs.length, 10);
  assert.deepEqual(recs.slice(0, 5).map((r) => r[0]), ['1', '5', '6', '8', '9']);
  const cut = autoFixAch(`${text.slice(0, 94)}XYZ\n`);
  assert.deepEqual(cut.warnings, ['Line 1: 3 character(s) beyond column 94 were cut off']);
});

// ADV controls have a layout of their own: the repair keeps them and says why,
// the reversal refuses and leaves the loaded text as it was.
test('a file with an ADV batch: the repair keeps its controls, the reversal refuses', () => {
  const recs = lines(sample);
  recs[8] = `${recs[8].slice(0, 50)}ADV${recs[8].slice(53)}`;
  recs[7] = `${recs[7].slice(0, 20)}000000000001${recs[7].slice(32)}`;  // a control no recalculation would write
  const adv = `${recs.join('\n')}\n`;
  const controls = (t) => lines(t).filter((l) => l[0] === '8' || (l[0] === '9' && l !== '9'.repeat(94)));

  const fixed = autoFixAch(adv);
  assert.deepEqual(controls(fixed.text), controls(adv));
  assert.deepEqual(fixed.fixes, ['Normalized line endings to CRLF']);
  assert.deepEqual(fixed.warnings, ['Left the Batch and File Control records as they stand: the file holds an ADV '
    + 'batch, whose control records have a layout of their own that this program does not recalculate']);

  const analysis = analyzeAch(adv);
  const refused = reverseAchFile(analysis);
  assert.equal(refused.error, 'This file holds an ADV batch, whose entries and control records have a layout of '
    + 'their own; it cannot be reversed.');
  assert.equal(refused.text, adv);
  analysis.release();
});
