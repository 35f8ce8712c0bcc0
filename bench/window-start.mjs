// Start-up of the desktop window against a bare GTK 3 + WebKitGTK window of
// the same size showing one word (bench/bare-window.c, compiled here), taken
// in turn in one run: the time from asking WebKitWebDriver for a session (it
// starts the program) until the page is ready (the program: its core started,
// the page's `data-core="ready"`; the bare window: its word shown), and the
// web process's resident size once the page has stood idle for a while.
// For the program, its page's own timeline too, read from the page once ready
// (ms from the start of its navigation): the document interactive, its load
// (every module and the core compiled), the first paint, and when the page was
// seen ready. (WebKit keeps no resource timings for the program's own scheme.) Needs an X display (xvfb-run).
// Prints two markdown tables.
//   xvfb-run -a node bench/window-start.mjs [rounds=5] [--exe <ach-quillmere>] [--idle <seconds>=5]
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { builtExe, installProgram, sessionCapabilities, sleep, waitFor } from '../shell/tests/webdriver-harness.mjs';
import { largestProcess } from './load-probe.mjs';
import { startWebDriver } from './webdriver.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? args.splice(at, 2)[1] : fallback;
};
const exe = resolve(option('--exe', builtExe));
const idleMs = Number(option('--idle', 5)) * 1000;
const rounds = Math.max(1, Number(args[0]) || 5);
const load = () => loadavg().map((x) => x.toFixed(2)).join(' ');

const workDir = mkdtempSync(join(tmpdir(), 'quillmere-start-'));
const bare = join(workDir, 'bare', 'bare-window');
mkdirSync(join(workDir, 'bare'));
const source = fileURLToPath(new URL('./bare-window.c', import.meta.url));
const flags = spawnSync('pkg-config', ['--cflags', '--libs', 'gtk+-3.0', 'webkit2gtk-4.1'], { encoding: 'utf8' });
const cc = spawnSync('cc', [source, '-O2', '-o', bare, ...flags.stdout.trim().split(/\s+/)], { stdio: 'inherit' });
if (cc.status !== 0) throw new Error('could not compile bench/bare-window.c');
const program = join(workDir, 'app', 'ach-quillmere');
mkdirSync(join(workDir, 'app'));
installProgram(exe, program);

// WebKitWebDriver with the program's data and cache kept in the folder.
const { driver, wd } = await startWebDriver(workDir, workDir);

// Whether each window's page is ready, asked in the page.
const READY = {
  program: 'return document.documentElement.dataset.core === "ready"',
  bare: 'return document.readyState === "complete" && document.body?.textContent === "Ready"',
};

// The page's timeline, from the start of its navigation (ms): see the top.
const TIMELINE = `const nav = performance.getEntriesByType('navigation')[0] ?? {};
  const paint = performance.getEntriesByType('paint')[0];
  const marks = Object.fromEntries(performance.getEntriesByType('mark').map((m) => [m.name, m.startTime]));
  return { interactive: nav.domInteractive, loaded: nav.loadEventEnd, paint: paint ? paint.startTime : null,
    readAt: performance.now(), marks, origin: performance.timeOrigin };`;

// One start of `which` ('program' or 'bare'): ms until ready, then the web
// process's resident size after `idleMs` of idling.
async function startOnce(which) {
  const t0 = performance.now();
  const wall0 = Date.now();
  const { sessionId } = await wd('POST', '/session', { capabilities: sessionCapabilities(which === 'bare' ? bare : program) });
  try {
    await waitFor(async () => {
      try {
        return await wd('POST', `/session/${sessionId}/execute/sync`, { script: READY[which], args: [] });
      } catch {
        return false;
      }
    }, `the ${which} to be ready`, 60000);
    const readyMs = performance.now() - t0;
    const page = await wd('POST', `/session/${sessionId}/execute/sync`, { script: TIMELINE, args: [] });
    page.navigationAt = page.origin - wall0;
    await sleep(idleMs);
    const web = largestProcess((cmd) => cmd.includes('WebKitWebProcess'));
    return { which, readyMs, rssKb: web.rssKb, page };
  } finally {
    await wd('DELETE', `/session/${sessionId}`).catch(() => {});
    await sleep(500);
  }
}

const loadBefore = load();
const runs = [];
try {
  for (let i = 0; i < rounds; i++) {
    for (const which of i % 2 ? ['bare', 'program'] : ['program', 'bare']) runs.push(await startOnce(which));
  }
} finally {
  driver.kill();
  await sleep(500);
  rmSync(workDir, { recursive: true, force: true, maxRetries: 20, retryDelay: 200 });
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const of = (which, f) => runs.filter((r) => r.which === which).map(f);
console.log(`start-up, ${rounds} rounds taken in turn (${exe}); idle ${idleMs / 1000} s before the memory is read; `
  + `load average ${loadBefore} before, ${load()} after\n`);
console.log('| window | ready (ms), each start | median | web process RSS idle (MiB), each | median |');
console.log('|---|---|---:|---|---:|');
for (const which of ['program', 'bare']) {
  const ready = of(which, (r) => r.readyMs);
  const rss = of(which, (r) => r.rssKb / 1024);
  console.log(`| ${which} | ${ready.map((x) => x.toFixed(0)).join(', ')} | ${median(ready).toFixed(0)} `
    + `| ${rss.map((x) => x.toFixed(0)).join(', ')} | ${median(rss).toFixed(0)} |`);
}
const ratio = (f) => (median(of('program', f)) / median(of('bare', f))).toFixed(2);
console.log(`\nprogram / bare, medians: ready ${ratio((r) => r.readyMs)}x, web process idle ${ratio((r) => r.rssKb)}x`);

const ms = (x) => (Number.isFinite(x) ? x.toFixed(0) : '–');
const MARKS = ['core-loading', 'core-loaded', 'modules-evaluated', 'screens-wired'];
console.log(`\n| start | navigation began | document interactive | ${MARKS.join(' | ')} | load ended | first paint | ready seen |`);
console.log(`|---|---:|---:|${MARKS.map(() => '---:|').join('')}---:|---:|---:|`);
runs.forEach(({ which, page: p }) => console.log(`| ${which} | ${ms(p.navigationAt)} | ${ms(p.interactive)} | `
  + `${MARKS.map((m) => ms(p.marks?.[m])).join(' | ')} | ${ms(p.loaded)} | ${ms(p.paint)} | ${ms(p.readAt)} |`));
