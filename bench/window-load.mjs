// Opens an ACH file in the desktop window as a user does (the Open button and
// the native open dialog, answered with xdotool, the file read through the
// window's reader; with --input, the page's file input, given the file through
// WebKitWebDriver and read through WebKit's stream of a File) and measures the whole load
// with the figures of bench/browser-load.mjs: from the choice of the file until
// the inspector has been drawn and painted, the floor F measured in the same
// page afterwards, and the web process's memory. Every repeat starts the
// program afresh. Needs an X display (xvfb-run). Prints one markdown table.
//   xvfb-run -a node bench/window-load.mjs <file.ach> [repeats=3] [--exe <ach-quillmere>] [--settle <seconds>] [--input]
// (--settle: the page is left that long after its start before the file is chosen)
// (--exe: another build of the program; by default build/native/shell/ach-quillmere)
import { mkdirSync, mkdtempSync, rmSync, statSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { basename, join, resolve } from 'node:path';
import {
  answerOpenDialog, builtExe, installProgram, sessionCapabilities, sleep, waitFor,
} from '../shell/tests/webdriver-harness.mjs';
import { largestProcess, loadEnded, loadOutcome, measureFloor, printRuns, watchLoad } from './load-probe.mjs';
import { inPageOf, pageWithTestHook, startWebDriver } from './webdriver.mjs';

const args = process.argv.slice(2);
const settleAt = args.indexOf('--settle');
const settleMs = settleAt >= 0 ? Number(args.splice(settleAt, 2)[1]) * 1000 : 0;
const exeAt = args.indexOf('--exe');
const exe = exeAt >= 0 ? resolve(args.splice(exeAt, 2)[1]) : builtExe;
const inputAt = args.indexOf('--input');
const throughInput = inputAt >= 0 && args.splice(inputAt, 1).length > 0;
const [fileArg, repeatsArg] = args;
if (!fileArg) {
  console.error('usage: xvfb-run -a node bench/window-load.mjs <file.ach> [repeats=3] [--exe <ach-quillmere>]');
  process.exit(2);
}
const file = resolve(fileArg);
const name = basename(file);
const size = statSync(file).size;
const repeats = Math.max(1, Number(repeatsArg) || 3);
const LOAD_TIMEOUT_MS = 600_000;
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

// WebKitWebDriver in a fresh folder that holds the program alone (its data and
// cache kept there too); `close` stops it and removes the folder.
async function startDriver() {
  const workDir = mkdtempSync(join(tmpdir(), 'quillmere-bench-'));
  mkdirSync(join(workDir, 'app'));
  const program = join(workDir, 'app', 'ach-quillmere');
  installProgram(exe, program);
  const { driver, wd } = await startWebDriver(join(workDir, 'app'), workDir);
  return {
    program,
    wd,
    close: async () => {
      driver.kill();
      await sleep(500);
      rmSync(workDir, { recursive: true, force: true, maxRetries: 20, retryDelay: 200 });
    },
  };
}

// One load in a fresh run of the program.
async function measureOnce(driver) {
  const { wd } = driver;
  const { sessionId } = await wd('POST', '/session', { capabilities: sessionCapabilities(driver.program) });
  const s = (url) => `/session/${sessionId}${url}`;
  const inPage = inPageOf(wd, sessionId);
  try {
    await wd('POST', s('/timeouts'), { script: LOAD_TIMEOUT_MS });
    await pageWithTestHook(wd, sessionId);
    await waitFor(() => inPage(() => document.documentElement.dataset.core).catch(() => ''), 'the core', 60000)
      .then((core) => { if (core !== 'ready') throw new Error(`the page did not start (core ${core})`); });
    await inPage(watchLoad, name);
    if (settleMs) await new Promise((ok) => { setTimeout(ok, settleMs); });
    if (throughInput) {
      const input = await wd('POST', s('/element'), { using: 'css selector', value: '#fileInput' });
      await wd('POST', s(`/element/${input[ELEMENT]}/value`), { text: file });
    } else {
      const button = await wd('POST', s('/element'), { using: 'css selector', value: '#openBtn' });
      await wd('POST', s(`/element/${button[ELEMENT]}/click`), {});
      await answerOpenDialog(file);
    }
    const outcome = await waitFor(() => inPage(loadEnded), `the load of ${name}`, LOAD_TIMEOUT_MS);
    if (outcome.failed) throw new Error(`the window did not load ${name}: ${outcome.failed}`);
    const web = largestProcess((cmd) => cmd.includes('WebKitWebProcess'));
    const loaded = await inPage(loadOutcome);
    const floor = await inPage(measureFloor);
    return { ...loaded, ...floor, process: web };
  } finally {
    await wd('DELETE', s('')).catch(() => {});
  }
}

const load = () => loadavg().map((x) => x.toFixed(2)).join(' ');
const loadBefore = load();
const driver = await startDriver();
const runs = [];
try {
  for (let i = 0; i < repeats; i++) runs.push(await measureOnce(driver));
} finally {
  await driver.close();
}

const r0 = runs[0];
console.log(`${name} in the desktop window (${exe}, ${throughInput ? 'the file input' : 'the open dialog'}): ${(size / 2 ** 20).toFixed(1)} MiB, `
  + `${r0.records.toLocaleString('en-US')} records, status ${r0.status} (${r0.errors} errors, ${r0.warnings} warnings); `
  + `${repeats} loads, each in a fresh run of the program; load average ${loadBefore} before, ${load()} after\n`);
printRuns(runs, 'web process');
const toasts = [...new Set(runs.flatMap((r) => r.toasts))];
if (toasts.length) console.log(`toasts shown: ${toasts.map((t) => JSON.stringify(t)).join(', ')}`);
