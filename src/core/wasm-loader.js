// Loads the core's WebAssembly module once, in the browser and in node alike,
// and moves values in and out of it as core/wasm/transfer.hpp describes. One
// road for every call: invoke(name, args, { texts }) sends the bulk texts,
// calls the binding of the core's table with its small arguments (one object
// read by name; a moment of the clock always as timeStamp(date) gives it) and
// reads the answer in one step: { ok: true, value } or { ok: false, error }
// (valueOf throws the sentence; toolValue reads a tool's errors and warnings).
// A file's bytes are written straight into a buffer the core sized for them
// (FileBytes), and a binding takes that buffer over by its handle. An object
// the core keeps for the page is held as a CoreHandle (analyses, undo steps,
// CSV tables, generated files, file buffers), released once; using it
// afterwards throws. A text the core holds back for the page is a HeldText.
import createCoreModule from './wasm/quillmere-core.mjs';
import { compiledCore } from './wasm-compile.js';

// The module's options: it is instantiated from the module wasm-compile.js
// began compiling at the page's start (the emscripten glue's own fetch and
// compile are not used). A failed instantiation fails the loading.
function moduleOptions(compiled, failed) {
  return {
    instantiateWasm(imports, receiveInstance) {
      WebAssembly.instantiate(compiled, imports).then((instance) => receiveInstance(instance, compiled), failed);
      return {};
    },
  };
}

async function loadCore() {
  const compiled = await compiledCore;
  return new Promise((resolve, reject) => {
    createCoreModule(moduleOptions(compiled, reject)).then(resolve, reject);
  });
}

// The marks time the loading for bench/window-start.mjs.
performance.mark('core-loading');
export const core = await loadCore();
performance.mark('core-loaded');

const encoder = new TextEncoder();
// ignoreBOM: a leading U+FEFF is text here (a file may begin with one), never a marker to drop.
const utf16 = new TextDecoder('utf-16le', { ignoreBOM: true });
// For ASCII bytes: every byte is one character under any ASCII-compatible decoding.
const ascii = new TextDecoder('utf-8');

// Addresses above 2 GiB come back from the module as negative numbers.
const outAddress = () => core.outPtr() >>> 0;
const LARGE = 65536;  // out-blocks at least this long are released once read

// ---- Out -------------------------------------------------------------------------------

// UTF-16 decoders refuse very large inputs (node's above about 128 M units), so
// long texts are decoded in pieces, each ended before a high surrogate whose pair
// would be cut.
const DECODE_UNITS = 1 << 24;

function decodeWide(ptr, length) {
  if (length <= DECODE_UNITS) return utf16.decode(core.HEAPU8.subarray(ptr, ptr + length * 2));
  const parts = [];
  for (let at = 0; at < length;) {
    let end = Math.min(length, at + DECODE_UNITS);
    const last = core.HEAPU16[((ptr >>> 1) + end - 1)];
    if (end < length && last >= 0xd800 && last <= 0xdbff) end -= 1;
    parts.push(utf16.decode(core.HEAPU8.subarray(ptr + at * 2, ptr + end * 2)));
    at = end;
  }
  return parts.join('');
}

// Most of the core's texts are ASCII. WebKit's UTF-16 decoder builds its string
// a code unit at a time (about six times as long as its UTF-8 decoder takes for
// ASCII bytes, which it copies at once), so the units are narrowed to bytes a
// piece at a time, checked on the way, and decoded as ASCII; from the first
// piece that is not ASCII on, the rest is decoded as UTF-16 (a cut after an
// ASCII unit never splits a pair).
const NARROW_UNITS = 1 << 16;
const narrowed = new Uint8Array(NARROW_UNITS);

// The `count` units from unit index `from` as a string when all are ASCII, else null.
function narrowAscii(units, from, count) {
  let all = 0;
  for (let i = 0; i < count; i++) {
    const unit = units[from + i];
    all |= unit;
    narrowed[i] = unit;
  }
  return all < 0x80 ? ascii.decode(narrowed.subarray(0, count)) : null;
}

// The `length` UTF-16 code units at byte address `ptr`, as a string.
function decodeUnits(ptr, length) {
  const units = core.HEAPU16;
  const parts = [];
  for (let at = 0; at < length; at += NARROW_UNITS) {
    const part = narrowAscii(units, (ptr >>> 1) + at, Math.min(NARROW_UNITS, length - at));
    if (part === null) {
      parts.push(decodeWide(ptr + at * 2, length - at));
      break;
    }
    parts.push(part);
  }
  return parts.length === 1 ? parts[0] : parts.join('');
}

