// The issue list: three groups (Errors, Warnings, Notes) in the result's sorted
// order, the group titles and the count badge always giving the full counts.
//
// A file can hold millions of findings, so the list is drawn in blocks of
// ISSUE_CHUNK cards: the first block at once, the next one whenever the user
// scrolls near the end of what is drawn. A block that scrolls far out of view
// keeps its measured height and drops its cards, and gets them back when it
// comes near the view again, so only a few blocks of cards exist at any time.
import { $, esc, fmtCount } from '../dom.js';
import { ask } from '../navigation.js';
import { workspace } from '../workspace.js';
import { issueAt, issueCount } from './readers.js';
import { addTab } from './tabs.js';

export const ISSUE_CHUNK = 200;
const NEAR = '1200px';   // how far outside the view a block keeps its cards

const GROUPS = [
  { severity: 'error', title: 'Errors', icon: '✕' },
  { severity: 'warning', title: 'Warnings', icon: '⚠' },
  { severity: 'info', title: 'Notes', icon: 'i' },
];

let drawn = 0;        // issues placed in blocks so far
let bounds = [];      // [start, end) index range of each group in the sorted list
let appendObserver = null;
let blockObserver = null;

function issueHtml(i, icon) {
  const it = issueAt(i);
  const where = (it.line ? `Line ${it.line}` : 'File')
    + (it.start ? `<br>col ${it.start}–${it.end}` : '');
  return `<div class="issue ${esc(it.severity)}" data-issue="${i}">`
    + `<div class="issue-icon">${icon}</div>`
    + `<div class="issue-where">${where}</div>`
    + `<div class="issue-msg">${esc(it.message)}`
    + (it.field ? `<div class="issue-field">${esc(it.field)}</div>` : '')
    + `</div><div class="issue-code">${esc(it.code)}</div></div>`;
}

// The cards of issues [from, to), with a group's title where the group starts.
function blockHtml(from, to) {
  let html = '';
  GROUPS.forEach((group, g) => {
    const [start, end] = bounds[g];
    for (let i = Math.max(start, from); i < Math.min(end, to); i++) {
      if (i === start) html += `<div class="issue-group">${group.title} (${fmtCount(end - start)})</div>`;
      html += issueHtml(i, group.icon);
    }
  });
  return html;
}

function fillBlock(block) {
  block.innerHTML = blockHtml(Number(block.dataset.from), Number(block.dataset.to));
  block.style.height = '';
  block.dataset.live = '1';
}

function emptyBlock(block) {
  block.style.height = `${block.offsetHeight}px`;
  block.textContent = '';
  block.dataset.live = '';
}

// Appends the next block of cards.
function drawMore() {
  const list = $('issueList');
  const stop = Math.min(issueCount(), drawn + ISSUE_CHUNK);
  const block = document.createElement('div');
  block.className = 'issue-block';
  block.dataset.from = String(drawn);
  block.dataset.to = String(stop);
  fillBlock(block);
  list.appendChild(block);
  blockObserver.observe(block);
  drawn = stop;
  $('issueMore').hidden = drawn >= issueCount();
}

function renderIssues() {
  const total = issueCount();
  $('issueCount').textContent = fmtCount(total);
  appendObserver?.disconnect();
  blockObserver?.disconnect();
  drawn = 0;
  const panel = $('tab-issues');
  if (total === 0) {
    panel.innerHTML = '<div class="issue-empty">✓ No issues found.</div>';
    return;
  }
  const s = workspace.analysis.summary;
  const e = s.errors;
  const w = s.errors + s.warnings;
  bounds = [[0, e], [e, w], [w, total]];
  panel.innerHTML = '<div id="issueList" class="issue-list"></div>'
    + '<div id="issueMore" class="issue-more">Loading more issues…</div>';
  const root = $('main');
  blockObserver = new IntersectionObserver((entries) => {
    for (const x of entries) {
      // A hidden panel reports every block as out of view: keep them as they are.
      if (panel.hidden) return;
      if (x.isIntersecting && !x.target.dataset.live) fillBlock(x.target);
      else if (!x.isIntersecting && x.target.dataset.live) emptyBlock(x.target);
    }
  }, { root, rootMargin: `${NEAR} 0px ${NEAR} 0px` });
  const more = $('issueMore');
  appendObserver = new IntersectionObserver((entries) => {
    if (!entries.some((x) => x.isIntersecting) || drawn >= issueCount()) return;
    drawMore();
    // Observing again reports afresh, so a sentinel still in reach draws the next block.
    appendObserver.unobserve(more);
    if (drawn < issueCount()) appendObserver.observe(more);
  }, { root, rootMargin: `0px 0px ${NEAR} 0px` });
  drawMore();
  appendObserver.observe(more);
}

// The list is drawn on every load; showing the tab has nothing left to draw.
export function show() {}

export function wire() {
  $('tab-issues').addEventListener('click', (e) => {
    const card = e.target.closest('.issue[data-issue]');
    if (!card) return;
    const it = issueAt(Number(card.dataset.issue));
    if (!it.line) return;
    ask('goToLine', it.line, { line: it.line, start: it.start, end: it.end });
  });
  workspace.subscribe(renderIssues);
  addTab('issues', { show });
}
