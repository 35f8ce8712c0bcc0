// The Payee Vault screen: the encrypted address book with its origination
// profiles and batches. wire() wires it once at start-up and shows the vault's
// state in the status bar; show() brings the screen into view.
import { answer } from '../navigation.js';
import { wirePayees } from './payees.js';
import { wireRunBar } from './run-bar.js';
import { openVaultView, wireLifecycle } from './screen.js';

export function wire() {
  wirePayees();
  wireRunBar();
  wireLifecycle();
  answer('openVault', openVaultView);
}

export const show = openVaultView;
