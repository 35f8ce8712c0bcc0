// The Payee Vault in the real window survives a restart of the program: its
// encrypted entry lives in the program's per-user data folder. Driven through
// WebKitWebDriver under Xvfb (scripts/test-shell.sh).
//
//   QUILLMERE_SHELL_EXE=build/native/shell/ach-quillmere xvfb-run -a node --test shell/tests/vault-persist.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { waitFor, useShell } from './webdriver-harness.mjs';

const PASS = 'correct horse battery';

const pageReady = async (inPage) =>
  waitFor(async () => (await inPage(() => document.documentElement.dataset.core)) === 'ready', 'the page', 60000);

const shell = useShell('quillmere-vault-', ({ inPage }) => pageReady(inPage));
const { wd, s, inPage } = shell;

// The program and its web processes, found by the cache folder in their
// environment (the driver, which has it too, left out; so are the session's
// bus daemons, which write nothing there).
function programProcesses() {
  const mark = `XDG_CACHE_HOME=${path.join(shell.workDir, 'cache')}\0`;
  return fs.readdirSync('/proc').filter((pid) => {
    if (!/^\d+$/.test(pid)) return false;
    try {
      const name = fs.readFileSync(`/proc/${pid}/comm`, 'latin1').trim();
      const ours = name === 'ach-quillmere' || (name.startsWith('WebKit') && name !== 'WebKitWebDriver');
      return ours && fs.readFileSync(`/proc/${pid}/environ`, 'latin1').includes(mark);
    } catch {
      return false;
    }
  });
}

// Ends the program's session and waits until it and its web processes have gone.
async function endRun() {
  await wd('DELETE', s(''));
  shell.session = undefined;
  await waitFor(() => programProcesses().length === 0, 'the program to end');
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
  // Ended here, so that no web process still writes its caches when the folder is removed.
  await endRun();
});
