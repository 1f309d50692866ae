#!/usr/bin/env python3
"""Ov.exe's frame demo (-devuidemo) on the virtual display. A run of 30 frames with -devshot and
-devtrace exits 0; the trace names the demo's frames with their colours and gives each frame's
rectangle and the screen's size in UI units; from those the check computes every frame's pixels in
the shot (y upwards from the lower edge) and finds each colour inside its rectangle (one pixel of
slack at the edges, 2/255 per channel for the textures' colour precision), the popup above the
panels it covers, the overlay blended at 0.5 over the popup, and black everywhere else; the text
panel's line may show anything inside the rectangle it traced (one pixel of slack). The run
is recorded and played back: without a "Capture" folder nothing is written, with one a 640 x 480
24-bit BMP per drawn frame, numbered without gaps, the last holding the demo at that size.

Usage: frame_screen_check.py <Ov.exe> <wine-run script>
"""
import os
import re
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import check, ov_copy, summary  # noqa: E402
from first_frame_check import as_rgb  # noqa: E402

TOLERANCE = 2
NAMED = re.compile(r"UiDemo: (\S+) is frame (\d+), colour ([0-9A-F]{8})")
PLACED = re.compile(r"UiDemo: frame (\d+) at (\S+) (\S+) size (\S+) (\S+) in (\S+) (\S+) scale \S+")
TEXT_LINE = re.compile(r"UiDemo: frame \d+ text line (\S+) (\S+) (\S+) (\S+)")
FRAMES = 9


def frames_of(trace):
    """[(name, colour, (x0, y0, x1, y1) as fractions of the screen, y upwards)] in creation order,
    and the text lines' rectangles the same way."""
    named, placed, lines = {}, {}, []
    for line in trace.splitlines():
        if m := NAMED.search(line):
            named[int(m[2])] = (m[1], int(m[3], 16))
        if m := PLACED.search(line):
            placed[int(m[1])] = [float(v) for v in m.groups()[1:]]
        if m := TEXT_LINE.search(line):
            lines.append([float(v) for v in m.groups()])
    out = []
    for frame in sorted(named):
        if frame not in placed:
            continue
        x, y, w, h, width, height = placed[frame]
        out.append((named[frame][0], named[frame][1], (x / width, y / height, (x + w) / width, (y + h) / height)))
    width, height = placed[min(placed)][4:] if placed else (1, 1)
    return out, [(x0 / width, y0 / height, x1 / width, y1 / height) for x0, y0, x1, y1 in lines]


def rgb(argb):
    return np.array([(argb >> 16) & 255, (argb >> 8) & 255, argb & 255], np.int32)


def check_picture(what, shot, traced):
    """Every frame's colour inside its rectangle, the overlay blended, black elsewhere."""
    frames, lines = traced
    if not check(shot is not None and len(frames) == FRAMES and lines, f"{what}: {len(frames)} demo frames and "
                 f"{len(lines)} text lines in the trace"):
        return
    height, width = shot.shape[:2]
    print(f"{what}: {width} x {height}")
    frames = [(n, c, (x0 * width, y0 * height, x1 * width, y1 * height)) for n, c, (x0, y0, x1, y1) in frames]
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
        # The bands meet at the corners: a corner on half pixels (640 x 480) may go either way.
        slack[max(top - 1, 0):top + 1, max(left - 1, 0):right + 1] = True
        slack[max(bottom - 1, 0):bottom + 1, max(left - 1, 0):right + 1] = True
        slack[max(top - 1, 0):bottom + 1, max(left - 1, 0):left + 1] = True
        slack[max(top - 1, 0):bottom + 1, max(right - 1, 0):right + 1] = True
    for x0, y0, x1, y1 in lines:
        slack[height - int(round(y1 * height)) - 1:height - int(round(y0 * height)) + 1,
              int(round(x0 * width)) - 1:int(round(x1 * width)) + 1] = True
    off = np.abs(shot.astype(np.int32) - expected).max(axis=2) > TOLERANCE
    off &= ~slack
    for name, colour, (x0, y0, x1, y1) in frames:
        top, bottom = height - int(round(y1)), height - int(round(y0))
        region = off[top + 1:bottom - 1, int(round(x0)) + 1:int(round(x1)) - 1]
        check(not region.any(), f"{what}: {name}: {int(region.sum())} pixels away from what is expected there")
    check(not off.any(), f"{what}: {int(off.sum())} pixels away from the expected picture in all")


def run(wine_run, folder, args):
    # The program's warnings and errors: a failed start says why ("Start-up ended: ...").
    result = subprocess.run([wine_run, os.path.join(folder, "Ov.exe"), "-nosound", "-windowed", "-devnodownload",
                             "-devuidemo", *args], cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            timeout=120, env=dict(os.environ, OV_LOG_STDERR="1"))
    said = [line for line in result.stderr.decode("utf-8", "replace").splitlines() if line.startswith("log 2 ")]
    check(result.returncode == 0, f"{' '.join(args)}: exit code {result.returncode}; the program said: {said[-5:]}")


def trace_frames(folder, name):
    with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
        return frames_of(f.read())


def main():
    exe, wine_run = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        ov_copy(exe, folder)
        run(wine_run, folder, ["-devquitframes", "30", "-devshot", "shot.tga", "-devtrace", "t.txt",
                               "-devrecord", "rec.log"])
        with open(os.path.join(folder, "shot.tga"), "rb") as f:
            check_picture("shot", as_rgb(f.read(), "tga"), trace_frames(folder, "t.txt"))
        # Played back without a "Capture" folder nothing is written; with one, every drawn frame.
        run(wine_run, folder, ["-devplayback", "rec.log"])
        check(not os.path.exists(os.path.join(folder, "Capture")), "a capture folder appeared")
        os.mkdir(os.path.join(folder, "Capture"))
        run(wine_run, folder, ["-devplayback", "rec.log", "-devtrace", "p.txt"])
        names = sorted(os.listdir(os.path.join(folder, "Capture")))
        print(f"captured: {len(names)} files")
        check(names and names == [f"{i:08d}.bmp" for i in range(len(names))], f"captured files: {names[:3]}...")
        for name in names:
            info = subprocess.run(["identify", "-format", "%m %w %h %z %[channels]",
                                   os.path.join(folder, "Capture", name)], capture_output=True, text=True).stdout
            check(info.split()[0].startswith("BMP") and info.split()[1:4] == ["640", "480", "8"]
                  and info.split()[4] == "srgb",
                  f"{name}: {info}")
        if names:
            with open(os.path.join(folder, "Capture", names[-1]), "rb") as f:
                check_picture("last capture", as_rgb(f.read(), "bmp"), trace_frames(folder, "p.txt"))
    return summary("frame demo")


if __name__ == "__main__":
    sys.exit(main())
