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
const utf16 = new TextDecoder('utf-16le');

// Copies `str` into wasm memory as UTF-8; the caller frees the pointer.
function putText(str) {
  const max = str.length * 3 + 1;
  const ptr = core._malloc(max);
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

// Runs fn(ptr, byteLength) with the bytes of a Uint8Array in wasm memory.
export function withBytes(bytes, fn) {
  const ptr = core._malloc(bytes.length + 1);
  core.HEAPU8.set(bytes, ptr);
  try {
    return fn(ptr, bytes.length);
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

// Decodes a file's bytes as the viewer reads files: lenient UTF-8, one BOM dropped.
export function decodeFileBytes(bytes) {
  const length = withBytes(bytes, (ptr, len) => core.decodeFileBytes(ptr, len));
  return takeText(length);
}
