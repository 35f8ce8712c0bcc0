// The page's save road in the real window: an export through the native save
// dialog writes the file and reports "Saved " and the path; a path that
// save_text_file refuses reports "Export failed: " with the command's message.
// Driven through WebKitWebDriver under Xvfb, the GTK chooser answered with
// xdotool (scripts/test-shell.sh).
//
//   QUILLMERE_SHELL_EXE=build/native/shell/ach-quillmere node --test shell/tests/save-road.test.mjs
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { createServer } from 'node:net';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const builtExe = path.resolve(process.env.QUILLMERE_SHELL_EXE || path.join(repo, 'build/native/shell/ach-quillmere'));
const sample = fs.readFileSync(path.join(repo, 'src/samples/valid-payroll.ach'));

let workDir, exe, driver, base, session;

function freePort() {
  return new Promise((resolve, reject) => {
    const srv = createServer();
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
    srv.on('error', reject);
  });
}

async function wd(method, url, body) {
  const res = await fetch(base + url, {
    method,
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = await res.json();
  if (!res.ok) throw new Error(`${method} ${url}: ${JSON.stringify(json.value)}`);
  return json.value;
}
const s = (url) => `/session/${session}${url}`;

async function inPage(fn, ...args) {
  const script = `const done = arguments[arguments.length - 1];
    Promise.resolve().then(() => (${fn.toString()})(...Array.from(arguments).slice(0, -1)))
      .then((v) => done({ value: v === undefined ? null : v }), (e) => done({ thrown: String(e) }));`;
  const out = await wd('POST', s('/execute/async'), { script, args });
  if ('thrown' in out) return { thrown: out.thrown };
  return out.value;
}

async function waitFor(check, what, ms = 15000) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await check();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

const xdotool = (...args) => spawnSync('xdotool', args, { encoding: 'utf8' });

// Starts an export from the menu, answers the save dialog with `file`, and
// returns the toast that follows.
async function exportThroughDialog(kind, file) {
  await inPage(() => document.querySelector('.toast')?.remove());
  await inPage((k) => {
    document.getElementById('exportBtn').click();
    document.querySelector(`#exportList [data-export="${k}"]`).click();
  }, kind);
  const id = await waitFor(() => xdotool('search', '--name', '^Save File$').stdout.trim().split('\n')[0], 'the save dialog');
  await new Promise((r) => setTimeout(r, 400));
  xdotool('windowfocus', '--sync', id);
  xdotool('key', '--window', id, 'ctrl+a');
  xdotool('type', '--window', id, '--delay', '20', file);
  xdotool('key', '--window', id, 'Return');
  return waitFor(() => inPage(() => document.querySelector('.toast')?.textContent ?? ''), 'the toast');
}

before(async () => {
  assert.ok(fs.existsSync(builtExe), `no executable at ${builtExe}`);
  workDir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-save-'));
  fs.mkdirSync(path.join(workDir, 'app'));
  exe = path.join(workDir, 'app', 'ach-quillmere');
  fs.copyFileSync(builtExe, exe);
  fs.chmodSync(exe, 0o755);

  const port = await freePort();
  base = `http://127.0.0.1:${port}`;
  driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    cwd: path.join(workDir, 'app'),
    env: { ...process.env, QUILLMERE_WEBDRIVER: '1' },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  driver.stderr.on('data', (d) => process.stderr.write(`[driver] ${d}`));
  await waitFor(async () => {
    try {
      return (await wd('GET', '/status')).ready !== undefined;
    } catch {
      return false;
    }
  }, 'WebKitWebDriver');
  const created = await wd('POST', '/session', {
    capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: exe, args: [] } } },
  });
  session = created.sessionId;
  await waitFor(async () => (await inPage(() => document.documentElement.dataset.core)) === 'ready', 'the page');
  await inPage(() => document.querySelector('[data-sample="valid-payroll.ach"]').click());
  await waitFor(async () => (await inPage(() => !document.getElementById('exportBtn').disabled)) === true, 'the sample');
});

after(async () => {
  if (session) await wd('DELETE', s('')).catch(() => {});
  if (driver) driver.kill();
  if (workDir) fs.rmSync(workDir, { recursive: true, force: true });
});

test('an export through the native save dialog writes the file and says where', async () => {
  const file = path.join(workDir, 'payroll-out.ach');
  const toast = await exportThroughDialog('ach', file);
  assert.equal(toast, `Saved ${file}`);
  assert.ok(fs.readFileSync(file).equals(sample), 'the loaded text, byte for byte');
});

test('a path that save_text_file refuses shows "Export failed: " with its message', async () => {
  const file = path.join(workDir, 'payroll-out.exe');
  const refusal = await inPage((p) => window.__QUILLMERE__.invoke('save_text_file', { path: p, contents: '' })
    .then(() => 'accepted', (e) => e), file);
  assert.notEqual(refusal, 'accepted');
  const toast = await exportThroughDialog('ach', file);
  assert.equal(toast, `Export failed: ${refusal}`);
  assert.equal(fs.existsSync(file), false);
});
