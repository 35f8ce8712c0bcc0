// Exports a large ACH file from the desktop window as a user does (the export
// menu, the native save dialog answered with xdotool, the shell's chunked
// save) and measures each export's speed and memory. Runs under node's test
// runner, which starts and ends the program (shell/tests/webdriver-harness.mjs),
// on an X display:
//   QUILLMERE_EXPORT_FILE=<file.ach> [QUILLMERE_EXPORT_KINDS=entries,pain001] \
//   [QUILLMERE_SHELL_EXE=<ach-quillmere>] xvfb-run -a node --test bench/window-export.mjs
// One line of JSON per export, among the runner's output:
// ms:        from the save dialog's answer until the busy sign is down and the
//            "Saved" toast has been shown (node's clock, polled every 100 ms)
// MB/s:      the written file's size (10^6 bytes) over that time
// memory:    the peak resident size (VmHWM) of the web process and of the
//            program during the export alone (both reset through
//            /proc/<pid>/clear_refs before it starts), and the web process's
//            size after the load
import { test } from 'node:test';
import fs from 'node:fs';
import path from 'node:path';
import { focusWindow, sleep, useShell, waitFor, xdotool } from '../shell/tests/webdriver-harness.mjs';

const FILE = path.resolve(process.env.QUILLMERE_EXPORT_FILE ?? '');
const KINDS = (process.env.QUILLMERE_EXPORT_KINDS || 'entries,pain001').split(',');
const TIMEOUT_MS = 1_800_000;
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
const EXTENSION = { entries: 'csv', issues: 'csv', pain001: 'xml', report: 'html', ach: 'ach' };

const shell = useShell('quillmere-export-', async ({ inPage }) => {
  await waitFor(async () => (await inPage(() => document.documentElement.dataset.core)) === 'ready', 'the page', 60000);
});

const kb = (pid, field) =>
  Number(fs.readFileSync(`/proc/${pid}/status`, 'utf8').match(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm'))?.[1] ?? 0);

// The pids whose command line matches `test`.
function pids(test) {
  const out = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (test(fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8'))) out.push(Number(entry));
    } catch {
      // the process ended while we looked
    }
  }
  return out;
}

// The program of this run, and the largest web process (its command line does not name the folder).
const program = () => pids((cmd) => cmd.startsWith(shell.exe))[0];
const webProcess = () => pids((cmd) => cmd.includes('WebKitWebProcess')).sort((a, b) => kb(b, 'VmRSS') - kb(a, 'VmRSS'))[0];
const resetPeak = (pid) => fs.writeFileSync(`/proc/${pid}/clear_refs`, '5');
const mib = (k) => Math.round(k / 1024);

// Keeps every toast shown from now on (a kept note may replace the "Saved" toast at once).
function watchToasts() {
  document.querySelectorAll('.toast').forEach((t) => t.remove());
  window.exportToasts = [];
  window.exportWatch?.disconnect();
  window.exportWatch = new MutationObserver((records) => {
    for (const r of records) for (const n of r.addedNodes) if (n.classList?.contains('toast')) window.exportToasts.push(n.textContent);
  });
  window.exportWatch.observe(document.body, { subtree: true, childList: true });
}

test(`exports of ${path.basename(FILE)} from the desktop window`, { timeout: TIMEOUT_MS }, async () => {
  const { wd, s, inPage } = shell;
  const name = path.basename(FILE);
  const input = await wd('POST', s('/element'), { using: 'css selector', value: '#fileInput' });
  await wd('POST', s(`/element/${input[ELEMENT]}/value`), { text: FILE });
  await waitFor(() => inPage((n) => document.getElementById('fileName').textContent.startsWith(`${n} · `)
    && document.getElementById('busy')?.hidden, name), `the load of ${name}`, TIMEOUT_MS);
  await sleep(2000);
  for (const kind of KINDS) {
    const web = webProcess();
    const prog = program();
    const loaded = kb(web, 'VmRSS');
    resetPeak(web);
    resetPeak(prog);
    await inPage(watchToasts);
    await inPage((k) => {
      document.getElementById('exportBtn').click();
      document.querySelector(`#exportList [data-export="${k}"]`).click();
    }, kind);
    const out = path.join(shell.workDir, `export-${kind}.${EXTENSION[kind]}`);
    const dialog = await focusWindow('^Save File$', 'the save dialog');
    xdotool('key', '--window', dialog, 'ctrl+a');
    xdotool('type', '--window', dialog, '--delay', '10', out);
    const t0 = Date.now();
    xdotool('key', '--window', dialog, 'Return');
    const toast = await waitFor(() => inPage(() => (document.getElementById('busy')?.hidden !== false
      && window.exportToasts.find((t) => /^(Saved|Export failed)/.test(t))) || ''), 'the export', TIMEOUT_MS);
    const ms = Date.now() - t0;
    const size = fs.existsSync(out) ? fs.statSync(out).size : 0;
    console.log(JSON.stringify({
      kind, toast: toast.slice(0, 80), ms, size, 'MB/s': Number((size / 1e6 / (ms / 1000)).toFixed(0)),
      'web process after the load (MiB)': mib(loaded), 'web process peak (MiB)': mib(kb(web, 'VmHWM')),
      'program peak (MiB)': mib(kb(prog, 'VmHWM')),
    }));
    fs.rmSync(out, { force: true });
  }
});
