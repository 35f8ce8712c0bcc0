// The page's shared text helpers (dom.js: escaping, counts, dates, the text of
// a failure). Which road an opened file takes is the core's to tell (files.test.mjs).
import './screen-globals.mjs';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { errorText, esc, fmtDate, plural, pluralAddenda, pluralBatches, pluralEntries } from '../../src/app/dom.js';

test('escaping, counts and dates', () => {
  assert.equal(esc(`<a href="x">Tom & Jerry's</a>`), '&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&#39;s&lt;/a&gt;');
  assert.deepEqual([esc(null), esc(undefined), esc(0)], ['', '', '0']);
  const grouped = new Intl.NumberFormat().format(2345);
  assert.deepEqual([plural(1, 'record'), plural(0, 'record'), plural(2345, 'record')],
    ['1 record', '0 records', `${grouped} records`]);
  assert.deepEqual([pluralEntries(1), pluralEntries(2), pluralBatches(2), pluralAddenda(1), pluralAddenda(3)],
    ['1 entry', '2 entries', '2 batches', '1 addenda', '3 addenda']);
  assert.deepEqual([fmtDate('261201'), fmtDate('26120'), fmtDate(''), fmtDate(null)], ['2026-12-01', '26120', '—', '—']);
});

test('the text of a failure: its own message, else the fallback', () => {
  for (const [err, want] of [
    ['a sentence', 'a sentence'],
    [new Error('Not enough memory.'), 'Not enough memory.'],
    [new WebAssembly.RuntimeError('unreachable'), 'fallback'],  // the core's trap says nothing to a user
    [5249088, 'fallback'],                                      // a bare number thrown by the core
    [new Error(''), 'fallback'],
    ['', 'fallback'],
  ]) assert.equal(errorText(err, 'fallback'), want, String(err));
  assert.equal(errorText(7), '7', 'without a fallback, the thing thrown');
});
