"""The lists gallery of ctl_screen_check.py (-devctls lists): at the left a selection list of twelve
numbered rows sorted by their texts, at the right a select-on-hover list of six rows. The traced
rows of the left list stand from the top down in the natural order of their texts. Rows are
clicked through xdotool: the trace then holds the list's 7 (the old row lost the selection) and 8
(the clicked row has it) and the row's own 8 (chosen) passed on as 6, and the capture shows the
highlight of a selected row under the pointer inside the clicked row's traced rectangle and no
highlight colour in any other row. Moving the pointer over the right list's rows moves its
selection, and the highlight, with it.
"""
import re
import time

import ctl_screen_check as base
from check_util import check, ov_copy
from frame_input_check import read, wait_for
from natural_compare import compare, units_of
from ov_window_check import xdotool

ROW = re.compile(r'UiCtlGallery: list (\d+) row (\d+) "([^"]*)" is frame (\d+)')
NOTIFIED = re.compile(r"UiCtlGallery: frame \d+ notified by frame \d+ child (\d+) code (\d+) value (\d+)")
PASSED_ON = re.compile(r"UiCtlGallery: list (\d+) row (\d+) code (\d+)")

# Selected and under the pointer, selected, under the pointer.
SELECTED_HOVER_RGB = (0x96, 0x96, 0x96)
SELECTED_RGB = (0x80, 0x80, 0x80)
HOVER_RGB = (0x40, 0x40, 0x40)
HIGHLIGHTS = (SELECTED_HOVER_RGB, SELECTED_RGB, HOVER_RGB)
CLICK_LIST, HOVER_LIST = 1, 2


class Scene:
    """{list: {row id: (text, frame, place)}} from the trace."""

    def __init__(self, trace):
        placed = {int(m[1]): [float(v) for v in m.groups()[1:]] for m in base.PLACED.finditer(trace)}
        self.lists = {}
        for m in ROW.finditer(trace):
            frame = int(m[4])
            if frame in placed:
                self.lists.setdefault(int(m[1]), {})[int(m[2])] = (m[3], frame, placed[frame])

    def ready(self):
        return len(self.lists.get(CLICK_LIST, {})) == 12 and len(self.lists.get(HOVER_LIST, {})) == 6


def share(shot, place, colour):
    """The share of the pixels inside a traced rectangle that show the colour."""
    top, bottom, left, right = base.box(place, shot.shape[1], shot.shape[0], 1)
    area = shot[top:bottom, left:right].reshape(-1, 3)
    if not len(area):
        return 0.0
    return sum(1 for pixel in area if base.near(tuple(int(v) for v in pixel), colour)) / len(area)


def check_highlight(shot, rows, lit, colour, step):
    for row, (text, _, place) in rows.items():
        got = {c: share(shot, place, c) for c in HIGHLIGHTS}
        if row == lit:
            check(got[colour] > 0.5, f"{step}: the row {text!r} shows its highlight {colour} on "
                  f"{got[colour]:.0%} of its rectangle")
        else:
            check(not any(got.values()), f"{step}: the row {text!r} shows a highlight colour ({got})")


def run(exe, wine_run, name, shots):
    def prepare(folder):
        ov_copy(exe, folder)
        return True

    base.run_in_copy(exe, wine_run, name, prepare, lambda trace: Scene(trace).ready(), "the lists' rows",
                     lambda window, trace_path, shots: play(window, trace_path, name, shots), shots)


def play(window, trace_path, name, shots):
    time.sleep(0.5)  # the last placement lines come before the rows' final layout is drawn
    scene = Scene(read(trace_path))
    clicked, hovered = scene.lists[CLICK_LIST], scene.lists[HOVER_LIST]
    _, geometry = xdotool("getwindowgeometry", window)
    size = re.search(r"Geometry: (\d+)x(\d+)", geometry)
    width, height = int(size[1]), int(size[2])
    print(f"{name}: {geometry.splitlines()[-1].strip()}, rows {scene.lists}")
    xdotool("windowfocus", "--sync", window)

    # Sorted: from the top down, each text not after the next.
    top_down = sorted(clicked.values(), key=lambda row: -(row[2][1] + row[2][3]))
    texts = [text for text, _, _ in top_down]
    check(all(compare(units_of(a), units_of(b)) <= 0 for a, b in zip(texts, texts[1:])),
          f"{name}: the rows from the top down are not sorted: {texts}")
    print(f"{name}: rows from the top down {texts}")

    def move_to(place):
        x, y = base.pixel_centre(place, width, height)
        xdotool("mousemove", "--window", window, str(x), str(y))
        time.sleep(0.3)

    def capture(rows, lit, colour, index):
        return base.capture_when(geometry, width, height, lambda shot: share(shot, rows[lit][2], colour) > 0.5,
                                 shots, f"{name}-{index}")

    index = 0
    previous = None
    for row in (3, 10, 7):
        step = f"{name} step {index} (click {clicked[row][0]!r})"
        move_to(clicked[row][2])
        xdotool("click", "1")
        selected = re.compile(rf"child {CLICK_LIST} code 8 value {row}\b")
        check(wait_for(lambda: selected.search(read(trace_path)), 10), f"{step}: no notification 8 for row {row}")
        trace = read(trace_path)
        codes = [(int(m[2]), int(m[3])) for m in NOTIFIED.finditer(trace) if int(m[1]) == CLICK_LIST]
        expected = ([(7, previous)] if previous else []) + [(8, row)]
        got = [c for c in codes if c[0] in (7, 8)][-len(expected):]
        check(got == expected, f"{step}: the list notified {got}, not {expected}")
        chosen = [(int(m[2]), int(m[3])) for m in PASSED_ON.finditer(trace) if int(m[1]) == CLICK_LIST]
        check(chosen and chosen[-1] == (row, 8), f"{step}: the row's 8 was not passed on as 6 ({chosen[-3:]})")
        shot = capture(clicked, row, SELECTED_HOVER_RGB, index)
        if check(shot is not None and shot.shape[:2] == (height, width), f"{step}: no capture"):
            check_highlight(shot, clicked, row, SELECTED_HOVER_RGB, step)
        previous = row
        index += 1

    for row in (2, 5):
        step = f"{name} step {index} (hover {hovered[row][0]!r})"
        move_to(hovered[row][2])
        selected = re.compile(rf"child {HOVER_LIST} code 8 value {row}\b")
        check(wait_for(lambda: selected.search(read(trace_path)), 10), f"{step}: hovering did not select row {row}")
        shot = capture(hovered, row, SELECTED_HOVER_RGB, index)
        if check(shot is not None and shot.shape[:2] == (height, width), f"{step}: no capture"):
            check_highlight(shot, hovered, row, SELECTED_HOVER_RGB, step)
            # The left list keeps its selection, no longer under the pointer.
            check_highlight(shot, clicked, previous, SELECTED_RGB, step)
        index += 1
