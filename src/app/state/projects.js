// The projects in memory, the active project and their encrypted store.
//
// A project is one piece of work of the create wizard (its settings and its
// recipients). Exactly one project is active: the one the wizard shows. The
// list lives here and only this module changes it: every project handed out is
// frozen (its recipient list and each recipient too), and a change replaces it
// with a changed copy (updateProject). The store writes the whole list,
// encrypted under the vault's passphrase, 400 ms after the last change of a run.
//
// Project members, in the order they are written:
//   id, step (1-3), projectName, purpose ('payroll' | 'vendor' | 'collect'),
//   preset (a BANK_PRESETS key), companyName, companyId, destRouting, destName,
//   effDate (YYYY-MM-DD), balanced, offsetRouting, offsetAccount,
//   recipients (Recipient: name, routing, account, amount, type, id, addenda;
//   all text), filePath (text or null), updatedAt (ISO 8601 UTC).
// Text members hold the fields' text untrimmed; their values are not validated
// (the wizard's checks and the generator do that), but a stored or opened
// project must have these types (project-shape.js) to enter the list. Members a stored
// or opened project carries beyond these are kept.
//
// The API (the wizard and the projects screen use it; it stays stable):
//   activeProject()            the active Project (never null), frozen; its `recipients`
//                              is always a list
//   allProjects()              the list, most recently added first, frozen
//   defaultProjectData(n)      a new Project with the defaults; n names it
//                              ("payroll-batch", "payroll-batch-2", ...)
//   updateProject(id, fn)      fn(draft) changes a copy of that project (its recipient
//                              list a copy too; the recipients in it stay frozen: a
//                              changed one is replaced), which takes the project's place
//                              with updatedAt stamped; then asks for the autosave and
//                              tells listeners. The id stays. Without fn only stamps.
//                              Returns the project as it now is, or null when the list
//                              has none with that id
//   updateActiveProject(fn)    the same for the active project
//   fillActiveProject(values)  puts values into the active project in memory only (not
//                              stamped, not saved): what the wizard shows for members the
//                              project lacks or holds in a form its fields cannot show
//   createProject()            a default project (n = count + 1) first in the list,
//                              made active; returns it
//   addProject(project)        puts a copy of a new project first and makes it active;
//                              one whose id is empty or taken gets a new id (a project
//                              never replaces another); returns the copy
//   switchProject(id)          makes that project active; returns it, or null
//   deleteProject(id)          removes it; the first one left (or a fresh default)
//                              becomes active when the active one went
//   onProjectsChange(fn)       fn({ activeChanged, reidentified }) after every change of
//                              the list or of wizState; activeChanged: another project (or
//                              a replaced one) is now active, and the wizard redraws its
//                              fields from it; reidentified: [{ from, to }] for projects
//                              that were given a new id (kept beside stored ones at
//                              unlock). Answers the function that ends the subscription
//   persistProjects()          asks for the autosave; resolves true when the write
//                              stored the entry, false otherwise
//   loadWizardDraft()          loads the store after the vault opened; the work in
//                              memory (every project but an untouched default one) is
//                              kept beside the stored projects, as a copy under a new
//                              id where a stored project holds its id, and stored
//   checkStoreReadable()       at start: reports a store that cannot be read at all
//   clearProjectMemoryForVaultLock()   drops the projects when the vault closes
//   projectsInMemory()         { activeId, projects } for the passphrase change
//
//   wizState                   the wizard's state, read-only: step, page and lastResult
//                              (the wizard sets them: setWizStep, setWizPage,
//                              setWizLastResult), and the store's activeProjectId,
//                              projects and recipients (the active project's own list)
//   projectPersistChain        the latest project write, queued in the storage queue
//   onProjectsNotice(fn)       fn(text, { keep }) for each message the store has for
//                              the user (the autosave's notices and failures, a store
//                              that could not be read); the projects screen shows them;
//                              answers the function that ends the subscription
//
// What the wizard does with it: it takes every change of its fields and of its
// recipients into activeProject() at once (through updateActiveProject), so
// the active project always holds what the wizard shows, and builds the
// generator's settings from it; it draws the active project into its fields
// (and its title line, when shown) from onProjectsChange. The projects screen
// owns the selector, the Saved Projects card, New / Delete / Save Project and
// project files.
//
// The autosave writes only while the vault is unlocked with a passphrase of at
// least 12 characters. Writes run in the storage queue (storage.js), one at a
// time; each takes the vault's key when its timer runs out and checks it
// before and after encrypting, so a lock or a passphrase change while a write
// waits stores nothing. The store follows the vault: it loads the stored
// projects when the vault opens (keeping the work made meanwhile beside them)
// and drops them when it closes.
import { listenerList } from './listeners.js';
import { isObject, projectFault } from './project-shape.js';
import { frozenRecords } from './read-only.js';
import { defaultEffectiveDate } from './settings.js';
import { inStorageOrder, PROJECTS_KEY, readEntry, readEntryOrThrow, writeEntry } from './storage.js';
import { onVaultEvent, vaultKey } from './vault.js';

