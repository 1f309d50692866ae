"""The character info gallery of ctl_screen_check.py (-devctls chinfo): three characters put into
the account's list through the development seam and an info panel for each, with the generator's
string files of language 0 (and the UI art) imported into the copy's archive.

Panel a (readable, with a location record) and b (a single zero byte, readable) enable lines 0-4
and 6, c (unreadable data) only its name (3) and the unreadable line (5), as the trace says. Once
every enabled line is placed, a capture shows text pixels (brighter than the backdrop) inside each
enabled line's traced rectangle, except b's location line, which is cleared (b has neither a
location nor a map), and none inside c's rectangle outside its lines 3 and 5.
"""
import os
import re

import ctl_screen_check as base
from check_util import check
from frame_input_check import read
from ov_window_check import xdotool

ENABLED = re.compile(r"UiCtlGallery: (\w)-(\d) enabled (\d)")
PANELS = ("a", "b", "c")
READABLE_LINES = {0, 1, 2, 3, 4, 6}
UNREADABLE_LINES = {3, 5}
CLEARED = {("b", 2)}
BRIGHT = 0x90  # text is drawn white; the backdrop's channels stay below 0x30
MIN_TEXT_PIXELS = 8


def enabled(trace):
    """{panel: set of enabled lines}."""
    lines = {p: set() for p in PANELS}
    for m in ENABLED.finditer(trace):
        if m[3] == "1":
            lines[m[1]].add(int(m[2]))
    return lines


def ready(trace):
    frames = base.layout(trace)
    lines = enabled(trace)
    return all(p in frames for p in PANELS) and all(lines.values()) and \
        all(f"{p}-{n}" in frames for p in PANELS for n in lines[p] if (p, n) not in CLEARED)


def run(exe, wine_run, tool, shots):
    name = "chinfo"
    base.run_in_copy(exe, wine_run, name,
                     lambda folder: base.import_art(exe, wine_run, tool, folder, base.string_files(exe)), ready,
                     "the panels' lines", lambda window, trace_path, shots: play(window, trace_path, shots), shots)


def bright(shot, place, width, height, exclude=()):
    """The number of text pixels inside a traced rectangle, without those inside `exclude`."""
    top, bottom, left, right = base.box(place, width, height, 0)
    area = shot[top:bottom, left:right].max(axis=2) >= BRIGHT
    for other in exclude:
        t, b, l, r = base.box(other, width, height, 0)
        area[max(t - top, 0):max(b - top, 0), max(l - left, 0):max(r - left, 0)] = False
    return int(area.sum())


def play(window, trace_path, shots):
    trace = read(trace_path)
    lines = enabled(trace)
    print(f"chinfo: enabled lines {lines}")
    check(lines == {"a": READABLE_LINES, "b": READABLE_LINES, "c": UNREADABLE_LINES},
          f"chinfo: enabled lines {lines}")
    frames = base.layout(trace)
    _, geometry = xdotool("getwindowgeometry", window)
    size = re.search(r"Geometry: (\d+)x(\d+)", geometry)
    width, height = int(size[1]), int(size[2])
    print(f"chinfo: {geometry.splitlines()[-1].strip()}")
    shown = [(p, n) for p in PANELS for n in sorted(lines[p]) if (p, n) not in CLEARED]

    def placed(p, n):
        return base.layout(read(trace_path))[f"{p}-{n}"][2]

    def all_shown(shot):
        return all(bright(shot, placed(p, n), width, height) >= MIN_TEXT_PIXELS for p, n in shown)

    shot = base.capture_when(geometry, width, height, all_shown, shots, "chinfo")
    if not check(shot is not None and shot.shape[:2] == (height, width), "chinfo: no capture"):
        return
    frames = base.layout(read(trace_path))
    for p, n in shown:
        count = bright(shot, frames[f"{p}-{n}"][2], width, height)
        print(f"chinfo: {p}-{n} at {frames[f'{p}-{n}'][2][:4]}: {count} text pixels")
        check(count >= MIN_TEXT_PIXELS, f"chinfo: line {n} of panel {p} shows {count} text pixels")
    for p, n in CLEARED:
        if f"{p}-{n}" in frames:
            count = bright(shot, frames[f"{p}-{n}"][2], width, height)
            check(count == 0, f"chinfo: the cleared line {n} of panel {p} shows {count} text pixels")
    rest = bright(shot, frames["c"][2], width, height, [frames[f"c-{n}"][2] for n in UNREADABLE_LINES])
    print(f"chinfo: {rest} text pixels in panel c outside its lines 3 and 5")
    check(rest == 0, f"chinfo: the unreadable panel shows {rest} text pixels outside its name and line 5")
