// Stores the vault after a change of its payees or profiles and tells the user
// when storage refused it: the change then lives in memory only, until the
// next change that is stored.
import { toast } from '../dom.js';
import { saveVaultToStorage } from '../state/vault.js';

const SAVE_FAILED = 'The vault change was not stored: ';

export async function saveChange() {
  try {
    await saveVaultToStorage();
    return true;
  } catch (err) {
    toast(SAVE_FAILED + (err?.message || 'error'));
    return false;
  }
}
