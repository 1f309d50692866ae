"""The HUD parts' gallery of ctl_screen_check.py (-devctls hudparts): a mission status line given
flags 0x5A and a character action button offering all six actions, with the UI art and the
generator's string files imported into the copy's archive. Played:

1. At rest: the line shows the product's panel (the tooltip border's middle piece right of the
   buttons) and its three buttons, each showing a button art's middle piece in its traced place.
2. xdotool presses the action button, drags in steps onto the third entry of the menu that opened
   below it and releases there: the backdrop hears code 9 with action 2 from the button, and the
   menu is gone (its entries' frames destroyed).
"""
import re
import time

import ctl_screen_check as base
from check_util import check
from frame_input_check import read, wait_for
from ov_window_check import xdotool

TIP_BORDER, MIDDLE = 143005, 4
BUTTONS = (134705, 134702)  # the button, the default button
THIRD = 2  # all six actions: the third entry is action 2


def chosen(trace, frame):
    """The values of code 9 the backdrop heard from the frame."""
    return [int(m[1]) for m in re.finditer(
        rf"UiCtlGallery: frame \d+ notified by frame {frame} child \d+ code 9 value (\d+)", trace)]


def play(window, trace_path, shots):
    frames, place, geometry, width, height = base.settle(window, trace_path, "hudparts")
    x, y, w, h, sw, sh = place["status"]
    right = max(p[0] + p[2] for n, p in place.items() if n.startswith("status-button-"))
    # Between the last button and the panel's right border.
    panel = [right + 20, y + 20, x + w - right - 60, h - 40, sw, sh]
    border = base.art(TIP_BORDER, MIDDLE)

    def button_shows(s, name):
        found = base.dominant(s, place[name], 6)
        return found is not None and any(base.near(found, base.art(b, MIDDLE), 3) for b in BUTTONS)

    def at_rest(s):
        found = base.dominant(s, panel, 1)
        return (found is not None and base.near(found, border, 3)
                and all(button_shows(s, f"status-button-{i}") for i in range(3)))

    shot = base.capture_when(geometry, width, height, at_rest, shots, "hudparts-rest")
    print(f"hudparts: the line's panel shows {base.dominant(shot, panel, 1)} (art {border}), buttons "
          + ", ".join(str(base.dominant(shot, place[f'status-button-{i}'], 6)) for i in range(3)))
    check(base.near(base.dominant(shot, panel, 1) or (), border, 3),
          "hudparts: the status line does not show the product's panel")
    for i in range(3):
        check(button_shows(shot, f"status-button-{i}"), f"hudparts: status button {i} shows no button art")

    # 2. Press, drag onto the third entry, release.
    start = base.pixel_centre(place["action"], width, height)
    xdotool("mousemove", "--window", window, str(start[0]), str(start[1]))
    time.sleep(0.3)
    xdotool("mousedown", "1")
    opened = wait_for(lambda: f"entry-{THIRD}" in base.layout(read(trace_path)), 15)
    if not check(opened, "hudparts: the press opened no menu with its entries laid out"):
        xdotool("mouseup", "1")
        return
    time.sleep(0.5)
    place = {n: p for n, (_, _, p) in base.layout(read(trace_path)).items()}
    end = base.pixel_centre(place[f"entry-{THIRD}"], width, height)
    steps = 8
    for k in range(1, steps + 1):
        xdotool("mousemove", "--window", window, str(start[0] + (end[0] - start[0]) * k // steps),
                str(start[1] + (end[1] - start[1]) * k // steps))
        time.sleep(0.15)
    base.capture_when(geometry, width, height, lambda s: True, shots, "hudparts-drag", 1)
    xdotool("mouseup", "1")
    action = frames["action"][0]
    wait_for(lambda: chosen(read(trace_path), action), 10)
    got = chosen(read(trace_path), action)
    print(f"hudparts: dragged from {start} to {end}: the backdrop heard code 9 with {got}")
    check(got == [THIRD], f"hudparts: the drag chose {got}, not action {THIRD}")


def run(exe, wine_run, tool, shots):
    base.run_with_art(exe, wine_run, tool, "hudparts", ("status", "status-button-0", "status-button-1",
                                                        "status-button-2", "action"), play, shots,
                      base.string_files(exe))
