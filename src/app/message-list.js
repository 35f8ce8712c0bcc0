// Lists of messages on every screen (the wizard's review, the vault's run bar,
// the CSV converter's preview, the findings of a file about to be saved): the
// first SHOWN_MESSAGES with their text, the rest counted by kind, as the
// analysis keeps its findings. A list of any length makes at most
// SHOWN_MESSAGES + one element per kind.
//
//   messageListHtml({ texts, total, unlisted }, shown = SHOWN_MESSAGES)
//       `texts`: the first messages (only `shown` of them are shown, at most
//       SHOWN_MESSAGES);
//       `total`: how many there are in all; `unlisted`: [{ kind, count }], the
//       ones past those listed by kind (when it does not account for them all,
//       the rest are counted without a kind). Gives a <ul>, every text escaped.
//   findingsOf(analysis)
//       the findings of an AnalysisResult in that form: the first
//       SHOWN_MESSAGES, each "Line n: message (CODE)", the rest by code.
import { esc, fmtCount } from './dom.js';

export const SHOWN_MESSAGES = 100;

export function messageListHtml({ texts, total = texts.length, unlisted = [] }, count = SHOWN_MESSAGES) {
  const shown = texts.slice(0, Math.min(count, SHOWN_MESSAGES));
  const items = shown.map((text) => `<li>${esc(text)}</li>`);
  const hidden = total - shown.length;
  if (hidden > 0) {
    let byKind = 0;
    const kinds = unlisted.map(({ kind, count }) => {
      byKind += count;
      return `<li>${esc(`${fmtCount(count)} × ${kind}`)}</li>`;
    });
    // Texts kept beyond those shown are counted without a kind.
    if (hidden > byKind) kinds.push(`<li>${esc(`${fmtCount(hidden - byKind)} more`)}</li>`);
    const head = `…and ${fmtCount(hidden)} more, not listed:`;
    items.push(`<li class="more-messages"><span>${esc(head)}</span><ul>${kinds.join('')}</ul></li>`);
  }
  return `<ul class="message-list">${items.join('')}</ul>`;
}

// An issue as one line of a list.
const issueText = (i) => `${i.line ? `Line ${i.line}: ` : ''}${i.message} (${i.code})`;

export function findingsOf(analysis) {
  const { errors, warnings, infos } = analysis.summary;
  const total = errors + warnings + infos;
  const held = analysis.issues.length;
  const texts = [];
  for (let i = 0; i < Math.min(held, SHOWN_MESSAGES); i++) texts.push(issueText(analysis.issues.get(i)));
  const counts = new Map();
  for (let i = texts.length; i < held; i++) {
    const { code } = analysis.issues.get(i);
    counts.set(code, (counts.get(code) ?? 0) + 1);
  }
  const unlisted = [...counts].map(([kind, count]) => ({ kind, count }));
  return { texts, total, unlisted };
}
