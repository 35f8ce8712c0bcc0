// The shell in a real window: the built executable, copied alone into an empty
// folder, driven through WebKitWebDriver under Xvfb (scripts/test-shell.sh).
//
//   QUILLMERE_SHELL_EXE=build/native/shell/ach-quillmere node --test shell/tests/window.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import crypto from 'node:crypto';
import {
  repo, freePort, waitFor, xdotool, findWindow, waitForWindow, focusWindow, sessionCapabilities, useShell,
} from './webdriver-harness.mjs';

const artifacts = path.join(repo, 'test-artifacts');

const shell = useShell('quillmere-shell-');
const { wd, s, inPage, choose } = shell;

// The window's size once it has settled at `width` x `height`.
const settledAt = (width, height) => waitFor(async () => {
  const r = await wd('GET', s('/window/rect'));
  return r.width === width && r.height === height ? [r.width, r.height] : null;
}, `the window at ${width}x${height}`);

test('the window opens on the embedded index.html at 1220x820 and refuses to shrink below 900x600', async () => {
  assert.equal(await wd('GET', s('/url')), 'quillmere://localhost/index.html');
  const rect = await wd('GET', s('/window/rect'));
  assert.deepEqual([rect.width, rect.height], [1220, 820]);

  await wd('POST', s('/window/rect'), { width: 500, height: 300 });
  assert.deepEqual(await settledAt(900, 600), [900, 600]);

  await wd('POST', s('/window/rect'), { width: 1220, height: 820 });
  assert.deepEqual(await settledAt(1220, 820), [1220, 820]);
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
  assert.deepEqual(out.scripts, ['core/wasm-compile.js', 'app.js']);
  assert.deepEqual(out.index, { status: 200, type: 'text/html; charset=utf-8' });
  assert.deepEqual(out.app, { status: 200, type: 'text/javascript; charset=utf-8' });
  assert.deepEqual(out.css, { status: 200, type: 'text/css; charset=utf-8' });
  assert.equal(out.missing.status, 404);
  assert.equal(out.wasmType, 'application/wasm');
  assert.ok(out.wasmExports > 0);
  assert.ok(out.glueExports.includes('default'));
  assert.equal(out.secure, true);
  assert.equal(out.subtle, 'function');
  // Beside the program only its code for the web process: the page is embedded.
  assert.deepEqual(fs.readdirSync(path.join(shell.workDir, 'app')), ['ach-quillmere', 'web-extensions']);
  assert.deepEqual(fs.readdirSync(path.join(shell.workDir, 'app', 'web-extensions')), ['libquillmere-files.so']);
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

// Runs `fn` in the page and gives its value with the bridge's busy changes seen
// meanwhile and its busy state afterwards.
async function watchingBusy(fn, ...args) {
  await inPage(() => {
    window.busySeen = [];
    if (!window.busyWatched) window.addEventListener('quillmere-busy', (e) => window.busySeen.push(e.detail.busy));
    window.busyWatched = true;
  });
  const value = await inPage(fn, ...args);
  const { seen, after } = await inPage(() => ({ seen: window.busySeen, after: window.__QUILLMERE__.busy }));
  return { value, seen, after };
}

test('the bridge offers its calls, and the two commands round-trip a file chosen in a dialog', async () => {
  const shape = await inPage(() => ({
    invoke: typeof window.__QUILLMERE__?.invoke,
    beginSave: typeof window.__QUILLMERE__?.beginSave,
    busy: window.__QUILLMERE__?.busy,
    open: typeof window.__QUILLMERE__?.dialog?.open,
    save: typeof window.__QUILLMERE__?.dialog?.save,
  }));
  assert.deepEqual(shape, { invoke: 'function', beginSave: 'function', busy: false, open: 'function', save: 'function' });

  const target = path.join(shell.workDir, 'Payroll.ACH');
  assert.equal(await choose('save', target), target);
  // Control characters and quotes cost six bytes each in JSON; here they cross as themselves.
  const contents = '\uFEFF101 first line\r\nsecond – ü 😀\n\u0001"\\\u001f\t'.repeat(3);
  const out = await watchingBusy(async (p, c) => {
    const saved = await window.__QUILLMERE__.invoke('save_text_file', { path: `  ${p}  `, contents: c });
    const read = await window.__QUILLMERE__.invoke('read_text_file', { path: p });
    return { saved, read };
  }, target, contents);
  assert.deepEqual(out, { value: { saved: null, read: contents }, seen: [true, false, true, false], after: false });
  assert.equal(fs.readFileSync(target, 'utf8'), contents);
  assert.equal(fs.statSync(target).mode & 0o777, 0o644);
  assert.deepEqual(fs.readdirSync(shell.workDir).filter((n) => n.endsWith('.tmp')), []);
});

test('a refused call rejects with an Error that carries the message', async () => {
  const failure = (cmd, args) => inPage((c, a) => window.__QUILLMERE__.invoke(c, a).then(
    (v) => ({ value: v }), (e) => ({ isError: e instanceof Error, message: e.message })), cmd, args);
  const refusal = (message) => ({ isError: true, message });
  const elsewhere = path.join(shell.workDir, 'never-chosen.ach');
  fs.writeFileSync(elsewhere, 'kept');
  const notChosen = "Only files chosen in this program's open or save dialog can be read or saved.";
  assert.deepEqual(await failure('read_text_file', { path: elsewhere }), refusal(notChosen));
  assert.deepEqual(await failure('save_text_file', { path: elsewhere, contents: 'x' }), refusal(notChosen));
  assert.equal(fs.readFileSync(elsewhere, 'utf8'), 'kept');
  assert.deepEqual(await failure('read_text_file', { path: path.join(shell.workDir, 'x.json') }),
    refusal("Unsupported file extension '.json'."));
  assert.deepEqual(await failure('save_text_file', { path: '/x/../y.json' }), refusal(
    'invalid argument `contents` for command `save_text_file`: command save_text_file missing required key contents'));
  assert.deepEqual(await failure('delete_everything', {}), refusal('Command delete_everything not found'));
  assert.deepEqual(await failure('dialog|message', { message: 'hi' }),
    refusal('dialog.message is not allowed for the window "main"'));
  assert.deepEqual(await failure('shell|execute', {}), refusal('Command shell|execute not found'));
});

test('files read through the open dialog: a large hostile text as bytes, UTF-16 decoded', async () => {
  // 20 MiB (more than one piece) of the characters that JSON escaping inflates most.
  const hostile = path.join(shell.workDir, 'hostile.txt');
  fs.writeFileSync(hostile, Buffer.alloc(20 << 20, '\u0001"\\\u001f'));
  const utf16 = path.join(shell.workDir, 'windows.csv');
  fs.writeFileSync(utf16, Buffer.from('\uFEFFname,amount\r\nZoë,1.00 😀\r\n', 'utf16le'));

  assert.equal(await choose('open', hostile), hostile);
  const digest = await watchingBusy(async (p) => {
    const text = await window.__QUILLMERE__.invoke('read_text_file', { path: p });
    const hash = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text));
    return [...new Uint8Array(hash)].map((b) => b.toString(16).padStart(2, '0')).join('');
  }, hostile);
  const expected = crypto.createHash('sha256').update(fs.readFileSync(hostile)).digest('hex');
  assert.deepEqual(digest, { value: expected, seen: [true, false], after: false });

  assert.equal(await choose('open', utf16), utf16);
  assert.equal(await inPage((p) => window.__QUILLMERE__.invoke('read_text_file', { path: p }), utf16),
    '\uFEFFname,amount\r\nZoë,1.00 😀\r\n');
});

