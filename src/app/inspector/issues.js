// The issue list: three groups (Errors, Warnings, Notes) in the result's sorted
// order, the group titles and the count badge always giving the full counts.
//
// A file can hold millions of findings, so the list is virtualised like the raw
// view: it has its own scroller whose spacer is as tall as every group title
// and card together (each of a fixed height), and only the cards near the
// scroll position exist. The scroll bar spans the whole list; its position is
// kept while another tab is shown.
import { $, esc, fmtCount } from '../dom.js';
import { ask } from '../navigation.js';
import { workspace } from '../state/workspace.js';
import { issueAt, issueCount } from './readers.js';
import { addTab } from './tabs.js';
import { onScrollFrame, redrawKeepingFocus, scrollGeometry, trueTopOf, viewHeight } from './virtual-scroll.js';

// Heights in px, as the style sheet draws them: a group's title, and a card
// with the gap under it.
export const TITLE_H = 36;
export const CARD_H = 62;
// Extra height drawn above and below the view.
const OVERSCAN_PX = 900;
// Cards a printout holds at most (the group titles still give every count).
const PRINT_CARDS = 2000;

const GROUPS = [
  { severity: 'error', title: 'Errors', icon: '✕' },
  { severity: 'warning', title: 'Warnings', icon: '⚠' },
  { severity: 'info', title: 'Notes', icon: 'i' },
];

// The shown groups of the loaded file: { title, icon, count, start, end, top }
// with `count` the group's findings, [start, end) the range of those the
// analysis holds in its sorted list (past a very large number it counts
// further findings without keeping them), and `top` the group's true offset.
let groups = [];
let totalH = 0;
let savedTop = 0;    // the scroller's offset, kept while the tab is hidden

const RANK = { error: 0, warning: 1, info: 2 };

// The index of the first held finding whose severity ranks after `rank`
// (the list is sorted by severity): a binary search, reading a few findings.
function severityEnd(rank, lo, hi) {
  let [a, b] = [lo, hi];
  while (a < b) {
    const mid = (a + b) >>> 1;
    if (RANK[issueAt(mid).severity] <= rank) a = mid + 1;
    else b = mid;
  }
  return a;
}

// Every finding of the file, held or only counted.
function totalFindings() {
  const s = workspace.analysis.summary;
  return s.errors + s.warnings + s.infos;
}

// Where each group's held findings end. When the analysis holds every finding,
// the counts place them (the list is sorted by severity) without reading any;
// else a binary search of the held list finds them.
function groupEnds(counts, held) {
  if (held === counts[0] + counts[1] + counts[2]) return [counts[0], counts[0] + counts[1], held];
  const ends = [];
  let start = 0;
  for (let k = 0; k < counts.length; k++) {
    start = severityEnd(k, start, held);
    ends.push(start);
  }
  return ends;
}

function layoutGroups() {
  const s = workspace.analysis.summary;
  const counts = [s.errors, s.warnings, s.infos];
  const held = issueCount();
  const ends = groupEnds(counts, held);
  groups = [];
  totalH = 0;
  let start = 0;
  GROUPS.forEach((g, k) => {
    const end = ends[k];
    if (counts[k] > 0) {
      groups.push({ ...g, count: counts[k], start, end, top: totalH });
      totalH += TITLE_H + (end - start) * CARD_H;
    }
    start = end;
  });
}

function titleHtml(g) {
  return `<div class="issue-group">${g.title} (${fmtCount(g.count)})</div>`;
}

function cardHtml(i, icon) {
  const it = issueAt(i);
  const where = (it.line ? `Line ${it.line}` : 'File')
    + (it.start ? `<br>col ${it.start}–${it.end}` : '');
  return `<div class="issue ${esc(it.severity)}" data-issue="${i}" tabindex="0" role="button">`
    + `<div class="issue-icon">${icon}</div>`
    + `<div class="issue-where">${where}</div>`
    // Without a field label under it, a message may take both lines of the card.
    + `<div class="issue-msg${it.field ? '' : ' wide'}" title="${esc(it.message)}">${esc(it.message)}`
    + (it.field ? `<div class="issue-field">${esc(it.field)}</div>` : '')
    + `</div><div class="issue-code">${esc(it.code)}</div></div>`;
}

