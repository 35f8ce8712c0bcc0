// Hostile files through the page's core module: findings past the list's limit
// are counted, not kept; an analysis that runs out of memory fails with an
// Error that says so plainly, and the core goes on working.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { analyzeAch, analyzeAchBytes } from '../../src/core/ach.js';
import { core } from '../../src/core/wasm-loader.js';

// `mib` MiB of lines that hold a record type alone: eleven findings each.
function recordTypeAlone(mib) {
  const bytes = new Uint8Array(mib * 1024 * 1024);
  for (let i = 0; i < bytes.length; i += 2) {
    bytes[i] = 0x35;  // "5"
    bytes[i + 1] = 0x0a;
  }
  return bytes;
}

test('past two million findings the rest are counted by code, and one finding per code says how many', () => {
  const r = analyzeAchBytes(recordTypeAlone(1));
  const notes = [];
  for (let i = 0; i < r.issues.length && r.issues.get(i).line === undefined; i++) notes.push(r.issues.get(i));
  assert.ok(notes.length > 0 && notes.every((n) => n.code === 'MORE_FINDINGS' && n.severity === 'error'));
  const counted = notes.reduce((sum, n) => sum + Number(n.message.split(' ')[0]), 0);
  assert.equal(r.issues.length - notes.length, 2_000_000);
  assert.equal(r.summary.errors, 2_000_000 + counted);
  assert.match(notes[0].message,
    /^\d+ more [A-Z_]+ findings were found but are not listed: the list keeps the first 2000000 findings\.$/);
  r.release();
});

// The module's memory (at most 4 GiB) taken up to its last 64 MiB, so that
// analysing 8 MiB of such lines runs out of it; given back by the returned function.
function fillMemory() {
  const blocks = [];
  for (let p; (p = core._malloc(64 * 1024 * 1024)) !== 0;) blocks.push(p);
  core._free(blocks.pop());
  return () => blocks.forEach((p) => core._free(p));
}

test('an analysis that runs out of memory throws an Error with a plain message; the core still works', () => {
  const giveBack = fillMemory();
  try {
    assert.throws(() => analyzeAchBytes(recordTypeAlone(8)),
      (err) => err instanceof Error && err.message === 'there is not enough memory to analyse this file.');
  } finally {
    giveBack();
  }
  const r = analyzeAch('5\n');
  assert.equal(r.lineCount, 1);
  r.release();
});