// ASCII bytes are decoded in pieces of the same size; any cut keeps characters whole.
function decodeAscii(ptr, length) {
  if (length <= DECODE_UNITS) return ascii.decode(core.HEAPU8.subarray(ptr, ptr + length));
  const parts = [];
  for (let at = 0; at < length; at += DECODE_UNITS) {
    parts.push(ascii.decode(core.HEAPU8.subarray(ptr + at, ptr + Math.min(length, at + DECODE_UNITS))));
  }
  return parts.join('');
}

// The text in the out slot, `length` code units (or ASCII bytes) long (by default all of it).
function takeText(length = core.outLength()) {
  if (!length) return '';
  const text = core.outBytes() ? decodeAscii(outAddress(), length) : decodeUnits(outAddress(), length);
  if (length >= LARGE) core.outClear();
  return text;
}

// The text in the out slot as it came: a copy of its bytes when the core holds
// it as ASCII bytes (no decoding; the bytes analyse to the same text), else a string.
function takeTextOrBytes(length = core.outLength()) {
  if (!length || !core.outBytes()) return takeText(length);
  const ptr = outAddress();
  const bytes = core.HEAPU8.slice(ptr, ptr + length);
  if (length >= LARGE) core.outClear();
  return bytes;
}

// A view of the `length` bytes in the out slot where they lie (no copy; an
// export's part), good until the next call into the core.
export function viewOutBytes(length) {
  const ptr = outAddress();
  return core.HEAPU8.subarray(ptr, ptr + length);
}

// A copy of the `count` 32-bit integers in the out slot.
function takeInts(count = core.outLength()) {
  if (!count) return new Int32Array(0);
  const ptr = outAddress();
  const ints = new Int32Array(core.HEAP32.buffer.slice(ptr, ptr + count * 4));
  if (count >= LARGE) core.outClear();
  return ints;
}

// ---- Texts held back -------------------------------------------------------------------

// The core holds back one text at a time (a changed file) until the page reads
// it (core.heldText) or a core call takes it over where it is. A HeldText
// stands for it. Every call that holds a new text goes through holdingCall,
// which first reads a text still held for a HeldText into that HeldText, so
// none is lost.
let unread = null;  // the HeldText whose text the core holds

export class HeldText {
  constructor() {
    this._id = core.heldId();
    this._text = null;
    this._given = false;
    unread = this;
  }

  get text() {
    if (this._text === null) {
      this._claim();
      this._text = takeText(core.heldText());
    }
    return this._text;
  }

  // `inCore()`, a core call that takes the held text over, while the text is
  // still held; else `onString(text)`.
  giveOver(inCore, onString) {
    if (this._text !== null) return onString(this._text);
    this._claim();
    this._given = true;
    return inCore();
  }

  _claim() {
    if (this._given) throw new Error('The changed text was handed over already.');
    if (unread !== this || core.heldId() !== this._id) throw new Error('The changed text is no longer held.');
    unread = null;
  }
}

// Runs `call`, which holds a new text back, after reading a text still held.
function holdingCall(call) {
  if (unread) void unread.text;
  return call();
}

// ---- In --------------------------------------------------------------------------------

// Streams each text into the core's text builder in chunks of UTF-8 (decoded
// there), so that no copy of a whole large text exists twice in wasm memory.
const CHUNK_UNITS = 1 << 22;  // code units per chunk: at most 12 MiB of UTF-8

function sendOne(text) {
  const str = String(text ?? '');
  core.textBegin(str.length, false);
  let at = 0;
  do {
    let end = Math.min(str.length, at + CHUNK_UNITS);
    const hi = str.charCodeAt(end - 1);
    if (end < str.length && hi >= 0xd800 && hi <= 0xdbff) end -= 1;  // keep surrogate pairs whole
    const max = (end - at) * 3;
    const ptr = core.textStage(max) >>> 0;
    const { written } = encoder.encodeInto(str.substring(at, end), core.HEAPU8.subarray(ptr, ptr + max));
    core.textPush(written, end >= str.length);
    at = end;
  } while (at < str.length);
}

let textsWaiting = false;  // texts were sent that no call has taken yet

// Sends the text arguments of the next call, in order.
function sendTexts(...texts) {
  core.textsReset();
  for (const text of texts) sendOne(text);
  textsWaiting = texts.length > 0;
}

// ---- The one road ----------------------------------------------------------------------

// A call's arguments are written as UTF-8 into a buffer the core keeps (grown
// when a call needs more), and its answer read from the core's answer slot:
// the module's interface moves two numbers, never a string.
let argsAddress = 0;
let argsRoom = 0;
let argsView = null;  // the buffer's bytes, taken anew when the core's memory grew

