// Fetches and compiles the core's WebAssembly once, from the moment this
// module is first evaluated. The page's index.html loads it as a script of its
// own ahead of the page's modules, so that the engine compiles the core while
// the rest of the module graph is still being fetched and evaluated; the
// loader (wasm-loader.js) imports the same module instance and instantiates
// what it compiled. Under node (the page's tests) the bytes are read from disk.
const isNode = typeof process === 'object' && !!process.versions?.node;
const wasmUrl = new URL('./wasm/quillmere-core.wasm', import.meta.url);

async function compileFromDisk() {
  const { readFile } = await import('node:fs/promises');
  return WebAssembly.compile(await readFile(wasmUrl));
}

// Compiles while the bytes arrive where the engine can; a server that does
// not give the module as application/wasm gets it compiled from its bytes.
async function compileFetched() {
  const response = fetch(wasmUrl, { credentials: 'same-origin' });
  try {
    return await WebAssembly.compileStreaming(response);
  } catch {
    const answer = await fetch(wasmUrl, { credentials: 'same-origin' });
    if (!answer.ok) throw new Error(`The core's WebAssembly could not be loaded (${answer.status}).`);
    return WebAssembly.compile(await answer.arrayBuffer());
  }
}

// The compiled module (a WebAssembly.Module), or the reason it failed.
export const compiledCore = isNode ? compileFromDisk() : compileFetched();
// Until the loader awaits it, a failure is not yet handled; the loader reports it.
compiledCore.catch(() => {});
