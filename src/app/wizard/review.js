// Step 3 of the create wizard: the file the generator builds from step 1's
// settings and the recipients, its totals, and what can be done with it: save
// it, inspect it, or build the $0.00 prenote file of the same recipients.
import { formatMoney } from '../../core/ach.js';
import { buildPrenoteBatch, csvToAch } from '../../core/generator.js';
import { runBusy } from '../busy.js';
import { $, errorText, esc, fmtCount, toast } from '../dom.js';
import { saveText } from '../save-text.js';
import { workspace } from '../workspace.js';
import { recipients } from './recipients.js';
import { getWizardConfig, wizardFileName } from './settings.js';

const MSG = Object.freeze({
  readyBig: 'Ready to Create — 0 Errors',
  readySub: (label) => `${label} · 94-character NACHA format verified.`,
  failBig: (n) => `${n} Issue(s) Need Attention`,
  failSub: 'Fix the items below before saving your file.',
  opened: (name) => `Opened ${name} in File Inspector`,
  prenote: (n) => `Generated $0.00 Prenote test file (${n} accounts)`,
  saveFailed: (why) => `Save failed: ${why}`,
  building: 'Building the ACH file…',
  loading: (name) => `Checking ${name}…`,
});

// Lists at least this long are built under the busy sign.
const BUSY_FROM = 2000;

const COLUMN_MAP = Object.freeze({ nameCol: 0, routingCol: 1, accountCol: 2, amountCol: 3, typeCol: 4, idCol: 5, addendaCol: 6 });
const PRENOTE_CODES = new Set(['23', '28', '33', '38']);
const DEBIT_CODES = new Set(['27', '37']);
const DECIMAL = /^\s*[+-]?(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?\s*$/i;

let lastResult = null;

const text = (v) => String(v ?? '');

// A recipient's amount in cents for the totals: 0 when it is not a number.
function amountCents(amount) {
  const s = text(amount);
  return DECIMAL.test(s) ? Math.round(Number(s) * 100) : 0;
}

function kindOf(type) {
  const t = text(type).trim().toLowerCase();
  if (t.includes('prenote') || PRENOTE_CODES.has(t)) return 'prenote';
  if (t.includes('deb') || DEBIT_CODES.has(t)) return 'debit';
  return 'credit';
}

// Counts and sums by kind; the balancing offset entry is the one the generator
// added beyond the recipients' own sum.
function reviewTotals(list, result) {
  const totals = { credit: { n: 0, cents: 0 }, debit: { n: 0, cents: 0 }, prenote: 0 };
  for (const r of list) {
    const kind = kindOf(r.type);
    if (kind === 'prenote') {
      totals.prenote += 1;
      continue;
    }
    totals[kind].n += 1;
    totals[kind].cents += amountCents(r.amount);
  }
  if (!result.errors.length) {
    if (result.totalDebitCents > totals.debit.cents) {
      totals.debit = { n: totals.debit.n + 1, cents: result.totalDebitCents };
    } else if (result.totalCreditCents > totals.credit.cents) {
      totals.credit = { n: totals.credit.n + 1, cents: result.totalCreditCents };
    }
  }
  return totals;
}

const rowOf = (r) => [text(r.name), text(r.routing), text(r.account), text(r.amount), text(r.type), text(r.id), text(r.addenda)];

function showBanner(result, ready) {
  const banner = $('wReviewStatus');
  banner.className = `status ${ready ? 'pass' : 'fail'}`;
  const big = ready ? MSG.readyBig : MSG.failBig(result.errors.length);
  const sub = ready ? MSG.readySub(result.summaryLabel) : MSG.failSub;
  banner.innerHTML = `<div class="status-icon">${ready ? '✓' : '✕'}</div>`
    + `<div class="status-text"><div class="status-big">${esc(big)}</div><div class="status-sub">${esc(sub)}</div></div>`;
  $('wStep3Err').innerHTML = ready ? ''
    : `<div class="err"><ul>${result.errors.map((m) => `<li>${esc(m)}</li>`).join('')}</ul></div>`;
}

// Builds the file from the settings and recipients as they stand and shows it.
export function renderWizardReview() {
  const config = getWizardConfig();
  const list = recipients();
  const result = csvToAch(list.map(rowOf), COLUMN_MAP, config);
  lastResult = result;
  const totals = reviewTotals(list, result);
  $('wrCompany').textContent = `${config.companyName} · ${config.destName}`;
  $('wrDate').textContent = config.effectiveDate;
  $('wrCredits').textContent = `${fmtCount(totals.credit.n)} · ${formatMoney(totals.credit.cents)}`;
  $('wrDebits').textContent = `${fmtCount(totals.debit.n)} · ${formatMoney(totals.debit.cents)}`;
  $('wrPrenotes').textContent = fmtCount(totals.prenote);
  $('wrTotal').textContent = fmtCount(result.entryCount || list.length);
  const ready = result.errors.length === 0 && !!result.text;
  $('wSaveBtn').disabled = !ready;
  $('wInspectBtn').disabled = !ready;
  $('wPrenoteBtn').disabled = list.length === 0;
  showBanner(result, ready);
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

async function saveFile() {
  if (!lastResult?.text) return;
  try {
    await saveText(wizardFileName(), lastResult.text, 'ACH file', 'ach');
  } catch (err) {
    toast(MSG.saveFailed(errorText(err, 'the file could not be written.')));
  }
}

// Loads a generated file into the inspector: `build` gives { name, text, note }
// or null; it runs under the busy sign, since a long list takes a moment.
function loadBuilt(build) {
  return runBusy(MSG.building, async (step) => {
    await step.paint();
    const built = build();
    if (!built) return;
    step.label(MSG.loading(built.name));
    await step.paint();
    workspace.load(built.name, built.text);
    toast(built.note);
  });
}

function inspectFile() {
  if (!lastResult?.text) return;
  const name = wizardFileName();
  loadBuilt(() => ({ name, text: lastResult.text, note: MSG.opened(name) }));
}

function prenoteFile() {
  const list = recipients();
  if (!list.length) return;
  const config = getWizardConfig();
  loadBuilt(() => {
    const rows = list.map((r) => [text(r.name), text(r.routing), text(r.account), '0.00', text(r.type), text(r.id), '']);
    const result = buildPrenoteBatch(rows, config);
    if (result.errors.length) {
      toast(result.errors[0]);
      return null;
    }
    return { name: `prenote-${config.effectiveDate}.ach`, text: result.text, note: MSG.prenote(result.entryCount) };
  });
}

export function wireReview() {
  $('wSaveBtn').addEventListener('click', saveFile);
  $('wInspectBtn').addEventListener('click', inspectFile);
  $('wPrenoteBtn').addEventListener('click', prenoteFile);
}
