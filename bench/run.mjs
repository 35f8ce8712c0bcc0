// Runs the benchmarks on generated files and prints a markdown report: the
// machine, then one table per file. Every measurement runs in its own process,
// so that each peak resident size is its own.
//   node bench/run.mjs <core_bench> <data-dir> [--quick]
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { cpus, totalmem } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const [tool, dataDir, flag] = process.argv.slice(2);
const quick = flag === '--quick';
const here = fileURLToPath(new URL('.', import.meta.url));

const FILES = [
  { name: 'valid-10k.ach', kind: 'valid', records: 10_000, repeats: 5 },
  { name: 'valid-100k.ach', kind: 'valid', records: 100_000, repeats: 3 },
  { name: 'broken-100k.ach', kind: 'broken', records: 100_000, repeats: 3 },
  { name: 'valid-2200k.ach', kind: 'valid', records: 2_200_000, repeats: 2 },
].filter((f) => !quick || f.records <= 100_000);

function run(cmd, args) {
  const out = execFileSync(cmd, args, { encoding: 'utf8', maxBuffer: 1 << 26, stdio: ['ignore', 'pipe', 'inherit'] });
  return JSON.parse(out.trim().split('\n').pop());
}

const node = (script, ...args) => run(process.execPath, ['--max-old-space-size=8192', join(here, script), ...args]);

const mib = (kb) => (kb / 1024).toFixed(0);
const ms = (s) => (s * 1000).toFixed(s < 0.001 ? 3 : s < 1 ? 1 : 0);
const ratio = (x) => (x >= 10 ? x.toFixed(0) : x >= 0.01 ? x.toFixed(2) : '<0.01');

mkdirSync(dataDir, { recursive: true });
const cpuModel = (readFileSync('/proc/cpuinfo', 'utf8').match(/model name\s*:\s*(.*)/) ?? [])[1] ?? cpus()[0]?.model;
console.log(`Machine: ${cpus().length} CPUs (nproc), ${cpuModel}, ${(totalmem() / 2 ** 30).toFixed(1)} GiB memory; `
  + `node ${process.version}. Times are the best of the repeats; each row ran in its own process.\n`);

