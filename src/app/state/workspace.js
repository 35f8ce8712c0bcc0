// The loaded file: its name, its analysis (which holds its text) and the undo
// history. This module is the only one that changes them; screens read them
// here and redraw themselves when told of a change.
//
//   workspace.loaded       whether a file is loaded
//   workspace.name         the loaded file's name ('' before the first load)
//   workspace.analysis     its AnalysisResult (src/core/ach.js), or null; released
//                          by the workspace when a later load replaces it
//   workspace.text         its text, read from the analysis on each use (the one
//                          copy is kept in the core; nothing here holds it)
//   workspace.canUndo      whether undo() has a step to go back
//   workspace.undoNames    the names of the files the steps go back to, oldest first
//   workspace.undoCost     the bytes the undo history holds in the core
//
//   workspace.load(name, file, { note } = {})
//       Analyses `file` and makes it the loaded file with a fresh undo
//       history: opening, dropping, samples, converted and generated files.
//       `note` says what the loaded file leaves out of what was opened (a
//       conversion's refused payments); it stays, through changes and undo,
//       until another file is loaded (workspace.note). Returns the analysis.
//       `file` is a ChangedText (src/core/changed-text.js), and nothing else
//       (a TypeError): a tool's answer's `file` (analysed or held where the
//       core holds it), a file's bytes (decoded in the core; FileBytes, read
//       straight into the core, are taken over there), or a text of the page.
//   workspace.change(name, file)
//       An in-place change of the loaded file (repair, edit, reversal): the
//       changed text `file` (a ChangedText, as load takes; an edit's or the
//       repair's may be written over the loaded text where the core holds it
//       and analysed there already) loads, and a step that goes back to the
//       file as it stood goes onto the undo history: `file.undo`, the UndoStep
//       of the change (undo-steps.js; it costs what the change changed), else
//       a copy of the earlier text made in the core. An empty file is not
//       kept. The history keeps at most UNDO_LIMIT steps and UNDO_BUDGET bytes: the oldest go
//       first (a copy too large for the budget is not made at all). If the
//       analysis fails, it throws and nothing changes, the history included.
//   workspace.undo()
//       Goes back one step: the earlier text is rebuilt in the core from the
//       text loaded now and analysed there; false when there is no step.
//   workspace.subscribe(fn)
//       Calls fn({ how, ms, forgotten, lost }) after every change of the loaded
//       file, in the order of subscription; how is 'load', 'change' or 'undo',
//       ms the analysis time; for a change, forgotten counts the oldest steps
//       the budget dropped and lost tells that the change itself cannot be
//       undone (larger than the budget). Returns a function that ends the
//       subscription.
//
// Nothing else writes this state: a screen that changes the file calls
// change(), and every screen showing the file redraws from its subscription
// (the screens' contract: start.js).
import { ChangedText } from '../../core/changed-text.js';
import { EMPTY, copyStep } from '../../core/undo-steps.js';
import { listenerList } from './listeners.js';

export const UNDO_LIMIT = 25;
export const UNDO_BUDGET = 32 * 1024 * 1024;

let current = { name: '', analysis: null };
let note = '';  // what the file loaded last leaves out of what was opened
const history = [];      // steps { name, step }, oldest first: step rebuilds that file from the one after it
const listeners = listenerList();

// The workspace takes a changed text and nothing else: a plain object, a
// copy or a bare string would leave behind where the text is or its undo.
// One taken already is refused before its undo step is touched (the history
// may hold that step).
function checked(file) {
  if (!(file instanceof ChangedText)) throw new TypeError('The workspace takes a ChangedText (src/core/changed-text.js).');
  if (file.taken) throw new Error('The changed text was handed over already.');
  return file;
}

function notify(how, ms, news = {}) {
  listeners.notify({ how, ms, forgotten: 0, lost: false, ...news });
}

// Analyses `file` and puts it in place of the loaded file; the history
// changes (beforeSwap, which gives what to tell of it) only once the analysis
// succeeded, so that a failed analysis leaves all as it was.
function install(name, file, how, beforeSwap) {
  const t0 = performance.now();
  const analysis = file.analyse(new Date());
  const ms = Math.max(1, Math.round(file.ms ?? performance.now() - t0));
  const news = beforeSwap?.();
  current.analysis?.release();
  current = { name, analysis };
  notify(how, ms, news);
  return analysis;
}

const costOf = () => history.reduce((sum, h) => sum + h.step.cost, 0);

function clearHistory() {
  for (const h of history.splice(0)) h.step.release();
}

// Puts `entry` on the history, then drops the oldest steps past the limits:
// the count silently, the budget with a word (how many it dropped, and whether
// the new step itself went).
function keep(entry) {
  history.push(entry);
  while (history.length > UNDO_LIMIT) history.shift().step.release();
  let forgotten = 0;
  while (history.length && costOf() > UNDO_BUDGET) {
    history.shift().step.release();
    forgotten += 1;
  }
  const lost = !history.includes(entry);
  return { forgotten: lost ? forgotten - 1 : forgotten, lost };
}

// The step that goes back to the loaded file: the change's own, else a copy
// made in the core (none when it would not fit the budget; EMPTY for an empty file).
function stepBack(undo) {
  if (undo) return undo;
  return current.analysis ? copyStep(current.analysis, UNDO_BUDGET) : EMPTY;
}

export const workspace = Object.freeze({
  get loaded() { return current.analysis !== null; },
  get name() { return current.name; },
  get note() { return note; },
  get analysis() { return current.analysis; },
  get text() { return current.analysis ? current.analysis.text() : ''; },
  get canUndo() { return history.length > 0; },
  get undoNames() { return history.map((h) => h.name); },
  get undoCost() { return costOf(); },

  load(name, file, options = {}) {
    return install(String(name ?? ''), checked(file), 'load', () => {
      note = String(options.note ?? '');
      return clearHistory();
    });
  },

  change(name, file) {
    checked(file);
    const before = current.name;
    let step = null;
    try {
      step = stepBack(file.undo);
      return install(String(name ?? ''), file, 'change', () => {
        if (step === EMPTY) return {};
        if (!step) return { lost: true };
        const news = keep({ name: before, step });
        step = null;
        return news;
      });
    } finally {
      if (step && step !== EMPTY) step.release();  // not kept: the change failed
    }
  },

  undo() {
    const last = history.at(-1);
    if (!last) return false;
    install(last.name, last.step.restore(current.analysis), 'undo', () => {
      history.pop();
      last.step.release();
    });
    return true;
  },

  subscribe: listeners.subscribe,
});
