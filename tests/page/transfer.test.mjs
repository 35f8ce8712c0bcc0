// The page's edge with the core: texts in through the builder in the order
// sent, answers out of the out slot (UTF-16, or the bytes of a text held as
// ASCII), the repair run on an analysis that is already in the core, and
// texts the core holds back.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { analyzeAch, analyzeAchBytes, formatMoney } from '../../src/core/ach.js';
import { core, FileBytes, invoke, toolValue } from '../../src/core/wasm-loader.js';
import { updateAchRawLine } from '../../src/core/edits.js';
import { autoFixAch, autoFixAnalysis, setSlice } from '../../src/core/repair.js';

const sample = (name) => readFileSync(new URL(`../../src/samples/${name}`, import.meta.url), 'utf8');

test('the repair of an analysis equals the repair of its text, sent again', () => {
  for (const name of ['broken-payroll.ach', 'valid-payroll.ach']) {
    const text = sample(name);
    const result = analyzeAch(text);
    assert.deepEqual(autoFixAnalysis(result), autoFixAch(text), name);
    result.release();
    assert.throws(() => autoFixAnalysis(result), /released/);
  }
});

test('texts among the small arguments arrive whole: empty, astral, escaped; a lone surrogate as U+FFFD', () => {
  assert.equal(setSlice('', 2, 3, 'xy'), ' xy');
  assert.equal(setSlice('AB\u{1F600}CD', 3, 4, ''), 'AB  CD');
  assert.equal(setSlice('ABCDEF', 1, 2, '\u00e9\u00e8\u00ea'), '\u00e9\u00e8CDEF');
  assert.equal(setSlice('ABCDEFGH', 1, 6, '"\\/\u0000\n\t'), '"\\/\u0000\n\tGH');
  assert.equal(setSlice('ABCDEF', 2, 4, '\ud800x\udc00'), 'A\ufffdx\ufffdEF');
});

test('an analysed text and its lines come back as they went in, held as bytes or as UTF-16', () => {
  const ascii = sample('valid-payroll.ach');
  const cases = [
    ['ASCII', ascii],
    ['a Latin letter', ascii.replace('ALICE', '\u00c9LICE')],
    ['an astral character and a lone surrogate', ascii.replace('ALICE', '\u{1F600}\ud800LI')],
    ['CR breaks, no break at the end', 'first\rsecond\r\u00e9'],
  ];
  for (const [what, text] of cases) {
    const r = analyzeAch(text);
    assert.equal(r.text(), text.replace(/\ud800/, '\ufffd'), what);
    assert.deepEqual(r.lines.toArray(), r.text().split(/\r\n|\n|\r/).filter((l, i, all) => l || i < all.length - 1), what);
    r.release();
  }
  const withBom = analyzeAchBytes(new TextEncoder().encode(`\ufeff${ascii}`));
  assert.equal(withBom.text(), `\ufeff${ascii}`, 'a leading byte-order mark of a file is kept, for the warning');
  assert.equal(withBom.issues[0].code, 'BOM');
  withBom.release();
});

test('a changed text held in the core: analysed there, or read once; a later holding call keeps it readable', () => {
  const text = sample('valid-payroll.ach');
  const patch = [{ start: 55, end: 76, value: 'EDITED', align: 'left' }];
  const expected = updateAchRawLine(text, 3, patch).text;

  const inCore = updateAchRawLine(text, 3, patch);
  const analysed = inCore.file.analyse();
  assert.equal(analysed.text(), expected);
  assert.throws(() => inCore.text, /handed over/);
  analysed.release();

  const unread = updateAchRawLine(text, 3, patch);
  const later = autoFixAch(text);
  assert.equal(unread.text, expected, 'read before the later call held its own text');
  assert.equal(later.text, autoFixAch(text).text);
  const fromString = unread.file.analyse();
  assert.equal(fromString.text(), expected);
  fromString.release();
});

