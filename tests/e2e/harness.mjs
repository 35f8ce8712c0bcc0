// Shared set-up for browser tests: a static server for the page root on
// 127.0.0.1 and Debian's Chromium driven by playwright-core.
import { after, before } from 'node:test';
import { createServer } from 'node:http';
import { createReadStream, mkdirSync, mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const ROOT = resolve(fileURLToPath(new URL('../..', import.meta.url)));
export const PAGE_ROOT = join(ROOT, 'src');
export const ARTIFACTS = join(ROOT, 'test-artifacts');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ach': 'text/plain; charset=utf-8',
  '.csv': 'text/csv; charset=utf-8',
  '.xml': 'application/xml',
};

// Serves `root` (default: the page root) on an ephemeral loopback port.
// Extra routes map a URL path to a file on disk (for generated test files).
export async function startServer({ root = PAGE_ROOT, routes = {} } = {}) {
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    let file = routes[path];
    if (!file) {
      file = normalize(join(root, path === '/' ? 'index.html' : path));
      if (file !== root && !file.startsWith(root + sep)) {
        res.writeHead(403).end();
        return;
      }
    }
    let st;
    try {
      st = statSync(file);
    } catch {
      res.writeHead(404).end();
      return;
    }
    if (!st.isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, {
      'Content-Type': TYPES[extname(file).toLowerCase()] ?? 'application/octet-stream',
      'Content-Length': st.size,
      'Cache-Control': 'no-store',
    });
    createReadStream(file).pipe(res);
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    close: () => new Promise((ok) => server.close(ok)),
  };
}

// How long a test waits for a condition (an element, a page function, an
// event) by default: on a busy machine, with several browsers on one core,
// loading and analysing a file can take tens of seconds.
export const WAIT_MS = 60000;

// Launches headless Chromium with a fresh profile; close() removes the profile.
export async function launchBrowser() {
  const profile = mkdtempSync(join(tmpdir(), 'quillmere-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium',
    headless: true,
    acceptDownloads: true,
    viewport: { width: 1280, height: 860 },
    args: [
      '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--disable-dev-shm-usage',
    ],
  });
  context.setDefaultTimeout(WAIT_MS);
  // Headless Chromium answers its own save dialog (showSaveFilePicker) as
  // cancelled at once, so the page is shown as in a browser without one and
  // saves by download; a test of the save dialog's road defines it again.
  await context.addInitScript(() => { delete window.showSaveFilePicker; });
  return {
    profile,
    context,
    newPage: () => context.newPage(),
    close: async () => {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Registers before/after hooks that start the server (with `serverOptions`, or
// with what that function answers when called inside the hook) and Chromium,
// and close both at the end. Returns getters for the two, set once `before` ran.
export function useBrowser(serverOptions = {}) {
  let server;
  let browser;
  before(async () => {
    server = await startServer(typeof serverOptions === 'function' ? await serverOptions() : serverOptions);
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });
  return {
    get server() { return server; },
    get browser() { return browser; },
  };
}

// The page's address with the test hook's flag (src/app/test-hook.js: the
// modules the tests reach, on window.testHook) and `query`, if any.
export function appUrl(server, query = '') {
  return `${server.url}index.html?test-hook${query ? `&${query}` : ''}`;
}

// Opens the page (optionally with a query) with the test hook and waits until
// the core module is ready; a start-up that failed ends the wait at once, with
// the page's errors.
// Errors thrown in the page are also written to stderr as they happen: a step
// that threw half-way explains a test that then finds nothing drawn.
export async function openApp(browser, server, query = '') {
  const page = await browser.newPage();
  const errors = [];
  const consoleErrors = [];
  page.on('pageerror', (e) => {
    errors.push(e);
    process.stderr.write(`page error: ${e.stack ?? e}\n`);
  });
  page.on('console', (m) => m.type() === 'error' && consoleErrors.push(m.text()));
  await page.goto(appUrl(server, query));
  await page.waitForFunction(() => document.documentElement.dataset.core, null, { timeout: WAIT_MS });
  const core = await page.evaluate(() => document.documentElement.dataset.core);
  if (core !== 'ready') {
    throw new Error(`the page did not start (core ${core}): ${[...errors, ...consoleErrors].join(' | ')}`);
  }
  const sample = new URLSearchParams(query).get('sample');
  if (sample) await waitForLoaded(page, sample);
  page.errors = errors;
  return page;
}

// Waits until the inspector shows the file `name` (a sample load fetches and
// analyses after the core is ready, which takes a while on a busy machine).
export async function waitForLoaded(page, name, timeout = WAIT_MS) {
  const end = Date.now() + timeout;
  for (;;) {
    const loaded = await page.evaluate(() => window.testHook.workspace.name);
    if (loaded === name) return;
    if (Date.now() > end) throw new Error(`${name} did not load (the inspector shows ${loaded})`);
    await new Promise((ok) => setTimeout(ok, 50));
  }
}

export function artifactPath(name) {
  mkdirSync(ARTIFACTS, { recursive: true });
  return join(ARTIFACTS, name);
}
