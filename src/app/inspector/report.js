// The audit report: one self-contained HTML document (no outside resources)
// with the status, the file's key figures, its batches, its issues and lines
// for signatures. It shows no account number; every value taken from the file
// and the generation time pass through esc. A file of millions of findings
// makes a report too large for one string, so it is made in parts
// (reportParts); buildReport joins them for what is small enough.
import { formatMoney } from '../../core/ach.js';
import { esc, fmtDate, plural } from '../dom.js';
import { workspace } from '../state/workspace.js';

const STATUS_COLOURS = { fail: '#d92d20', warn: '#b54708', pass: '#067647' };
const HASH_DIGITS = 10;

const FOOTER = 'Generated offline by ACH Quillmere. This report checks file format and internal '
  + 'consistency only; it does not verify account ownership, available funds, or your bank\'s '
  + 'specific requirements.';

function styleSheet(colour) {
  return [
    'body{font:13px/1.45 system-ui,Segoe UI,sans-serif;color:#1b1f24;max-width:960px;margin:32px auto;padding:0 24px}',
    'h1{font-size:20px;margin:0}',
    `.status{font-size:18px;font-weight:700;color:${colour};border:2px solid ${colour};padding:10px 14px;border-radius:10px;margin:16px 0}`,
    'table{border-collapse:collapse;width:100%;margin:8px 0 20px}',
    'th,td{border-bottom:1px solid #e3e6ea;padding:6px 8px;text-align:left;vertical-align:top}',
    'th{background:#f6f7f9}',
    '.n{text-align:right;font-variant-numeric:tabular-nums}',
    '.kv td:first-child{color:#667085;width:220px}',
    '.sign{display:flex;gap:40px;margin-top:40px}',
    '.sign div{flex:1;border-top:1px solid #1b1f24;padding-top:6px;color:#667085}',
    '.foot{color:#667085;font-size:11px;margin-top:30px}',
  ].join('\n');
}

export function statusText(s) {
  if (s.status === 'fail') return `FAILED: ${plural(s.errors, 'error')}`;
  if (s.status === 'warn') return `PASSED WITH ${plural(s.warnings, 'warning')}`.toUpperCase();
  return 'PASSED';
}

function kvTable(h, s, computed) {
  const v = (key) => (h ? h[key] ?? '' : '');
  const hash = computed ? String(computed.entryHash).padStart(HASH_DIGITS, '0') : '—';
  const rows = [
    ['Destination', `${esc(v('immediateDestinationName'))} (${esc(v('immediateDestination'))})`],
    ['Origin', `${esc(v('immediateOriginName'))} (${esc(v('immediateOrigin'))})`],
    ['File creation', `${esc(fmtDate(v('fileCreationDate')))} ${esc(v('fileCreationTime'))} · modifier ${esc(v('fileIdModifier'))}`],
    ['Batches / entries / addenda', [s.batchCount, s.entryCount, s.addendaCount].join(' / ')],
    ['Total credits', `${formatMoney(s.totalCreditCents)} (${s.creditCount})`],
    ['Total debits', `${formatMoney(s.totalDebitCents)} (${s.debitCount})`],
    ['Entry hash (computed)', hash],
  ];
  return `<table class="kv">\n${rows.map(([k, val]) => `<tr><td>${k}</td><td>${val}</td></tr>`).join('\n')}\n</table>`;
}

// Rows of the report's long tables gathered into one part.
const ROWS_PER_PART = 20000;

// The rows of a table in parts of ROWS_PER_PART rows: `row(i)` for i below `n`.
function* rowParts(n, row) {
  for (let from = 0; from < n; from += ROWS_PER_PART) {
    let html = '';
    for (let i = from; i < Math.min(n, from + ROWS_PER_PART); i++) html += row(i);
    yield { html, rows: Math.min(n, from + ROWS_PER_PART) };
  }
}

function* batchesTable(r) {
  yield '<table>\n<tr><th>#</th><th>Company</th><th>SEC</th><th>Description</th><th>Effective</th>'
    + '<th class="n">Entries</th><th class="n">Credits</th><th class="n">Debits</th></tr>\n';
  const { batches } = r;
  for (const part of rowParts(batches.length, (i) => {
    const b = batches.get(i);
    const h = b.header;
    const credits = b.computed ? formatMoney(b.computed.totalCredit) : '—';
    const debits = b.computed ? formatMoney(b.computed.totalDebit) : '—';
    return `<tr><td>${esc(h.batchNumber)}</td><td>${esc(h.companyName)}</td><td>${esc(h.secCode)}</td>`
      + `<td>${esc(h.companyEntryDescription)}</td><td>${esc(fmtDate(h.effectiveEntryDate))}</td>`
      + `<td class="n">${b.entries.length}</td><td class="n">${credits}</td><td class="n">${debits}</td></tr>\n`;
  })) yield part.html;
  yield '</table>';
}

function* issuesTable(r, progress) {
  const { issues } = r;
  const n = issues.length;
  yield `<h2 style="font-size:15px">Issues (${n})</h2>\n`;
  if (n === 0) {
    yield '<p>No issues found.</p>';
    return;
  }
  yield '<table>\n<tr><th>Severity</th><th>Line</th><th>Field</th><th>Message</th></tr>\n';
  for (const part of rowParts(n, (i) => {
    const it = issues.get(i);
    return `<tr><td>${esc(it.severity)}</td><td>${esc(it.line ?? '')}</td>`
      + `<td>${esc(it.field ?? '')}</td><td>${esc(it.message)}</td></tr>\n`;
  })) {
    progress?.(part.rows, n);
    yield part.html;
  }
  yield '</table>';
}

// The audit report in parts (strings), generated at `now`, of `file`
// ({ name, analysis }): the loaded file unless another is given.
// `progress(done, total)` is told how many issue rows are made.
export function* reportParts(now = new Date(), file = workspace, progress = undefined) {
  const { name, analysis: r } = file;
  const s = r.summary;
  const colour = STATUS_COLOURS[s.status] ?? STATUS_COLOURS.pass;
  yield '<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="UTF-8">\n'
    + `<title>ACH Quillmere report – ${esc(name)}</title>\n`
    + `<style>\n${styleSheet(colour)}\n</style>\n</head>\n<body>\n`
    + '<h1>ACH Quillmere Report</h1>\n'
    + `<div style="color:#667085">${esc(name)} · generated ${esc(now.toLocaleString())}</div>\n`
    + `<div class="status">${esc(statusText(s))}</div>\n`
    + `${kvTable(r.fileHeader, s, r.computed)}\n`
    + '<h2 style="font-size:15px">Batches</h2>\n';
  yield* batchesTable(r);
  yield '\n';
  yield* issuesTable(r, progress);
  yield '\n<div class="sign"><div>Prepared by / date</div><div>Approved by / date</div></div>\n'
    + `<div class="foot">${FOOTER}</div>\n</body>\n</html>\n`;
}

// The audit report as one HTML text.
export function buildReport(now = new Date(), file = workspace) {
  return [...reportParts(now, file)].join('');
}
