// The vault's run bar: the origination profiles (chosen into, and saved from, the
// CSV screen's settings fields), the summary of the batch the ticked payees make,
// and the buttons that build it as a live batch or as a $0.00 prenote batch.
import { formatMoney } from '../../core/ach.js';
import { buildPrenoteBatch, csvToAch } from '../../core/generator.js';
import { runBusy } from '../busy.js';
import { $, esc, toast } from '../dom.js';
import { readConfig, SETTINGS_FIELDS } from '../generator/settings.js';
import { stripMoneyText } from '../money.js';
import { ask } from '../navigation.js';
import { saveText } from '../save-text.js';
import { workspace } from '../workspace.js';
import { exportFailedText } from './lifecycle.js';
import { saveChange } from './save-change.js';
import { updateStatusBar } from './status.js';
import { vaultState } from './store.js';

// The settings fields a profile holds: all but the effective date.
const PROFILE_FIELDS = SETTINGS_FIELDS.filter(([, member]) => member !== 'effectiveDate');
// What a vault prenote passes of the settings.
const PRENOTE_MEMBERS = ['destRouting', 'destName', 'originId', 'originName', 'companyName', 'companyId',
  'secCode', 'effectiveDate'];

const setField = (id, value) => { $(id).value = value; };

function prenoteConfig() {
  const config = readConfig();
  return Object.fromEntries(PRENOTE_MEMBERS.map((member) => [member, config[member]]));
}

// The select shows a profile only while the settings fields hold what it wrote
// into them (or what it was saved from): after an unlock, a creation or an
// import, and after the fields were edited, it shows "Choose a profile…", so
// that a batch is never built from settings other than the ones shown.
const CHOOSE_PROFILE = 'Choose a profile…';
let fieldsOfActive = null;

const settingsNow = () =>
  JSON.stringify([...PROFILE_FIELDS.map(([id]) => $(id).value), $('cfgBalanced').checked]);

function holdActive(id) {
  vaultState.activeOrigId = id;
  fieldsOfActive = settingsNow();
}

export function renderOriginatorSelect() {
  const list = vaultState.originators;
  const shown = list.some((o) => o.id === vaultState.activeOrigId) && fieldsOfActive === settingsNow();
  if (!shown) vaultState.activeOrigId = '';
  const choose = shown ? '' : `<option value="">${esc(CHOOSE_PROFILE)}</option>`;
  $('vaultOrigSelect').innerHTML = choose + list
    .map((o) => `<option value="${esc(o.id)}">${esc(o.label)}</option>`).join('');
  $('vaultOrigSelect').value = vaultState.activeOrigId;
}

export function applyOriginatorProfile(profile) {
  if (!profile) return;
  const text = (member) => String(profile[member] ?? '');
  for (const [id, member] of PROFILE_FIELDS) setField(id, text(member));
  setField('cfgSec', text('secCode') || 'PPD');
  setField('cfgDesc', text('entryDesc') || 'PAYROLL');
  setField('cfgOffsetRouting', text('offsetRouting') || text('destRouting'));
  const balanced = profile.balancedOffset === true;
  $('cfgBalanced').checked = balanced;
  $('offsetFields').hidden = !balanced;
  holdActive(profile.id);
  ask('refreshCsvPreview');
  updateVaultBatchSummary();
  updateStatusBar();
}

// Choosing a profile applies it, whatever the fields held before.
function onProfileChosen() {
  const profile = vaultState.originators.find((o) => o.id === $('vaultOrigSelect').value);
  if (!profile) return;
  applyOriginatorProfile(profile);
  renderOriginatorSelect();
  toast(`Switched origination account: ${profile.label}`);
}

function openProfileDialog() {
  $('profName').value = `${$('cfgCompanyName').value.trim()} (${$('cfgDestName').value.trim()})`;
  $('profErr').innerHTML = '';
  $('profileModal').hidden = false;
  $('profName').focus();
}

const closeProfileDialog = () => { $('profileModal').hidden = true; };

export async function saveOriginatorProfile(e) {
  e?.preventDefault();
  const label = $('profName').value.trim();
  if (!label) {
    $('profErr').innerHTML = '<div class="err">Enter a profile name.</div>';
    return;
  }
  const profile = { id: `orig_${Date.now()}`, label };
  const config = readConfig();
  for (const [, member] of PROFILE_FIELDS) profile[member] = config[member].trim();
  profile.balancedOffset = config.balancedOffset;
  vaultState.originators.push(profile);
  holdActive(profile.id);
  const stored = await saveChange();
  if (!vaultState.unlocked) return;  // locked meanwhile: the page shows no contents
  renderOriginatorSelect();
  if (!stored) return;
  closeProfileDialog();
  toast(`Saved bank profile "${label}"`);
}

// The ticked payees in list order, visible or not.
export function chosenPayees() {
  return vaultState.payees.filter((p) => vaultState.selected.has(p.id));
}

