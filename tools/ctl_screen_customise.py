"""The customising gallery of ctl_screen_check.py (-devctls customise): a window of one colour with
its place handle laid over it, and a drop-down menu. The handle's right-hand square is dragged 30
pixels and its middle 20 pixels: the capture finds the window's colour 30 pixels wider, then 20
pixels further right (one pixel of slack), and the trace holds the slot written after each drag.
With the handle focused by those presses, Right and Up move the window one UI unit each (the
traced placements). A click on the menu's opener opens its list, traced with its placement, whose
colour the capture finds there; a second click closes it and the next capture shows it gone.
"""
import os
import re
import time

import ctl_screen_check as base
from check_util import check, ov_copy
from ctl_screen_scroll import settled
from frame_input_check import client_capture, read, wait_for
from ov_window_check import xdotool

WRITTEN = re.compile(r"UiCtlGallery: slot \d+ written")
CLOSED = re.compile(r"UiCtlGallery: list frame (\d+) closed")


def bounds(shot, rgb):
    """Left, right (exclusive), top and bottom (exclusive) pixel of the colour; None when absent."""
    import numpy
    mask = numpy.all(numpy.abs(shot.astype(int) - numpy.array(rgb)) <= 2, axis=2)
    rows, cols = numpy.nonzero(mask)
    if not len(rows):
        return None
    return int(cols.min()), int(cols.max()) + 1, int(rows.min()), int(rows.max()) + 1


def run(exe, wine_run, name, shots):
    def ready(trace):
        frames = base.layout(trace)
        return all(n in frames for n in ("window", "opener"))

    base.run_in_copy(exe, wine_run, name, lambda folder: ov_copy(exe, folder), ready,
                     "the window and the menu", play, shots)


