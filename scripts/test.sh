#!/usr/bin/env bash
# Sets up the machine, builds both targets and runs every test of the x86_64 build under Wine.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
. scripts/locale.sh
# One run at a time in a checkout: a run starts and, at its end, kills the Wine sessions of the
# checkout's test prefixes, which would end another run's programs midway.
run_lock=$here/build/test-run.pid
mkdir -p "$here/build"
if ! (set -o noclobber; echo $$ >"$run_lock") 2>/dev/null; then
  other=$(cat "$run_lock" 2>/dev/null || true)
  if [ -n "$other" ] && [ "$other" != $$ ] && kill -0 "$other" 2>/dev/null; then
    echo "test.sh: another test run (process $other) is using this checkout's test prefixes; wait for it to end" >&2
    exit 1
  fi
  echo $$ >"$run_lock"  # left by a run that was killed
fi
trap 'rm -f "$run_lock"' EXIT
# The build outputs (programs, libraries) that the tests ctest would pick with these arguments
# name on their command lines, as the build's own target paths.
outputs_of_tests() {
  local dir=$1; shift
  (cd "$dir" && ctest -N --show-only=json-v1 "$@") | /usr/bin/python3 -c '
import json, os, sys
root = os.path.realpath(sys.argv[1])
seen = set()
for test in json.load(sys.stdin).get("tests", []):
    for arg in test.get("command", []):
        path = os.path.realpath(arg)
        if path.startswith(root + os.sep) and path not in seen:
            seen.add(path)
            print(os.path.relpath(path, root))
' "$dir" | while IFS= read -r out; do
    ninja -C "$dir" -t query "$out" >/dev/null 2>&1 && printf '%s\n' "$out"
  done
}

# OV_TEST_NO_BUILD=1: run the tests of the builds as they stand (after building just the
# targets one is working on), without setting up or building everything first.
selected=0
for arg in "$@"; do
  case "$arg" in -R|-L|-I|--tests-regex|--label-regex|-R*|-L*) selected=1 ;; esac
