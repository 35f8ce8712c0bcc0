// Fetches and compiles the core's WebAssembly once. The page's index.html
// starts it from a script of its own in the document's head (the compile
// promise on window.quillmereCoreCompile), so that the engine compiles the core
// while the page is laid out and painted and its modules are fetched; this
// module takes that compile over, or starts one where the page did not. The
// loader (wasm-loader.js) instantiates what it compiled. Under node (the
// page's tests) the bytes are read from disk.
const isNode = typeof process === 'object' && !!process.versions?.node;
const wasmUrl = new URL('./wasm/quillmere-core.wasm', import.meta.url);

async function compileFromDisk() {
  const { readFile } = await import('node:fs/promises');
  return WebAssembly.compile(await readFile(wasmUrl));
}

// For a server that does not give the module as application/wasm (the engine
// then refuses to compile it while it arrives): compiled from its bytes.
async function compileFromBytes() {
  const answer = await fetch(wasmUrl, { credentials: 'same-origin' });
  if (!answer.ok) throw new Error(`The core's WebAssembly could not be loaded (${answer.status}).`);
  return WebAssembly.compile(await answer.arrayBuffer());
}

// Compiles while the bytes arrive where the engine can: the compile the page
// started, else one started here.
function compileFetched() {
  const started = globalThis.quillmereCoreCompile
    ?? WebAssembly.compileStreaming(fetch(wasmUrl, { credentials: 'same-origin' }));
  return started.catch(compileFromBytes);
}

// The compiled module (a WebAssembly.Module), or the reason it failed.
export const compiledCore = isNode ? compileFromDisk() : compileFetched();
// Until the loader awaits it, a failure is not yet handled; the loader reports it.
compiledCore.catch(() => {});
