// The vault's text in the status bar.
import { hasStoredVault, vaultState } from '../state/vault.js';

export function updateStatusBar() {
  const el = document.getElementById('statusVault');
  if (!el) return;
  if (vaultState.unlocked) el.textContent = `Vault: Unlocked (${vaultState.payees.length} payees)`;
  else el.textContent = hasStoredVault() ? 'Vault: Locked' : 'Vault: Not created';
}
