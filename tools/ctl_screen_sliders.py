"""The sliders gallery of ctl_screen_check.py (-devctls sliders): a horizontal slider of {0, 10},
100 units long, and a vertical one of {0, 100}, 200 units tall, with default metrics (thumb 8 by
16, track 4). The horizontal thumb is pressed at its middle and dragged 46 units to the right in
client pixels at the traced scale: the trace holds 7 with increasing values up to 5 (46 of a
92-unit track) and one 8 with 5, and the capture shows the thumb's grey where the traced value
puts it on the traced track. Right, Right and Left step the focused slider to 6. A press above
the vertical thumb held for a second pages towards the press: a step at the press, one after
0.25 s, then one each 1/100 s counting the frame a step was taken in (the traced frames'
seconds; at most one a frame), but never past the value under the press (one of slack).
"""
import os
import re
import time

import ctl_screen_check as base
from check_util import check, ov_copy
from ctl_screen_scroll import repeat_count, settled
from frame_input_check import client_capture, read, wait_for
from ov_window_check import xdotool

RANGE = re.compile(r"UiCtlGallery: slider (\S+) range (-?\d+) (-?\d+) value (\d+)")
EVENT = re.compile(r"UiCtlGallery: (?:frame \d+ notified by frame (\d+) child \d+ code (\d+) value (\d+)|tick (\S+))")

THUMB_RGB = (0x80, 0x80, 0x80)
THUMB_WIDTH, THUMB_HEIGHT = 8, 16
DRAG = 46
PAGE_FIRST = 0.25


def events(trace, frame):
    """(code, value) of the frame's notifications and ("tick", seconds) in trace order."""
    found = []
    for m in EVENT.finditer(trace):
        if m[4]:
            found.append(("tick", float(m[4])))
        elif int(m[1]) == frame:
            found.append((int(m[2]), int(m[3])))
    return found


def thumb_centre(place, low, high, value):
    """The thumb's middle (UI units, screen) for a value: the track is the length less the thumb."""
    x, y, w, h, _, _ = place
    if w >= h:
        return x + (value - low) * (w - THUMB_WIDTH) / (high - low) + THUMB_WIDTH / 2, y + h / 2
    return x + w / 2, y + (value - low) * (h - THUMB_HEIGHT) / (high - low) + THUMB_HEIGHT / 2


def value_at(place, low, high, ux, uy):
    """The value a press at the point pages towards."""
    x, y, w, h, _, _ = place
    along, length, thumb = (ux - x, w, THUMB_WIDTH) if w >= h else (uy - y, h, THUMB_HEIGHT)
    fraction = min(1.0, max(0.0, (along - thumb / 2) / (length - thumb)))
    return low + round(fraction * (high - low))


def run(exe, wine_run, name, shots):
    def ready(trace):
        frames = base.layout(trace)
        return all(n in frames for n in ("horizontal", "vertical")) and len(RANGE.findall(trace)) == 2

    base.run_in_copy(exe, wine_run, name, lambda folder: ov_copy(exe, folder), ready,
                     "the two sliders", play, shots)


