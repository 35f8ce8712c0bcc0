// The Payee Vault's life cycle in Chromium: create, unlock, lock, reset, passphrase
// change, backup export and import, and the order of its stored writes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { artifactPath, useBrowser } from './harness.mjs';
import {
  createVault, lockCardError, openVaultPage, stored, VAULT_KEY, PROJECTS_KEY, vaultState,
  waitForToast, waitUnlocked,
} from './vault-helpers.mjs';

const web = useBrowser();
const PASS = 'correct horse battery';
const NEW_PASS = 'new staple passphrase';

// Decrypts a stored entry inside the page with the codec; { error } when it fails.
async function openEntry(page, key, passphrase, purpose) {
  return page.evaluate(async ([k, p, pu]) => {
    const { decryptVault } = window.testHook;
    try {
      return { value: await decryptVault(localStorage.getItem(k), p, { purpose: pu }) };
    } catch (e) {
      return { error: e.message };
    }
  }, [key, passphrase, purpose]);
}

test('creating: length check, demo choice, status bar, nothing secret outside memory', async () => {
  const page = await openVaultPage(web);
  assert.equal(await page.textContent('#statusVault'), 'Vault: Not created');
  assert.equal(await page.textContent('#vaultLockTitle'), 'Create Encrypted Payee Vault');
  assert.equal(await page.textContent('#vaultUnlockBtn'), 'Create & Unlock');
  assert.equal(await page.isVisible('#vaultDemoWrap'), true);
  assert.equal(await page.isVisible('#vaultResetWrap'), false);
  assert.equal(await page.getAttribute('#vaultPassInput', 'type'), 'password');

  await createVault(page, 'x'.repeat(11));
  assert.equal(await lockCardError(page), 'Choose a passphrase of at least 12 characters.');
  assert.equal(await stored(page, VAULT_KEY), null);

  await createVault(page, PASS);
  await waitUnlocked(page);
  assert.equal(await page.textContent('#statusVault'), 'Vault: Unlocked (4 payees)');
  const state = await vaultState(page);
  assert.deepEqual(state.payees.map((p) => p.id), ['p1', 'p2', 'p3', 'p4']);
  assert.deepEqual(state.selected, ['p1', 'p2', 'p3', 'p4']);
  assert.deepEqual(state.originators.map((o) => o.id), ['orig_chase', 'orig_wf']);
  assert.equal(await page.inputValue('#vaultPassInput'), '');

  const entry = await stored(page, VAULT_KEY);
  assert.equal(JSON.parse(entry).v, 2);
  assert.deepEqual((await openEntry(page, VAULT_KEY, PASS, 'vault')).value.payees.length, 4);
  // The passphrase is never in markup, title or storage; the contents only in the
  // unlocked screen, and no longer once it is locked.
  const outside = () => page.evaluate(() => [
    document.documentElement.outerHTML, document.title,
    ...Object.keys(localStorage).map((k) => localStorage.getItem(k)),
  ].join('\n'));
  const unlocked = await outside();
  assert.equal(unlocked.includes(PASS), false);
  assert.equal(unlocked.includes('AVERY HOLLOWAY'), true, 'the table shows the payees while unlocked');
  await page.click('#vaultLockBtn');
  const afterLock = await outside();
  for (const secret of [PASS, 'GLOBEX', 'AVERY HOLLOWAY', '••••6789', 'ACME Payroll']) {
    assert.equal(afterLock.includes(secret), false, `${secret} is gone from markup, title and storage`);
  }
  await page.close();

  // Unticked demo box: no payees, still the two demo profiles.
  const bare = await openVaultPage(web);
  await bare.uncheck('#vaultDemoCheck');
  await createVault(bare, PASS);
  await waitUnlocked(bare);
  assert.equal(await bare.textContent('#statusVault'), 'Vault: Unlocked (0 payees)');
  assert.equal((await vaultState(bare)).originators.length, 2);
  await bare.close();
});

test('a failed first write stores nothing and leaves the vault locked', async () => {
  const page = await openVaultPage(web);
  await page.evaluate(() => {
    Storage.prototype.setItem = () => { throw new DOMException('quota', 'QuotaExceededError'); };
  });
  await createVault(page, PASS);
  assert.equal(await lockCardError(page), 'Local storage refused the write: it is full or turned off.');
  assert.equal((await vaultState(page)).unlocked, false);
  assert.equal(await stored(page, VAULT_KEY), null);
  assert.equal(await page.inputValue('#vaultPassInput'), PASS, 'the field keeps its text');
  assert.equal(await page.textContent('#statusVault'), 'Vault: Not created');
  await page.close();
});

