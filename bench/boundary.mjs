// The calls across the core's boundary that the screens make most, timed in
// node through the page's own modules. Prints one JSON line.
//   node bench/boundary.mjs <file.ach> [repeats=5] [page root=src]
//   node bench/boundary.mjs --pair <other page root> <file.ach> [rounds=5] [repeats=5]
//
// Each repeat analyses the file anew (not timed), so that no list has a page
// read already, then times, in milliseconds:
//   lines        every record read through result.lines
//   entries      every batch's entries, page by page, through batch.entries
//   issues       every finding through result.issues
//   lineIssues   result.lineIssues(line) for the first LINE_CALLS lines
//   lineSec      result.lineSec(line) for the same lines
//   search       result.searchEntries for a few queries (one of them matching nothing)
// and SMALL_CALLS calls each of formatMoney, maskAccount, parseYYMMDD and
// isValidRouting (ach.js), layoutForLine and extract (layouts.js) on short
// texts. A figure is the median of the repeats after the first.
//
// The page root (default: src) names the page whose core module is measured.
// --pair runs this script on the other page root and on this one in turn,
// `rounds` times each (a process each), and prints for each figure the median
// of the rounds for both, their ratio (this one / the other) and the load
// average at the start and the end.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { performance } from 'node:perf_hooks';

const LINE_CALLS = 20000;
const SMALL_CALLS = 5000;
const QUERIES = ['grace', 'emp0000042', '021000021', 'no such payee'];

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const round = (n, places = 2) => Math.round(n * 10 ** places) / 10 ** places;
const load = () => loadavg().map((n) => round(n, 1));

function usage() {
  console.error('usage: node bench/boundary.mjs <file.ach> [repeats=5] [page root=src]\n'
    + '       node bench/boundary.mjs --pair <other page root> <file.ach> [rounds=5] [repeats=5]');
  process.exit(2);
}

// ---- One process: the figures of one page root ----------------------------------------

async function measure(file, repeats, rootArg) {
  const root = pathToFileURL(resolve(rootArg || fileURLToPath(new URL('../src', import.meta.url))) + '/');
  const ach = await import(new URL('core/ach.js', root));
  const layouts = await import(new URL('core/layouts.js', root));
  const text = readFileSync(file, 'utf8');
  const day = new Date(2026, 11, 1, 12);

  const time = (fn) => {
    const t0 = performance.now();
    fn();
    return performance.now() - t0;
  };
  let sink = 0;  // what the reads give, kept so that no read is left out
  const keep = (x) => {
    sink += typeof x === 'string' ? x.length : x ? 1 : 0;
  };

  const reads = {
    lines(r) {
      for (let i = 0; i < r.lineCount; i++) keep(r.lines.get(i));
    },
    entries(r) {
      for (let b = 0; b < r.batches.length; b++) {
        const { entries } = r.batches.get(b);
        for (let i = 0; i < entries.length; i++) keep(entries.get(i).amountCents);
      }
    },
    issues(r) {
      for (let i = 0; i < r.issues.length; i++) keep(r.issues.get(i).code);
    },
    lineIssues(r) {
      for (let line = 1; line <= Math.min(LINE_CALLS, r.lineCount); line++) keep(r.lineIssues(line).length);
    },
    lineSec(r) {
      for (let line = 1; line <= Math.min(LINE_CALLS, r.lineCount); line++) keep(r.lineSec(line));
    },
    search(r) {
      for (const q of QUERIES) keep(r.searchEntries(q).length);
    },
  };

  const record = '62202100002100012345678      0000245075EMP0001        ALICE JOHNSON           0021000020000001';
  const small = {
    formatMoney: (i) => ach.formatMoney(i * 137),
    maskAccount: (i) => ach.maskAccount(`00${i}4567890`),
    parseYYMMDD: (i) => ach.parseYYMMDD(`26${String(1 + (i % 12)).padStart(2, '0')}15`),
    isValidRouting: (i) => ach.isValidRouting(i % 2 ? '021000021' : '021000022'),
    layoutForLine: () => layouts.layoutForLine(record, 'PPD'),
    extract: () => layouts.extract(record, layouts.ENTRY_DETAIL),
  };

  const samples = Object.fromEntries([...Object.keys(reads), ...Object.keys(small)].map((k) => [k, []]));
  let counts = null;
  for (let rep = 0; rep <= repeats; rep++) {
    const r = ach.analyzeAch(text, day);
    counts ??= { lines: r.lineCount, batches: r.batches.length, entries: r.summary.entryCount, issues: r.issues.length };
    for (const [name, read] of Object.entries(reads)) {
      const ms = time(() => read(r));
      if (rep > 0) samples[name].push(ms);
    }
    r.release();
    for (const [name, call] of Object.entries(small)) {
      const ms = time(() => {
        for (let i = 0; i < SMALL_CALLS; i++) keep(call(i));
      });
      if (rep > 0) samples[name].push(ms);
    }
  }
  const ms = Object.fromEntries(Object.entries(samples).map(([k, v]) => [k, round(median(v))]));
  return { root: fileURLToPath(root), file, ...counts, lineCalls: LINE_CALLS, smallCalls: SMALL_CALLS, repeats, ms, sink };
}

// ---- Two page roots in turn ---------------------------------------------------------

function pair(otherRoot, file, rounds, repeats) {
  const self = fileURLToPath(import.meta.url);
  const here = fileURLToPath(new URL('../src', import.meta.url));
  const run = (root) => JSON.parse(execFileSync(process.execPath, [self, file, String(repeats), root], {
    encoding: 'utf8', maxBuffer: 1 << 20,
  }));
  const loadBefore = load();
  const runs = { before: [], after: [] };
  for (let i = 0; i < rounds; i++) {
    runs.before.push(run(otherRoot));
    runs.after.push(run(here));
  }
  const figures = {};
  for (const name of Object.keys(runs.after[0].ms)) {
    const before = median(runs.before.map((r) => r.ms[name]));
    const after = median(runs.after.map((r) => r.ms[name]));
    figures[name] = { before, after, ratio: round(after / before) };
  }
  const { lines, batches, entries, issues, lineCalls, smallCalls } = runs.after[0];
  return {
    before: resolve(otherRoot), after: here, file, lines, batches, entries, issues, lineCalls, smallCalls, rounds,
    repeats, loadavg: { start: loadBefore, end: load() }, ms: figures,
  };
}

const args = process.argv.slice(2);
if (args[0] === '--pair') {
  const [, otherRoot, file, roundsArg, repeatArg] = args;
  if (!otherRoot || !file) usage();
  console.log(JSON.stringify(pair(otherRoot, file, Math.max(1, Number(roundsArg) || 5), Math.max(1, Number(repeatArg) || 5))));
} else {
  const [file, repeatArg, rootArg] = args;
  if (!file) usage();
  console.log(JSON.stringify(await measure(file, Math.max(1, Number(repeatArg) || 5), rootArg)));
}