// Where a stored entry that cannot be opened is kept before new work replaces it.
export const UNREADABLE_PROJECTS_KEY = `${PROJECTS_KEY}_unreadable`;
export const AUTOSAVE_MS = 400;

export const STORE_MSG = {
  locked: 'Unlock or create the encrypted Payee Vault to enable encrypted project auto-save.',
  shortPassphrase: 'Change the vault passphrase to at least 12 characters to enable encrypted project auto-save.',
  saveFailed: 'Could not securely save projects: ',
  loadFailed: 'Saved projects could not be unlocked: ',
  cannotLoad: 'Could not load projects: ',
  leftOut: (n, which, fault) => (n === 1
    ? `The saved project ${which} was left out: ${fault}.`
    : `${n} saved projects were left out; the first, ${which}: ${fault}.`),
  setAside: (key) => 'The saved projects as they were stored were kept aside in local storage '
    + `under ${key}; your projects are now saved in their place.`,
  keptWork: (n, copies) => {
    const kept = n === 1
      ? 'The project made or opened while the vault was locked was kept'
      : `The ${n} projects made or opened while the vault was locked were kept`;
    if (!copies) return `${kept} beside the saved projects.`;
    const which = copies === 1 ? (n === 1 ? 'as a copy' : 'one of them as a copy') : `${copies} of them as copies`;
    return `${kept} beside the saved projects, ${which} under a new id, since a saved project has the same id.`;
  },
};

const failureText = (err, fallback) => (err && err.message) || fallback;

// ---- the projects in memory

let list = Object.freeze([]);
let activeId = '';
const listeners = listenerList();
let idSeq = 0;
let lastIdMs = 0;

// "proj_<ms>_<n>": n tells apart projects made within the same millisecond.
function newProjectId() {
  const ms = Date.now();
  idSeq = ms === lastIdMs ? idSeq + 1 : 1;
  lastIdMs = ms;
  return `proj_${ms}_${idSeq}`;
}

export function defaultProjectData(n = 1) {
  return {
    id: newProjectId(),
    step: 1,
    projectName: n === 1 ? 'payroll-batch' : `payroll-batch-${n}`,
    purpose: 'payroll',
    preset: 'standard',
    companyName: 'ACME WIDGETS INC',
    companyId: '1234567890',
    destRouting: '021000021',
    destName: 'JPMORGAN CHASE',
    effDate: defaultEffectiveDate(),
    balanced: false,
    offsetRouting: '021000021',
    offsetAccount: '',
    recipients: [],
    filePath: null,
    updatedAt: new Date().toISOString(),
  };
}

const sameItems = (a, b) => a.length === b.length && a.every((item, i) => item === b[i]);

// A project as the list holds it: frozen, with a recipient list the wizard can
// read (`before`'s own list when `project` holds the same recipients).
function frozenProject(project, before = null) {
  const recipients = Array.isArray(project.recipients) ? project.recipients : [];
  const kept = before && sameItems(recipients, before.recipients) ? before.recipients : null;
  return Object.freeze({ ...project, recipients: kept ?? frozenRecords(recipients) });
}

const listOf = (projects) => Object.freeze(projects);
const NO_RECIPIENTS = Object.freeze([]);

