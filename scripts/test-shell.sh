#!/usr/bin/env bash
# Runs the shell's real-window test: the built executable under Xvfb, driven
# through WebKitWebDriver. Usage: scripts/test-shell.sh [native build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/native}"
exe="$build/shell/ach-quillmere"
if [ ! -x "$exe" ]; then
  echo "test-shell: no executable at $exe (build first: bash scripts/build.sh)" >&2
  exit 1
fi
mkdir -p test-artifacts
export QUILLMERE_SHELL_EXE="$PWD/$exe"
# -a picks a free display; 24-bit colour for a faithful screenshot.
exec xvfb-run -a -s "-screen 0 1600x1000x24" \
  node --test --test-concurrency=1 --test-reporter=tap shell/tests/window.test.mjs shell/tests/save-road.test.mjs \
  shell/tests/vault-persist.test.mjs shell/tests/wizard-save.test.mjs shell/tests/projects-road.test.mjs \
  shell/tests/bridge-origin.test.mjs shell/tests/open-road.test.mjs
