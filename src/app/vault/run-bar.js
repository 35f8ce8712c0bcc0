// The vault's run bar: the origination profiles (chosen into, and saved from, the
// CSV screen's settings fields), the summary of the batch the ticked payees make,
// and the buttons that build it as a live batch or as a $0.00 prenote batch.
// The summary runs the generator's checks only (its preview), over the ticked
// payees' rows kept in the core between recomputations, so that a tick sends
// only the rows that changed; the batch's text is written in the core when it
// is saved or inspected, and inspected where the core holds it.
import { formatMoney } from '../../core/ach.js';
import { RowTable, buildPrenoteBatch, csvTableToAch } from '../../core/generator.js';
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
  const { selected } = vaultState;
  return vaultState.payees.filter((p) => selected.has(p.id));
}

const rowOf = (p, amount = p.amount, addenda = p.addenda) =>
  [p.name, p.routing, p.account, amount, p.type, p.receiverId ?? '', addenda ?? ''];
const AMOUNT = 3;  // the cells of a row that the tally reads
const TYPE = 4;

const PRENOTE_CODES = new Set(['23', '28', '33', '38']);
const DEBIT_CODES = new Set(['27', '37']);

function classOf(type) {
  const t = String(type ?? '').toLowerCase();
  if (t.includes('prenote') || PRENOTE_CODES.has(t)) return 'prenote';
  if (t.includes('deb') || DEBIT_CODES.has(t)) return 'debit';
  return 'credit';
}

// The amount with "$", "," and white space removed, read as a number. Number()
// reads a text the same way whenever it reads it at all (it skips white space
// at the ends; "$", "," or white space inside make it fail), so the stripping
// runs only for the texts that fail.
function centsOf(amount) {
  const text = String(amount ?? '');
  let value = Number(text);
  if (Number.isNaN(value)) value = Number(stripMoneyText(text));
  return Number.isFinite(value) ? Math.round(value * 100) : 0;
}

// Counts and sums by class; `magnitude` adds up every amount added or taken
// away, whatever its sign: while it is a safe integer, so is every partial sum,
// and the sums are exact.
const noTally = () => ({ debit: 0, debitCents: 0, credit: 0, creditCents: 0, prenote: 0, magnitude: 0 });

// Adds the rows' counts and sums by class to `t` (`sign` -1 takes them away).
function tallyRows(t, rows, sign = 1) {
  for (const row of rows) {
    const kind = classOf(row[TYPE]);
    if (kind === 'prenote') {
      t.prenote += sign;
      continue;
    }
    const cents = centsOf(row[AMOUNT]);
    t.magnitude += Math.abs(cents);
    if (kind === 'debit') {
      t.debit += sign;
      t.debitCents += sign * cents;
    } else {
      t.credit += sign;
      t.creditCents += sign * cents;
    }
  }
  return t;
}

const BATCH_NAME = 'payee-batch.ach';

let batch = null;         // the run bar's batch: a GeneratedFile (generator.js) of the checks
let chosenRows = null;    // the chosen payees' rows as the core keeps them (a RowTable)
let chosenTally = null;   // the counts and sums of those rows by class

function releaseBatch() {
  batch?.release();
  batch = null;
}

// Drops the batch and the rows: nothing of the vault stays in the core.
function dropBatch() {
  releaseBatch();
  chosenRows?.release();
  chosenRows = null;
  chosenTally = null;
}

// The kept rows' tally follows each update: the rows taken out are taken away
// and the rows put in are added, so a tick reads one row, not every row. Once
// the sums might have lost a cent (amounts of trillions), the rows are counted
// again from the start, in their order, as a first count does.
function followTally(rows) {
  const { removed, added } = chosenRows.lastChange;
  const t = tallyRows(tallyRows(chosenTally ?? noTally(), removed, -1), added);
  chosenTally = t.magnitude <= Number.MAX_SAFE_INTEGER ? t : tallyRows(noTally(), rows);
}

// The batch of the chosen payees with the settings fields and the clock as they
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
  if (chosenRows.update(rows)) followTally(rows);
  batch = csvTableToAch(chosenRows, null, readConfig(), Date.now(), 1);
  return batch;
}

// With the balancing offset entry of a ready batch: the one the generator
// added beyond the chosen payees' own sum.
function withOffset(t, result) {
  if (!isReady(result)) return t;
  if (result.totalDebitCents > t.debitCents) return { ...t, debit: t.debit + 1, debitCents: result.totalDebitCents };
  if (result.totalCreditCents > t.creditCents) return { ...t, credit: t.credit + 1, creditCents: result.totalCreditCents };
  return t;
}

// Whether the batch can be written: no message, and a label (the checks
// passed; writing may still refuse a value, which turns it into a failure).
const isReady = (result) => !!result && result.errorCount === 0 && result.summaryLabel !== undefined;

// Draws the run bar for the chosen payees and the batch just built of them
// (null when none is chosen).
function drawRunBar(chosen, result) {
  const ready = isReady(result);
  $('vaultPrenoteBtn').disabled = chosen.length === 0;
  $('vaultGenBtn').disabled = !ready;
  $('vaultSaveAchBtn').disabled = !ready;
  const t = withOffset(chosenTally ?? noTally(), result);
  $('vsDebits').textContent = `${t.debit} · ${formatMoney(t.debitCents)}`;
  $('vsCredits').textContent = `${t.credit} · ${formatMoney(t.creditCents)}`;
  $('vsPrenotes').textContent = String(t.prenote);
  $('vsTotal').textContent = String(result ? result.entryCount : chosen.length);
  $('vsDate').textContent = $('cfgEffDate').value || '—';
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
// takes a moment. `build` answers { content, entryCount } (content: a text, or a
// HeldText the core analyses where it is), or null when there is none.
function loadBatch(name, build, message) {
  return runBusy(`Creating ${name}…`, () => {
    const built = build();
    if (!built) return;
    workspace.load(name, built.content);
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
  if (!result.errors.length) return { content: result.text, entryCount: result.entryCount };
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
