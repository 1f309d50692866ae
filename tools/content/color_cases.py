#!/usr/bin/env python3
"""Reference cases for the item colours, computed from their definitions with Python's colorsys.

  color_cases.py CONTENT_DIR --out FILE | --run LAUNCHER PROGRAM

CONTENT_DIR is the generator's output (its data/tables.json holds the dye shades). Line formats:
  packed WORD OFFSET SCALE HUE SATURATION LIGHTNESS   every 16-bit packed colour
  swatch DYE SHADE BLUE GREEN RED                     every dye record's swatch
  mix CODE SHADE B0 B1 B2 B3 B4 LOGS                  the mixed record and the log lines expected
"""
import colorsys
import json
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import case_file  # noqa: E402

SEED = 0
# (shift, width, min, max) per transform field.
PACKED = ((14, 2, -0.25, 0.0), (12, 2, 0.5, 1.25), (7, 5, 0.0, 6.2831855), (2, 5, 0.0, 2.214), (0, 2, 1.0, 1.3))
MIX_CODES = (0x0032, 0x00F2, 0x9753, 0xD2B4, 0x5A3C1, 0xFFFF2, 0x00FF)


def round_byte(x):
    return max(0, min(255, math.floor(x + 0.5)))


def packed(word):
    return [lo + ((word >> shift) & ((1 << width) - 1)) * (hi - lo) / ((1 << width) - 1)
            for shift, width, lo, hi in PACKED]


def swatch(record):
    r, g, b = colorsys.hls_to_rgb(record[2] / 255, record[4] / 510 + 0.25, min(record[3] / 64, 1.0))
    return [round_byte(c * 255) for c in (b, g, r)]


def mix(dyes, code, shade):
    """The mixed record of a dye code with at least two nibbles, and the log lines it causes."""
    picked = [d for d in ((code >> k) & 15 for k in range(0, 32, 4)) if 1 <= d <= 13]
    logs = int(len(picked) > 4)
    picked = picked[:4]
    if not picked:
        return list(dyes[0][shade]), logs
    records = [dyes[d][shade] for d in picked]
    n = len(records)
    swatches = [swatch(r) for r in records]
    mean = [255 - sum(255 - s[c] for s in swatches) // n for c in range(3)]
    h, l, s = colorsys.rgb_to_hls(mean[2] / 255, mean[1] / 255, mean[0] / 255)
    return [sum(r[0] for r in records) // n, min(10 + sum(r[1] for r in records) // n, 255),
            round_byte(h * 255), round_byte((s + 0.1) * 63.75), round_byte(l * 255)], logs


def main():
    content = sys.argv.pop(1)
    with open(os.path.join(content, "data", "tables.json"), encoding="utf-8") as f:
        dyes = json.load(f)["dye_values"]

    def write(path):
        lines = []
        for word in range(65536):
            lines.append("packed %d %s" % (word, " ".join(repr(v) for v in packed(word))))
        for d, shades in enumerate(dyes):
            for s, record in enumerate(shades):
                lines.append("swatch %d %d %s" % (d, s, " ".join(map(str, swatch(record)))))
        for code in MIX_CODES:
            for s in range(50):
                record, logs = mix(dyes, code, s)
                lines.append("mix %d %d %s %d" % (code, s, " ".join(map(str, record)), logs))
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\n")
        return len(lines)

    return case_file.main(__doc__, write, "OV_COLOR_CASES", "ColorModel", SEED)


if __name__ == "__main__":
    sys.exit(main())
