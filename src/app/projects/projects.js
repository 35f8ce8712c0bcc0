// The projects screen: the wizard's project selector and its New, Delete and
// Save Project buttons, the dashboard's "Saved Projects" card, project files and
// Edit as Project, and the project store's messages. The projects themselves
// live in the state layer (state/projects.js).
import { $, esc, fmtCount, toast } from '../dom.js';
import { answer, ask } from '../navigation.js';
import {
  activeProject, allProjects, checkStoreReadable, createProject, deleteProject, onProjectsChange, onProjectsNotice,
  switchProject,
} from '../state/projects.js';
import { importProjectFromJson, openProjectReported, rebindChosenPaths, saveProjectReported } from './files.js';
import { openInspectorInWizard } from './from-ach.js';

const nameOf = (project) => project.projectName || 'untitled';
const countOf = (project) => (Array.isArray(project.recipients) ? project.recipients.length : 0);

// The last part of a path, after its last "/" or "\".
const baseName = (path) => String(path).split(/[\\/]/).pop();

function selectorOptions(projects, activeId) {
  return projects.map((p) => {
    const selected = p.id === activeId ? ' selected' : '';
    return `<option value="${esc(p.id)}"${selected}>${esc(nameOf(p))} (${esc(fmtCount(countOf(p)))})</option>`;
  }).join('');
}

function listItem(p) {
  const fileLabel = p.filePath ? ` · ${baseName(p.filePath)}` : '';
  const detail = `${fmtCount(countOf(p))} recipient(s) · Step ${p.step || 1}/3 · ${p.companyName ?? ''}${fileLabel}`;
  return `<div class="proj-item"><div class="proj-text"><b>${esc(nameOf(p))}</b>`
    + `<span class="muted">${esc(detail)}</span></div>`
    + `<div class="btn-row"><button type="button" class="btn p-open" data-pid="${esc(p.id)}">Open</button>`
    + `<button type="button" class="btn p-del" title="Delete project" data-pdel="${esc(p.id)}">✕</button></div></div>`;
}

export function renderProjectsUI() {
  const projects = allProjects();
  const active = activeProject();
  $('wProjSelect').innerHTML = selectorOptions(projects, active?.id);
  $('projectsCard').hidden = projects.length === 0;
  $('projectsList').innerHTML = projects.map(listItem).join('');
}

// "+ New Project": a default project first in the list, shown at step 1.
export function createNewProject() {
  const project = createProject();
  ask('openWizard', 1);
  toast(`Created project "${nameOf(project)}"`);
}

// Deletes a project; the first one left (or a fresh default) becomes active
// when the active one went.
export function deleteProjectById(id) {
  deleteProject(id);
}

function switchFromSelector() {
  const project = switchProject($('wProjSelect').value);
  if (!project) return;
  ask('openWizard', project.step || 1);
  toast(`Switched to "${nameOf(project)}"`);
}

function deleteActive() {
  deleteProjectById(activeProject()?.id);
  ask('openWizard', 1);
  toast('Deleted project');
}

function onListClick(e) {
  const open = e.target.closest('.p-open');
  if (open) {
    const project = switchProject(open.dataset.pid);
    if (project) ask('openWizard', project.step || 1);
    return;
  }
  const del = e.target.closest('.p-del');
  if (del) {
    deleteProjectById(del.dataset.pdel);
    toast('Project deleted');
  }
}

export function wire() {
  onProjectsChange(({ reidentified }) => rebindChosenPaths(reidentified));
  onProjectsChange(renderProjectsUI);
  onProjectsNotice((text, { keep }) => toast(text, { keep }));
  answer('openProject', (text) => importProjectFromJson(text, null));
  answer('saveProject', saveProjectReported);
  $('wProjSelect').addEventListener('change', switchFromSelector);
  $('projectsList').addEventListener('click', onListClick);
  for (const id of ['wNewProjBtn', 'dashNewProjBtn']) $(id).addEventListener('click', createNewProject);
  $('wResetDraftBtn').addEventListener('click', deleteActive);
  $('wSaveProjBtn').addEventListener('click', saveProjectReported);
  $('dashOpenProjBtn').addEventListener('click', openProjectReported);
  for (const id of ['editAsProjectBtn', 'openInWizardBtn']) $(id).addEventListener('click', openInspectorInWizard);
  renderProjectsUI();
  checkStoreReadable();
}

export function show() {
  renderProjectsUI();
}
