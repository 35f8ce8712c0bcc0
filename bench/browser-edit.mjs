// Changes a large ACH file in the page in headless Chromium as a user does and
// measures each change against its floor measured in the same run. Prints
// markdown tables.
//   node bench/browser-edit.mjs <file.ach> [edit|repair] [edits=25] [--root <page root>]
// (--root serves another copy of the page, by default the page root src/.)
//
// F (the floor), in a fresh browser of its own: the warm analysis of the file
// (analyzeAchBytes a second time in the page, the first released) plus one
// first write of as many bytes into fresh memory (a copy of the file's bytes
// into a new buffer of its size).
//
// edit: the file is opened through the Open button's input, then `edits`
// record-detail saves (a Receiver Name typed, Enter) on entries spread over the
// file, with an Undo after every fifth; each is timed in the page from the key
// press (or the click on Undo) until the paint after its toast. The
// renderer's memory is read after the load and after the last change; then the
// rest of the history is undone and the text compared with the file's bytes.
// repair: the file is opened, then the banner's Auto-fix button is clicked,
// timed from the click until the paint after the "Fixed:" toast, then undone.
//
// For every change: busy, from the action until the busy sign was put up.
// Memory: the renderer's VmRSS and VmHWM (bench/browser-proc.mjs) and the
// core's linear memory (it never shrinks: its high-water mark).
import { createHash } from 'node:crypto';
import { readFileSync, statSync } from 'node:fs';
import { loadavg } from 'node:os';
import { basename, resolve } from 'node:path';
import { launchBrowser, openApp, startServer } from '../tests/e2e/harness.mjs';
import { rendererMemory } from './browser-proc.mjs';

const args = process.argv.slice(2);
const rootAt = args.indexOf('--root');
const root = rootAt >= 0 ? resolve(args.splice(rootAt, 2)[1]) : undefined;
const [fileArg, modeArg, editsArg] = args;
if (!fileArg) {
  console.error('usage: node bench/browser-edit.mjs <file.ach> [edit|repair] [edits=25] [--root <page root>]');
  process.exit(2);
}
const file = resolve(fileArg);
const name = basename(file);
const size = statSync(file).size;
const mode = modeArg || 'edit';
const edits = Math.max(1, Number(editsArg) || 25);
const UNDO_EVERY = 5;
const TIMEOUT_MS = 900_000;
const FILE_ROUTE = '/bench-file.ach';

const mib = (bytes) => (bytes / 2 ** 20).toFixed(0);
const ms = (x) => (Number.isFinite(x) ? x.toFixed(0) : '–');
const load = () => loadavg().map((x) => x.toFixed(2)).join(' ');
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

// ---- The floor -------------------------------------------------------------------

async function measureFloor(server) {
  const browser = await launchBrowser();
  try {
    const page = await openApp(browser, server);
    return await page.evaluate(async (route) => {
      const { analyzeAchBytes } = await import('./core/ach.js');
      const bytes = new Uint8Array(await (await fetch(route)).arrayBuffer());
      const t0 = performance.now();
      const fresh = new Uint8Array(bytes.length);
      fresh.set(bytes);
      const touch = performance.now() - t0;
      analyzeAchBytes(bytes, new Date()).release();
      let warm = Infinity;
      for (let i = 0; i < 2; i++) {
        const t1 = performance.now();
        const r = analyzeAchBytes(bytes, new Date());
        warm = Math.min(warm, performance.now() - t1);
        r.release();
      }
      return { touch, warm, F: touch + warm, kept: fresh.length };
    }, FILE_ROUTE);
  } finally {
    await browser.close();
  }
}

// ---- Timing in the page ----------------------------------------------------------