// An ACH file opened in the window comes to the page as a File (the file
// chooser or a drop): one saved as UTF-16 keeps its records and gets the
// analysis's byte-order mark warning, as banks reject it.
test('an ACH file saved as UTF-16 opens in the window with the byte-order mark warning', async () => {
  await shell.withTestHook();
  const shown = await inPage(async () => {
    const sample = await (await fetch('samples/valid-payroll.ach')).text();
    const units = Uint16Array.from(`\uFEFF${sample}`, (c) => c.charCodeAt(0));
    const { readFile, workspace } = window.testHook;
    await readFile(new File([units], 'wide.ach'));
    const a = workspace.analysis;
    return {
      same: workspace.text === `\uFEFF${sample}`,
      errors: a.summary.errors,
      bom: Array.from({ length: a.issues.length }, (_, i) => a.issues.get(i)).filter((i) => i.code === 'BOM')
        .map(({ line, severity, message }) => ({ line, severity, message })),
    };
  });
  assert.deepEqual(shown, { same: true, errors: 0, bom: [{ line: 1, severity: 'warning',
    message: 'File starts with a Unicode byte-order mark (BOM). Many banks reject this; save the file as plain ASCII.' }] });
});

test('a text saved in pieces replaces the target only when finished, and an aborted one leaves nothing', async () => {
  const target = path.join(shell.workDir, 'issues.csv');
  assert.equal(await choose('save', target), target);
  fs.writeFileSync(target, 'old');
  fs.chmodSync(target, 0o640);
  const big = 'x'.repeat(3 << 20);  // more than one request's slice
  const out = await watchingBusy(async (p, b) => {
    const writer = await window.__QUILLMERE__.beginSave(p);
    await writer.append('code,line\r\n');
    await writer.append(b);
    await writer.append('\r\npair split: \ud83d');  // a surrogate pair across two pieces
    await writer.append('\ude00 lone: \udc00 end');
    const busyBeforeFinish = window.__QUILLMERE__.busy;
    return { busyBeforeFinish, finished: await writer.finish() };
  }, target, big);
  assert.deepEqual(out, { value: { busyBeforeFinish: true, finished: null }, seen: [true, false], after: false });
  assert.equal(fs.readFileSync(target, 'utf8'), `code,line\r\n${big}\r\npair split: 😀 lone: \ufffd end`);
  assert.equal(fs.statSync(target).mode & 0o777, 0o640);

  const aborted = await inPage(async (p) => {
    const writer = await window.__QUILLMERE__.beginSave(p);
    await writer.append('never written');
    return writer.abort();
  }, target);
  assert.equal(aborted, null);
  assert.equal(fs.readFileSync(target, 'utf8'), `code,line\r\n${big}\r\npair split: 😀 lone: \ufffd end`);
  assert.deepEqual(fs.readdirSync(shell.workDir).filter((n) => n.endsWith('.tmp')), []);
});

