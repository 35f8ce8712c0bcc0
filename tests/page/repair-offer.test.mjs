// The repair offer check on an analysis's own text agrees with the check on
// the text sent again, for the samples and for texts with and without a BOM.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { analyzeAch, analyzeAchBytes } from '../../src/core/ach.js';
import { autoFixAch, autoFixAnalysis, autoFixWouldChange, autoFixWouldChangeAnalysis } from '../../src/core/repair.js';

const root = new URL('../../', import.meta.url);

test('the check on the handle gives what the check on the text gives', () => {
  const broken = readFileSync(new URL('src/samples/broken-payroll.ach', root), 'utf8');
  const settled = autoFixAch(broken).text;
  for (const [name, text] of [['broken', broken], ['settled', settled], ['settled with a BOM', `\ufeff${settled}`],
    ['empty', ''], ['not ACH', 'hello']]) {
    const result = analyzeAch(text);
    assert.equal(result.autoFixWouldChange(), autoFixWouldChange(text), name);
    assert.equal(autoFixWouldChangeAnalysis(result), autoFixWouldChange(text), name);
    result.release();
    assert.throws(() => result.autoFixWouldChange(), /released/, name);
  }
});

test('a file read as bytes keeps its UTF-8 byte-order mark, and the repair is offered to remove it', () => {
  const settled = autoFixAch(readFileSync(new URL('src/samples/valid-payroll.ach', root), 'utf8')).text;
  const bytes = new Uint8Array([0xef, 0xbb, 0xbf, ...new TextEncoder().encode(settled)]);
  const result = analyzeAchBytes(bytes);
  assert.equal(result.autoFixWouldChange(), true);
  assert.equal(autoFixWouldChange(`\ufeff${settled}`), true);
  assert.deepEqual(autoFixAnalysis(result).fixes, ['Removed UTF-8 BOM']);
  result.release();
  const plain = analyzeAchBytes(new TextEncoder().encode(settled));
  assert.equal(plain.autoFixWouldChange(), false);
  plain.release();
});
