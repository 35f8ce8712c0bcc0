// How fast Chromium's writable stream to a file takes bytes, against the page's
// export road through it, in one page, the roads taken in turn. Prints one
// markdown table of each road's times and MB/s (10^6 bytes a second), medians.
//   node bench/browser-writable.mjs <file.ach> [rounds=3] [roads=core,stream16,stream64,file,export]
// The file is opened once through the Open button's input; its entries CSV is
// the export (accounts masked). Each road writes the same number of bytes (the
// CSV's size) to a file of the origin's private file system (headless
// Chromium cancels the real save dialog; the writable stream is the same):
// core:      the core makes the CSV's parts, nothing written (the page's share)
// stream<N>: the stream alone: writes of N MiB of one filled buffer, each awaited
// export:    the page's road, saveText with the core's parts, as the export
//            menu does it (less the busy sign's paints)
import { loadavg } from 'node:os';
import { resolve } from 'node:path';
import { readFileSync } from 'node:fs';
import { launchBrowser, openApp, startServer } from '../tests/e2e/harness.mjs';
import { descendants } from './browser-proc.mjs';

const [fileArg, roundsArg, roadsArg] = process.argv.slice(2);
if (!fileArg) {
  console.error('usage: node bench/browser-writable.mjs <file.ach> [rounds=3] [roads=core,stream16,stream64,file,export]');
  process.exit(2);
}
const rounds = Number(roundsArg || 3);
const roads = (roadsArg || 'core,stream16,stream64,export').split(',');
const load = () => loadavg().map((x) => x.toFixed(2)).join(' ');

// Processor time (ms) spent so far by Chromium's processes (this process's descendants).
function chromiumCpuMs() {
  let ticks = 0;
  for (const pid of descendants(process.pid)) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      ticks += Number(fields[11]) + Number(fields[12]);  // utime, stime
    } catch {
      // the process ended while we looked
    }
  }
  return ticks * 10;  // 100 ticks a second
}

// The entries CSV's size in bytes.
async function csvBytes() {
  const { workspace } = await import('./app/state/workspace.js');
  const { entriesCsvParts } = await import('./core/csv-parts.js');
  let total = 0;
  for (const p of entriesCsvParts(workspace.analysis, { maskAccounts: true })) total += p.bytes.length;
  return total;
}

// Runs one road in the page; answers { ms, bytes }.
async function runRoad({ road, total }) {
  const { workspace } = await import('./app/state/workspace.js');
  const { entriesCsvParts } = await import('./core/csv-parts.js');
  const { saveText } = await import('./app/save-text.js');
  const dir = await navigator.storage.getDirectory();
  const parts = () => entriesCsvParts(workspace.analysis, { maskAccounts: true });
  async function* bytes() {
    for (const p of parts()) yield p.bytes;
  }
  const target = () => dir.getFileHandle('target.bin', { create: true });
  const t0 = performance.now();
  if (road === 'core') {
    for (const p of parts()) p.bytes.at(-1);
  } else if (road === 'export') {
    const saved = window.showSaveFilePicker;
    window.showSaveFilePicker = target;
    try {
      await saveText('target.bin', bytes(), 'CSV', 'csv');
    } finally {
      window.showSaveFilePicker = saved;
    }
  } else {
    const w = await (await target()).createWritable();
    const chunk = new Uint8Array(Number(road.slice('stream'.length)) << 20).fill(65);
    for (let at = 0; at < total; at += chunk.length) await w.write(chunk.subarray(0, Math.min(chunk.length, total - at)));
    await w.close();
  }
  const ms = performance.now() - t0;
  const written = road === 'core' ? total : (await (await target()).getFile()).size;
  await dir.removeEntry('target.bin').catch(() => {});
  return { ms, bytes: written };
}

const file = resolve(fileArg);
const server = await startServer({});
const loadBefore = load();
const times = {};
const cpu = {};
let bytes = 0;
try {
  const browser = await launchBrowser();
  try {
    const page = await openApp(browser, server);
    page.setDefaultTimeout(1_800_000);
    await page.setInputFiles('#fileInput', file);
    await page.waitForFunction(() => document.getElementById('fileName').textContent.includes(' · ')
      && document.getElementById('busy')?.hidden, null, { polling: 100 });
    const total = await page.evaluate(csvBytes);
    for (let r = 0; r < rounds; r++) {
      for (const road of roads) {
        const cpu0 = chromiumCpuMs();
        const res = await page.evaluate(runRoad, { road, total });
        const cpuMs = chromiumCpuMs() - cpu0;
        bytes = res.bytes;
        (times[road] ??= []).push(res.ms);
        (cpu[road] ??= []).push(cpuMs);
        console.error(`${road}: ${res.ms.toFixed(0)} ms, processor ${cpuMs} ms, load ${loadavg()[0].toFixed(1)}`);
      }
    }
  } finally {
    await browser.close();
  }
} finally {
  await server.close();
}

const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];
console.log(`${(bytes / 1e6).toFixed(0)} MB each; ${rounds} rounds; load average ${loadBefore} before, ${load()} after\n`);
console.log('| road | each (ms) | median (ms) | MB/s | processor, each (ms) | median (ms) |');
console.log('|---|---|---:|---:|---|---:|');
for (const road of roads) {
  const m = median(times[road]);
  console.log(`| ${road} | ${times[road].map((t) => t.toFixed(0)).join(', ')} | ${m.toFixed(0)} `
    + `| ${(bytes / 1e6 / (m / 1000)).toFixed(0)} | ${cpu[road].join(', ')} | ${median(cpu[road])} |`);
}
