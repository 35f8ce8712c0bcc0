// Project files in the real window: Save Project goes through the native save
// dialog once and then writes to the recorded path; the file is an encrypted
// envelope; Open .quillset… reads it back through the open dialog and
// read_text_file. In the next run of the program the recorded path is not
// written without a dialog, so Save Project asks for it again; nor is a path
// written inside an opened file, even one chosen in this run. Driven through
// WebKitWebDriver under Xvfb, the GTK chooser answered with xdotool
// (scripts/test-shell.sh).
//
//   QUILLMERE_SHELL_EXE=build/native/shell/ach-quillmere xvfb-run -a node --test shell/tests/projects-road.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { findWindow, focusWindow, useShell, waitFor, xdotool } from './webdriver-harness.mjs';

const PASS = 'correct horse battery';
const RECIPIENT = { name: 'ALICE JOHNSON', routing: '021000021', account: '000123456789', amount: '2450.75',
  type: 'credit', id: 'EMP0001', addenda: '' };

const pageReady = async (inPage) =>
  waitFor(async () => (await inPage(() => document.documentElement.dataset.core)) === 'ready', 'the page', 60000);

const shell = useShell('quillmere-projects-', async ({ inPage, withTestHook }) => {
  await withTestHook();
  await pageReady(inPage);
});
const { wd, s, inPage } = shell;

async function unlockVault() {
  await inPage((p) => {
    document.getElementById('payeesBtn').click();
    document.getElementById('vaultPassInput').value = p;
    document.getElementById('vaultUnlockBtn').click();
  }, PASS);
  await waitFor(() => inPage(() => !document.getElementById('vaultBody').hidden), 'the vault to open', 60000);
}

// Presses a button of the page and answers the native dialog `title` with `file`.
async function pressAndChoose(buttonId, title, file) {
  await inPage(() => document.querySelector('.toast')?.remove());
  await inPage((id) => document.getElementById(id).click(), buttonId);
  for (let attempt = 1; ; attempt++) {
    const id = await focusWindow(`^${title}$`, `the dialog "${title}"`);
    if (title === 'Save File') xdotool('key', '--window', id, 'ctrl+a');
    else xdotool('key', '--window', id, 'ctrl+l');
    xdotool('type', '--window', id, '--delay', '10', file);
    xdotool('key', '--window', id, 'Return');
    try {
      await waitFor(() => findWindow(`^${title}$`, '--onlyvisible') === '', 'the dialog to close', 4000);
      return;
    } catch (e) {
      if (attempt === 3) throw e;
    }
  }
}

const toastText = () => waitFor(() => inPage(() => document.querySelector('.toast')?.textContent ?? ''), 'the toast', 60000);

async function pressForToast(buttonId) {
  await inPage(() => document.querySelector('.toast')?.remove());
  await inPage((id) => document.getElementById(id).click(), buttonId);
  return toastText();
}

const activeProject = () => inPage(async () => {
  const { activeProject: active } = window.testHook;
  return JSON.parse(JSON.stringify(active()));
});

const openFile = (file) => inPage(async (text, pass) => {
  const { decryptVault } = window.testHook;
  return decryptVault(text, pass, { purpose: 'projects' });
}, fs.readFileSync(file, 'utf8'), PASS);

// Ends the program's session and waits until the program has gone.
async function endRun() {
  await wd('DELETE', s(''));
  shell.session = undefined;
  await waitFor(() => spawnSync('pgrep', ['-f', '-x', shell.exe]).status !== 0, 'the program to end');
}

