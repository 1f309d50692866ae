#!/usr/bin/env bash
# Sets up the machine, builds the x86_64 program and runs it under Wine: scripts/run.sh [options]
# (scripts/run.sh --help lists the options). The program's warnings and errors show on the
# terminal (every log line with OV_LOG_STDERR=all). Ctrl+C, SIGTERM or SIGHUP asks the program
# to close, so that its quit sequence runs; one still running ten seconds later (or at a second
# Ctrl+C) is stopped. Nothing started here outlives the script: its virtual display, its file
# test server and the prefix's Wine server end with it.
set -euo pipefail
# A shell started in the background ignores SIGINT, and bash cannot trap a signal ignored at its
# start: start again with the default handling, so that a plain SIGINT closes politely too.
if [ -z "${OV_RUN_SIGNALS_RESET:-}" ]; then
  OV_RUN_SIGNALS_RESET=1 exec env --default-signal=INT,TERM,HUP bash "$0" "$@"
fi
# Relative paths among the options name files of the folder the command was given in.
started_in=$PWD
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

# Messages of this script; a terminal that has gone away must not end it.
say() { echo "run.sh: $*" >&2 2>/dev/null || true; }

usage() {
  cat <<'EOF'
Usage: bash scripts/run.sh [options]
Sets up the machine (first time: a few minutes), builds build/x86_64/src/Ov.exe (first time:
several minutes), starts a file test server and runs the program under Wine in the prefix
build/wineprefix (made on the first run: a minute or two). Without DISPLAY a virtual display is
started. Options go to the program: "-name value", "-name=value" or "/name"; names are matched
without regard to case; "@file" reads more options from a UTF-16 file with the byte-order mark
FF FE. Relative paths in @file, -devtrace, -devrecord, -devplayback, -devshot and -devsoundwav
name files of the current folder.

bash scripts/run.sh --import-models: builds what it needs and imports the generated model catalogue
(written into build/catalogue) into the program's archive, in the run's prefix; then say the
turning arm's and the skinned strip's ids to -devmodel.

-repair checks every file of the data archive (Ov.dat) as it opens; the log names the damaged ones
it drops and says how they come back.

--content test shows the test content's numbered texts ("#171") and numbered UI art instead of the English texts and drawn art.

Environment: OV_LOG_STDERR=all shows every log line (default: warnings and errors);
OV_FILE_SERVERS=external uses the real file servers instead of the test server (their domain:
-devfiledomain NAME); OV_AUTH_SERVERS=external starts no loopback authentication and game servers.

EOF
  # Straight from the option tables and their comments, so that the list cannot fall behind them.
  if [ -x /usr/bin/python3 ]; then
    /usr/bin/python3 tools/options_text.py help
  else
    echo "The options' list needs Python 3: bash scripts/setup.sh installs it with what the build needs."
  fi
}

# --content test|play (play unless named): the texts the string files hold and the UI art; "test"
# shows every text as its number and the art's numbered pattern, as the checks read them.
content=play
kept=()
while [ $# -gt 0 ]; do
  case "$1" in
    --content)
      case "${2:-}" in test|play) content=$2 ;; *) say "--content takes test or play"; exit 2 ;; esac
      shift 2 ;;
    --content=*)
      content=${1#--content=}
      case "$content" in test|play) ;; *) say "--content takes test or play"; exit 2 ;; esac
      shift ;;
    *) kept+=("$1"); shift ;;
  esac
done
set -- "${kept[@]}"

import_models=0
for arg in "$@"; do
  case "$arg" in
    --help|-help|-h) usage; exit 0 ;;
    --import-models) import_models=1 ;;
  esac
