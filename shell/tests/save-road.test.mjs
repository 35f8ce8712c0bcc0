// The page's save road in the real window: an export through the native save
// dialog writes the file and reports "Saved " and the path; an export made in
// parts is written byte for byte as the page makes it; a path that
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
const shell = useShell('quillmere-save-', async ({ inPage, withTestHook }) => {
  await withTestHook();
  await waitFor(async () => (await inPage(() => document.documentElement.dataset.core)) === 'ready', 'the page');
  await inPage(() => document.querySelector('[data-sample="valid-payroll.ach"]').click());
  await waitFor(async () => (await inPage(() => !document.getElementById('exportBtn').disabled)) === true, 'the sample');
});
const { inPage } = shell;

// Runs `start(arg)` in the page, which opens the save dialog, answers the
// dialog with `file`, and returns the toast that follows.
async function saveThroughDialog(start, arg, file) {
  await inPage(() => document.querySelector('.toast')?.remove());
  await inPage(start, arg);
  const id = await focusWindow('^Save File$', 'the save dialog');
  xdotool('key', '--window', id, 'ctrl+a');
  xdotool('type', '--window', id, '--delay', '20', file);
  xdotool('key', '--window', id, 'Return');
  return waitFor(() => inPage(() => document.querySelector('.toast')?.textContent ?? ''), 'the toast');
}

// Starts an export from the menu and answers the save dialog with `file`.
const exportThroughDialog = (kind, file) => saveThroughDialog((k) => {
  document.getElementById('exportBtn').click();
  document.querySelector(`#exportList [data-export="${k}"]`).click();
}, kind, file);

test('an export through the native save dialog writes the file and says where', async () => {
  const file = path.join(shell.workDir, 'payroll-out.ach');
  const toast = await exportThroughDialog('ach', file);
  assert.equal(toast, `Saved ${file}`);
  assert.ok(fs.readFileSync(file).equals(sample), 'the loaded text, byte for byte');
});

test('an export made in parts is saved byte for byte as the page makes it', async () => {
  const made = Buffer.from(await inPage(async () => {
    const { workspace, entriesToCsv } = window.testHook;
    return entriesToCsv(workspace.analysis, { maskAccounts: true });
  }), 'utf8');
  assert.ok(made.includes('•'), 'the masked accounts');

  const fromMenu = path.join(shell.workDir, 'payroll-entries.csv');
  assert.equal(await exportThroughDialog('entries', fromMenu), `Saved ${fromMenu}`);
  assert.ok(fs.readFileSync(fromMenu).equals(made), 'the entries CSV from the menu');

  // Parts of about a row each, every one made in the core's memory where the
  // part before it was.
  const inRows = path.join(shell.workDir, 'payroll-entries-rows.csv');
  assert.equal(await saveThroughDialog(async () => {
    const { workspace, entriesCsvParts, saveText } = window.testHook;
    window.partsTaken = 0;
    const bytes = function* (parts) {
      for (const part of parts) {
        window.partsTaken += 1;
        yield part.bytes;
      }
    };
    saveText('rows.csv', bytes(entriesCsvParts(workspace.analysis, { maskAccounts: true }, 64)), 'CSV', 'csv');
  }, null, inRows), `Saved ${inRows}`);
  assert.ok(await inPage(() => window.partsTaken) > 2);
  assert.ok(fs.readFileSync(inRows).equals(made), 'the entries CSV in parts of a row');
});

test('a path that save_text_file refuses shows "Export failed: " with its message', async () => {
  const file = path.join(shell.workDir, 'payroll-out.exe');
  const toast = await exportThroughDialog('ach', file);
  assert.equal(toast, "Export failed: Unsupported file extension '.exe'.");
  assert.equal(fs.existsSync(file), false);
});
