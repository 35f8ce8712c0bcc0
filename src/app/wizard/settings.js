// Step 1 of the create wizard: who sends the payment. The fields show the
// active project and every change goes into it at once; this module also
// turns the fields into the generator's settings and names the output file.
import { isValidRouting } from '../../core/ach.js';
import { BANK_PRESETS } from '../../core/generator.js';
import { $, esc } from '../dom.js';
import { updateActiveProject } from '../projects/store.js';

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

// What each purpose gives the generator; any other purpose gives the default.
const PURPOSES = Object.freeze({
  vendor: { secCode: 'CCD', entryDesc: 'PURCHASE' },
  collect: { secCode: 'PPD', entryDesc: 'COLLECT' },
});
const DEFAULT_PURPOSE = Object.freeze({ secCode: 'PPD', entryDesc: 'PAYROLL' });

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

const DAY_MS = 86400000;

const value = (id) => $(id).value.trim();
const digits = (text) => String(text ?? '').replace(/\D/g, '');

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

// Takes the named fields (by project member) into the active project, as typed.
function store(keys) {
  const fields = Object.fromEntries([...TEXT_FIELDS, ...LISTS].map(([id, key]) => [key, id]));
  updateActiveProject((project) => {
    for (const key of keys) {
      if (key === 'balanced') project.balanced = $('wBalanced').checked;
      else project[key] = $(fields[key]).value || (STORED_WHEN_EMPTY[key] ?? '');
    }
  });
}

// The first thing step 1 lacks, or '' when it is complete.
export function validateWizardStep1() {
  if (!value('wCompanyName')) return MSG.companyName;
  if (!value('wCompanyId')) return MSG.companyId;
  if (!isValidRouting(digits(value('wDestRouting')))) return MSG.destRouting;
  if (!value('wEffDate')) return MSG.effDate;
  if ($('wBalanced').checked) {
    if (!isValidRouting(digits(value('wOffsetRouting')))) return MSG.offsetRouting;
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

// The generator's settings from step 1, every text trimmed.
export function getWizardConfig() {
  const purpose = PURPOSES[$('wPurpose').value] ?? DEFAULT_PURPOSE;
  return {
    destRouting: value('wDestRouting'),
    destName: value('wDestName'),
    originId: value('wCompanyId'),
    originName: value('wCompanyName'),
    companyName: value('wCompanyName'),
    companyId: value('wCompanyId'),
    secCode: purpose.secCode,
    entryDesc: purpose.entryDesc,
    effectiveDate: value('wEffDate'),
    balancedOffset: $('wBalanced').checked,
    offsetRouting: value('wOffsetRouting'),
    offsetAccount: value('wOffsetAccount'),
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
  const key = $('wPreset').value;
  const preset = Object.hasOwn(BANK_PRESETS, key) ? BANK_PRESETS[key] : null;
  if (preset) {
    $('wDestRouting').value = preset.destRouting;
    $('wOffsetRouting').value = preset.destRouting;
    $('wDestName').value = preset.destName;
    $('wBalanced').checked = preset.balancedOffset;
    showOffsetFields();
  }
  store(['preset', 'destRouting', 'destName', 'offsetRouting', 'balanced']);
}

// Fills the preset list and the default date (the UTC calendar date a day after
// `now`), and wires the fields; `onChange` runs after every change stored.
export function wireSettings(onChange, now = Date.now()) {
  $('wPreset').innerHTML = Object.entries(BANK_PRESETS)
    .map(([key, p]) => `<option value="${esc(key)}">${esc(p.label)}</option>`).join('');
  $('wEffDate').value = new Date(now + DAY_MS).toISOString().slice(0, 10);
  $('wPreset').addEventListener('change', () => {
    applyPreset();
    onChange();
  });
  $('wPurpose').addEventListener('change', () => {
    $('wrType').value = $('wPurpose').value === 'collect' ? 'debit' : 'credit';
    store(['purpose']);
    onChange();
  });
  $('wBalanced').addEventListener('change', () => {
    showOffsetFields();
    store(['balanced']);
    onChange();
  });
  for (const [id, key] of TEXT_FIELDS) {
    $(id).addEventListener('input', () => {
      store([key]);
      onChange();
    });
  }
}
