#!/usr/bin/env python3
"""Ov.exe's first drawn frames on the virtual display: the pre-game screen. A run of 30 frames
with -devshot exits 0 and writes the frame it read back, which ImageMagick and Pillow read alike,
the size of the client area, and holding none of the development frame's colours (its clear
colour and the quad's quadrants). A longer run is captured from the screen with xwd and
ImageMagick: where two captures a second apart agree (nothing moves there), the shot agrees with
them pixel for pixel. The program runs as a copy in a folder of its own.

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
from ov_window_check import find_window, xdotool  # noqa: E402

# The development frame's clear colour and its quad's quadrant colours: what the screen shows
# only when a development view is asked for.
CLEAR = (0x1E, 0x3A, 0x5F)
QUADRANTS = ((0xE0, 0x20, 0x20), (0x20, 0xC0, 0x40), (0x20, 0x40, 0xE0), (0xF0, 0xD0, 0x20))
# Shares of the client area: still at least, and of the still pixels equal to the shot.
STILL_SHARE, EQUAL_SHARE = 0.5, 0.98


def as_rgb(data, kind):
    """An image file's bytes (ImageMagick reads the kind) as an array of rows of RGB."""
    out = subprocess.run(["convert", f"{kind}:-", "-auto-orient", "-depth", "8", "ppm:-"], input=data, capture_output=True,
                         timeout=60).stdout
    header = re.match(rb"P6\s+(?:#[^\n]*\n\s*)?(\d+)\s+(\d+)\s+255\s", out)
    if not header:
        return None
    width, height = int(header[1]), int(header[2])
    return np.frombuffer(out[header.end():], np.uint8, width * height * 3).reshape(height, width, 3)


def client_capture(geometry):
    """The window's client area from a capture of the screen, as rows of RGB."""
    position = re.search(r"Position: (\d+),(\d+)", geometry)
    size = re.search(r"Geometry: (\d+)x(\d+)", geometry)
    screen = as_rgb(subprocess.run(["xwd", "-root", "-silent"], capture_output=True, timeout=30).stdout, "xwd")
    if screen is None or not position or not size:
        return None
    x, y, w, h = int(position[1]), int(position[2]), int(size[1]), int(size[2])
    return screen[y:y + h, x:x + w]


def development_colours(shot):
    """Pixels of the development frame's colours in the shot."""
    return int(sum(np.all(shot == colour, axis=2).sum() for colour in (CLEAR, *QUADRANTS)))


def compare_still(shot, window):
    """The shot against two captures a second apart, where they agree."""
    _, geometry = xdotool("getwindowgeometry", window)
    first = second = None
    for _ in range(10):
        time.sleep(1)
        first, second = second, client_capture(geometry)
        if first is None or second is None or first.shape != shot.shape or second.shape != shot.shape:
            continue
        still = np.all(first == second, axis=2)
        equal = np.all(second == shot, axis=2) & still
        share = still.mean()
        agree = equal.sum() / max(1, still.sum())
        if share >= STILL_SHARE and agree >= EQUAL_SHARE:
            break
    if not check(second is not None and second.shape == shot.shape,
                 f"the client area {None if second is None else second.shape} is not the shot's {shot.shape}"):
        return
    print(f"screen: {share:.3f} of the client area still, {agree:.4f} of it equal to the shot")
    check(share >= STILL_SHARE, f"only {share:.3f} of the client area keeps still")
    check(agree >= EQUAL_SHARE, f"only {agree:.4f} of the still pixels equal the shot")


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
        found = development_colours(shot)
        check(found == 0, f"{found} pixels of the development frame's colours")
        program = subprocess.Popen([wine_run, copy, *args, "-devquitframes", "1200"], cwd=folder,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            window = find_window(program, 60)
            if check(window is not None, "the game window did not appear"):
                compare_still(shot, window)
        finally:
            program.kill()
            program.wait()
    return summary("first frame")


if __name__ == "__main__":
    sys.exit(main())
