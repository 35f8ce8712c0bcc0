// The page's edge with the core: texts in through the builder in the order
// sent, answers out of the out slot, and the repair run on an analysis that is
// already in the core.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { analyzeAch } from '../../src/core/ach.js';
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

test('several texts reach one call in the order sent, empty and astral ones included', () => {
  assert.equal(setSlice('', 2, 3, 'xy'), ' xy');
  assert.equal(setSlice('AB\u{1F600}CD', 3, 4, ''), 'AB  CD');
  assert.equal(setSlice('ABCDEF', 1, 2, '\u00e9\u00e8\u00ea'), '\u00e9\u00e8CDEF');
});