done
if [ "$import_models" = 1 ] && [ $# -ne 1 ]; then
  say "--import-models takes no other options"
  exit 2
fi

# A Windows path for the program: relative paths from the folder the command was given in.
windows_path() {
  local path=$1
  case "$path" in
    [A-Za-z]:*|\\*) printf '%s' "$path"; return ;;
    /*) ;;
    *) path=$started_in/$path ;;
  esac
  printf 'Z:%s' "${path//\//\\}"
}
user_args=()
awaiting_path=0
for arg in "$@"; do
  if [ "$awaiting_path" = 1 ]; then
    user_args+=("$(windows_path "$arg")"); awaiting_path=0; continue
  fi
  lower=${arg,,}
  case "$lower" in
    [-/]devtrace|[-/]devrecord|[-/]devplayback|[-/]devshot|[-/]devsoundwav)
      user_args+=("$arg"); awaiting_path=1 ;;
    [-/]devtrace[=:]*|[-/]devrecord[=:]*|[-/]devplayback[=:]*|[-/]devshot[=:]*|[-/]devsoundwav[=:]*)
      name=${arg%%[=:]*}; value=${arg#*[=:]}
      user_args+=("$name=$(windows_path "$value")") ;;
    @*) user_args+=("@$(windows_path "${arg#@}")") ;;
    *) user_args+=("$arg") ;;
  esac
done

# One run at a time: a second would share the first's Wine prefix and archive. The program's own
# single-instance guard looks for the first copy's window, which does not exist yet (no game
# window is drawn), so it would wait a minute and then take over once the first has ended. The
# lock's descriptor is closed for everything started below, so that nothing outlives it holding it.
mkdir -p build
exec 9>build/run.lock
if ! flock -n 9; then
  say "another scripts/run.sh of this checkout is running the program (build/wineprefix); close it first"
  exit 1
fi

# What the program and its Wine server create (Ov.dat, Ov.tmp, the prefix's files) is the user's to
# write, others' to read: a shell's umask of 002 or 000 would let the group write them too.
umask 022

# Until the program runs, Ctrl+C (or SIGTERM, SIGHUP) stops here, once the step under way has ended.
stop_early() {
  say "stopped"
  exit "$1"
}
trap 'stop_early 130' INT
trap 'stop_early 143' TERM
trap 'stop_early 129' HUP

. scripts/locale.sh
say "checking the packages the build needs (the first time they are installed: several minutes)"
bash scripts/setup.sh 9>&-
. scripts/locale.sh  # again: the packages may have brought the locale sources
say "building build/x86_64/src/Ov.exe (the first build takes several minutes)"
bash scripts/build.sh x86_64 --target Ov 9>&-
bash scripts/build.sh x86_64 --target ov_archive_tool 9>&-
loopback=0
[ "${OV_AUTH_SERVERS:-}" = external ] || [ "${OV_FILE_SERVERS:-}" = external ] || loopback=1
[ "$loopback" = 0 ] || bash scripts/build.sh x86_64 --target ov_PortalStandIn 9>&-
# The client's own bloat of the generated map, which the loopback servers' map files carry.
[ "$loopback" = 0 ] || bash scripts/build.sh x86_64 --target ov_map_tool 9>&-
program=build/x86_64/src/Ov.exe
export WINEPREFIX=$here/build/wineprefix
# Without a sound card ALSA has no default device: Wine's sound driver would print a screenful
# of ALSA errors at start and the program would find no device. The silent device the tests use
# stands in (-devsoundwav FILE still records what plays).
if ! grep -qs '^ *[0-9]' /proc/asound/cards; then
  export ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:$here/scripts/alsa-null.conf
  say "no sound card: sound goes to a silent device (-devsoundwav FILE records it)"
fi
wineserver=/usr/lib/wine/wineserver
# The prefix is made here, where a Ctrl+C stops the script; "--version" starts no Wine session (one
# started before the display would keep the program from opening windows).
if [ ! -d "$WINEPREFIX" ] || [ -e "$WINEPREFIX/.ov-making" ]; then
  say "making the Wine prefix $WINEPREFIX (the first time: a minute or two)"
  scripts/wine-run --version >/dev/null 2>&1 9>&- || true
fi

if [ "$import_models" = 1 ]; then
  say "writing the model catalogue into build/catalogue"
  rm -rf build/catalogue
  /usr/bin/python3 tools/content/models.py --out build/catalogue >/dev/null
  pairs=()
  # Models with the skins, compiled materials and sounds they name, each under its id.
  for file in build/catalogue/models/*.mdl build/catalogue/models/*.tga build/catalogue/models/*.qmat build/catalogue/models/*.mp3; do
    [ -e "$file" ] || continue
    name=$(basename "$file")
    pairs+=("${name%.*}" "$file")
  done
  say "importing $(( ${#pairs[@]} / 2 )) files into $program's archive (Ov.dat beside it)"
  code=0
  scripts/wine-run build/x86_64/tools/OvArchiveTool.exe build/x86_64/src/Ov.dat import "${pairs[@]}" 9>&- || code=$?
  timeout 15 "$wineserver" -w 2>/dev/null || true
  [ "$code" = 0 ] || { say "the import failed (exit code $code)"; exit 1; }
  model_id() { basename "$(grep -l "\"name\": \"$1\"" build/catalogue/models/*.json | head -n1)" .json; }
  say "done; the turning arm: bash scripts/run.sh -windowed -devnodownload -devmodel $(model_id turning_arm)"
  say "the skinned strip's rattle and hum, recorded: bash scripts/run.sh -windowed -devnodownload" \
      "-devmodel $(model_id skinned_strip) -devquitframes 200 -devsoundwav strip.wav"
  exit 0
fi

xvfb="" program_pid="" watchdog="" close_requested=0 file_server="" log_filter="" servers=""
scratch=$(mktemp -d)
cleanup() {
  trap - INT TERM HUP
  [ -z "$watchdog" ] || wait "$watchdog" 2>/dev/null || true
  [ -z "$program_pid" ] || kill -KILL -- -"$program_pid" 2>/dev/null || true
  [ -z "$file_server" ] || kill "$file_server" 2>/dev/null || true
  [ -z "$servers" ] || kill "$servers" 2>/dev/null || true
  # The Wine server lingers a few seconds after its last program.
  timeout 15 "$wineserver" -w 2>/dev/null || "$wineserver" -k 2>/dev/null || true
  if [ -n "$log_filter" ]; then
    # Its input ends with the last Wine process; a stray holder must not keep it.
    timeout 2 tail --pid="$log_filter" -f /dev/null 2>/dev/null || kill "$log_filter" 2>/dev/null || true
  fi
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# Without a display of the user's, a virtual one on the first free display number. It and the
# file test server run in sessions of their own: a Ctrl+C on the terminal reaches this script
# only, which then closes the program in order before they end.
if [ -z "${DISPLAY:-}" ]; then
  setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 9>&- &
  xvfb=$!
  for _ in $(seq 100); do
    [ -s "$scratch/display" ] && break
    sleep 0.1
  done
  [ -s "$scratch/display" ] || { say "the virtual display did not start"; exit 1; }
  export DISPLAY=:$(head -n1 "$scratch/display")
  # Nobody sees this display: crash reports go to the terminal instead of a window.
  export OV_CRASH_HEADLESS=1
  say "no DISPLAY given: the program's windows are on the virtual display $DISPLAY; to look at it:"
  say "  xwd -root -display $DISPLAY | convert xwd:- screen.png    (or: import -display $DISPLAY -window root screen.png)"
fi

# The generated files the program reads from its archive (tools/run_files.py): the composite data
# file (without it start-up ends) and its piece textures, the form file, the model-effects file, the
# sound categories and reverb environments, the sounds, the UI art, the pre-game scene's models, the
# font ranges and the licence texts; without them it runs on and logs each as a failed load. Also the
# string files of the chosen profile: the archive keeps what an earlier run fetched, which may be
# the other profile's. After the display: the Wine session this starts serves the program too.
say "importing the generated content (fonts, UI art, forms, models, composites, sounds) into $program's archive"
# In batches: a Windows command line holds at most 32767 characters.
import_batch() {
  [ $# = 0 ] || scripts/wine-run build/x86_64/tools/OvArchiveTool.exe build/x86_64/src/Ov.dat import "$@" 9>&-
}
content_pairs=() import_failed=0
while read -r id path; do
  content_pairs+=("$id" "$path")
  if [ "${#content_pairs[@]}" -ge 300 ]; then
    import_batch "${content_pairs[@]}" || import_failed=1
    content_pairs=()
  fi
done < <(/usr/bin/python3 tools/run_files.py archive build/x86_64/content "$content"
         /usr/bin/python3 tools/run_files.py served build/x86_64/content "$content")
# For the loopback servers: the portal's stand-in library, which takes the printed password, and
# the generated map the game server's instance loads.
if [ "$loopback" = 1 ]; then
  content_pairs+=(376457 build/x86_64/tests/OvPortalStandIn.dll)
  while read -r id path; do content_pairs+=("$id" "$path"); done < <(/usr/bin/python3 -c '
import sys; sys.path.insert(0, "tools")
from check_util import ov_map_files
for file_id, path in ov_map_files(profile=sys.argv[1])[1]: print(file_id, path)' "$content")
fi
import_batch "${content_pairs[@]}" || import_failed=1
[ "$import_failed" = 0 ] || say "the import failed: the program will log the files it misses"

# In the background: asks every two seconds (a program still starting has no window to hear it),
# forces after ten.
close_politely() {
  for _ in 1 2 3 4 5; do
    kill -0 "$program_pid" 2>/dev/null || return 0
    scripts/wine-run taskkill /im Ov.exe >/dev/null 2>&1 9>&- || true
    sleep 2
  done
  # A program that does not close has stopped answering: where its threads wait says why.
  if kill -0 "$program_pid" 2>/dev/null; then
    say "the program does not close; its threads:"
    scripts/wine-threads Ov.exe 9>&- >&2 || true
  fi
  kill -KILL -- -"$program_pid" 2>/dev/null || true
}

request_close() {
  if [ "$close_requested" = 0 ]; then
    close_requested=1
    say "asking the program to close"
    close_politely &
    watchdog=$!
  else
    kill -KILL -- -"$program_pid" 2>/dev/null || true
  fi
}

# Unless OV_FILE_SERVERS=external: a file test server on 127.0.0.1:6112 with a small generated set
# (the first files of the start-up list) and the files the program downloads as it needs them (the
# string files), found through -devlocal; it stops on its own after an
# hour, or with this script. The build folder is registered as the installation in the prefix, so
# that the program updates itself rather than installing itself elsewhere.
own=()
if [ "${OV_FILE_SERVERS:-}" != external ]; then
  say "starting the file test server on 127.0.0.1:6112 (OV_FILE_SERVERS=external: the real ones)"
  /usr/bin/python3 tools/file_server.py startup build/x86_64/content/data/tables.json "$scratch/files" --run-files \
    --profile "$content" >/dev/null
  setsid /usr/bin/python3 tools/file_server.py serve "$scratch/files" --listen 127.0.0.1:6112 --limit 3600 \
    2>"$scratch/file_server.log" 9>&- &
  file_server=$!
  for _ in $(seq 100); do
    grep -q listening "$scratch/file_server.log" 2>/dev/null && break
    kill -0 "$file_server" 2>/dev/null || break
    sleep 0.1
  done
  if grep -q listening "$scratch/file_server.log" 2>/dev/null; then
    own=(-devlocal)
  else
    say "no file test server on 127.0.0.1:6112 (port in use?): running without downloads"
    own=(-devnodownload)
  fi
  scripts/wine-run reg add 'HKLM\Software\Tallomer\Orvalis' /v Path /d "Z:${here//\//\\}\\build\\x86_64\\src\\Ov.exe" /f \
    >/dev/null 2>&1 9>&- || true
fi

# Unless OV_AUTH_SERVERS=external (or OV_FILE_SERVERS=external): the loopback authentication server on
# 127.0.0.2, where -devlocal points, and a game server (tools/run_servers.py), with one account to
# log in with; the login goes through the portal's stand-in, which only loopback runs accept
# (-devunsigned).
if [ "$loopback" = 1 ] && [ "${own[0]:-}" = -devlocal ]; then
  setsid /usr/bin/python3 tools/run_servers.py build/x86_64/content "$scratch" --limit 3600 \
    >"$scratch/servers.out" 2>"$scratch/servers.log" 9>&- &
  servers=$!
  for _ in $(seq 100); do
    grep -q '^account ' "$scratch/servers.out" 2>/dev/null && break
    kill -0 "$servers" 2>/dev/null || break
    sleep 0.1
  done
  if read -r _ email password < <(grep '^account ' "$scratch/servers.out" 2>/dev/null); then
    export OV_PORTAL_STANDIN="password=$password"
    own+=(-devunsigned)
    say "loopback authentication and game servers started (OV_AUTH_SERVERS=external: none); log in with"
    say "  e-mail: $email    password: $password"
  else
    say "the loopback servers did not start ($(tail -n1 "$scratch/servers.log" 2>/dev/null)): no login"
    servers=""
  fi
fi

# The program's log lines pass through here: an alert on a display nobody sees is announced.
filter_log() {
  trap '' INT TERM HUP
  local line
  while IFS= read -r line; do
    printf '%s\n' "$line" >&2 2>/dev/null || true
    if [ -n "$xvfb" ] && [[ $line == "log "[0-9]" Alert: "* ]]; then
      say "an alert is waiting on $DISPLAY: ${line#log ? Alert: }"
    fi
  done
}

# Its own options first: a mistake among the user's (a value missing at the end, a bad @file)
# stops the program's option parse there, and must not lose them.
started_line="starting Ov.exe"
for arg in "${own[@]}" "${user_args[@]}"; do started_line+=" $arg"; done
say "$started_line (Ctrl+C asks it to close)"
export OV_LOG_STDERR=${OV_LOG_STDERR:-1}
# In a session of its own, so that a Ctrl+C on the terminal reaches this script only.
mkfifo "$scratch/log"
filter_log <"$scratch/log" 9>&- &
log_filter=$!
setsid -w scripts/wine-run "$program" "${own[@]}" "${user_args[@]}" 2>"$scratch/log" 9>&- &
program_pid=$!
trap request_close INT TERM HUP
code=0
while :; do
  # Its errors (a job killed by a second Ctrl+C) are no news.
  if wait "$program_pid" 2>/dev/null; then code=0; else code=$?; fi
  # A signal ends the wait early; the program is then still there.
  kill -0 "$program_pid" 2>/dev/null || break
done
say "the program ended with exit code $code"
exit "$code"
