// Project files (.quillset): the active project saved to a file and a project
// opened from one.
//
// A project file holds one envelope of purpose "projects" (core/vault.js) around
// { format: "ach-quillmere-project", version: 2, project }, encrypted with the
// vault's passphrase of the moment. Opening also takes that payload plain, and a
// bare project (an object with a `recipients` list), plain or in an envelope.
//
// Inside the desktop shell the native dialogs and the file commands serve; in a
// browser the file is downloaded and chosen with the file chooser.
//
// An opened project never replaces another (one whose id is taken is added as a
// copy), and the `filePath` written inside a file is never used: Save Project
// writes without a dialog only to a path the user chose for that project in
// this run, in the save dialog or the open dialog that opened it. A copy is
// bound to no path (its file is another project's), and a path is bound to one
// project at a time, so two projects never save over each other's file.
import { isBusy, runBusy } from '../busy.js';
import { toast } from '../dom.js';
import { MAX_FILE_BYTES } from '../loading.js';
import { ask } from '../navigation.js';
import { saveText } from '../save-text.js';
import { isObject, projectFault } from '../state/project-shape.js';
import {
  addProject, allProjects, defaultProjectData, updateActiveProject, updateProject,
} from '../state/projects.js';
import { vaultKey } from '../state/vault.js';

export const PROJECT_FORMAT = 'ach-quillmere-project';
const FILTER = 'ACH Project';
// The native open dialog offers only what read_text_file reads; the file
// chooser of a browser also takes a project saved as .json.
const NATIVE_OPEN_EXTENSIONS = ['quillset'];
const CHOOSER_ACCEPT = '.quillset,.json';

export const FILE_MSG = {
  saveLocked: 'Unlock the encrypted Payee Vault before saving an encrypted .quillset file.',
  openLocked: 'Unlock the encrypted Payee Vault before opening this encrypted project.',
  invalid: 'Invalid .quillset project file',
  openFailed: 'Could not open project: ',
  tooLarge: 'the file is larger than 200 MB.',
  saveFailed: 'Save project failed: ',
  openFileFailed: 'Open project failed: ',
  savedTo: (path) => `Saved project to ${path}`,
  downloaded: (name) => `Saved project file ${name}`,
  opened: (name) => `Opened project "${name}"`,
  openedCopy: (name) => `Opened project "${name}" (added as a copy; the project already in the list is unchanged, `
    + 'and Save Project asks where to save the copy)',
  badShape: (fault) => `Invalid .quillset project file: ${fault}.`,
};

// The paths the user chose in this run's dialogs, by project id: the only
// paths a save writes to without asking. A path recorded in an earlier run or
// carried inside a file is asked for again.
const chosenPaths = new Map();

// Makes `path` the one the project with `id` saves to without asking, and no
// other project's.
function bindPath(id, path) {
  for (const [other, bound] of chosenPaths) if (bound === path) chosenPaths.delete(other);
  chosenPaths.set(id, path);
}

// A project given a new id (kept beside the stored projects when the vault
// opened) keeps the path chosen for it; its former id binds no other project.
export function rebindChosenPaths(reidentified) {
  for (const { from, to } of reidentified) {
    if (!chosenPaths.has(from)) continue;
    chosenPaths.set(to, chosenPaths.get(from));
    chosenPaths.delete(from);
  }
}

// A failure of the shell (dialog or command) is reported with its message as it
// comes; a failure of the page with "Error: " before it.
class NativeFailure extends Error {}

async function native(call) {
  try {
    return await call();
  } catch (err) {
    throw new NativeFailure(err && err.message !== undefined ? String(err.message) : String(err));
  }
}

export function failureText(err) {
  if (err instanceof NativeFailure) return err.message;
  return err instanceof Error ? `Error: ${err.message}` : String(err);
}

function nativeBridge(dialog) {
  const bridge = window.__QUILLMERE__;
  if (bridge && typeof bridge.invoke === 'function' && typeof bridge.dialog?.[dialog] === 'function') return bridge;
  return null;
}

// Work under the busy sign, or inside the one already shown (a file opened
// through the viewer is read under its sign).
function busy(label, work) {
  return isBusy() ? work() : runBusy(label, work);
}

