// The analysis engine for the page, served from the core's WebAssembly module.
//
// analyzeAch(text, now?) / analyzeAchBytes(bytes, now?) return an AnalysisResult.
// `now` is a Date: the effective dates are compared with its local date;
// without it they are not compared with any. analyzeAchBytes takes a file's
// bytes (Uint8Array, ArrayBuffer, or FileBytes of wasm-loader.js: a file
// written straight into the core as it was read) and decodes them in the core
// as the viewer reads files: lenient UTF-8, one leading byte-order mark dropped.
//
// The analysis stays in the core; the result object reads it on demand:
//
//   result.lineEnding    "CRLF" | "LF" | "CR" | "none"
//   result.lines         LazyList of strings: the records exactly as split
//   result.lineCount     number
//   result.fileHeader    ParsedRecord | null
//   result.batches       LazyList of ParsedBatch
//   result.fileControl   ParsedRecord | null
//   result.paddingLines  number
//   result.issues        LazyList of Issue, sorted (errors, warnings, infos; by line)
//   result.computed      FileTotals, or undefined when the file has no File Control
//   result.summary       { status, errors, warnings, infos, batchCount, entryCount,
//                          addendaCount, creditCount, debitCount, prenotes,
//                          totalCreditCents, totalDebitCents, netCents }
//
//   ParsedRecord  { line, <fieldKey>: trimmed text ..., raw: { <fieldKey>: as written } }
//                 (a batch's header has no `line`; its batch holds it)
//   ParsedBatch   { index, line, header, control (ParsedRecord | null),
//                   effectiveDate (Date at 00:00 UTC, only when valid),
//                   computed ({ entryAddendaCount, entryHash, totalDebit, totalCredit,
//                   entryCount }, only with a Batch Control), entries: LazyList of ParsedEntry }
//   ParsedEntry   ParsedRecord members plus { batchIndex, index, addenda: ParsedRecord[],
//                   tx (TRANSACTION_CODES row | null), routing, amountCents (NaN when missing) }
//   Issue         { severity, code, message, line?, start?, end?, field? }
//
// A LazyList has `length`, `at(i)` (negative counts from the end), `get(i)`,
// list[i], for...of, forEach, map, filter, find, findIndex, some, every, reduce,
// slice and toArray. Items are built when read; do not rely on two reads of one
// index giving the same object.
//
// A tool that changes a file (edits.js, repair.js) leaves the new text in the
// core: its answer's `file` (a ChangedText of changed-text.js) has it analysed
// there (analyzeHeld(held, now) gives the AnalysisResult of a HeldText).
//
// Reading by line, for the screens (no pass over all issues or entries in JS):
//   result.lineIssues(line)          the Issue objects of one line, in sorted order
//   result.lineIssueIndices(line)    their indices in result.issues
//   result.lineSec(line)             the SEC code of the batch holding the line, or ""
//   result.searchEntries(query, limit = 0)
//                                    Int32Array of [batchIndex, entryIndex, ...] pairs of the
//                                    entries that match the (trimmed, lower-cased) query, in
//                                    file order; at most `limit` pairs when limit > 0
//   result.entryMatches(batchIndex, entryIndex, query)   the same test for one entry
//   result.effectiveDates()          the batches' distinct trimmed Effective Entry Dates,
//                                    in order of first appearance
//   result.text()                    the analysed text as one string (read from the core
//                                    each time; the page keeps no copy)
//   result.content()                 the same as the core holds it: a Uint8Array of its bytes
//                                    when all ASCII (for analyzeAchBytes), else the string
//   result.autoFixWouldChange()      whether the one-step repair would change the analysed
//                                    text: autoFixWouldChange(text) of repair.js run on the
//                                    text already in the core, so nothing is sent again
//   result.release()                 frees the analysis in the core; the viewer calls it
//                                    when a new load replaces the result. Reading a
//                                    released result throws.
import { CoreHandle, FileBytes, invoke, timeStamp, valueOf, warmUp } from './wasm-loader.js';
import { TRANSACTION_CODES } from './codes.js';

