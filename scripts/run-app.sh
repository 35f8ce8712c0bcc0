#!/usr/bin/env bash
# Installs what the build needs, builds everything and starts the desktop program.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run-app: no display (\$DISPLAY and \$WAYLAND_DISPLAY are empty); start it from a desktop session." >&2
  exit 1
fi
bash scripts/setup.sh
bash scripts/build.sh
exec build/native/shell/ach-quillmere