test('bytes appended to a save are written as they are, in calls of a bounded size', async () => {
  const target = path.join(shell.workDir, 'entries.csv');
  assert.equal(await choose('save', target), target);
  // A bullet's UTF-8 first, then more bytes than one call carries, from a view
  // into a larger buffer; a high surrogate held from the text before is
  // written as U+FFFD ahead of them.
  const size = (12 << 20) + 7;
  const finished = await inPage(async (p, n) => {
    const buffer = new Uint8Array(n + 2).fill(0x79);
    buffer.set(new TextEncoder().encode('•'), 1);
    const writer = await window.__QUILLMERE__.beginSave(p);
    await writer.append('text then \ud83d');
    await writer.append(buffer.subarray(1, n + 1));
    return { takesBytes: writer.takesBytes, finished: await writer.finish() };
  }, target, size);
  assert.deepEqual(finished, { takesBytes: true, finished: null });
  const bytes = Buffer.alloc(size, 0x79);
  bytes.write('•', 0);
  assert.ok(fs.readFileSync(target).equals(Buffer.concat([Buffer.from('text then \ufffd'), bytes])));

  // A piece whose body is not the length its call names ends the save; the
  // target keeps what it held.
  const cut = await inPage(async (p) => {
    const token = await window.__QUILLMERE__.invoke('begin_save', { path: p });
    const send = async (length, body) => {
      const call = encodeURIComponent(JSON.stringify({ cmd: 'append_save', args: { token, length } }));
      return JSON.parse(await (await fetch(`/.bridge/call?${call}`, { method: 'POST', body })).text());
    };
    const whole = await send(3, new Uint8Array([0x61, 0x62, 0x63]));
    const short = await send(5, new Uint8Array([0x64, 0x65]));
    const finished = await window.__QUILLMERE__.invoke('finish_save', { token }).catch((e) => e.message);
    return { whole, short, finished };
  }, target);
  assert.deepEqual(cut, {
    whole: { ok: null },
    short: { err: 'A piece of the file did not reach the program whole; nothing was saved.' },
    finished: 'There is no save under way with this token.',
  });
  assert.ok(fs.readFileSync(target).equals(Buffer.concat([Buffer.from('text then \ufffd'), bytes])));
  assert.deepEqual(fs.readdirSync(shell.workDir).filter((n) => n.endsWith('.tmp')), []);
});

test('the native save dialog answers the chosen path, and null when cancelled', async () => {
  const ask = () => wd('POST', s('/execute/async'), {
    script: `const done = arguments[0];
      window.__QUILLMERE__.dialog.save({ title: 'Export ACH', defaultPath: 'payroll.ach',
        filters: [{ name: 'ACH File', extensions: ['ach'] }] }).then((v) => done({ v }), (e) => done({ e: String(e) }));`,
    args: [],
  });

  const cancelled = ask();
  await focusWindow('^Export ACH$', 'the save dialog');
  xdotool('key', 'Escape');
  assert.deepEqual(await cancelled, { v: null });

  const chosen = path.join(shell.workDir, 'picked.ach');
  const picked = ask();
  await focusWindow('^Export ACH$', 'the save dialog');
  xdotool('key', 'ctrl+a');
  xdotool('type', '--delay', '20', chosen);
  xdotool('key', 'Return');
  assert.deepEqual(await picked, { v: chosen });
});

// Opens the first menu of the main window, "ACH Quillmere", and waits until it shows.
async function openFirstMenu() {
  const main = await focusWindow('^ACH Quillmere', 'the main window');
  xdotool('key', '--window', main, 'F10');
  // GTK names its pop-up menu window after the program.
  await waitForWindow('^ach-quillmere$', 'the menu', '--onlyvisible');
}

