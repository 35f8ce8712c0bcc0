// The vault in memory and its one stored entry.
//
//   vaultState               the unlocked vault's contents and the page-only choices
//   VAULT_STORAGE_KEY        the local-storage key of the vault's envelope
//   hasStoredVault()         whether a vault envelope is stored
//   saveVaultToStorage()     encrypts the payees and profiles and stores them
//   inVaultOrder(task)       runs task() after every earlier read or write of the entry
//   readEntry / writeEntry / removeEntry
//                            local storage with failures turned into messages for the user
//   onVaultEvent(fn)         fn('unlocked' | 'locked') after the vault opens or closes;
//                            the action waits for the promises the listeners answer
//                            (the project store loads or drops its projects)
//
// Every read and write of the vault's entry goes through one queue, so a slow
// encryption that started first can never overwrite a later change, a reset or an
// imported backup. Saves that wait in the queue are merged: the one that runs stores
// the newest contents.
import { encryptVault, MIN_PASSPHRASE_LENGTH } from '../../core/vault.js';

export const VAULT_STORAGE_KEY = 'ach_quillmere_vault_v1';
// The project store's entry, encrypted under the vault's passphrase: the project
// store reads and writes it, the passphrase change re-encrypts it.
export const PROJECTS_KEY = 'ach_quillmere_projects_v1';

const STORAGE_UNAVAILABLE = 'Local storage is not available in this window.';
const STORAGE_FULL = 'Local storage refused the write: it is full or turned off.';

export const vaultState = {
  unlocked: false,
  passphrase: '',
  payees: [],
  originators: [],
  activeOrigId: '',
  selected: new Set(),
  groupFilter: 'all',
};

function storage() {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

// The entry's text, or null when there is none or storage cannot be read.
export function readEntry(key) {
  try {
    return storage()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeEntry(key, text) {
  const store = storage();
  if (!store) throw new Error(STORAGE_UNAVAILABLE);
  try {
    store.setItem(key, text);
  } catch {
    throw new Error(STORAGE_FULL);
  }
}

// Puts an entry back as it was: its old text, or no entry when it had none.
export function restoreEntry(key, text) {
  if (text === null) removeEntry(key);
  else writeEntry(key, text);
}

export function removeEntry(key) {
  const store = storage();
  if (!store) throw new Error(STORAGE_UNAVAILABLE);
  store.removeItem(key);
}

export function hasStoredVault() {
  const text = readEntry(VAULT_STORAGE_KEY);
  return typeof text === 'string' && text !== '';
}

let tail = Promise.resolve();

export function inVaultOrder(task) {
  const run = tail.then(task);
  tail = run.catch(() => {});
  return run;
}

// Which opening of the vault the memory holds; a save queued before a lock or a
// re-open stores what it was asked to store, not what memory holds later.
let session = 0;
export function newVaultSession() {
  session += 1;
}

const listeners = [];

export function onVaultEvent(fn) {
  listeners.push(fn);
}

// A listener's failure is its own to report; the vault's action goes on.
export async function announceVault(event) {
  await Promise.allSettled(listeners.map(async (fn) => fn(event)));
}

function contents() {
  return {
    session,
    passphrase: vaultState.passphrase,
    payees: vaultState.payees.map((p) => ({ ...p })),
    originators: vaultState.originators.map((o) => ({ ...o })),
  };
}

// The envelope of a vault payload. A vault kept under a short passphrase from an
// older version stays readable under it (version 1) until the passphrase changes.
export function encryptVaultPayload(payees, originators, passphrase) {
  const payload = { payees, originators, updatedAt: new Date().toISOString() };
  return encryptVault(payload, passphrase, {
    purpose: 'vault',
    allowLegacyPassphrase: passphrase.length < MIN_PASSPHRASE_LENGTH,
  });
}

let waiting = null;   // the save that has not started yet: { asked, done }

export function saveVaultToStorage() {
  if (!vaultState.unlocked || !vaultState.passphrase) return Promise.resolve();
  if (waiting) {
    waiting.asked = contents();
    return waiting.done;
  }
  const job = { asked: contents() };
  waiting = job;
  job.done = inVaultOrder(async () => {
    if (waiting === job) waiting = null;
    const still = job.asked.session === session && vaultState.unlocked;
    const c = still ? contents() : job.asked;
    const text = await encryptVaultPayload(c.payees, c.originators, c.passphrase);
    writeEntry(VAULT_STORAGE_KEY, text);
  });
  return job.done;
}
