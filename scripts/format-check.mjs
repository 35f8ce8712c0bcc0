#!/usr/bin/env node
// Checks that the C++ files of core/, shell/, bench/ and cli/ are written as the
// repository's .clang-format says (clang-format 14, check mode: nothing is
// changed). Lists each file that differs, with the number of places; exits 1
// when any does, 0 when none does, 2 when clang-format cannot be run.
// The same style applied in place:
//   clang-format-14 -i $(find core shell bench cli -name '*.cpp' -o -name '*.hpp' -o -name '*.h')
import { spawnSync } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const FOLDERS = ['core', 'shell', 'bench', 'cli'];
const SOURCE = /\.(cpp|hpp|h)$/;
const BATCH = 50;  // files per clang-format run, to keep command lines short

function sources(dir) {
  const out = [];
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) out.push(...sources(path));
    else if (SOURCE.test(entry.name)) out.push(relative(root, path));
  }
  return out;
}

// The first clang-format found, its versioned name first: the style is kept for version 14.
function clangFormat() {
  for (const name of ['clang-format-14', 'clang-format']) {
    const probe = spawnSync(name, ['--version'], { encoding: 'utf8' });
    if (probe.status === 0) return name;
  }
  return null;
}

// The number of places clang-format would change, per file, from its
// diagnostics ("file:line:col: error: code should be clang-formatted").
function violations(tool, files) {
  const counts = new Map();
  for (let i = 0; i < files.length; i += BATCH) {
    const run = spawnSync(tool, ['--dry-run', '--Werror', '--style=file', ...files.slice(i, i + BATCH)],
      { cwd: root, encoding: 'utf8', maxBuffer: 1 << 28 });
    if (run.error) throw run.error;
    for (const match of run.stderr.matchAll(/^(.+?):\d+:\d+: error: code should be clang-formatted/gm)) {
      counts.set(match[1], (counts.get(match[1]) ?? 0) + 1);
    }
    if (run.status !== 0 && !/clang-format-violations/.test(run.stderr)) {
      throw new Error(`${tool} failed: ${run.stderr.trim().split('\n')[0]}`);
    }
  }
  return counts;
}

const tool = clangFormat();
if (!tool) {
  console.log('clang-format not found (Debian package clang-format)');
  process.exit(2);
}
const files = FOLDERS.flatMap((folder) => sources(join(root, folder))).sort();
let counts;
try {
  counts = violations(tool, files);
} catch (error) {
  console.log(error.message);
  process.exit(2);
}
for (const [file, n] of [...counts].sort(([a], [b]) => a.localeCompare(b))) {
  console.log(`${file}: ${n} place${n === 1 ? '' : 's'} to format`);
}
console.log(counts.size === 0
  ? `${files.length} C++ files formatted as .clang-format says`
  : `${counts.size} of ${files.length} C++ files differ from .clang-format`);
process.exit(counts.size === 0 ? 0 : 1);
