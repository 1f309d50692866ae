#!/usr/bin/env bash
# Runs a program that ends through the crash reporter and checks, on the host side, the
# crash log and the minidump it leaves in its data folder.
# Usage: tools/crash_report_check.sh assert|null|deadlock|interrupted|hook|overflow <test_Base_rtl.exe>
#        tools/crash_report_check.sh tick <test_Engine_Events.exe>
#        tools/crash_report_check.sh ov <Ov.exe>
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
case=$1
program=$2
winedump=$(command -v winedump || echo /usr/lib/wine/winedump)
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
log=$folder/Tallomer.log
dump=$folder/Crash.dmp
failures=0

fail() {
  echo "FAIL ($case): $*"
  failures=$((failures + 1))
}

# Runs one disabled child test of the test program; prints its exit code.
run_child() {
  OV_CRASH_HEADLESS=1 OV_TEST_DATA_FOLDER="Z:$(echo "$folder" | tr / '\\')" \
    "$here/scripts/wine-test" "$program" --gtest_also_run_disabled_tests --gtest_filter="$1" \
    >"$folder/stdout.txt" 2>&1
  echo $?
}

expect_text() {
  grep -qF -- "$1" "$log" || fail "no \"$1\" in the crash log"
}

expect_output() {
  grep -qF -- "$1" "$folder/stdout.txt" || fail "no \"$1\" in the program's output"
}

expect_line() {
  grep -qE -- "^$1"$'\r''$' "$log" || fail "no line matching \"$1\" in the crash log"
}

expect_minidump() {
  [ -f "$dump" ] || { fail "no Crash.dmp"; return; }
  [ "$(head -c 4 "$dump")" = MDMP ] || fail "Crash.dmp does not begin with MDMP"
  "$winedump" dump "$dump" >"$folder/winedump.txt" 2>&1 || fail "winedump cannot read Crash.dmp"
  grep -q "^Stream \[.*Threads" "$folder/winedump.txt" || fail "winedump finds no thread list in Crash.dmp"
}

case $case in
assert)
  # Exit code 1, the report's sections, the newest log lines and a minidump.
  code=$(run_child EdChild.DISABLED_FailsAnAssertion)
  [ "$code" = 1 ] || fail "exit code $code, not 1"
  [ -f "$log" ] || fail "no Tallomer.log"
  for header in Crash System Code Trace Stack "Error Logs" "Game Context"; do
    expect_text "*--> $header <--*"
  done
  expect_text "*--> Thread 0x"
  expect_line "Assertion: child assertion"
  expect_line 'EdChildTest\.cpp\([0-9]+\)'
  expect_text "(2) last words"
  expect_text "(1) budget line 5999 "
  grep -qF "(1) budget line 0 " "$log" && fail "the oldest log line was not left out"
  [ "$(grep -c '^Pc:' "$log")" -ge 3 ] || fail "the trace has fewer than 3 frames"
  expect_minidump
  ;;
null)
  # A read through a null pointer: the access-violation report.
  code=$(run_child EdChild.DISABLED_ReadsAddressZero)
  [ "$code" = 0 ] && fail "exit code 0"
  expect_line "Exception: c0000005 "
  expect_line "Memory at address 00000000 could not be read"
  expect_text "(2) about to read address zero"
  expect_minidump
  # Headless runs also name the crash and the crash log in their own output.
  expect_output "Exception: c0000005"
  expect_output "Crash report written to"
  ;;
interrupted)
  # A fault inside the reporter: the report so far still reaches the crash log, and the
  # output says what cut it short.
  code=$(run_child EdChild.DISABLED_FaultsWhileReporting)
  [ "$code" = 1 ] || fail "exit code $code, not 1"
  expect_line "Check Deadlock"
  expect_text "*--> System <--*"
  expect_text "*--> Report Interrupted <--*"
  expect_line "exception c0000005 at [0-9A-Fa-f]+"
  expect_output "Crash reporter interrupted by exception c0000005"
  ;;
hook)
  # The crash-time hook faults: it runs once, inside the report, which that fault cuts short.
  code=$(run_child EdChild.DISABLED_HookFaults)
  [ "$code" = 1 ] || fail "exit code $code, not 1"
  expect_text "*--> Report Interrupted <--*"
  expect_line "exception c0000005 at [0-9A-Fa-f]+"
  expect_output "Crash reporter interrupted by exception c0000005"
  [ "$(grep -c 'Report Interrupted' "$log")" = 1 ] || fail "not exactly one interrupted report"
  ;;
overflow)
  # A stack overflow is reported from a fresh stack; the minidump holds the overflowed one.
  code=$(run_child EdChild.DISABLED_OverflowsTheStack)
  [ "$code" = 0 ] && fail "exit code 0"
  expect_line "Exception: c00000fd "
  expect_minidump
  marker=$(sed -n 's/^stack marker \(0x\)\{0,1\}\([0-9A-Fa-f]*\).*/\2/p' "$folder/stdout.txt" | head -n1)
  [ -n "$marker" ] || fail "the child printed no stack marker"
  python3 - "$folder/winedump.txt" "$marker" <<'PY' || fail "no thread's dumped stack holds the marker $marker"
import re, sys
marker = int(sys.argv[2], 16)
text = open(sys.argv[1], errors="replace").read()
ranges = [(int(a, 16), int(b, 16)) for a, b in re.findall(r"Stack: 0x([0-9a-fA-F]+)-0x([0-9a-fA-F]+)", text)]
print("dumped stacks:", " ".join("%x-%x" % r for r in ranges))
sys.exit(0 if any(a <= marker < b for a, b in ranges) else 1)
PY
  ;;
deadlock)
  # The deadlock report, then the deadlocked thread's own fault report ends the process.
  code=$(run_child EdChild.DISABLED_ReportsADeadlock)
  [ "$code" = 1 ] || fail "exit code $code, not 1"
  expect_line "Deadlock"
  expect_text "*--> THIS ONE IS DEADLOCKED <--*"
  expect_text "*--> SpinnerThread 0x"
  expect_line "Memory at address 00000000 could not be written"
  expect_minidump
  ;;
tick)
  # A fault in a recorded context's tick: the recording is saved first and still reads, and
  # the report says which context failed.
  code=$(run_child EvtChild.DISABLED_FaultsInARecordedTick)
  [ "$code" = 0 ] && fail "exit code 0"
  expect_line "Exception: c0000005 "
  expect_text "*--> Game Context <--*"
  expect_line "MapId: 0"
  expect_line "Flags: 0x[0-9a-f]+"
  expect_line "ElapsedTime: 00:00:[0-9]{2}"
  expect_text "(1) Saved game record '"
  expect_text "fault.log'"
  python3 "$here/tools/evt_log.py" "$folder/fault.log" >"$folder/evt_log.txt" 2>&1 ||
    fail "the saved event log does not read: $(head -c 300 "$folder/evt_log.txt")"
  grep -q " frame" "$folder/evt_log.txt" || fail "the saved event log holds no frame"
  ;;
ov)
  # Ov.exe opens its start-up log capture and, told to exit, ends cleanly (a copy: the build's
  # folder is a person's).
  cp "$program" "$folder/Ov.exe"
  OV_CRASH_HEADLESS=1 "$here/scripts/wine-test" "$folder/Ov.exe" -exit >/dev/null 2>&1
  code=$?
  [ "$code" = 0 ] || fail "exit code $code"
  ;;
*)
  fail "unknown case"
  ;;
esac

[ "$failures" = 0 ] && echo "$case: all checks passed"
exit $((failures != 0))
