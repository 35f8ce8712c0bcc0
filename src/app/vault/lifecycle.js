// The vault's life cycle: create, unlock, lock, reset, passphrase change, backup
// export and import. Each action does its storage work in the vault's queue
// (store.js) and leaves drawing to the screen (screen.js).
import {
  decryptVault, DEMO_ORIGINATORS, DEMO_PAYEES, encryptVault, MAX_PASSPHRASE_LENGTH, MIN_PASSPHRASE_LENGTH,
} from '../../core/vault.js';
import { ask } from '../navigation.js';
import { EXPORT_FAILED, saveText } from '../save-text.js';
import { NO_VAULT_LISTS, vaultPayloadProblem } from './payload.js';
import {
  announceVault, encryptVaultPayload, inVaultOrder, newVaultSession, PROJECTS_KEY, readEntry, removeEntry,
  restoreEntry, VAULT_STORAGE_KEY, vaultState, writeEntry,
} from './store.js';

export const MSG = {
  createTooShort: `Choose a passphrase of at least ${MIN_PASSPHRASE_LENGTH} characters.`,
  newPassLength: `New passphrase must be between ${MIN_PASSPHRASE_LENGTH} and ${MAX_PASSPHRASE_LENGTH} characters.`,
  mismatch: 'Passphrases do not match.',
  changed: 'Vault passphrase changed; vault and saved projects re-encrypted.',
  changeFailed: 'Could not change passphrase: ',
  resetDone: 'Local vault deleted',
  importNoPass: 'Enter the backup passphrase in the vault passphrase field first.',
  importNotVault: 'Backup does not contain a valid payee vault.',
  importBadRecord: (problem) => `Backup does not contain a valid payee vault: ${problem}.`,
  storedDamaged: (problem) => `The stored vault cannot be opened: ${problem}.`,
  importDone: 'Encrypted vault backup imported and unlocked.',
  importFailed: 'Vault backup was not imported: ',
  exportFailed: EXPORT_FAILED,
  projectsNotJson: 'The saved projects are not readable JSON.',
};

// The toast of a backup or batch file that could not be saved.
export const exportFailedText = (err) => MSG.exportFailed + (err?.message || String(err));

// The settings fields of the CSV screen that locking blanks.
const BLANKED_ON_LOCK = ['cfgDestRouting', 'cfgOriginId', 'cfgOffsetAccount'];

const copies = (list) => list.map((record) => ({ ...record }));
const failureText = (err, fallback) => (err && err.message) || fallback;

function openVault(passphrase, payees, originators) {
  newVaultSession();
  Object.assign(vaultState, { unlocked: true, passphrase, payees, originators, activeOrigId: '' });
  vaultState.selected = new Set(payees.map((p) => p.id));
}

// Everything but the group filter goes; the CSV screen keeps no originating account.
function closeVault() {
  newVaultSession();
  Object.assign(vaultState, { unlocked: false, passphrase: '', payees: [], originators: [], activeOrigId: '' });
  vaultState.selected = new Set();
  for (const id of BLANKED_ON_LOCK) {
    const field = document.getElementById(id);
    if (field) field.value = '';
  }
}

// Opens the stored vault; throws the codec's message when the passphrase or the
// entry is wrong, or names what is wrong in contents of the wrong shape, and then
// nothing changes. An absent list opens empty.
export async function unlockVault(passphrase) {
  const payload = await inVaultOrder(() =>
    decryptVault(readEntry(VAULT_STORAGE_KEY), passphrase, { purpose: 'vault' }));
  const problem = vaultPayloadProblem(payload);
  if (problem) throw new Error(MSG.storedDamaged(problem));
  const payees = payload.payees ?? [];
  const stored = payload.originators ?? [];
  openVault(passphrase, payees, stored.length ? stored : copies(DEMO_ORIGINATORS));
  await announceVault('unlocked');
}

// Creates and stores a new vault; it opens only once its entry is stored.
export async function createVault(passphrase, withDemo) {
  if (passphrase.length < MIN_PASSPHRASE_LENGTH) throw new Error(MSG.createTooShort);
  const payees = withDemo ? copies(DEMO_PAYEES) : [];
  const originators = copies(DEMO_ORIGINATORS);
  await inVaultOrder(async () => {
    writeEntry(VAULT_STORAGE_KEY, await encryptVaultPayload(payees, originators, passphrase));
  });
  openVault(passphrase, payees, originators);
  await announceVault('unlocked');
}

