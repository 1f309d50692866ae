#!/usr/bin/env python3
"""Runs the constant-table tests' dump of the built-in texts under Wine in several locales and
checks that each picks its language's column and converts back to the generator's text.

  embedded_check.py CONTENT_DIR WINE_RUN TEST_EXE
"""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from check_util import check, summary  # noqa: E402

# Locale -> (code-page group, user language, column).
LOCALES = {
    "C.UTF-8": (1, 0, 0),
    "fr_FR.UTF-8": (1, 2, 2),
    "ko_KR.UTF-8": (2, 1, 1),
    "ja_JP.UTF-8": (5, 8, 8),
    "ru_RU.UTF-8": (7, 10, 10),
}
SITE_ROWS = (38, 39)


def main():
    content, wine_run, test_exe = sys.argv[1:4]
    with open(os.path.join(content, "data", "tables.json"), encoding="utf-8") as f:
        rows = json.load(f)["embedded_texts"]["rows"]
    with tempfile.TemporaryDirectory() as tmp:
        for locale, (group, language, column) in LOCALES.items():
            out = os.path.join(tmp, f"{locale}.txt")
            env = dict(os.environ, LC_ALL=locale, LANG=locale, OV_CONST_EMBEDDED_OUT=out)
            subprocess.run([wine_run, test_exe, "--gtest_brief=1", "--gtest_filter=ConstText.DumpEmbeddedTexts"],
                           env=env, check=True, stdout=subprocess.DEVNULL)
            with open(out, encoding="ascii") as f:
                lines = f.read().split("\n")
            got_group, got_language = map(int, lines[0].split())
            check((got_group, got_language) == (group, language),
                  f"{locale}: code-page group {got_group} and language {got_language}")
            wrong = []
            for row in range(len(rows)):
                if row in SITE_ROWS:
                    continue
                text = bytes.fromhex(lines[1 + row]).decode("utf-16-be")
                if text != rows[row][column]:
                    wrong.append(row)
            check(not wrong, f"{locale}: rows {wrong[:5]} differ from column {column}")
            print(f"{locale}: column {column} {'ok' if not wrong else 'WRONG'}")
    return summary("built-in texts by locale")


if __name__ == "__main__":
    sys.exit(main())
