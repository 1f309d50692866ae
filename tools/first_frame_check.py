#!/usr/bin/env python3
"""Ov.exe's first drawn frame on the virtual display. A run of 30 frames with -devshot exits 0 and
writes the frame it read back; a longer run is captured from the screen with xwd and ImageMagick
while it shows the same frame. Both agree pixel for pixel over the client area; the four quadrant
colours of the quad's texture fill their rectangles (one pixel of slack at the edges), the text's
white pixels lie inside the box the built-in font's metrics give, and the clear colour is
everywhere else. The program runs as a copy in a folder of its own.

Usage: first_frame_check.py <Ov.exe> <wine-run script>
"""
import os
import re
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import check, ov_copy, summary  # noqa: E402
from ov_window_check import find_window  # noqa: E402

CLEAR = (0x1E, 0x3A, 0x5F)
# The stand-in's layout in client pixels from the top left: quad 128 x 128 at (64, 64), its
# texture's quadrants upper left, upper right, lower left, lower right; the text line's top.
QUAD = (64, 64, 128)
QUADRANTS = ((0xE0, 0x20, 0x20), (0x20, 0xC0, 0x40), (0x20, 0x40, 0xE0), (0xF0, 0xD0, 0x20))
TEXT = "Ov draws its first frame"
TEXT_LEFT, TEXT_TOP = 64, 224
# The built-in font's metrics: the widest glyph and the line (tools/content/fonts.py --builtin).
MAX_WIDTH, LINE_HEIGHT = 18, 21


def as_rgb(data, kind):
    """An image file's bytes (ImageMagick reads the kind) as an array of rows of RGB."""
    out = subprocess.run(["convert", f"{kind}:-", "-auto-orient", "-depth", "8", "ppm:-"], input=data, capture_output=True,
                         timeout=60).stdout
    header = re.match(rb"P6\s+(?:#[^\n]*\n\s*)?(\d+)\s+(\d+)\s+255\s", out)
    if not header:
        return None
    width, height = int(header[1]), int(header[2])
    return np.frombuffer(out[header.end():], np.uint8, width * height * 3).reshape(height, width, 3)


def locate(screen, shot):
    """Where the shot lies on the screen: its top left, or None."""
    h, w = shot.shape[:2]
    # The quad's upper left colour is found nowhere else on an empty screen: its first pixel in
    # each image gives the offset.
    colour = shot[QUAD[1] + 2, QUAD[0] + 2]
    sy, sx = [v[0] for v in np.nonzero(np.all(shot == colour, axis=2))]
    found = np.nonzero(np.all(screen == colour, axis=2))
    if not len(found[0]):
        return None
    top, left = found[0][0] - sy, found[1][0] - sx
    if top < 0 or left < 0 or top + h > screen.shape[0] or left + w > screen.shape[1]:
        return None
    return (top, left) if np.array_equal(screen[top:top + h, left:left + w], shot) else None


def text_box(h, w):
    """The pixels of the text line's box."""
    inside = np.zeros((h, w), bool)
    inside[TEXT_TOP:TEXT_TOP + LINE_HEIGHT, TEXT_LEFT:TEXT_LEFT + MAX_WIDTH * len(TEXT)] = True
    return inside


def own_drawing(h, w):
    """The pixels the stand-in's own drawing may take from the clear colour: the quad (a pixel
    around it) and the text line's box."""
    x0, y0, size = QUAD
    mask = text_box(h, w)
    mask[y0 - 1:y0 + size + 1, x0 - 1:x0 + size + 1] = True
    return mask


def check_layout(shot):
    h, w = shot.shape[:2]
    x0, y0, size = QUAD
    half = size // 2
    for i, colour in enumerate(QUADRANTS):
        left, top = x0 + (i % 2) * half, y0 + (i // 2) * half
        inner = shot[top + 1:top + half - 1, left + 1:left + half - 1]
        check(np.all(inner == colour), f"quadrant {i} is not {colour}: {np.unique(inner.reshape(-1, 3), axis=0)[:4]}")
    outer = shot[y0 - 1:y0 + size + 1, x0 - 1:x0 + size + 1]
    check(np.all(outer[0] == CLEAR) or np.all(outer[1] != CLEAR), "the quad's top edge is off by more than a pixel")
    white = np.all(shot == 255, axis=2)
    inside = text_box(h, w)
    check(white[inside].sum() > 50, f"the text shows only {white[inside].sum()} white pixels")
    check(not white[~inside].any(), "white pixels outside the text's box")
    rest = shot[~own_drawing(h, w)]
    check(np.all(rest == CLEAR), f"{int(np.any(rest != CLEAR, axis=1).sum())} pixels away from the clear colour")


def main():
    exe, wine_run = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        copy = ov_copy(exe, folder)
        args = ["-nosound", "-windowed", "-devnodownload"]
        code = subprocess.run([wine_run, copy, *args, "-devquitframes", "30", "-devshot", "shot.tga"], cwd=folder,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120).returncode
        print(f"30 frames with a shot: exit code {code}")
        check(code == 0, f"the run exited with {code}")
        shot_path = os.path.join(folder, "shot.tga")
        if not check(os.path.exists(shot_path), "no shot was written"):
            return summary("first frame")
        with open(shot_path, "rb") as f:
            shot = as_rgb(f.read(), "tga")
        if not check(shot is not None, "ImageMagick cannot read the shot"):
            return summary("first frame")
        # Pillow holds the file to the format's rules (no run-length packet across rows).
        try:
            with Image.open(shot_path) as image:
                pillow = np.asarray(image.convert("RGB"))
            check(np.array_equal(pillow, shot), "Pillow reads the shot differently from ImageMagick")
        except OSError as error:
            check(False, f"Pillow cannot read the shot: {error}")
        print(f"shot: {shot.shape[1]} x {shot.shape[0]}")
        check_layout(shot)
        program = subprocess.Popen([wine_run, copy, *args, "-devquitframes", "1200"], cwd=folder,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            window = find_window(program, 60)
            check(window is not None, "the game window did not appear")
            where = None
            for _ in range(10):
                time.sleep(1)
                xwd = subprocess.run(["xwd", "-root", "-silent"], capture_output=True, timeout=30).stdout
                screen = as_rgb(xwd, "xwd")
                where = locate(screen, shot) if screen is not None else None
                if where:
                    break
            print(f"client area on the screen at {where}")
            check(where is not None, "the screen capture does not hold the shot pixel for pixel")
        finally:
            program.kill()
            program.wait()
    return summary("first frame")


if __name__ == "__main__":
    sys.exit(main())
