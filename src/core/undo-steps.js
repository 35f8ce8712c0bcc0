// In-place changes of an analysed text and their undo steps, as the core
// carries them out (core/wasm/undo_steps.hpp). An edit or the repair of an
// AnalysisResult (ach.js) is written over its text where the core holds it
// when there is room (the text then exists once), and analysed there: that
// AnalysisResult is released, and the answer's `file` (a ChangedText,
// changed-text.js) is the new text's analysis. Otherwise the new text is held
// for workspace.load/change to analyse (a held ChangedText). Either way the
// file's `undo` is what makes the earlier text again from the new one, kept in
// the core at the cost of what changed (the records the change rewrote, not a
// copy of the file).
//
//   carried(fields, r, source) `fields` with the changed text the core answered `r`
//                             for `source` (the AnalysisResult changed): `file`,
//                             analysed or held, with its undo step, and `text`
//                             read on request
//   copyStep(analysis, limit) a step holding a copy of the text an AnalysisResult
//                             read: null when it would hold more than `limit`
//                             bytes (or no memory was left); EMPTY for an empty
//                             text, which has nothing to go back to
//   step.cost                 the bytes the core holds for it
//   step.restore(analysis)    undoes the change on the AnalysisResult of the text it
//                             made: a ChangedText, analysed (written back over that
//                             text, which is released) or held. Throws when it
//                             cannot (the analysis then stands as it was).
//   step.release()            frees it in the core
//   changeArgs(args)          the arguments of a core call that makes a change:
//                             `args` and the present moment, whose local date the
//                             new analysis compares with
import { CoreHandle, invoke, timeStamp, toolValue, valueOf, warmUp } from './wasm-loader.js';
import { AnalysisResult, analysisHandle } from './ach.js';
import { ChangedText, withFile } from './changed-text.js';

const releaseStep = (step) => valueOf(invoke('undoRelease', { step }));

export const EMPTY = Symbol('empty text');

export const changeArgs = (args) => ({ ...args, now: timeStamp(new Date()) });

// The changed text of an answer, with its undo step: analysed in the core (the source released), or held.
function changedText(r, source, undo = null) {
  if (!r.analysis) return ChangedText.held(undo);
  if (source instanceof AnalysisResult) source.release();
  return ChangedText.analysed(new AnalysisResult(r.analysis), r.ms, undo);
}

export function carried(fields, r, source) {
  return withFile(fields, changedText(r, source, r.undo ? new UndoStep(r.undo) : null));
}

export class UndoStep extends CoreHandle {
  constructor(id) {
    super(id, releaseStep, 'This undo step has been released.');
    this.cost = valueOf(invoke('undoCost', { step: id }));
  }

  restore(analysis) {
    const step = this._live();
    const handle = analysisHandle(analysis);
    const r = toolValue(invoke('undoRestore', changeArgs({ step, analysis: handle }), { holds: true }));
    if (r.error) throw new Error(r.error);
    return changedText(r, analysis);
  }
}

// The change's code made ready when the module is loaded, as ach.js does for
// the analysis: a first edit of a large file then runs in optimised code.
const WARM_UPS = 8;

warmUp(() => invoke('changeWarmUp'), WARM_UPS);

export function copyStep(analysis, limit) {
  const answer = invoke('undoCopy', { analysis: analysisHandle(analysis), limit });
  if (!answer.ok) return null;
  if (answer.value.empty) return EMPTY;
  return answer.value.step ? new UndoStep(answer.value.step) : null;
}
