// The vault in memory and its one stored entry, with its life cycle: create,
// unlock, lock, reset, passphrase change and backup import.
//
//   vaultState            the unlocked vault's contents and the page-only choices,
//                         read-only: unlocked, payees and originators (frozen lists of
//                         frozen records), activeOrigId, selected (a read-only view of
//                         the set of ticked payee ids) and groupFilter. Only this
//                         module's functions change it.
//   setGroupFilter(group), setSelected(ids, on), addPayees(list), removePayee(id),
//   setPayeeAmount(id, amount), changeRouting(from, to), addOriginator(profile),
//   setActiveOrigin(id)   the changes of the contents and choices, in memory only
//                         (the screen that made one stores it: saveVaultToStorage);
//                         each tells the listeners 'changed'
//   hasStoredVault()      whether a vault envelope is stored
//   vaultKey()            the unlocked vault's key of this moment, or null: others ask
//                         it to encrypt or decrypt for a purpose, never for the
//                         passphrase, which stays in this module
//   saveVaultToStorage()  encrypts the payees and profiles and stores them
//   onVaultEvent(fn)      fn('unlocked' | 'locked' | 'changed') after the vault opens,
//                         closes or its contents change; answers the function that ends
//                         the subscription. Opening and closing wait for the promises
//                         the listeners answer (the project store loads or drops its
//                         projects)
//   unlockVault, createVault, lockVault, resetVault, readVaultBackup,
//   installVaultBackup, rekeyVault,
//   storedVaultText       the life cycle, below; each throws the message for the user
//                         and then changes nothing
//
// Every read and write of the entry goes through the storage queue
// (storage.js). Saves that wait in the queue are merged: the one that runs
// stores the newest contents.
import {
  decryptVault, DEMO_ORIGINATORS, DEMO_PAYEES, encryptVault, MIN_PASSPHRASE_LENGTH,
} from '../../core/vault.js';
import { listenerList } from './listeners.js';
import { frozenRecords, readOnlySet } from './read-only.js';
import { changeSettings } from './settings.js';
import {
  inStorageOrder, readEntry, removeEntry, restoreEntry, VAULT_STORAGE_KEY, writeEntry,
} from './storage.js';
import { NO_VAULT_LISTS, vaultPayloadProblem } from './vault-payload.js';

export const VAULT_MSG = Object.freeze({
  createTooShort: `Choose a passphrase of at least ${MIN_PASSPHRASE_LENGTH} characters.`,
  importNoPass: 'Enter the backup passphrase in the vault passphrase field first.',
  importNotVault: 'Backup does not contain a valid payee vault.',
  importBadRecord: (problem) => `Backup does not contain a valid payee vault: ${problem}.`,
  storedDamaged: (problem) => `The stored vault cannot be opened: ${problem}.`,
  importFailed: 'Vault backup was not imported: ',
});

const NONE = Object.freeze([]);

// The record vaultState reads; `selected` is the one set of ticked ids.
const state = { unlocked: false, payees: NONE, originators: NONE, activeOrigId: '', groupFilter: 'all' };
const selected = new Set();
const selectedView = readOnlySet(selected);

export const vaultState = Object.freeze({
  get unlocked() { return state.unlocked; },
  get payees() { return state.payees; },
  get originators() { return state.originators; },
  get activeOrigId() { return state.activeOrigId; },
  get selected() { return selectedView; },
  get groupFilter() { return state.groupFilter; },
});

// The opening of the vault: { passphrase } from an unlock, a creation or an
// import until the next lock. A save queued before a lock or a re-open stores
// what it was asked to store, not what memory holds later.
let opening = null;

const copies = (list) => list.map((record) => ({ ...record }));
const failureText = (err, fallback) => (err && err.message) || fallback;

export function hasStoredVault() {
  const text = readEntry(VAULT_STORAGE_KEY);
  return typeof text === 'string' && text !== '';
}

// A key for a passphrase. It stays `current` while the vault is open with that
// passphrase; a key taken earlier still encrypts and decrypts with the
// passphrase it was taken with (a write already queued runs to its end), and
// its holder checks `current` to drop work that no longer belongs to the open
// vault. A passphrase shorter than 12 characters (an older vault) is `short`:
// it still encrypts the vault's own envelope, in the older version, until the
// passphrase changes.
function keyOf(passphrase) {
  const short = passphrase.length < MIN_PASSPHRASE_LENGTH;
  return Object.freeze({
    short,
    get current() { return state.unlocked && opening?.passphrase === passphrase; },
    seal: (value, purpose) => encryptVault(value, passphrase, { purpose, allowLegacyPassphrase: short }),
    open: (text, purpose) => decryptVault(text, passphrase, { purpose }),
  });
}

