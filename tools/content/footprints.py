#!/usr/bin/env python3
"""The footprint texture atlases: four columns (two prints of each of two styles) by two rows (firm
and soft ground). The lit path's (blended by alpha) is a print of light, disturbed soil whose
alpha is the imprint's depth; the plain path's (which doubles the ground's colour by the
texture's) is neutral grey, darker where the print is deep. Written as uncompressed 32-bit TGA
files under footprints/ at the archive ids the agent view loads.

  footprints.py --out DIR
"""
import argparse
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from files import write_if_changed  # noqa: E402

LIT_ID, PLAIN_ID = 0x0102EEBE, 0x010157FB
CELL = 32  # pixels of a cell's side
COLUMNS, ROWS = 4, 2
TGA_HEAD = struct.Struct("<BBBHHBHHHHBB")
TGA_TOP_LEFT = 0x28  # eight alpha bits, rows from the top
# (red, green, blue) of the soil a print shows, by row; the prints' greatest alpha by row.
SOIL = [(196, 170, 128), (224, 214, 190)]
DEPTH = [200, 240]


def print_alpha(column, row, x, y):
    """0-255: inside the sole (an ellipse in the cell's upper part, wider for the second style)
    or the heel (a smaller one below); deepest in the middle. Columns 0-1 are the second style,
    2-3 the first; odd columns lean the other way."""
    u = (x + 0.5) / CELL - 0.5
    v = (y + 0.5) / CELL
    wide = 0.30 if column < 2 else 0.22
    lean = 0.06 if column % 2 else -0.06
    sole = ((u - lean * (0.5 - v)) / wide) ** 2 + ((v - 0.36) / 0.28) ** 2
    heel = (u / (wide * 0.75)) ** 2 + ((v - 0.80) / 0.14) ** 2
    inside = min(sole, heel)
    if inside >= 1.0:
        return 0
    return int(round(DEPTH[row] * (1.0 - inside ** 2)))


NEUTRAL = 128  # the plain path's texture value that leaves the ground as it is
DARKEST = 0.45  # the plain print's deepest value, as a fraction of neutral


def atlas(lit):
    """An atlas as an uncompressed 32-bit TGA, rows from the top (v 0 at the top)."""
    width, height = CELL * COLUMNS, CELL * ROWS
    head = TGA_HEAD.pack(0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, TGA_TOP_LEFT)
    pixels = bytearray()
    for py in range(height):
        row, y = divmod(py, CELL)
        r, g, b = SOIL[row]
        for px in range(width):
            column, x = divmod(px, CELL)
            depth = print_alpha(column, row, x, y)
            if lit:
                pixels += bytes((b, g, r, depth))
            else:
                grey = int(round(NEUTRAL * (1.0 - (1.0 - DARKEST) * depth / 255)))
                pixels += bytes((grey, grey, grey, 255))
    return head + bytes(pixels)


def files():
    """{archive id: TGA bytes} of both paths' textures."""
    return {LIT_ID: atlas(True), PLAIN_ID: atlas(False)}


def build(ctx, out):
    """generate.py's entry."""
    del ctx
    folder = os.path.join(out, "footprints")
    os.makedirs(folder, exist_ok=True)
    for file_id, data in sorted(files().items()):
        write_if_changed(os.path.join(folder, f"{file_id}.tga"), data)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--out", required=True)
    build(None, parser.parse_args().out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