test('unlocking: wrong and empty passphrases, busy state, lock blanks three settings fields', async () => {
  const page = await openVaultPage(web);
  await createVault(page, PASS);
  await waitUnlocked(page);
  const entry = await stored(page, VAULT_KEY);
  await page.click('#vaultLockBtn');
  assert.equal(await page.textContent('#statusVault'), 'Vault: Locked');
  assert.equal(await page.textContent('#vaultLockTitle'), 'Unlock Encrypted Payee Vault');
  assert.equal(await page.textContent('#vaultUnlockBtn'), 'Unlock Vault');
  assert.equal(await page.isVisible('#vaultDemoWrap'), false);
  assert.equal(await page.isVisible('#vaultResetWrap'), true);
  const locked = await vaultState(page);
  assert.deepEqual([locked.unlocked, locked.payees, locked.originators, locked.selected], [false, [], [], []]);

  // The CSV screen's destination routing, originator id and offset account are blanked.
  const fields = await page.evaluate(() => Object.fromEntries(
    ['cfgDestRouting', 'cfgOriginId', 'cfgOffsetAccount', 'cfgDestName', 'cfgCompanyName', 'cfgCompanyId', 'cfgDesc']
      .filter((id) => document.getElementById(id)).map((id) => [id, document.getElementById(id).value])));
  assert.deepEqual([fields.cfgDestRouting, fields.cfgOriginId, fields.cfgOffsetAccount], ['', '', '']);
  assert.equal(fields.cfgDestName, 'JPMORGAN CHASE');
  assert.equal(fields.cfgCompanyName, 'ACME WIDGETS INC');

  await createVault(page, '');
  assert.equal(await lockCardError(page), 'Passphrase must be at least 12 characters.');
  await createVault(page, 'abcd');
  assert.equal(await lockCardError(page), 'Incorrect passphrase or corrupted encrypted data.');
  await createVault(page, `${PASS}!`);
  assert.equal(await lockCardError(page), 'Incorrect passphrase or corrupted encrypted data.');
  assert.equal((await vaultState(page)).unlocked, false);
  assert.equal(await stored(page, VAULT_KEY), entry, 'a failed unlock leaves the entry alone');

  // While the key is derived the busy sign is up and the card's controls are disabled.
  await page.fill('#vaultPassInput', PASS);
  const busy = page.waitForFunction(() => document.body.getAttribute('aria-busy') === 'true'
    && !document.getElementById('busy')?.hidden
    && document.getElementById('vaultUnlockBtn').disabled && document.getElementById('vaultPassInput').disabled,
  null, { polling: 'raf' });
  await page.click('#vaultUnlockBtn');
  await busy;
  await waitUnlocked(page);
  assert.equal(await page.isDisabled('#vaultUnlockBtn'), false);
  assert.deepEqual((await vaultState(page)).selected, ['p1', 'p2', 'p3', 'p4']);
  assert.equal(await stored(page, VAULT_KEY), entry, 'unlocking writes nothing');
  await page.close();
});

test('reset: a first click arms for 3500 ms; a second deletes only the vault entry', async () => {
  const page = await openVaultPage(web);
  await createVault(page, PASS);
  await waitUnlocked(page);
  await page.evaluate((k) => localStorage.setItem(k, 'projects stay'), PROJECTS_KEY);
  await page.click('#vaultLockBtn');

  await page.click('#vaultResetBtn');
  assert.equal(await page.textContent('#vaultResetBtn'), 'Click again to permanently delete vault');
  await page.waitForFunction(() => document.getElementById('vaultResetBtn').textContent === 'Reset / Delete local vault',
    null, { timeout: 5000 });
  await page.click('#vaultResetBtn');
  assert.equal(await page.textContent('#vaultResetBtn'), 'Click again to permanently delete vault',
    'a click after the timer only arms again');
  assert.notEqual(await stored(page, VAULT_KEY), null);
  await page.click('#vaultResetBtn');
  await waitForToast(page, 'Local vault deleted');
  assert.equal(await stored(page, VAULT_KEY), null);
  assert.equal(await stored(page, PROJECTS_KEY), 'projects stay');
  assert.equal(await page.textContent('#statusVault'), 'Vault: Not created');
  assert.equal(await page.textContent('#vaultLockTitle'), 'Create Encrypted Payee Vault');
  assert.equal(await page.textContent('#vaultResetBtn'), 'Reset / Delete local vault');
  await page.close();
});