// The markup of everything between the true offsets y0 and y1, and the true
// offset at which it starts.
function sliceHtml(y0, y1) {
  let html = '';
  let from = null;
  for (const g of groups) {
    const bottom = g.top + TITLE_H + (g.end - g.start) * CARD_H;
    if (bottom <= y0 || g.top >= y1) continue;
    if (g.top + TITLE_H > y0) {
      from ??= g.top;
      html += titleHtml(g);
    }
    const cardsTop = g.top + TITLE_H;
    const first = Math.max(0, Math.floor((y0 - cardsTop) / CARD_H));
    const last = Math.min(g.end - g.start, Math.ceil((y1 - cardsTop) / CARD_H));
    for (let k = first; k < last; k++) {
      from ??= cardsTop + k * CARD_H;
      html += cardHtml(g.start + k, g.icon);
    }
  }
  return { html, from: from ?? 0 };
}

// Draws the cards around the scroll position.
function drawIssues() {
  const scroller = $('issueScroll');
  if (!scroller || !workspace.loaded) return;
  const viewH = viewHeight(scroller);
  const geo = scrollGeometry(totalH, viewH);
  const scrollTop = scroller.scrollTop;
  const trueTop = trueTopOf(scroller, geo, viewH);
  const { html, from } = sliceHtml(Math.max(0, trueTop - OVERSCAN_PX), trueTop + viewH + OVERSCAN_PX);
  const list = $('issueList');
  list.style.top = `${scrollTop + from - trueTop}px`;
  redrawKeepingFocus(list, html, '.issue', 'data-issue');
}

function renderIssues() {
  const total = totalFindings();
  $('issueCount').textContent = fmtCount(total);
  savedTop = 0;
  const panel = $('tab-issues');
  if (total === 0) {
    groups = [];
    panel.innerHTML = '<div class="issue-empty">✓ No issues found.</div>';
    return;
  }
  layoutGroups();
  panel.innerHTML = '<div id="issueScroll" class="issue-scroll">'
    + '<div id="issueSpacer" class="issue-spacer"><div id="issueList" class="issue-list"></div></div></div>';
  const scroller = $('issueScroll');
  $('issueSpacer').style.height = `${scrollGeometry(totalH, viewHeight(scroller)).spacerH}px`;
  onScrollFrame(scroller, drawIssues);
  scroller.addEventListener('scroll', () => {
    if (!panel.hidden) savedTop = scroller.scrollTop;
  });
  drawIssues();
}

// Shows the list where it was left (a hidden scroller forgets its offset).
export function show() {
  const scroller = $('issueScroll');
  if (!scroller) return;
  scroller.scrollTop = savedTop;
  drawIssues();
}

// A printout holds the lists in the page's flow: the first PRINT_CARDS cards.
function drawForPrint() {
  if (!groups.length) return;
  const list = $('issueList');
  let html = '';
  let room = PRINT_CARDS;
  for (const g of groups) {
    html += titleHtml(g);
    for (let i = g.start; i < g.end && room > 0; i++, room--) html += cardHtml(i, g.icon);
  }
  list.style.top = '0px';
  list.innerHTML = html;
}

function openIssue(card) {
  const it = issueAt(Number(card.dataset.issue));
  if (!it.line) return;
  ask('goToLine', it.line, { line: it.line, start: it.start, end: it.end });
}

export function wire() {
  const panel = $('tab-issues');
  panel.addEventListener('click', (e) => {
    const card = e.target.closest('.issue[data-issue]');
    if (card) openIssue(card);
  });
  panel.addEventListener('keydown', (e) => {
    const card = e.target.closest('.issue[data-issue]');
    if (card && e.key === 'Enter') {
      e.preventDefault();
      openIssue(card);
    }
  });
  window.addEventListener('beforeprint', () => {
    if (workspace.loaded) drawForPrint();
  });
  window.addEventListener('afterprint', () => {
    if (workspace.loaded) drawIssues();
  });
  window.addEventListener('resize', () => {
    if (workspace.loaded && !panel.hidden) drawIssues();
  });
  workspace.subscribe(renderIssues);
  addTab('issues', { show });
}
