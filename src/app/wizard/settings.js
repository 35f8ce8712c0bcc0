// Step 1 of the create wizard: who sends the payment. The fields show the
// active project and every change goes into it at once (saveWizardDraft);
// this module also turns the project into the generator's settings and names
// the output file.
import { isValidRouting } from '../../core/ach.js';
import { BANK_PRESETS } from '../../core/generator.js';
import { $, esc } from '../dom.js';
import { setTitle } from '../frame.js';
import { digitsOf } from '../state/payment-rows.js';
import { purposeSettings } from '../state/project-shape.js';
import { activeProject, fillActiveProject, updateActiveProject, wizState } from '../state/projects.js';
import { defaultEffectiveDate, presetSettings } from '../state/settings.js';

// The text fields of step 1 and the project member each one holds.
const TEXT_FIELDS = Object.freeze([
  ['wProjectName', 'projectName'],
  ['wCompanyName', 'companyName'],
  ['wCompanyId', 'companyId'],
  ['wDestRouting', 'destRouting'],
  ['wDestName', 'destName'],
  ['wEffDate', 'effDate'],
  ['wOffsetRouting', 'offsetRouting'],
  ['wOffsetAccount', 'offsetAccount'],
]);
const LISTS = Object.freeze([['wPurpose', 'purpose'], ['wPreset', 'preset']]);
// The members the generator's settings are read from, besides the purpose (a
// purpose its list lacks shows as none, and both give the payroll settings).
const SETTING_MEMBERS = Object.freeze([...TEXT_FIELDS.map(([, key]) => key).filter((key) => key !== 'projectName'),
  'balanced']);

// What a field empty in the wizard is stored as.
const STORED_WHEN_EMPTY = Object.freeze({ projectName: 'untitled-batch', purpose: 'payroll', preset: 'standard' });

const MSG = Object.freeze({
  companyName: 'Enter your Company Name.',
  companyId: 'Enter your Company Tax ID / EIN.',
  destRouting: 'Bank Routing # must be a valid 9-digit ABA routing number.',
  effDate: 'Select a Pay / Effective Date.',
  offsetRouting: 'Funding Account Routing # must be a valid 9-digit ABA routing number.',
  offsetAccount: 'Enter your Funding Account Number for the balancing offset.',
});

const value = (id) => $(id).value.trim();
const wizardShown = () => !$('createWizard').hidden;

function showOffsetFields() {
  $('wOffsetFields').hidden = !$('wBalanced').checked;
}

// Writes the project's members into the fields; a member the project lacks
// leaves its field as it is.
export function showProjectSettings(project) {
  for (const [id, key] of [...TEXT_FIELDS, ...LISTS]) {
    if (Object.hasOwn(project, key)) $(id).value = project[key] ?? '';
  }
  $('wBalanced').checked = !!project.balanced;
  showOffsetFields();
}

// The project as the wizard shows it: its fields as typed (an empty name,
// purpose or preset as its default), the step, the recipients (the project's
// own list) and the active project's id and file path.
export function snapshotCurrentProject() {
  const active = activeProject();
  const field = (id, key) => $(id).value || (STORED_WHEN_EMPTY[key] ?? '');
  const fields = Object.fromEntries([...TEXT_FIELDS, ...LISTS].map(([id, key]) => [key, field(id, key)]));
  return {
    id: active?.id ?? `proj_${Date.now()}`,
    step: wizState.step,
    projectName: fields.projectName,
    purpose: fields.purpose,
    preset: fields.preset,
    companyName: fields.companyName,
    companyId: fields.companyId,
    destRouting: fields.destRouting,
    destName: fields.destName,
    effDate: fields.effDate,
    balanced: $('wBalanced').checked,
    offsetRouting: fields.offsetRouting,
    offsetAccount: fields.offsetAccount,
    recipients: wizState.recipients,
    filePath: active?.filePath ?? null,
    updatedAt: new Date().toISOString(),
  };
}

// After the fields show a project: the members of the settings whose field
// shows something else than the project holds (a member it lacks, which
// leaves its field as it was; a value the field cannot hold: a date field
// takes only a date, a text field no line break) are taken from the fields
// into the project, in memory, so that the settings made of the project are
// those shown. Nothing the user changed: the project is not saved for it.
export function adoptShownSettings() {
  const project = activeProject();
  if (!project) return;
  const shown = snapshotCurrentProject();
  const differing = SETTING_MEMBERS.filter((key) => project[key] !== shown[key]);
  if (differing.length) fillActiveProject(Object.fromEntries(differing.map((key) => [key, shown[key]])));
}

