#!/usr/bin/env bash
# Sets up the machine, builds the x86_64 program and runs it under Wine: scripts/run.sh [options]
# The program's log lines show on the terminal. Ctrl+C or SIGTERM asks the program to close, so
# that its quit sequence runs; one still running ten seconds later (or at a second Ctrl+C) is
# stopped. Nothing started here outlives the script: its virtual display and the prefix's Wine
# server end with it.
set -euo pipefail
# A shell started in the background ignores SIGINT, and bash cannot trap a signal ignored at its
# start: start again with the default handling, so that a plain SIGINT closes politely too.
if [ -z "${OV_RUN_SIGNALS_RESET:-}" ]; then
  OV_RUN_SIGNALS_RESET=1 exec env --default-signal=INT,TERM bash "$0" "$@"
fi
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
. scripts/locale.sh
bash scripts/setup.sh
bash scripts/build.sh x86_64 --target Ov
program=build/x86_64/src/Ov.exe
export WINEPREFIX=$here/build/wineprefix
wineserver=/usr/lib/wine/wineserver

xvfb="" program_pid="" watchdog="" close_requested=0 file_server=""
scratch=$(mktemp -d)
cleanup() {
  trap - INT TERM
  [ -z "$watchdog" ] || wait "$watchdog" 2>/dev/null || true
  [ -z "$program_pid" ] || kill -KILL -- -"$program_pid" 2>/dev/null || true
  [ -z "$file_server" ] || kill "$file_server" 2>/dev/null || true
  # The Wine server lingers a few seconds after its last program.
  timeout 15 "$wineserver" -w 2>/dev/null || "$wineserver" -k 2>/dev/null || true
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# Without a display of the user's, a virtual one on the first free display number.
if [ -z "${DISPLAY:-}" ]; then
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do
    [ -s "$scratch/display" ] && break
    sleep 0.1
  done
  [ -s "$scratch/display" ] || { echo "run.sh: the virtual display did not start" >&2; exit 1; }
  export DISPLAY=:$(head -n1 "$scratch/display")
fi

# In the background: asks every two seconds (a program still starting has no window to hear it),
# forces after ten.
close_politely() {
  for _ in 1 2 3 4 5; do
    kill -0 "$program_pid" 2>/dev/null || return 0
    scripts/wine-run taskkill /im Ov.exe >/dev/null 2>&1 || true
    sleep 2
  done
  kill -KILL -- -"$program_pid" 2>/dev/null || true
}

request_close() {
  if [ "$close_requested" = 0 ]; then
    close_requested=1
    echo "run.sh: asking the program to close" >&2
    close_politely &
    watchdog=$!
  else
    kill -KILL -- -"$program_pid" 2>/dev/null || true
  fi
}

# Unless OV_FILE_SERVERS=external: a file test server on 127.0.0.1:6112 with a small generated set
# (the first files of the start-up list), found through -devlocal; it stops on its own after an
# hour, or with this script. The build folder is registered as the installation in the prefix, so
# that the program updates itself rather than installing itself elsewhere.
extra=()
if [ "${OV_FILE_SERVERS:-}" != external ]; then
  /usr/bin/python3 tools/file_server.py startup build/x86_64/content/data/tables.json "$scratch/files" >/dev/null
  /usr/bin/python3 tools/file_server.py serve "$scratch/files" --listen 127.0.0.1:6112 --limit 3600 \
    2>"$scratch/file_server.log" &
  file_server=$!
  for _ in $(seq 100); do
    grep -q listening "$scratch/file_server.log" 2>/dev/null && break
    kill -0 "$file_server" 2>/dev/null || break
    sleep 0.1
  done
  if grep -q listening "$scratch/file_server.log" 2>/dev/null; then
    extra=(-devlocal)
  else
    echo "run.sh: no file test server on 127.0.0.1:6112 (port in use?): running without downloads" >&2
    extra=(-devnodownload)
  fi
  scripts/wine-run reg add 'HKLM\Software\Tallomer\Orvalis' /v Path /d "Z:${here//\//\\}\\build\\x86_64\\src\\Ov.exe" /f \
    >/dev/null 2>&1 || true
fi

# In a session of its own, so that a Ctrl+C on the terminal reaches this script only.
OV_LOG_STDERR=1 setsid -w scripts/wine-run "$program" "$@" "${extra[@]}" &
program_pid=$!
trap request_close INT TERM
code=0
while :; do
  if wait "$program_pid"; then code=0; else code=$?; fi
  # A signal ends the wait early; the program is then still there.
  kill -0 "$program_pid" 2>/dev/null || break
done
exit "$code"