// Puts `project` in the place of `before` in the list.
function replaceProject(before, project) {
  list = listOf(list.map((p) => (p === before ? project : p)));
}

// reidentified: [{ from, to }] for projects that were given a new id.
function notify(activeChanged, reidentified = []) {
  listeners.notify({ activeChanged, reidentified });
}

export const onProjectsChange = listeners.subscribe;

export function allProjects() {
  return list;
}

export function activeProject() {
  return list.find((p) => p.id === activeId) ?? null;
}

// Makes the project with `id` (already in the list) the active one.
function setActive(id) {
  activeId = id;
  notify(true);
}

// The default project the list last started afresh with, and what it held then:
// while it holds that, it is no work of the user's.
let fresh = null;
const freshContent = ({ step, updatedAt, ...members }) => JSON.stringify(members);

function startFresh() {
  list = listOf([frozenProject(defaultProjectData(1))]);
  fresh = { id: list[0].id, content: freshContent(list[0]) };
  setActive(list[0].id);
}

const untouchedFresh = (project) => project.id === fresh?.id && freshContent(project) === fresh.content;

export function updateProject(id, fn = () => {}) {
  const before = list.find((p) => p.id === id);
  if (!before) return null;
  const draft = { ...before, recipients: [...before.recipients] };
  fn(draft);
  const project = frozenProject({ ...draft, id, updatedAt: new Date().toISOString() }, before);
  replaceProject(before, project);
  persistProjects();
  notify(false);
  return project;
}

export function updateActiveProject(fn) {
  return updateProject(activeId, fn);
}

// Puts `values` into the active project in memory, neither stamped nor saved:
// what the wizard shows for members the project holds otherwise (lacks, or
// holds in a form its fields cannot show), so that the project holds what the
// wizard shows. Nothing the user changed; the next change saves them with it.
export function fillActiveProject(values) {
  const before = activeProject();
  if (!before) return;
  replaceProject(before, frozenProject({ ...before, ...values, id: before.id }, before));
  notify(false);
}

export function addProject(project) {
  const id = !project.id || list.some((p) => p.id === project.id) ? newProjectId() : project.id;
  const added = frozenProject({ ...project, id });
  list = listOf([added, ...list]);
  setActive(id);
  persistProjects();
  return added;
}

export function createProject() {
  return addProject(defaultProjectData(list.length + 1));
}

export function switchProject(id) {
  const project = list.find((p) => p.id === id);
  if (!project) return null;
  setActive(id);
  persistProjects();
  return project;
}

export function deleteProject(id) {
  const wasActive = id === activeId;
  list = listOf(list.filter((p) => p.id !== id));
  if (!list.length) startFresh();
  else if (wasActive || !activeProject()) setActive(list[0].id);
  else notify(false);
  persistProjects();
}

// The wizard's state: where it stands (set by the wizard) and what it works on
// (the store's list and the active project's recipients).
const place = { step: 1, page: 0, lastResult: null };

export const wizState = Object.freeze({
  get step() { return place.step; },
  get page() { return place.page; },
  get lastResult() { return place.lastResult; },
  get activeProjectId() { return activeId; },
  get projects() { return list; },
  get recipients() { return activeProject()?.recipients ?? NO_RECIPIENTS; },
});

// Sets a member of the wizard's place; listeners hear of a change only.
function setPlace(member, value) {
  if (place[member] === value) return;
  place[member] = value;
  notify(false);
}

export function setWizStep(step) {
  setPlace('step', step);
}

export function setWizPage(page) {
  setPlace('page', page);
}

// Holds the review's preview (a GeneratedFile, or null), releasing the one held before.
export function setWizLastResult(result) {
  if (place.lastResult !== result) place.lastResult?.release();
  setPlace('lastResult', result);
}

export function projectsInMemory() {
  return { activeId, projects: list };
}

// ---- what the store tells the user

const notices = listenerList();

export const onProjectsNotice = notices.subscribe;

function notice(text, { keep = false } = {}) {
  notices.notify(text, { keep });
}

// ---- the autosave

let pending = null;        // { payload, callers: [resolve] } waiting for the timer
let timer = 0;
// Keeps the notice that the autosave is off from showing more than once in a row.
let projectLockNoticeShown = false;
let unreadableText = null; // the stored entry's text when it could not be opened

