#!/usr/bin/env python3
"""The natural order of list texts with deferred numbers, written from its steps: a reference for
the client's CtlCompareText.

  natural_compare.py --run LAUNCHER... PROGRAM [--seed N] [--count N]
      writes N seeded random pairs (and each pair swapped), has comparetool (PROGRAM) compare
      them, and checks that both give the same sign and that the order is antisymmetric; prints
      the seed
  natural_compare.py --show A B   the reference's answer for two texts

The walk keeps the last numbers read from each text, na and nb (0 at first), and steps through
both texts together: where both units are ASCII digits, a difference of na and nb decides;
otherwise a number is read from each (C's unsigned conversion with base 0: "0x" and a hexadecimal
digit read hexadecimal, a leading 0 octal, else decimal; saturating at 2^32 - 1). Where the units
differ the greater unit sorts after; where both texts end, na and nb decide.
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from check_util import windows_path  # noqa: E402

SEED = 0x4E415443
COUNT = 20000
MAX = 0xFFFFFFFF


def digit_value(unit):
    """The unit's value as a digit of bases up to 16, else 99."""
    if 0x30 <= unit <= 0x39:
        return unit - 0x30
    if 0x41 <= unit <= 0x46:
        return unit - 0x41 + 10
    if 0x61 <= unit <= 0x66:
        return unit - 0x61 + 10
    return 99


def read_number(units, i):
    """The number starting at units[i] (an ASCII digit) and the index after it."""
    if units[i] == 0x30 and i + 2 < len(units) and units[i + 1] in (0x78, 0x58) and digit_value(units[i + 2]) < 16:
        base, j = 16, i + 2
    elif units[i] == 0x30:
        base, j = 8, i
    else:
        base, j = 10, i
    value = 0
    while j < len(units) and digit_value(units[j]) < base:
        value = min(value * base + digit_value(units[j]), MAX)
        j += 1
    return value, j


def sign(a, b):
    return 0 if a == b else (1 if a > b else -1)


def compare(a, b):
    """-1, 0 or 1 for two lists of UTF-16 units without a 0 unit."""
    na = nb = 0
    i = j = 0
    while True:
        ua = a[i] if i < len(a) else 0
        ub = b[j] if j < len(b) else 0
        if 0x30 <= ua <= 0x39 and 0x30 <= ub <= 0x39:
            if na != nb:
                return sign(na, nb)
            na, i = read_number(a, i)
            nb, j = read_number(b, j)
            continue
        if ua != ub:
            return 1 if ua > ub else -1
        if ua == 0:
            return sign(na, nb)
        i += 1
        j += 1


def units_of(text):
    data = text.encode("utf-16-le")
    return [data[k] | (data[k + 1] << 8) for k in range(0, len(data), 2)]


# Units of the random texts: no 0 unit and no digit but the ASCII ones (the runtime's reader
# takes some other scripts' digits too).
LETTERS = [ord(c) for c in "abcdefxXABCDEFgzGZ"]
OTHERS = [ord(c) for c in " -_.:"] + [0xC9, 0xE9, 0xDF, 0x3A9, 0x416, 0x4E2D, 0xAC00, 0xD83D, 0xDE00, 0xFFFD]


def random_piece(r):
    kind = r.randrange(8)
    if kind <= 1:
        return [r.choice(LETTERS) for _ in range(r.randint(1, 3))]
    if kind == 2:
        return [r.choice(OTHERS)]
    if kind == 3:
        # Leading zeros: octal, or a 0 stopping before an 8 or 9.
        return [0x30] * r.randint(1, 3) + [0x30 + r.randrange(10) for _ in range(r.randint(0, 3))]
    if kind == 4:
        # Long runs from server names: past 2^32 - 1.
        return [0x31 + r.randrange(9)] + [0x30 + r.randrange(10) for _ in range(r.randint(8, 24))]
    if kind == 5:
        hexdigits = "0123456789abcdefABCDEF"
        return [0x30, r.choice((0x78, 0x58))] + [ord(r.choice(hexdigits)) for _ in range(r.randint(0, 10))]
    return [0x30 + r.randrange(10) for _ in range(r.randint(1, 4))]


def random_text(r):
    units = []
    for _ in range(r.randint(0, 4)):
        units += random_piece(r)
    return units


def random_pair(r):
    a = random_text(r)
    mode = r.randrange(4)
    if mode == 0:
        return a, random_text(r)
    if mode == 1:
        return a, list(a)
    # A common start, so the walk reaches the numbers.
    cut = r.randint(0, len(a))
    return a, a[:cut] + random_text(r)


def to_hex(units):
    return "".join("%04X" % u for u in units)


def show(units):
    return "".join(chr(u) if 0x20 <= u < 0x7F else "\\u%04X" % u for u in units)


def run(launcher, program, seed, count):
    print("natural_compare.py: seed %d, %d pairs" % (seed, count), flush=True)
    r = random.Random(seed)
    pairs = [random_pair(r) for _ in range(count)]
    failures = 0
    for a, b in pairs:
        if compare(a, b) != -compare(b, a):
            failures += 1
            print("FAIL: the reference is not antisymmetric for %s and %s" % (show(a), show(b)))
    with tempfile.TemporaryDirectory() as folder:
        src = os.path.join(folder, "pairs.txt")
        out = os.path.join(folder, "signs.txt")
        with open(src, "w") as f:
            for a, b in pairs:
                f.write("%s:%s\n%s:%s\n" % (to_hex(a), to_hex(b), to_hex(b), to_hex(a)))
        subprocess.run(launcher + [program, windows_path(src), windows_path(out)], check=True, timeout=240)
        with open(out, encoding="ascii") as f:
            got = [int(line) for line in f.read().split()]
    if len(got) != 2 * len(pairs):
        print("FAIL: comparetool gave %d answers of %d" % (len(got), 2 * len(pairs)))
        return 1
    for n, (a, b) in enumerate(pairs):
        want = compare(a, b)
        have, swapped = got[2 * n], got[2 * n + 1]
        if have != want or swapped != -have:
            failures += 1
            if failures <= 10:
                print("FAIL: pair %d %s | %s: reference %d, client %d, client swapped %d" %
                      (n, show(a), show(b), want, have, swapped))
    signs = [compare(a, b) for a, b in pairs]
    print("natural_compare.py: %d pairs (%d before, %d equal, %d after), %d disagree (seed %d)" %
          (len(pairs), signs.count(-1), signs.count(0), signs.count(1), failures, seed))
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--run", nargs="+", metavar="LAUNCHER... PROGRAM")
    parser.add_argument("--show", nargs=2, metavar=("A", "B"))
    parser.add_argument("--seed", type=int, default=SEED)
    parser.add_argument("--count", type=int, default=COUNT)
    args = parser.parse_args()
    if args.show is not None:
        print(compare(units_of(args.show[0]), units_of(args.show[1])))
        return 0
    if not args.run:
        parser.error("--run or --show")
    launcher = [part for part in args.run[:-1] if part]
    return run(launcher, args.run[-1], args.seed, args.count)


if __name__ == "__main__":
    sys.exit(main())
