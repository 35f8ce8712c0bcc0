#!/usr/bin/env bash
# Builds and runs every test: C++ (ctest, plain and under ASan/UBSan), the page
# modules in node, the screens in Chromium, and the shell in a real window.
# Ends with one line of counts: "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh || { echo "setup failed"; echo "0 passed, 1 failed"; exit 1; }
bash scripts/build.sh || { echo "build failed"; echo "0 passed, 1 failed"; exit 1; }

PASSED=0
FAILED=0
SKIPPED=0
LOG=$(mktemp)
trap 'rm -f "$LOG"' EXIT

# Adds the counts of a ctest run (from its summary line) to the totals; ctest
# counts a skipped test among the passed ones, this script does not.
count_ctest() {
  local line total failed skipped
  line=$(grep -E "tests passed, [0-9]+ tests? failed out of [0-9]+" "$LOG" | tail -1)
  if [ -z "$line" ]; then FAILED=$((FAILED + 1)); return; fi
  failed=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$line")
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
  skipped=$(grep -cE "^[[:space:]]*[0-9]+ - .* \(Skipped\)$" "$LOG")
  PASSED=$((PASSED + total - failed - skipped))
  FAILED=$((FAILED + failed))
  SKIPPED=$((SKIPPED + skipped))
}

# Adds the counts of a node test run (TAP summary) to the totals; a run
# that exits non-zero without a failing test still counts as one failure.
count_node() {
  local status=$1 pass fail skipped
  pass=$(grep -E "^# pass [0-9]+" "$LOG" | tail -1 | awk '{print $3}')
  fail=$(grep -E "^# fail [0-9]+" "$LOG" | tail -1 | awk '{print $3}')
  skipped=$(grep -E "^# skipped [0-9]+" "$LOG" | tail -1 | awk '{print $3}')
  pass=${pass:-0}
  fail=${fail:-0}
  SKIPPED=$((SKIPPED + ${skipped:-0}))
  if [ "$status" -ne 0 ] && [ "$fail" -eq 0 ]; then fail=1; fi
  PASSED=$((PASSED + pass))
  FAILED=$((FAILED + fail))
}

run_ctest() {
  echo "== $1"
  ctest --test-dir "$2" --output-on-failure -j "$(nproc)" 2>&1 | tee "$LOG" | grep -vE "^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed" || true
  count_ctest
}

run_node() {
  local name=$1
  shift
  echo "== $name"
  "$@" >"$LOG" 2>&1
  local status=$?
  # Each failing test, a suite's subtests among them, with its details (the
  # block indented under its "not ok", blank lines of a message included), then the counts.
  awk '/^ *not ok/ {depth = match($0, /[^ ]/); show = 1; print; next}
       show && ($0 ~ /^ *$/ || match($0, /[^ ]/) > depth) {print; next}
       {show = 0}' "$LOG" | head -300
  grep -E "^# (pass|fail|skipped)" "$LOG"
  count_node "$status"
}

run_ctest "C++ tests" build/native

echo "== C++ tests under AddressSanitizer and UndefinedBehaviorSanitizer (build)"
if [ ! -f build/asan/CMakeCache.txt ]; then
  cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLMERE_SANITIZE=ON >/dev/null
fi
if ninja -C build/asan --quiet core/core_tests; then
  run_ctest "C++ tests under sanitizers" build/asan
else
  FAILED=$((FAILED + 1))
fi

# The libFuzzer targets (clang only): every fuzz_* binary the fuzz build makes
# runs FUZZ_RUNS inputs with a fixed seed, from its seeds in
# core/fuzz/seeds/<binary>/ (an empty corpus when it has none), all at once.
# A broken property or a sanitizer report fails the target; the input that
# did it is kept under build/fuzz/crashes/. A target whose inputs are slow
# (the large-input analysis) stops at FUZZ_SECONDS, so the step stays short.
FUZZ_RUNS=${FUZZ_RUNS:-2000}
FUZZ_SECONDS=${FUZZ_SECONDS:-90}
echo "== fuzz targets (libFuzzer, $FUZZ_RUNS inputs each)"
if ! command -v clang++ >/dev/null; then
  echo "clang++ not found: fuzz targets not run"
