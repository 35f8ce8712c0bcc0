// Step 3 of the create wizard: the file the generator builds from step 1's
// settings and the recipients, its totals, and what can be done with it: save
// it, inspect it, or build the $0.00 prenote file of the same recipients.
// The review runs the generator's checks only (its preview); the file's text is
// written in the core when it is saved or inspected, and inspected where the
// core holds it.
import { formatMoney } from '../../core/ach.js';
import { RowTable, buildPrenoteBatch, csvTableToAch } from '../../core/generator.js';
import { runBusy } from '../busy.js';
import { $, errorText, esc, fmtCount, plural, toast } from '../dom.js';
import { generatedFindings } from '../generated-findings.js';
import { loadText } from '../loading.js';
import { SHOWN_MESSAGES, messageListHtml } from '../message-list.js';
import { saveText } from '../save-text.js';
import { paymentRow } from '../state/payment-rows.js';
import { setWizLastResult, wizState } from '../state/projects.js';
import { recipients } from './recipients.js';
import { getWizardConfig, wizardFileName } from './settings.js';

const MSG = Object.freeze({
  readyBig: 'Ready to Create — 0 Errors',
  readySub: (label) => `${label} · 94-character NACHA format verified.`,
  failBig: (n) => `${n} Issue(s) Need Attention`,
  failSub: 'Fix the items below before saving your file.',
  findingsBig: (n) => `Ready to Create — 0 Errors, ${plural(n, 'finding')} to review`,
  findingsSub: (label) => `${label} · the checks of the file to be saved found what is listed below.`,
  opened: (name) => `Opened ${name} in File Inspector`,
  prenote: (n) => `Generated $0.00 Prenote test file (${n} accounts)`,
  saveFailed: (why) => `Save failed: ${why}`,
  building: 'Building the ACH file…',
  loading: (name) => `Checking ${name}…`,
});

// Lists at least this long are built under the busy sign.
const BUSY_FROM = 2000;

const COLUMN_MAP = Object.freeze({ nameCol: 0, routingCol: 1, accountCol: 2, amountCol: 3, typeCol: 4, idCol: 5, addendaCol: 6 });

// The preview shown is wizState.lastResult: a GeneratedFile (generator.js).
let rowTable = null;    // the recipients' rows as the core keeps them between reviews

// The banner and the list under it: the generator's messages when the file
// cannot be made; else the engine's findings of the file it makes (`findings`),
// "Ready to Create — 0 Errors" only when there is none.
function showBanner(result, ready, findings = null) {
  const clean = ready && findings?.total === 0;
  const banner = $('wReviewStatus');
  banner.className = `status ${clean ? 'pass' : ready ? 'warn' : 'fail'}`;
  let big = MSG.failBig(result.errorCount);
  let sub = MSG.failSub;
  if (clean) [big, sub] = [MSG.readyBig, MSG.readySub(result.summaryLabel)];
  else if (ready) [big, sub] = [MSG.findingsBig(findings.total), MSG.findingsSub(result.summaryLabel)];
  banner.innerHTML = `<div class="status-icon">${clean ? '✓' : ready ? '⚠' : '✕'}</div>`
    + `<div class="status-text"><div class="status-big">${esc(big)}</div><div class="status-sub">${esc(sub)}</div></div>`;
  if (clean) $('wStep3Err').innerHTML = '';
  else if (ready) $('wStep3Err').innerHTML = `<div class="warn">${messageListHtml(findings)}</div>`;
  else {
    const list = { texts: result.firstErrors, total: result.errorCount, unlisted: result.unlisted };
    $('wStep3Err').innerHTML = `<div class="err">${messageListHtml(list)}</div>`;
  }
}

// Whether the preview's file can be written: no message, and a label (the
// checks passed; writing may still refuse a value, which turns it into a failure).
const isReady = (result) => result.errorCount === 0 && result.summaryLabel !== undefined;