function stageArgs(json) {
  const most = json.length * 3;
  if (most > argsRoom) {
    argsRoom = Math.max(most, 4096);
    argsAddress = core.argsAt(argsRoom) >>> 0;
    argsView = null;
  }
  if (argsView?.buffer !== core.HEAPU8.buffer) argsView = core.HEAPU8.subarray(argsAddress, argsAddress + argsRoom);
  return encoder.encodeInto(json, argsView).written;
}

const SHORT_ANSWER = 128;  // code units read one by one: faster than a decoder for short texts

function readAnswer(length) {
  const at = (core.answerAt() >>> 0) >>> 1;
  const heap = core.HEAPU16;
  if (length > SHORT_ANSWER) return decodeUnits(at * 2, length);
  let text = '';
  for (let i = at; i < at + length; i++) text += String.fromCharCode(heap[i]);
  return text;
}

// Calls the core's binding `name` (the table in core/wasm/binding_table.cpp):
// `args` are its small arguments, one object read by name (callArgs); `texts`
// its bulk texts, sent first, in order. Answers { ok: true, value } or
// { ok: false, error } with the core's sentence. The value is the call's JSON
// value, or the block it left in the out slot: a text (with `bytes`, ASCII
// bytes stay a Uint8Array), or integers as an Int32Array. `holds`: the call
// holds a new text back, so a text still held is read first (holdingCall).
export function invoke(name, args = {}, { texts = [], holds = false, bytes = false } = {}) {
  const place = bindingPlaces.get(name);
  if (place === undefined) return { ok: false, error: `The core has no call named ${name}.` };
  // A call without texts finds none waiting: the builder is reset only when something was sent.
  if (texts.length || textsWaiting) sendTexts(...texts);
  const argsLength = stageArgs(callArgs(args));
  const call = () => core.invoke(place, argsLength);
  const answer = JSON.parse(readAnswer(holds ? holdingCall(call) : call()));
  if (answer.ok && answer.out) {
    answer.value = answer.out === 'ints' ? takeInts() : bytes ? takeTextOrBytes() : takeText();
    delete answer.out;
  }
  return answer;
}

// The value of an answer of invoke; throws an Error with the core's sentence when it failed.
export function valueOf(answer) {
  if (!answer.ok) throw new Error(answer.error);
  return answer.value;
}

// The value of a tool's answer (json::toolResult), with `error`: its first error, or null.
export function toolValue(answer) {
  const r = valueOf(answer);
  if (r) r.error = r.errors[0] ?? null;
  return r;
}

// The names of the core's table in its order, for the test that compares them with the page's calls.
export const bindingNames = () => JSON.parse(core.bindingNames());
const bindingPlaces = new Map(bindingNames().map((name, place) => [name, place]));

// ---- Warming up ----------------------------------------------------------------------

// Runs `run` `times` times, each in a task of its own, so that the engine
// makes optimised code for what it calls without holding the page: V8 does so
// after a run or two, JavaScriptCore (the desktop window) after a couple of
// dozen. The first run too waits for a task of its own, so that none holds up
// the page's start (the modules' evaluation ends and the screens are wired in
// one go, before any task). In node the runs keep no process alive.
export function warmUp(run, times) {
  if (times < 1) return;
  const timer = setTimeout(() => {
    run();
    warmUp(run, times - 1);
  }, 0);
  timer?.unref?.();
}

// ---- Small arguments ------------------------------------------------------------------

// The small arguments of one call as the core reads them (core/wasm/call_args.hpp):
// one object, members read by name. Members that are undefined are left out;
// NaN and the infinities, which JSON has no words for, go as texts.
const finiteOrText = (key, value) => (typeof value === 'number' && !Number.isFinite(value) ? String(value) : value);

function hasNonFinite(value) {
  if (typeof value === 'number') return !Number.isFinite(value);
  if (value === null || typeof value !== 'object') return false;
  for (const key in value) if (hasNonFinite(value[key])) return true;
  return false;
}

// The replacer only where a member needs it: JSON.stringify is several times faster without one.
const callArgs = (args) => JSON.stringify(args, hasNonFinite(args) ? finiteOrText : undefined);

// A moment of the page's clock, the one shape in which a moment crosses to the
// core (read there by CallArgs::moment): the instant in milliseconds and the
// local date (YYYYMMDD) and time (HHMM) it shows. The page's functions take a
// moment as a Date; `at` is that Date, and without one (undefined or null)
// there is no stamp: null. A Date that is no valid time gives null too;
// anything else is refused with a TypeError.
export function timeStamp(at) {
  if (at === undefined || at === null) return null;
  if (!(at instanceof Date)) throw new TypeError('A moment is passed as a Date.');
  const ms = at.getTime();
  if (!Number.isFinite(ms)) return null;
  return {
    ms,
    date: at.getFullYear() * 10000 + (at.getMonth() + 1) * 100 + at.getDate(),
    time: at.getHours() * 100 + at.getMinutes(),
  };
}