export async function lockVault() {
  closeVault();
  await announceVault('locked');
}

// Deletes the stored vault (after any save still in the queue) and locks.
export async function resetVault() {
  closeVault();
  await announceVault('locked');
  await inVaultOrder(() => removeEntry(VAULT_STORAGE_KEY));
}

// The projects' entry re-encrypted under the new passphrase: the stored entry when
// there is one (decrypted with the old passphrase, or the older plain form), else
// the projects in memory; null when there is nothing to re-encrypt.
async function projectsEnvelope(storedText, oldPass, newPass) {
  let value = null;
  if (storedText) {
    let parsed;
    try {
      parsed = JSON.parse(storedText);
    } catch {
      throw new Error(MSG.projectsNotJson);
    }
    value = parsed?.v === 2 ? await decryptVault(storedText, oldPass, { purpose: 'projects' }) : parsed;
    if (!Array.isArray(value?.projects)) return null;
  } else {
    const memory = ask('projectsInMemory');
    if (!memory || !memory.projects?.length) return null;
    value = { activeId: memory.activeId, projects: memory.projects, updatedAt: new Date().toISOString() };
  }
  return encryptVault(value, newPass, { purpose: 'projects' });
}

function putBack(key, text) {
  try {
    restoreEntry(key, text);
  } catch {
    // Storage that refuses the write refused the change too: the entry is as it was.
  }
}

// Re-encrypts the vault and the projects under `newPass`, all or nothing: both
// envelopes are made before storage is touched, and a failure puts both entries back.
export async function changeVaultPassphrase(newPass, confirmPass) {
  if (!vaultState.unlocked || !vaultState.passphrase) return false;
  if (newPass.length < MIN_PASSPHRASE_LENGTH || newPass.length > MAX_PASSPHRASE_LENGTH) {
    throw new Error(MSG.newPassLength);
  }
  if (confirmPass !== newPass) throw new Error(MSG.mismatch);
  return inVaultOrder(async () => {
    const oldPass = vaultState.passphrase;
    const before = { vault: readEntry(VAULT_STORAGE_KEY), projects: readEntry(PROJECTS_KEY) };
    try {
      const vaultText = await encryptVaultPayload(copies(vaultState.payees), copies(vaultState.originators), newPass);
      const projectsText = await projectsEnvelope(before.projects, oldPass, newPass);
      if (!vaultState.unlocked || vaultState.passphrase !== oldPass) return false;
      if (projectsText !== null) writeEntry(PROJECTS_KEY, projectsText);
      writeEntry(VAULT_STORAGE_KEY, vaultText);
      vaultState.passphrase = newPass;
      return true;
    } catch (err) {
      putBack(PROJECTS_KEY, before.projects);
      putBack(VAULT_STORAGE_KEY, before.vault);
      throw new Error(MSG.changeFailed + failureText(err, 'error'));
    }
  });
}

// Hands the stored envelope, unchanged, to the save road.
export async function exportVaultBackup() {
  const text = await inVaultOrder(() => readEntry(VAULT_STORAGE_KEY));
  if (!text) return;
  await saveText('payees-backup.quillsafe', text, 'Encrypted ACH Vault', 'quillsafe');
}

// Opens a backup with the passphrase typed in the lock card and makes it the stored
// vault once its whole contents have the vault's shape; any failure throws with
// the toast's text and changes nothing.
export async function importVaultBackup(file, passphrase) {
  try {
    const text = await file.text();
    if (passphrase === '') throw new Error(MSG.importNoPass);
    const payload = await inVaultOrder(async () => {
      const value = await decryptVault(text, passphrase, { purpose: 'vault' });
      const problem = vaultPayloadProblem(value, { listsRequired: true });
      if (problem) throw new Error(problem === NO_VAULT_LISTS ? MSG.importNotVault : MSG.importBadRecord(problem));
      writeEntry(VAULT_STORAGE_KEY, text);
      return value;
    });
    openVault(passphrase, payload.payees, payload.originators);
  } catch (err) {
    throw new Error(MSG.importFailed + failureText(err, 'invalid backup'));
  }
  await announceVault('unlocked');
}
