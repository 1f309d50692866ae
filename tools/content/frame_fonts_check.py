#!/usr/bin/env python3
"""Checks the frame framework's font selection and text styles against the generator's tables:
the test program enters the 120 font definitions and the 15 text styles as UI start-up does and
writes, for every font set and size step (some outside the table), the font scale and each font
number's height and flags, then each style's font number, flags, colour and name; the same is
worked out here from data/tables.json.

  frame_fonts_check.py CONTENT_DIR WINE_RUN TEST_EXE
"""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from check_util import check, summary  # noqa: E402


def model(fonts):
    """(font set, size step) -> list of (height, flags) by font number; None where undefined."""
    table = {}
    for f in fonts:
        steps = table.setdefault(f["family"], {})
        entries = steps.setdefault(f["style"], {})
        entries[f["sizeClass"]] = (f["cellHeight"], f["flag"])
    return table


def entry_list(table, font_set, step):
    if font_set not in table:
        font_set = 0
    steps = table[font_set]
    step = max(0, min(step, max(steps) if steps else 0))
    entries = steps[step]
    return [entries.get(n) for n in range(max(entries) + 1)]


def expected_lines(fonts):
    table = model(fonts)
    lines = []
    for font_set in range(10):
        for step in range(-2, 5):
            if step < 0:
                scale = 1 + 0.1 * step
            else:
                base, current = entry_list(table, 0, 0), entry_list(table, font_set, step)
                scale = 1.0 if base == current or not base[0][0] else current[0][0] / base[0][0]
            lines.append(("scale", font_set, step, scale))
            entries = entry_list(table, font_set, step)
            for n in range(10):
                m = min(n, len(entries) - 1)
                while m and not entries[m]:
                    m -= 1
                height, flags = entries[m]
                lines.append(("font", font_set, step, n, float(height), flags))
    return lines


def expected_styles(styles):
    lines = []
    for s in styles:
        r, g, b = s["rgb"]
        lines.append(("style", s["id"], s["font"], s["flags"], 0xFF000000 | r << 16 | g << 8 | b, s["name"] or "-"))
    return lines


def parse(line):
    kind, *fields = line.split()
    if kind == "style":
        return (kind, int(fields[0]), int(fields[1]), int(fields[2]), int(fields[3], 16), fields[4])
    if kind == "scale":
        return (kind, int(fields[0]), int(fields[1]), float(fields[2]))
    return (kind, int(fields[0]), int(fields[1]), int(fields[2]), float(fields[3]), int(fields[4]))


def same(a, b):
    return len(a) == len(b) and all(abs(x - y) < 1e-5 if isinstance(x, float) else x == y for x, y in zip(a, b))


def main():
    content, wine_run, test_exe = sys.argv[1:4]
    with open(os.path.join(content, "data", "tables.json"), encoding="utf-8") as f:
        tables = json.load(f)
    fonts, styles = tables["fonts"], tables["text_styles"]
    check(len(fonts) == 120, f"{len(fonts)} font definitions")
    check(all(0 <= s["font"] < 8 for s in styles), "text styles name a font list's numbers 0-7")
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "fonts.txt")
        subprocess.run([wine_run, test_exe, "--gtest_brief=1", "--gtest_filter=UiFonts.DumpGameFonts"],
                       env=dict(os.environ, OV_FRAME_FONTS_OUT=out), check=True, stdout=subprocess.DEVNULL)
        with open(out, encoding="ascii") as f:
            got = [parse(line) for line in f.read().splitlines()]
    expected = expected_lines(fonts) + expected_styles(styles)
    check(len(got) == len(expected), f"{len(got)} lines written, {len(expected)} expected")
    wrong = [(g, e) for g, e in zip(got, expected) if not same(g, e)]
    for g, e in wrong[:3]:
        print(f"program: {g}\nmodel:   {e}")
    check(not wrong, f"{len(wrong)} lines differ")
    return summary("frame fonts and text styles against the generator's tables")


if __name__ == "__main__":
    sys.exit(main())