// Checks the file the settings and recipients as they stand make, and shows it.
export function renderWizardReview() {
  const config = getWizardConfig();
  const list = recipients();
  setWizLastResult(null);  // released first, so that the table it was made from can change in place
  rowTable ??= new RowTable();
  rowTable.update(list.map(paymentRow));  // sends only the rows that changed
  const result = csvTableToAch(rowTable, COLUMN_MAP, config, undefined, SHOWN_MESSAGES);
  setWizLastResult(result);
  // The core's counts and sums of the file, by transaction code.
  $('wrCompany').textContent = `${config.companyName} · ${config.destName}`;
  $('wrDate').textContent = config.effectiveDate;
  $('wrCredits').textContent = `${fmtCount(result.creditCount)} · ${formatMoney(result.totalCreditCents)}`;
  $('wrDebits').textContent = `${fmtCount(result.debitCount)} · ${formatMoney(result.totalDebitCents)}`;
  $('wrPrenotes').textContent = fmtCount(result.prenoteCount);
  $('wrTotal').textContent = fmtCount(result.entryCount || list.length);
  const findings = isReady(result) ? generatedFindings(result) : null;  // null too when writing refused
  const ready = isReady(result);
  $('wSaveBtn').disabled = !ready;
  $('wInspectBtn').disabled = !ready;
  $('wPrenoteBtn').disabled = list.length === 0;
  showBanner(result, ready, findings);
}

// The review, under the busy sign when the list is long (unless the page is
// busy already, when it is built at once).
export async function showReview() {
  if (recipients().length < BUSY_FROM) {
    renderWizardReview();
    return;
  }
  const done = await runBusy(MSG.building, async (step) => {
    await step.paint();
    renderWizardReview();
    return true;
  });
  if (!done) renderWizardReview();
}

// When writing the checked file refuses a value, the preview has turned into a
// failure with that message: the review shows it.
function showWriteRefusal() {
  $('wSaveBtn').disabled = true;
  $('wInspectBtn').disabled = true;
  showBanner(wizState.lastResult, false);
}

async function saveFile() {
  if (!wizState.lastResult || !isReady(wizState.lastResult)) return;
  const written = wizState.lastResult.text;
  if (!written) {
    showWriteRefusal();
    return;
  }
  try {
    await saveText(wizardFileName(), written, 'ACH file', 'ach');
  } catch (err) {
    toast(MSG.saveFailed(errorText(err, 'the file could not be written.')));
  }
}

// Loads a generated file into the inspector: `build` gives { name, content,
// note } (content: a ChangedText of src/core/changed-text.js, held in the core
// and analysed where it is) or
// null; it runs under the busy sign, since a long list takes a moment.
function loadBuilt(build) {
  return runBusy(MSG.building, async (step) => {
    await step.paint();
    const built = build();
    if (!built) return;
    step.label(MSG.loading(built.name));
    await step.paint();
    loadText(built.name, built.content);
    toast(built.note);
  });
}

// The checked file is written and analysed in the core: it never crosses to the page.
function inspectFile() {
  if (!wizState.lastResult || !isReady(wizState.lastResult)) return;
  const name = wizardFileName();
  loadBuilt(() => {
    const content = wizState.lastResult.held();
    if (!content) {
      showWriteRefusal();
      return null;
    }
    return { name, content, note: MSG.opened(name) };
  });
}

function prenoteFile() {
  const list = recipients();
  if (!list.length) return;
  const config = getWizardConfig();
  loadBuilt(() => {
    const rows = list.map((r) => paymentRow({ ...r, amount: '0.00', addenda: '' }));
    const result = buildPrenoteBatch(rows, config);
    if (result.errors.length) {
      toast(result.errors[0]);
      return null;
    }
    return { name: `prenote-${config.effectiveDate}.ach`, content: result.file, note: MSG.prenote(result.entryCount) };
  });
}

export function wireReview() {
  $('wSaveBtn').addEventListener('click', saveFile);
  $('wInspectBtn').addEventListener('click', inspectFile);
  $('wPrenoteBtn').addEventListener('click', prenoteFile);
}
