#!/usr/bin/env python3
"""The character view's overhead health bar and target marker textures, as 32-bit TGAs at their
fixed archive ids beside the models (so every archive that takes the models takes them too).

The bar texture is 256 x 128 in four rows of 32 texels: rows 0 and 1 the frame of the two modes
(the second texture stage), row 2 the filled part, row 3 the empty part; the bar reads from 2
texels into each row for 28. The filled part is white (the bar's colour tints it), the empty part
dark. The frames are drawn over both in a blended pass of their own: a dark outline of 2 texels
of the read part around a clear inside, so the parts show through. The marker texture is 64 x 64:
its right half the first stage's picture, its left half the second's (an outline around a clear
inside, as the frames).

  bar_art.py --out DIR      writes DIR/models/<id>.tga
"""
import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.dirname(HERE))

from files import write_if_changed  # noqa: E402
from uiart import tga  # noqa: E402

BAR_FILE, MARKER_FILE = 0x0101757A, 0x01019A8A
BAR_SIZE, MARKER_SIZE = (256, 128), (64, 64)
ROW_HEIGHT = 32
WHITE, EMPTY = (255, 255, 255, 255), (40, 40, 48, 255)
OUTLINE, CLEAR = (16, 16, 20, 255), (0, 0, 0, 0)
EDGE, OUTLINE_WIDTH = 2, 2  # texels unread at each edge; the outline's width inside the read part
MARKER_RIGHT = (255, 220, 40, 255)
MARKER_OUTLINE = 3
FRAME_ROWS = 2
ROW_COLOURS = (None, None, WHITE, EMPTY)


def frame_row(y):
    """Row y (0..31) of a frame: the outline where it is within the edge, clear inside."""
    width, _ = BAR_SIZE
    edge = EDGE + OUTLINE_WIDTH
    if y < edge or y >= ROW_HEIGHT - edge:
        return [OUTLINE] * width
    return [OUTLINE] * edge + [CLEAR] * (width - 2 * edge) + [OUTLINE] * edge


def bar_image():
    width, height = BAR_SIZE
    return [frame_row(y % ROW_HEIGHT) if y // ROW_HEIGHT < FRAME_ROWS else [ROW_COLOURS[y // ROW_HEIGHT]] * width
            for y in range(height)]


def marker_image():
    """The right half the picture; the left half, drawn over it in its own blended pass, its
    outline around a clear inside."""
    width, height = MARKER_SIZE
    half, edge = width // 2, MARKER_OUTLINE
    rows = []
    for y in range(height):
        if y < edge or y >= height - edge:
            left = [OUTLINE] * half
        else:
            left = [OUTLINE] * edge + [CLEAR] * (half - 2 * edge) + [OUTLINE] * edge
        rows.append(left + [MARKER_RIGHT] * half)
    return rows


def write(out):
    folder = os.path.join(out, "models")
    os.makedirs(folder, exist_ok=True)
    for file_id, rows in ((BAR_FILE, bar_image()), (MARKER_FILE, marker_image())):
        write_if_changed(os.path.join(folder, f"{file_id}.tga"), tga(rows))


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
