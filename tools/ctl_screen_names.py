"""The name entry gallery of ctl_screen_check.py (-devctls names): a character name entry of the
default territory (one rule set, so no chooser) over a backdrop, with the UI art and the
generator's string files imported into the copy's archive.

1. Empty, each shown rule line's icon shows the rule icons' cell for its state: crosses for the
   minimum length and the space, ticks for the others.
2. xdotool types a name whose last character, a digit, the rule set forbids: the trace names that
   rule broken and the entry not valid, and the edit shows the red mark over its last characters.
3. BackSpace takes the digit away: every rule met, the entry valid, and no red mark in the edit.
"""
import re
import time

import numpy as np

import ctl_screen_check as base
from check_util import check
from frame_input_check import read, wait_for
from ov_window_check import xdotool

RULE_ICONS = 157942
# The edit's mark, half-transparent red, over the focused edit box's middle cell.
MARK_ARGB = 0x80FA3232
EDIT_BOX_FOCUSED, BOX_MIDDLE = 134717, 4
MET, BROKEN = 1, 3
RULES = re.compile(r"UiCtlGallery: names rules((?: \d[vx])*) valid (\d)")
# Rule set 2 of the default territory: maximum and minimum length, the space, the characters.
EMPTY = {0: MET, 1: BROKEN, 4: BROKEN, 2: MET}
TYPED = "Tessa Van5"
MIN_ICON_PIXELS = 30
MIN_MARK_PIXELS = 12


def ready(trace):
    frames = base.layout(trace)
    return all(name in frames for name in ("names", "edit", *(f"rule-{r}" for r in EMPTY)))


def run(exe, wine_run, tool, shots):
    base.run_in_copy(exe, wine_run, "names",
                     lambda folder: base.import_art(exe, wine_run, tool, folder, base.string_files(exe)), ready,
                     "the name entry", play, shots)


def icon_pixels(shot, place, width, height, cell):
    """Pixels of the rule icons' cell colour in the left part of a rule line (where its icon is)."""
    top, bottom, left, right = base.box(place, width, height, 0)
    area = shot[top:bottom, left:left + (right - left) // 2].astype(int)
    return int((np.abs(area - base.art(RULE_ICONS, cell)) <= 3).all(axis=2).sum())


def mark_colour():
    alpha = (MARK_ARGB >> 24) / 255
    mark = np.array(base.rgb(MARK_ARGB))
    return alpha * mark + (1 - alpha) * np.array(base.art(EDIT_BOX_FOCUSED, BOX_MIDDLE))


def red_pixels(shot, place, width, height):
    """Pixels of the edit's mark over its box inside the edit."""
    top, bottom, left, right = base.box(place, width, height, 0)
    area = shot[top:bottom, left:right].astype(float)
    return int((np.abs(area - mark_colour()) <= 8).all(axis=2).sum())


def edit_place(trace_path):
    """The edit's last traced rectangle: it grows with its text."""
    return base.layout(read(trace_path))["edit"][2]


def states(trace):
    found = RULES.findall(trace)
    if not found:
        return None, None
    rules, valid = found[-1]
    return {int(s[0]): (MET if s[1] == "v" else BROKEN) for s in rules.split()}, int(valid)


def play(window, trace_path, shots):
    _, _, geometry, width, height = base.settle(window, trace_path, "names")

    def line(r):
        """A rule line's last traced place: the lines move down once the texts above them arrive."""
        return base.layout(read(trace_path))[f"rule-{r}"][2]

    def icons_show(shot, expected):
        return all(icon_pixels(shot, line(r), width, height, cell) >= MIN_ICON_PIXELS for r, cell in expected.items())

    # The rule icons come from an image list loaded in the background: a busy machine takes a while.
    empty = base.capture_when(geometry, width, height, lambda s: icons_show(s, EMPTY), shots, "names-empty", 100)
    for r, cell in EMPTY.items():
        n = icon_pixels(empty, line(r), width, height, cell)
        print(f"names: empty, rule {r} icon cell {cell}: {n} pixels")
        check(n >= MIN_ICON_PIXELS, f"names: rule {r}'s line does not show icon cell {cell} for the empty name")
    check(red_pixels(empty, edit_place(trace_path), width, height) < MIN_MARK_PIXELS, "names: the empty edit shows a mark")

    xdotool("type", "--window", window, "--delay", "60", TYPED)
    typed = {0: MET, 1: MET, 4: MET, 2: BROKEN}
    check(wait_for(lambda: states(read(trace_path)) == (typed, 0), 15),
          f"names: after typing, the traced rules are {states(read(trace_path))}, not {typed} and not valid")
    marked = base.capture_when(geometry, width, height,
                               lambda s: red_pixels(s, edit_place(trace_path), width, height) >= MIN_MARK_PIXELS
                               and icons_show(s, typed), shots, "names-typed", 100)
    edit = edit_place(trace_path)
    print(f"names: typed, the edit at {edit[:4]} holds {red_pixels(marked, edit, width, height)} marked pixels")
    check(red_pixels(marked, edit, width, height) >= MIN_MARK_PIXELS, "names: no red mark in the edit")
    check(icons_show(marked, typed), "names: the rule lines do not show the typed name's ticks and cross")

    xdotool("key", "--window", window, "BackSpace")
    met = {0: MET, 1: MET, 4: MET, 2: MET}
    check(wait_for(lambda: states(read(trace_path)) == (met, 1), 15),
          f"names: after BackSpace, the traced rules are {states(read(trace_path))}")
    time.sleep(0.3)
    clear = base.capture_when(geometry, width, height,
                              lambda s: red_pixels(s, edit_place(trace_path), width, height) < MIN_MARK_PIXELS, shots,
                              "names-valid")
    check(red_pixels(clear, edit_place(trace_path), width, height) < MIN_MARK_PIXELS,
          "names: the mark stays after BackSpace")
