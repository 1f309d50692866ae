#!/usr/bin/env bash
# Sets up the machine, builds the x86_64 program and runs Ov.exe under Wine: scripts/run.sh [options]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/setup.sh
bash scripts/build.sh x86_64
if [ -z "${DISPLAY:-}" ]; then
  Xvfb :77 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  export DISPLAY=:77
fi
export WINEPREFIX=$here/build/wineprefix
scripts/wine-run build/x86_64/Ov.exe "$@"
