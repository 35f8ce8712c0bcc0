// The shell in a real window: the built executable, copied alone into an empty
// folder, driven through WebKitWebDriver under Xvfb (scripts/test-shell.sh).
//
//   QUILLMERE_SHELL_EXE=build/native/shell/ach-quillmere node --test shell/tests/window.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {
  repo, sleep, freePort, waitFor, xdotool, findWindow, waitForWindow, sessionCapabilities, useShell,
} from './webdriver-harness.mjs';

const artifacts = path.join(repo, 'test-artifacts');

const shell = useShell('quillmere-shell-');
const { wd, s, inPage } = shell;

test('the window opens on the embedded index.html at 1220x820 and refuses to shrink below 900x600', async () => {
  assert.equal(await wd('GET', s('/url')), 'quillmere://localhost/index.html');
  const rect = await wd('GET', s('/window/rect'));
  assert.deepEqual([rect.width, rect.height], [1220, 820]);

  await wd('POST', s('/window/rect'), { width: 500, height: 300 });
  await sleep(500);
  const small = await wd('GET', s('/window/rect'));
  assert.deepEqual([small.width, small.height], [900, 600]);

  await wd('POST', s('/window/rect'), { width: 1220, height: 820 });
  await sleep(500);
  const back = await wd('GET', s('/window/rect'));
  assert.deepEqual([back.width, back.height], [1220, 820]);
});

test('the page, its style sheet, its modules and the core module load from the embedded assets', async () => {
  const out = await inPage(async () => {
    const res = (p) => fetch(p).then(async (r) => ({ status: r.status, type: r.headers.get('content-type') }));
    const scripts = [...document.querySelectorAll('script[src]')].map((e) => e.getAttribute('src'));
    const wasm = await fetch('core/wasm/quillmere-core.wasm');
    const module = await WebAssembly.compile(await wasm.arrayBuffer());
    const glue = await import('./core/wasm/quillmere-core.mjs');
    return {
      styleSheets: document.styleSheets.length,
      scripts,
      index: await res('index.html'),
      app: await res('app.js'),
      css: await res('styles.css'),
      missing: await res('no/such/file.js'),
      wasmType: wasm.headers.get('content-type'),
      wasmExports: WebAssembly.Module.exports(module).length,
      glueExports: Object.keys(glue),
      secure: window.isSecureContext,
      subtle: typeof crypto.subtle?.deriveKey,
    };
  });
  assert.ok(!out.thrown, out.thrown);
  assert.ok(out.styleSheets >= 1);
  assert.deepEqual(out.scripts, ['app.js']);
  assert.deepEqual(out.index, { status: 200, type: 'text/html; charset=utf-8' });
  assert.deepEqual(out.app, { status: 200, type: 'text/javascript; charset=utf-8' });
  assert.deepEqual(out.css, { status: 200, type: 'text/css; charset=utf-8' });
  assert.equal(out.missing.status, 404);
  assert.equal(out.wasmType, 'application/wasm');
  assert.ok(out.wasmExports > 0);
  assert.ok(out.glueExports.includes('default'));
  assert.equal(out.secure, true);
  assert.equal(out.subtle, 'function');
  assert.deepEqual(fs.readdirSync(path.join(shell.workDir, 'app')), ['ach-quillmere']);
});

test('both samples arrive byte for byte as they lie in the page root', async () => {
  for (const name of ['valid-payroll.ach', 'broken-payroll.ach']) {
    const bytes = await inPage(async (n) => [...new Uint8Array(await (await fetch(`samples/${n}`)).arrayBuffer())], name);
    assert.deepEqual(Buffer.from(bytes), fs.readFileSync(path.join(repo, 'src/samples', name)), name);
  }
});

test('the policy blocks an inline script and admits inline styles and data images', async () => {
  const out = await inPage(async () => {
    const violations = [];
    document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective));
    window.__inlineRan = false;
    const script = document.createElement('script');
    script.textContent = 'window.__inlineRan = true;';
    document.body.appendChild(script);

    const box = document.createElement('div');
    box.setAttribute('style', 'width: 123px; height: 7px; position: absolute');
    const style = document.createElement('style');
    style.textContent = '#quillmere-style-probe { width: 45px; position: absolute; }';
    const probe = document.createElement('div');
    probe.id = 'quillmere-style-probe';
    document.body.append(box, style, probe);

    const img = new Image();
    const loaded = new Promise((resolve) => { img.onload = () => resolve(true); img.onerror = () => resolve(false); });
    img.src = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';
    const image = await loaded;
    await new Promise((r) => setTimeout(r, 100));
    const result = {
      inlineRan: window.__inlineRan,
      attributeWidth: box.getBoundingClientRect().width,
      elementWidth: probe.getBoundingClientRect().width,
      image,
      violations,
    };
    box.remove(); style.remove(); probe.remove(); script.remove();
    return result;
  });
  assert.equal(out.inlineRan, false);
  assert.ok(out.violations.some((d) => d.startsWith('script-src')), JSON.stringify(out.violations));
  assert.equal(out.attributeWidth, 123);
  assert.equal(out.elementWidth, 45);
  assert.equal(out.image, true);
});

