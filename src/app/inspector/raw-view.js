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
import { RECORD_LENGTH } from '../../core/layouts.js';
import { $, esc } from '../dom.js';
import { acctPiece, onMaskChange } from '../masking.js';
import { answer } from '../navigation.js';
import { workspace } from '../workspace.js';
import { renderDetail } from './detail.js';
import { isPaddingRecord, issuesOfLine, layoutOf, recordText, worstSeverity } from './readers.js';
import { clearSelection, selection } from './selection.js';
import { addTab, switchTab } from './tabs.js';

export const ROW_H = 22;
// Extra rows drawn around the visible ones: 15 above and about 15 below.
export const EXTRA_ROWS = 30;
// Height assumed for a scroller that has none yet (its tab is hidden).
export const HIDDEN_VIEW_H = 600;
// The tallest spacer the view builds (below 2^24, see above).
export const MAX_SPACER_PX = 16_000_000;

const ROW_CLASS = { error: 'has-err', warning: 'has-warn', '': '' };

// Ten-character groups numbering columns 10 to 90 at their last digit, then 94.
export function rulerText() {
  let text = '';
  for (let c = 10; c <= 90; c += 10) text += String(c).padStart(10);
  return text + '94'.padStart(4);
}

function lineCount() {
  return workspace.loaded ? workspace.analysis.lineCount : 0;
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
  if (!workspace.loaded) return;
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

function highlighted(ln, f) {
  const h = selection.highlight;
  if (!h || h.line !== ln || !h.start) return false;
  const end = h.end || h.start;
  return f.start <= end && f.end >= h.start;
}

function recordPiecesHtml(rec, ln) {
  const layout = layoutOf(rec, ln);
  if (!layout) {
    // Without a layout, a record of nines is a whole line of them (a short
    // one gets the File Control layout).
    const padding = isPaddingRecord(rec);
    return `<span class="rf${padding ? ' pad' : ''}" title="${padding ? 'Block padding' : 'Unrecognised record'}">${esc(rec)}</span>`;
  }
  const entry = rec[0] === '6';
  let html = '';
  layout.forEach((f, idx) => {
    let piece = rec.slice(f.start - 1, f.end);
    if (!piece) return;
    if (entry && f.key === 'dfiAccountNumber') piece = acctPiece(piece);
    let cls = 'rf';
    if (idx % 2 === 1) cls += ' alt';
    if (highlighted(ln, f)) cls += ' hl';
    html += `<span class="${cls}" title="${esc(f.label)} (${f.start}–${f.end})">${esc(piece)}</span>`;
  });
  // Characters past column 94 belong to no field; they are shown as written.
  if (rec.length > RECORD_LENGTH) html += `<span class="rf tail">${esc(rec.slice(RECORD_LENGTH))}</span>`;
  return html;
}

// The markup of one row, given its 1-based line number.
export function rowHtml(ln) {
  const rec = recordText(ln);
  let cls = `raw-row ${ROW_CLASS[worstSeverity(issuesOfLine(ln))]}`.trimEnd();
  if (ln === selection.line) cls += ' selected';
  return `<div class="${cls}" data-line="${ln}"><span class="raw-ln">${ln}</span>`
    + `<span class="raw-mark"></span><span class="raw-text">${recordPiecesHtml(rec, ln)}</span></div>`;
}

// The raw view after a load: nothing selected; ruler, spacer height, rows and detail.
function renderRaw() {
  clearSelection();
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
  selection.line = ln;
  selection.highlight = highlight ?? { line: ln };
  switchTab('raw');
  scrollToLine(ln);
  drawRawRows();
  renderDetail();
}

// A click on a row selects its line and highlights its first finding's columns.
function selectRow(ln) {
  selection.line = ln;
  const first = issuesOfLine(ln).find((i) => i.start);
  selection.highlight = first ? { line: ln, start: first.start, end: first.end } : null;
  drawRawRows();
  renderDetail();
}

// Showing the tab draws the rows once it has its size.
export function show() {
  requestAnimationFrame(drawRawRows);
}

export function wire() {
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
  window.addEventListener('resize', () => {
    if (workspace.loaded) drawRawRows();
  });
  workspace.subscribe(renderRaw);
  onMaskChange(() => {
    if (!workspace.loaded) return;
    drawRawRows();
    renderDetail();
  });
  answer('goToLine', goToLine);
  addTab('raw', { show });
}