// Runs after the dialog test on purpose: a file dialog that kept its modal grab
// would leave the About window deaf to the keyboard.
test('the application menu opens About with the product name', async () => {
  await openFirstMenu();
  xdotool('key', 'Down', 'Return');  // its first item, "About ACH Quillmere"
  await focusWindow('^About ACH Quillmere$', 'the About window');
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
  const running = () => spawnSync('pgrep', ['-f', '-x', shell.exe], { encoding: 'utf8' }).stdout.trim();
  await wd('DELETE', s(''));
  shell.session = undefined;
  await waitFor(() => running() === '', 'the first run to end');
  await shell.startSession();
  assert.equal(await inPage(() => localStorage.getItem('quillmere-shell-test')), 'kept');
  assert.ok(fs.existsSync(path.join(shell.workDir, 'data', 'ach-quillmere')));
});

test('Quit in the application menu ends the program', async () => {
  const running = () => spawnSync('pgrep', ['-f', '-x', shell.exe], { encoding: 'utf8' }).stdout.trim();
  assert.ok(running(), 'the program runs');
  await openFirstMenu();
  xdotool('key', 'Down', 'Down', 'Return');  // About, then Quit in its own section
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

// Whether process `pid` holds a Unix-socket connection to process `server`.
function connectedTo(pid, server) {
  // Columns: type, state, queues, local address, inode, peer address, peer inode, users.
  const sockets = spawnSync('ss', ['-xpH'], { encoding: 'utf8' }).stdout.split('\n').map((l) => l.trim().split(/\s+/));
  const heldBy = (p) => sockets.filter((c) => c.some((x) => x.includes(`pid=${p},`)));
  const serverPeers = new Set(heldBy(server).map((c) => c[7]));
  return heldBy(pid).some((c) => serverPeers.has(c[5]));
}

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
      .stdout.trim(), 'the window on its own display', 30000).catch((e) => {
      throw new Error(`${e.message}; the program ${app.exitCode === null ? 'runs' : `ended (${app.exitCode})`}, ` +
        `its standard error: ${JSON.stringify(stderr)}`);
    });
    // The web process, which has its own display connection, must hold it too:
    // one that started after the display went would report that itself.
    await waitFor(() => {
      const web = spawnSync('pgrep', ['-P', String(app.pid), '-f', 'WebKitWebProcess'], { encoding: 'utf8' })
        .stdout.trim().split('\n').filter(Boolean);
      return web.length > 0 && web.every((pid) => connectedTo(pid, xvfb.pid));
    }, 'the web process on that display');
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
  const env = { ...process.env, XDG_DATA_HOME: path.join(shell.workDir, 'other-data') };
  delete env.QUILLMERE_WEBDRIVER;
  const other = spawn('WebKitWebDriver', [`--port=${port}`], { env, detached: true, stdio: 'ignore' });
  try {
    const url = `http://127.0.0.1:${port}`;
    await waitFor(() => fetch(`${url}/status`).then(() => true, () => false), 'a second WebKitWebDriver');
    let answered = null;
    fetch(`${url}/session`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ capabilities: sessionCapabilities(shell.exe) }),
      signal: AbortSignal.timeout(60000),
    }).then((res) => { answered = { status: res.status }; }, (e) => { answered = { aborted: e.name }; });

    // The driver starts the program, which shows its window and its remote
    // inspector, and the driver connects to that...
    const pid = await waitFor(() => spawnSync('pgrep', ['-P', String(other.pid)], { encoding: 'utf8' }).stdout
      .trim().split('\n').find((p) => p && fs.readlinkSync(`/proc/${p}/exe`) === shell.exe), 'the program started by the driver');
    await waitFor(() => spawnSync('xdotool', ['search', '--onlyvisible', '--pid', pid, '--name', '^ACH Quillmere$'],
      { encoding: 'utf8' }).stdout.trim(), 'its window');
    const inspector = fs.readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0')
      .find((v) => v.startsWith('WEBKIT_INSPECTOR_SERVER='))?.split('=')[1];
    assert.ok(inspector, 'the program was started for automation');
    await waitFor(() => spawnSync('ss', ['-Htn', 'state', 'established', 'dst', inspector], { encoding: 'utf8' })
      .stdout.trim(), 'the driver to reach the program');
    // ...which starts no session on it: the request is still unanswered well
    // after a session would have opened (the harness's own open in well under a
    // second), or refused.
    await new Promise((resolve) => setTimeout(resolve, 3000));
    assert.ok(answered === null || answered.status >= 400, JSON.stringify(answered));
  } finally {
    try { process.kill(-other.pid, 'SIGKILL'); } catch { /* the driver and its program have ended */ }
  }
});