const PAGE = 256;              // items fetched from the core at a time
const MAX_PAGES = 64;          // pages kept per list

// ---- Lazy lists ----------------------------------------------------------------------

class LazyList {
  constructor(length, loadPage, check) {
    this.length = length;
    this._loadPage = loadPage;  // (from, count) -> array of items
    this._check = check;        // throws once the analysis is released
    this._pages = new Map();
  }

  get(i) {
    this._check();
    if (!(i >= 0 && i < this.length)) return undefined;
    const page = Math.floor(i / PAGE);
    let items = this._pages.get(page);
    if (items) {
      this._pages.delete(page);
    } else {
      items = this._loadPage(page * PAGE, Math.min(PAGE, this.length - page * PAGE));
      if (this._pages.size >= MAX_PAGES) this._pages.delete(this._pages.keys().next().value);
    }
    this._pages.set(page, items);
    return items[i - page * PAGE];
  }

  at(i) {
    const n = Math.trunc(i) || 0;
    return this.get(n < 0 ? n + this.length : n);
  }

  *[Symbol.iterator]() {
    for (let i = 0; i < this.length; i++) yield this.get(i);
  }

  forEach(fn) { for (let i = 0; i < this.length; i++) fn(this.get(i), i, this); }
  map(fn) { const out = []; for (let i = 0; i < this.length; i++) out.push(fn(this.get(i), i, this)); return out; }
  filter(fn) { const out = []; for (const [i, x] of this.entries()) if (fn(x, i, this)) out.push(x); return out; }
  findIndex(fn) { for (let i = 0; i < this.length; i++) if (fn(this.get(i), i, this)) return i; return -1; }
  find(fn) { const i = this.findIndex(fn); return i < 0 ? undefined : this.get(i); }
  some(fn) { return this.findIndex(fn) >= 0; }
  every(fn) { return this.findIndex((x, i, l) => !fn(x, i, l)) < 0; }
  reduce(fn, init) { let acc = init; for (let i = 0; i < this.length; i++) acc = fn(acc, this.get(i), i, this); return acc; }
  *entries() { for (let i = 0; i < this.length; i++) yield [i, this.get(i)]; }

  slice(start = 0, end = this.length) {
    const norm = (k) => (k < 0 ? Math.max(0, this.length + k) : Math.min(k, this.length));
    const out = [];
    for (let i = norm(start); i < norm(end); i++) out.push(this.get(i));
    return out;
  }

  toArray() { return this.slice(); }
}

// list[i] reads through get(i); everything else is the LazyList itself.
function indexable(list) {
  return new Proxy(list, {
    get(target, prop) {
      if (typeof prop === 'string') {
        const c = prop.charCodeAt(0);
        if (c >= 48 && c <= 57 && String(+prop) === prop) return target.get(+prop);
      }
      return Reflect.get(target, prop, target);
    },
    has(target, prop) {
      if (typeof prop === 'string' && String(+prop) === prop) return +prop >= 0 && +prop < target.length;
      return Reflect.has(target, prop);
    },
  });
}

function utcDate(iso) {
  const [y, m, d] = iso.split('-').map(Number);
  return new Date(Date.UTC(y, m - 1, d));
}

// ---- The result --------------------------------------------------------------------

const releaseAnalysis = (analysis) => valueOf(invoke('analysisRelease', { analysis }));

export class AnalysisResult extends CoreHandle {
  #issuesByLine;
  #secByLine;

