import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { mergeAchFiles } from '../../src/core/merge.js';
import { FileBytes } from '../../src/core/wasm-loader.js';

const sample = readFileSync(new URL('../../src/samples/valid-payroll.ach', import.meta.url), 'utf8');
// The sample with a receiver's name that UTF-8 writes in more bytes than it has code units.
const accented = sample.split('\n').map((l, i) => (i === 2 ? l.slice(0, 54) + 'ZOË ÅNGSTRÖM'.padEnd(22) + l.slice(76) : l))
  .join('\n');

const utf8 = (text) => new TextEncoder().encode(text);
const utf16le = (text) => new Uint8Array([0xff, 0xfe, ...new Uint8Array(Uint16Array.from(text, (c) => c.charCodeAt(0)).buffer)]);
const utf16be = (text) => utf16le(text).map((b, i, all) => all[i ^ 1]);
const plain = (r) => ({ text: r.text, batchCount: r.batchCount, errors: r.errors, warnings: r.warnings });

test('files given as bytes merge as their texts do', () => {
  assert.ok(accented.includes('ZOË ÅNGSTRÖM') && accented.length === sample.length);
  const asText = plain(mergeAchFiles([accented, sample]));
  assert.equal(asText.batchCount, 4);
  assert.ok(asText.text.includes('ZOE ANGSTROM'), 'the name read whole, then written in ASCII');
  // Each byte-order mark is dropped, as the page drops it when it decodes a file to merge.
  const cases = [
    ['UTF-8', utf8(accented)],
    ['UTF-8 with its mark', new Uint8Array([0xef, 0xbb, 0xbf, ...utf8(accented)])],
    ['UTF-16 LE with its mark', utf16le(accented)],
    ['UTF-16 BE with its mark', utf16be(accented)],
  ];
  for (const [name, bytes] of cases) {
    const files = [FileBytes.of(bytes), FileBytes.of(utf8(sample))];
    assert.deepEqual(plain(mergeAchFiles(files)), asText, name);
    assert.deepEqual(files.map((f) => f.handle), [0, 0], `${name}: the merge took the buffers over`);
  }
  assert.deepEqual(plain(mergeAchFiles([FileBytes.of(utf8(sample)), accented])), plain(mergeAchFiles([sample, accented])),
    'bytes and a text in one merge');
});

test('a merge of bytes that fails says why and holds no text; a buffer handed over is refused', () => {
  const one = FileBytes.of(utf8(sample));
  assert.deepEqual(plain(mergeAchFiles([one])), { text: '', batchCount: 0, errors: ['Select at least 2 ACH files to merge.'], warnings: [] });
  const broken = mergeAchFiles([FileBytes.of(utf8(sample.slice(sample.indexOf('\n') + 1))), FileBytes.of(utf8(sample))]);
  assert.deepEqual(broken.errors, ['File #1 is missing a File Header or File Control record.']);

  const kept = FileBytes.of(utf8(sample));
  assert.throws(() => mergeAchFiles([kept, one]), /handed over already/);
  assert.notEqual(kept.handle, 0, 'nothing handed over when one buffer is gone');
  kept.release();
});
