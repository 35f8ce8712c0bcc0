// Loads the core's WebAssembly module once, in the browser and in node alike,
// and moves text in and out of it in one block copy each way.
import createCoreModule from './wasm/quillmere-core.mjs';

const isNode = typeof process === 'object' && !!process.versions?.node;

async function moduleOptions() {
  if (!isNode) return {};
  // The module is built for the web; under node it gets its bytes handed in.
  const { readFile } = await import('node:fs/promises');
  return { wasmBinary: await readFile(new URL('./wasm/quillmere-core.wasm', import.meta.url)) };
}

export const core = await createCoreModule(await moduleOptions());

const encoder = new TextEncoder();
// ignoreBOM: a leading U+FEFF is text here (a file may begin with one), never a marker to drop.
const utf16 = new TextDecoder('utf-16le', { ignoreBOM: true });

// Copies `str` into wasm memory as UTF-8; the caller frees the pointer.
function putText(str) {
  const max = str.length * 3 + 1;
  const ptr = core._malloc(max) >>> 0;  // addresses above 2 GiB come back negative
  const { written } = encoder.encodeInto(str, core.HEAPU8.subarray(ptr, ptr + max));
  return [ptr, written];
}

// Runs fn(ptr, byteLength) with `str` in wasm memory, then frees it.
export function withText(str, fn) {
  const [ptr, len] = putText(String(str ?? ''));
  try {
    return fn(ptr, len);
  } finally {
    core._free(ptr);
  }
}

// Reads the core's current out-text (set by the call just made) as a JS string.
export function takeText(length = core.textOutLength()) {
  const ptr = core.textOutPtr();
  const text = utf16.decode(core.HEAPU8.subarray(ptr, ptr + length * 2));
  if (length > 65536) core.clearTextOut();
  return text;
}

// Large texts: streams a JS string into the core's text builder in chunks of
// UTF-8 (decoded there), so that no copy of the whole text exists twice in
// wasm memory. The next builder call (analysis, split, CSV read) takes it.
const CHUNK_UNITS = 1 << 22;  // code units per chunk: at most 12 MiB of UTF-8
const CHUNK_BYTES = 1 << 24;

export function sendText(text) {
  const str = String(text ?? '');
  core.textBegin(str.length, false);
  let at = 0;
  do {
    let end = Math.min(str.length, at + CHUNK_UNITS);
    const hi = str.charCodeAt(end - 1);
    if (end < str.length && hi >= 0xd800 && hi <= 0xdbff) end -= 1;  // keep surrogate pairs whole
    const max = (end - at) * 3;
    const ptr = core.textStage(max);
    const { written } = encoder.encodeInto(str.substring(at, end), core.HEAPU8.subarray(ptr, ptr + max));
    core.textPush(written, end >= str.length);
    at = end;
  } while (at < str.length);
}

// The same for a file's bytes: lenient UTF-8, one leading byte-order mark dropped.
export function sendBytes(input) {
  const bytes = input instanceof Uint8Array ? input : new Uint8Array(input);
  core.textBegin(bytes.length, true);
  let at = 0;
  do {
    const end = Math.min(bytes.length, at + CHUNK_BYTES);
    const ptr = core.textStage(end - at);
    core.HEAPU8.set(bytes.subarray(at, end), ptr);
    core.textPush(end - at, end >= bytes.length);
    at = end;
  } while (at < bytes.length);
}