def play(window, trace_path, shots):
    trace = read(trace_path)
    frames = base.layout(trace)
    ranges = {m[1]: (int(m[2]), int(m[3])) for m in RANGE.finditer(trace)}
    _, geometry = xdotool("getwindowgeometry", window)
    size = re.search(r"Geometry: (\d+)x(\d+)", geometry)
    width, height = int(size[1]), int(size[2])
    print(f"sliders: {geometry.splitlines()[-1].strip()}, frames {frames}, ranges {ranges}")
    xdotool("windowfocus", "--sync", window)
    sw, sh = frames["horizontal"][2][4:6]

    def to_pixels(ux, uy):
        return int(ux / sw * width), int(height - uy / sh * height)

    def move(ux, uy):
        x, y = to_pixels(ux, uy)
        xdotool("mousemove", "--window", window, str(x), str(y))
        time.sleep(0.3)

    def thumb_shown(shot, slider, value):
        """Whether the pixels 2 units either side of the thumb's middle across and 4 along its
        height are all its grey; a few of them."""
        cx, cy = thumb_centre(frames[slider][2], *ranges[slider], value)
        left, top = to_pixels(cx - 2, cy + 4)
        right, bottom = to_pixels(cx + 2, cy - 4)
        found = {tuple(int(v) for v in pixel) for pixel in shot[top:bottom, left:right].reshape(-1, 3)}
        return base.all_near(found, THUMB_RGB), sorted(found)[:4]

    def look(step, slider, value):
        shot = None
        for _ in range(10):
            shot = client_capture(geometry)
            if shot is not None and thumb_shown(shot, slider, value)[0]:
                break
            time.sleep(0.3)
        if not check(shot is not None and shot.shape[:2] == (height, width), f"sliders {step}: no capture"):
            return
        if shots:
            base.save_png(shot, os.path.join(shots, f"sliders-{step}.png"))
        shown, found = thumb_shown(shot, slider, value)
        check(shown, f"sliders {step}: where value {value} puts the {slider} thumb the capture shows {found}")

    horizontal, vertical = frames["horizontal"][0], frames["vertical"][0]
    look("start", "horizontal", 0)

    # The drag: pressed at the thumb's middle, moved 46 units in five moves, released.
    move(*thumb_centre(frames["horizontal"][2], *ranges["horizontal"], 0))
    moved = base.drag_right(round(DRAG / sw * width))
    trace = settled(trace_path)
    found = [e for e in events(trace, horizontal) if e[0] != "tick"]
    changes = [v for c, v in found if c == 7]
    releases = [v for c, v in found if c == 8]
    print(f"sliders: the drag of {moved} pixels notified {found}")
    check(changes and changes == sorted(set(changes)) and changes[-1] == 5,
          f"sliders drag: the values {changes} do not rise to 5 one notification each")
    check(releases == [5], f"sliders drag: the releases told {releases}, not one 8 with 5")
    look("dragged", "horizontal", 5)

    # The keys go to the slider the press focused.
    before = len(found)
    for key in ("Right", "Right", "Left"):
        xdotool("key", key)
        time.sleep(0.2)
    trace = settled(trace_path)
    keyed = [e for e in events(trace, horizontal) if e[0] != "tick"][before:]
    print(f"sliders: the keys notified {keyed}")
    check(keyed == [(7, 6), (7, 7), (7, 6)], f"sliders keys: {keyed}, not 7 with 6, 7 and 6")
    look("keys", "horizontal", 6)

    # Paging: pressed 12 units below the vertical track's top end and held for a second.
    place = frames["vertical"][2]
    low, high = ranges["vertical"]
    px, py = to_pixels(place[0] + place[2] / 2, place[1] + place[3] - 12)
    target = value_at(place, low, high, px / width * sw, (height - py) / height * sh)
    xdotool("mousemove", "--window", window, str(px), str(py))
    time.sleep(0.3)
    xdotool("mousedown", "1")
    time.sleep(1)
    xdotool("mouseup", "1")
    trace = settled(trace_path)
    found = events(trace, vertical)
    pressed = max((i for i, e in enumerate(found) if e[0] == 6), default=None)
    if not check(pressed is not None, "sliders paging: the vertical slider told no press"):
        return
    ticks, steps, release = [], [], None
    for code, value in found[pressed + 1:]:
        if code == 8:
            release = value
            break
        if code == "tick":
            ticks.append(value)
        elif code == 7:
            steps.append(value)
    allowed = min(repeat_count(ticks, PAGE_FIRST, 1 / (high - low)), target - low)
    print(f"sliders: paging towards {target} over {len(ticks)} frames ({sum(ticks):.3f} s) took {len(steps)} "
          f"steps {steps}, the rule {allowed}, released at {release}")
    check(ticks and abs(len(steps) - allowed) <= 1,
          f"sliders paging: {len(steps)} steps over {sum(ticks):.3f} s, the rule allows {allowed}")
    check(steps == list(range(low + 1, low + 1 + len(steps))), f"sliders paging: the steps went {steps}")
    check(release is not None and release == (steps[-1] if steps else low),
          f"sliders paging: the release told {release}, not the value reached")
    look("paged", "vertical", release if release is not None else low)