async function changePassphrase(page, next, confirm = next) {
  await page.click('#vaultChangePassBtn');
  await page.fill('#vaultNewPass', next);
  await page.fill('#vaultConfirmPass', confirm);
  await page.click('#vaultPassSaveBtn');
}

test('passphrase change re-encrypts both entries, or on any failure puts both back', async () => {
  const page = await openVaultPage(web);
  await createVault(page, PASS);
  await waitUnlocked(page);
  // A projects entry under the current passphrase.
  await page.evaluate(async ([k, p]) => {
    const { encryptVault } = window.testHook;
    localStorage.setItem(k, await encryptVault({ activeId: 'proj_1', projects: [{ id: 'proj_1' }] }, p,
      { purpose: 'projects' }));
  }, [PROJECTS_KEY, PASS]);

  // The form clears its message before it checks, so each message is waited for.
  const passErr = (text) => page.waitForFunction((t) => document.getElementById('vaultPassErr').textContent === t, text);
  await changePassphrase(page, 'x'.repeat(11));
  await passErr('New passphrase must be between 12 and 1024 characters.');
  await changePassphrase(page, NEW_PASS, `${NEW_PASS}x`);
  await passErr('Passphrases do not match.');
  assert.equal(await page.getAttribute('#vaultNewPass', 'maxlength'), '1024');

  // The vault's write fails after the projects' write: both entries are put back.
  const before = { vault: await stored(page, VAULT_KEY), projects: await stored(page, PROJECTS_KEY) };
  await page.evaluate((k) => {
    const real = Storage.prototype.setItem;
    window.restoreSetItem = () => { Storage.prototype.setItem = real; };
    Storage.prototype.setItem = function setItem(key, value) {
      if (key === k) throw new DOMException('quota', 'QuotaExceededError');
      return real.call(this, key, value);
    };
  }, VAULT_KEY);
  await changePassphrase(page, NEW_PASS);
  await page.waitForFunction(() => document.getElementById('vaultPassErr').textContent !== '');
  assert.equal(await page.textContent('#vaultPassErr'),
    'Could not change passphrase: Local storage refused the write: it is full or turned off.');
  assert.equal(await page.isVisible('#vaultPassModal'), true);
  assert.equal(await page.isDisabled('#vaultPassSaveBtn'), false);
  assert.deepEqual({ vault: await stored(page, VAULT_KEY), projects: await stored(page, PROJECTS_KEY) }, before);
  await page.evaluate(() => window.restoreSetItem());
  await page.evaluate(() => window.testHook.saveVaultToStorage());
  assert.ok((await openEntry(page, VAULT_KEY, PASS, 'vault')).value, 'the vault keeps its passphrase');

  await changePassphrase(page, NEW_PASS);
  await waitForToast(page, 'Vault passphrase changed; vault and saved projects re-encrypted.');
  assert.equal(await page.isVisible('#vaultPassModal'), false);
  assert.equal(await page.inputValue('#vaultNewPass'), '');
  for (const [key, purpose] of [[VAULT_KEY, 'vault'], [PROJECTS_KEY, 'projects']]) {
    assert.equal((await openEntry(page, key, PASS, purpose)).error, 'Incorrect passphrase or corrupted encrypted data.');
    assert.ok((await openEntry(page, key, NEW_PASS, purpose)).value, `${key} opens with the new passphrase`);
  }
  assert.deepEqual((await openEntry(page, PROJECTS_KEY, NEW_PASS, 'projects')).value.projects, [{ id: 'proj_1' }]);

  // The card can stay open across a lock; re-encrypting then does nothing.
  await page.click('#vaultChangePassBtn');
  await page.click('#vaultLockBtn');
  const lockedEntry = await stored(page, VAULT_KEY);
  await page.fill('#vaultNewPass', 'yet another passphrase');
  await page.fill('#vaultConfirmPass', 'yet another passphrase');
  await page.click('#vaultPassSaveBtn');
  assert.equal(await stored(page, VAULT_KEY), lockedEntry);
  await page.close();
});

