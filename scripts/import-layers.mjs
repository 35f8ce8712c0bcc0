#!/usr/bin/env node
// Checks the page's layers (design.md, "Style to aim for") over the static
// imports of every module under src/ (or the folder given):
//
//   core/            the modules over the wasm core: import nothing of app/
//   app/state/       the state layer, with the workspace (app/state/workspace.js, the
//                    loaded file): imports only the state layer, core/ and shared
//                    helpers that do not draw; never draws or toasts itself
//   app/<screen>/    inspector/, vault/, generator/, wizard/, projects/: import
//                    their own folder, the state layer, shared helpers and
//                    core/, never another screen
//   app/*.js         shared helpers: import no screen
//   app.js, app/start.js   start-up: wires the screens, imports anything
//   app/test-hook.js  the screen tests' hook: imports anything, and no module
//                    imports it (app.js loads it, dynamically, behind a flag)
//
// A module draws when its code (comments left out) names `document`, sets
// `innerHTML` or calls `toast(`. The screen tests (tests/e2e and
// tests/e2e-slow beside the page's folder) reach the page's modules only
// through the hook: a test that names a module's path is a breach too
// (test-reach.mjs). Prints each breach; exits 1 when there is any, 0 when
// there is none.
import { existsSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { codeOf, importGraph } from './page-imports.mjs';
import { pathsReached } from './test-reach.mjs';

const root = resolve(process.argv[2] ?? join(dirname(fileURLToPath(import.meta.url)), '..', 'src'));

const SCREENS = ['inspector', 'vault', 'generator', 'wizard', 'projects'];
const START = new Set(['app.js', 'app/start.js']);
const HOOK = 'app/test-hook.js';
const SCREEN_TESTS = ['e2e', 'e2e-slow'];
const DRAWS = /\bdocument\b|\.innerHTML\b|\btoast\s*\(/;

const name = (file) => relative(root, file).split(sep).join('/');

// The layer of a module: 'core', 'state', 'start', 'hook', 'helper', a
// screen's folder name, or 'other' (outside the page's code).
function layerOf(file) {
  const parts = name(file).split('/');
  if (parts[0] === 'core') return 'core';
  if (START.has(parts.join('/'))) return 'start';
  if (parts.join('/') === HOOK) return 'hook';
  if (parts[0] !== 'app') return 'other';
  if (parts.length === 2) return 'helper';
  if (parts[1] === 'state') return 'state';
  return SCREENS.includes(parts[1]) ? parts[1] : 'other';
}

const isScreen = (layer) => SCREENS.includes(layer);

// Why `from` may not import `to`, or '' when it may.
function importBreach(from, to) {
  const a = layerOf(from);
  const b = layerOf(to);
  if (b === 'hook') return 'only the page\'s entry loads the test hook, behind its flag';
  if (a === 'core' && b !== 'core') return 'the core modules import nothing of the page';
  if (a === 'start' || a === 'hook' || a === 'other') return '';
  if (isScreen(b) && a !== b) return isScreen(a) ? 'a screen imports another screen' : `a ${a} module imports a screen`;
  if (a === 'state' && b === 'start') return 'a state module imports the start-up';
  return '';
}

const { files, graph } = importGraph(root);
const draws = new Map(files.map((f) => [f, DRAWS.test(codeOf(f))]));

// The first drawing module that `file` reaches through its imports within the
// page's app/ modules, or null.
function reachesDrawing(file) {
  const seen = new Set([file]);
  const queue = [...graph.get(file)];
  while (queue.length) {
    const next = queue.shift();
    if (seen.has(next)) continue;
    seen.add(next);
    if (layerOf(next) === 'core') continue;
    if (draws.get(next)) return next;
    queue.push(...graph.get(next));
  }
  return null;
}

const breaches = [];
for (const file of files) {
  for (const to of graph.get(file)) {
    const why = importBreach(file, to);
    if (why) breaches.push(`${name(file)} -> ${name(to)}: ${why}`);
  }
  if (layerOf(file) !== 'state') continue;
  if (draws.get(file)) breaches.push(`${name(file)}: a state module draws or toasts`);
  const drawing = reachesDrawing(file);
  if (drawing) breaches.push(`${name(file)} reaches ${name(drawing)}, which draws: a state module reports, screens draw`);
}

for (const folder of SCREEN_TESTS) {
  const dir = join(root, '..', 'tests', folder);
  if (!existsSync(dir)) continue;
  for (const place of pathsReached(dir, root)) {
    breaches.push(`${place}: a screen test reaches the page's modules through the test hook (window.testHook)`);
  }
}

for (const line of breaches) console.log(`layer breach: ${line}`);
console.log(`${files.length} modules under ${relative(process.cwd(), root) || '.'}, ${breaches.length} layer breach(es)`);
process.exit(breaches.length ? 1 : 0);
