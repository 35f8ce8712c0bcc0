// What the load benchmarks share (bench/browser-load.mjs in Chromium,
// bench/window-load.mjs in the desktop window): the probes they run inside the
// page (each sent to the page as its source, so it uses nothing from this
// module's scope), and, in node, the memory of a process and the report.
import { readdirSync, readFileSync } from 'node:fs';

// Stamps the moments of one load in the page: the file chosen (the file
// input's change event, seen by a window listener in the capture phase before
// the page's own; in the desktop window's open dialog, the busy sign's
// "Reading" label, shown once the shell has opened the file, a few
// milliseconds after the dialog closed), the busy sign's "Checking" label, the
// inspector drawn (its title shown, the busy sign down) and the paint after
// it. Toasts are kept.
export function watchLoad(fileName) {
  const t = { change: 0, checking: 0, drawn: 0, seen: false, seenAt: 0, toasts: [] };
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
    if (!t.change && busy && !busy.hidden && label.startsWith(`Reading ${fileName}`)) t.change = performance.now();
    if (!t.checking && busy && !busy.hidden && label.startsWith('Checking')) t.checking = performance.now();
    if (!t.seen && t.change && busy?.hidden && title.textContent.startsWith(`${fileName} · `)) {
      t.seen = true;
      t.seenAt = performance.now();
      // A timer set now runs once the frame with the drawn inspector has been painted.
      requestAnimationFrame(() => setTimeout(() => { t.drawn = performance.now(); }, 0));
    }
  }).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
}

// Whether the load has ended: { failed } with the toast of a load that
// failed, true once the inspector has been painted, else false.
export function loadEnded() {
  const t = window.loadBench;
  const failed = t.toasts.find((s) => /^(Could not|File is larger)/.test(s));
  return failed ? { failed } : t.drawn > 0;
}

// The load's times and what the core holds after it.
export async function loadOutcome() {
  const t = window.loadBench;
  // The page's own modules: through its test hook where it has one (the desktop
  // window serves them joined into one file, so an import would make new ones).
  const { core, workspace } = window.testHook
    ?? { ...(await import('./core/wasm-loader.js')), ...(await import('./app/state/workspace.js')) };
  const s = workspace.analysis.summary;
  return {
    loadMs: t.drawn - t.change,
    paintMs: t.drawn - t.seenAt,
    readMs: t.checking ? t.checking - t.change : NaN,
    analysisMs: Number(document.getElementById('fileName').textContent.match(/checked in (\d+) ms/)?.[1]),
    wasmHeap: core.HEAPU8.length,
    records: workspace.analysis.lineCount,
    status: s.status, errors: s.errors, warnings: s.warnings,
    toasts: t.toasts,
  };
}

// The floor F in the page, after the load: one first write of the file's
// bytes into fresh memory of the core's module (memory it grows for, while
// the loaded analysis still holds its own), and the warm analysis of
// those bytes (the best of two, the loaded analysis released first, so that
// the core reuses its memory).
export async function measureFloor() {
  const { core, workspace, analyzeAchBytes, ChangedText } = window.testHook ?? {
    ...(await import('./core/wasm-loader.js')), ...(await import('./app/state/workspace.js')),
    ...(await import('./core/ach.js')), ...(await import('./core/changed-text.js')),
  };
  const bytes = workspace.analysis.content();
  if (!(bytes instanceof Uint8Array)) throw new Error('the file is not held as bytes');
  // A block that runs a whole heap's length past the heap's end, so that its
  // last bytes.length bytes lie beyond what the module has ever touched.
  const slack = core.HEAPU8.length;
  const block = core._malloc(slack + bytes.length) >>> 0;
  if (!block) throw new Error('no room for the first write');
  let t0 = performance.now();
  core.HEAPU8.set(bytes, block + slack);
  const touchMs = performance.now() - t0;
  core._free(block);
  workspace.load('empty.ach', ChangedText.ofString(''));
  let warmMs = Infinity;
  for (let i = 0; i < 2; i++) {
    t0 = performance.now();
    const r = analyzeAchBytes(bytes, new Date());
    warmMs = Math.min(warmMs, performance.now() - t0);
    r.release();
  }
  return { touchMs, warmMs, floorMs: touchMs + warmMs };
}

// ---- In node ---------------------------------------------------------------------------

// The processes below `root` (a browser this process started and its children).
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

// { pid, rssKb, hwmKb } (VmRSS, and VmHWM: the peak resident size over the
// process's life) of the largest process below this one whose command line
// `matches`.
export function largestProcess(matches) {
  const found = [];
  for (const pid of descendants(process.pid)) {
    try {
      if (matches(readFileSync(`/proc/${pid}/cmdline`, 'utf8'))) {
        found.push({ pid, rssKb: statusKb(pid, 'VmRSS'), hwmKb: statusKb(pid, 'VmHWM') });
      }
    } catch {
      // the process ended while we looked
    }
  }
  found.sort((a, b) => b.rssKb - a.rssKb);
  return found[0];
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const mib = (bytes) => (bytes / 2 ** 20).toFixed(0);
const ms = (x) => (Number.isFinite(x) ? x.toFixed(0) : '–');

// Prints one markdown table of the runs: each run's figures, then the best
// and the median. `memory` names the process whose resident sizes are shown.
export function printRuns(runs, memory) {
  console.log('| run | load (ms) | reading (ms) | analysis (ms) | F: warm analysis + first write (ms) | load / F '
    + `| JS heap after load / after GC (MiB) | wasm heap (MiB) | ${memory} RSS / peak RSS (MiB) |`);
  console.log('|---|---:|---:|---:|---:|---:|---:|---:|---:|');
  const heap = (r) => (r.heapAfterLoad === undefined ? '–' : `${mib(r.heapAfterLoad)} / ${mib(r.heapAfterGc)}`);
  const row = (label, r) => console.log(`| ${label} | ${ms(r.loadMs)} | ${ms(r.readMs)} | ${ms(r.analysisMs)} `
    + `| ${ms(r.floorMs)} = ${ms(r.warmMs)} + ${ms(r.touchMs)} | ${(r.loadMs / r.floorMs).toFixed(2)} `
    + `| ${heap(r)} | ${mib(r.wasmHeap)} `
    + `| ${mib(r.process.rssKb * 1024)} / ${mib(r.process.hwmKb * 1024)} |`);
  runs.forEach((r, i) => row(String(i + 1), r));
  const pick = (f) => median(runs.map(f));
  const best = (f) => Math.min(...runs.map(f));
  const heapMedian = runs[0].heapAfterLoad === undefined ? '–'
    : `median ${mib(pick((r) => r.heapAfterLoad))} / ${mib(pick((r) => r.heapAfterGc))}`;
  console.log(`| best / median | ${ms(best((r) => r.loadMs))} / ${ms(pick((r) => r.loadMs))} `
    + `| ${ms(best((r) => r.readMs))} / ${ms(pick((r) => r.readMs))} `
    + `| ${ms(best((r) => r.analysisMs))} / ${ms(pick((r) => r.analysisMs))} `
    + `| median ${ms(pick((r) => r.floorMs))} | median ${pick((r) => r.loadMs / r.floorMs).toFixed(2)} `
    + `| ${heapMedian} | median ${mib(pick((r) => r.wasmHeap))} `
    + `| median ${mib(pick((r) => r.process.rssKb) * 1024)} / ${mib(pick((r) => r.process.hwmKb) * 1024)} |`);
}