  constructor(handle) {
    super(handle, releaseAnalysis, 'This analysis has been released.');
    const head = valueOf(invoke('analysisHead', { analysis: handle }));
    const check = () => this._live();
    this.lineEnding = head.lineEnding;
    this.lines = indexable(new LazyList(head.lineCount, (from, count) =>
      JSON.parse(valueOf(invoke('analysisLines', this._args({ from, count })))), check));
    this.lineCount = head.lineCount;
    this.fileHeader = head.fileHeader;
    this.batches = indexable(new LazyList(head.batchCount, (from, count) =>
      JSON.parse(valueOf(invoke('analysisBatches', this._args({ from, count }))))
        .map((b, k) => this._batch(b, from + k)), check));
    this.fileControl = head.fileControl;
    this.paddingLines = head.paddingLines;
    this.issues = indexable(new LazyList(head.issueCount, (from, count) =>
      JSON.parse(valueOf(invoke('analysisIssues', this._args({ from, count })))), check));
    if (head.computed) this.computed = head.computed;
    this.summary = head.summary;
    // The per-line reads, a page of lines per call; item i is line i (line 0 has nothing).
    this.#issuesByLine = new LazyList(head.lineCount + 1, (from, count) =>
      issueIndicesByLine(valueOf(invoke('analysisLineIssues', this._args({ from, count }))), count), check);
    this.#secByLine = new LazyList(head.lineCount + 1, (from, count) =>
      JSON.parse(valueOf(invoke('analysisLineSecs', this._args({ from, count })))), check);
  }

  // The arguments of a call on this analysis: `more` and its handle; throws once it is released.
  _args(more) {
    return { analysis: this._live(), ...more };
  }

  _batch(b, index) {
    const batch = { index, line: b.line, header: b.header, entries: null, control: b.control };
    if (b.effectiveDate) batch.effectiveDate = utcDate(b.effectiveDate);
    if (b.computed) batch.computed = b.computed;
    batch.entries = indexable(new LazyList(b.entryCount, (from, count) =>
      JSON.parse(valueOf(invoke('analysisEntries', this._args({ batch: index, from, count }))))
        .map((e, k) => entryObject(e, index, from + k)), () => this._live()));
    return batch;
  }

  lineIssueIndices(line) {
    return itemOfLine(this, this.#issuesByLine, line, () =>
      issueIndicesByLine(valueOf(invoke('analysisLineIssues', this._args({ from: line, count: 1 }))), 1)).slice();
  }

  lineIssues(line) {
    return this.lineIssueIndices(line).map((k) => this.issues.get(k));
  }

  lineSec(line) {
    return itemOfLine(this, this.#secByLine, line, () =>
      JSON.parse(valueOf(invoke('analysisLineSecs', this._args({ from: line, count: 1 })))));
  }

  effectiveDates() {
    return valueOf(invoke('analysisEffectiveDates', this._args()));
  }

  searchEntries(query, limit = 0) {
    return valueOf(invoke('analysisSearch', this._args({ query: String(query ?? ''), limit: limit > 0 ? limit : 0 })));
  }

  entryMatches(batchIndex, entryIndex, query) {
    const args = this._args({ batch: batchIndex, entry: entryIndex, query: String(query ?? '') });
    return valueOf(invoke('analysisEntryMatches', args));
  }

  text() {
    return valueOf(invoke('analysisText', this._args()));
  }

  content() {
    return valueOf(invoke('analysisText', this._args(), { bytes: true }));
  }

  autoFixWouldChange() {
    return valueOf(invoke('analysisAutoFixWouldChange', { analysis: this._live() }));
  }
}

// Line `line`'s item of `list`, a per-line read of `result`; for a number
// that is no line of the file, `one()` asks the core for that line alone.
function itemOfLine(result, list, line, one) {
  result._live();
  return Number.isInteger(line) && line >= 0 && line < list.length ? list.get(line) : one()[0];
}

// The issue indices of `count` lines from the core's flat answer: for each
// line the count of its issues, then their indices.
function issueIndicesByLine(flat, count) {
  const out = new Array(count);
  for (let i = 0, at = 0; i < count; i++) {
    const n = flat[at];
    out[i] = Array.from(flat.subarray(at + 1, at + 1 + n));
    at += 1 + n;
  }
  return out;
}

function entryObject(e, batchIndex, index) {
  const { txCode, amountCents, ...record } = e;
  return Object.assign(record, {
    batchIndex,
    index,
    tx: txCode === null ? null : (TRANSACTION_CODES[txCode] ?? null),
    amountCents: amountCents === null ? NaN : amountCents,
  });
}

// The core's handle of an AnalysisResult, for the tools that work on an analysis
// in the core; throws for anything else or a released result.
export function analysisHandle(result) {
  if (!(result instanceof AnalysisResult)) throw new TypeError('Expected the result of analyzeAch.');
  return result._live();
}

