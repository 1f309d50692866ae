"""The creation doll's gallery of ctl_screen_check.py (-devctls crdoll): one creation context at the
body step whose character wears a head piece with its file in the archive and a torso, legs and
feet whose files never come, with the UI art of tools/content/uiart.py imported into the copy's
archive. With the pointer resting in a corner:

1. The doll sent the pre-game screen the head piece taken off (the check box is clear) and the
   three missing pieces taken off.
2. The download indicator in the lower left corner shows the icons of the three waiting slots
   (uiart.py's cells 2, 3 and 5 of archive file 122641), each on a patch of its own colour.
3. A click on the head's check box sets the show-head option and puts the head piece on.
"""
import re
import time

import ctl_screen_check as base
from check_util import check
from frame_input_check import read, wait_for

FRAMES = ("doll", "download", "Head", "Torso", "Legs", "Hands", "Feet", "showhead")
WEAR = re.compile(r"UiCtlGallery: crdoll wear (\d+) (\d+)")
OPTIONS = re.compile(r"UiCtlGallery: crdoll options (\d+)")
ICONS, WAITING_CELLS = 122641, (2, 3, 5)
HEAD_ITEM, HEAD_SLOT = 11, 4
MISSING = ((12, 2), (13, 3), (14, 5))
# An icon of 24 units shows on well over this many pixels of its colour.
MIN_ICON_PIXELS = 150


def ready(trace):
    return all(f in base.layout(trace) for f in FRAMES) and ("0", str(HEAD_SLOT)) in WEAR.findall(trace)


def run(exe, wine_run, tool, shots):
    base.run_with_art(exe, wine_run, tool, "crdoll", FRAMES, play, shots)


def colour_pixels(shot, place, colour):
    top, bottom, left, right = base.box(place, shot.shape[1], shot.shape[0], 0)
    area = shot[top:bottom, left:right].reshape(-1, 3).astype(int)
    return sum(1 for p in area if base.near(tuple(p), colour, 6))


def play(window, trace_path, shots):
    _, place, geometry, width, height = base.settle(window, trace_path, "crdoll")
    base.xdotool("mousemove", "--window", window, "2", "2")
    time.sleep(0.3)
    worn = WEAR.findall(read(trace_path))
    print(f"crdoll: pieces sent {worn}")
    check(("0", str(HEAD_SLOT)) in worn and ("11", str(HEAD_SLOT)) not in worn,
          "crdoll: the head piece was shown with the check box clear")
    for item, slot in MISSING:
        check(("0", str(slot)) in worn and (str(item), str(slot)) not in worn,
              f"crdoll: the piece of slot {slot}, whose file never came, was put on")

    wanted = [base.art(ICONS, cell) for cell in WAITING_CELLS]

    def icons(shot):
        return [colour_pixels(shot, place["download"], colour) for colour in wanted]

    shot = base.capture_when(geometry, width, height, lambda s: min(icons(s)) >= MIN_ICON_PIXELS, shots,
                             "crdoll-download")
    if not check(shot is not None and shot.shape[:2] == (height, width), "crdoll: no capture"):
        return
    found = icons(shot)
    print(f"crdoll: icon pixels of cells {WAITING_CELLS} in the indicator: {found}")
    check(min(found) >= MIN_ICON_PIXELS, f"crdoll: the indicator shows the waiting slots' icons on {found} pixels")

    before = len(WEAR.findall(read(trace_path)))
    x, y = base.pixel_centre(place["showhead"], width, height)
    base.xdotool("mousemove", "--window", window, str(x), str(y))
    time.sleep(0.3)
    base.xdotool("click", "1")
    shown = wait_for(lambda: (str(HEAD_ITEM), str(HEAD_SLOT)) in WEAR.findall(read(trace_path))[before:], 10)
    print(f"crdoll: options traced {OPTIONS.findall(read(trace_path))}, pieces after the click "
          f"{WEAR.findall(read(trace_path))[before:]}")
    check("1" in OPTIONS.findall(read(trace_path)), "crdoll: the check box set no show-head option")
    check(shown, "crdoll: the head piece was not put on after the check box was ticked")
