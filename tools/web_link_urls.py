#!/usr/bin/env python3
"""The web link's guild addresses against Python's own percent-encoding.

Usage: web_link_urls.py LAUNCHER TEST_PROGRAM
Runs UiCtlWebLinkTest.DISABLED_GuildAddresses, which clicks guild links and prints
"GUILD <name as UTF-16 hex units> <address>" lines, and builds each address on its own: the wiki
page of tools/url_pages.py's model with the link text "Guild:<name>", spaces as underscores, in
UTF-8, encoded by urllib.parse.quote_plus with nothing safe and ".", "-" and "~" encoded too (the
program keeps only letters, digits and "_").
"""
import os
import subprocess
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import url_pages  # noqa: E402

EXPECTED_NAMES = 9


def encode(text):
    quoted = urllib.parse.quote_plus(text.encode("utf-8"), safe="")
    return quoted.replace(".", "%2E").replace("-", "%2D").replace("~", "%7E")


def address(name):
    page = url_pages.address(20, 0, url_pages.DEFAULT_SITES)
    base = page[: -len("Main_Page")]
    return base + encode("Guild:" + name.replace(" ", "_"))


def units(hex_text):
    # The program converts unit by unit: no surrogate pairs in these names.
    return "".join(chr(int(hex_text[i:i + 4], 16)) for i in range(0, len(hex_text), 4))


def main():
    launcher, program = sys.argv[1:3]
    cmd = ([launcher] if launcher else []) + [program, "--gtest_filter=UiCtlWebLinkTest.DISABLED_GuildAddresses",
                                              "--gtest_also_run_disabled_tests"]
    run = subprocess.run(cmd, capture_output=True, text=True, timeout=300)
    bad = seen = 0
    for line in run.stdout.splitlines():
        if not line.startswith("GUILD "):
            continue
        _, hex_text, url = line.rstrip("\r").split(" ", 2)
        seen += 1
        name = units(hex_text)
        want = address(name)
        if url != want:
            bad += 1
            print(f"{name!r}: got {url!r}, want {want!r}")
        else:
            print(f"{name!r}: {len(url)} bytes")
    print(f"{seen} guild addresses, {bad} wrong")
    if run.returncode != 0:
        print(run.stdout[-2000:], run.stderr[-2000:])
    return 1 if bad or seen != EXPECTED_NAMES or run.returncode != 0 else 0


if __name__ == "__main__":
    sys.exit(main())