export function analyzeAch(text, now) {
  return analyzed(() => invoke('analyzeText', { now: timeStamp(now) }, { texts: [text] }));
}

// `bytes`: a Uint8Array, an ArrayBuffer or FileBytes (a file read straight
// into the core, taken over there without a copy).
export function analyzeAchBytes(bytes, now) {
  return analyzed(() => {
    const file = bytes instanceof FileBytes ? bytes : FileBytes.of(bytes);
    return file.handOver((handle) => invoke('analyzeText', { now: timeStamp(now), file: handle }));
  });
}

// Runs `analyse` (which asks the core for an analysis through invoke). When
// the core runs out of memory on the way (the analysis answers a failure; a
// failure while a text streams in, before the call, arrives as an exception
// of the module), the caller gets an Error with the core's plain sentence.
function analyzed(analyse) {
  let answer;
  try {
    answer = analyse();
  } catch (err) {
    if (err instanceof Error) throw err;  // not the core's own failure (or the module has stopped)
    answer = { ok: false, error: valueOf(invoke('analysisOutOfMemory')) };
  }
  return new AnalysisResult(valueOf(answer));
}

// The engine's code made ready when the module is loaded, so that the first
// file's analysis runs in optimised code (see analysisWarmUp in the core). An
// engine makes optimised code for a function once it has run a while: V8
// after one small analysis, JavaScriptCore (the desktop window) after a couple
// of dozen. Each runs in a task of its own (a few milliseconds each), the
// first once the page has started, so the page stays free.
const WARM_UPS = 24;

warmUp(() => invoke('analysisWarmUp'), WARM_UPS);

// ---- Texts the core holds back ------------------------------------------------------

// The analysis of a held text: made in the core from the text it holds, or
// from the string when the text was read already.
export function analyzeHeld(held, now) {
  return held.giveOver(() => analyzed(() => invoke('analyzeHeldText', { now: timeStamp(now) })),
    (text) => analyzeAch(text, now));
}

// ---- Splitting and value helpers ------------------------------------------------------

export const HASH_MOD = valueOf(invoke('hashMod'));

// { lines, lineEnding, issues }: the records of `text` without their line breaks.
export function splitRecords(text) {
  const str = String(text ?? '');
  const { lineEnding, issues, ranges } = JSON.parse(valueOf(invoke('splitText', {}, { texts: [str] })));
  const lines = new Array(ranges.length / 2);
  for (let i = 0; i < lines.length; i++) lines[i] = str.slice(ranges[2 * i], ranges[2 * i] + ranges[2 * i + 1]);
  return { lines, lineEnding, issues };
}

// The arguments of a call on one short text (anything else is read as text).
const textArgs = (s) => ({ text: String(s ?? '') });

export const abaCheckDigit = (s) => valueOf(invoke('abaCheckDigit', textArgs(s))) ?? NaN;
export const isValidRouting = (s) => valueOf(invoke('isValidRouting', textArgs(s)));
export const isDigits = (s) => valueOf(invoke('isDigits', textArgs(s)));
export const toInt = (s) => valueOf(invoke('toInt', textArgs(s))) ?? NaN;
export const maskAccount = (s) => valueOf(invoke('maskAccount', textArgs(s)));
export const formatMoney = (cents) => valueOf(invoke('formatMoney', { cents: typeof cents === 'number' ? cents : Number(cents) }));

// A Date at 00:00 UTC for a valid YYMMDD text, else null.
export function parseYYMMDD(s) {
  const iso = valueOf(invoke('parseYYMMDD', textArgs(s)));
  return iso ? utcDate(iso) : null;
}

// A new object with the same keys in the same order, every value trimmed.
export function trimAll(map) {
  const entries = Object.entries(map ?? {});
  const trimmed = valueOf(invoke('trimTexts', { texts: entries.map(([, value]) => String(value ?? '')) }));
  return Object.fromEntries(entries.map(([key], i) => [key, trimmed[i]]));
}
