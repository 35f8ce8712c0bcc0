#!/usr/bin/env bash
# Builds the core (native and wasm), generates the benchmark files under
# build/benchdata (10 k, 100 k and 2.2 M records, the last about 200 MiB, and a
# badly broken one) and prints the benchmark report, then times `quillmere check` beside
# the analysis in process. `--quick` skips the 200 MiB file.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build-wasm.sh
if [ ! -f build/native/CMakeCache.txt ]; then
  cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
ninja -C build/native --quiet bench/core_bench cli/quillmere
node bench/run.mjs build/native/bench/core_bench build/benchdata "$@"
# The command-line program's check beside the analysis in process, taking turns.
for f in build/benchdata/broken-100k.ach build/benchdata/valid-2200k.ach; do
  if [ -f "$f" ]; then
    echo
    build/native/bench/core_bench cli build/native/cli/quillmere "$f" 5
  fi
done
