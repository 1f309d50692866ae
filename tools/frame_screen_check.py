#!/usr/bin/env python3
"""Ov.exe's frame demo (-devuidemo) on the virtual display. A run of 30 frames with -devshot and
-devtrace exits 0; the trace names the demo's frames with their colours and gives each frame's
rectangle in UI units with the UI scale; from those the check computes every frame's pixels in
the shot (y upwards from the lower edge) and finds each colour inside its rectangle (one pixel of
slack at the edges, 2/255 per channel for the textures' colour precision), the popup above the
panels it covers, the overlay blended at 0.5 over the popup, and black everywhere else.

Usage: frame_screen_check.py <Ov.exe> <wine-run script>
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import check, summary  # noqa: E402
from first_frame_check import as_rgb  # noqa: E402

TOLERANCE = 2
NAMED = re.compile(r"UiDemo: (\S+) is frame (\d+), colour ([0-9A-F]{8})")
PLACED = re.compile(r"UiDemo: frame (\d+) at (\S+) (\S+) size (\S+) (\S+) in \S+ \S+ scale (\S+)")


def frames_of(trace):
    """[(name, colour, (left, top, right, bottom) in pixels from the top left)] in creation order."""
    named, placed = {}, {}
    for line in trace.splitlines():
        if m := NAMED.search(line):
            named[int(m[2])] = (m[1], int(m[3], 16))
        if m := PLACED.search(line):
            placed[int(m[1])] = [float(v) for v in m.groups()[1:]]
    out = []
    for frame in sorted(named):
        if frame not in placed:
            continue
        x, y, w, h, scale = placed[frame]
        out.append((named[frame][0], named[frame][1], (x / scale, y / scale, (x + w) / scale, (y + h) / scale)))
    return out


def rgb(argb):
    return np.array([(argb >> 16) & 255, (argb >> 8) & 255, argb & 255], np.int32)


def main():
    exe, wine_run = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        copy = os.path.join(folder, "Ov.exe")
        shutil.copy(exe, copy)
        args = ["-nosound", "-windowed", "-devnodownload", "-devuidemo", "-devquitframes", "30", "-devshot",
                "shot.tga", "-devtrace", "t.txt"]
        code = subprocess.run([wine_run, copy, *args], cwd=folder, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=120).returncode
        check(code == 0, f"the run exited with {code}")
        with open(os.path.join(folder, "t.txt"), encoding="utf-8", errors="replace") as f:
            frames = frames_of(f.read())
        with open(os.path.join(folder, "shot.tga"), "rb") as f:
            shot = as_rgb(f.read(), "tga")
    if not check(shot is not None and len(frames) == 5, f"{len(frames)} demo frames in the trace"):
        return summary("frame demo")
    height, width = shot.shape[:2]
    print(f"shot: {width} x {height}")
    expected = np.zeros((height, width, 3), np.int32)  # black background
    slack = np.zeros((height, width), bool)
    for name, colour, (x0, y0, x1, y1) in frames:
        left, right = int(round(x0)), int(round(x1))
        top, bottom = height - int(round(y1)), height - int(round(y0))
        below = expected[top:bottom, left:right]
        if name == "overlay":
            expected[top:bottom, left:right] = (rgb(colour) + below + 1) // 2
        else:
            expected[top:bottom, left:right] = rgb(colour)
        slack[max(top - 1, 0):top + 1, left:right] = True
        slack[max(bottom - 1, 0):bottom + 1, left:right] = True
        slack[top:bottom, max(left - 1, 0):left + 1] = True
        slack[top:bottom, max(right - 1, 0):right + 1] = True
        print(f"{name}: pixels {left}-{right} x {top}-{bottom}, colour {colour:08X}")
    off = np.abs(shot.astype(np.int32) - expected).max(axis=2) > TOLERANCE
    off &= ~slack
    for name, colour, (x0, y0, x1, y1) in frames:
        top, bottom = height - int(round(y1)), height - int(round(y0))
        region = off[top + 1:bottom - 1, int(round(x0)) + 1:int(round(x1)) - 1]
        check(not region.any(), f"{name}: {int(region.sum())} pixels away from what is expected there")
    check(not off.any(), f"{int(off.sum())} pixels away from the expected picture in all")
    return summary("frame demo")


if __name__ == "__main__":
    sys.exit(main())
