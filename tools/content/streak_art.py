#!/usr/bin/env python3
"""The textures of the textured streak kinds, as 32-bit TGAs at their fixed archive ids beside
the models. A streak's u runs along the ribbon (a tenth per segment, so the picture repeats every
ten segments) and its v across it, from the far edge point (0) to the near one (1). Both are
white (each kind's colour shift tints them) with alpha fading to the ribbon's edges: the band
0x23E8 is smooth along the ribbon, the striped 0x14C16 has a stripe of full alpha every eighth
texel along it and half alpha between.

  streak_art.py --out DIR      writes DIR/models/<id>.tga
"""
import argparse
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.dirname(HERE))

from files import write_if_changed  # noqa: E402
from uiart import tga  # noqa: E402

BAND_FILE, STRIPED_FILE = 0x23E8, 0x14C16
SIZE = (64, 32)  # along, across
STRIPE_EVERY = 8
BETWEEN_STRIPES = 0.5


def edge_alpha(y):
    """Alpha across the ribbon at row y: full in the middle, 0 at both edges."""
    v = (y + 0.5) / SIZE[1]
    return math.sin(math.pi * v)


def image(striped):
    width, height = SIZE
    rows = []
    for y in range(height):
        across = edge_alpha(y)
        row = []
        for x in range(width):
            along = 1.0 if not striped or x % STRIPE_EVERY == 0 else BETWEEN_STRIPES
            row.append((255, 255, 255, round(255 * across * along)))
        rows.append(row)
    return rows


def write(out):
    folder = os.path.join(out, "models")
    os.makedirs(folder, exist_ok=True)
    for file_id, striped in ((BAND_FILE, False), (STRIPED_FILE, True)):
        write_if_changed(os.path.join(folder, f"{file_id}.tga"), tga(image(striped)))


def build(ctx, out):
    """generate.py's entry."""
    write(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", required=True)
    write(parser.parse_args().out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
