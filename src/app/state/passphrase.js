// The vault's passphrase change: the vault and the stored projects (or, when
// none are stored, the projects in memory) re-encrypted under the new
// passphrase, all or nothing.
import { MAX_PASSPHRASE_LENGTH, MIN_PASSPHRASE_LENGTH } from '../../core/vault.js';
import { projectsInMemory } from './projects.js';
import { PROJECTS_KEY } from './storage.js';
import { rekeyVault, vaultKey } from './vault.js';

export const PASSPHRASE_MSG = Object.freeze({
  newPassLength: `New passphrase must be between ${MIN_PASSPHRASE_LENGTH} and ${MAX_PASSPHRASE_LENGTH} characters.`,
  mismatch: 'Passphrases do not match.',
  changeFailed: 'Could not change passphrase: ',
  projectsNotJson: 'The saved projects are not readable JSON.',
});

const failureText = (err, fallback) => (err && err.message) || fallback;

// The projects' entry re-encrypted under the new key: the stored entry when
// there is one (decrypted with the old key, or the older plain form), else the
// projects in memory; [] when there is nothing to re-encrypt.
async function projectsEntry({ oldKey, newKey, stored }) {
  const storedText = stored(PROJECTS_KEY);
  let value = null;
  if (storedText) {
    let parsed;
    try {
      parsed = JSON.parse(storedText);
    } catch {
      throw new Error(PASSPHRASE_MSG.projectsNotJson);
    }
    value = parsed?.v === 2 ? await oldKey.open(storedText, 'projects') : parsed;
    if (!Array.isArray(value?.projects)) return [];
  } else {
    const memory = projectsInMemory();
    if (!memory.projects.length) return [];
    value = { activeId: memory.activeId, projects: memory.projects, updatedAt: new Date().toISOString() };
  }
  return [{ key: PROJECTS_KEY, text: await newKey.seal(value, 'projects') }];
}

// Re-encrypts the vault and the projects under `newPass`; false when the vault
// is not open. Throws the message for the user when the new passphrase is
// refused or the change fails, and then every entry is as it was.
export async function changeVaultPassphrase(newPass, confirmPass) {
  if (!vaultKey()) return false;
  if (newPass.length < MIN_PASSPHRASE_LENGTH || newPass.length > MAX_PASSPHRASE_LENGTH) {
    throw new Error(PASSPHRASE_MSG.newPassLength);
  }
  if (confirmPass !== newPass) throw new Error(PASSPHRASE_MSG.mismatch);
  try {
    return await rekeyVault(newPass, [PROJECTS_KEY], projectsEntry);
  } catch (err) {
    throw new Error(PASSPHRASE_MSG.changeFailed + failureText(err, 'error'));
  }
}
