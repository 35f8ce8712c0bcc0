// The vault's run bar: the origination profiles (chosen into, and saved from, the
// generator settings, state/settings.js), the summary of the batch the ticked payees make,
// and the buttons that build it as a live batch or as a $0.00 prenote batch.
// The summary runs the generator's checks only (its preview), over the ticked
// payees' rows kept in the core between recomputations, so that a tick sends
// only the rows that changed; the batch's text is written in the core when it
// is saved or inspected, and inspected where the core holds it.
import { formatMoney } from '../../core/ach.js';
import { RowTable, buildPrenoteBatch, csvTableToAch } from '../../core/generator.js';
import { runBusy } from '../busy.js';
import { $, esc, fmtCount, plural, toast } from '../dom.js';
import { generatedFindings } from '../generated-findings.js';
import { loadText } from '../loading.js';
import { SHOWN_MESSAGES, messageListHtml } from '../message-list.js';
import { saveText } from '../save-text.js';
import { chosenPayees, findOriginator, hiddenChosenCount } from '../state/payees.js';
import { paymentRow } from '../state/payment-rows.js';
import {
  changeSettings, generatorSettings, profileSettings, settingsOfProfile,
} from '../state/settings.js';
import { addOriginator, setActiveOrigin, vaultState } from '../state/vault.js';
import { exportFailedText } from './lifecycle.js';
import { saveChange } from './save-change.js';
import { updateStatusBar } from './status.js';

// What a vault prenote passes of the settings.
const PRENOTE_MEMBERS = ['destRouting', 'destName', 'originId', 'originName', 'companyName', 'companyId',
  'secCode', 'effectiveDate'];

function prenoteConfig() {
  const config = generatorSettings();
  return Object.fromEntries(PRENOTE_MEMBERS.map((member) => [member, config[member]]));
}

// The select shows a profile only while the settings hold what it wrote into
// them (or what it was saved from): after an unlock, a creation or an import,
// and after the settings were edited, it shows "Choose a profile…", so that a
// batch is never built from settings other than the ones shown.
const CHOOSE_PROFILE = 'Choose a profile…';
let fieldsOfActive = null;

// The settings a profile holds, as they stand: all but the effective date.
function settingsNow() {
  const held = generatorSettings();
  delete held.effectiveDate;
  return JSON.stringify(held);
}

function holdActive(id) {
  setActiveOrigin(id);
  fieldsOfActive = settingsNow();
}

export function renderOriginatorSelect() {
  const list = vaultState.originators;
  const shown = list.some((o) => o.id === vaultState.activeOrigId) && fieldsOfActive === settingsNow();
  if (!shown) setActiveOrigin('');
  const choose = shown ? '' : `<option value="">${esc(CHOOSE_PROFILE)}</option>`;
  $('vaultOrigSelect').innerHTML = choose + list
    .map((o) => `<option value="${esc(o.id)}">${esc(o.label)}</option>`).join('');
  $('vaultOrigSelect').value = vaultState.activeOrigId;
}

// Writes the profile into the generator settings (the CSV screen draws them
// and runs its preview again), then recomputes the run bar.
export function applyOriginatorProfile(profile) {
  if (!profile) return;
  changeSettings(profileSettings(profile), 'applied');
  holdActive(profile.id);
  updateVaultBatchSummary();
  updateStatusBar();
}

// Choosing a profile applies it, whatever the fields held before.
function onProfileChosen() {
  const profile = findOriginator($('vaultOrigSelect').value);
  if (!profile) return;
  applyOriginatorProfile(profile);
  renderOriginatorSelect();
  toast(`Switched origination account: ${profile.label}`);
}

function openProfileDialog() {
  const { companyName, destName } = generatorSettings();
  $('profName').value = `${companyName.trim()} (${destName.trim()})`;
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
  const profile = { id: `orig_${Date.now()}`, label, ...settingsOfProfile() };
  addOriginator(profile);
  holdActive(profile.id);
  const stored = await saveChange();
  if (!vaultState.unlocked) return;  // locked meanwhile: the page shows no contents
  renderOriginatorSelect();
  if (!stored) return;
  closeProfileDialog();
  toast(`Saved bank profile "${label}"`);
}

// A chosen payee's row for the generator (with another amount and addenda for a prenote).
const rowOf = (p, amount = p.amount, addenda = p.addenda) =>
  paymentRow({ ...p, id: p.receiverId, amount, addenda });

const BATCH_NAME = 'payee-batch.ach';

let batch = null;         // the run bar's batch: a GeneratedFile (generator.js) of the checks
let chosenRows = null;    // the chosen payees' rows as the core keeps them (a RowTable)

function releaseBatch() {
  batch?.release();
  batch = null;
}

// Drops the batch and the rows: nothing of the vault stays in the core.
function dropBatch() {
  releaseBatch();
  chosenRows?.release();
  chosenRows = null;
}