export function vaultKey() {
  return state.unlocked && opening?.passphrase ? keyOf(opening.passphrase) : null;
}

const listeners = listenerList();

export const onVaultEvent = listeners.subscribe;

// A listener's failure is its own to report; the vault's action goes on.
async function announceVault(event) {
  await listeners.settle(event);
}

// ---- the contents and choices in memory

// Puts `values` into the record and tells the listeners.
function change(values = {}) {
  Object.assign(state, values);
  listeners.settle('changed');
}

export function setGroupFilter(group) {
  change({ groupFilter: String(group) });
}

export function setSelected(ids, on) {
  for (const id of ids) {
    if (on) selected.add(id);
    else selected.delete(id);
  }
  change();
}

// Appends payees, each ticked.
export function addPayees(list) {
  for (const payee of list) selected.add(payee.id);
  change({ payees: frozenRecords([...state.payees, ...list]) });
}

// Removes every payee with that id and its tick.
export function removePayee(id) {
  selected.delete(id);
  change({ payees: Object.freeze(state.payees.filter((p) => p.id !== id)) });
}

// The payees with those `pick` chooses (the first `limit` of them) changed by
// `changes`, each a new record. Answers the list and how many changed.
function payeesChanged(pick, changes, limit = Infinity) {
  let count = 0;
  const payees = state.payees.map((p) => {
    if (count >= limit || !pick(p)) return p;
    count += 1;
    return Object.freeze({ ...p, ...changes });
  });
  return { payees: Object.freeze(payees), count };
}

// The first payee with that id takes the amount.
export function setPayeeAmount(id, amount) {
  const { payees, count } = payeesChanged((p) => p.id === id, { amount }, 1);
  if (count) change({ payees });
}

// Gives every payee on routing `from` the routing `to`; answers how many.
export function changeRouting(from, to) {
  const { payees, count } = payeesChanged((p) => p.routing === from, { routing: to });
  if (count) change({ payees });
  return count;
}

export function addOriginator(profile) {
  change({ originators: frozenRecords([...state.originators, profile]) });
}

export function setActiveOrigin(id) {
  change({ activeOrigId: String(id) });
}

// The envelope of a vault payload.
function sealPayload(key, payees, originators) {
  return key.seal({ payees, originators, updatedAt: new Date().toISOString() }, 'vault');
}

// The lists are frozen: what a save was asked to store stays as it was asked.
function contents() {
  return { opening, key: vaultKey(), payees: state.payees, originators: state.originators };
}

let waiting = null;   // the save that has not started yet: { asked, done }

export function saveVaultToStorage() {
  if (!vaultKey()) return Promise.resolve();
  if (waiting) {
    waiting.asked = contents();
    return waiting.done;
  }
  const job = { asked: contents() };
  waiting = job;
  job.done = inStorageOrder(async () => {
    if (waiting === job) waiting = null;
    const still = job.asked.opening === opening && state.unlocked;
    const c = still ? contents() : job.asked;
    writeEntry(VAULT_STORAGE_KEY, await sealPayload(c.key, c.payees, c.originators));
  });
  return job.done;
}

// Every payee opens ticked.
function openVault(passphrase, payees, originators) {
  opening = { passphrase };
  Object.assign(state, {
    unlocked: true, payees: frozenRecords(payees), originators: frozenRecords(originators), activeOrigId: '',
  });
  selected.clear();
  for (const p of state.payees) selected.add(p.id);
}

// Everything but the group filter goes; the generator settings keep no
// originating account.
function closeVault() {
  opening = null;
  Object.assign(state, { unlocked: false, payees: NONE, originators: NONE, activeOrigId: '' });
  selected.clear();
  changeSettings({ destRouting: '', originId: '', offsetAccount: '' }, 'blanked');
}

// Opens the stored vault; throws the codec's message when the passphrase or the
// entry is wrong, or names what is wrong in contents of the wrong shape, and then
// nothing changes. An absent list opens empty.
export async function unlockVault(passphrase) {
  const payload = await inStorageOrder(() =>
    decryptVault(readEntry(VAULT_STORAGE_KEY), passphrase, { purpose: 'vault' }));
  const problem = vaultPayloadProblem(payload);
  if (problem) throw new Error(VAULT_MSG.storedDamaged(problem));
  const payees = payload.payees ?? [];
  const stored = payload.originators ?? [];
  openVault(passphrase, payees, stored.length ? stored : copies(DEMO_ORIGINATORS));
  await announceVault('unlocked');
}

