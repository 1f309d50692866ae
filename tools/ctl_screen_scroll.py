"""The scroll gallery of ctl_screen_check.py (-devctls scroll): a scrolling view over 40 coloured
bands of 40 units with its bar at the right. The wheel turns three notches down, the track below
the thumb is clicked, the thumb is dragged down and the lower arrow is held for a second; after
each step, once the traced positions stop changing, the capture shows the band colours the traced
position predicts at the middle of each visible band, and the thumb grey inside the traced thumb
rectangle, which lies where the position puts it on the track (arrows of 12, thumb proportional).
The lines the held arrow sent are as many as the repeat rule allows for the traced frames: one at
the press, one when 0.5 s of frames have passed, then one each time 0.1 s has passed counting the
frame the repeat was started in (one of slack).
"""
import os
import re
import subprocess
import tempfile
import time

import ctl_screen_check as base
from check_util import check, ov_copy
from frame_input_check import client_capture, read, wait_for
from ov_window_check import find_window, xdotool

VIEW = re.compile(r"UiCtlGallery: scroll view is frame (\d+), viewport frame (\d+)")
BAND = re.compile(r"UiCtlGallery: band (\d+) colour ([0-9A-F]{8}) height (\S+)")
POSITION = re.compile(r"UiCtlGallery: scroll position (-?\d+)")
THUMB = re.compile(r"UiCtlGallery: thumb at (\S+) (\S+) (\S+) (\S+)")
FRAME = re.compile(r" trace evt 2 ")  # each frame's event
EVENT = re.compile(r"UiCtlGallery: (bar pressed|bar released|scroll code 6|tick (\S+))")

THUMB_RGB = (0x80, 0x80, 0x80)
ARROW = 12
STEP = 32
MIN_THUMB = 32


class Scene:
    """The traced frames: viewport and bar rectangles in UI units (x, y, w, h, screen w, h)."""

    def __init__(self, trace):
        found = VIEW.search(trace)
        placed = {int(m[1]): [float(v) for v in m.groups()[1:]] for m in base.PLACED.finditer(trace)}
        self.viewport = placed.get(int(found[2])) if found else None
        bars = [p for f, p in placed.items() if found and f != int(found[2]) and p[2] == ARROW]
        self.bar = bars[-1] if bars else None
        self.bands = [(int(m[2], 16), float(m[3])) for m in BAND.finditer(trace)]

    def ready(self):
        return self.viewport is not None and self.bar is not None and len(self.bands) == 40


def position(trace):
    found = POSITION.findall(trace)
    return int(found[-1]) if found else 0


def thumb_now(trace):
    found = THUMB.findall(trace)
    return [float(v) for v in found[-1]] if found else None


def settled(path, quiet=0.8, frames=5, limit=15):
    """Waits until the traced position and thumb have stayed as they are for `quiet` seconds and
    `frames` frames (the program writes its trace out each frame: a stalled program has not
    settled); the trace then."""
    deadline = time.monotonic() + limit
    trace = read(path)
    last, since, seen = (position(trace), thumb_now(trace)), time.monotonic(), len(FRAME.findall(trace))
    while time.monotonic() < deadline:
        time.sleep(0.1)
        trace = read(path)
        now, count = (position(trace), thumb_now(trace)), len(FRAME.findall(trace))
        if now != last:
            last, since, seen = now, time.monotonic(), count
        elif time.monotonic() - since >= quiet and count - seen >= frames:
            break
    return trace


def predicted_thumb(scene, pos):
    """The thumb's lower and upper edge (UI units, screen) for a position."""
    x, y, w, h, _, _ = scene.bar
    _, _, _, page_height, _, _ = scene.viewport
    content = sum(height for _, height in scene.bands)
    track = h - 2 * ARROW
    span, page = round(content) + 1, round(page_height)
    thumb = page / span * track
    thumb = thumb if thumb >= MIN_THUMB else min(track / 2, MIN_THUMB)
    step = (track - thumb) / (span - page)
    top = y + h - ARROW - step * pos
    return top - thumb, top


def check_screen(shot, scene, pos, thumb, step):
    height, width = shot.shape[:2]
    vx, vy, vw, vh, sw, sh = scene.viewport

    def pixel(ux, uy):
        return tuple(int(v) for v in shot[min(height - 1, int(height - uy / sh * height)), int(ux / sw * width)])

    # The middle of each band that shows wholly: content offset from the top = pos + distance.
    offset, seen = 0.0, 0
    for index, (colour, band_height) in enumerate(scene.bands):
        middle = offset + band_height / 2 - pos
        offset += band_height
        if middle - band_height / 2 < 0 or middle + band_height / 2 > vh:
            continue
        got = pixel(vx + vw / 2, vy + vh - middle)
        seen += 1
        check(base.near(got, base.rgb(colour)),
              f"{step}: band {index} at {middle:.1f} below the view's top shows {got}, not {base.rgb(colour)}")
    check(seen >= 8, f"{step}: only {seen} whole bands were checked")
    low, high = predicted_thumb(scene, pos)
    check(thumb is not None and abs(thumb[1] - low) < 0.5 and abs(thumb[3] - high) < 0.5,
          f"{step}: the thumb was drawn at {thumb}, the position {pos} puts it from {low:.2f} to {high:.2f}")
    if thumb:
        found = base.colours(shot, [thumb[0], thumb[1], thumb[2] - thumb[0], thumb[3] - thumb[1], sw, sh])
        check(base.all_near(found, THUMB_RGB), f"{step}: inside the thumb {sorted(found)[:4]}, not {THUMB_RGB}")


