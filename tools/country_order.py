#!/usr/bin/env python3
"""The account page's country order against Python's: writes the generator's country texts
(language 0, as shown without parameters) sorted by str.casefold, one a line, and runs the C++ ActCreateTest.CountryOrder over
them (OV_ACT_COUNTRY_ORDER names the file).

  country_order.py --out FILE | --run LAUNCHER PROGRAM
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "content"))
import named_ids  # noqa: E402
import strings  # noqa: E402


def shown(text_id):
    """The text as the list shows it: given no parameters, their tokens come out empty."""
    return re.sub(r"%\w+%", "", strings.text_of(text_id, 0))


def write(path):
    texts = sorted((shown(i) for i in named_ids.TABLE_IDS["country"]), key=str.casefold)
    with open(path, "w", encoding="ascii") as f:
        f.write("\n".join(texts) + "\n")
    return len(texts)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", help="write the sorted texts to this file")
    parser.add_argument("--run", nargs="+", metavar="COMMAND", help="launcher and test program")
    args = parser.parse_args()
    if args.out:
        print(f"{write(args.out)} country texts written to {args.out}")
    if not args.run:
        return 0 if args.out else parser.error("give --out or --run")
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "countries.txt")
        print(f"{write(path)} country texts")
        env = dict(os.environ, OV_ACT_COUNTRY_ORDER="Z:" + path.replace("/", "\\"))
        return subprocess.run(args.run + ["--gtest_filter=ActCreateTest.CountryOrder", "--gtest_brief=1"],
                              env=env).returncode


if __name__ == "__main__":
    sys.exit(main())