test('Save Project asks once, then saves in place; Open .quillset… reads the file back', async () => {
  await unlockVault();
  await inPage(async (r) => {
    const { updateActiveProject } = window.testHook;
    updateActiveProject((p) => { p.projectName = 'january'; p.recipients.push(r); });
    document.getElementById('startWizardBtn').click();
  }, RECIPIENT);
  const file = path.join(shell.workDir, 'january.quillset');

  await pressAndChoose('wSaveProjBtn', 'Save File', file);
  assert.equal(await toastText(), `Saved project to ${file}`);
  const text = fs.readFileSync(file, 'utf8');
  assert.equal(JSON.parse(text).purpose, 'projects');
  assert.ok(!text.includes('ALICE'), 'the recipients are encrypted');
  assert.equal((await openFile(file)).project.recipients[0].name, 'ALICE JOHNSON');

  // The second save writes the recorded path without a dialog.
  await inPage(async () => {
    const { updateActiveProject } = window.testHook;
    updateActiveProject((p) => { p.companyName = 'SECOND SAVE'; });
  });
  assert.equal(await pressForToast('wSaveProjBtn'), `Saved project to ${file}`);
  assert.equal(findWindow('^Save File$', '--onlyvisible'), '');
  const second = (await openFile(file)).project;
  assert.deepEqual([second.companyName, second.filePath], ['SECOND SAVE', file]);

  // Opened through the dialog in place of the project in memory.
  await inPage(async () => {
    const { deleteProject, activeProject: active } = window.testHook;
    deleteProject(active().id);
    document.getElementById('homeBtn').click();
  });
  await pressAndChoose('dashOpenProjBtn', 'Open File', file);
  assert.equal(await toastText(), 'Opened project "january"');
  const opened = await activeProject();
  assert.deepEqual([opened.companyName, opened.filePath, opened.recipients.length], ['SECOND SAVE', file, 1]);
});

test('in the next run the recorded path is asked for again, and a refused path is reported', async () => {
  const file = path.join(shell.workDir, 'january.quillset');
  // The autosave has stored the project with its path.
  await new Promise((ok) => setTimeout(ok, 2000));
  await endRun();
  await shell.startSession();
  await shell.withTestHook();
  await pageReady(inPage);
  await unlockVault();
  await waitFor(async () => (await activeProject()).filePath === file, 'the stored project');
  await inPage(() => document.getElementById('startWizardBtn').click());

  // A path no dialog of this run gave: the save dialog asks again.
  const again = path.join(shell.workDir, 'january-2.quillset');
  await pressAndChoose('wSaveProjBtn', 'Save File', again);
  assert.equal(await toastText(), `Saved project to ${again}`);
  const saved = (await openFile(again)).project;
  assert.deepEqual([saved.projectName, saved.filePath], ['january', file]);
  assert.equal((await activeProject()).filePath, again);

  // A path that save_text_file refuses: reported, nothing written, kept for the next save.
  await inPage(async () => {
    const { createProject } = window.testHook;
    createProject();
  });
  const bad = path.join(shell.workDir, 'other.exe');
  await pressAndChoose('wSaveProjBtn', 'Save File', bad);
  assert.equal(await toastText(), "Save project failed: Unsupported file extension '.exe'.");
  assert.equal(fs.existsSync(bad), false);
  assert.equal((await activeProject()).filePath, bad);
});

test('a path written inside an opened project file is never saved to: Save Project asks for a path', async () => {
  // A file chosen in this run's save dialog, for another project.
  const chosen = path.join(shell.workDir, 'january-2.quillset');
  const before = fs.readFileSync(chosen);
  await inPage(async (pass, inside) => {
    const { encryptVault } = window.testHook;
    const { importProjectFromJson } = window.testHook;
    const text = await encryptVault({ format: 'ach-quillmere-project', version: 2,
      project: { projectName: 'crafted', recipients: [], filePath: inside } }, pass, { purpose: 'projects' });
    // As a file dropped on the window is opened: without a path.
    await importProjectFromJson(text, null);
  }, PASS, chosen);
  assert.equal((await activeProject()).filePath, null);

  const target = path.join(shell.workDir, 'crafted.quillset');
  await pressAndChoose('wSaveProjBtn', 'Save File', target);
  assert.equal(await toastText(), `Saved project to ${target}`);
  assert.deepEqual(fs.readFileSync(chosen), before);
  assert.equal((await openFile(target)).project.projectName, 'crafted');
});
