// The virtualised raw view: a column ruler over a scroller whose spacer is as
// tall as all the records, and inside it only the rows around the scroll
// position. Records are read one by one from the analysis by line number; no
// object or markup exists for a record that is not in view. The spacer's
// height is capped for files of millions of records (virtual-scroll.js).
//
// Every code unit of a record takes exactly one column, so the ruler stays
// true: a control character (a tab, say) is drawn as a one-column mark, and
// any other character outside printable ASCII is held to the columns of its
// code units.
import { RECORD_LENGTH } from '../../core/layouts.js';
import { $ } from '../dom.js';
import { acctPiece, onMaskChange } from '../masking.js';
import { answer } from '../navigation.js';
import { workspace } from '../state/workspace.js';
import { drawAtEnd } from './after-change.js';
import { renderDetail } from './detail.js';
import { isPaddingRecord, issuesOfLine, layoutOf, recordText, worstSeverity } from './readers.js';
import { clearSelection, selectLine, selection } from './selection.js';
import { addTab, switchTab } from './tabs.js';
import { patchRows } from './dom-patch.js';
import {
  HIDDEN_VIEW_H, onScrollFrame, scrollGeometry, scrollToTrue, trueTopOf, viewHeight,
} from './virtual-scroll.js';

export const ROW_H = 22;
// Extra rows drawn around the visible ones: 15 above and about 15 below.
export const EXTRA_ROWS = 30;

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

function geometry(viewH) {
  return scrollGeometry(lineCount() * ROW_H, viewH);
}

// The rows no longer show the loaded file: they are left undrawn while the tab
// is hidden (a load opens another tab) and drawn when it shows itself.
let stale = false;

// Draws the rows around the scroll position. Rows are counted from 0 here.
export function drawRawRows() {
  const n = lineCount();
  if (!workspace.loaded) return;
  stale = false;
  const scroller = $('rawScroll');
  const viewH = viewHeight(scroller);
  const geo = geometry(viewH);
  const { spacerH } = geo;
  const scrollTop = scroller.scrollTop;
  const trueTop = trueTopOf(scroller, geo, viewH);
  const first = Math.max(0, Math.floor(trueTop / ROW_H) - 15);
  // Where row `first` stands inside the spacer (its true offset when unscaled).
  const rowsTop = scrollTop + first * ROW_H - trueTop;
  const wanted = Math.ceil(viewH / ROW_H) + EXTRA_ROWS;
  // Rows stop at the spacer's end (which clips what a rounded scroll offset
  // puts a pixel beyond it), so they cannot stretch the scroll range.
  const room = Math.max(0, Math.ceil((spacerH - rowsTop) / ROW_H));
  const last = Math.min(n, first + wanted, first + room);
  const drawn = [];
  for (let ln = first + 1; ln <= last; ln++) drawn.push([ln, rowOf(ln)]);
  const rows = $('rawRows');
  rows.style.top = `${rowsTop}px`;
  patchRows(rows, drawn, 'data-line');
}

const PLAIN = /^[\x20-\x7e]*$/;

function isControl(c) {
  return c < 0x20 || c === 0x7f || (c >= 0x80 && c < 0xa0);
}

// The mark of a control character: an arrow for a tab, a currency sign for
// any other (the tooltip names it).
function controlMark(c) {
  return c === 0x09 ? '→' : '¤';
}

const span = (attrs, kids) => ({ tag: 'span', attrs, kids });

// One column of a character outside printable ASCII.
function cellOf(text, k) {
  const c = text.charCodeAt(k);
  if (isControl(c)) {
    const code = `U+${c.toString(16).toUpperCase().padStart(4, '0')}`;
    return span({ class: 'cu ctl', title: `Control character ${code}` }, [controlMark(c)]);
  }
  // Characters drawn two columns wide (East Asian scripts) are drawn smaller.
  if (c >= 0x1100) return span({ class: 'cu' }, [span({ class: 'cu-small' }, [text[k]])]);
  return span({ class: 'cu' }, [text[k]]);
}

// A piece of a record as dom-patch.js descriptions, one column per code unit.
function columnsOf(text) {
  if (PLAIN.test(text)) return text ? [text] : [];
  const kids = [];
  let plain = '';
  for (let k = 0; k < text.length; k++) {
    const c = text.charCodeAt(k);
    if (c >= 0x20 && c <= 0x7e) {
      plain += text[k];
      continue;
    }
    if (plain) kids.push(plain);
    plain = '';
    if (c >= 0xd800 && c <= 0xdbff && k + 1 < text.length
      && text.charCodeAt(k + 1) >= 0xdc00 && text.charCodeAt(k + 1) <= 0xdfff) {
      kids.push(span({ class: 'cu cu2' }, [text.slice(k, k + 2)]));
      k += 1;
    } else {
      kids.push(cellOf(text, k));
    }
  }
  if (plain) kids.push(plain);
  return kids;
}

function highlighted(ln, f) {
  const h = selection.highlight;
  if (!h || h.line !== ln || !h.start) return false;
  const end = h.end || h.start;
  return f.start <= end && f.end >= h.start;
}

