#!/usr/bin/env bash
# Builds everything: the core to WebAssembly for the page, then the native
# core, tests, benchmarks and the desktop shell (which embeds the page) in build/native.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-wasm.sh
if [ ! -f build/native/CMakeCache.txt ]; then
  cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
ninja -C build/native --quiet
