// The vault's state as the run bar reads it (state/vault.js, state/storage.js).
export { saveVaultToStorage, vaultState } from '../state/vault.js';
export { inStorageOrder as inVaultOrder } from '../state/storage.js';
