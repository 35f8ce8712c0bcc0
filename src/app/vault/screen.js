// The vault screen's frame: the lock card, the life-cycle buttons of the toolbar
// and the passphrase card. Key derivation takes a noticeable moment, so every
// action that runs one shows the busy sign and disables its controls first.
import { isBusy, runBusy } from '../busy.js';
import { askToConfirm } from '../confirm.js';
import { $, esc, plural, toast } from '../dom.js';
import { goHome, showScreen } from '../frame.js';
import { changeVaultPassphrase } from '../state/passphrase.js';
import {
  createVault, hasStoredVault, installVaultBackup, lockVault, readVaultBackup, resetVault, unlockVault, vaultState,
} from '../state/vault.js';
import { exportFailedText, exportVaultBackup, MSG } from './lifecycle.js';
import { renderVaultRows } from './payees.js';
import { renderOriginatorSelect, updateVaultBatchSummary } from './run-bar.js';
import { updateStatusBar } from './status.js';

const RESET_LABEL = 'Reset / Delete local vault';
const RESET_ARMED_LABEL = 'Click again to permanently delete vault';
const RESET_ARM_MS = 3500;

const LOCK_CARD = {
  stored: { title: 'Unlock Encrypted Payee Vault', button: 'Unlock Vault' },
  none: { title: 'Create Encrypted Payee Vault', button: 'Create & Unlock' },
};

// A locked vault leaves none of its contents in the page.
function clearBody() {
  $('vaultRows').innerHTML = '';
  $('vaultOrigSelect').innerHTML = '';
  $('addPayeeForm').reset();
  $('abaModal').hidden = true;
  $('profileModal').hidden = true;
  updateVaultBatchSummary();
}

export function renderVaultScreen() {
  const open = vaultState.unlocked;
  $('vaultLockCard').hidden = open;
  $('vaultBody').hidden = !open;
  $('vaultLockErr').innerHTML = '';
  updateStatusBar();
  if (open) {
    renderOriginatorSelect();
    renderVaultRows();
    return;
  }
  clearBody();
  const stored = hasStoredVault();
  const card = stored ? LOCK_CARD.stored : LOCK_CARD.none;
  $('vaultLockTitle').textContent = card.title;
  $('vaultUnlockBtn').textContent = card.button;
  $('vaultDemoWrap').hidden = stored;
  $('vaultResetWrap').hidden = !stored;
}

export function openVaultView() {
  showScreen('payeeVault', 'payees', 'Encrypted Payee Address Book');
  renderVaultScreen();
}

// "← Dashboard".
export function closeVaultView() {
  goHome();
}

function showLockError(message) {
  $('vaultLockErr').innerHTML = `<div class="err">${esc(message)}</div>`;
}

// Runs `work` under the page's busy sign, with `controls` disabled as well so
// that keys cannot start it twice. Gives false at once, running nothing, while
// another operation holds the page.
async function whileBusy(label, controls, work) {
  if (isBusy()) return false;
  for (const el of controls) el.disabled = true;
  try {
    return await runBusy(label, work);
  } finally {
    for (const el of controls) el.disabled = false;
  }
}

const lockCardControls = () =>
  ['vaultPassInput', 'vaultUnlockBtn', 'vaultImportBtn', 'vaultResetBtn', 'vaultDemoCheck'].map($);

// The lock card's main button: unlocks the stored vault with the typed
// passphrase, or creates one when none is stored.
export async function unlockOrCreateVault() {
  const input = $('vaultPassInput');
  const passphrase = input.value;
  $('vaultLockErr').innerHTML = '';
  const stored = hasStoredVault();
  try {
    const done = await whileBusy(stored ? 'Unlocking the vault…' : 'Creating the vault…', lockCardControls(),
      async () => {
        await (stored ? unlockVault(passphrase) : createVault(passphrase, $('vaultDemoCheck').checked));
        return true;
      });
    if (!done) return;
  } catch (err) {
    showLockError(err.message);
    return;
  }
  input.value = '';
  renderVaultScreen();
}

async function onLock() {
  await lockVault();
  renderVaultScreen();
}

let resetArmed = false;
let resetTimer = 0;