test('the bridge offers invoke and both dialogs, and the two commands round-trip a file', async () => {
  const shape = await inPage(() => ({
    invoke: typeof window.__QUILLMERE__?.invoke,
    open: typeof window.__QUILLMERE__?.dialog?.open,
    save: typeof window.__QUILLMERE__?.dialog?.save,
  }));
  assert.deepEqual(shape, { invoke: 'function', open: 'function', save: 'function' });

  const target = path.join(shell.workDir, 'out', 'nested', 'Payroll.ACH');
  const contents = '\uFEFF101 first line\r\nsecond – ü 😀\n';
  const out = await inPage(async (p, c) => {
    const saved = await window.__QUILLMERE__.invoke('save_text_file', { path: `  ${p}  `, contents: c });
    const read = await window.__QUILLMERE__.invoke('read_text_file', { path: p });
    return { saved, read };
  }, target, contents);
  assert.deepEqual(out, { saved: null, read: contents });
  assert.equal(fs.readFileSync(target, 'utf8'), contents);

  const refused = await inPage((p) => window.__QUILLMERE__.invoke('read_text_file', { path: p }),
    path.join(shell.workDir, 'x.json'));
  assert.deepEqual(refused, { thrown: "Unsupported file extension '.json'." });
  const missing = await inPage((p) => window.__QUILLMERE__.invoke('read_text_file', { path: p }),
    path.join(shell.workDir, 'none.ach'));
  assert.deepEqual(missing, { thrown: 'No such file or directory (os error 2)' });
  const noContents = await inPage(() => window.__QUILLMERE__.invoke('save_text_file', { path: '/x/../y.json' }));
  assert.match(noContents.thrown, /command save_text_file missing required key contents/);
});

test('an unknown command and a message box are refused', async () => {
  const out = await inPage(async () => {
    const outcome = (p) => p.then((v) => ({ value: v }), (e) => ({ error: e, type: typeof e }));
    return {
      unknown: await outcome(window.__QUILLMERE__.invoke('delete_everything', {})),
      message: await outcome(window.__QUILLMERE__.invoke('dialog|message', { message: 'hi' })),
      unknownService: await outcome(window.__QUILLMERE__.invoke('shell|execute', {})),
    };
  });
  assert.deepEqual(out.unknown, { error: 'Command delete_everything not found', type: 'string' });
  assert.deepEqual(out.message, { error: 'dialog.message is not allowed for the window "main"', type: 'string' });
  assert.deepEqual(out.unknownService, { error: 'Command shell|execute not found', type: 'string' });
});

test('the native save dialog answers the chosen path, and null when cancelled', async () => {
  const dialogWindow = async () => {
    const id = await waitForWindow('^Export ACH$', 'the save dialog');
    await sleep(400);
    return id;
  };
  const ask = () => wd('POST', s('/execute/async'), {
    script: `const done = arguments[0];
      window.__QUILLMERE__.dialog.save({ title: 'Export ACH', defaultPath: 'payroll.ach',
        filters: [{ name: 'ACH File', extensions: ['ach'] }] }).then((v) => done({ v }), (e) => done({ e: String(e) }));`,
    args: [],
  });

  const cancelled = ask();
  const w1 = await dialogWindow();
  xdotool('windowfocus', '--sync', w1);
  xdotool('key', 'Escape');
  assert.deepEqual(await cancelled, { v: null });

  const chosen = path.join(shell.workDir, 'picked.ach');
  const picked = ask();
  const w2 = await dialogWindow();
  xdotool('windowfocus', '--sync', w2);
  xdotool('key', 'ctrl+a');
  xdotool('type', '--delay', '20', chosen);
  xdotool('key', 'Return');
  assert.deepEqual(await picked, { v: chosen });
});

// Runs after the dialog test on purpose: a file dialog that kept its modal grab
// would leave the About window deaf to the keyboard.
test('the application menu opens About with the product name', async () => {
  const main = findWindow('^ACH Quillmere');
  assert.ok(main, 'the main window');
  xdotool('windowfocus', '--sync', main);
  xdotool('key', '--window', main, 'F10');  // opens the first menu, "ACH Quillmere"
  await sleep(300);
  xdotool('key', 'Down');
  await sleep(200);
  xdotool('key', 'Return');                 // its first item, "About ACH Quillmere"
  const about = await waitForWindow('^About ACH Quillmere$', 'the About window', '--onlyvisible');
  await sleep(500);
  xdotool('windowfocus', '--sync', about);
  xdotool('key', 'Escape');
  // The About window is hidden, not destroyed, when it closes.
  await waitFor(() => findWindow('^About ACH Quillmere$', '--onlyvisible') === '', 'About to close');
});

