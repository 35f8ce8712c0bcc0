// The vault screen's words for the life cycle's outcomes, and the backup
// export (the life cycle itself is the state layer's: state/vault.js,
// state/passphrase.js).
import { EXPORT_FAILED, saveText } from '../save-text.js';
import { storedVaultText } from '../state/vault.js';

export const MSG = {
  changed: 'Vault passphrase changed; vault and saved projects re-encrypted.',
  resetDone: 'Local vault deleted',
  importDone: 'Encrypted vault backup imported and unlocked.',
  exportFailed: EXPORT_FAILED,
};

// The toast of a backup or batch file that could not be saved.
export const exportFailedText = (err) => MSG.exportFailed + (err?.message || String(err));

// Hands the stored envelope, unchanged, to the save road; nothing when no vault is stored.
export async function exportVaultBackup() {
  const text = await storedVaultText();
  if (!text) return;
  await saveText('payees-backup.quillsafe', text, 'Encrypted ACH Vault', 'quillsafe');
}
