// The vault screen's frame: the lock card, the life-cycle buttons of the toolbar
// and the passphrase card. Key derivation takes a noticeable moment, so every
// action that runs one marks its card busy and disables its controls first.
import { $, esc, toast } from '../dom.js';
import { showScreen } from '../frame.js';
import {
  changeVaultPassphrase, createVault, exportVaultBackup, importVaultBackup, lockVault, MSG, resetVault,
  unlockVault,
} from './lifecycle.js';
import { hasStoredVault, vaultState } from './store.js';
import { updateStatusBar } from './status.js';

const RESET_LABEL = 'Reset / Delete local vault';
const RESET_ARMED_LABEL = 'Click again to permanently delete vault';
const RESET_ARM_MS = 3500;

const LOCK_CARD = {
  stored: { title: 'Unlock Encrypted Payee Vault', button: 'Unlock Vault' },
  none: { title: 'Create Encrypted Payee Vault', button: 'Create & Unlock' },
};

// Draws the unlocked vault's body; the address book and the run bar set it.
let drawBody = () => {};
export function setBodyDrawer(fn) {
  drawBody = fn;
}

export function renderVaultScreen() {
  const open = vaultState.unlocked;
  $('vaultLockCard').hidden = open;
  $('vaultBody').hidden = !open;
  $('vaultLockErr').innerHTML = '';
  updateStatusBar();
  if (open) {
    drawBody();
    return;
  }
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

function showLockError(message) {
  $('vaultLockErr').innerHTML = `<div class="err">${esc(message)}</div>`;
}

// Runs `work` with the card marked busy, its controls disabled and `button`
// saying what is happening; everything comes back as it was afterwards.
async function whileBusy(card, controls, button, label, work) {
  const text = button.textContent;
  card.setAttribute('aria-busy', 'true');
  for (const el of controls) el.disabled = true;
  button.textContent = label;
  try {
    return await work();
  } finally {
    card.removeAttribute('aria-busy');
    for (const el of controls) el.disabled = false;
    button.textContent = text;
  }
}

const lockCardControls = () =>
  ['vaultPassInput', 'vaultUnlockBtn', 'vaultImportBtn', 'vaultResetBtn', 'vaultDemoCheck'].map($);

async function onUnlockOrCreate() {
  if ($('vaultUnlockBtn').disabled) return;
  const input = $('vaultPassInput');
  const passphrase = input.value;
  $('vaultLockErr').innerHTML = '';
  const stored = hasStoredVault();
  try {
    await whileBusy($('vaultLockCard'), lockCardControls(), $('vaultUnlockBtn'),
      stored ? 'Unlocking…' : 'Creating…',
      () => (stored ? unlockVault(passphrase) : createVault(passphrase, $('vaultDemoCheck').checked)));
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
  const button = $('vaultPassSaveBtn');
  if (button.disabled) return;
  let changed;
  try {
    changed = await whileBusy($('vaultPassModal'), [button], button, 'Re-encrypting…',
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
    toast(MSG.exportFailed + (err?.message || String(err)));
  }
}

async function onImportChosen() {
  const chooser = $('vaultImportInput');
  const file = chooser.files?.[0];
  chooser.value = '';
  if (!file) return;
  const input = $('vaultPassInput');
  try {
    await whileBusy($('vaultLockCard'), lockCardControls(), $('vaultImportBtn'), 'Importing…',
      () => importVaultBackup(file, input.value));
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
  $('vaultUnlockBtn').addEventListener('click', onUnlockOrCreate);
  $('vaultPassInput').addEventListener('keydown', onEnter(onUnlockOrCreate));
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
