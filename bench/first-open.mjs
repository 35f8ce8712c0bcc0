// The first analysis of a file in a fresh core module, set against its floor
// measured in the same process. Prints one JSON line.
//   node bench/first-open.mjs <file.ach> [warm repeats=3] [page root=src]
//
// first:  analyzeAchBytes on the file's bytes, the module's first call (its
//         memory grows from nothing, so every page it writes is touched anew)
// warm:   the same call again after the first analysis was released (the best
//         of the repeats): the memory is reused, nothing is touched anew
// touch:  one write of the file's bytes into fresh memory of the module
//         (memory it grows for, while the first analysis still holds its own): the least a first load must do, write the bytes once
//         into new memory
// F = warm + touch; ratio = first / F.
//
// The page root (default: src) names the page whose core module is measured,
// so that two builds can be measured side by side.
import { readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { performance } from 'node:perf_hooks';

const [file, repeatArg, rootArg] = process.argv.slice(2);
if (!file) {
  console.error('usage: node bench/first-open.mjs <file.ach> [warm repeats=3] [page root=src]');
  process.exit(2);
}
const repeats = Math.max(1, Number(repeatArg) || 3);
const root = pathToFileURL(resolve(rootArg || new URL('../src', import.meta.url).pathname) + '/');
const bytes = readFileSync(file);

const seconds = (fn) => {
  const t0 = performance.now();
  const out = fn();
  return [(performance.now() - t0) / 1000, out];
};

const { analyzeAchBytes } = await import(new URL('core/ach.js', root));
const { core } = await import(new URL('core/wasm-loader.js', root));
const heapBefore = core.HEAPU8.length;

const [first, result] = seconds(() => analyzeAchBytes(bytes, new Date()));
const heapAfterFirst = core.HEAPU8.length;
const summary = result.summary;

// A block that runs a whole heap's length past the heap's end, so that its
// last bytes.length bytes lie beyond what the module has ever touched.
const slack = core.HEAPU8.length;
const block = core._malloc(slack + bytes.length) >>> 0;
if (!block) throw new Error('no room for the first write');
const [touch] = seconds(() => core.HEAPU8.set(bytes, block + slack));
core._free(block);
result.release();

let warm = Infinity;
for (let i = 0; i < repeats; i++) {
  const [s, r] = seconds(() => analyzeAchBytes(bytes, new Date()));
  r.release();
  warm = Math.min(warm, s);
}

const F = warm + touch;
console.log(JSON.stringify({
  root: rootArg || 'src', file, bytes: bytes.length, first, warm, touch, F, ratio: first / F,
  heapBefore, heapAfterFirst, heapEnd: core.HEAPU8.length,
  status: summary.status, entries: summary.entryCount,
  loadavg: loadavg().map((x) => Number(x.toFixed(2))),
}));
