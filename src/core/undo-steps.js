// Undo steps kept in the core (core/wasm/bindings_undo.cpp): for an in-place
// change of an analysed text, what rebuilds the text before the change from
// the text it made. An edit's or the repair's step costs what the change
// changed (the records it rewrote, not a copy of the file); a change that
// makes no step of its own is undone from a copy of the earlier text.
//
//   result.undo               the UndoStep of an edit's or the repair's answer
//                             (edits.js, repair.js; not enumerable), or null
//   copyStep(analysis, limit) a step holding a copy of the text an AnalysisResult
//                             (ach.js) read: null when it would hold more than
//                             `limit` bytes (or no memory was left); EMPTY for an
//                             empty text, which has nothing to go back to
//   step.cost                 the bytes the core holds for it
//   step.restore(analysis)    the earlier text, held in the core (a HeldText of
//                             wasm-loader.js, for workspace.load's analysis
//                             there); `analysis` is the AnalysisResult of the text
//                             the change made. Throws when it cannot be rebuilt.
//   step.release()            frees it in the core
import { core, HeldText, holdingCall } from './wasm-loader.js';
import { analysisHandle } from './ach.js';

const finalizer = new FinalizationRegistry((id) => core.undoRelease(id));

export const EMPTY = Symbol('empty text');

export class UndoStep {
  constructor(id) {
    this.id = id;
    this.cost = core.undoCost(id);
    finalizer.register(this, id, this);
  }

  restore(analysis) {
    if (!this.id) throw new Error('This undo step has been released.');
    const handle = analysisHandle(analysis);
    if (holdingCall(() => core.undoRestore(this.id, handle)) < 0) {
      throw new Error('the earlier text could not be rebuilt.');
    }
    return new HeldText();
  }

  release() {
    if (!this.id) return;
    finalizer.unregister(this);
    core.undoRelease(this.id);
    this.id = 0;
  }
}

// `fields` with its `undo` (not enumerable): the step numbered `id`, or null for 0.
export function withUndo(fields, id) {
  return Object.defineProperty(fields, 'undo', { value: id ? new UndoStep(id) : null, enumerable: false });
}

export function copyStep(analysis, limit) {
  const id = core.undoCopy(analysisHandle(analysis), limit);
  if (id < 0) return EMPTY;
  return id ? new UndoStep(id) : null;
}
