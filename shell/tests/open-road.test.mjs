// Opening a file in the desktop window: the Open button asks the shell's
// native open dialog, the shell opens the chosen file and hands it to the
// window's reader in the web process, and the page reads its bytes from there
// straight into the core (never through WebKit's stream of a File).
//
//   QUILLMERE_SHELL_EXE=build/native/shell/ach-quillmere node --test shell/tests/open-road.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { answerOpenDialog, repo, useShell, waitFor } from './webdriver-harness.mjs';

const shell = useShell('quillmere-open-', async ({ inPage, withTestHook }) => {
  await withTestHook();
  await waitFor(async () => (await inPage(() => document.documentElement.dataset.core)) === 'ready', 'the core', 60000);
});
const { wd, s, inPage, choose } = shell;
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

const sha256 = (data) => crypto.createHash('sha256').update(data).digest('hex');

// A file of several megabytes (several of the reader's pieces): the payroll
// sample repeated, each copy's lines kept as they are.
function largeFile(dir) {
  const sample = fs.readFileSync(path.join(repo, 'src/samples/valid-payroll.ach'));
  const copies = Math.ceil((40 << 20) / sample.length);
  const file = path.join(dir, 'large payroll.ach');
  fs.writeFileSync(file, Buffer.concat(Array.from({ length: copies }, () => sample)));
  return file;
}

// The SHA-256 of what `read(token, offset, into)` of the window's reader gives
// for a file of `size` bytes, read in pieces of `piece` bytes, in the page.
const readAllInPage = (token, size, piece) => {
  const into = new Uint8Array(piece);
  const whole = new Uint8Array(size);
  for (let at = 0; at < size;) {
    const n = window.__QUILLMERE_FILES__.read(token, at, into);
    if (n === 0) break;
    whole.set(into.subarray(0, n), at);
    at += n;
  }
  return crypto.subtle.digest('SHA-256', whole)
    .then((d) => [...new Uint8Array(d)].map((b) => b.toString(16).padStart(2, '0')).join(''));
};

test('a file chosen through the Open button loads whole through the window\'s reader', async () => {
  const file = largeFile(shell.workDir);
  await inPage(() => {
    // Counts the File streams the page reads from now on (the road this one replaces).
    window.fileStreams = 0;
    const stream = Blob.prototype.stream;
    Blob.prototype.stream = function counted() {
      window.fileStreams += 1;
      return stream.call(this);
    };
  });
  const button = await wd('POST', s('/element'), { using: 'css selector', value: '#openBtn' });
  await wd('POST', s(`/element/${button[ELEMENT]}/click`), {});
  await answerOpenDialog(file);
  const name = path.basename(file);
  await waitFor(() => inPage((n) => document.getElementById('fileName').textContent.startsWith(`${n} · `)
    && document.getElementById('busy')?.hidden, name), `the load of ${name}`, 120000);
  const loaded = await inPage(async () => {
    const { text } = window.testHook.workspace;
    const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text));
    return {
      hash: [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join(''),
      length: text.length,
      streams: window.fileStreams,
    };
  });
  const bytes = fs.readFileSync(file);
  assert.deepEqual(loaded, { hash: sha256(bytes), length: bytes.length, streams: 0 });
});

test('the reader gives a chosen file byte for byte, only to the size it had, and only while it is open', async () => {
  const chosen = path.join(shell.workDir, 'served.ach');
  const bytes = crypto.randomBytes((5 << 20) + 123);  // any bytes: the road carries them unchanged
  fs.writeFileSync(chosen, bytes);
  assert.equal(await choose('open', chosen), chosen);

  const opened = await inPage((p) => window.__QUILLMERE__.invoke('open_chosen_file', { path: p }), chosen);
  assert.equal(opened.size, bytes.length);
  assert.match(opened.token, /^[0-9a-f]{32}$/);
  // Read in pieces that do not divide the size, so the last piece is short.
  assert.equal(await inPage(readAllInPage, opened.token, opened.size, 1 << 20), sha256(bytes));

  // The file grows after it was opened: the reader stops at the size it had.
  fs.appendFileSync(chosen, 'more bytes');
  const edges = await inPage((token, size) => {
    const files = window.__QUILLMERE_FILES__;
    const tryRead = (...a) => {
      try {
        return files.read(...a);
      } catch (e) {
        return e.message;
      }
    };
    const into = new Uint8Array(64);
    const out = {
      atEnd: tryRead(token, size, into),
      lastBytes: tryRead(token, size - 10, into),
      // A view inside a larger buffer takes the bytes where it lies.
      offsetView: ((wide) => [tryRead(token, size - 3, wide.subarray(5, 9)), [...wide]])(new Uint8Array(10)),
      notBytes: tryRead(token, 0, new Uint16Array(4)),
    };
    files.close(token);
    out.closed = tryRead(token, 0, into);
    out.unknown = tryRead('0'.repeat(32), 0, into);
    return out;
  }, opened.token, opened.size);
  const needs = 'read(token, offset, into) needs a token, an offset and a Uint8Array';
  const notOpen = 'The file is not open for reading (it was closed or never opened).';
  assert.deepEqual(edges, {
    atEnd: 0,
    lastBytes: 10,
    offsetView: [3, [0, 0, 0, 0, 0, ...bytes.subarray(bytes.length - 3), 0, 0]],
    notBytes: needs,
    closed: notOpen,
    unknown: notOpen,
  });
});

test('only a path the dialog returned is opened, with the checks of every read', async () => {
  const chosen = path.join(shell.workDir, 'chosen.ach');
  fs.writeFileSync(chosen, 'chosen');
  assert.equal(await choose('open', chosen), chosen);
  const other = path.join(shell.workDir, 'never-chosen.ach');
  fs.writeFileSync(other, 'secret');
  const link = path.join(shell.workDir, 'link.ach');
  fs.symlinkSync(chosen, link);  // its target was chosen, the link was not

  const refused = await inPage(async (paths) => {
    const out = {};
    for (const [key, p] of Object.entries(paths)) {
      out[key] = await window.__QUILLMERE__.invoke('open_chosen_file', { path: p }).then(() => 'opened', (e) => e.message);
    }
    return out;
  }, { other, link, traversal: `${shell.workDir}/x/../chosen.ach`, empty: '' });
  const notChosen = "Only files chosen in this program's open or save dialog can be read or saved.";
  assert.deepEqual(refused, {
    other: notChosen,
    link: notChosen,
    traversal: "Parent directory traversal ('..') is not allowed.",
    empty: 'File path cannot be empty.',
  });
});

test('a page that is loaded again has none of the files the one before opened', async () => {
  const chosen = path.join(shell.workDir, 'kept.ach');
  fs.writeFileSync(chosen, 'kept');
  assert.equal(await choose('open', chosen), chosen);
  const { token } = await inPage((p) => window.__QUILLMERE__.invoke('open_chosen_file', { path: p }), chosen);
  assert.equal(await inPage((t) => window.__QUILLMERE_FILES__.read(t, 0, new Uint8Array(8)), token), 4);
  await shell.withTestHook();
  const after = await inPage((t) => {
    try {
      return window.__QUILLMERE_FILES__.read(t, 0, new Uint8Array(8));
    } catch (e) {
      return e.message;
    }
  }, token);
  assert.equal(after, 'The file is not open for reading (it was closed or never opened).');
});