// Creates and stores a new vault; it opens only once its entry is stored.
export async function createVault(passphrase, withDemo) {
  if (passphrase.length < MIN_PASSPHRASE_LENGTH) throw new Error(VAULT_MSG.createTooShort);
  const payees = withDemo ? copies(DEMO_PAYEES) : [];
  const originators = copies(DEMO_ORIGINATORS);
  await inStorageOrder(async () => {
    writeEntry(VAULT_STORAGE_KEY, await sealPayload(keyOf(passphrase), payees, originators));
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
  await inStorageOrder(() => removeEntry(VAULT_STORAGE_KEY));
}

// The stored envelope as it is, after every write queued before.
export function storedVaultText() {
  return inStorageOrder(() => readEntry(VAULT_STORAGE_KEY));
}

// What a stored vault holds, as a backup import would replace it: { payees,
// originators } (counts) when the passphrase opens it too, else { opened: false }.
async function storedCounts(text, passphrase) {
  try {
    const value = await decryptVault(text, passphrase, { purpose: 'vault' });
    return { opened: true, payees: value?.payees?.length ?? 0, originators: value?.originators?.length ?? 0 };
  } catch {
    return { opened: false };
  }
}

// Reads a backup with the passphrase typed in the lock card and checks its
// whole contents; changes nothing. Gives { text, payload, replaces }: `replaces`
// is null when no vault is stored, else what the import would replace
// (storedCounts). A failure throws with the toast's text.
export async function readVaultBackup(file, passphrase) {
  try {
    const text = await file.text();
    if (passphrase === '') throw new Error(VAULT_MSG.importNoPass);
    const payload = await decryptVault(text, passphrase, { purpose: 'vault' });
    const problem = vaultPayloadProblem(payload, { listsRequired: true });
    if (problem) throw new Error(problem === NO_VAULT_LISTS ? VAULT_MSG.importNotVault : VAULT_MSG.importBadRecord(problem));
    const stored = await inStorageOrder(() => readEntry(VAULT_STORAGE_KEY));
    const replaces = typeof stored === 'string' && stored !== '' ? await storedCounts(stored, passphrase) : null;
    return { text, payload, replaces };
  } catch (err) {
    throw new Error(VAULT_MSG.importFailed + failureText(err, 'invalid backup'));
  }
}

// Makes a backup read by readVaultBackup the stored vault and opens it.
export async function installVaultBackup({ text, payload }, passphrase) {
  try {
    await inStorageOrder(() => writeEntry(VAULT_STORAGE_KEY, text));
  } catch (err) {
    throw new Error(VAULT_MSG.importFailed + failureText(err, 'invalid backup'));
  }
  openVault(passphrase, payload.payees, payload.originators);
  await announceVault('unlocked');
}

// Re-encrypts the vault under `newPass`, all or nothing, in the storage queue:
// `prepare({ oldKey, newKey, stored })` answers the other entries to write
// under the new passphrase ([{ key, text }], written before the vault's;
// `stored(key)` is an entry of `otherKeys` as it was before), and every
// envelope is made before storage is touched. A failure puts back the vault's
// entry and those of `otherKeys` as they were and throws. Gives false, changing
// nothing, when the vault is not open, or no longer open with the passphrase
// it had when the change began.
export function rekeyVault(newPass, otherKeys, prepare) {
  if (!vaultKey()) return Promise.resolve(false);
  return inStorageOrder(async () => {
    const oldKey = vaultKey();
    if (!oldKey) return false;
    const before = new Map([...otherKeys, VAULT_STORAGE_KEY].map((key) => [key, readEntry(key)]));
    try {
      const newKey = keyOf(newPass);
      const vaultText = await sealPayload(newKey, state.payees, state.originators);
      const others = await prepare({ oldKey, newKey, stored: (key) => before.get(key) ?? null });
      if (!oldKey.current) return false;
      for (const { key, text } of others) writeEntry(key, text);
      writeEntry(VAULT_STORAGE_KEY, vaultText);
      opening.passphrase = newPass;
      return true;
    } catch (err) {
      for (const [key, text] of before) putBack(key, text);
      throw err;
    }
  });
}

function putBack(key, text) {
  try {
    restoreEntry(key, text);
  } catch {
    // Storage that refuses the write refused the change too: the entry is as it was.
  }
}
