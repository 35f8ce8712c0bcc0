// The create wizard's "Create & Save .ach File…" in the real window: the file
// built from the sample recipients goes through the native save dialog and is
// written where the user chose; a path that save_text_file refuses is reported.
// Driven through WebKitWebDriver under Xvfb, the GTK chooser answered with
// xdotool (scripts/test-shell.sh).
//
//   QUILLMERE_SHELL_EXE=build/native/shell/ach-quillmere xvfb-run -a node --test shell/tests/wizard-save.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { waitFor, xdotool, focusWindow, useShell } from './webdriver-harness.mjs';

// Once the page is open: the wizard walked to its review with the sample recipients.
const shell = useShell('quillmere-wizard-', async ({ inPage }) => {
  await waitFor(async () => (await inPage(() => document.documentElement.dataset.core)) === 'ready', 'the page', 60000);
  await inPage(() => {
    document.getElementById('startWizardBtn').click();
    // A Tuesday far ahead: the review shows "Ready" only for a file without a finding.
    const date = document.getElementById('wEffDate');
    date.value = '2099-03-17';
    date.dispatchEvent(new Event('input', { bubbles: true }));
    document.getElementById('wNext1Btn').click();
    document.getElementById('wLoadSampleBtn').click();
    document.getElementById('wNext2Btn').click();
  });
  await waitFor(async () => (await inPage(() => !document.getElementById('wSaveBtn').disabled)) === true, 'the review');
});
const { inPage } = shell;

// Presses the save button, answers the save dialog with `file`, and returns the toast that follows.
async function saveThroughDialog(file) {
  await inPage(() => document.querySelector('.toast')?.remove());
  await inPage(() => document.getElementById('wSaveBtn').click());
  const id = await focusWindow('^Save File$', 'the save dialog');
  xdotool('key', '--window', id, 'ctrl+a');
  xdotool('type', '--window', id, '--delay', '20', file);
  xdotool('key', '--window', id, 'Return');
  return waitFor(() => inPage(() => document.querySelector('.toast')?.textContent ?? ''), 'the toast');
}

test('the reviewed file is saved through the native dialog where the user chose', async () => {
  assert.equal(await inPage(() => document.querySelector('#wReviewStatus .status-big').textContent),
    'Ready to Create — 0 Errors');
  const file = path.join(shell.workDir, 'december.ach');
  assert.equal(await saveThroughDialog(file), `Saved ${file}`);
  const lines = fs.readFileSync(file, 'utf8').split(/\r?\n/).filter(Boolean);
  assert.ok(lines.every((l) => l.length === 94), 'every record 94 characters');
  assert.equal(lines.length % 10, 0, 'blocked by ten');
  assert.equal(lines.filter((l) => l.startsWith('6')).length, 5, 'one entry per sample recipient');
  assert.match(lines[1], /^5\d{3}ACME WIDGETS INC/);
});

test('a path that save_text_file refuses is reported, and nothing is written', async () => {
  const file = path.join(shell.workDir, 'december.exe');
  assert.equal(await saveThroughDialog(file), "Save failed: Unsupported file extension '.exe'.");
  assert.equal(fs.existsSync(file), false);
});