// Stamps one action at a time: its start (a capture listener on the key press or
// the click, which runs before the page's own), the moment the busy sign was put
// up, and the paint after the toast that ends it. Toasts are kept.
function installWatch() {
  const t = { start: 0, busyAt: 0, end: 0, expect: null, toasts: [] };
  window.editBench = t;
  const begin = () => {
    t.start = performance.now();
    t.busyAt = 0;
    t.end = 0;
  };
  document.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && e.target.matches?.('.raw-edit-inp')) begin();
  }, { capture: true });
  document.addEventListener('click', (e) => {
    if (e.target.closest?.('#undoBtn, #autoFixBtn')) begin();
  }, { capture: true });
  new MutationObserver((records) => {
    const busy = document.getElementById('busy');
    if (t.start && !t.busyAt && busy && !busy.hidden) t.busyAt = performance.now();
    for (const r of records) {
      for (const n of r.addedNodes) {
        if (!n.classList?.contains('toast')) continue;
        t.toasts.push(n.textContent);
        if (t.start && !t.end && t.expect && n.textContent.startsWith(t.expect)) {
          requestAnimationFrame(() => setTimeout(() => { t.end = performance.now(); }, 0));
        }
      }
    }
  }).observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['hidden'] });
}

async function expectToast(page, prefix) {
  await page.evaluate((p) => { window.editBench.expect = p; }, prefix);
}

// Waits for the action's end; { ms, busyMs }.
async function finished(page) {
  const handle = await page.waitForFunction(() => {
    const t = window.editBench;
    const failed = t.toasts.find((s) => /^Could not/.test(s));
    return failed ? { failed } : (t.end > 0 && { ms: t.end - t.start, busyMs: t.busyAt ? t.busyAt - t.start : NaN });
  }, null, { polling: 50, timeout: TIMEOUT_MS });
  const out = await handle.jsonValue();
  if (out.failed) throw new Error(`the page refused: ${out.failed}`);
  return out;
}

async function openFile(page) {
  await page.setInputFiles('#fileInput', file);
  await page.waitForFunction((n) => document.getElementById('fileName').textContent.startsWith(`${n} · `)
    && document.getElementById('busy')?.hidden, name, { polling: 100, timeout: TIMEOUT_MS });
}

async function memory(page) {
  const wasm = await page.evaluate(async () => (await import('./core/wasm-loader.js')).core.HEAPU8.length);
  return { wasm, renderer: rendererMemory() };
}

// The loaded text's SHA-256 in the page (read once, after the memory was measured).
function pageDigest(page) {
  return page.evaluate(async () => {
    const { workspace } = await import('./app/state/workspace.js');
    const content = workspace.analysis.content();
    const bytes = typeof content === 'string' ? new TextEncoder().encode(content) : content;
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
  });
}

// ---- The record detail's save ------------------------------------------------------

// An Entry Detail at or after `ln`.
function entryLine(page, ln) {
  return page.evaluate(async (from) => {
    const { workspace } = await import('./app/state/workspace.js');
    const { lines } = workspace.analysis;
    for (let i = from; i <= lines.length; i++) if (lines.get(i - 1).startsWith('6')) return i;
    return 0;
  }, ln);
}

async function saveOne(page, k, lineCount) {
  const ln = await entryLine(page, Math.max(3, Math.floor((lineCount - 20) * (k / (edits + 1)))));
  await page.evaluate(async (l) => (await import('./app/navigation.js')).ask('goToLine', l), ln);
  const input = '#rawDetail .raw-edit-inp[data-start="55"]';
  await page.waitForSelector(input);
  await page.fill(input, `EDITED ${k}`);
  await expectToast(page, `Updated line ${ln} `);
  await page.press(input, 'Enter');
  return { what: `save ${k} (line ${ln})`, ...(await finished(page)) };
}

async function undoOne(page, label) {
  await expectToast(page, 'Undid last change');
  await page.click('#undoBtn');
  return { what: label, ...(await finished(page)) };
}

async function runEdits(page) {
  const lineCount = await page.evaluate(async () => (await import('./app/state/workspace.js')).workspace.analysis.lineCount);
  const steps = [];
  let held = 0;
  for (let k = 1; k <= edits; k++) {
    steps.push(await saveOne(page, k, lineCount));
    held += 1;
    if (k % UNDO_EVERY === 0) {
      steps.push(await undoOne(page, `undo after save ${k}`));
      held -= 1;
    }
  }
  return { steps, held };
}