const rowOf = (p, amount = p.amount, addenda = p.addenda) =>
  [p.name, p.routing, p.account, amount, p.type, p.receiverId ?? '', addenda ?? ''];

export function buildVaultBatchAch(chosen = chosenPayees()) {
  if (!chosen.length) return null;
  return csvToAch(chosen.map((p) => rowOf(p)), null, readConfig());
}

const PRENOTE_CODES = new Set(['23', '28', '33', '38']);
const DEBIT_CODES = new Set(['27', '37']);

function classOf(type) {
  const t = String(type ?? '').toLowerCase();
  if (t.includes('prenote') || PRENOTE_CODES.has(t)) return 'prenote';
  if (t.includes('deb') || DEBIT_CODES.has(t)) return 'debit';
  return 'credit';
}

function centsOf(amount) {
  const value = Number(stripMoneyText(amount));
  return Number.isFinite(value) ? Math.round(value * 100) : 0;
}

function tally(chosen, result) {
  const t = { debit: 0, debitCents: 0, credit: 0, creditCents: 0, prenote: 0 };
  for (const p of chosen) {
    const kind = classOf(p.type);
    t[kind] += 1;
    if (kind !== 'prenote') t[`${kind}Cents`] += centsOf(p.amount);
  }
  if (result?.ready && result.totalDebitCents > t.debitCents) {
    t.debit += 1;
    t.debitCents = result.totalDebitCents;
  } else if (result?.ready && result.totalCreditCents > t.creditCents) {
    t.credit += 1;
    t.creditCents = result.totalCreditCents;
  }
  return t;
}

const isReady = (result) => !!result && result.errors.length === 0 && result.text !== '';

export function updateVaultBatchSummary() {
  const chosen = chosenPayees();
  const result = buildVaultBatchAch(chosen);
  const ready = isReady(result);
  $('vaultPrenoteBtn').disabled = chosen.length === 0;
  $('vaultGenBtn').disabled = !ready;
  $('vaultSaveAchBtn').disabled = !ready;
  const t = tally(chosen, result && { ...result, ready });
  $('vsDebits').textContent = `${t.debit} · ${formatMoney(t.debitCents)}`;
  $('vsCredits').textContent = `${t.credit} · ${formatMoney(t.creditCents)}`;
  $('vsPrenotes').textContent = String(t.prenote);
  $('vsTotal').textContent = String(result ? result.entryCount : chosen.length);
  $('vsDate').textContent = $('cfgEffDate').value || '—';
  const line = $('vaultRunSummary');
  if (!chosen.length) line.textContent = '0 payees selected';
  else if (result.errors.length) line.innerHTML = `<span class="err-text">${esc(result.errors[0])}</span>`;
  else line.textContent = `Ready to create ACH file: ${result.summaryLabel}`;
}

function readyBatch() {
  const result = buildVaultBatchAch();
  return isReady(result) ? result : null;
}

// Builds a batch and loads it under `name`, under the busy sign: a large vault
// takes a moment. `build` answers the GenerateResult, or null when there is none.
function loadBatch(name, build, message) {
  return runBusy(`Creating ${name}…`, () => {
    const result = build();
    if (!result) return;
    workspace.load(name, result.text);
    toast(message(result.entryCount));
  });
}

const inspectBatch = () =>
  loadBatch('payee-batch.ach', readyBatch, (n) => `Generated payee-batch.ach (${n} entries)`);

async function saveBatch() {
  const result = readyBatch();
  if (!result) return;
  try {
    await saveText('payee-batch.ach', result.text, 'ACH file', 'ach');
  } catch (err) {
    toast(exportFailedText(err));
  }
}

function prenoteBatch() {
  const chosen = chosenPayees();
  if (!chosen.length) return null;
  const result = buildPrenoteBatch(chosen.map((p) => rowOf(p, '0.00', '')), prenoteConfig());
  if (!result.errors.length) return result;
  toast(result.errors[0]);
  return null;
}

export const buildVaultPrenote = () =>
  loadBatch('prenote-test.ach', prenoteBatch, (n) => `Generated $0.00 Prenote test file (${n} accounts)`);

export function wireRunBar() {
  $('vaultOrigSelect').addEventListener('change', onProfileChosen);
  $('vaultSaveOrigBtn').addEventListener('click', openProfileDialog);
  $('profileForm').addEventListener('submit', saveOriginatorProfile);
  $('profCloseBtn').addEventListener('click', closeProfileDialog);
  $('profCancelBtn').addEventListener('click', closeProfileDialog);
  $('vaultGenBtn').addEventListener('click', inspectBatch);
  $('vaultSaveAchBtn').addEventListener('click', saveBatch);
  $('vaultPrenoteBtn').addEventListener('click', buildVaultPrenote);
}
