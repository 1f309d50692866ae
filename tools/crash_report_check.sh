#!/usr/bin/env bash
# Runs test children that end through the crash reporter and checks, on the host side,
# the crash log and the minidump they leave; then checks that Ov.exe starts and exits.
# Usage: tools/crash_report_check.sh <test_Base_rtl.exe> <Ov.exe>
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
tests=$1
ov=$2
winedump=$(command -v winedump || echo /usr/lib/wine/winedump)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Runs one disabled child test with its own data folder; prints its exit code.
run_child() {
  local folder=$1 filter=$2
  mkdir -p "$folder"
  OV_CRASH_HEADLESS=1 OV_TEST_DATA_FOLDER="Z:$(echo "$folder" | tr / '\\')" \
    "$here/scripts/wine-run" "$tests" --gtest_also_run_disabled_tests --gtest_filter="$filter" \
    >"$folder/stdout.txt" 2>&1
  echo $?
}

expect_text() {
  local file=$1 text=$2
  grep -qF -- "$text" "$file" || fail "$(basename "$(dirname "$file")"): no \"$text\" in $(basename "$file")"
}

# A failed assertion: exit code 1, the report's sections, the newest log lines, a minidump.
folder=$work/assert
code=$(run_child "$folder" EdChild.DISABLED_FailsAnAssertion)
[ "$code" = 1 ] || fail "assertion child exited with $code, not 1"
log=$folder/Tallomer.log
if [ -f "$log" ]; then
  for header in Crash System Code Trace Stack "Error Logs" "Game Context"; do
    expect_text "$log" "*--> $header <--*"
  done
  expect_text "$log" "*--> Thread 0x"
  expect_text "$log" "Assertion: child assertion"
  grep -qE '^EdChildTest\.cpp\([0-9]+\)'$'\r''$' "$log" || fail "assert: no file and line of the assertion"
  expect_text "$log" "(2) last words"
  expect_text "$log" "(1) budget line 5999 "
  grep -qF "(1) budget line 0 " "$log" && fail "assert: the oldest log line was not left out"
  [ "$(grep -c '^Pc:' "$log")" -ge 3 ] || fail "assert: the trace has fewer than 3 frames"
else
  fail "assert: no Tallomer.log"
fi
dump=$folder/Crash.dmp
if [ -f "$dump" ]; then
  [ "$(head -c 4 "$dump")" = MDMP ] || fail "assert: Crash.dmp does not begin with MDMP"
  "$winedump" dump "$dump" >"$folder/winedump.txt" 2>&1 || fail "assert: winedump cannot read Crash.dmp"
  grep -q "Stream \[" "$folder/winedump.txt" || fail "assert: winedump lists no streams"
else
  fail "assert: no Crash.dmp"
fi

# A read through a null pointer: the access violation report.
folder=$work/null
code=$(run_child "$folder" EdChild.DISABLED_ReadsAddressZero)
[ "$code" = 0 ] && fail "null-read child exited with 0"
log=$folder/Tallomer.log
if [ -f "$log" ]; then
  expect_text "$log" "Exception: c0000005 "
  expect_text "$log" "Memory at address 00000000 could not be read"
  expect_text "$log" "(2) about to read address zero"
else
  fail "null: no Tallomer.log"
fi
[ -f "$folder/Crash.dmp" ] && [ "$(head -c 4 "$folder/Crash.dmp")" = MDMP ] || fail "null: no minidump"

# Ov.exe opens its start-up capture and exits cleanly.
OV_CRASH_HEADLESS=1 "$here/scripts/wine-run" "$ov" >/dev/null 2>&1
code=$?
[ "$code" = 0 ] || fail "Ov.exe exited with $code"

[ "$failures" = 0 ] && echo "crash reports: all checks passed"
exit $((failures != 0))
