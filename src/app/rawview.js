// The virtualised raw view: a column ruler over a scroller whose spacer is as
// tall as all the records, and inside it only the rows around the scroll
// position. Records are read one by one from the analysis by line number; no
// object or markup exists for a record that is not in view.
//
// Browsers cannot lay out or scroll an element of arbitrary height: past about
// 33.5 million px layout breaks down, and compositors keep scroll offsets in
// single-precision floats, exact only up to 2^24 px. A file of 2.2 million
// records would need 48 million px. So the spacer is capped at MAX_SPACER_PX;
// above the cap the scroll position is mapped linearly onto the true
// (uncapped) offset so that the first and last positions of the scroller show
// the first and last records, and the drawn rows are placed where that true
// offset puts them in view. Rows keep their 22 px in every case.
import { core } from './core.js';
import { $, esc } from './dom.js';
import { state } from './state.js';
import { switchTab } from './tabs.js';
import { view } from './views.js';
import { renderDetail } from './detail.js';

export const ROW_H = 22;
// Extra rows drawn around the visible ones: 15 above and about 15 below.
export const EXTRA_ROWS = 30;
// Height assumed for a scroller that has none yet (its tab is hidden).
export const HIDDEN_VIEW_H = 600;
// The tallest spacer the view builds (below 2^24, see above).
export const MAX_SPACER_PX = 16_000_000;

const RECORD_LEN = 94;
const NINES = /^9+$/;

// Ten-character groups numbering columns 10 to 90 at their last digit, then 94.
export function rulerText() {
  let text = '';
  for (let c = 10; c <= 90; c += 10) text += String(c).padStart(10);
  return text + '94'.padStart(4);
}

function lineCount() {
  return state.result ? state.result.lineCount : 0;
}

// The record as split (any length), or '' for a line that does not exist.
export function recordText(ln) {
  const r = state.result;
  if (!r || ln < 1 || ln > r.lineCount) return '';
  return r.lines.get(ln - 1) ?? '';
}

// The findings of a line, in the result's sorted order.
export function issuesOfLine(ln) {
  return state.result ? state.result.lineIssues(ln) : [];
}

// The layout of a record: padded to 94 characters, with its batch's SEC code.
export function layoutOf(rec, ln) {
  return core.layoutForLine(rec.length < RECORD_LEN ? rec.padEnd(RECORD_LEN) : rec, state.result.lineSec(ln));
}

// How the scroller's positions map onto the rows: the spacer's height and the
// factor from a scroll offset to the true offset (1 below the cap).
function scrollGeometry(viewH) {
  const trueH = lineCount() * ROW_H;
  if (trueH <= MAX_SPACER_PX) return { trueH, spacerH: trueH, scale: 1 };
  const spacerH = MAX_SPACER_PX;
  const vh = Math.min(viewH, spacerH - 1);
  return { trueH, spacerH, scale: (trueH - vh) / (spacerH - vh) };
}

function viewHeight() {
  return $('rawScroll').clientHeight || HIDDEN_VIEW_H;
}

// Draws the rows around the scroll position. Rows are counted from 0 here.
export function drawRawRows() {
  const n = lineCount();
  if (!state.result) return;
  const scroller = $('rawScroll');
  const viewH = viewHeight();
  const { spacerH, scale } = scrollGeometry(viewH);
  const scrollTop = scroller.scrollTop;
  const trueTop = scrollTop * scale;
  const first = Math.max(0, Math.floor(trueTop / ROW_H) - 15);
  // Where row `first` stands inside the spacer (its true offset when unscaled).
  const rowsTop = scrollTop + first * ROW_H - trueTop;
  const wanted = Math.ceil(viewH / ROW_H) + EXTRA_ROWS;
  // Rows never reach below the spacer, so they cannot stretch the scroll range.
  const room = Math.max(0, Math.floor((spacerH - rowsTop) / ROW_H));
  const last = Math.min(n, first + wanted, first + room);
  let html = '';
  for (let i = first; i < last; i++) html += rowHtml(i + 1);
  const rows = $('rawRows');
  rows.style.top = `${rowsTop}px`;
  rows.innerHTML = html;
}

function severityClass(findings) {
  if (findings.some((i) => i.severity === 'error')) return 'has-err';
  if (findings.some((i) => i.severity === 'warning')) return 'has-warn';
  return '';
}