function disarmReset() {
  resetArmed = false;
  clearTimeout(resetTimer);
  $('vaultResetBtn').textContent = RESET_LABEL;
}

async function onReset() {
  if (!resetArmed) {
    resetArmed = true;
    $('vaultResetBtn').textContent = RESET_ARMED_LABEL;
    clearTimeout(resetTimer);
    resetTimer = setTimeout(disarmReset, RESET_ARM_MS);
    return;
  }
  disarmReset();
  try {
    await resetVault();
    toast(MSG.resetDone);
  } catch (err) {
    toast(err.message);
  }
  renderVaultScreen();
}

function openPassCard() {
  $('vaultPassErr').textContent = '';
  $('vaultNewPass').value = '';
  $('vaultConfirmPass').value = '';
  $('vaultPassModal').hidden = false;
  $('vaultNewPass').focus();
}

function closePassCard() {
  $('vaultPassModal').hidden = true;
  $('vaultNewPass').value = '';
  $('vaultConfirmPass').value = '';
}

async function onChangePassphrase() {
  let changed;
  try {
    changed = await whileBusy('Re-encrypting the vault…', [$('vaultPassSaveBtn')],
      () => changeVaultPassphrase($('vaultNewPass').value, $('vaultConfirmPass').value));
  } catch (err) {
    $('vaultPassErr').textContent = err.message;
    return;
  }
  if (!changed) return;
  closePassCard();
  toast(MSG.changed);
}

async function onExport() {
  try {
    await exportVaultBackup();
  } catch (err) {
    toast(exportFailedText(err));
  }
}

// The question asked before a backup replaces the stored vault: what it replaces.
function replaceQuestion(replaces) {
  const what = replaces.opened
    ? `its ${plural(replaces.payees, 'payee')} and ${plural(replaces.originators, 'origination profile')}`
    : 'all its payees and origination profiles (this passphrase does not open it, so they cannot be counted)';
  return `A vault is stored on this computer. Importing this backup replaces it: ${what} would be replaced `
    + 'by the backup\'s and cannot be brought back.';
}

async function onImportChosen() {
  const chooser = $('vaultImportInput');
  const file = chooser.files?.[0];
  chooser.value = '';
  if (!file) return;
  const input = $('vaultPassInput');
  const passphrase = input.value;
  try {
    const backup = await whileBusy('Reading the backup…', lockCardControls(), () => readVaultBackup(file, passphrase));
    if (!backup) return;
    if (backup.replaces && !(await askToConfirm(replaceQuestion(backup.replaces), 'Replace stored vault'))) return;
    const done = await whileBusy('Importing the backup…', lockCardControls(), async () => {
      await installVaultBackup(backup, passphrase);
      return true;
    });
    if (!done) return;
  } catch (err) {
    toast(err.message);
    return;
  }
  input.value = '';
  renderVaultScreen();
  toast(MSG.importDone);
}

const onEnter = (fn) => (e) => {
  if (e.key === 'Enter') {
    e.preventDefault();
    fn();
  }
};

export function wireLifecycle() {
  for (const id of ['payeesBtn', 'payeesBtn2']) $(id).addEventListener('click', openVaultView);
  $('vaultCloseBtn').addEventListener('click', closeVaultView);
  $('vaultUnlockBtn').addEventListener('click', unlockOrCreateVault);
  $('vaultPassInput').addEventListener('keydown', onEnter(unlockOrCreateVault));
  $('vaultLockBtn').addEventListener('click', onLock);
  $('vaultResetBtn').addEventListener('click', onReset);
  $('vaultChangePassBtn').addEventListener('click', openPassCard);
  $('vaultPassCancelBtn').addEventListener('click', closePassCard);
  $('vaultPassSaveBtn').addEventListener('click', onChangePassphrase);
  $('vaultConfirmPass').addEventListener('keydown', onEnter(onChangePassphrase));
  $('vaultBackupBtn').addEventListener('click', onExport);
  $('vaultImportBtn').addEventListener('click', () => $('vaultImportInput').click());
  $('vaultImportInput').addEventListener('change', onImportChosen);
  $('vaultImportInput').addEventListener('cancel', () => { $('vaultImportInput').value = ''; });
  renderVaultScreen();
}
