// The page reaches the core by one road: invoke('name', ...) of wasm-loader.js,
// whose names are the core's one table. This test reads every page module and
// compares the names it calls with the table, so that a call to a name the core
// does not have, a binding the page never calls, or a call that goes around
// invoke is found here rather than on a screen.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { bindingNames } from '../../src/core/wasm-loader.js';

const SRC = new URL('../../src/', import.meta.url).pathname;

// Calls that move bulk data and stay plain functions of the module: the
// transport's own (text builder, file buffers, out slot, held text) and the
// parts of an export. Only wasm-loader.js and export-parts.js call them.
const BULK = new Map([
  ['core/wasm-loader.js', ['argsAt', 'invoke', 'answerAt', 'bindingNames', 'textsReset', 'textBegin', 'textStage', 'textPush', 'bytesBegin',
    'bytesAt', 'bytesEnd', 'bytesRelease', 'outPtr', 'outLength', 'outBytes', 'outClear', 'heldText', 'heldId']],
  ['core/export-parts.js', ['exportNext', 'exportSteps', 'exportFinished']],
]);

function pageModules(dir = SRC, base = '') {
  const out = [];
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const rel = base ? `${base}/${entry.name}` : entry.name;
    if (entry.isDirectory() && entry.name !== 'wasm') out.push(...pageModules(join(dir, entry.name), rel));
    else if (entry.name.endsWith('.js')) out.push([rel, readFileSync(join(dir, entry.name), 'utf8')]);
  }
  return out;
}

const modules = pageModules();
const matches = (text, re) => Array.from(text.matchAll(re), (m) => m[1]);

test('every name the page invokes is in the core table, and every binding of the table is invoked', () => {
  const table = bindingNames();
  assert.equal(new Set(table).size, table.length, 'a name appears twice in the table');
  const invoked = new Set(modules.flatMap(([, text]) => matches(text, /(?<![.\w])invoke\(\s*'([A-Za-z0-9_]+)'/g)));
  assert.deepEqual([...invoked].filter((name) => !table.includes(name)), [], 'invoked, not in the table');
  assert.deepEqual(table.filter((name) => !invoked.has(name)), [], 'in the table, never invoked');
});

test('no page module calls the core around invoke', () => {
  const around = [];
  for (const [path, text] of modules) {
    const allowed = BULK.get(path) ?? [];
    for (const name of matches(text, /\bcore\.([A-Za-z0-9_]+)\s*\(/g)) {
      if (!allowed.includes(name)) around.push(`${path}: core.${name}`);
    }
  }
  assert.deepEqual(around, []);
});
