#!/usr/bin/env bash
# Sets up the machine, builds both targets and runs every test of the x86_64 build under Wine.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/setup.sh

bash scripts/build.sh i686
bash scripts/build.sh x86_64
# Host-native build of the portable libraries (clang): unit tests under sanitizers, bounded fuzzing.
[ -f build/host/build.ninja ] || CC=clang-14 CXX=clang++-14 cmake -S tests/Host -B build/host -G Ninja >/dev/null
cmake --build build/host -j "$(nproc)"

export WINEPREFIX=$here/build/wineprefix

# A virtual display for tests that open windows or a Direct3D device. It must be up before
# the first Wine process: the Wine session that process starts serves every later test, and
# one started without a display can open no window at all.
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb" >/dev/null 2>&1 || true
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do
  [ -S "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.1
done
/usr/lib/wine/wineserver -k >/dev/null 2>&1 || true   # no session left from a run without the display
scripts/wine-run cmd /c exit >/dev/null 2>&1 || true   # create the prefix before tests start

(cd build/host && ctest --output-on-failure -j "$(nproc)" "$@")
cd build/x86_64
ctest --output-on-failure -j "$(nproc)" "$@"
