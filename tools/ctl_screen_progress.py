"""The progress gallery of ctl_screen_check.py (-devctls progress): an engine bar with its percent
label and the product bars A-D at 0, 50 and 100 percent and running, with the UI art of
tools/content/uiart.py imported into the copy's archive.

In three captures a second apart, the engine bar's fill (the grey of its layer colour along the
client's upper row) ends within one pixel of where the value traced last before or after the
capture and the traced rectangles put it, and the edge moves between the first and the last.
White glyph pixels of the label lie inside the bar. A's strips (kind 0, split at the lead column
into two cells) show the lead cell at the left end and the trail cell at the right end of the bar at
50 and 100 percent, and the trail cell at both ends at 0. D's bars of team 3 show at their left end
the lead cell of the team art tinted by the traced team record, by this file's own model of the
hue, saturation and lightness transform about the grey axis (within 2).
"""
import math
import re
import time

import ctl_screen_check as base
import uiart
from check_util import check
from frame_input_check import client_capture, read
from ov_window_check import xdotool

FRAMES = ("backdrop", "engine", "a-0", "a-50", "a-100", "a-run", "b-50", "c-50", "d-0", "d-50", "d-100", "d-run")
DRAWN = re.compile(r"UiCtlGallery: progress frame (\d+) value (\d+) of (\d+) client (\S+) (\S+) (\S+) (\S+) "
                   r"frame (\S+) (\S+) (\S+) (\S+)")
TEAM = re.compile(r"UiCtlGallery: team \d+ record (\S+) (\S+) (\S+) (\S+) (\S+)")
FILL_RGB = (0x80, 0x80, 0x80)
KIND_0, TEAM_ART = 205419, uiart.PROGRESS_TEAM
LEAD, TRAIL = 0, 1


def ready(trace):
    frames = base.layout(trace)
    drawn = {int(m[1]) for m in DRAWN.finditer(trace)}
    return all(f in frames for f in FRAMES) and all(frames[f][0] in drawn for f in FRAMES if f != "backdrop")


def run(exe, wine_run, tool, shots):
    name = "progress"
    base.run_in_copy(exe, wine_run, name, lambda folder: base.import_art(exe, wine_run, tool, folder), ready,
                     "the bars", lambda window, trace_path, shots: play(window, trace_path, name, shots), shots)


def draws(trace, frame):
    """Every draw of the frame's fill: (value, maximum, client rectangle, outer rectangle)."""
    return [(int(m[2]), int(m[3]), [float(v) for v in m.groups()[3:7]], [float(v) for v in m.groups()[7:11]])
            for m in DRAWN.finditer(trace) if int(m[1]) == frame]


def tint(bgr, hue, saturation, lightness):
    """The colour turned about the grey axis by the hue, its distance from grey scaled by the
    saturation and its grey part by the lightness; (b, g, r) in and out."""
    b, g, r = bgr
    x = (b - r) / math.sqrt(2)
    y = (-b + 2 * g - r) / math.sqrt(6)
    z = (b + g + r) / math.sqrt(3)
    c, s = math.cos(hue) * saturation, math.sin(hue) * saturation
    x, y, z = c * x + s * y, -s * x + c * y, lightness * z
    out = (x / math.sqrt(2) - y / math.sqrt(6) + z / math.sqrt(3), 2 * y / math.sqrt(6) + z / math.sqrt(3),
           -x / math.sqrt(2) - y / math.sqrt(6) + z / math.sqrt(3))
    return tuple(min(255, max(0, int(v))) for v in out)


