// The page's save road in the real window: an export through the native save
// dialog writes the file and reports "Saved " and the path; a path that
// save_text_file refuses reports "Export failed: " with the command's message.
// Driven through WebKitWebDriver under Xvfb, the GTK chooser answered with
// xdotool (scripts/test-shell.sh).
//
//   QUILLMERE_SHELL_EXE=build/native/shell/ach-quillmere node --test shell/tests/save-road.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { repo, waitFor, xdotool, focusWindow, useShell } from './webdriver-harness.mjs';

const sample = fs.readFileSync(path.join(repo, 'src/samples/valid-payroll.ach'));

// Once the page is open: waits for the core module and loads the valid
// sample, so that Export is enabled.
const shell = useShell('quillmere-save-', async ({ inPage }) => {
  await waitFor(async () => (await inPage(() => document.documentElement.dataset.core)) === 'ready', 'the page');
  await inPage(() => document.querySelector('[data-sample="valid-payroll.ach"]').click());
  await waitFor(async () => (await inPage(() => !document.getElementById('exportBtn').disabled)) === true, 'the sample');
});
const { inPage } = shell;

// Starts an export from the menu, answers the save dialog with `file`, and
// returns the toast that follows.
async function exportThroughDialog(kind, file) {
  await inPage(() => document.querySelector('.toast')?.remove());
  await inPage((k) => {
    document.getElementById('exportBtn').click();
    document.querySelector(`#exportList [data-export="${k}"]`).click();
  }, kind);
  const id = await focusWindow('^Save File$', 'the save dialog');
  xdotool('key', '--window', id, 'ctrl+a');
  xdotool('type', '--window', id, '--delay', '20', file);
  xdotool('key', '--window', id, 'Return');
  return waitFor(() => inPage(() => document.querySelector('.toast')?.textContent ?? ''), 'the toast');
}

test('an export through the native save dialog writes the file and says where', async () => {
  const file = path.join(shell.workDir, 'payroll-out.ach');
  const toast = await exportThroughDialog('ach', file);
  assert.equal(toast, `Saved ${file}`);
  assert.ok(fs.readFileSync(file).equals(sample), 'the loaded text, byte for byte');
});

test('a path that save_text_file refuses shows "Export failed: " with its message', async () => {
  const file = path.join(shell.workDir, 'payroll-out.exe');
  const toast = await exportThroughDialog('ach', file);
  assert.equal(toast, "Export failed: Unsupported file extension '.exe'.");
  assert.equal(fs.existsSync(file), false);
});