for (const f of FILES) {
  const path = join(dataDir, f.name);
  if (!existsSync(path)) execFileSync(tool, ['generate', f.kind, String(f.records), path]);
  const n = String(f.repeats);
  const scan = run(tool, ['scan', path, '5']);
  const native = run(tool, ['analyze', path, n]);
  const nativeUtf16 = run(tool, ['analyze', path, n, 'utf16']);
  const bytes = node('wasm.mjs', 'bytes', path, n);
  const string = node('wasm.mjs', 'string', path, n);
  const repair = node('wasm.mjs', 'repair', path, n);
  const repairHandle = node('wasm.mjs', 'repair-handle', path, n);
  // The offer check answers at once for LF files (the repair always changes their line
  // ends); a settled CR LF copy of a valid file shows the whole walk.
  const crlfPath = f.kind === 'valid' ? path.replace(/\.ach$/, '-crlf.ach') : null;
  if (crlfPath && !existsSync(crlfPath)) execFileSync(tool, ['generate', 'valid-crlf', String(f.records), crlfPath]);
  const settled = crlfPath ? [node('wasm.mjs', 'repair', crlfPath, n), node('wasm.mjs', 'repair-handle', crlfPath, n)] : [];
  const peerRepeats = f.records > 1e6 ? '1' : n;
  const peers = [node('peers.cjs', 'ach', path, peerRepeats), node('peers.cjs', 'nacha', path, peerRepeats)];
  const fastestPeer = Math.min(...peers.filter((p) => !p.error).map((p) => p.seconds));

  console.log(`### ${f.name}: ${native.lineCount.toLocaleString('en-US')} records, `
    + `${(scan.bytes / 2 ** 20).toFixed(1)} MiB, ${native.errors + native.warnings + native.infos} findings\n`);
  console.log('| measurement | time (ms) | ratio | peak RSS (MiB) | wasm heap (MiB) |');
  console.log('|---|---:|---|---:|---:|');
  console.log(`| newline scan (memchr), native | ${ms(scan.seconds)} | 1, ${(scan.bytes / 1e6 / scan.seconds).toFixed(0)} MB/s `
    + `| ${mib(scan.peakRssKb)} | |`);
  const nativeRows = [['analysis from the file bytes, native (held as bytes when ASCII)', native],
    ['analysis on the UTF-16 road, native (decoded, held as UTF-16; reference)', nativeUtf16]];
  for (const [label, a] of nativeRows) {
    console.log(`| ${label} | ${ms(a.seconds)} | ${ratio(a.seconds / scan.seconds)}x the scan, ${a.mbPerSecond.toFixed(0)} MB/s `
      + `| ${mib(a.peakRssKb)} (${(a.peakRssKb * 1024 / scan.bytes).toFixed(2)}x file) | |`);
  }
  for (const w of [bytes, string]) {
    const label = w === bytes ? 'analyzeAchBytes, wasm in node (file bytes)' : 'analyzeAch, wasm in node (JS string)';
    console.log(`| ${label} | ${ms(w.seconds)} | ${ratio(w.seconds / native.seconds)}x native | ${mib(w.peakRssKb)} `
      + `| ${(w.wasmHeapBytes / 2 ** 20).toFixed(0)} (${(w.wasmHeapBytes / scan.bytes).toFixed(2)}x file) |`);
  }
  const repairRows = [['repair offer check, text sent again (autoFixWouldChange), wasm', repair],
    ['repair offer check on the analysis (result.autoFixWouldChange), wasm', repairHandle]];
  if (settled.length) {
    repairRows.push(['the same, text sent again, on the settled CR LF copy', settled[0]],
      ['the same, on the analysis of the settled CR LF copy', settled[1]]);
  }
  for (const [label, r] of repairRows) {
    console.log(`| ${label} (${r.summary.changed ? 'would change' : 'nothing to change'}) | ${ms(r.seconds)} `
      + `| ${ratio(r.seconds / native.seconds)}x native analysis `
      + `| ${mib(r.peakRssKb)} | ${(r.wasmHeapBytes / 2 ** 20).toFixed(0)} |`);
  }
  // The edits and whole-file tools as the page calls them; the merge joins two
  // copies of a file of half the records (two 100 MiB files for the largest row).
  const halfPath = path.replace(/\.ach$/, '-half.ach');
  if (!existsSync(halfPath)) execFileSync(tool, ['generate', f.kind, String(f.records / 2), halfPath]);
  const toolRows = [['updateAchEntry on the analysis (one amount, controls recalculated), wasm', node('wasm.mjs', 'edit', path, n)],
    ['record detail save as workspace.change makes it (edit written over the text and analysed there, undo step kept), wasm',
      node('wasm.mjs', 'edit-change', path, n)],
    ['the same with the new text read out and sent back as a string, wasm', node('wasm.mjs', 'edit-change-string', path, n)],
    ['reverseAchFile on the analysis, wasm', node('wasm.mjs', 'reverse', path, n)],
    ['mergeAchFiles of two copies of the half-size file, wasm', node('wasm.mjs', 'merge', halfPath, n)]];
  for (const [label, r] of toolRows) {
    console.log(`| ${label} | ${ms(r.seconds)} | ${ratio(r.seconds / native.seconds)}x native analysis `
      + `| ${mib(r.peakRssKb)} | ${(r.wasmHeapBytes / 2 ** 20).toFixed(0)} (${(r.wasmHeapBytes / scan.bytes).toFixed(2)}x file) |`);
  }
  for (const p of peers) {
    if (p.error) { console.log(`| ${p.mode} | failed: ${p.error} | | | |`); continue; }
    console.log(`| ${p.mode}, node | ${ms(p.seconds)} | ours (wasm bytes) ${ratio(p.seconds / bytes.seconds)}x faster, `
      + `native ${ratio(p.seconds / native.seconds)}x faster | ${mib(p.peakRssKb)} | |`);
  }
  console.log(`\nFaster npm parser: ${ms(fastestPeer)} ms; ours in wasm is ${ratio(fastestPeer / bytes.seconds)}x faster.\n`);
}
