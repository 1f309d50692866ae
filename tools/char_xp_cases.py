#!/usr/bin/env python3
"""The experience needed for every level whose start lies below 2^32, in Python's integers.

  char_xp_cases.py --out FILE | --run LAUNCHER PROGRAM

Line format: level N XP, for N from 0 to the first level starting at 2^32 or beyond.
"""
import sys

import case_file


def xp_for_level(n):
    return (300 * n + 1700) * n if n <= 21 else 15000 * n - 147400


def write(path):
    lines = []
    n = 0
    while True:
        lines.append(f"level {n} {xp_for_level(n)}")
        if xp_for_level(n) >= 1 << 32:
            break
        n += 1
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return len(lines)


if __name__ == "__main__":
    sys.exit(case_file.main(__doc__, write, "OV_CHAR_XP_CASES", "CharXpModel", 0))
