// The page's wasm build and the native build must agree: every sample and
// every corpus file is analysed through the page module and by the native
// benchmark tool (`core_bench dump`), and the results are compared, on both
// roads a text takes: each file's bytes (held as bytes when all ASCII), the
// same analysed natively with every text held as UTF-16 (`dump-utf16`), and
// the file with one non-ASCII character put into a name field (sent as a
// string, held as UTF-16).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { analyzeAch, analyzeAchBytes } from '../../src/core/ach.js';

const ROOT = fileURLToPath(new URL('../../', import.meta.url));
const CORPUS = join(ROOT, '..', 'shared', 'corpus', 'moov-ach');
const TOOL = process.env.QUILLMERE_CORE_BENCH || join(ROOT, 'build', 'native', 'bench', 'core_bench');
const NOW = new Date(Date.UTC(2026, 10, 27, 12));  // a fixed moment, so both sides compare dates alike

function filesUnder(dir) {
  return readdirSync(dir).sort().flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return filesUnder(path);
    return name === 'LICENSE' || name.endsWith('.md') ? [] : [path];
  });
}

// What both builds must agree on, in the same form.
function wasmView(r) {
  const view = {
    lineEnding: r.lineEnding, lineCount: r.lineCount, paddingLines: r.paddingLines, batchCount: r.batches.length,
    fileHeader: r.fileHeader, fileControl: r.fileControl, computed: r.computed ?? null, summary: r.summary,
    issues: r.issues.toArray(),
  };
  r.release();
  return view;
}

function nativeViews(paths, command = 'dump') {
  const out = execFileSync(TOOL, [command, String(NOW.getTime() / 1000), ...paths], { maxBuffer: 1 << 30, encoding: 'utf8' });
  return out.trim().split('\n').map((line) => {
    const { head, issues } = JSON.parse(line);
    return {
      lineEnding: head.lineEnding, lineCount: head.lineCount, paddingLines: head.paddingLines,
      batchCount: head.batchCount, fileHeader: head.fileHeader, fileControl: head.fileControl,
      computed: head.computed, summary: head.summary, issues,
    };
  });
}

// The text of a file with 'É' in place of the first unit of a name field: the
// first Entry Detail's Individual Name, else the File Header's Immediate
// Origin Name; null when the file has neither.
const NAME_FIELDS = [['6', 54], ['1', 63]];
function withNonAscii(bytes) {
  const text = new TextDecoder().decode(bytes);
  for (const [type, at] of NAME_FIELDS) {
    const found = new RegExp(`(?:^|[\\r\\n])${type}[^\\r\\n]{${at - 1}}`).exec(text);
    if (!found) continue;
    const place = found.index + found[0].length;
    return `${text.slice(0, place)}\u00c9${text.slice(place + 1)}`;
  }
  return null;
}

// The bytes of each file through the page module against the native tool on
// both roads; then the files with a non-ASCII name, sent as strings.
function compareAll(t, paths) {
  const native = nativeViews(paths);
  const nativeUtf16 = nativeViews(paths, 'dump-utf16');
  assert.equal(native.length, paths.length);
  const dir = mkdtempSync(join(tmpdir(), 'quillmere-parity-'));
  try {
    const wide = [];
    paths.forEach((path, k) => {
      const bytes = readFileSync(path);
      assert.deepEqual(wasmView(analyzeAchBytes(bytes, NOW)), native[k], path);
      assert.deepEqual(nativeUtf16[k], native[k], `${path} held as UTF-16`);
      const text = withNonAscii(bytes);
      if (text === null) return;
      const copy = join(dir, `${wide.length}.ach`);
      writeFileSync(copy, text);
      wide.push({ path, copy, text });
    });
    const nativeWide = nativeViews(wide.map((w) => w.copy));
    wide.forEach(({ path, text }, k) => {
      assert.deepEqual(wasmView(analyzeAch(text, NOW)), nativeWide[k], `${path} with a non-ASCII name`);
    });
    t.diagnostic(`${paths.length} files agree on both roads; ${wide.length} with a non-ASCII name`);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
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