test('a screenshot of the window is saved as a test artefact', async () => {
  const png = Buffer.from(await wd('GET', s('/screenshot')), 'base64');
  assert.equal(png.subarray(1, 4).toString(), 'PNG');
  fs.mkdirSync(artifacts, { recursive: true });
  fs.writeFileSync(path.join(artifacts, 'shell-window.png'), png);
});

test('local storage keeps its entries from one run of the program to the next', async () => {
  const first = await inPage(() => {
    localStorage.setItem('quillmere-shell-test', 'kept');
    return localStorage.getItem('quillmere-shell-test');
  });
  assert.equal(first, 'kept');
  await wd('DELETE', s(''));
  shell.session = undefined;
  await sleep(1000);
  await shell.startSession();
  assert.equal(await inPage(() => localStorage.getItem('quillmere-shell-test')), 'kept');
  assert.ok(fs.existsSync(path.join(shell.workDir, 'data', 'ach-quillmere')));
});

test('Quit in the application menu ends the program', async () => {
  const running = () => spawnSync('pgrep', ['-f', '-x', shell.exe], { encoding: 'utf8' }).stdout.trim();
  assert.ok(running(), 'the program runs');
  const main = findWindow('^ACH Quillmere');
  xdotool('windowfocus', '--sync', main);
  xdotool('key', 'F10');  // the first menu: About, then Quit in its own section
  await sleep(300);
  for (const key of ['Down', 'Down', 'Return']) {
    xdotool('key', key);
    await sleep(200);
  }
  await waitFor(async () => running() === '', 'the program to end');
  shell.session = undefined;
});

test('without a display the program writes one line and exits with status 101', () => {
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const run = spawnSync(shell.exe, [], { env, encoding: 'utf8', timeout: 20000 });
  assert.equal(run.status, 101);
  assert.equal(run.stderr, 'error while running ACH Quillmere: cannot open display\n');
});

test('losing the display while running writes one line and exits with status 101', async () => {
  // A display of its own, so that the other tests keep theirs.
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1000x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  let app;
  try {
    const display = await new Promise((resolve, reject) => {
      let text = '';
      xvfb.stdio[3].on('data', (d) => { text += d; if (text.includes('\n')) resolve(`:${text.trim()}`); });
      xvfb.on('exit', () => reject(new Error('Xvfb ended')));
    });
    const env = {
      ...process.env,
      DISPLAY: display,
      XDG_DATA_HOME: path.join(shell.workDir, 'lost-data'),
      XDG_CACHE_HOME: path.join(shell.workDir, 'lost-cache'),
    };
    delete env.WAYLAND_DISPLAY;
    delete env.QUILLMERE_WEBDRIVER;
    app = spawn(shell.exe, [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    app.stderr.on('data', (d) => { stderr += d; });
    const ended = new Promise((resolve) => app.on('exit', (code, signal) => resolve({ code, signal })));
    await waitFor(() => spawnSync('xdotool', ['search', '--name', '^ACH Quillmere$'], { env, encoding: 'utf8' })
      .stdout.trim(), 'the window on its own display');
    xvfb.kill('SIGKILL');
    const { code, signal } = await ended;
    assert.deepEqual({ code, signal, stderr }, {
      code: 101, signal: null, stderr: 'error while running ACH Quillmere: lost the connection to the display\n',
    });
  } finally {
    xvfb.kill('SIGKILL');
    if (app && app.exitCode === null && app.signalCode === null) app.kill('SIGKILL');
  }
});

test('without the harness variable the program accepts no automation session', async () => {
  const port = await freePort();
  const env = { ...process.env };
  delete env.QUILLMERE_WEBDRIVER;
  const other = spawn('WebKitWebDriver', [`--port=${port}`], { env, detached: true, stdio: 'ignore' });
  try {
    const url = `http://127.0.0.1:${port}`;
    await waitFor(() => fetch(`${url}/status`).then(() => true, () => false), 'a second WebKitWebDriver');
    const outcome = await fetch(`${url}/session`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ capabilities: sessionCapabilities(shell.exe) }),
      signal: AbortSignal.timeout(8000),
    }).then(async (res) => ({ status: res.status, body: await res.json() }), (e) => ({ aborted: e.name }));
    assert.ok(outcome.aborted || outcome.status >= 400, JSON.stringify(outcome));
  } finally {
    try { process.kill(-other.pid, 'SIGKILL'); } catch {}
  }
});
