// The steps a user takes on a file, side by side in the desktop window and in
// headless Chromium, in one run: the two take turns, each round in a fresh run
// of the program and a fresh Chromium page. Prints one markdown table of the
// medians and their ratio (window / Chromium). Needs an X display (xvfb-run).
//   xvfb-run -a node bench/window-steps.mjs <file.ach> <small.ach> [rounds=3] [--settle <seconds>] [--exe <ach-quillmere>]
//                                           [--root <page root>] [--dialog]
// (--exe: another build of the program; --root: another copy of the page for Chromium, by default src/;
// --dialog: the window opens each file as its user does, through the Open button and
// the native dialog, answered with xdotool, its bytes read by the window's reader;
// by default through the page's file input, as Chromium does)
// Steps, each timed in the page from the action until the paint after its
// result is shown:
// open:      the file given to the Open button's input → the inspector painted
//            (the probes of bench/load-probe.mjs)
// raw:       a click on the "Raw file" tab → its rows painted
// save:      Enter in the record detail of an entry in the middle of the file,
//            its Receiver Name changed (the detail shown before the clock starts)
//            → the "Updated line" toast painted
// undo:      a click on Undo → the "Undid last change" toast painted
// project:   a click on "Edit as Project" → its toast painted
// review:    the wizard's review of that project drawn (renderWizardReview: its
//            rows checked in the core, the banner and its messages drawn) → painted
// small:     the second file given to the input → the inspector painted
// (With --dialog an open is timed from the busy sign's "Reading" label, shown once
// the shell has opened the chosen file, a few milliseconds after the dialog closed.)
// For each open, its share of reading (the choice until the busy sign says
// "Checking"), of the core's analysis (as the page shows it) and of the last
// frame (from the inspector drawn until it is painted) too; the rest is the
// page's drawing and the frames that paint the busy sign.
// The page is left `--settle` seconds (default 3) after its start before the
// first step, so that the start's first frames are behind it.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { basename, join, resolve } from 'node:path';
import { launchBrowser, openApp, startServer } from '../tests/e2e/harness.mjs';
import {
  answerOpenDialog, builtExe, installProgram, sessionCapabilities, sleep, waitFor,
} from '../shell/tests/webdriver-harness.mjs';
import { loadEnded, loadOutcome, watchLoad } from './load-probe.mjs';
import { inPageOf, pageWithTestHook, startWebDriver } from './webdriver.mjs';

const args = process.argv.slice(2);
const option = (flag, fallback) => {
  const at = args.indexOf(flag);
  return at >= 0 ? args.splice(at, 2)[1] : fallback;
};
const settleMs = Number(option('--settle', 3)) * 1000;
const exe = resolve(option('--exe', builtExe));
const root = option('--root', null);
const dialogAt = args.indexOf('--dialog');
const throughDialog = dialogAt >= 0 && args.splice(dialogAt, 1).length > 0;
const [bigArg, smallArg, roundsArg] = args;
if (!bigArg || !smallArg) {
  console.error('usage: xvfb-run -a node bench/window-steps.mjs <file.ach> <small.ach> [rounds=3] [--settle <s>] [--exe <program>]');
  process.exit(2);
}
const files = { open: resolve(bigArg), small: resolve(smallArg) };
const rounds = Math.max(1, Number(roundsArg) || 3);
const STEP_TIMEOUT_MS = 300_000;
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
const STEPS = ['open', 'raw', 'save', 'undo', 'project', 'review', 'small'];

// In the page, before the save: the record detail of an Entry Detail in the
// middle of the file shown, its Receiver Name field ready; answers its line.
async function prepareSave() {
  const { workspace, ask } = window.testHook
    ?? { ...(await import('./app/state/workspace.js')), ...(await import('./app/navigation.js')) };
  const { lines } = workspace.analysis;
  let line = Math.floor(lines.length / 2);
  while (line <= lines.length && !lines.get(line - 1).startsWith('6')) line += 1;
  ask('goToLine', line);
  const field = () => document.querySelector('#rawDetail .raw-edit-inp[data-start="55"]');
  for (let waited = 0; !field() && waited < 30000; waited += 50) await new Promise((ok) => { setTimeout(ok, 50); });
  field().value = 'EDITED IN THE BENCH';
  field().dispatchEvent(new Event('input', { bubbles: true }));
  return line;
}

// In the page: takes the action of `step` and stamps the paint after its
// result first shows (checked on every change of the page); the time is read
// by `actionEnded`.
function actAndWatch(step) {
  const toast = (prefix) => () => [...document.querySelectorAll('.toast')].some((n) => n.textContent.startsWith(prefix));
  const click = (selector) => () => document.querySelector(selector).click();
  const steps = {
    raw: [click('[data-tab="raw"]'), () => document.querySelectorAll('#rawRows .raw-row').length > 0],
    save: [() => document.querySelector('#rawDetail .raw-edit-inp[data-start="55"]')
      .dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true })),
    toast('Updated line ')],
    undo: [click('#undoBtn'), toast('Undid last change')],
    project: [click('#editAsProjectBtn'), toast('Loaded ')],
    review: [() => Promise.resolve(window.testHook ?? import('./app/wizard/review.js')).then((m) => {
      m.renderWizardReview();
      window.reviewDrawn = true;
    }), () => window.reviewDrawn === true],
  };
  window.reviewDrawn = false;
  const [act, shown] = steps[step];
  const t = { start: performance.now(), end: 0 };
  window.stepBench = t;
  const observer = new MutationObserver(() => {
    if (!shown()) return;
    observer.disconnect();
    requestAnimationFrame(() => setTimeout(() => { t.end = performance.now(); }, 0));
  });
  observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
  act();
}
const actionEnded = () => (window.stepBench.end ? window.stepBench.end - window.stepBench.start : 0);
const ACTIONS = new Set(['raw', 'save', 'undo', 'project', 'review']);

