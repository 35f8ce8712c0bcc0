// Opens an ACH file in the page in headless Chromium as a user does (the file
// input behind the Open button) and measures the whole load: from the choice
// of the file until the inspector has been drawn and painted, then what the
// tab holds in memory. Every repeat runs in a fresh browser, so that each peak
// is its own load's. Prints one markdown table.
//   node bench/browser-load.mjs <file.ach> [repeats=3] [--root <page root>] [--settle <seconds>]
// (--settle: the page is left that long after its start before the file is chosen)
// (--root serves another copy of the page, so that two builds can be measured
// side by side; by default the page root src/.)
//
// load:      the input's change event until the first paint after the busy
//            sign went down with the file's name in the title (page clock)
// reading:   of that, reading the bytes, until the sign says "Checking …"
// analysis:  the analysis time the page itself reports ("checked in N ms");
//            each load is the fresh page's first analysis, slower than later
//            ones in the same page (and than node's best-of-N figures)
// JS heap:   V8's used heap of the page (CDP Performance.getMetrics,
//            JSHeapUsedSize) right after the load, and after a forced full GC;
//            the wasm memory is not part of it
// wasm heap: the size of the core module's linear memory (it never shrinks,
//            so it is the module's high-water mark)
// renderer:  VmRSS after the load and VmHWM (peak resident size over the
//            process's life, so the load's peak) of the page's renderer process,
//            from /proc: the largest page renderer (not the browser's own
//            interface or an extension) among this process's descendants
// F:         the floor, measured in the same page after the load: the warm
//            analysis of the file's bytes (the best of two, after the loaded
//            analysis was released, so its memory is reused) plus one first
//            write of as many bytes into fresh memory (a copy into a new
//            buffer); load / F is the ratio the load is held to
import { statSync } from 'node:fs';
import { loadavg } from 'node:os';
import { basename, resolve } from 'node:path';
import { launchBrowser, openApp, startServer } from '../tests/e2e/harness.mjs';
import { largestProcess, loadEnded, loadOutcome, measureFloor, printRuns, watchLoad } from './load-probe.mjs';

const args = process.argv.slice(2);
const settleAt = args.indexOf('--settle');
const settleMs = settleAt >= 0 ? Number(args.splice(settleAt, 2)[1]) * 1000 : 0;
const rootAt = args.indexOf('--root');
const root = rootAt >= 0 ? resolve(args.splice(rootAt, 2)[1]) : undefined;
const [fileArg, repeatsArg] = args;
if (!fileArg) {
  console.error('usage: node bench/browser-load.mjs <file.ach> [repeats=3] [--root <page root>]');
  process.exit(2);
}
const file = resolve(fileArg);
const name = basename(file);
const size = statSync(file).size;
const repeats = Math.max(1, Number(repeatsArg) || 3);
const LOAD_TIMEOUT_MS = 600_000;

// VmRSS and VmHWM of the largest page renderer this process started (not the
// browser's own interface or an extension).
const rendererMemory = () => largestProcess((cmd) => cmd.includes('--type=renderer')
  && !/--(top-chrome-webui|extension-process)/.test(cmd));

async function jsHeapUsed(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  return metrics.find((m) => m.name === 'JSHeapUsedSize').value;
}

async function measureOnce(server) {
  const browser = await launchBrowser();
  try {
    const page = await openApp(browser, server);
    page.setDefaultTimeout(LOAD_TIMEOUT_MS);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Performance.enable');
    await page.evaluate(watchLoad, name);
    const t0 = performance.now();
    if (settleMs) await new Promise((ok) => { setTimeout(ok, settleMs); });
    await page.setInputFiles('#fileInput', file);
    const handle = await page.waitForFunction(loadEnded, null, { polling: 100, timeout: LOAD_TIMEOUT_MS });
    const outcome = await handle.jsonValue();
    if (outcome.failed) throw new Error(`the page did not load ${name}: ${outcome.failed}`);
    const nodeMs = performance.now() - t0;
    const renderer = rendererMemory();
    const heapAfterLoad = await jsHeapUsed(cdp);
    await cdp.send('HeapProfiler.collectGarbage');
    const heapAfterGc = await jsHeapUsed(cdp);
    const inPage = await page.evaluate(loadOutcome);
    const floor = await page.evaluate(measureFloor);
    if (page.errors.length) console.error(`page errors: ${page.errors.join(' | ')}`);
    return { ...inPage, ...floor, nodeMs, heapAfterLoad, heapAfterGc, process: renderer };
  } finally {
    await browser.close();
  }
}

const ms = (x) => (Number.isFinite(x) ? x.toFixed(0) : '–');
const load = () => loadavg().map((x) => x.toFixed(2)).join(' ');

const server = await startServer(root ? { root } : {});
const loadBefore = load();
const runs = [];
try {
  for (let i = 0; i < repeats; i++) runs.push(await measureOnce(server));
} finally {
  await server.close();
}

const r0 = runs[0];
console.log(`${name}: ${(size / 2 ** 20).toFixed(1)} MiB, ${r0.records.toLocaleString('en-US')} records, `
  + `status ${r0.status} (${r0.errors} errors, ${r0.warnings} warnings); ${repeats} loads, each in a fresh browser; `
  + `load average ${loadBefore} before, ${load()} after\n`);
printRuns(runs, 'renderer');
console.log(`\nload as seen from node (setInputFiles to the paint seen, 100 ms polling): `
  + `${runs.map((r) => ms(r.nodeMs)).join(', ')} ms`);
const toasts = [...new Set(runs.flatMap((r) => r.toasts))];
if (toasts.length) console.log(`toasts shown: ${toasts.map((s) => JSON.stringify(s)).join(', ')}`);