def play(window, trace_path, name, shots):
    time.sleep(0.5)
    trace = read(trace_path)
    frames = base.layout(trace)
    _, geometry = xdotool("getwindowgeometry", window)
    size = re.search(r"Geometry: (\d+)x(\d+)", geometry)
    width, height = int(size[1]), int(size[2])
    print(f"{name}: {geometry.splitlines()[-1].strip()}")

    def to_pixels(frame_name, ux, uy):
        """A point of a bar's client space (the last traced draw's rectangles) as a pixel column
        and row (top down)."""
        x, y, _, _, sw, sh = frames[frame_name][2]
        _, _, client, outer = draws(read(trace_path), frames[frame_name][0])[-1]
        return (x + client[0] - outer[0] + ux) / sw * width, height - (y + client[1] - outer[1] + uy) / sh * height

    def pixel(shot, frame_name, ux, uy):
        column, row = to_pixels(frame_name, ux, uy)
        return tuple(int(v) for v in shot[int(row), int(column)])

    def client_of(frame_name):
        return draws(read(trace_path), frames[frame_name][0])[-1][2]

    # The engine bar's fill edge against the traced values, in consecutive captures (the first once
    # the window shows the bar).
    engine = frames["engine"][0]
    start = to_pixels("engine", 0.5, 0.5)
    base.capture_when(geometry, width, height,
                      lambda s: base.near(tuple(int(v) for v in s[int(start[1]), int(start[0])]), FILL_RGB, 3),
                      None, name)
    edges = []
    for index in range(3):
        before = draws(read(trace_path), engine)[-1]
        shot = client_capture(geometry)
        traced = draws(read(trace_path), engine)
        if not check(shot is not None and shot.shape[:2] == (height, width), f"{name}: no capture {index}"):
            return
        if shots:
            base.save_png(shot, f"{shots}/{name}-{index}.png")
        client = before[2]
        row = int(to_pixels("engine", 0, client[3] - 1)[1])
        left = int(math.ceil(to_pixels("engine", 0, 0)[0]))
        right = int(to_pixels("engine", client[2], 0)[0])
        edge = left
        while edge < right and base.near(tuple(int(v) for v in shot[row, edge]), FILL_RGB, 3):
            edge += 1
        # The value drawn last before the capture, the one before it (a traced draw reaches the
        # screen with its present, which a busy machine can hold back), or one drawn while it was taken.
        candidates = traced[max(0, traced.index(before) - 1):]
        expected = [to_pixels("engine", c[2][0] + (c[2][2] - c[2][0]) * c[0] / c[1], 0)[0] for c in candidates]
        print(f"{name}: capture {index}: fill edge at pixel {edge}, traced values {[c[0] for c in candidates]} "
              f"put it at {[round(e, 1) for e in expected]}")
        check(any(abs(edge - e) <= 1 for e in expected),
              f"{name}: capture {index}: the fill ends at pixel {edge}, not at {expected}")
        edges.append(edge)
        if index == 0:
            top, bottom = int(to_pixels("engine", 0, client[3])[1]), int(to_pixels("engine", 0, client[1])[1])
            glyphs = int((shot[top:bottom, left:right] >= 0xE0).all(axis=2).sum())
            print(f"{name}: {glyphs} white glyph pixels inside the engine bar")
            check(glyphs > 10, f"{name}: only {glyphs} white pixels of the label inside the engine bar")
        time.sleep(1)
    check(edges[0] != edges[-1], f"{name}: the running bar's edge stayed at {edges[0]}")

    # A's strip ends and D's team art, in the upper rows of the bars (the cells' indexes are drawn
    # in their middle rows).
    lead, trail = uiart.colours()[(KIND_0, LEAD)], uiart.colours()[(KIND_0, TRAIL)]
    record = [float(v) for v in TEAM.search(read(trace_path)).groups()]
    b, g, r = tint(tuple(reversed(uiart.colours()[(TEAM_ART, LEAD)])), record[2], record[3], record[4])
    team_lead = (r, g, b)
    ends = {"a-0": (trail, trail), "a-50": (lead, trail), "a-100": (lead, trail)}
    shot = client_capture(geometry)
    if not check(shot is not None, f"{name}: no capture of the strips"):
        return
    if shots:
        base.save_png(shot, f"{shots}/{name}-strips.png")
    for bar, (left_colour, right_colour) in ends.items():
        client = client_of(bar)
        top = client[3] - 2
        found = pixel(shot, bar, client[0] + 3, top), pixel(shot, bar, client[2] - 3, top)
        print(f"{name}: {bar} ends {found}, the art's {left_colour} and {right_colour}")
        check(base.near(found[0], left_colour, 3) and base.near(found[1], right_colour, 3),
              f"{name}: {bar} shows {found} at its ends, not {left_colour} and {right_colour}")
    for bar in ("d-50", "d-100"):
        client = client_of(bar)
        found = pixel(shot, bar, client[0] + 3, client[3] - 2)
        print(f"{name}: {bar} left end {found}, team 3's tint of the lead cell {team_lead}")
        check(base.near(found, team_lead, 2), f"{name}: {bar} shows {found} at its left end, not the tint {team_lead}")