const FORBIDDEN_RUN = /[\\/:*?"<>|]+/g;

export function projectFileName(project) {
  const name = String(project?.projectName || 'ach-project').trim()
    .replace(FORBIDDEN_RUN, '-')
    .replace(/\.ach$/i, '');
  const base = name || 'ach-project';
  return /\.quillset$/i.test(base) ? base : `${base}.quillset`;
}

const projectName = (project) => project.projectName || 'untitled';

// ---- saving

// The project file's envelope, encrypted by the vault with its passphrase of the moment.
async function encryptProject(key, project) {
  return key.seal({ format: PROJECT_FORMAT, version: 2, project }, 'projects');
}

const chosenThisRun = (project) => !!project.filePath && chosenPaths.get(project.id) === project.filePath;

// The path chosen for the project in this run, or the one the user picks now;
// null when cancelled. The path is recorded at once, so that a failed write is
// tried there again.
async function targetPath(bridge, project) {
  if (chosenThisRun(project)) return project.filePath;
  const path = await native(() => bridge.dialog.save({
    defaultPath: project.filePath || projectFileName(project),
    filters: [{ name: FILTER, extensions: ['quillset'] }],
  }));
  if (!path) return null;
  updateProject(project.id, (changed) => { changed.filePath = path; });
  bindPath(project.id, path);
  return path;
}

async function writeNative(bridge, project, text) {
  const path = await targetPath(bridge, project);
  if (!path) return;
  await native(() => bridge.invoke('save_text_file', { path, contents: text }));
  updateProject(project.id);
  toast(FILE_MSG.savedTo(path));
}

// Saves the active project to its file; rejects with the failure for the caller
// to report (saveProjectFailure).
export async function saveProjectToFile() {
  const project = updateActiveProject();
  if (!project) return;
  const key = vaultKey();
  if (!key) {
    toast(FILE_MSG.saveLocked);
    return;
  }
  // Encrypted before the dialog: the file holds the path the project had before.
  // The busy layer keeps the project unchanged meanwhile.
  const text = await busy('Encrypting the project…', () => encryptProject(key, project));
  if (text === undefined) return;
  const bridge = nativeBridge('save');
  if (bridge) {
    await writeNative(bridge, project, text);
    return;
  }
  const name = projectFileName(project);
  await saveText(name, text, FILTER, 'quillset');
  toast(FILE_MSG.downloaded(name));
}

export async function saveProjectReported() {
  try {
    await saveProjectToFile();
  } catch (err) {
    toast(FILE_MSG.saveFailed + failureText(err));
  }
}

// ---- opening

class OpenFailure extends Error {}

function parseJson(text) {
  try {
    return JSON.parse(text);
  } catch (err) {
    throw new OpenFailure(err.message);
  }
}

// The project a text holds, or null when it holds none (no object with a
// `recipients` list); throws OpenFailure when the text cannot be read or
// decrypted.
async function projectOf(text) {
  let value = parseJson(text);
  if (value?.v === 2) {
    const key = vaultKey();
    if (!key) throw new OpenFailure(FILE_MSG.openLocked);
    try {
      value = await key.open(text, 'projects');
    } catch (err) {
      throw new OpenFailure(err.message);
    }
  }
  const opened = value?.format === PROJECT_FORMAT && value.project !== undefined ? value.project : value;
  return isObject(opened) && Array.isArray(opened.recipients) ? opened : null;
}

// The opened project over the defaults. Its path is where it was read in this
// run, or none: the path written inside the file is not taken.
function projectFrom(opened, path) {
  const base = defaultProjectData(allProjects().length + 1);
  const id = opened.id || base.id;
  return { ...base, ...opened, id, filePath: path || null, updatedAt: new Date().toISOString() };
}

const idTaken = (id) => !!id && allProjects().some((p) => p.id === id);

// Opens a project from a file's text (path: where it was read, or none). Reports
// its own outcome; resolves true when a project was opened.
export async function importProjectFromJson(text, path = null) {
  let opened;
  try {
    opened = await busy('Opening the project…', () => projectOf(text));
  } catch (err) {
    toast(FILE_MSG.openFailed + ((err instanceof Error && err.message) || 'invalid file'));
    return false;
  }
  if (opened === undefined) return false;  // another busy operation held the page
  if (!opened) {
    toast(FILE_MSG.invalid);
    return false;
  }
  const fault = projectFault(opened);
  if (fault) {
    toast(FILE_MSG.badShape(fault));
    return false;
  }
  const copy = idTaken(opened.id);
  const bound = copy ? null : path;  // the file is the other project's
  const project = addProject(projectFrom(opened, bound));
  if (bound) bindPath(project.id, bound);
  ask('openWizard', project.step || 1);
  toast((copy ? FILE_MSG.openedCopy : FILE_MSG.opened)(projectName(project)));
  return true;
}

function chooseFile() {
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = CHOOSER_ACCEPT;
    input.hidden = true;
    input.addEventListener('change', () => {
      resolve(input.files?.[0] ?? null);
      input.remove();
    });
    input.addEventListener('cancel', () => {
      resolve(null);
      input.remove();
    });
    document.body.appendChild(input);
    input.click();
  });
}

async function openChosenFile(file) {
  if (file.size > MAX_FILE_BYTES) {
    toast(FILE_MSG.openFailed + FILE_MSG.tooLarge);
    return;
  }
  await importProjectFromJson(await file.text(), null);
}

// Lets the user choose a project file and opens it; rejects with a failure of
// the dialog or of the read for the caller to report.
export async function openProjectFilePicker() {
  const bridge = nativeBridge('open');
  if (!bridge) {
    const file = await chooseFile();
    if (file) await openChosenFile(file);
    return;
  }
  const answer = await native(() => bridge.dialog.open({
    multiple: false,
    filters: [{ name: FILTER, extensions: NATIVE_OPEN_EXTENSIONS }],
  }));
  const path = Array.isArray(answer) ? answer[0] : answer;
  if (!path) return;
  const text = await native(() => bridge.invoke('read_text_file', { path }));
  await importProjectFromJson(text, path);
}

export async function openProjectReported() {
  try {
    await openProjectFilePicker();
  } catch (err) {
    toast(FILE_MSG.openFileFailed + failureText(err));
  }
}
