// The Payee Vault in the real window survives a restart of the program: its
// encrypted entry lives in the program's per-user data folder. Driven through
// WebKitWebDriver under Xvfb (scripts/test-shell.sh).
//
//   QUILLMERE_SHELL_EXE=build/native/shell/ach-quillmere xvfb-run -a node --test shell/tests/vault-persist.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { waitFor, useShell } from './webdriver-harness.mjs';

const PASS = 'correct horse battery';

const pageReady = async (inPage) =>
  waitFor(async () => (await inPage(() => document.documentElement.dataset.core)) === 'ready', 'the page', 60000);

const shell = useShell('quillmere-vault-', ({ inPage }) => pageReady(inPage));
const { wd, s, inPage } = shell;

// Ends the program's session and waits until the program has gone.
async function endRun() {
  await wd('DELETE', s(''));
  shell.session = undefined;
  await waitFor(() => spawnSync('pgrep', ['-f', '-x', shell.exe]).status !== 0, 'the program to end');
}

// Presses the lock card's button with the passphrase typed and waits until the
// vault is open or the card shows an error.
async function submitPassphrase(passphrase) {
  await inPage((p) => {
    document.getElementById('payeesBtn').click();
    document.getElementById('vaultPassInput').value = p;
    document.getElementById('vaultUnlockBtn').click();
  }, passphrase);
  return waitFor(() => inPage(() => {
    if (!document.getElementById('vaultBody').hidden) return 'open';
    return document.querySelector('#vaultLockErr .err')?.textContent ?? '';
  }), 'the vault to open', 60000);
}

test('a vault created in one run is locked and opens with its passphrase in the next', async () => {
  assert.equal(await inPage(() => document.getElementById('statusVault').textContent), 'Vault: Not created');
  assert.equal(await submitPassphrase(PASS), 'open');
  assert.equal(await inPage(() => document.getElementById('statusVault').textContent), 'Vault: Unlocked (4 payees)');

  await endRun();
  await shell.startSession();
  await pageReady(inPage);

  assert.equal(await inPage(() => document.getElementById('statusVault').textContent), 'Vault: Locked');
  assert.equal(await submitPassphrase('wrong passphrase!'), 'Incorrect passphrase or corrupted encrypted data.');
  assert.equal(await submitPassphrase(PASS), 'open');
  assert.equal(await inPage(() => document.getElementById('statusVault').textContent), 'Vault: Unlocked (4 payees)');
  assert.ok(fs.existsSync(path.join(shell.workDir, 'data', 'ach-quillmere')), 'the data folder is the user\'s');
});