// The batch of the chosen payees with the settings and the clock as they
// are now, checked but not written: a GeneratedFile that the run bar keeps until
// the next build (callers never release it); null when no payee is chosen.
export function buildVaultBatchAch(chosen = chosenPayees()) {
  if (!chosen.length) {
    dropBatch();
    return null;
  }
  releaseBatch();  // first, so that the rows it was made from can change in place
  const rows = chosen.map((p) => rowOf(p));
  chosenRows ??= new RowTable();
  chosenRows.update(rows);  // sends only the rows that changed
  batch = csvTableToAch(chosenRows, null, generatorSettings(), new Date(), SHOWN_MESSAGES);
  return batch;
}

// Whether the batch can be written: no message, and a label (the checks
// passed; writing may still refuse a value, which turns it into a failure).
const isReady = (result) => !!result && result.errorCount === 0 && result.summaryLabel !== undefined;

const NO_BATCH = Object.freeze({ debitCount: 0, totalDebitCents: 0, creditCount: 0, totalCreditCents: 0, prenoteCount: 0 });

// The chosen payees the group filter hides: they still go into the batch, and the run bar says so.
function drawHidden() {
  const hidden = hiddenChosenCount();
  const line = $('vaultRunHidden');
  line.hidden = hidden === 0;
  line.textContent = hidden === 0 ? ''
    : `${hidden === 1 ? '1 chosen payee is' : `${fmtCount(hidden)} chosen payees are`} hidden by the group filter `
      + `"${vaultState.groupFilter}" and still ${hidden === 1 ? 'goes' : 'go'} into the batch.`;
}

// The engine's findings of the file the batch would save, under the readiness line.
function drawFindings(findings) {
  const box = $('vaultRunFindings');
  box.hidden = !findings?.total;
  box.innerHTML = findings?.total ? `${esc(`${plural(findings.total, 'finding')} in the file to be saved:`)}`
    + messageListHtml(findings) : '';
}

// Draws the run bar for the chosen payees and the batch just built of them
// (null when none is chosen).
function drawRunBar(chosen, result) {
  const findings = isReady(result) ? generatedFindings(result) : null;  // null too when writing refused
  const ready = isReady(result);
  drawHidden();
  drawFindings(findings);
  $('vaultPrenoteBtn').disabled = chosen.length === 0;
  $('vaultGenBtn').disabled = !ready;
  $('vaultSaveAchBtn').disabled = !ready;
  const t = result ?? NO_BATCH;  // the core's counts and sums of the batch, by transaction code
  $('vsDebits').textContent = `${t.debitCount} · ${formatMoney(t.totalDebitCents)}`;
  $('vsCredits').textContent = `${t.creditCount} · ${formatMoney(t.totalCreditCents)}`;
  $('vsPrenotes').textContent = String(t.prenoteCount);
  $('vsTotal').textContent = String(result ? result.entryCount : chosen.length);
  $('vsDate').textContent = generatorSettings().effectiveDate || '—';
  const line = $('vaultRunSummary');
  if (!chosen.length) line.textContent = '0 payees selected';
  else if (result.errorCount) line.innerHTML = `<span class="err-text">${esc(result.firstErrors[0])}</span>`;
  else line.textContent = `Ready to create ACH file: ${result.summaryLabel}`;
}

export function updateVaultBatchSummary() {
  const chosen = chosenPayees();
  drawRunBar(chosen, buildVaultBatchAch(chosen));
}

// The batch built anew (the clock as it is now), or null when it is not ready.
function readyBatch() {
  const result = buildVaultBatchAch();
  return isReady(result) ? result : null;
}

// When writing the checked batch refuses a value, the batch has turned into a
// failure with that message: the run bar shows it.
function showWriteRefusal() {
  drawRunBar(chosenPayees(), batch);
}

// Builds a batch and loads it under `name`, under the busy sign: a large vault
// takes a moment. `build` answers { content, entryCount } (content: a ChangedText
// of src/core/changed-text.js, held in the core and analysed where it is), or
// null when there is none.
function loadBatch(name, build, message) {
  return runBusy(`Creating ${name}…`, () => {
    const built = build();
    if (!built) return;
    loadText(name, built.content);
    toast(message(built.entryCount));
  });
}

// The checked batch is written and analysed in the core: it never crosses to the page.
function heldBatch() {
  const result = readyBatch();
  if (!result) return null;
  const content = result.held();
  if (!content) {
    showWriteRefusal();
    return null;
  }
  const built = { content, entryCount: result.entryCount };
  releaseBatch();  // and the text written for it: the analysis holds its own copy
  return built;
}

const inspectBatch = () =>
  loadBatch(BATCH_NAME, heldBatch, (n) => `Generated ${BATCH_NAME} (${n} entries)`);

async function saveBatch() {
  const result = readyBatch();
  if (!result) return;
  const text = result.text;
  if (!text) {
    showWriteRefusal();
    return;
  }
  releaseBatch();  // and the text written for it in the core
  try {
    await saveText(BATCH_NAME, text, 'ACH file', 'ach');
  } catch (err) {
    toast(exportFailedText(err));
  }
}

function prenoteBatch() {
  const chosen = chosenPayees();
  if (!chosen.length) return null;
  const result = buildPrenoteBatch(chosen.map((p) => rowOf(p, '0.00', '')), prenoteConfig());
  if (!result.errors.length) return { content: result.file, entryCount: result.entryCount };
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
