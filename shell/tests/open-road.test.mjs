// Opening a file in the desktop window: the Open button asks the shell's
// native open dialog, and the chosen file's bytes come from the shell's own
// scheme (never WebKit's stream of a File), only for a path a dialog returned.
//
//   QUILLMERE_SHELL_EXE=build/native/shell/ach-quillmere node --test shell/tests/open-road.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { answerOpenDialog, repo, useShell, waitFor } from './webdriver-harness.mjs';

const shell = useShell('quillmere-open-', async ({ inPage }) => {
  await waitFor(async () => (await inPage(() => document.documentElement.dataset.core)) === 'ready', 'the core', 60000);
});
const { wd, s, inPage, choose } = shell;
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

const sha256 = (data) => crypto.createHash('sha256').update(data).digest('hex');

// A file of several megabytes (many pieces of the stream): the payroll sample
// repeated, each copy's lines kept as they are.
function largeFile(dir) {
  const sample = fs.readFileSync(path.join(repo, 'src/samples/valid-payroll.ach'));
  const copies = Math.ceil((3 << 20) / sample.length);
  const file = path.join(dir, 'large payroll.ach');
  fs.writeFileSync(file, Buffer.concat(Array.from({ length: copies }, () => sample)));
  return file;
}

// Clicks the Open button and answers the native dialog it shows with `file`.
async function openThroughButton(file) {
  const button = await wd('POST', s('/element'), { using: 'css selector', value: '#openBtn' });
  await wd('POST', s(`/element/${button[ELEMENT]}/click`), {});
  await answerOpenDialog(file);
}

test('a file chosen in the native open dialog loads whole from the bytes the shell serves', async () => {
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
  await openThroughButton(file);
  const name = path.basename(file);
  await waitFor(() => inPage((n) => document.getElementById('fileName').textContent.startsWith(`${n} · `)
    && document.getElementById('busy')?.hidden, name), `the load of ${name}`, 60000);
  const loaded = await inPage(async () => {
    const { workspace } = await import('./app/state/workspace.js');
    const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(workspace.text));
    return {
      hash: [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join(''),
      length: workspace.text.length,
      streams: window.fileStreams,
    };
  });
  const bytes = fs.readFileSync(file);
  assert.deepEqual(loaded, { hash: sha256(bytes), length: bytes.length, streams: 0 });
});

test('the shell serves a chosen file byte for byte with its length, and refuses every path no dialog returned', async () => {
  const chosen = path.join(shell.workDir, 'served.ach');
  const bytes = crypto.randomBytes(5 << 20);  // any bytes: the road carries them unchanged
  fs.writeFileSync(chosen, bytes);
  assert.equal(await choose('open', chosen), chosen);

  const other = path.join(shell.workDir, 'never-chosen.ach');
  fs.writeFileSync(other, 'secret');
  const link = path.join(shell.workDir, 'link.ach');
  fs.symlinkSync(chosen, link);  // its target was chosen, the link was not

  const out = await inPage(async (paths) => {
    const digest = async (r) => [...new Uint8Array(await crypto.subtle.digest('SHA-256', await r.arrayBuffer()))]
      .map((b) => b.toString(16).padStart(2, '0')).join('');
    const served = await window.__QUILLMERE__.fileBytes(paths.chosen);
    const answer = { length: served.headers.get('content-length'), hash: await digest(served), refused: {} };
    for (const [key, p] of Object.entries(paths.refused)) {
      answer.refused[key] = await window.__QUILLMERE__.fileBytes(p).then(() => 'served', (e) => e.message);
    }
    const direct = await fetch(`/.bridge/file?${encodeURIComponent(paths.refused.other)}`);
    answer.direct = { status: direct.status, text: await direct.text() };
    return answer;
  }, { chosen, refused: { other, link, traversal: `${shell.workDir}/x/../served.ach`, empty: '' } });
  const notChosen = "Only files chosen in this program's open or save dialog can be read or saved.";
  assert.deepEqual(out, {
    length: String(bytes.length),
    hash: sha256(bytes),
    refused: {
      other: notChosen,
      link: notChosen,
      traversal: "Parent directory traversal ('..') is not allowed.",
      empty: 'File path cannot be empty.',
    },
    direct: { status: 403, text: notChosen },
  });
});
