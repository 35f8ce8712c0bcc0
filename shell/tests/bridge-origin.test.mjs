// The bridge serves only the window's own page in the real window: a page of
// another origin shown in the window reaches no command, neither through the
// message channel nor through the call path, also when it posts a large body
// and goes back to the embedded page before the body has been read. Driven
// through WebKitWebDriver under Xvfb (scripts/test-shell.sh).
//
//   QUILLMERE_SHELL_EXE=build/native/shell/ach-quillmere node --test shell/tests/bridge-origin.test.mjs
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import { sleep, useShell, waitFor } from './webdriver-harness.mjs';

const shell = useShell('quillmere-origin-');
const { wd, s, inPage, choose } = shell;

// Another origin's page, on the loopback.
let server;
let remote;
before(async () => {
  server = createServer((req, res) => {
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    res.end('<!doctype html><title>Elsewhere</title><p>elsewhere</p>');
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  remote = `http://127.0.0.1:${server.address().port}/elsewhere.html`;
});
after(() => new Promise((ok) => server.close(ok)));

const page = 'quillmere://localhost/index.html';
const showing = (url) => waitFor(async () => (await wd('GET', s('/url'))) === url
  && (await inPage(() => document.readyState)) === 'complete', `the window on ${url}`);

// Runs `script` (its source, with `arguments` as WebDriver gives them) in
// whatever page the window shows, without waiting for anything it starts.
const run = (script, ...args) => wd('POST', s('/execute/sync'), { script, args });

test('another origin\'s page reaches no command, also when it posts a large body and goes back', async () => {
  const target = path.join(shell.workDir, 'chosen.ach');
  assert.equal(await choose('save', target), target);
  fs.writeFileSync(target, 'kept');

  await wd('POST', s('/url'), { url: remote });
  await showing(remote);
  // The channel: refused at once, with the answer the page sees.
  const channel = await inPage(async (p) => {
    const handler = window.webkit?.messageHandlers?.quillmere;
    if (!handler) return 'no channel';
    const call = JSON.stringify({ cmd: 'save_text_file', args: { path: p, contents: 'from elsewhere' } });
    return JSON.parse(await handler.postMessage(call));
  }, target);
  assert.deepEqual(channel, { err: 'Command save_text_file is not allowed for remote content' });
  // Nor does it get the window's reader of opened files.
  assert.equal(await inPage(() => typeof window.__QUILLMERE_FILES__), 'undefined');

  // The call path, with a large body, the page going back at once; the answer
  // never reaches the page that left. (Here WebKitGTK starts the navigation
  // only once the body has been read; the calls that reach the shell later,
  // or whose page was left before they ran, are the unit tests' cases.)
  const call = encodeURIComponent(JSON.stringify({ cmd: 'save_text_file', args: { path: target, contents: 'overwritten' } }));
  await run(`const url = arguments[0];
    fetch(url, { method: 'POST', mode: 'no-cors', body: new Uint8Array(96 << 20) }).catch(() => {});
    history.back();`, `quillmere://localhost/.bridge/call?${call}`);
  await showing(page);
  await sleep(3000);  // the body read and the call, had it run
  assert.equal(fs.readFileSync(target, 'utf8'), 'kept');

  // The page itself is served again once it is back, and has its reader.
  assert.equal(await inPage(() => typeof window.__QUILLMERE_FILES__?.read), 'function');
  assert.equal(await inPage((p) => window.__QUILLMERE__.invoke('read_text_file', { path: p }), target), 'kept');
  assert.equal(await inPage((p) => window.__QUILLMERE__.invoke('save_text_file', { path: p, contents: 'mine' }), target),
    null);
  assert.equal(fs.readFileSync(target, 'utf8'), 'mine');
});