// What the wizard holds of a project: every member but the id, the file path
// and the time, which the store keeps.
const DRAFT_MEMBERS = Object.freeze(['step', ...TEXT_FIELDS.map(([, key]) => key), ...LISTS.map(([, key]) => key),
  'balanced', 'recipients']);

// Takes the named members of the snapshot (all by default) into the active
// project, which the store then saves, and titles the wizard when it is shown.
// A member not named stays as the project has it (a project may lack one, and
// then its field shows what it showed before).
export function saveWizardDraft(members = DRAFT_MEMBERS) {
  const snapshot = snapshotCurrentProject();
  updateActiveProject((project) => {
    for (const key of members) project[key] = snapshot[key];
  });
  if (wizardShown()) setTitle(`${wizardFileName()} · Guided Wizard`);
}

// The first thing step 1 lacks, or '' when it is complete.
export function validateWizardStep1() {
  if (!value('wCompanyName')) return MSG.companyName;
  if (!value('wCompanyId')) return MSG.companyId;
  if (!isValidRouting(digitsOf(value('wDestRouting')))) return MSG.destRouting;
  if (!value('wEffDate')) return MSG.effDate;
  if ($('wBalanced').checked) {
    if (!isValidRouting(digitsOf(value('wOffsetRouting')))) return MSG.offsetRouting;
    if (!value('wOffsetAccount')) return MSG.offsetAccount;
  }
  return '';
}

// Shows step 1's message (or clears it); true when there was none.
export function checkStep1() {
  const message = validateWizardStep1();
  $('wStep1Err').innerHTML = message ? `<div class="err">${esc(message)}</div>` : '';
  return !message;
}

// The generator's settings of the project (the active one unless given), which
// holds what step 1 shows; every text trimmed.
export function getWizardConfig(project = activeProject()) {
  const text = (key) => String(project?.[key] ?? '').trim();
  const purpose = purposeSettings(project?.purpose);
  return {
    destRouting: text('destRouting'),
    destName: text('destName'),
    originId: text('companyId'),
    originName: text('companyName'),
    companyName: text('companyName'),
    companyId: text('companyId'),
    secCode: purpose.secCode,
    entryDesc: purpose.entryDesc,
    effectiveDate: text('effDate'),
    balancedOffset: project?.balanced === true,
    offsetRouting: text('offsetRouting'),
    offsetAccount: text('offsetAccount'),
  };
}

// The generated file's name: the project name with the characters a file name
// cannot hold turned into "-", or the entry description and the date; ".ach" added
// unless it ends so already.
export function wizardFileName() {
  let name = value('wProjectName').replace(/[\\/:*?"<>|]+/g, '-');
  if (!name) {
    const config = getWizardConfig();
    name = `${config.entryDesc.toLowerCase()}-${config.effectiveDate}`;
  }
  return /\.ach$/i.test(name) ? name : `${name}.ach`;
}

// A preset fills the bank and the funding routing number and the balancing switch.
function applyPreset() {
  const preset = presetSettings($('wPreset').value);
  if (preset) {
    $('wDestRouting').value = preset.destRouting;
    $('wOffsetRouting').value = preset.offsetRouting;
    $('wDestName').value = preset.destName;
    $('wBalanced').checked = preset.balancedOffset;
    showOffsetFields();
  }
  saveWizardDraft(['preset', 'destRouting', 'destName', 'offsetRouting', 'balanced']);
}

// Fills the preset list and the default date (the first banking day after the
// local date of `now`), and wires the fields: every change goes into the active project.
export function wireSettings(now = new Date()) {
  $('wPreset').innerHTML = Object.entries(BANK_PRESETS)
    .map(([key, p]) => `<option value="${esc(key)}">${esc(p.label)}</option>`).join('');
  $('wEffDate').value = defaultEffectiveDate(now);
  $('wPreset').addEventListener('change', applyPreset);
  $('wPurpose').addEventListener('change', () => {
    $('wrType').value = $('wPurpose').value === 'collect' ? 'debit' : 'credit';
    saveWizardDraft(['purpose']);
  });
  $('wBalanced').addEventListener('change', () => {
    showOffsetFields();
    saveWizardDraft(['balanced']);
  });
  for (const [id, key] of TEXT_FIELDS) $(id).addEventListener('input', () => saveWizardDraft([key]));
}
