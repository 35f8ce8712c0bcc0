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
//   workspace.canUndo      whether undo() has a snapshot to go back to
//   workspace.undoNames    the names of the snapshots, oldest first
//
//   workspace.load(name, content, { keepUndo = false } = {})
//       Analyses `content` and makes it the loaded file: opening, dropping, samples,
//       converted and generated files. A new file starts a fresh undo history
//       unless keepUndo is set. Returns the analysis. `content` is a text, a
//       file's bytes (Uint8Array or ArrayBuffer, decoded in the core; or FileBytes,
//       read straight into the core and taken over there), or the
//       `held` text of a changing tool's answer (analysed where the core holds it).
//   workspace.change(name, content)
//       An in-place change of the loaded file (repair, edit, merge, reversal):
//       the file as it stands goes onto the undo history (at most UNDO_LIMIT
//       snapshots, the oldest dropped; an empty file is not kept), then the
//       changed text loads. If the analysis fails, it throws and nothing
//       changes, the history included.
//   workspace.undo()
//       Goes back to the last snapshot; false when there is none.
//   workspace.subscribe(fn)
//       Calls fn({ how, ms }) after every change of the loaded file, in the order
//       of subscription; how is 'load', 'change' or 'undo', ms the analysis time.
//       Returns a function that ends the subscription.
//
// Nothing else writes this state: a screen that changes the file calls
// change(), and every screen showing the file redraws from its subscription
// (the screens' contract: start.js).
import { analyzeAch, analyzeAchBytes, analyzeHeld } from '../core/ach.js';
import { FileBytes, HeldText } from '../core/wasm-loader.js';

export const UNDO_LIMIT = 25;

let current = { name: '', analysis: null };
const history = [];      // snapshots { name, content }, oldest first: the text, or its bytes when all ASCII
const listeners = [];

// The analysis of a text, a file's bytes or a text the core holds.
function analyzeContent(content, now) {
  if (content instanceof HeldText) return analyzeHeld(content, now);
  if (content instanceof Uint8Array || content instanceof ArrayBuffer || content instanceof FileBytes) {
    return analyzeAchBytes(content, now);
  }
  return analyzeAch(content, now);
}

function notify(how, ms) {
  for (const fn of [...listeners]) fn({ how, ms });
}

// Analyses `content` and puts it in place of the loaded file; the history
// changes (beforeSwap) only once the analysis succeeded, so that a failed
// analysis leaves all as it was.
function install(name, content, how, beforeSwap) {
  const t0 = performance.now();
  const analysis = analyzeContent(content, { today: new Date() });
  const ms = Math.max(1, Math.round(performance.now() - t0));
  beforeSwap?.();
  current.analysis?.release();
  current = { name, analysis };
  notify(how, ms);
  return analysis;
}

// The loaded file as an undo snapshot, as the core holds it (ASCII bytes are
// copied, not decoded); an empty text has nothing to go back to.
function snapshot() {
  const content = current.analysis ? current.analysis.content() : '';
  return content.length ? { name: current.name, content } : null;
}

export const workspace = Object.freeze({
  get loaded() { return current.analysis !== null; },
  get name() { return current.name; },
  get analysis() { return current.analysis; },
  get text() { return current.analysis ? current.analysis.text() : ''; },
  get canUndo() { return history.length > 0; },
  get undoNames() { return history.map((s) => s.name); },

  load(name, content, { keepUndo = false } = {}) {
    return install(String(name ?? ''), content, 'load', () => {
      if (!keepUndo) history.length = 0;
    });
  },

  change(name, content) {
    const before = snapshot();
    return install(String(name ?? ''), content, 'change', () => {
      if (!before) return;
      history.push(before);
      if (history.length > UNDO_LIMIT) history.shift();
    });
  },

  undo() {
    const snap = history.at(-1);
    if (!snap) return false;
    install(snap.name, snap.content, 'undo', () => history.pop());
    return true;
  },

  subscribe(fn) {
    listeners.push(fn);
    return () => {
      const i = listeners.indexOf(fn);
      if (i >= 0) listeners.splice(i, 1);
    };
  },
});