test('passphrase change with no stored projects stores the ones in memory; a later failure removes them', async () => {
  const page = await openVaultPage(web);
  await createVault(page, PASS);
  await waitUnlocked(page);
  // Creating the vault stores the projects in memory at once; this case starts without them.
  await page.evaluate((k) => localStorage.removeItem(k), PROJECTS_KEY);
  const memory = await page.evaluate(async () =>
    JSON.parse(JSON.stringify(window.testHook.projectsInMemory())));
  await page.evaluate((k) => {
    const real = Storage.prototype.setItem;
    Storage.prototype.setItem = function setItem(key, value) {
      if (key === k) throw new DOMException('quota', 'QuotaExceededError');
      return real.call(this, key, value);
    };
    window.restoreSetItem = () => { Storage.prototype.setItem = real; };
  }, VAULT_KEY);
  await changePassphrase(page, NEW_PASS);
  await page.waitForFunction(() => document.getElementById('vaultPassErr').textContent !== '');
  assert.equal(await stored(page, PROJECTS_KEY), null);
  await page.evaluate(() => window.restoreSetItem());
  await changePassphrase(page, NEW_PASS);
  await waitForToast(page, 'Vault passphrase changed; vault and saved projects re-encrypted.');
  const projects = (await openEntry(page, PROJECTS_KEY, NEW_PASS, 'projects')).value;
  assert.equal(projects.activeId, memory.activeId);
  assert.deepEqual(projects.projects, memory.projects);
  await page.close();
});

test('a vault under a short passphrase stays version 1 until the passphrase changes', async () => {
  const page = await openVaultPage(web, (p) => p.evaluate(async (k) => {
    const { encryptVault } = window.testHook;
    localStorage.setItem(k, await encryptVault({ payees: [], originators: [], updatedAt: '' }, 'short1',
      { allowLegacyPassphrase: true }));
  }, VAULT_KEY));
  assert.equal(await page.textContent('#statusVault'), 'Vault: Locked');
  await createVault(page, 'short1');
  await waitUnlocked(page);
  assert.equal((await vaultState(page)).originators.length, 2, 'an empty profile list opens with the demo profiles');
  await page.evaluate(() => window.testHook.saveVaultToStorage());
  const resaved = JSON.parse(await stored(page, VAULT_KEY));
  assert.deepEqual([resaved.v, resaved.iter], [1, 200000]);
  assert.equal((await openEntry(page, VAULT_KEY, 'short1', 'vault')).value.originators.length, 2);
  await changePassphrase(page, NEW_PASS);
  await waitForToast(page, 'Vault passphrase changed; vault and saved projects re-encrypted.');
  assert.equal(JSON.parse(await stored(page, VAULT_KEY)).v, 2);
  await page.close();
});

async function importBackup(page, path, passphrase) {
  await page.fill('#vaultPassInput', passphrase);
  await page.setInputFiles('#vaultImportInput', path);
}

test('backup: exported unchanged, imported after a reset, import failures change nothing', async () => {
  const page = await openVaultPage(web);
  await createVault(page, PASS);
  await waitUnlocked(page);
  const entry = await stored(page, VAULT_KEY);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#vaultBackupBtn')]);
  assert.equal(download.suggestedFilename(), 'payees-backup.quillsafe');
  const backup = artifactPath('vault-backup.quillsafe');
  await download.saveAs(backup);
  assert.equal(readFileSync(backup, 'utf8'), entry);

  await page.click('#vaultLockBtn');
  await page.click('#vaultResetBtn');
  await page.click('#vaultResetBtn');
  await waitForToast(page, 'Local vault deleted');
  let downloads = 0;
  page.on('download', () => { downloads += 1; });
  await page.evaluate(() => window.testHook.exportVaultBackup());
  assert.equal(downloads, 0, 'no backup without a stored vault');

  const projectFile = artifactPath('not-a-vault.quillsafe');
  const noLists = artifactPath('no-lists.quillsafe');
  const [projectText, noListsText] = await page.evaluate((p) => {
    const { encryptVault } = window.testHook;
    return Promise.all([encryptVault({ format: 'ach-quillmere-project' }, p, { purpose: 'projects' }),
      encryptVault({ payees: [] }, p)]);
  }, PASS);
  writeFileSync(projectFile, projectText);
  writeFileSync(noLists, noListsText);
  const failures = [
    [backup, '', 'Enter the backup passphrase in the vault passphrase field first.'],
    [backup, 'wrong passphrase!', 'Incorrect passphrase or corrupted encrypted data.'],
    [projectFile, PASS, 'Encrypted file is for a different purpose or uses unsupported parameters.'],
    [noLists, PASS, 'Backup does not contain a valid payee vault.'],
  ];
  for (const [file, pass, message] of failures) {
    await importBackup(page, file, pass);
    await waitForToast(page, `Vault backup was not imported: ${message}`);
    assert.equal(await stored(page, VAULT_KEY), null, message);
    assert.equal(await page.inputValue('#vaultImportInput'), '', 'the chooser is cleared');
  }

  await importBackup(page, backup, PASS);
  await waitForToast(page, 'Encrypted vault backup imported and unlocked.');
  await waitUnlocked(page);
  assert.equal(await stored(page, VAULT_KEY), entry, 'the backup is stored unchanged');
  assert.equal(await page.textContent('#statusVault'), 'Vault: Unlocked (4 payees)');
  assert.equal(await page.inputValue('#vaultPassInput'), '');
  await page.close();
});

