#!/usr/bin/env python3
"""The message of the day's seasonal windows against Python's calendar: for every year 2024-2031
each window's bounds (calendar.timegm of the row's UTC dates, in seconds since 2001-01-01), and
the seasonal entries shown a second before, at and after each bound (bounds excluded; the winter
entry's header once per window that holds the time). Runs UiMotdSeasons.* of test_Ui_Pregame over
the cases (OV_MOTD_CASES).

Usage: motd_check.py --out FILE | --run LAUNCHER PROGRAM
"""
import argparse
import calendar
import os
import subprocess
import sys
import tempfile
import time

EPOCH = calendar.timegm((2001, 1, 1, 0, 0, 0))
YEARS = range(2024, 2032)

# (start month, day, hour, minute), (end ...), end in the next year, header id.
SEASONS = [
    ((1, 24, 20, 0), (2, 7, 20, 0), False, 99835),
    ((6, 20, 19, 0), (7, 4, 19, 0), False, 99845),
    ((10, 11, 19, 0), (11, 2, 20, 0), False, 99855),
    ((12, 12, 20, 0), (1, 2, 20, 0), True, 99859),
    ((1, 1, 0, 0), (1, 2, 20, 0), False, 99859),
    ((3, 7, 19, 0), (3, 21, 19, 0), False, 99837),
    ((4, 1, 7, 0), (4, 2, 7, 0), False, 99839),
    ((4, 3, 19, 0), (4, 17, 19, 0), False, 99841),
    ((4, 15, 19, 0), (5, 6, 19, 0), False, 99843),
    ((7, 17, 19, 0), (7, 31, 19, 0), False, 99847),
    ((8, 18, 19, 0), (9, 1, 19, 0), False, 99849),
    ((9, 6, 19, 0), (9, 20, 19, 0), False, 99851),
    ((10, 1, 7, 0), (11, 1, 8, 0), False, 99853),
    ((11, 14, 20, 0), (11, 28, 20, 0), False, 99857),
]


def seconds(year, moment):
    month, day, hour, minute = moment
    return calendar.timegm((year, month, day, hour, minute, 0)) - EPOCH


def window(row, year):
    start, end, next_year, _ = SEASONS[row]
    return seconds(year, start), seconds(year + (1 if next_year else 0), end)


def shown(now):
    """The seasonal headers shown at `now`: the windows of the year holding it, in table order."""
    year = time.gmtime(now + EPOCH).tm_year
    out = []
    for row, season in enumerate(SEASONS):
        start, end = window(row, year)
        if start < now < end:
            out.append(season[3])
    return out


def write(path):
    lines = []
    for year in YEARS:
        middle = seconds(year, (6, 1, 0, 0))
        for row in range(len(SEASONS)):
            start, end = window(row, year)
            lines.append(f"W {row} {middle} {start} {end}")
            for bound in (start, end):
                for now in (bound - 1, bound, bound + 1):
                    lines.append("T " + " ".join(str(v) for v in [now] + shown(now)))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return len(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", help="write the cases to this file")
    parser.add_argument("--run", nargs="+", metavar="COMMAND", help="launcher and test program")
    args = parser.parse_args()
    if not args.out and not args.run:
        parser.error("give --out or --run")
    if args.out:
        print(f"{write(args.out)} cases written to {args.out}")
    if not args.run:
        return 0
    with tempfile.TemporaryDirectory() as tmp:
        cases = os.path.join(tmp, "motd.txt")
        print(f"{write(cases)} cases for {YEARS[0]}-{YEARS[-1]}")
        env = dict(os.environ)
        # Windows programs under Wine see the Linux root as drive Z:.
        env["OV_MOTD_CASES"] = "Z:" + cases.replace("/", "\\")
        return subprocess.run(args.run + ["--gtest_filter=UiMotdSeasons.*", "--gtest_brief=1"], env=env).returncode


if __name__ == "__main__":
    sys.exit(main())