test('a file written into the core in pieces is analysed where it is, as its bytes would be', () => {
  const text = sample('valid-payroll.ach');
  const bytes = new TextEncoder().encode(text);
  // Sized for more than arrives (ended at the length written); pieces
  // read side by side arrive out of order, with other calls and a growth of
  // the core's memory between them.
  const file = new FileBytes(bytes.length + 10);
  assert.equal(file.writeAt(1000, bytes.subarray(1000)), bytes.length - 1000);
  formatMoney(12345);
  const block = core._malloc(core.HEAPU8.length);
  assert.equal(file.writeAt(0, bytes.subarray(0, 1000)), 1000);
  core._free(block);
  const r = analyzeAchBytes(file.end(bytes.length));
  assert.equal(r.text(), text);
  assert.equal(r.lineCount, 20);
  assert.throws(() => analyzeAchBytes(file), /handed over/);
  r.release();

  for (const [what, size, pieces, expected] of [
    ['a piece past the size is left out', 3, [[0x41, 0x42], [0x43, 0x44, 0x45]], 'ABC'],
    ['a mark kept, the rest not ASCII', 6, [[0xef, 0xbb, 0xbf, 0x63], [0xc3, 0xa9]], '\ufeffc\u00e9'],
    ['a sequence cut between two pieces', 5, [[0x41, 0xe2], [0x82, 0xac, 0x42]], 'A\u20acB'],
  ]) {
    const f = new FileBytes(size);
    for (const piece of pieces) f.write(new Uint8Array(piece));
    const a = analyzeAchBytes(f.end());
    assert.equal(a.text(), expected, what);
    a.release();
  }

  // A reader that writes straight into the buffer gets room only within the size.
  const roomy = new FileBytes(5);
  for (const [at, length, expected] of [[0, 3, 3], [3, 9, 2], [5, 4, 0], [9, 4, 0], [-2, 2, 2]]) {
    assert.equal(roomy.room(at, length).length, expected, `room(${at}, ${length})`);
  }
  roomy.room(0, 3).set([0x41, 0x42, 0x43]);
  roomy.room(3, 9).set([0x44, 0x45]);
  const written = analyzeAchBytes(roomy.end(5));
  assert.equal(written.text(), 'ABCDE');
  written.release();

  const dropped = new FileBytes(4);
  dropped.release();
  dropped.release();
  assert.throws(() => analyzeAchBytes(dropped), /handed over/);
  // More than the core's memory can ever hold.
  assert.throws(() => new FileBytes(2 ** 32 - 1),
    (err) => err instanceof Error && err.message === 'there is not enough memory to analyse this file.');
});


test('every tool answers in one shape: its errors and warnings with their counts, then its own figures', () => {
  const valid = sample('valid-payroll.ach');
  const broken = sample('broken-payroll.ach');
  const tool = (name, texts, args) => toolValue(invoke(name, { analysis: 0, ...args }, { texts, holds: true }));
  const packed = '2\u001f1\u001fA1\u001fB';  // one row of two cells: too few for the generator's map
  const cases = [
    ['repair', tool('autoFixText', [broken]), 'changed'],
    ['an edit', tool('updateAchRawLineText', [valid], { line: 3, patches: [] }), 'unchanged'],
    ['an edit refused', tool('updateAchEntryText', [valid], { line: 1, entry: {} }), 'undo'],
    ['the reversal', tool('reverseAchText', [valid], {}), 'flippedCount'],
    ['the merge', toolValue(invoke('mergeAchFiles', { files: [{ bytes: 0 }] }, { texts: [valid], holds: true })), 'batchCount'],
    ['the pain.001 conversion', toolValue(invoke('pain001ToAchSent', {}, { texts: ['<not-xml'], holds: true })), 'entries'],
    ['the generator', toolValue(invoke('generateFromRows', { errorLimit: 1 }, { texts: [packed] })), 'entryCount'],
  ];
  for (const [name, r, figure] of cases) {
    assert.ok(Array.isArray(r.errors) && Array.isArray(r.warnings), name);
    assert.equal(r.warningCount, r.warnings.length, name);
    assert.ok(r.errorCount >= r.errors.length, name);
    assert.equal(r.error, r.errors[0] ?? null, name);
    assert.ok(figure in r, name);
  }
  const failed = Object.fromEntries(cases.map(([name, r]) => [name, r.errorCount > 0]));
  assert.deepEqual(failed, {
    repair: false, 'an edit': false, 'an edit refused': true, 'the reversal': false, 'the merge': true,
    'the pain.001 conversion': true, 'the generator': true,
  });
  const generated = cases.at(-1)[1];
  assert.equal(generated.errors.length, 1, 'the generator keeps the first `errorLimit` messages');
  assert.deepEqual(invoke('generatedRelease', { generated: generated.handle }), { ok: true, value: null });
});