async function undoAll(page, held) {
  const steps = [];
  for (let i = 0; i < held && await page.evaluate(() => !document.getElementById('undoBtn').disabled); i++) {
    steps.push(await undoOne(page, `undo ${i + 1}`));
  }
  return steps;
}

// ---- The repair ---------------------------------------------------------------------

async function runRepair(page) {
  await page.waitForSelector('#autoFixBtn');
  await expectToast(page, 'Fixed:');
  await page.click('#autoFixBtn');
  const steps = [{ what: 'repair', ...(await finished(page)) }];
  return { steps, held: 1 };
}

// ---- The run ------------------------------------------------------------------------

const server = await startServer({ root, routes: { [FILE_ROUTE]: file } });
const loadBefore = load();
let floor;
let result;
try {
  floor = await measureFloor(server);
  const browser = await launchBrowser();
  try {
    const page = await openApp(browser, server);
    page.setDefaultTimeout(TIMEOUT_MS);
    await page.evaluate(installWatch);
    const empty = await memory(page);
    await openFile(page);
    const loaded = await memory(page);
    const { steps, held } = mode === 'repair' ? await runRepair(page) : await runEdits(page);
    const changed = await memory(page);
    const undone = await undoAll(page, held);
    const digest = await pageDigest(page);
    result = { empty, loaded, steps, changed, undone, exact: digest === createHash('sha256').update(readFileSync(file)).digest('hex') };
    if (page.errors.length) console.error(`page errors: ${page.errors.join(' | ')}`);
  } finally {
    await browser.close();
  }
} finally {
  await server.close();
}

const F = floor.F;
const ratio = (x) => `${(x / F).toFixed(2)} F`;
console.log(`${name}: ${(size / 2 ** 20).toFixed(1)} MiB; mode ${mode}; load average ${loadBefore} before, ${load()} after\n`);
console.log(`F = warm analysis ${ms(floor.warm)} ms + first write of ${mib(size)} MiB ${ms(floor.touch)} ms = ${ms(F)} ms\n`);
console.log('| step | time (ms) | in F | busy sign up after (ms) |');
console.log('|---|---:|---:|---:|');
for (const s of [...result.steps, ...result.undone]) console.log(`| ${s.what} | ${ms(s.ms)} | ${ratio(s.ms)} | ${ms(s.busyMs)} |`);
const saves = result.steps.filter((s) => s.what.startsWith('save'));
const undos = [...result.steps, ...result.undone].filter((s) => s.what.startsWith('undo'));
const first = (s) => (s ? `${ms(s.ms)} ms (${ratio(s.ms)})` : '–');
console.log(`\nfirst save ${first(saves[0])}, first undo ${first(undos[0])}`);
if (saves.length > 1) {
  const later = median(saves.slice(1).map((s) => s.ms));
  const undone = median(undos.map((s) => s.ms));
  console.log(`later saves: median ${ms(later)} ms (${ratio(later)}); undos: median ${ms(undone)} ms (${ratio(undone)})`);
}
const memRow = (label, m) => `| ${label} | ${mib(m.wasm)} | ${mib(m.renderer.rssKb * 1024)} | ${mib(m.renderer.hwmKb * 1024)} | ${(m.renderer.hwmKb * 1024 / size).toFixed(2)}x |`;
console.log('\n| moment | wasm heap (MiB) | renderer RSS (MiB) | renderer peak (MiB) | peak / file |');
console.log('|---|---:|---:|---:|---:|');
console.log(memRow('page started, nothing loaded', result.empty));
console.log(memRow('file loaded', result.loaded));
console.log(memRow(`after the ${mode === 'repair' ? 'repair' : `${edits} saves and their undos`}`, result.changed));
console.log(`\nevery change undone: the text ${result.exact ? 'equals' : 'DIFFERS FROM'} the file's bytes`);
