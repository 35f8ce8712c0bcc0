// The analysis engine for the page, served from the core's WebAssembly module.
//
// analyzeAch(text, now?) / analyzeAchBytes(bytes, now?) return an AnalysisResult.
// `now` is a Date, a time in milliseconds, or { today: Date }; without it the
// effective dates are not compared with today. analyzeAchBytes takes a file's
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
import {
  callArgs, core, CoreHandle, FileBytes, invoke, sendTexts, takeInts, takeJson, takeText, takeTextOrBytes, timeStamp,
  valueOf, warmUp,
} from './wasm-loader.js';
import { TRANSACTION_CODES } from './codes.js';

const PAGE = 256;              // items fetched from the core at a time
const MAX_PAGES = 64;          // pages kept per list

// The analysis's arguments for `now` (a Date, a time in milliseconds or
// { today }): the moment whose local date it compares with, or none.
function analysisArgs(now, more) {
  const moment = now && typeof now === 'object' && !(now instanceof Date) ? now.today : now;
  return callArgs({ now: timeStamp(moment), ...more });
}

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

const releaseAnalysis = (handle) => core.analysisRelease(handle);

export class AnalysisResult extends CoreHandle {
  constructor(handle) {
    super(handle, releaseAnalysis, 'This analysis has been released.');
    const head = takeJson(core.analysisHead(handle));
    const check = () => this._live();
    this.lineEnding = head.lineEnding;
    this.lines = indexable(new LazyList(head.lineCount, (from, count) => {
      const out = [];
      for (let i = from; i < from + count; i++) out.push(this._line(i));
      return out;
    }, check));
    this.lineCount = head.lineCount;
    this.fileHeader = head.fileHeader;
    this.batches = indexable(new LazyList(head.batchCount, (from, count) =>
      takeJson(core.analysisBatches(this._live(), from, count)).map((b, k) => this._batch(b, from + k)), check));
    this.fileControl = head.fileControl;
    this.paddingLines = head.paddingLines;
    this.issues = indexable(new LazyList(head.issueCount, (from, count) =>
      takeJson(core.analysisIssues(this._live(), from, count)), check));
    if (head.computed) this.computed = head.computed;
    this.summary = head.summary;
  }

  _line(i) {
    return takeText(core.analysisLine(this._live(), i));
  }

  _batch(b, index) {
    const batch = { index, line: b.line, header: b.header, entries: null, control: b.control };
    if (b.effectiveDate) batch.effectiveDate = utcDate(b.effectiveDate);
    if (b.computed) batch.computed = b.computed;
    batch.entries = indexable(new LazyList(b.entryCount, (from, count) =>
      takeJson(core.analysisEntries(this._live(), index, from, count)).map((e, k) => entryObject(e, index, from + k)), () => this._live()));
    return batch;
  }

  lineIssueIndices(line) {
    return Array.from(takeInts(core.analysisLineIssues(this._live(), line)));
  }

  lineIssues(line) {
    return this.lineIssueIndices(line).map((k) => this.issues.get(k));
  }

  lineSec(line) {
    return takeText(core.analysisLineSec(this._live(), line));
  }

  effectiveDates() {
    return takeJson(core.analysisEffectiveDates(this._live()));
  }

  searchEntries(query, limit = 0) {
    const h = this._live();
    sendTexts(query);
    return takeInts(core.analysisSearch(h, limit > 0 ? limit : 0));
  }

  entryMatches(batchIndex, entryIndex, query) {
    const h = this._live();
    sendTexts(query);
    return core.analysisEntryMatches(h, batchIndex, entryIndex);
  }

  text() {
    return takeText(core.analysisText(this._live()));
  }

  content() {
    return takeTextOrBytes(core.analysisText(this._live()));
  }

  autoFixWouldChange() {
    return valueOf(invoke('analysisAutoFixWouldChange', { analysis: this._live() }));
  }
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
  return analyzed(() => {
    sendTexts(text);
    return core.analyzeText(analysisArgs(now));
  });
}

// `bytes`: a Uint8Array, an ArrayBuffer or FileBytes (a file read straight
// into the core, taken over there without a copy).
export function analyzeAchBytes(bytes, now) {
  return analyzed(() => {
    const file = bytes instanceof FileBytes ? bytes : FileBytes.of(bytes);
    const handle = file.take();
    try {
      return core.analyzeText(analysisArgs(now, { file: handle }));
    } finally {
      core.bytesRelease(handle);  // taken over by the analysis; given back if the call failed before
    }
  });
}

// Runs `analyse` (which sends what it needs and asks the core for an
// analysis). When the core runs out of memory on the way (its analysis answers
// 0; a failure while a text streams in arrives as a bare number), the caller
// gets an Error with the core's plain sentence.
function analyzed(analyse) {
  let handle = 0;
  try {
    handle = analyse();
  } catch (err) {
    if (err instanceof Error) throw err;  // not the core's own failure (or the module has stopped)
    core.analysisOutOfMemory();
  }
  if (!handle) throw new Error(takeText());
  return new AnalysisResult(handle);
}

// The engine's code made ready when the module is loaded, so that the first
// file's analysis runs in optimised code (see analysisWarmUp in the core). An
// engine makes optimised code for a function once it has run a while: V8
// after one small analysis, JavaScriptCore (the desktop window) after a couple
// of dozen. The first runs at once, the others each in a task of its own
// (a few milliseconds each), so the page stays free.
const WARM_UPS = 24;

warmUp(() => core.analysisWarmUp(), WARM_UPS);

// ---- Texts the core holds back ------------------------------------------------------

// The analysis of a held text: made in the core from the text it holds, or
// from the string when the text was read already.
export function analyzeHeld(held, now) {
  return held.giveOver(() => analyzed(() => core.analyzeHeldText(analysisArgs(now))), (text) => analyzeAch(text, now));
}

// ---- Splitting and value helpers ------------------------------------------------------

export const HASH_MOD = core.hashMod();

// { lines, lineEnding, issues }: the records of `text` without their line breaks.
export function splitRecords(text) {
  const str = String(text ?? '');
  sendTexts(str);
  const { lineEnding, issues, ranges } = takeJson(core.splitText());
  const lines = new Array(ranges.length / 2);
  for (let i = 0; i < lines.length; i++) lines[i] = str.slice(ranges[2 * i], ranges[2 * i] + ranges[2 * i + 1]);
  return { lines, lineEnding, issues };
}

// Runs the core's `fn` on one text argument.
const onText = (fn) => (s) => {
  sendTexts(s);
  return fn();
};

export const abaCheckDigit = onText(() => core.abaCheckDigit());
export const isValidRouting = onText(() => core.isValidRouting());
export const isDigits = onText(() => core.isDigits());
export const toInt = onText(() => core.toInt());
export const maskAccount = onText(() => takeText(core.maskAccount()));
export const formatMoney = (cents) => takeText(core.formatMoney(typeof cents === 'number' ? cents : Number(cents)));

// A Date at 00:00 UTC for a valid YYMMDD text, else null.
export function parseYYMMDD(s) {
  sendTexts(s);
  const iso = takeText(core.parseYYMMDD());
  return iso ? utcDate(iso) : null;
}

// A new object with the same keys in the same order, every value trimmed.
export function trimAll(map) {
  const out = {};
  for (const [key, value] of Object.entries(map ?? {})) {
    sendTexts(value);
    out[key] = takeText(core.trimText());
  }
  return out;
}
