// Whether the banner offers the one-step repair for the loaded file. The
// core answers with a walk over the whole text (about 150 ms for 200 MiB), so
// each answer is kept for as long as its text can come back: an undo gives
// back exactly the text that the change it undoes replaced, and the answer
// given for that text before the change stands for it again.
//
// The answers kept follow the workspace's undo history step for step: one per
// step, with the history's length when it was kept. A step the history did
// not keep (the change was larger than its budget; the earlier file was
// empty), steps it forgot, or a length that does not match drop the answers
// kept, and the core answers again.
import { autoFixWouldChangeAnalysis } from '../../core/repair.js';
import { workspace } from '../state/workspace.js';

let known = null;   // { analysis, empty, answer } for the last analysis seen; answer undefined until asked
const kept = [];    // { answer, depth } for the texts the undo steps go back to, oldest first

function taken({ how, forgotten, lost }) {
  const { analysis } = workspace;
  const depth = workspace.undoNames.length;
  // The text before this change, when its answer belongs to it (the analysis seen last, replaced now).
  const before = known && known.analysis !== analysis ? known : null;
  let answer;
  if (how === 'change') {
    const stepKept = !lost && before !== null && !before.empty;
    if (!stepKept || forgotten) kept.length = 0;
    if (stepKept) kept.push({ answer: before.answer, depth });
  } else if (how === 'undo') {
    const top = kept.pop();
    if (top && top.depth === depth + 1) answer = top.answer;
    else kept.length = 0;
  } else {
    kept.length = 0;
  }
  seen(analysis, answer);
}

function seen(analysis, answer) {
  known = { analysis, empty: analysis.lineCount === 0, answer };
}

// The first of the workspace's listeners, so that no screen's redraw runs
// before it has taken the news.
workspace.subscribe(taken);

// Whether the repair would change the loaded text (false when none is loaded).
export function repairOffered() {
  const { analysis } = workspace;
  if (!analysis) return false;
  if (known?.analysis !== analysis) {
    kept.length = 0;
    seen(analysis, undefined);
  }
  known.answer ??= autoFixWouldChangeAnalysis(analysis);
  return known.answer;
}