// A backup would replace the stored vault without a way back: it asks, naming what.
test('a backup over a stored vault asks first, naming its payees and profiles; Cancel changes nothing', async () => {
  const page = await openVaultPage(web);
  await createVault(page, PASS);
  await waitUnlocked(page);
  await page.click('#vaultLockBtn');
  const entry = await stored(page, VAULT_KEY);
  const backup = artifactPath('one-payee.quillsafe');
  const otherPass = artifactPath('other-passphrase.quillsafe');
  const [one, other] = await page.evaluate(([p, q]) => {
    const { encryptVault, DEMO_PAYEES, DEMO_ORIGINATORS } = window.testHook;
    const payload = { payees: [DEMO_PAYEES[0]], originators: [DEMO_ORIGINATORS[0]] };
    return Promise.all([encryptVault(payload, p), encryptVault(payload, q)]);
  }, [PASS, NEW_PASS]);
  writeFileSync(backup, one);
  writeFileSync(otherPass, other);

  await importBackup(page, backup, PASS);
  await page.waitForSelector('#confirmModal');
  assert.match(await page.textContent('#confirmText'), /its 4 payees and 2 origination profiles would be replaced/);
  await page.click('#confirmCancelBtn');
  await page.waitForSelector('#confirmModal', { state: 'detached' });
  assert.equal(await stored(page, VAULT_KEY), entry, 'not confirmed: the stored vault stays');
  assert.equal(await page.textContent('#statusVault'), 'Vault: Locked');
  assert.equal(await page.inputValue('#vaultPassInput'), PASS);

  // A stored vault the backup's passphrase does not open cannot be counted; the question says so.
  await importBackup(page, otherPass, NEW_PASS);
  await page.waitForSelector('#confirmModal');
  assert.match(await page.textContent('#confirmText'), /this passphrase does not open it/);
  await page.keyboard.press('Escape');
  await page.waitForSelector('#confirmModal', { state: 'detached' });
  assert.equal(await stored(page, VAULT_KEY), entry);

  await importBackup(page, backup, PASS);
  await page.click('#confirmOkBtn');
  await waitForToast(page, 'Encrypted vault backup imported and unlocked.');
  await waitUnlocked(page);
  assert.equal(await stored(page, VAULT_KEY), one);
  assert.equal(await page.textContent('#statusVault'), 'Vault: Unlocked (1 payees)');
  await page.close();
});

// Encrypts `value` as a vault envelope inside the page.
const vaultEnvelope = (page, value, passphrase = PASS) => page.evaluate(async ([v, p]) =>
  window.testHook.encryptVault(v, p), [value, passphrase]);

test('a backup or a stored vault of the wrong shape is refused whole; the stored vault still opens', async () => {
  const page = await openVaultPage(web);
  await createVault(page, PASS);
  await waitUnlocked(page);
  await page.click('#vaultLockBtn');
  const entry = await stored(page, VAULT_KEY);
  const bad = [
    [{ payees: [null], originators: [] }, 'payee 1 is not an object'],
    [{ payees: [1], originators: [] }, 'payee 1 is not an object'],
    [{ payees: [], originators: [null] }, 'profile 1 is not an object'],
  ];
  for (const [value, problem] of bad) {
    const path = artifactPath('bad-shape.quillsafe');
    writeFileSync(path, await vaultEnvelope(page, value));
    await importBackup(page, path, PASS);
    await waitForToast(page, `Vault backup was not imported: Backup does not contain a valid payee vault: ${problem}.`);
    assert.equal(await stored(page, VAULT_KEY), entry, problem);
    assert.equal((await vaultState(page)).unlocked, false);
  }
  // After a reload the stored vault opens with its passphrase.
  await page.reload();
  // The load event can come before the page has wired its buttons.
  await page.waitForFunction(() => document.documentElement.dataset.core === 'ready');
  await page.click('#payeesBtn');
  await createVault(page, PASS);
  await waitUnlocked(page);
  assert.equal(await page.textContent('#statusVault'), 'Vault: Unlocked (4 payees)');

  // A stored vault of the wrong shape stays locked and untouched.
  await page.click('#vaultLockBtn');
  const damaged = await vaultEnvelope(page, { payees: [{ id: 'a' }, null], originators: [] });
  await page.evaluate(([k, t]) => localStorage.setItem(k, t), [VAULT_KEY, damaged]);
  await createVault(page, PASS);
  assert.equal(await lockCardError(page), 'The stored vault cannot be opened: payee 1 has no "group".');
  assert.equal((await vaultState(page)).unlocked, false);
  assert.equal(await stored(page, VAULT_KEY), damaged);
  await page.close();
});

