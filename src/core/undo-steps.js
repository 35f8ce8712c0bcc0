// In-place changes of an analysed text and their undo steps, as the core
// carries them out (core/wasm/undo_steps.hpp). An edit or the repair of an
// AnalysisResult (ach.js) is written over its text where the core holds it
// when there is room (the text then exists once), and analysed there: that
// AnalysisResult is released, and the answer's `analysed` is the new text's.
// Otherwise the new text is held for workspace.load/change to analyse
// (`held`). Either way the answer's `undo` is what makes the earlier text
// again from the new one, kept in the core at the cost of what changed (the
// records the change rewrote, not a copy of the file).
//
//   Analysed                  { analysis, ms }: a changed text analysed in the core
//   carried(fields, r, source) `fields` with the changed text the core answered `r`
//                             for `source` (the AnalysisResult changed): `analysed`
//                             or `held`, and `text` read on request; and `undo`
//   withUndo(fields, id)      `fields` with `undo`: the UndoStep numbered `id`, or null for 0
//   copyStep(analysis, limit) a step holding a copy of the text an AnalysisResult
//                             read: null when it would hold more than `limit`
//                             bytes (or no memory was left); EMPTY for an empty
//                             text, which has nothing to go back to
//   step.cost                 the bytes the core holds for it
//   step.restore(analysis)    undoes the change on the AnalysisResult of the text it
//                             made: an Analysed (written back over that text, which
//                             is released) or a HeldText (wasm-loader.js). Throws
//                             when it cannot (the analysis then stands as it was).
//   step.release()            frees it in the core
//   changeArgs(args)          the arguments of a core call that makes a change, as one
//                             object (wasm-loader.js): `args` and the present moment, whose
//                             local date the new analysis compares with
import { callArgs, core, CoreHandle, holdingCall, takeToolResult, timeStamp, warmUp } from './wasm-loader.js';
import { AnalysisResult, analysisHandle, withHeldText } from './ach.js';

const releaseStep = (id) => core.undoRelease(id);

export const EMPTY = Symbol('empty text');

export const changeArgs = (args) => callArgs({ ...args, now: timeStamp(Date.now()) });

export class Analysed {
  constructor(analysis, ms) {
    this.analysis = analysis;
    this.ms = ms;
  }
}

// The changed text of an answer: analysed in the core (the source released), or held.
function changedText(fields, r, source) {
  if (!r.analysis) return withHeldText(fields);
  if (source instanceof AnalysisResult) source.release();
  const analysed = new Analysed(new AnalysisResult(r.analysis), r.ms);
  Object.defineProperty(fields, 'analysed', { value: analysed, enumerable: false });
  return Object.defineProperty(fields, 'text', { get: () => analysed.analysis.text(), enumerable: true });
}

export function carried(fields, r, source) {
  return withUndo(changedText(fields, r, source), r.undo);
}

export class UndoStep extends CoreHandle {
  constructor(id) {
    super(id, releaseStep, 'This undo step has been released.');
    this.cost = core.undoCost(id);
  }

  restore(analysis) {
    const step = this._live();
    const handle = analysisHandle(analysis);
    const r = takeToolResult(holdingCall(() => core.undoRestore(changeArgs({ step, analysis: handle }))));
    if (r.length < 0) throw new Error('the earlier text could not be rebuilt.');
    if (r.error) throw new Error(r.error);
    const { analysed, held } = changedText({}, r, analysis);
    return analysed ?? held;
  }
}

export function withUndo(fields, id) {
  return Object.defineProperty(fields, 'undo', { value: id ? new UndoStep(id) : null, enumerable: false });
}

// The change's code made ready when the module is loaded, as ach.js does for
// the analysis: a first edit of a large file then runs in optimised code.
const WARM_UPS = 8;

warmUp(() => core.changeWarmUp(), WARM_UPS);

export function copyStep(analysis, limit) {
  const id = core.undoCopy(analysisHandle(analysis), limit);
  if (id < 0) return EMPTY;
  return id ? new UndoStep(id) : null;
}
