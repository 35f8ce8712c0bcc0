#!/usr/bin/env bash
# Builds the core to WebAssembly (build/wasm/out/quillmere-core.{mjs,wasm}) and
# links it into the page root as src/core/wasm.
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH=/usr/share/nodejs   # Debian's emcc optimiser needs Debian's acorn
mkdir -p build
exec 9>build/wasm.lock
flock 9
if [ ! -f build/wasm/CMakeCache.txt ]; then
  emcmake cmake -S core -B build/wasm -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
ninja -C build/wasm --quiet 2>&1 || ninja -C build/wasm
ln -sfn ../../build/wasm/out src/core/wasm