// Holds back the next key derivation in the page by `ms`: the save that runs it finishes late.
const slowNextSave = (page, ms) => page.evaluate((wait) => {
  const { subtle } = crypto;
  const real = subtle.deriveKey.bind(subtle);
  subtle.deriveKey = async (...args) => {
    subtle.deriveKey = real;
    await new Promise((ok) => setTimeout(ok, wait));
    return real(...args);
  };
}, ms);

// Changes a payee's amount (a save) and locks while that save is still encrypting.
async function changeThenLock(page) {
  await slowNextSave(page, 1500);
  await page.fill('.vault-amt[data-id="p1"]', '9.99');
  await page.press('.vault-amt[data-id="p1"]', 'Enter');
  await page.click('#vaultLockBtn');
}

test('a save that finishes late never brings back a reset vault or overwrites an imported backup', async () => {
  const page = await openVaultPage(web);
  await createVault(page, PASS);
  await waitUnlocked(page);
  await changeThenLock(page);
  await page.click('#vaultResetBtn');
  await page.click('#vaultResetBtn');
  await waitForToast(page, 'Local vault deleted');
  await page.waitForTimeout(1800);
  assert.equal(await stored(page, VAULT_KEY), null, 'the reset stands');
  assert.equal(await page.textContent('#statusVault'), 'Vault: Not created');

  const backup = artifactPath('late-save-backup.quillsafe');
  const backupText = await vaultEnvelope(page, { payees: [], originators: [], updatedAt: '' });
  writeFileSync(backup, backupText);
  await createVault(page, PASS);
  await waitUnlocked(page);
  await changeThenLock(page);
  await importBackup(page, backup, PASS);
  await page.click('#confirmOkBtn');  // it replaces the vault just made
  await waitForToast(page, 'Encrypted vault backup imported and unlocked.');
  await page.waitForTimeout(1800);
  assert.equal(await stored(page, VAULT_KEY), backupText, 'the backup stands');
  assert.equal(await page.textContent('#statusVault'), 'Vault: Unlocked (0 payees)');
  await page.close();
});

test('two overlapping saves end with the later state stored', async () => {
  const page = await openVaultPage(web);
  await createVault(page, PASS);
  await waitUnlocked(page);
  const last = await page.evaluate(async () => {
    // The first key derivation is held back, so the first save would finish last.
    const { subtle } = crypto;
    const real = subtle.deriveKey.bind(subtle);
    let first = true;
    subtle.deriveKey = async (...args) => {
      if (first) {
        first = false;
        await new Promise((ok) => setTimeout(ok, 1500));
      }
      return real(...args);
    };
    const { saveVaultToStorage, setPayeeAmount, vaultState } = window.testHook;
    const { id } = vaultState.payees[0];
    setPayeeAmount(id, '1.00');
    const a = saveVaultToStorage();
    setPayeeAmount(id, '2.00');
    const b = saveVaultToStorage();
    setPayeeAmount(id, '3.00');
    const c = saveVaultToStorage();
    await Promise.all([a, b, c]);
    subtle.deriveKey = real;
    return b === c;
  });
  assert.equal(last, true, 'saves waiting in the queue are merged');
  assert.equal((await openEntry(page, VAULT_KEY, PASS, 'vault')).value.payees[0].amount, '3.00');
  await page.close();
});

test('at start-up a stored vault shows as locked', async () => {
  const page = await openVaultPage(web, (p) => p.evaluate((k) => localStorage.setItem(k, '{"v":2}'), VAULT_KEY));
  assert.equal(await page.textContent('#statusVault'), 'Vault: Locked');
  await page.close();
});