def play(window, trace_path, shots):
    trace = read(trace_path)
    frames = base.layout(trace)
    _, geometry = xdotool("getwindowgeometry", window)
    size = re.search(r"Geometry: (\d+)x(\d+)", geometry)
    width, height = int(size[1]), int(size[2])
    xdotool("windowfocus", "--sync", window)
    window_rgb = base.rgb(frames["window"][1])
    sw, sh = frames["window"][2][4:6]

    def to_pixels(ux, uy):
        return int(ux / sw * width), int(height - uy / sh * height)

    def capture(step, wanted):
        shot = None
        for _ in range(10):
            shot = client_capture(geometry)
            if shot is not None and wanted(shot):
                break
            time.sleep(0.3)
        if shots and shot is not None:
            base.save_png(shot, os.path.join(shots, f"customise-{step}.png"))
        return shot

    def drag(x, y, dx, writes):
        xdotool("mousemove", "--window", window, str(x), str(y))
        time.sleep(0.3)
        xdotool("mousedown", "1")
        time.sleep(0.2)
        moved = 0
        for k in range(1, 6):
            step = round(dx * k / 5) - moved
            moved += step
            xdotool("mousemove_relative", "--", str(step), "0")
            time.sleep(0.15)
        time.sleep(0.2)
        xdotool("mouseup", "1")
        # The release writes the slot; under load it may come after a quiet spell.
        wait_for(lambda: len(WRITTEN.findall(read(trace_path))) > writes, 15)
        return settled(trace_path)

    def placed(trace):
        return base.layout(trace)["window"][2]

    shot = capture("start", lambda s: bounds(s, window_rgb) is not None)
    start = bounds(shot, window_rgb) if shot is not None else None
    if not check(start is not None, "customise: the window's colour is not on the screen"):
        return
    print(f"customise: {geometry.splitlines()[-1].strip()}, window at {start}, frames {frames}")

    # The right-hand square: 2 units inside the right edge, at half height.
    x, y, w, h = frames["window"][2][:4]
    writes = len(WRITTEN.findall(trace))
    trace = drag(*to_pixels(x + w - 2, y + h / 2), 30, writes)
    shot = capture("wider", lambda s: (b := bounds(s, window_rgb)) is not None and
                   abs((b[1] - b[0]) - (start[1] - start[0]) - 30) <= 1)
    wider = bounds(shot, window_rgb) if shot is not None else None
    print(f"customise: after the resize {wider}, trace {placed(trace)}")
    check(wider is not None and abs((wider[1] - wider[0]) - (start[1] - start[0]) - 30) <= 1 and
          abs(wider[0] - start[0]) <= 1, f"customise resize: the window went from {start} to {wider}, not 30 wider")
    check(len(WRITTEN.findall(trace)) > writes, "customise resize: no slot written in the trace")

    # The move area: the window's middle.
    x, y, w, h = placed(trace)[:4]
    writes = len(WRITTEN.findall(trace))
    trace = drag(*to_pixels(x + w / 2, y + h / 2), 20, writes)
    shot = capture("moved", lambda s: (b := bounds(s, window_rgb)) is not None and wider and
                   abs(b[0] - wider[0] - 20) <= 1)
    moved = bounds(shot, window_rgb) if shot is not None else None
    print(f"customise: after the move {moved}, trace {placed(trace)}")
    check(moved is not None and wider is not None and abs(moved[0] - wider[0] - 20) <= 1 and
          abs((moved[1] - moved[0]) - (wider[1] - wider[0])) <= 1,
          f"customise move: the window went from {wider} to {moved}, not 20 further")
    check(len(WRITTEN.findall(trace)) > writes, "customise move: no slot written in the trace")

    # The keys go to the handle the presses focused: one unit each.
    before = placed(trace)
    writes = len(WRITTEN.findall(trace))
    for key in ("Right", "Up"):
        xdotool("key", key)
        time.sleep(0.3)
    wait_for(lambda: len(WRITTEN.findall(read(trace_path))) >= writes + 2, 15)
    trace = settled(trace_path)
    after = placed(trace)
    print(f"customise: the keys moved the window from {before[:2]} to {after[:2]}")
    check(abs(after[0] - before[0] - 1) < 0.01 and abs(after[1] - before[1] - 1) < 0.01,
          f"customise keys: the window went from {before[:2]} to {after[:2]}, not one unit right and up")

    # The menu: opened by a click on its opener, closed by a second one.
    ox, oy, ow, oh = base.layout(trace)["opener"][2][:4]
    xdotool("mousemove", "--window", window, *map(str, to_pixels(ox + ow / 2, oy + oh / 2)))
    time.sleep(0.3)
    xdotool("click", "1")
    wait_for(lambda: "list" in base.layout(read(trace_path)), 15)
    trace = settled(trace_path)
    listed = base.layout(trace).get("list")
    if not check(listed is not None, "customise menu: the click opened no list"):
        return
    list_rgb = base.rgb(listed[1])
    lx, ly, lw, lh = listed[2][:4]
    left, top = to_pixels(lx, ly + lh)
    right, bottom = to_pixels(lx + lw, ly)
    shot = capture("open", lambda s: bounds(s, list_rgb) is not None)
    shown = bounds(shot, list_rgb) if shot is not None else None
    print(f"customise: the list traced at {listed[2][:4]} ({left} {right} {top} {bottom}), shown at {shown}")
    check(shown is not None and left - 1 <= shown[0] and shown[1] <= right + 1 and top - 1 <= shown[2] and
          shown[3] <= bottom + 1, f"customise menu: the list's colour at {shown}, not inside its traced rectangle")
    xdotool("click", "1")
    wait_for(lambda: any(int(m[1]) == listed[0] for m in CLOSED.finditer(read(trace_path))), 15)
    trace = settled(trace_path)
    check(any(int(m[1]) == listed[0] for m in CLOSED.finditer(trace)), "customise menu: the second click closed nothing")
    shot = capture("closed", lambda s: bounds(s, list_rgb) is None)
    check(shot is not None and bounds(shot, list_rgb) is None, "customise menu: the list still shows after closing")