function highlighted(ln, f) {
  const h = state.highlight;
  if (!h || h.line !== ln || !h.start) return false;
  const end = h.end || h.start;
  return f.start <= end && f.end >= h.start;
}

// A masked account keeps its columns: trailing blanks cut, masked, then
// filled or cut back to the piece's length.
export function maskedPiece(piece) {
  const masked = core.maskAccount(piece.replace(/ +$/, ''));
  return masked.length >= piece.length ? masked.slice(0, piece.length) : masked.padEnd(piece.length);
}

function recordPiecesHtml(rec, ln) {
  const layout = layoutOf(rec, ln);
  if (!layout) {
    const padding = NINES.test(rec) && rec.length >= RECORD_LEN;
    return `<span class="rf${padding ? ' pad' : ''}" title="${padding ? 'Block padding' : 'Unrecognised record'}">${esc(rec)}</span>`;
  }
  const maskAcct = state.mask && rec[0] === '6';
  let html = '';
  layout.forEach((f, idx) => {
    let piece = rec.slice(f.start - 1, f.end);
    if (!piece) return;
    if (maskAcct && f.key === 'dfiAccountNumber') piece = maskedPiece(piece);
    let cls = 'rf';
    if (idx % 2 === 1) cls += ' alt';
    if (highlighted(ln, f)) cls += ' hl';
    html += `<span class="${cls}" title="${esc(f.label)} (${f.start}–${f.end})">${esc(piece)}</span>`;
  });
  // Characters past column 94 belong to no field; they are shown as written.
  if (rec.length > RECORD_LEN) html += `<span class="rf tail">${esc(rec.slice(RECORD_LEN))}</span>`;
  return html;
}

// The markup of one row, given its 1-based line number.
export function rowHtml(ln) {
  const rec = recordText(ln);
  let cls = `raw-row ${severityClass(issuesOfLine(ln))}`.trimEnd();
  if (ln === state.selectedLine) cls += ' selected';
  return `<div class="${cls}" data-line="${ln}"><span class="raw-ln">${ln}</span>`
    + `<span class="raw-mark"></span><span class="raw-text">${recordPiecesHtml(rec, ln)}</span></div>`;
}

// The raw view after a load: ruler, spacer height, rows and detail.
export function renderRaw() {
  $('ruler').textContent = rulerText();
  const { spacerH } = scrollGeometry(viewHeight());
  $('rawSpacer').style.height = `${spacerH}px`;
  drawRawRows();
  renderDetail();
}

// Scrolls so that line `ln` stands a third of the way down the view.
function scrollToLine(ln) {
  const scroller = $('rawScroll');
  const viewH = viewHeight();
  const { trueH, scale } = scrollGeometry(viewH);
  let trueTop = Math.max(0, (ln - 1) * ROW_H - viewH / 3);
  if (scale !== 1) trueTop = Math.min(trueTop, trueH - viewH);
  scroller.scrollTop = trueTop / scale;
}

// Selects a line, sets the highlight (the given one, or the line alone),
// opens the raw tab and shows the line a third of the way down.
export function goToLine(ln, highlight) {
  state.selectedLine = ln;
  state.highlight = highlight ?? { line: ln };
  switchTab('raw');
  scrollToLine(ln);
  drawRawRows();
  renderDetail();
}

// A click on a row selects its line and highlights its first finding's columns.
function selectRow(ln) {
  state.selectedLine = ln;
  const first = issuesOfLine(ln).find((i) => i.start);
  state.highlight = first ? { line: ln, start: first.start, end: first.end } : null;
  drawRawRows();
  renderDetail();
}

export function wireRawView() {
  const scroller = $('rawScroll');
  const ruler = $('ruler');
  let pending = false;
  scroller.addEventListener('scroll', () => {
    // The ruler follows the rows sideways so its columns stay over the text
    // (shifted rather than scrolled: its own scroll range may be shorter).
    ruler.style.textIndent = scroller.scrollLeft ? `${-scroller.scrollLeft}px` : '';
    if (pending) return;
    pending = true;
    requestAnimationFrame(() => {
      pending = false;
      drawRawRows();
    });
  });
  $('rawRows').addEventListener('click', (e) => {
    const row = e.target.closest('.raw-row[data-line]');
    if (row) selectRow(Number(row.dataset.line));
  });
  Object.assign(view, { renderRaw, drawRawRows, renderDetail, goToLine });
}
