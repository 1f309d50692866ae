#!/usr/bin/env python3
"""Ov.exe with -devperfhud on the virtual display: a run of 30 frames with -devshot exits 0, and the
frame it read back shows the performance overlay's first page, the core's frame-time graph, over the
stand-in's drawing: the plot's grid lines across the left part, the legend's white frame on the
right with its two series names in their colours, and the title's text above the plot.

Usage: perf_overlay_check.py <Ov.exe> <wine-run script>
"""
import os
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import check, ov_copy, summary  # noqa: E402
from first_frame_check import CLEAR, as_rgb  # noqa: E402

GRID = (0x7F, 0x7F, 0x7F)
WHITE = (0xFF, 0xFF, 0xFF)
# The frame-time graph's series colours, in the legend's order.
SERIES = ((0x40, 0x40, 0xFF), (0xFF, 0xFF, 0x00))
LINE = 16


def near(pixels, colour, tolerance=0):
    return np.all(np.abs(pixels.astype(int) - colour) <= tolerance, axis=-1)


def check_overlay(shot):
    h, w = shot.shape[:2]
    plot = h * 60 // 100
    top = (h - plot) // 2
    right = w - 188
    # Grid lines at every tenth of the plot; the lowest ones may lie under the series.
    for k in range(1, 8):
        y = top + plot * k // 10
        rows = near(shot[y - 1:y + 2, 10:right - 10], GRID).any(axis=0)
        check(rows.mean() > 0.95, f"grid line {k} near row {y} covers {rows.mean():.2f} of the plot")
    # The series may run over the edge where their first samples lie.
    edge = shot[top:top + plot, 3:6]
    left_edge = (near(edge, GRID) | near(edge, SERIES[0]) | near(edge, SERIES[1])).any(axis=1)
    check(left_edge.mean() > 0.95, f"the plot's left edge covers {left_edge.mean():.2f} of its height")
    legend_left = w - 124
    frame = near(shot[top + 2:top + 2 * LINE - 2, legend_left - 1:legend_left + 2], WHITE).any(axis=1)
    check(frame.all(), "the legend's left edge is not white")
    for i, colour in enumerate(SERIES):
        row = shot[top + LINE * i:top + LINE * (i + 1), legend_left + 2:w - 4]
        count = int(near(row, colour, 8).sum())
        print(f"legend line {i}: {count} pixels of {colour}")
        check(count > 15, f"legend line {i} shows no text in its series colour")
    # The title's first letters, left of the stand-in's quad.
    title = shot[top - LINE:top, 4:60]
    count = int((~near(title, CLEAR)).sum())
    print(f"title: {count} pixels away from the clear colour")
    check(count > 20, "no title text above the plot")


def main():
    exe, wine_run = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        copy = ov_copy(exe, folder)
        args = ["-nosound", "-windowed", "-devnodownload", "-devperfhud", "-devquitframes", "30", "-devshot", "shot.tga"]
        code = subprocess.run([wine_run, copy, *args], cwd=folder, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=120).returncode
        print(f"30 frames with the overlay: exit code {code}")
        check(code == 0, f"the run exited with {code}")
        shot_path = os.path.join(folder, "shot.tga")
        if not check(os.path.exists(shot_path), "no shot was written"):
            return summary("performance overlay")
        with open(shot_path, "rb") as f:
            shot = as_rgb(f.read(), "tga")
        if check(shot is not None, "ImageMagick cannot read the shot"):
            print(f"shot: {shot.shape[1]} x {shot.shape[0]}")
            check_overlay(shot)
    return summary("performance overlay")


if __name__ == "__main__":
    sys.exit(main())
