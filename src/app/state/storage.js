// The page's two local-storage entries and the one queue every read and write
// of them goes through.
//
//   VAULT_STORAGE_KEY, PROJECTS_KEY   the vault's envelope and the projects' envelope
//                                     (encrypted under the vault's passphrase)
//   readEntry(key)                    the entry's text, or null when there is none or
//                                     storage cannot be read
//   writeEntry / removeEntry          throw a message for the user when storage refuses
//   restoreEntry(key, text)           puts an entry back: its old text, or none when null
//   inStorageOrder(task)              runs task() after every earlier task of the queue,
//                                     whatever their outcome; gives task()'s answer
//
// One queue for both entries: a slow encryption that started first can never
// overwrite a later change, a reset, an imported backup or a passphrase change.

export const VAULT_STORAGE_KEY = 'ach_quillmere_vault_v1';
export const PROJECTS_KEY = 'ach_quillmere_projects_v1';

const STORAGE_UNAVAILABLE = 'Local storage is not available in this window.';
const STORAGE_FULL = 'Local storage refused the write: it is full or turned off.';

function storage() {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

export function readEntry(key) {
  try {
    return storage()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

// The entry's text, or null; throws when local storage cannot be read at all.
export function readEntryOrThrow(key) {
  return window.localStorage.getItem(key);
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

export function removeEntry(key) {
  const store = storage();
  if (!store) throw new Error(STORAGE_UNAVAILABLE);
  store.removeItem(key);
}

export function restoreEntry(key, text) {
  if (text === null) removeEntry(key);
  else writeEntry(key, text);
}

let tail = Promise.resolve();

export function inStorageOrder(task) {
  const run = tail.then(task);
  tail = run.catch(() => {});
  return run;
}
