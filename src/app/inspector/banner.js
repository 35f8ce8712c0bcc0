// The inspector's status banner (with the Auto-fix offer) and summary cards.
import { formatMoney } from '../../core/ach.js';
import { autoFixAnalysis } from '../../core/repair.js';
import { $, esc, fmtCount, fmtDate, plural, pluralAddenda, pluralBatches, pluralEntries, toast } from '../dom.js';
import { workspace } from '../state/workspace.js';
import { changeLoadedFile } from './change.js';
import { repairOffered } from './repair-offer.js';
import { fileHeader } from './readers.js';

const BANNERS = {
  fail: {
    icon: '✕',
    big: (s) => `Do not send: ${plural(s.errors, 'error')} must be fixed`,
    sub: (s) => 'The bank is likely to reject this file.'
      + (s.warnings > 0 ? ` Also ${plural(s.warnings, 'warning')} to review.` : ''),
  },
  warn: {
    icon: '⚠',
    big: (s) => `No errors · ${plural(s.warnings, 'warning')} to review`,
    sub: () => 'The structure and totals are valid. Check the warnings before sending.',
  },
  pass: {
    icon: '✓',
    big: () => 'No problems found',
    sub: () => 'Record structure, routing numbers, control totals and entry hash all check out.',
  },
};

// The markup each part was last drawn from: a change that leaves a part's
// markup as it was (an edit of a clean file) leaves the part as it stands.
const drawnFrom = new Map();

function draw(el, html) {
  if (drawnFrom.get(el) === html) return;
  drawnFrom.set(el, html);
  el.innerHTML = html;
}

function renderStatus() {
  const s = workspace.analysis.summary;
  const b = BANNERS[s.status] ?? BANNERS.pass;
  const el = $('status');
  el.className = `status ${s.status}`;
  draw(el, `<div class="status-icon">${b.icon}</div>`
    + `<div class="status-text"><div class="status-big">${esc(b.big(s))}</div>`
    + `<div class="status-sub">${esc(b.sub(s))}</div>`
    // What the loaded file leaves out of what was opened (a conversion's refused payments).
    + (workspace.note ? `<div class="status-note" id="loadNote">⚠ ${esc(workspace.note)}</div>` : '')
    + '</div>'
    // The offer check runs in the core on the text the analysis already holds
    // (once per text: repair-offer.js).
    + (repairOffered()
      ? '<div class="status-actions"><button type="button" id="autoFixBtn" class="btn primary">Auto-fix formatting &amp; totals</button></div>'
      : ''));
}

// "payroll.ach" -> "payroll-fixed.ach"; a name without an extension gets the suffix appended.
export function renamedWith(name, suffix) {
  return name.replace(/\.[^.]+$/, '') + suffix;
}

// The banner's Auto-fix button: repair (in the core, on the text the analysis
// holds) under the busy sign, keep the old file on the undo history, reload.
function applyAutoFix() {
  changeLoadedFile('Repairing the file…', {
    compute: () => {
      const fix = autoFixAnalysis(workspace.analysis);
      return fix?.changed ? fix : null;
    },
    rename: () => renamedWith(workspace.name, '-fixed.ach'),
    // A figure too wide for its field is left as it stood; say so beside the fixes.
    // The list of what changed stays until dismissed, so it can be read whole.
    done: (fix) => toast(`Fixed: ${[...fix.fixes, ...(fix.warnings ?? [])].join(' · ')}`, { keep: true }),
  });
}

function distinctDates() {
  return [...new Set(workspace.analysis.effectiveDates().map(fmtDate))];
}

function renderCards() {
  const s = workspace.analysis.summary;
  const h = fileHeader();
  const dates = distinctDates();
  let dateHint = '';
  if (dates.length > 2) dateHint = `+${dates.length - 2} more`;
  else if (s.prenotes > 0) dateHint = plural(s.prenotes, 'prenote');
  const cards = [
    ['Total credits', formatMoney(s.totalCreditCents), pluralEntries(s.creditCount)],
    ['Total debits', formatMoney(s.totalDebitCents), pluralEntries(s.debitCount)],
    ['Entries', fmtCount(s.entryCount), `${pluralBatches(s.batchCount)} · ${pluralAddenda(s.addendaCount)}`],
    ['Effective date', dates.length ? dates.slice(0, 2).join(', ') : '—', dateHint],
    ['Destination bank', h?.immediateDestinationName || '—', h ? `Routing ${h.immediateDestination}` : ''],
    ['Originator', h?.immediateOriginName || '—', h ? `ID ${h.immediateOrigin}` : ''],
  ];
  // Figures never break inside; the longer ones (tens of millions of dollars and
  // more) take a size that fits their number of characters in the card's width.
  const figure = (i, value) => (i < 3 ? ` figure${value.length > 11 ? ' long' : ''}` : '');
  const chars = (i, value) => (i < 3 && value.length > 11 ? ` style="--chars: ${value.length}"` : '');
  draw($('cards'), cards.map(([label, value, hint], i) => '<div class="sum-card">'
    + `<div class="sum-label">${esc(label)}</div><div class="sum-value${figure(i, value)}"${chars(i, value)}>${esc(value)}</div>`
    + `<div class="sum-hint">${esc(hint)}</div></div>`).join(''));
}

export function wire() {
  $('status').addEventListener('click', (e) => {
    if (e.target.closest('#autoFixBtn')) applyAutoFix();
  });
  workspace.subscribe(() => {
    renderStatus();
    renderCards();
  });
}