def repeat_count(ticks, first=0.5, then=0.1):
    """Lines a held arrow sends over these frames: at the press, after `first` seconds, then each
    `then` seconds counting the frame a repeat was started in (the slider's paging too)."""
    count, elapsed, period = 1, 0.0, first
    for seconds in ticks:
        elapsed += seconds
        if elapsed >= period:
            count += 1
            elapsed, period = seconds, then
    return count


def held_arrow(trace):
    """The ticks and the lines sent between the last press and release of the bar."""
    events = [m for m in EVENT.finditer(trace)]
    pressed = max((i for i, m in enumerate(events) if m[1] == "bar pressed"), default=None)
    if pressed is None:
        return [], 0
    ticks, lines = [], 0
    for m in events[pressed + 1:]:
        if m[1] == "bar released":
            break
        if m[1] == "scroll code 6":
            lines += 1
        elif m[2]:
            ticks.append(float(m[2]))
    return ticks, lines


def run(exe, wine_run, name, shots):
    with tempfile.TemporaryDirectory() as folder:
        ov_copy(exe, folder)
        program, trace_path = base.start(wine_run, name, folder)
        try:
            window = find_window(program, 60)
            ready = window and wait_for(lambda: Scene(read(trace_path)).ready() and THUMB.search(read(trace_path)), 30)
            if check(ready, f"{name}: no window with the view and its bar laid out"):
                play(window, trace_path, name, shots)
                xdotool("key", "--window", window, "alt+F4")
            program.wait(timeout=60)
        except subprocess.TimeoutExpired:
            program.kill()


def play(window, trace_path, name, shots):
    scene = Scene(read(trace_path))
    _, geometry = xdotool("getwindowgeometry", window)
    size = re.search(r"Geometry: (\d+)x(\d+)", geometry)
    width, height = int(size[1]), int(size[2])
    print(f"{name}: {geometry.splitlines()[-1].strip()}, viewport {scene.viewport}, bar {scene.bar}")
    xdotool("windowfocus", "--sync", window)

    def to_pixels(ux, uy):
        _, _, _, _, sw, sh = scene.viewport
        return str(int(ux / sw * width)), str(int(height - uy / sh * height))

    def move(ux, uy):
        xdotool("mousemove", "--window", window, *to_pixels(ux, uy))
        time.sleep(0.3)

    vx, vy, vw, vh, _, _ = scene.viewport
    bx, by, bw, bh, _, _ = scene.bar
    last = 0

    def look(step_name, index):
        nonlocal last
        trace = settled(trace_path)
        pos = position(trace)
        thumb = thumb_now(trace)
        print(f"{name} step {index} ({step_name}): position {pos}, thumb {thumb}")
        shot = None
        for _ in range(10):
            shot = client_capture(geometry)
            if shot is not None and thumb and base.all_near(base.colours(
                    shot, [thumb[0], thumb[1], thumb[2] - thumb[0], thumb[3] - thumb[1], *scene.viewport[4:]]),
                    THUMB_RGB):
                break
            time.sleep(0.3)
        if check(shot is not None and shot.shape[:2] == (height, width), f"{step_name}: no capture"):
            if shots:
                base.save_png(shot, os.path.join(shots, f"{name}-{index}.png"))
            check_screen(shot, scene, pos, thumb, f"{name} step {index} ({step_name})")
        moved = pos - last
        last = pos
        return moved, trace

    look("start", 0)
    move(vx + vw / 2, vy + vh / 2)
    for _ in range(3):
        xdotool("click", "5")
        time.sleep(0.05)
    moved, _ = look("wheel down three notches", 1)
    check(0 < moved <= 3 * STEP, f"wheel: the position moved by {moved}, not by up to {3 * STEP}")

    thumb = thumb_now(read(trace_path))
    move(bx + bw / 2, (by + ARROW + thumb[1]) / 2)
    xdotool("click", "1")
    moved, _ = look("track below the thumb", 2)
    page = round(vh)
    check(abs(moved - (page - STEP)) <= 1, f"track: the position moved by {moved}, not by {page - STEP}")

    thumb = thumb_now(read(trace_path))
    move(bx + bw / 2, (thumb[1] + thumb[3]) / 2)
    xdotool("mousedown", "1")
    for dy in (10, 20, 30, 40):
        xdotool("mousemove_relative", "--", "0", str(dy // 4 + 5))
        time.sleep(0.1)
    xdotool("mouseup", "1")
    moved, _ = look("thumb dragged down", 3)
    check(moved > 0, f"drag: the position moved by {moved}")

    move(bx + bw / 2, by + ARROW / 2)
    xdotool("mousedown", "1")
    time.sleep(1)
    xdotool("mouseup", "1")
    moved, trace = look("lower arrow held for a second", 4)
    ticks, lines = held_arrow(trace)
    allowed = repeat_count(ticks)
    print(f"{name}: held arrow over {len(ticks)} frames ({sum(ticks):.3f} s) sent {lines} lines, the rule {allowed}")
    check(ticks and abs(lines - allowed) <= 1, f"held arrow: {lines} lines over {sum(ticks):.3f} s, not {allowed}")
    check(moved > 0, f"held arrow: the position moved by {moved}")