done
if [ "${OV_TEST_NO_BUILD:-}" != 1 ]; then
  bash scripts/setup.sh
  . scripts/locale.sh  # again: the packages may have brought the locale sources

  if [ "$selected" = 1 ] && [ -f build/x86_64/build.ninja ]; then
    # Some of the tests: only the programs they run (and what those are built from).
    for dir in build/x86_64 build/host; do
      [ -f "$dir/build.ninja" ] || continue
      mapfile -t needed < <(outputs_of_tests "$dir" "$@")
      [ ${#needed[@]} -eq 0 ] || cmake --build "$dir" -j "$(nproc)" --target "${needed[@]}"
    done
  else
    # The 32-bit build cannot run here: it builds what ships and the libraries beside it, not the
    # test programs.
    bash scripts/build.sh i686 --shipping
    bash scripts/build.sh x86_64
    # Host-native build of the portable libraries (clang): unit tests under sanitizers, bounded fuzzing.
    [ -f build/host/build.ninja ] || CC=clang-14 CXX=clang++-14 cmake -S tests/Host -B build/host -G Ninja >/dev/null
    cmake --build build/host -j "$(nproc)"
  fi
fi

# Files the programs make are those of a plain user's umask (tools/ov_run_check.py checks Ov.dat's mode).
umask 022
# The tests' own prefix: scripts/run.sh's (build/wineprefix) and its data folder stay untouched.
export WINEPREFIX=$here/build/test-prefix
# The programs draw through Mesa, whose shader cache on disk would live in the home folder and
# runs a thread at the lowest priority that the program's exit waits for: on a busy machine that
# wait passed the second the Wine server grants an ending process, which then killed the program
# after a clean end (status -9).
export MESA_SHADER_CACHE_DISABLE=true
# Sound goes nowhere: the system's ALSA configuration, then the tests' own default device.
export ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:$here/scripts/alsa-null.conf

# What a person's runs keep (the archive beside the program, the data folder of run.sh's prefix):
# the tests must leave it as it is.
runs_files() {
  find build/x86_64/src/Ov.dat build/wineprefix/drive_c/users -maxdepth 4 -type f \
    \( -name Ov.dat -o -path '*/Documents/*' \) -exec md5sum {} + 2>/dev/null | sort || true
}
runs_before=$(runs_files)

# Virtual displays for tests that open windows or a Direct3D device, each with its Wine session.
# A display must be up before the first Wine process of its prefix: the Wine session that process
# starts serves every later test, and one started without a display can open no window at all.
# The first display and build/test-prefix serve most tests; tests that take keys, clicks or the
# focus each take a display slot (CTest resource "display"): a display and prefix of their own
# for as long as they run (scripts/display-slot).
scratch=$(mktemp -d)
slots=${OV_TEST_DISPLAY_SLOTS:-3}
pids=()
cleanup() {
  for prefix in "$WINEPREFIX" "${slot_prefixes[@]}"; do
    WINEPREFIX=$prefix /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  done
  kill "${pids[@]}" >/dev/null 2>&1 || true
  for ns in "${slot_networks[@]}"; do
    ip netns del "$ns" >/dev/null 2>&1 || true
  done
  rm -rf "$scratch"
  rm -f "$run_lock"
}
slot_prefixes=()
slot_networks=()
trap cleanup EXIT
# start_display NAME: an Xvfb display whose number goes to $scratch/NAME.
start_display() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/$1" >/dev/null 2>&1 &
  pids+=($!)
}
# start_session NAME PREFIX [NETWORK]: the Wine session of PREFIX on display NAME, kept for the
# whole run, in the network namespace NETWORK when given (Wine's server makes the programs' sockets).
# One Windows program waits (on a pipe nobody writes) for the whole run, so the Wine session and
# its system processes live as long as the run, and the desktop process starts here: started by a
# test's program, any of them would hold that test's output pipe open until the session ends, and
# CTest or a check waiting for the output would wait for them until its timeout.
start_session() (
  for _ in $(seq 100); do
    [ -s "$scratch/$1" ] && break
    sleep 0.1
  done
  export DISPLAY=:$(head -n1 "$scratch/$1") WINEPREFIX=$2
  local in=()
  [ -z "${3:-}" ] || in=(ip netns exec "$3")
  /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true   # no session left from a run without the display
  "${in[@]}" scripts/wine-run cmd /c exit >/dev/null 2>&1 || true   # create the prefix before tests start
  mkfifo "$scratch/$1.keep"
  exec 9<>"$scratch/$1.keep"
  "${in[@]}" scripts/wine-run cmd /c "set /p wait=" <&9 >/dev/null 2>&1 &
  exec 9>&-
  "${in[@]}" scripts/wine-run rundll32.exe user32.dll,GetDesktopWindow >/dev/null 2>&1 || true
)
start_display main
mkdir -p "$scratch/slots"
spec='{"version": {"major": 1, "minor": 0}, "local": [{"display": ['
# Where the machine allows it, each slot is also a network namespace with only a loopback device:
# the loopback servers of slot tests (here and in other checkouts) then do not meet on their fixed
# ports, and those tests take no turns (tests/CMakeLists.txt asks the same question).
for slot in $(seq "$slots"); do
  start_display "slot$slot"
  slot_prefixes+=("$here/build/test-prefix-slot$slot")
  ns=ov$$slot$slot
  if ip netns add "$ns" >/dev/null 2>&1; then
    slot_networks+=("$ns")
    # Made is not yet entered: in a chroot "ip netns exec" fails at its mount of /.
    if ! ip netns exec "$ns" ip link set lo up >/dev/null 2>&1; then
      [ "$slot" != 1 ] || echo "test.sh: network namespaces cannot be entered here; the slots share the loopback" >&2
      ns=
    fi
  else
    ns=
  fi
  slot_network[$slot]=$ns
  spec+="$([ "$slot" = 1 ] || echo ,){\"id\": \"$slot\", \"slots\": 1}"
done
spec+=']}]}'
echo "$spec" >"$scratch/resources.json"
start_session main "$WINEPREFIX" &
waits=($!)
for slot in $(seq "$slots"); do
  start_session "slot$slot" "${slot_prefixes[$((slot - 1))]}" "${slot_network[$slot]}" &
  waits+=($!)
done
wait "${waits[@]}"
export DISPLAY=:$(head -n1 "$scratch/main")
for slot in $(seq "$slots"); do
  echo ":$(head -n1 "$scratch/slot$slot") ${slot_prefixes[$((slot - 1))]} ${slot_network[$slot]}" >"$scratch/slots/$slot"
done
export OV_DISPLAY_SLOTS=$scratch/slots

# Runs one build's tests. A test that fails is run once more, alone, after the others: a
# machine-wide stall of a busy CI host should not refuse a run, but each such test is named
# (its first output stays above) and one that fails again fails the run.
run_tests() {
  local dir=$1; shift
  (cd "$dir" && ctest --output-on-failure -j "$(nproc)" --resource-spec-file "$scratch/resources.json" "$@") && return 0
  local failed
  failed=$(cut -d: -f2 "$dir/Testing/Temporary/LastTestsFailed.log" 2>/dev/null | tr '\n' ' ')
  echo "Running the failed tests once more, one at a time: $failed" >&2
  (cd "$dir" && ctest --output-on-failure --resource-spec-file "$scratch/resources.json" --rerun-failed "$@") || return 1
  echo "FLAKY: failed, then passed when run again: $failed" >&2
}

code=0
[ ! -d build/host ] || run_tests build/host "$@" || code=$?
run_tests build/x86_64 "$@" || code=$?
if [ "$(runs_files)" != "$runs_before" ]; then
  echo "The tests changed files of scripts/run.sh's runs (build/x86_64/src/Ov.dat, build/wineprefix)" >&2
  code=1
fi
exit "$code"
