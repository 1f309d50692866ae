#!/usr/bin/env python3
"""Ov.exe with -devperfhud on the virtual display: a run of 30 frames with -devshot exits 0, and the
frame it read back shows the performance overlay's first page (the core's frame-time graph or the
sound graph, whichever had a sample first) over the stand-in's drawing: the plot's grid lines across
the left part, the legend's white frame on the right with the series names in their colours, and
the title's text above the plot. A live run
pages with the keys a player presses (xdotool on the game window) between the frame-time graph and
the sound graph "Sounds" (five series): Tab shows the other graph, Tab again wraps back and
Shift+Tab goes the other way; each page is told by the legend's colours in the read-back or a
capture of the screen (xwd).

Usage: perf_overlay_check.py <Ov.exe> <wine-run script>
"""
import os
import re
import subprocess
import sys
import tempfile
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import check, ov_copy, summary  # noqa: E402
from first_frame_check import CLEAR, as_rgb  # noqa: E402

GRID = (0x7F, 0x7F, 0x7F)
WHITE = (0xFF, 0xFF, 0xFF)
# The frame-time graph's series colours, in the legend's order.
SERIES = ((0x40, 0x40, 0xFF), (0xFF, 0xFF, 0x00))
LINE = 16
# The sound graph's series colours, in the legend's order.
SOUND_SERIES = ((0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x40), (0x80, 0x80, 0xFF), (0xFF, 0x00, 0x00), (0xFF, 0x00, 0xFF))
PAGES = {"frame time": SERIES, "sounds": SOUND_SERIES}
TITLE = "Orvalis"


def near(pixels, colour, tolerance=0):
    return np.all(np.abs(pixels.astype(int) - colour) <= tolerance, axis=-1)


def legend_page(legend):
    """The page whose series colours all show on the legend's lines, and only its: a name or None."""
    shown = [name for name, colours in PAGES.items() if all(near(legend, c, 8).sum() > 15 for c in colours)]
    return shown[0] if len(shown) == 1 else None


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
    # The first page is the graph whose first sample reached the back end first.
    page = legend_page(shot[top:top + LINE * len(SOUND_SERIES), legend_left + 2:w - 4])
    print(f"page: {page}")
    for i, colour in enumerate(PAGES.get(page, SERIES)):
        row = shot[top + LINE * i:top + LINE * (i + 1), legend_left + 2:w - 4]
        count = int(near(row, colour, 8).sum())
        print(f"legend line {i}: {count} pixels of {colour}")
        check(count > 15, f"legend line {i} shows no text in its series colour")
    # The title's first letters, left of the stand-in's quad.
    title = shot[top - LINE:top, 4:60]
    count = int((~near(title, CLEAR)).sum())
    print(f"title: {count} pixels away from the clear colour")
    check(count > 20, "no title text above the plot")


def xdotool(*args):
    result = subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=30)
    return result.stdout.strip()


def screen():
    shot = subprocess.run(["xwd", "-root", "-silent"], capture_output=True, timeout=30).stdout
    return as_rgb(shot, "xwd")


def page_shown(window):
    """The page the game window's overlay shows on the screen."""
    geometry = xdotool("getwindowgeometry", window)
    position = re.search(r"Position: (\d+),(\d+)", geometry)
    size = re.search(r"Geometry: (\d+)x(\d+)", geometry)
    shot = screen()
    if not position or not size or shot is None:
        return None
    x, y, w, h = (int(v) for v in (*position.groups(), *size.groups()))
    top = y + (h - h * 60 // 100) // 2
    return legend_page(shot[top:top + LINE * len(SOUND_SERIES), x + w - 124:x + w - 4])


def wait_for_page(window, wanted, limit=15):
    deadline = time.monotonic() + limit
    page = None
    while time.monotonic() < deadline:
        page = page_shown(window)
        if page == wanted:
            break
        time.sleep(0.3)
    return page


def check_paging(wine_run, exe, folder):
    program = subprocess.Popen([wine_run, exe, "-nosound", "-windowed", "-devnodownload", "-devperfhud"], cwd=folder,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = None
        deadline = time.monotonic() + 60
        while not window and time.monotonic() < deadline and program.poll() is None:
            window = (xdotool("search", "--name", f"^{TITLE}$").splitlines() or [None])[-1]
            time.sleep(0.5)
        if not check(window is not None, "no game window appeared"):
            return
        first = None
        deadline = time.monotonic() + 15
        while first is None and time.monotonic() < deadline:
            first = page_shown(window)
        print(f"first page: {first}")
        if not check(first is not None, "the overlay shows no graph on the screen"):
            return
        other = next(name for name in PAGES if name != first)
        # Two graphs: forward and back both reach the other one, and forward again wraps.
        for key, wanted in (("Tab", other), ("Tab", first), ("shift+Tab", other)):
            xdotool("windowfocus", "--sync", window)
            xdotool("key", "--window", window, key)
            page = wait_for_page(window, wanted)
            print(f"{key}: {page}")
            check(page == wanted, f"{key} shows {page}, not {wanted}")
        xdotool("windowfocus", "--sync", window)
        xdotool("key", "--window", window, "alt+F4")
        code = program.wait(timeout=60)
        print(f"closed with Alt+F4: exit code {code}")
        check(code == 0, f"the paged run exited with {code}")
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()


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
        check_paging(wine_run, copy, folder)
    return summary("performance overlay")


if __name__ == "__main__":
    sys.exit(main())
