// The page's wasm build and the native build must agree: every sample and
// every corpus file is analysed through the page module and by the native
// benchmark tool (`core_bench dump`), and the results are compared.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { analyzeAchBytes } from '../../src/core/ach.js';

const ROOT = fileURLToPath(new URL('../../', import.meta.url));
const CORPUS = join(ROOT, '..', 'shared', 'corpus', 'moov-ach');
const TOOL = process.env.QUILLMERE_CORE_BENCH || join(ROOT, 'build', 'native', 'bench', 'core_bench');
const NOW = Date.UTC(2026, 10, 27, 12);  // a fixed moment, so both sides compare dates alike

function filesUnder(dir) {
  return readdirSync(dir).sort().flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return filesUnder(path);
    return name === 'LICENSE' || name.endsWith('.md') ? [] : [path];
  });
}

// What both builds must agree on, in the same form.
function wasmView(bytes) {
  const r = analyzeAchBytes(bytes, NOW);
  const view = {
    lineEnding: r.lineEnding, lineCount: r.lineCount, paddingLines: r.paddingLines, batchCount: r.batches.length,
    fileHeader: r.fileHeader, fileControl: r.fileControl, computed: r.computed ?? null, summary: r.summary,
    issues: r.issues.toArray(),
  };
  r.release();
  return view;
}

function nativeViews(paths) {
  const out = execFileSync(TOOL, ['dump', String(NOW / 1000), ...paths], { maxBuffer: 1 << 30, encoding: 'utf8' });
  return out.trim().split('\n').map((line) => {
    const { head, issues } = JSON.parse(line);
    return {
      lineEnding: head.lineEnding, lineCount: head.lineCount, paddingLines: head.paddingLines,
      batchCount: head.batchCount, fileHeader: head.fileHeader, fileControl: head.fileControl,
      computed: head.computed, summary: head.summary, issues,
    };
  });
}

function compareAll(t, paths) {
  const native = nativeViews(paths);
  assert.equal(native.length, paths.length);
  paths.forEach((path, k) => {
    assert.deepEqual(wasmView(readFileSync(path)), native[k], path);
  });
  t.diagnostic(`${paths.length} files agree`);
}

const skipNative = existsSync(TOOL) ? false : `native tool not built (${TOOL})`;

test('the samples analyse alike in wasm and natively', { skip: skipNative }, (t) => {
  compareAll(t, filesUnder(join(ROOT, 'src', 'samples')));
});

// Where QUILLMERE_REQUIRE_CORPUS is set (the CI run, where the corpus is always
// present), a missing corpus fails the test instead of skipping it.
const corpusRequired = !['', '0', undefined].includes(process.env.QUILLMERE_REQUIRE_CORPUS);
const corpusAbsent = existsSync(CORPUS) ? false : `corpus absent (${CORPUS})`;

test('the moov-ach corpus analyses alike in wasm and natively', {
  skip: skipNative || (corpusRequired ? false : corpusAbsent),
}, (t) => {
  assert.equal(corpusAbsent, false);
  compareAll(t, filesUnder(CORPUS));
});