// The latest write: each is queued in the storage queue after the one before,
// and runs when that one has finished, whatever its outcome.
export let projectPersistChain = Promise.resolve(false);

function autosaveRefusal(key) {
  if (!key) return STORE_MSG.locked;
  if (key.short) return STORE_MSG.shortPassphrase;
  return '';
}

export function persistProjects() {
  const refusal = autosaveRefusal(vaultKey());
  if (refusal) {
    if (!projectLockNoticeShown) {
      projectLockNoticeShown = true;
      notice(refusal);
    }
    return Promise.resolve(false);
  }
  projectLockNoticeShown = false;
  const payload = { activeId, projects: list, updatedAt: new Date().toISOString() };
  const answer = new Promise((resolve) => {
    pending = { payload, callers: [...(pending?.callers ?? []), resolve] };
  });
  clearTimeout(timer);
  timer = setTimeout(flush, AUTOSAVE_MS);
  return answer;
}

// Copies a stored entry that could not be opened to its own key before the
// first write replaces it; the user is told once.
function setAsideUnreadable() {
  if (unreadableText === null) return;
  const stored = readEntry(PROJECTS_KEY);
  if (stored === unreadableText) {
    // An entry set aside earlier stays: this one goes under a key of its own.
    const earlier = readEntry(UNREADABLE_PROJECTS_KEY);
    const key = earlier === null || earlier === stored ? UNREADABLE_PROJECTS_KEY : `${UNREADABLE_PROJECTS_KEY}_${Date.now()}`;
    writeEntry(key, stored);
    notice(STORE_MSG.setAside(key), { keep: true });
  }
  unreadableText = null;
}

async function write(payload, key) {
  if (!key.current) return false;
  try {
    const text = await key.seal(payload, 'projects');
    if (!key.current) return false;
    setAsideUnreadable();
    writeEntry(PROJECTS_KEY, text);
    return true;
  } catch (err) {
    notice(STORE_MSG.saveFailed + failureText(err, 'storage error'));
    return false;
  }
}

function flush() {
  const job = pending;
  pending = null;
  timer = 0;
  if (!job) return;
  const key = vaultKey();
  const written = key ? inStorageOrder(() => write(job.payload, key)) : Promise.resolve(false);
  projectPersistChain = written;
  written.then((stored) => {
    for (const resolve of job.callers) resolve(stored);
    // A passphrase change while the write waited re-encrypted the older
    // stored entry: what was in this write goes out again under the new one.
    if (!stored && key && !key.current && vaultKey()) persistProjects();
  });
}

function dropPending() {
  clearTimeout(timer);
  timer = 0;
  const job = pending;
  pending = null;
  for (const resolve of job?.callers ?? []) resolve(false);
}

// ---- loading and clearing

function parseStored(text) {
  try {
    return JSON.parse(text);
  } catch (err) {
    throw new Error(failureText(err, 'invalid data'));
  }
}

// The stored payload: decrypted when it is an envelope; `plain` tells the older form.
async function openStored(text, key) {
  const value = parseStored(text);
  if (value?.v === 2) return { payload: await key.open(text, 'projects'), plain: false };
  return { payload: value, plain: true };
}

// Why a stored project cannot be shown, or '' when it can: a project's shape,
// and an id to find it by.
function storedFault(project) {
  const fault = projectFault(project);
  if (fault) return fault;
  return project.id ? '' : 'it has no id';
}

const storedLabel = (project, i) => (isObject(project) && typeof project.projectName === 'string' && project.projectName
  ? `"${project.projectName}"` : `number ${i + 1}`);

// The stored projects that can be shown, and those left out with the reason.
function acceptStored(payload) {
  if (!isObject(payload)) throw new Error('invalid data');
  const accepted = [];
  const refused = [];
  const stored = Array.isArray(payload.projects) ? payload.projects : [];
  stored.forEach((project, i) => {
    const fault = storedFault(project);
    if (fault) refused.push({ which: storedLabel(project, i), fault });
    else accepted.push(project);
  });
  return { accepted, refused, activeId: payload.activeId };
}