// The steps in one page, given `inPage(fn, ...args)` and `choose(path)` (the file input given a file).
async function runSteps(inPage, choose) {
  const times = {};
  await sleep(settleMs);
  for (const step of STEPS) {
    if (ACTIONS.has(step)) {
      if (step === 'save') await inPage(prepareSave);
      await inPage(actAndWatch, step);
      times[step] = await waitFor(() => inPage(actionEnded), step, STEP_TIMEOUT_MS);
      continue;
    }
    await inPage(watchLoad, basename(files[step]));
    await choose(files[step]);
    const outcome = await waitFor(() => inPage(loadEnded), step, STEP_TIMEOUT_MS);
    if (outcome.failed) throw new Error(`${step}: ${outcome.failed}`);
    const loaded = await inPage(loadOutcome);
    times[step] = loaded.loadMs;
    times[`${step} reading`] = loaded.readMs;
    times[`${step} analysis`] = loaded.analysisMs;
    times[`${step} last frame`] = loaded.paintMs;
  }
  return times;
}

async function chromiumRound(server) {
  const browser = await launchBrowser();
  try {
    const page = await openApp(browser, server);
    page.setDefaultTimeout(STEP_TIMEOUT_MS);
    return await runSteps((fn, ...a) => page.evaluate(`(${fn})(...${JSON.stringify(a)})`),
      (path) => page.setInputFiles('#fileInput', path));
  } finally {
    await browser.close();
  }
}

async function windowRound(wd, program) {
  const { sessionId } = await wd('POST', '/session', { capabilities: sessionCapabilities(program) });
  const s = (url) => `/session/${sessionId}${url}`;
  const inPage = inPageOf(wd, sessionId);
  try {
    await wd('POST', s('/timeouts'), { script: STEP_TIMEOUT_MS });
    await pageWithTestHook(wd, sessionId);
    await waitFor(() => inPage(() => document.documentElement.dataset.core).catch(() => ''), 'the core', 60000);
    return await runSteps(inPage, async (path) => {
      if (throughDialog) {
        // A click in the page: the button may lie under the screen shown (the wizard's).
        await inPage(() => { document.getElementById('openBtn').click(); });
        await answerOpenDialog(path);
        return;
      }
      const input = await wd('POST', s('/element'), { using: 'css selector', value: '#fileInput' });
      await wd('POST', s(`/element/${input[ELEMENT]}/value`), { text: path });
    });
  } finally {
    await wd('DELETE', s('')).catch(() => {});
  }
}

const load = () => loadavg().map((x) => x.toFixed(2)).join(' ');
const loadBefore = load();
const workDir = mkdtempSync(join(tmpdir(), 'quillmere-steps-'));
mkdirSync(join(workDir, 'app'));
const program = join(workDir, 'app', 'ach-quillmere');
installProgram(exe, program);
const { driver, wd } = await startWebDriver(join(workDir, 'app'), workDir);
const server = await startServer(root ? { root: resolve(root) } : {});
const runs = { window: [], chromium: [] };
try {
  for (let r = 0; r < rounds; r++) {
    runs.window.push(await windowRound(wd, program));
    console.error(`window: ${JSON.stringify(runs.window.at(-1))}, load ${loadavg()[0].toFixed(1)}`);
    runs.chromium.push(await chromiumRound(server));
    console.error(`chromium: ${JSON.stringify(runs.chromium.at(-1))}, load ${loadavg()[0].toFixed(1)}`);
  }
} finally {
  await server.close();
  driver.kill();
  await sleep(500);
  rmSync(workDir, { recursive: true, force: true, maxRetries: 20, retryDelay: 200 });
}

const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];
const each = (side, step) => runs[side].map((t) => t[step].toFixed(0)).join(', ');
console.log(`${basename(files.open)} and ${basename(files.small)}; the window opening through ${throughDialog ? 'its Open button and dialog' : 'the file input'}; `
  + `${rounds} rounds, taken in turn; settle ${settleMs / 1000} s; `
  + `load average ${loadBefore} before, ${load()} after\n`);
console.log('| step | window (ms), each | Chromium (ms), each | window median | Chromium median | window / Chromium |');
console.log('|---|---|---|---:|---:|---:|');
const rows = STEPS.flatMap((step) => (ACTIONS.has(step) ? [step] : [step, `${step} reading`, `${step} analysis`, `${step} last frame`]));
for (const step of rows) {
  const w = median(runs.window.map((t) => t[step]));
  const c = median(runs.chromium.map((t) => t[step]));
  console.log(`| ${step} | ${each('window', step)} | ${each('chromium', step)} | ${w.toFixed(0)} | ${c.toFixed(0)} | ${(w / c).toFixed(2)} |`);
}
