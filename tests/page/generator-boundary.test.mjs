// The generator's, pain.001's and the exports' calls on the core's one road:
// a call that gives nothing says why in { ok: false, error }, never as null,
// -1, a handle of 0 or a member of its value.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { analyzeAch, analysisHandle } from '../../src/core/ach.js';
import { invoke, toolValue } from '../../src/core/wasm-loader.js';

const VALID = readFileSync(new URL('../../src/samples/valid-payroll.ach', import.meta.url), 'utf8');

// A handle that names nothing any more: one the core gave and took back.
function released(open, release) {
  const handle = open();
  release(handle);
  return handle;
}

test('a call of the generator, pain.001 or an export that gives nothing answers { ok: false, error } with the sentence', () => {
  const result = analyzeAch(VALID);
  const analysis = analysisHandle(result);
  const table = released(() => invoke('csvTableOpen', {}, { texts: ['a,b\n1,2'] }).value.handle,
    (h) => invoke('csvTableRelease', { table: h }));
  const generated = released(() => toolValue(invoke('generateFromRows', {}, { texts: [''] })).handle,
    (h) => invoke('generatedRelease', { generated: h }));
  const wide = `a,b\n${Array(1001).fill('x').join(',')}\n1,2`;
  const GONE = /^The file was closed before its export ended\.$/;
  const cases = [
    ['csvTableOpen', {}, { texts: [wide] }, /^CSV file has too many columns: row 2 has 1001 cells/],
    ['csvTableRows', { table, from: 0, count: 1 }, {}, /^This CSV table was released\.$/],
    ['csvTableLines', { table, from: 0, count: 1 }, {}, /^This CSV table was released\.$/],
    ['generatedText', { generated }, {}, /^This generated file was released\.$/],
    ['generatedHold', { generated }, { holds: true }, /^This generated file was released\.$/],
    ['generatedErrors', { generated }, {}, /^This generated file was released\.$/],
    ['analysisPain001', { analysis, maxLength: 100 }, {}, /would be too large for the page to hold\.$/],
    ['analysisPain001', { analysis: 0, maxLength: 2 ** 29 }, {}, GONE],
    ['analysisPain001Note', { analysis: 0 }, {}, /^This analysis has been released\.$/],
    ['analysisPain001Begin', { analysis: 0 }, {}, GONE],
    ['analysisEntriesCsvBegin', { analysis: 0 }, {}, GONE],
    ['analysisIssuesCsvBegin', { analysis: 0 }, {}, GONE],
    ['analysisReportBegin', { analysis: 0 }, {}, GONE],
  ];
  for (const [name, args, options, sentence] of cases) {
    const answer = invoke(name, args, options);
    assert.deepEqual(Object.keys(answer).sort(), ['error', 'ok'], name);
    assert.equal(answer.ok, false, name);
    assert.match(answer.error, sentence, name);
  }
  // The same calls on live objects give their values.
  assert.equal(typeof invoke('analysisPain001', { analysis, maxLength: 2 ** 29 }).value, 'string');
  assert.ok(invoke('analysisEntriesCsvBegin', { analysis }).value > 0);
  result.release();
});

test('an amount that is none and a release are values, not failures', () => {
  assert.deepEqual(invoke('dollarInput', { text: '$1,250' }), { ok: true, value: '1250.00' });
  assert.deepEqual(invoke('dollarInput', { text: '12,50' }), { ok: true, value: null });
  assert.deepEqual(invoke('csvTableRelease', { table: 0 }), { ok: true, value: null });
});