else
  if [ ! -f build/fuzz/CMakeCache.txt ]; then
    CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMERE_FUZZ=ON \
      -DQUILLMERE_BUILD_SHELL=OFF -DQUILLMERE_BUILD_BENCH=OFF >/dev/null
  fi
  if ninja -C build/fuzz --quiet fuzz_targets; then
    FUZZ_WORK=$(mktemp -d)
    mkdir -p build/fuzz/crashes
    for bin in build/fuzz/core/fuzz/fuzz_*; do
      [ -f "$bin" ] && [ -x "$bin" ] || continue
      name=$(basename "$bin")
      seeds=()
      [ -d "core/fuzz/seeds/$name" ] && seeds=("core/fuzz/seeds/$name")
      mkdir "$FUZZ_WORK/$name"
      # The first folder takes the new inputs, so the seeds in the tree stay as they are.
      "$bin" -runs="$FUZZ_RUNS" -max_total_time="$FUZZ_SECONDS" -seed=1 -timeout=60 -artifact_prefix="build/fuzz/crashes/$name-" \
        "$FUZZ_WORK/$name" "${seeds[@]}" >"$FUZZ_WORK/$name.log" 2>&1 &
      echo "$! $name" >>"$FUZZ_WORK/jobs"
    done
    while read -r pid name; do
      if wait "$pid"; then
        echo "ok $name"
        PASSED=$((PASSED + 1))
      else
        echo "not ok $name"
        grep -E "property failed|ERROR:|SUMMARY:|Test unit written" "$FUZZ_WORK/$name.log" | head -20
        FAILED=$((FAILED + 1))
      fi
    done < <(cat "$FUZZ_WORK/jobs" 2>/dev/null)
    rm -rf "$FUZZ_WORK"
  else
    FAILED=$((FAILED + 1))
  fi
fi

echo "== import circles among the page's modules"
if node scripts/import-circles.mjs; then PASSED=$((PASSED + 1)); else FAILED=$((FAILED + 1)); fi
echo "== include circles among the core's files (a .cpp with its .hpp as one unit)"
if node scripts/include-circles.mjs; then PASSED=$((PASSED + 1)); else FAILED=$((FAILED + 1)); fi
echo "== the page's layers: screens import no other screen, nothing below a screen imports one"
if node scripts/import-layers.mjs; then PASSED=$((PASSED + 1)); else FAILED=$((FAILED + 1)); fi
echo "== ESLint over the page, the tests, the benchmarks, the scripts and the shell's scripts"
if node_modules/.bin/eslint --max-warnings 0 .; then PASSED=$((PASSED + 1)); else FAILED=$((FAILED + 1)); fi
echo "== C++ formatting as .clang-format says (clang-format, check mode)"
if node scripts/format-check.mjs; then PASSED=$((PASSED + 1)); else FAILED=$((FAILED + 1)); fi
TESTS_PAGE=$(ls tests/page/*.test.mjs 2>/dev/null)
[ -n "$TESTS_PAGE" ] && run_node "page modules (node)" node --test --test-reporter=tap $TESTS_PAGE
TESTS_E2E=$(ls tests/e2e/*.test.mjs 2>/dev/null)
[ -n "$TESTS_E2E" ] && run_node "screens (Chromium)" node --test --test-concurrency=2 --test-reporter=tap $TESTS_E2E
TESTS_SLOW=$(ls tests/e2e-slow/*.test.mjs 2>/dev/null)
[ -n "$TESTS_SLOW" ] && run_node "large files (Chromium, slow)" node --test --test-concurrency=1 --test-reporter=tap $TESTS_SLOW
if [ -f scripts/test-shell.sh ]; then
  run_node "shell in a real window (Xvfb)" bash scripts/test-shell.sh build/native
fi

echo
[ "$SKIPPED" -gt 0 ] && echo "$SKIPPED skipped (not counted as passed)"
echo "$PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ]
