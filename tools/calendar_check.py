#!/usr/bin/env python3
"""Local dates of file times by Python's zoneinfo, for the client's calendar texts under Wine.

  calendar_check.py LAUNCHER PROGRAM   runs the program's CalendarCases once per time zone, with
                                       TZ set for the process (Wine follows it) and the cases
                                       in OV_CALENDAR_CASES.
Line format: date FILETIME YEAR MONTH DAY WEEKDAY(0 Sunday) HOUR MINUTE
"""
import datetime
import os
import random
import subprocess
import sys
import tempfile
from zoneinfo import ZoneInfo

SEED = 0x35110
ZONES = ("Asia/Tokyo", "America/New_York")
FILETIME_1970 = 116444736000000000
UTC = datetime.timezone.utc


def instants(rng):
    start = datetime.datetime(2001, 1, 1, tzinfo=UTC).timestamp()
    end = datetime.datetime(2037, 1, 1, tzinfo=UTC).timestamp()
    out = [rng.uniform(start, end) for _ in range(400)]
    # Either side of daylight-saving changes and of midnight in both zones.
    for text in ("2021-03-14T06:59:30", "2021-03-14T07:00:30", "2021-11-07T05:59:30", "2021-11-07T06:00:30",
                 "2024-02-28T14:59:59", "2024-02-28T15:00:00", "2001-01-01T00:00:00", "2030-12-31T23:59:00"):
        out.append(datetime.datetime.fromisoformat(text).replace(tzinfo=UTC).timestamp())
    return [int(t) for t in out]


def write_cases(path, zone):
    tz = ZoneInfo(zone)
    lines = []
    for seconds in instants(random.Random(SEED)):
        local = datetime.datetime.fromtimestamp(seconds, tz)
        filetime = FILETIME_1970 + seconds * 10000000
        weekday = (local.weekday() + 1) % 7
        lines.append(f"date {filetime} {local.year} {local.month} {local.day} {weekday} {local.hour} {local.minute}")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return len(lines)


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    status = 0
    with tempfile.TemporaryDirectory() as tmp:
        for zone in ZONES:
            path = os.path.join(tmp, "cases.txt")
            print(f"{zone}: {write_cases(path, zone)} cases, seed {SEED:#x}")
            env = dict(os.environ, TZ=zone, OV_CALENDAR_CASES="Z:" + path.replace("/", "\\"))
            status |= subprocess.run(sys.argv[1:] + ["--gtest_filter=CalendarCases.*", "--gtest_brief=1"],
                                     env=env).returncode
    return status


if __name__ == "__main__":
    sys.exit(main())