// Whether the list holds what the store held when the vault opened (until it
// locks): then nothing in memory is work made while it was locked.
let storeLoaded = false;

// The work in memory when the vault opens: every project made, changed or
// opened while it was locked, that is all but an untouched default one. It is
// kept beside the stored projects, never dropped.
function workInMemory() {
  return storeLoaded ? [] : list.filter((project) => !untouchedFresh(project));
}

// The work with each project whose id a stored project (or an earlier one of
// the work) holds given a new id, in the same order; `changed` the ids changed.
function reidentifyTaken(stored, work) {
  const taken = new Set(stored.map((p) => p.id));
  const changed = [];
  const renamed = work.map((project) => {
    let kept = project;
    if (taken.has(project.id)) {
      kept = Object.freeze({ ...project, id: newProjectId() });
      changed.push({ from: project.id, to: kept.id });
    }
    taken.add(kept.id);
    return kept;
  });
  return { renamed, changed };
}

// Shows the stored projects that can be shown, after the work in memory. The
// active project stays active when it is part of the work; otherwise the
// stored active one (or the first) is shown. Tells the user what was kept.
function showLoaded(accepted, storedActive) {
  const work = workInMemory();
  storeLoaded = true;
  const current = work.findIndex((p) => p.id === activeId);
  const { renamed, changed: reidentified } = reidentifyTaken(accepted, work);
  if (!work.length && !accepted.length) {
    startFresh();
    return false;
  }
  list = listOf([...renamed, ...accepted.map((p) => frozenProject(p))]);
  const next = current >= 0 ? renamed[current] : (list.find((p) => p.id === storedActive) ?? list[0]);
  activeId = next.id;
  notify(true, reidentified);
  if (work.length) notice(STORE_MSG.keptWork(work.length, reidentified.length));
  return work.length > 0;
}

// { text } of the stored entry, or null (and the user told) when storage cannot be read.
function readStoreReported() {
  try {
    return { text: readEntryOrThrow(PROJECTS_KEY) };
  } catch (err) {
    notice(STORE_MSG.cannotLoad + failureText(err, 'error'));
    return null;
  }
}

// At start the vault is locked, so the entry is not opened; a store that
// cannot be read at all is reported. The default project stays.
export function checkStoreReadable() {
  return readStoreReported() !== null;
}

// Loads the store after the vault opened. Stored projects without a project's
// shape are left out, and the entry is set aside before the next write replaces
// it, so nothing a file brought in can keep the others from being shown.
export async function loadWizardDraft() {
  unreadableText = null;
  const read = readStoreReported();
  if (!read) return false;
  const { text } = read;
  if (!text) {
    storeLoaded = true;
    if (list.length) return persistProjects();
    startFresh();
    return false;
  }
  const key = vaultKey();
  if (!key) {
    startFresh();
    return false;
  }
  let opened;
  try {
    const { payload, plain } = await openStored(text, key);
    // Locked (or opened anew) while decrypting: what was read belongs to no open vault.
    if (!key.current) return false;
    opened = { ...acceptStored(payload), plain };
  } catch (err) {
    if (!key.current) return false;
    unreadableText = text;
    notice(STORE_MSG.loadFailed + failureText(err, 'invalid data'));
    // The work in memory is stored at once, the entry set aside first.
    return showLoaded([], '') ? persistProjects() : false;
  }
  if (opened.refused.length) {
    unreadableText = text;
    const [first] = opened.refused;
    notice(STORE_MSG.leftOut(opened.refused.length, first.which, first.fault));
  }
  // Work kept from memory, or an entry of the older plain form, is stored at once.
  const keptWork = showLoaded(opened.accepted, opened.activeId);
  return opened.plain || keptWork ? persistProjects() : true;
}

// Nothing is written; a write already queued is dropped by its own checks. The
// locked notice may show again with the next change.
export function clearProjectMemoryForVaultLock() {
  dropPending();
  storeLoaded = false;
  unreadableText = null;
  projectLockNoticeShown = false;
  startFresh();
}

onVaultEvent((event) => {
  if (event === 'unlocked') return loadWizardDraft();
  if (event === 'locked') clearProjectMemoryForVaultLock();
  return undefined;
});

startFresh();
