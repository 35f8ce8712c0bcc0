// The create wizard: three steps on the active project of the project store
// (settings.js, recipients.js with sources.js, review.js). wire() (initWizard)
// wires it once at start-up and answers "openWizard"; show(step) brings it into
// view.
//
// The wizard writes every change into the active project at once, through
// the store's functions; when the store makes another project active
// (switched, created, deleted, loaded after the vault opened), the fields are
// drawn again from it.
import { $ } from '../dom.js';
import { setTitle, showScreen } from '../frame.js';
import { answer } from '../navigation.js';
import { activeProject, onProjectsChange, setWizStep, switchProject } from '../state/projects.js';
import { recipients, renderWizardRows, resetPage, wireRecipients } from './recipients.js';
import { showReview, wireReview } from './review.js';
import {
  adoptShownSettings, checkStep1, saveWizardDraft, showProjectSettings, wireSettings, wizardFileName,
} from './settings.js';
import { wireSources } from './sources.js';

const STEPS = [1, 2, 3];
const PANELS = { 1: 'wizStep1', 2: 'wizStep2', 3: 'wizStep3' };

const wizardShown = () => !$('createWizard').hidden;

// A step as the wizard shows it: 1, 2 or 3; anything else (a project file may
// hold any value) opens step 1.
function stepOf(value) {
  const n = Number(value);
  return STEPS.includes(n) ? n : 1;
}

function showTitle() {
  if (wizardShown()) setTitle(`${wizardFileName()} · Guided Wizard`);
}

// Shows a step: step 3 needs recipients, else step 2 shows. The step is stored
// with the project.
export function setWizardStep(value) {
  let step = stepOf(value);
  if (step === 3 && !recipients().length) step = 2;
  setWizStep(step);
  for (const n of STEPS) $(PANELS[n]).hidden = n !== step;
  for (const button of document.querySelectorAll('#wizStepper .wiz-step')) {
    const n = Number(button.dataset.wstep);
    button.classList.toggle('active', n === step);
    button.classList.toggle('done', n < step);
  }
  $('main').scrollTop = 0;
  saveWizardDraft(['step']);
  if (step === 2) renderWizardRows();
  if (step === 3) showReview();
}

export function openWizard(value = 1) {
  showScreen('createWizard', 'create', `${wizardFileName()} · Guided Wizard`);
  setWizardStep(value);
}

export const show = openWizard;

// Steps 2 and 3 are reached through the stepper only with step 1 complete.
function onStepper(e) {
  const button = e.target.closest('.wiz-step');
  if (!button) return;
  const target = Number(button.dataset.wstep);
  if (target === 1) setWizardStep(1);
  else setWizardStep(checkStep1() ? target : 1);
}

function next1() {
  if (checkStep1()) setWizardStep(2);
}

// Draws the active project into the fields and the table, at its step when
// the wizard is shown. Given another project, makes it the active one: the
// store then tells the wizard, which draws it.
export function applyProjectToUI(project = activeProject()) {
  if (!project) return;
  if (project.id !== activeProject()?.id) {
    switchProject(project.id);
    return;
  }
  showProjectSettings(project);
  adoptShownSettings();
  resetPage();
  renderWizardRows();
  if (wizardShown()) {
    showTitle();
    setWizardStep(project.step);
  }
}

export function initWizard() {
  wireSettings();
  wireRecipients();
  wireSources();
  wireReview();
  $('wizStepper').addEventListener('click', onStepper);
  $('wNext1Btn').addEventListener('click', next1);
  $('wBack2Btn').addEventListener('click', () => setWizardStep(1));
  $('wNext2Btn').addEventListener('click', () => setWizardStep(3));
  $('wBack3Btn').addEventListener('click', () => setWizardStep(2));
  for (const [id, at] of [['navCreate', 1], ['startWizardBtn', 1], ['wizJump1', 1], ['wizJump2', 2], ['step3Btn', 3]]) {
    $(id).addEventListener('click', () => openWizard(at));
  }
  onProjectsChange(({ activeChanged }) => {
    if (activeChanged) applyProjectToUI();
  });
  answer('openWizard', openWizard);
  applyProjectToUI();
}

export const wire = initWizard;
