// The issue list: three groups (Errors, Warnings, Notes) in the result's sorted
// order. The list is drawn incrementally: the first chunk at once, further
// chunks as the user scrolls near its end, so that a file with hundreds of
// thousands of findings never builds a card for each of them up front. The
// group titles and the count badge always give the full counts.
import { $, esc, fmtCount } from './dom.js';
import { state } from './state.js';
import { issueAt, issueCount } from './line-index.js';
import { view } from './views.js';

export const ISSUE_CHUNK = 200;

const GROUPS = [
  { severity: 'error', title: 'Errors', icon: '✕' },
  { severity: 'warning', title: 'Warnings', icon: '⚠' },
  { severity: 'info', title: 'Notes', icon: 'i' },
];

let drawn = 0;       // issues drawn so far
let bounds = [];     // [start, end) index range of each group in the sorted list
let observer = null;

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

// Appends the next chunk of cards (with group titles where a group starts).
function drawMore() {
  const list = $('issueList');
  if (!list) return;
  const total = issueCount();
  const stop = Math.min(total, drawn + ISSUE_CHUNK);
  let html = '';
  for (let g = 0; g < GROUPS.length; g++) {
    const [start, end] = bounds[g];
    for (let i = Math.max(start, drawn); i < Math.min(end, stop); i++) {
      if (i === start) html += `<div class="issue-group">${GROUPS[g].title} (${fmtCount(end - start)})</div>`;
      html += issueHtml(i, GROUPS[g].icon);
    }
  }
  list.insertAdjacentHTML('beforeend', html);
  drawn = stop;
  $('issueMore').hidden = drawn >= total;
}

export function renderIssues() {
  const s = state.result.summary;
  const total = issueCount();
  $('issueCount').textContent = fmtCount(total);
  observer?.disconnect();
  drawn = 0;
  const panel = $('tab-issues');
  if (total === 0) {
    panel.innerHTML = '<div class="issue-empty">✓ No issues found.</div>';
    return;
  }
  const e = s.errors;
  const w = s.errors + s.warnings;
  bounds = [[0, e], [e, w], [w, total]];
  panel.innerHTML = '<div id="issueList" class="issue-list"></div>'
    + '<div id="issueMore" class="issue-more">Loading more issues…</div>';
  drawMore();
  const more = $('issueMore');
  observer = new IntersectionObserver((entries) => {
    if (!entries.some((x) => x.isIntersecting) || drawn >= issueCount()) return;
    drawMore();
    // Observing again reports afresh, so a sentinel still in reach draws the next chunk.
    observer.unobserve(more);
    if (drawn < issueCount()) observer.observe(more);
  }, { root: $('main'), rootMargin: '0px 0px 800px 0px' });
  observer.observe(more);
}

export function wireIssues() {
  $('tab-issues').addEventListener('click', (e) => {
    const card = e.target.closest('.issue[data-issue]');
    if (!card) return;
    const it = issueAt(Number(card.dataset.issue));
    if (!it.line) return;
    view.goToLine(it.line, { line: it.line, start: it.start, end: it.end });
  });
}
