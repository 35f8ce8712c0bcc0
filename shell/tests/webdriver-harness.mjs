// Shared set-up for the shell's real-window tests: the built executable copied
// into an empty folder (with its web-extensions/ folder), WebKitWebDriver
// started beside it, and helpers to talk to the page and to answer native
// windows with xdotool under Xvfb
// (scripts/test-shell.sh).
import { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { createServer } from 'node:net';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

// The repository root.
// The WebDriver script that runs `fn` (its source) in the page with the
// script's arguments, awaited, and hands back { value } or { thrown: text }.
export function pageScript(fn) {
  return `const done = arguments[arguments.length - 1];
    Promise.resolve().then(() => (${fn.toString()})(...Array.from(arguments).slice(0, -1)))
      .then((v) => done({ value: v === undefined ? null : v }), (e) => done({ thrown: String(e) }));`;
}

export const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

// The executable under test: QUILLMERE_SHELL_EXE, else the native build's.
export const builtExe = path.resolve(process.env.QUILLMERE_SHELL_EXE || path.join(repo, 'build/native/shell/ach-quillmere'));

// Resolves after `ms` milliseconds.
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A loopback port that was free a moment ago.
export function freePort() {
  return new Promise((resolve, reject) => {
    const srv = createServer();
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
    srv.on('error', reject);
  });
}

// Polls `check` every 100 ms until it answers something truthy, which it
// returns; throws naming `what` after `ms`.
export async function waitFor(check, what, ms = 15000) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await check();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

// Runs xdotool with `args`; the result of spawnSync, output as text.
export const xdotool = (...args) => spawnSync('xdotool', args, { encoding: 'utf8' });

// The id of the first window whose name matches `name` (xdotool search flags
// such as '--onlyvisible' go in `flags`), or '' when there is none.
export const findWindow = (name, ...flags) =>
  xdotool('search', ...flags, '--name', name).stdout.trim().split('\n')[0];

// Waits for a window whose name matches `name` and returns its id.
export const waitForWindow = (name, what, ...flags) => waitFor(() => findWindow(name, ...flags), what);

// Waits for a visible window whose name matches `name` to hold the keyboard
// focus (giving it the focus while it does not) and returns its id.
export const focusWindow = (name, what) => waitFor(() => {
  const id = findWindow(name, '--onlyvisible');
  if (!id) return '';
  xdotool('windowfocus', '--sync', id);
  return xdotool('getwindowfocus').stdout.trim() === id ? id : '';
}, what);

// The capabilities of a new WebDriver session that starts the program `exe`.
// One command to the WebDriver at `base`; answers its value, throws on an
// error status.
export async function webDriverCommand(base, method, url, body) {
  const res = await fetch(base + url, {
    method,
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = await res.json();
  if (!res.ok) throw new Error(`${method} ${url}: ${JSON.stringify(json.value)}`);
  return json.value;
}

// Answers the native dialog titled `title` (`what`, for the messages): gives it
// the focus, runs `type()` (the keys that name the file) and presses Return.
// The dialog may take the keys before its folder has loaded: one still open
// after Return is answered again.
async function answerDialog(title, what, type) {
  for (let attempt = 1; ; attempt++) {
    await focusWindow(`^${title}$`, what);
    type();
    xdotool('key', 'Return');
    try {
      await waitFor(() => findWindow(`^${title}$`, '--onlyvisible') === '', `${what} to close`, 4000);
      return;
    } catch (e) {
      if (attempt === 3) throw e;
    }
  }
}

// Answers the open dialog titled `title`, which the page has asked for, with the
// absolute path `file`, typed as a location.
export const answerOpenDialog = (file, title = 'Open File') => answerDialog(title, 'the open dialog', () => {
  xdotool('key', 'ctrl+l');
  xdotool('type', '--delay', '10', file);
});

// The program's page with the test hook's flag: the page then puts what the
// tests reach on window.testHook.
export const TEST_HOOK_PAGE = 'quillmere://localhost/index.html?test-hook';

// Copies the program `exe` to `target`, with the folder of its code for the web
// process (web-extensions/, the window's reader of chosen files) when it has one.
export function installProgram(exe, target) {
  fs.copyFileSync(exe, target);
  fs.chmodSync(target, 0o755);
  const extensions = path.join(path.dirname(exe), 'web-extensions');
  if (fs.existsSync(extensions)) {
    fs.cpSync(extensions, path.join(path.dirname(target), 'web-extensions'), { recursive: true });
  }
}

export const sessionCapabilities = (exe) =>
  ({ alwaysMatch: { 'webkitgtk:browserOptions': { binary: exe, args: [] } } });

// Registers before/after hooks that copy the executable into a fresh folder
// named with `prefix`, start WebKitWebDriver there (the program's data and
// cache kept inside that folder), open a session on the program and then run
// `setUp(shell)` if given. Returns the handle the tests drive it with; its
// fields are set once `before` ran. (Node runs a file's top-level before hooks
// side by side, so further set-up goes in `setUp`, not in a hook of its own.)
export function useShell(prefix, setUp = async () => {}) {
  const shell = new Shell();
  before(async () => {
    await shell.start(prefix);
    await setUp(shell);
  });
  after(() => shell.stop());
  return shell;
}

class Shell {
  workDir;   // the temp folder: app/ holds the executable, data/ and cache/ its files
  exe;       // the copied executable
  session;   // the WebDriver session id, undefined when none is open
  #driver;
  #base;

  async start(prefix) {
    assert.ok(fs.existsSync(builtExe), `no executable at ${builtExe}`);
    this.workDir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
    fs.mkdirSync(path.join(this.workDir, 'app'));
    this.exe = path.join(this.workDir, 'app', 'ach-quillmere');
    installProgram(builtExe, this.exe);

    const port = await freePort();
    this.#base = `http://127.0.0.1:${port}`;
    this.#driver = spawn('WebKitWebDriver', [`--port=${port}`], {
      cwd: path.join(this.workDir, 'app'),
      env: {
        ...process.env,
        QUILLMERE_WEBDRIVER: '1',
        XDG_DATA_HOME: path.join(this.workDir, 'data'),
        XDG_CACHE_HOME: path.join(this.workDir, 'cache'),
        // The web process's shader cache would be written into the folder while
        // it is removed.
        MESA_SHADER_CACHE_DISABLE: 'true',
      },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    this.#driver.stderr.on('data', (d) => process.stderr.write(`[driver] ${d}`));
    await waitFor(async () => {
      try {
        return (await this.wd('GET', '/status')).ready !== undefined;
      } catch {
        return false;
      }
    }, 'WebKitWebDriver');
    await this.startSession();
  }

  // Ends the session, stops the driver and removes the temp folder.
  async stop() {
    if (this.session) await this.wd('DELETE', this.s('')).catch(() => {});
    if (this.#driver) this.#driver.kill();
    // The program and its web process may still be writing their caches as they end.
    if (this.exe) {
      await waitFor(() => spawnSync('pgrep', ['-f', '-x', this.exe]).status !== 0, 'the program to end')
        .catch(() => {});
    }
    if (this.workDir) fs.rmSync(this.workDir, { recursive: true, force: true, maxRetries: 20, retryDelay: 200 });
  }

  // The methods below are bound, so tests may take them apart:
  // const { wd, s, inPage } = shell.

  // One WebDriver command; answers its value, throws on an error status.
  wd = (method, url, body) => webDriverCommand(this.#base, method, url, body);

  // `url` within the current session.
  s = (url) => `/session/${this.session}${url}`;

  // Starts the program in a new session and waits until its page has loaded.
  startSession = async () => {
    const created = await this.wd('POST', '/session', { capabilities: sessionCapabilities(this.exe) });
    this.session = created.sessionId;
    await waitFor(async () => (await this.inPage(() => document.readyState)) === 'complete', 'the page');
  };

  // Loads the program's page again with the test hook's flag (the page then
  // puts what the tests reach on window.testHook) and waits until the hook is there.
  withTestHook = async () => {
    await this.wd('POST', this.s('/url'), { url: TEST_HOOK_PAGE });
    await waitFor(async () => (await this.inPage(() => typeof window.testHook)) === 'object', 'the test hook', 60000);
  };

  // Opens the bridge's native `kind` dialog ('open' or 'save') from the page,
  // answers it with the absolute path `file` and returns what the page got.
  choose = async (kind, file) => {
    const title = `Test ${kind} dialog`;
    // The save dialog starts with the file's name in its name field, which the
    // typed path replaces; the open dialog starts with the file selected.
    const answer = this.inPage((k, t, p) => window.__QUILLMERE__.dialog[k]({ title: t, defaultPath: p }),
      kind, title, kind === 'save' ? path.basename(file) : file);
    await answerDialog(title, `the ${kind} dialog`, () => {
      if (kind !== 'save') return;
      xdotool('key', 'ctrl+a');
      xdotool('type', '--delay', '10', file);
    });
    return answer;
  };

  // Runs `fn` (its source) in the page; async functions are awaited. A thrown
  // error or a rejection comes back as { thrown: text }.
  inPage = async (fn, ...args) => {
    const out = await this.wd('POST', this.s('/execute/async'), { script: pageScript(fn), args });
    if ('thrown' in out) return { thrown: out.thrown };
    return out.value;
  };
}
