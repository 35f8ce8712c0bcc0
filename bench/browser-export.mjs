// Exports a large ACH file from the page in headless Chromium as a user does
// (the export menu; the browser's save dialog and its writable stream, and the
// download road) and measures each export's speed and memory. Prints one
// markdown table.
//   node bench/browser-export.mjs <file.ach> [kinds=entries,pain001] [--roads picker,download] [--unmasked]
//                                 [--keep <dir>] [--root <page root>]
// (--unmasked switches "Mask accounts" off first; --keep copies each download
// into <dir>, so that two builds' outputs can be compared byte for byte;
// --root serves another copy of the page, by default the page root src/.)
//
// The file is opened once through the Open button's input; then each kind is
// exported in turn from the menu, once on each road, in the same page.
// Headless Chromium cancels its save dialog (showSaveFilePicker) at once, so
// on the "picker" road the dialog is stood in for by a file of the origin's
// private file system, which the same writable stream writes to the disk
// under the profile; the "download" road is the page without the dialog.
// page:      the click on the menu item until the busy sign went down (the
//            download has been handed to the browser), page clock
// download:  the click until the browser has written the whole file (node's
//            clock: playwright's download finished); on the picker road the
//            page's time already includes it (the stream closed: the file
//            written in place)
// MB/s:      the download's size (10^6 bytes) over each time
// progress:  how many different percentages the busy sign showed
// memory:    the peak resident size (VmHWM) of the page's renderer and of the
//            browser's own process during the export alone (both peaks are
//            reset through /proc/<pid>/clear_refs before it starts), and the
//            core's linear memory (it never shrinks: its high-water mark)
import { createHash } from 'node:crypto';
import { copyFileSync, createReadStream, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { basename, join, resolve } from 'node:path';
import { launchBrowser, openApp, startServer } from '../tests/e2e/harness.mjs';
import { descendants, statusKb } from './browser-proc.mjs';

const args = process.argv.slice(2);
const unmasked = args.includes('--unmasked');
const keepAt = args.indexOf('--keep');
const keep = keepAt >= 0 ? resolve(args.splice(keepAt, 2)[1]) : null;
const roadsAt = args.indexOf('--roads');
const roads = roadsAt >= 0 ? args.splice(roadsAt, 2)[1].split(',') : ['picker', 'download'];
const rootAt = args.indexOf('--root');
const root = rootAt >= 0 ? resolve(args.splice(rootAt, 2)[1]) : undefined;
const [fileArg, kindsArg] = args.filter((a) => !a.startsWith('--'));
if (!fileArg) {
  console.error('usage: node bench/browser-export.mjs <file.ach> [kinds=entries,pain001] [--unmasked] [--keep <dir>] '
    + '[--root <page root>]');
  process.exit(2);
}
const file = resolve(fileArg);
const name = basename(file);
const size = statSync(file).size;
const kinds = (kindsArg || 'entries,pain001').split(',');
const TIMEOUT_MS = 1_800_000;

const mib = (bytes) => (bytes / 2 ** 20).toFixed(0);
const ms = (x) => (Number.isFinite(x) ? x.toFixed(0) : '–');
const mbs = (bytes, t) => (bytes / 1e6 / (t / 1000)).toFixed(0);
const load = () => loadavg().map((x) => x.toFixed(2)).join(' ');

// ---- Chromium's processes, from /proc --------------------------------------------

// { renderer, browser }: the pid of the largest page renderer and of the browser's own process.
function chromiumPids() {
  let renderer = null;
  let browser = null;
  for (const pid of descendants(process.pid)) {
    try {
      const cmd = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      if (!/chrom/i.test(cmd.split('\0')[0])) continue;
      if (!cmd.includes('--type=')) browser ??= pid;
      else if (cmd.includes('--type=renderer') && !/--(top-chrome-webui|extension-process)/.test(cmd)) {
        if (!renderer || statusKb(pid, 'VmRSS') > statusKb(renderer, 'VmRSS')) renderer = pid;
      }
    } catch {
      // the process ended while we looked
    }
  }
  return { renderer, browser };
}

// Writing 5 to clear_refs resets the process's peak resident size to its present size.
const resetPeak = (pid) => writeFileSync(`/proc/${pid}/clear_refs`, '5');

function sha256(path) {
  return new Promise((ok, fail) => {
    const h = createHash('sha256');
    createReadStream(path).on('data', (d) => h.update(d)).on('end', () => ok(h.digest('hex'))).on('error', fail);
  });
}

// ---- Timing in the page -----------------------------------------------------------

// Stamps one export at a time: the click on its menu item (a capture listener,
// before the page's own), the busy sign going down, and every percentage it showed.
function installWatch() {
  const t = { start: 0, shown: false, end: 0, percents: new Set(), toasts: [] };
  window.exportBench = t;
  document.addEventListener('click', (e) => {
    if (!e.target.closest?.('#exportList [data-export]')) return;
    t.start = performance.now();
    t.shown = false;
    t.end = 0;
    t.percents = new Set();
  }, { capture: true });
  new MutationObserver((records) => {
    for (const r of records) {
      for (const n of r.addedNodes) if (n.classList?.contains('toast')) t.toasts.push(n.textContent);
    }
    const busy = document.getElementById('busy');
    if (!t.start || t.end || !busy) return;
    if (!busy.hidden) {
      t.shown = true;
      const box = busy.querySelector('.busy-progress');
      if (!box.hidden) t.percents.add(box.querySelector('.busy-percent').textContent);
    } else if (t.shown) t.end = performance.now();
  }).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
}

// The save dialog stood in for (see the top): the suggested name's file in the
// origin's private file system.
function standInPicker() {
  window.showSaveFilePicker = async ({ suggestedName }) =>
    (await navigator.storage.getDirectory()).getFileHandle(suggestedName, { create: true });
}

// The largest file under `dir` (the private file system's files on disk).
function largestFile(dir) {
  let best = null;
  for (const entry of readdirSync(dir, { withFileTypes: true, recursive: true })) {
    if (!entry.isFile()) continue;
    const path = join(entry.parentPath ?? entry.path, entry.name);
    const size = statSync(path).size;
    if (!best || size > best.size) best = { path, size };
  }
  return best;
}

async function openFile(page) {
  await page.setInputFiles('#fileInput', file);
  await page.waitForFunction((n) => document.getElementById('fileName').textContent.startsWith(`${n} · `)
    && document.getElementById('busy')?.hidden, name, { polling: 100, timeout: TIMEOUT_MS });
}

const wasmHeap = (page) => page.evaluate(async () => (await import('./core/wasm-loader.js')).core.HEAPU8.length);

async function exportPicked(page, kind, profile) {
  const pids = chromiumPids();
  resetPeak(pids.renderer);
  resetPeak(pids.browser);
  await page.evaluate(standInPicker);
  await page.evaluate(() => { window.exportBench.toasts = []; });
  await page.click('#exportBtn');
  await page.click(`#exportList [data-export="${kind}"]`);
  const inPage = await (await page.waitForFunction(() => {
    const t = window.exportBench;
    return t.end > 0 && { ms: t.end - t.start, percents: t.percents.size, toasts: t.toasts };
  }, null, { polling: 50, timeout: TIMEOUT_MS })).jsonValue();
  const failed = inPage.toasts.find((s) => s.startsWith('Export failed'));
  if (failed) throw new Error(`${kind}: ${failed}`);
  const renderer = statusKb(pids.renderer, 'VmHWM') * 1024;
  const browser = statusKb(pids.browser, 'VmHWM') * 1024;
  const written = largestFile(join(profile, 'Default', 'File System'));
  const saved = inPage.toasts.find((s) => s.startsWith('Saved '))?.slice('Saved '.length) ?? '?';
  if (keep) copyFileSync(written.path, join(keep, `picker-${saved}`));
  const row = { kind, road: 'picker', name: saved, bytes: written.size, digest: await sha256(written.path),
    downloadMs: NaN, ...inPage, renderer, browser, wasm: await wasmHeap(page) };
  await page.evaluate(async (n) => {
    await (await navigator.storage.getDirectory()).removeEntry(n);
    delete window.showSaveFilePicker;
  }, saved);
  return row;
}

async function exportOne(page, kind) {
  const pids = chromiumPids();
  resetPeak(pids.renderer);
  resetPeak(pids.browser);
  await page.evaluate(() => { window.exportBench.toasts = []; });
  await page.click('#exportBtn');
  const t0 = performance.now();
  const failed = page.waitForFunction(() => window.exportBench.toasts.find((s) => s.startsWith('Export failed')),
    null, { polling: 200, timeout: TIMEOUT_MS }).then(async (h) => { throw new Error(`${kind}: ${await h.jsonValue()}`); });
  const [download] = await Promise.race([
    Promise.all([page.waitForEvent('download', { timeout: TIMEOUT_MS }), page.click(`#exportList [data-export="${kind}"]`)]),
    failed,
  ]);
  failed.catch(() => {});
  const path = await download.path();
  const downloadMs = performance.now() - t0;
  const inPage = await (await page.waitForFunction(() => {
    const t = window.exportBench;
    return t.end > 0 && { ms: t.end - t.start, percents: t.percents.size, toasts: t.toasts };
  }, null, { polling: 50, timeout: TIMEOUT_MS })).jsonValue();
  const renderer = statusKb(pids.renderer, 'VmHWM') * 1024;
  const browser = statusKb(pids.browser, 'VmHWM') * 1024;
  const bytes = statSync(path).size;
  if (keep) copyFileSync(path, join(keep, download.suggestedFilename()));
  return { kind, road: 'download', name: download.suggestedFilename(), bytes, digest: await sha256(path), downloadMs, ...inPage,
    renderer, browser, wasm: await wasmHeap(page) };
}

const server = await startServer(root ? { root } : {});
const loadBefore = load();
const rows = [];
let loaded;
try {
  const browser = await launchBrowser();
  try {
    const page = await openApp(browser, server);
    page.setDefaultTimeout(TIMEOUT_MS);
    await page.evaluate(installWatch);
    if (unmasked) await page.uncheck('#maskToggle');
    await openFile(page);
    const pids = chromiumPids();
    loaded = { renderer: statusKb(pids.renderer, 'VmRSS') * 1024, browser: statusKb(pids.browser, 'VmRSS') * 1024, wasm: await wasmHeap(page) };
    for (const kind of kinds) {
      for (const road of roads) {
        rows.push(road === 'picker' ? await exportPicked(page, kind, browser.profile) : await exportOne(page, kind));
        console.error(`${kind}, ${road}: ${ms(rows.at(-1).ms)} ms in the page`);
      }
    }
    if (page.errors.length) console.error(`page errors: ${page.errors.join(' | ')}`);
  } finally {
    await browser.close();
  }
} finally {
  await server.close();
}

console.log(`${name}: ${(size / 2 ** 20).toFixed(1)} MiB; accounts ${unmasked ? 'unmasked' : 'masked'}; `
  + `load average ${loadBefore} before, ${load()} after\n`);
console.log(`after the load: renderer RSS ${mib(loaded.renderer)} MiB, browser process RSS ${mib(loaded.browser)} MiB, `
  + `wasm heap ${mib(loaded.wasm)} MiB\n`);
console.log('| export | road | size (MB) | page (ms) | MB/s | download written (ms) | MB/s | progress steps '
  + '| renderer peak (MiB) | browser process peak (MiB) | wasm heap (MiB) | SHA-256 (first 12) |');
console.log('|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|');
for (const r of rows) {
  console.log(`| ${r.name} | ${r.road} | ${(r.bytes / 1e6).toFixed(0)} | ${ms(r.ms)} | ${mbs(r.bytes, r.ms)} | ${ms(r.downloadMs)} `
    + `| ${mbs(r.bytes, r.downloadMs)} | ${r.percents} | ${mib(r.renderer)} | ${mib(r.browser)} | ${mib(r.wasm)} `
    + `| ${r.digest.slice(0, 12)} |`);
}
const toasts = [...new Set(rows.flatMap((r) => r.toasts))];
if (toasts.length) console.log(`\ntoasts shown: ${toasts.map((s) => JSON.stringify(s)).join(', ')}`);