function recordPieces(rec, ln) {
  const layout = layoutOf(rec, ln);
  if (!layout) {
    // Without a layout, a record of nines is a whole line of them (a short
    // one gets the File Control layout).
    const padding = isPaddingRecord(rec);
    return [span({ class: `rf${padding ? ' pad' : ''}`, title: padding ? 'Block padding' : 'Unrecognised record' }, columnsOf(rec))];
  }
  const entry = rec[0] === '6';
  const pieces = [];
  layout.forEach((f, idx) => {
    let piece = rec.slice(f.start - 1, f.end);
    if (!piece) return;
    if (entry && f.key === 'dfiAccountNumber') piece = acctPiece(piece);
    let cls = 'rf';
    if (idx % 2 === 1) cls += ' alt';
    if (highlighted(ln, f)) cls += ' hl';
    pieces.push(span({ class: cls, title: `${f.label} (${f.start}–${f.end})` }, columnsOf(piece)));
  });
  // Characters past column 94 belong to no field; they are shown as written.
  if (rec.length > RECORD_LENGTH) pieces.push(span({ class: 'rf tail' }, columnsOf(rec.slice(RECORD_LENGTH))));
  return pieces;
}

// One row as dom-patch.js describes it, given its 1-based line number.
export function rowOf(ln) {
  const rec = recordText(ln);
  let cls = `raw-row ${ROW_CLASS[worstSeverity(issuesOfLine(ln))]}`.trimEnd();
  if (ln === selection.line) cls += ' selected';
  return {
    tag: 'div',
    attrs: { class: cls, 'data-line': String(ln), tabindex: '0' },
    kids: [span({ class: 'raw-ln' }, [String(ln)]), span({ class: 'raw-mark' }, []), span({ class: 'raw-text' }, recordPieces(rec, ln))],
  };
}

// The raw view after a load: nothing selected; ruler, spacer height, rows and
// detail. The rows are drawn only while the tab is shown; hidden, they wait for
// it to show itself. In a change, they are drawn at its end unless they were
// drawn since (after-change.js): a change that selects its line again (the
// record detail's save) draws them itself. The detail too is drawn at the
// change's end, so that a save that selects its line again finds its fields in
// place.
function renderRaw() {
  clearSelection();
  const ruler = $('ruler');
  if (ruler.textContent !== rulerText()) ruler.textContent = rulerText();
  // A hidden tab has no height: HIDDEN_VIEW_H is taken without asking the page
  // for its layout in the middle of the load's draw.
  const viewH = $('tab-raw').hidden ? HIDDEN_VIEW_H : viewHeight($('rawScroll'));
  const { spacerH } = geometry(viewH);
  $('rawSpacer').style.height = `${spacerH}px`;
  stale = true;
  drawAtEnd('rawRows', () => {
    if (stale && !$('tab-raw').hidden) drawRawRows();
  });
  drawAtEnd('rawDetail', renderDetail);
}

// Scrolls so that line `ln` stands a third of the way down the view.
function scrollToLine(ln) {
  const scroller = $('rawScroll');
  const viewH = viewHeight(scroller);
  scrollToTrue(scroller, (ln - 1) * ROW_H - viewH / 3, geometry(viewH), viewH);
}

// Selects a line, sets the highlight (the given one, or the line alone),
// opens the raw tab and shows the line a third of the way down.
export function goToLine(ln, highlight) {
  selectLine(ln, highlight ?? { line: ln });
  stale = false;   // the rows are drawn below, once scrolled to the line
  switchTab('raw');
  scrollToLine(ln);
  drawRawRows();
  renderDetail();
  keepFocusOn(ln);
}

// A jump from a card or row that the tab switch hid would leave the keyboard
// focus on the page's body: it moves to the selected raw row instead.
function keepFocusOn(ln) {
  const active = document.activeElement;
  if (active && active !== document.body && active.offsetParent !== null) return;
  $('rawRows').querySelector(`.raw-row[data-line="${ln}"]`)?.focus({ preventScroll: true });
}

// A click on a row selects its line and highlights its first finding's columns.
function selectRow(ln) {
  const first = issuesOfLine(ln).find((i) => i.start);
  selectLine(ln, first ? { line: ln, start: first.start, end: first.end } : null);
  drawRawRows();
  renderDetail();
}

// Showing the tab draws the rows once it has its size; rows left undrawn while
// it was hidden are drawn at once, so that the tab never shows another file's.
export function show() {
  if (stale) drawRawRows();
  requestAnimationFrame(drawRawRows);
}

export function wire() {
  const scroller = $('rawScroll');
  const ruler = $('ruler');
  scroller.addEventListener('scroll', () => {
    // The ruler follows the rows sideways so its columns stay over the text
    // (shifted rather than scrolled: its own scroll range may be shorter).
    ruler.style.textIndent = scroller.scrollLeft ? `${-scroller.scrollLeft}px` : '';
  });
  onScrollFrame(scroller, drawRawRows);
  const rows = $('rawRows');
  rows.addEventListener('click', (e) => {
    const row = e.target.closest('.raw-row[data-line]');
    if (row) selectRow(Number(row.dataset.line));
  });
  rows.addEventListener('keydown', (e) => {
    const row = e.target.closest('.raw-row[data-line]');
    if (!row || e.key !== 'Enter') return;
    e.preventDefault();
    selectRow(Number(row.dataset.line));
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
