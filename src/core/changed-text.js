// A changed or made file, as every tool that changes or makes one answers it
// (the repair, the edits, the reversal, the merge, the generator, the pain.001
// import, the prenote batches) and as the only thing workspace.load and
// workspace.change take. It says where the file's text is, and carries the
// change's undo step, so that nothing a spread or a copy of a tool's answer
// can drop stands apart from the text: a tool's answer holds it as its own
// enumerable member `file`.
//
//   ChangedText.analysed(analysis, ms, undo = null)
//                        a text already analysed in the core (written over
//                        the text it changed, undo-steps.js): its AnalysisResult
//                        and the time that analysis took
//   ChangedText.held(undo = null)
//                        the text the core just held back (HeldText of
//                        wasm-loader.js): analysed where it is, never sent back
//   ChangedText.ofBytes(bytes)
//                        a file's bytes (Uint8Array, ArrayBuffer, or FileBytes
//                        read straight into the core), decoded there
//   ChangedText.ofString(text)
//                        a text that comes from the page itself
//   ChangedText.unchanged(source)
//                        the text a tool was given and left as it was: an
//                        AnalysisResult's (read from the core on request) or a string
//
//   file.where           'analysed', 'held', 'bytes' or 'string'
//   file.undo            the UndoStep that makes the earlier text again
//                        (undo-steps.js), or null: the workspace then keeps a copy
//   file.analysis        the AnalysisResult of an analysed text, else null
//   file.text()          the text, read on request (a file's bytes: decoded by the core)
//   file.analyse(now)    its AnalysisResult, once: the analysis takes the file
//                        over (a held text or a file's bytes where they are);
//                        a second call throws
//   file.taken           whether analyse() took it over
//   file.ms              the time the core took to analyse an analysed text, else null
//
//   withHeldText(fields, undo = null)
//                        `fields` with the text the core just held back: `file`
//                        (a held ChangedText) and `text`, reading it on request
//   withFile(fields, file, fallback = () => '')
//                        `fields` with `file` and `text` reading it on request;
//                        a failed tool has no file (null), and `text` reads
//                        `fallback()`: the text as it was
import { AnalysisResult, analyzeAch, analyzeAchBytes, analyzeHeld } from './ach.js';
import { FileBytes, HeldText } from './wasm-loader.js';

const MADE = Symbol('ChangedText');

// The text a file's bytes analyse to, decoded by the core as the analysis
// decodes them, from a copy (the bytes stay for the analysis; rarely wanted).
function textOfBytes(bytes) {
  const analysis = analyzeAchBytes(bytes instanceof FileBytes ? FileBytes.of(bytes.view().slice()) : bytes);
  try {
    return analysis.text();
  } finally {
    analysis.release();
  }
}

export class ChangedText {
  #where;
  #content;
  #undo;
  #ms;
  #taken = false;

  constructor(made, where, content, undo = null, ms = null) {
    if (made !== MADE) throw new TypeError('A ChangedText is made by its static functions.');
    this.#where = where;
    this.#content = content;
    this.#undo = undo;
    this.#ms = ms;
    Object.freeze(this);
  }

  static analysed(analysis, ms, undo = null) {
    if (!(analysis instanceof AnalysisResult)) throw new TypeError('Expected the result of analyzeAch.');
    return new ChangedText(MADE, 'analysed', analysis, undo, ms);
  }

  static held(undo = null) {
    return new ChangedText(MADE, 'held', new HeldText(), undo);
  }

  static ofBytes(bytes) {
    if (!(bytes instanceof Uint8Array || bytes instanceof ArrayBuffer || bytes instanceof FileBytes)) {
      throw new TypeError("Expected a file's bytes.");
    }
    return new ChangedText(MADE, 'bytes', bytes);
  }

  static ofString(text) {
    return new ChangedText(MADE, 'string', String(text ?? ''));
  }

  static unchanged(source) {
    if (!(source instanceof AnalysisResult)) return ChangedText.ofString(source);
    return new ChangedText(MADE, 'string', () => source.text());
  }

  get where() { return this.#where; }
  get undo() { return this.#undo; }
  get analysis() { return this.#where === 'analysed' ? this.#content : null; }
  get ms() { return this.#ms; }
  get taken() { return this.#taken; }

  text() {
    switch (this.#where) {
      case 'analysed': return this.#content.text();
      case 'held': return this.#content.text;
      case 'bytes': return textOfBytes(this.#content);
      default: return this.#string();
    }
  }

  analyse(now) {
    if (this.#taken) throw new Error('The changed text was handed over already.');
    this.#taken = true;
    switch (this.#where) {
      case 'analysed': return this.#content;
      case 'held': return analyzeHeld(this.#content, now);
      case 'bytes': return analyzeAchBytes(this.#content, now);
      default: return analyzeAch(this.#string(), now);
    }
  }

  #string() {
    return typeof this.#content === 'function' ? this.#content() : this.#content;
  }
}

// `fields` with `file` (own and enumerable) and `text`, which reads it on
// request; without a file, `text` reads `fallback()`.
export function withFile(fields, file, fallback = () => '') {
  fields.file = file;
  return Object.defineProperty(fields, 'text', { get: () => (file ? file.text() : fallback()), enumerable: true });
}

export const withHeldText = (fields, undo = null) => withFile(fields, ChangedText.held(undo));
