#!/usr/bin/env bash
# Sets up the machine, builds both targets and runs every test of the x86_64 build under Wine.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/setup.sh

bash scripts/build.sh i686
bash scripts/build.sh x86_64

export WINEPREFIX=$here/build/wineprefix

# A virtual display for tests that open windows or a Direct3D device.
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb" >/dev/null 2>&1 || true
}
trap cleanup EXIT
export DISPLAY=$display
# Tests that open windows need the display up before they start.
for _ in $(seq 100); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.1
done
# Creates the prefix before tests start. Wine's desktop takes the display of the process that
# starts it, so this runs on the test display: a desktop without one would refuse test windows.
scripts/wine-run cmd /c exit >/dev/null 2>&1 || true

cd build/x86_64
ctest --output-on-failure -j "$(nproc)" "$@"
