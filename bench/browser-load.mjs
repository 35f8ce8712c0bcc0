// Opens an ACH file in the page in headless Chromium as a user does (the file
// input behind the Open button) and measures the whole load: from the choice
// of the file until the inspector has been drawn and painted, then what the
// tab holds in memory. Every repeat runs in a fresh browser, so that each peak
// is its own load's. Prints one markdown table.
//   node bench/browser-load.mjs <file.ach> [repeats=3]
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
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { loadavg } from 'node:os';
import { basename, resolve } from 'node:path';
import { launchBrowser, openApp, startServer } from '../tests/e2e/harness.mjs';

const [fileArg, repeatsArg] = process.argv.slice(2);
if (!fileArg) {
  console.error('usage: node bench/browser-load.mjs <file.ach> [repeats=3]');
  process.exit(2);
}
const file = resolve(fileArg);
const name = basename(file);
const size = statSync(file).size;
const repeats = Math.max(1, Number(repeatsArg) || 3);
const LOAD_TIMEOUT_MS = 600_000;

// The processes below this one (the browser playwright started and its children).
function descendants(root) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      // The command name may hold spaces and parentheses: the parent id follows the last ')'.
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch {
      // the process ended while we looked
    }
  }
  const out = [];
  for (let queue = [root]; queue.length;) {
    for (const pid of children.get(queue.shift()) ?? []) {
      out.push(pid);
      queue.push(pid);
    }
  }
  return out;
}

function statusKb(pid, field) {
  const m = readFileSync(`/proc/${pid}/status`, 'utf8').match(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm'));
  return m ? Number(m[1]) : 0;
}

// VmRSS and VmHWM of the largest page renderer this process started.
function rendererMemory() {
  const renderers = [];
  for (const pid of descendants(process.pid)) {
    try {
      const cmd = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      if (cmd.includes('--type=renderer') && !/--(top-chrome-webui|extension-process)/.test(cmd)) {
        renderers.push({ pid, rssKb: statusKb(pid, 'VmRSS'), hwmKb: statusKb(pid, 'VmHWM') });
      }
    } catch {
      // the process ended while we looked
    }
  }
  renderers.sort((a, b) => b.rssKb - a.rssKb);
  return renderers[0];
}

async function jsHeapUsed(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  return metrics.find((m) => m.name === 'JSHeapUsedSize').value;
}

// Stamps the moments of one load in the page: the change event (a window
// listener in the capture phase runs before the page's own), the busy sign's
// "Checking" label, and the paint after the inspector is drawn. Toasts are kept.
function watchLoad(fileName) {
  const t = { change: 0, checking: 0, drawn: 0, seen: false, toasts: [] };
  window.loadBench = t;
  window.addEventListener('change', (e) => {
    if (e.target.id === 'fileInput' && !t.change) t.change = performance.now();
  }, { capture: true });
  const title = document.getElementById('fileName');
  new MutationObserver((records) => {
    for (const r of records) {
      for (const n of r.addedNodes) if (n.classList?.contains('toast')) t.toasts.push(n.textContent);
    }
    const busy = document.getElementById('busy');
    const label = busy?.querySelector('.busy-label')?.textContent ?? '';
    if (!t.checking && busy && !busy.hidden && label.startsWith('Checking')) t.checking = performance.now();
    if (!t.seen && t.change && busy?.hidden && title.textContent.startsWith(`${fileName} · `)) {
      t.seen = true;
      // A timer set now runs once the frame with the drawn inspector has been painted.
      requestAnimationFrame(() => setTimeout(() => { t.drawn = performance.now(); }, 0));
    }
  }).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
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
    await page.setInputFiles('#fileInput', file);
    const handle = await page.waitForFunction(() => {
      const t = window.loadBench;
      const failed = t.toasts.find((s) => /^(Could not|File is larger)/.test(s));
      return failed ? { failed } : t.drawn > 0;
    }, null, { polling: 100, timeout: LOAD_TIMEOUT_MS });
    const outcome = await handle.jsonValue();
    if (outcome.failed) throw new Error(`the page did not load ${name}: ${outcome.failed}`);
    const nodeMs = performance.now() - t0;
    const renderer = rendererMemory();
    const heapAfterLoad = await jsHeapUsed(cdp);
    await cdp.send('HeapProfiler.collectGarbage');
    const heapAfterGc = await jsHeapUsed(cdp);
    const inPage = await page.evaluate(async () => {
      const t = window.loadBench;
      const { core } = await import('./core/wasm-loader.js');
      const { workspace } = await import('./app/workspace.js');
      const s = workspace.analysis.summary;
      return {
        loadMs: t.drawn - t.change,
        readMs: t.checking ? t.checking - t.change : NaN,
        analysisMs: Number(document.getElementById('fileName').textContent.match(/checked in (\d+) ms/)?.[1]),
        wasmHeap: core.HEAPU8.length,
        records: workspace.analysis.lineCount,
        status: s.status, errors: s.errors, warnings: s.warnings,
        toasts: t.toasts,
      };
    });
    if (page.errors.length) console.error(`page errors: ${page.errors.join(' | ')}`);
    return { ...inPage, nodeMs, heapAfterLoad, heapAfterGc, renderer };
  } finally {
    await browser.close();
  }
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const mib = (bytes) => (bytes / 2 ** 20).toFixed(0);
const ms = (x) => (Number.isFinite(x) ? x.toFixed(0) : '–');
const load = () => loadavg().map((x) => x.toFixed(2)).join(' ');

const server = await startServer();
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
console.log('| run | load (ms) | reading (ms) | analysis (ms) | JS heap after load / after GC (MiB) '
  + '| wasm heap (MiB) | renderer RSS / peak RSS (MiB) |');
console.log('|---|---:|---:|---:|---:|---:|---:|');
const row = (label, r) => console.log(`| ${label} | ${ms(r.loadMs)} | ${ms(r.readMs)} | ${ms(r.analysisMs)} `
  + `| ${mib(r.heapAfterLoad)} / ${mib(r.heapAfterGc)} | ${mib(r.wasmHeap)} `
  + `| ${mib(r.renderer.rssKb * 1024)} / ${mib(r.renderer.hwmKb * 1024)} |`);
runs.forEach((r, i) => row(String(i + 1), r));
const pick = (f) => median(runs.map(f));
const loads = runs.map((r) => r.loadMs);
console.log(`| best / median | ${ms(Math.min(...loads))} / ${ms(median(loads))} `
  + `| ${ms(Math.min(...runs.map((r) => r.readMs)))} / ${ms(pick((r) => r.readMs))} `
  + `| ${ms(Math.min(...runs.map((r) => r.analysisMs)))} / ${ms(pick((r) => r.analysisMs))} `
  + `| median ${mib(pick((r) => r.heapAfterLoad))} / ${mib(pick((r) => r.heapAfterGc))} `
  + `| median ${mib(pick((r) => r.wasmHeap))} `
  + `| median ${mib(pick((r) => r.renderer.rssKb) * 1024)} / ${mib(pick((r) => r.renderer.hwmKb) * 1024)} |`);
console.log(`\nload as seen from node (setInputFiles to the paint seen, 100 ms polling): `
  + `${runs.map((r) => ms(r.nodeMs)).join(', ')} ms`);
const toasts = [...new Set(runs.flatMap((r) => r.toasts))];
if (toasts.length) console.log(`toasts shown: ${toasts.map((s) => JSON.stringify(s)).join(', ')}`);