// The stamp of `at` (a Date), or of the present moment when there is none.
export const timeStampOrNow = (at) => timeStamp(at) ?? timeStamp(new Date());

// ---- Handles ------------------------------------------------------------------------

// What the core keeps for the page under a number (core/wasm/registry.hpp):
// an analysis, an undo step, a CSV table, a generated file, a file's buffer.
// A CoreHandle stands for one: it is released once (release(), or when the
// page lets go of it and it is collected), and using it afterwards throws an
// Error with the sentence `gone`. `free(number)` is the core's release.
const collected = new FinalizationRegistry(({ free, number }) => free(number));

export class CoreHandle {
  #number = 0;
  #free;
  #gone;

  constructor(number, free, gone) {
    this.#free = free;
    this.#gone = gone;
    this._adopt(number);
  }

  // The core's number for this object; 0 once released or handed over.
  get handle() {
    return this.#number;
  }

  // The number, for a call that uses the object; throws once it is released.
  _live() {
    if (!this.#number) throw new Error(this.#gone);
    return this.#number;
  }

  // Stands for `number` from now on (the object the core kept before is not released).
  _adopt(number) {
    collected.unregister(this);
    this.#number = number;
    if (number) collected.register(this, { free: this.#free, number }, this);
  }

  // The core took the object over: it is not released here.
  _forget() {
    this._adopt(0);
  }

  release() {
    const number = this.#number;
    if (!number) return;
    this._forget();
    this.#free(number);
  }
}

// ---- A file's bytes ---------------------------------------------------------------------

// A file's bytes in the core, in a buffer sized once from the file's length:
// each piece is written straight into it as it is read (the page keeps no
// copy), and an analysis takes the buffer over where it is (the binding
// analyzeText with its handle, through handOver), so the bytes are copied
// once. The core's memory may grow between two writes: its view is taken anew
// for each. Throws an Error with the core's sentence when there is no room
// for `size` bytes.
export class FileBytes extends CoreHandle {
  constructor(size) {
    const handle = core.bytesBegin(size);
    if (!handle) throw new Error(takeText());
    super(handle, (h) => core.bytesRelease(h), "The file's bytes were handed over already.");
    this.size = size;
    this.length = 0;  // bytes written so far
    this._at = core.bytesAt(handle) >>> 0;
  }

  // The file's bytes, written at once.
  static of(bytes) {
    const b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    const file = new FileBytes(b.length);
    file.write(b);
    return file.end();
  }

  // Writes the next piece, after those that write() wrote before; gives the
  // count of bytes taken.
  write(piece) {
    const take = this.writeAt(this.length, piece);
    this.length += take;
    return take;
  }

  // Writes `piece` at byte `at` of the file (for pieces read side by side);
  // what would run past the size is left out. Gives the count of bytes taken.
  writeAt(at, piece) {
    this._live();
    const take = Math.max(0, Math.min(piece.length, this.size - at));
    if (take > 0) core.HEAPU8.set(take < piece.length ? piece.subarray(0, take) : piece, this._at + at);
    return take;
  }

  // The end of the file: it holds `length` bytes (by default those write()
  // wrote); the rest of the buffer, when it was sized for more, is cut off.
  end(length = this.length) {
    this.length = Math.min(length, this.size);
    core.bytesEnd(this._live(), this.length);
    return this;
  }

  // The room for bytes [at, at + length) of the file (less what would run past
  // its size), for a reader that writes them where they belong; good until the
  // next call into the core.
  room(at, length) {
    this._live();
    const from = Math.min(Math.max(0, at), this.size);
    return core.HEAPU8.subarray(this._at + from, this._at + Math.min(this.size, from + Math.max(0, length)));
  }

  // A view of bytes [from, to) of the file, good until the next call into the core.
  view(from = 0, to = this.length) {
    const end = Math.min(Math.max(from, to), this.length);
    this._live();
    return core.HEAPU8.subarray(this._at + Math.min(from, end), this._at + end);
  }

  // The handle for the one call that takes the buffer over; the page holds it no more.
  take() {
    const handle = this._live();
    this._forget();
    return handle;
  }

  // `call(handle)`, the call that takes the buffer over; the buffer is given
  // back to the core when the call did not take it (it failed before).
  handOver(call) {
    const handle = this.take();
    try {
      return call(handle);
    } finally {
      core.bytesRelease(handle);
    }
  }
}
