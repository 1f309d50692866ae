"""The complete gallery of ctl_screen_check.py (-devctls complete): the product auto-complete edit
over the words Alice, alfred and Bob 20 units above the screen's bottom, a group header over a
coloured content panel, a divider, a statistic, a shy text watching a coloured panel, a labelled
edit and a selection ring, with the UI art of tools/content/uiart.py and the string files in the
copy's archive. A click on the edit and the key "a" open the list above the edit (the traced list
lies above the edit's rectangle) and fill in "Alice" with "lice" selected; "l" leaves two shown
rows, the list's frame art on the screen there, and "Alice" with "ice" selected. Down twice and
Return leave "alfred". A click on the header's expand button turns its cell from expanded to
collapsed, notifies 6 with 0 and hides the content panel (the backdrop shows there). The labelled
edit shows its label and its edit box; the selection ring's band is drawn along its rectangle's
edge, its middle left empty. With the pointer on the watched panel the shy text's glyphs dim;
moved away, a later capture shows them at full brightness again.
"""
import re
import time

import ctl_screen_check as base
from check_util import check
from ctl_screen_skins import count
from frame_input_check import read, wait_for
from ov_window_check import xdotool

FRAMES = ("container", "edit", "header", "header-button", "content", "divider", "stat", "watched", "shy", "labeled",
          "ring")
POPUP = re.compile(r"UiCtlGallery: popup is frame (\d+) rows (\d+)")
SELECTED = re.compile(r'UiCtlGallery: complete text "([^"]*)" selected "([^"]*)"')
TEXT = re.compile(r'UiCtlGallery: complete text "([^"]*)" after code (\d+)')
POPUP_ART = 142998
EDIT_BOXES = (134716, 134717)  # the edit box, and focused
EXPAND, COLLAPSED_HOVERED, EXPANDED = 193142, 1, 2
MIDDLE = 4
ENOUGH = 12
BRIGHT, DIM = 0xC0, 0x90
ENTER = 9


def brightest(shot, place):
    """The highest channel of any pixel inside the rectangle (the glyphs are white)."""
    top, bottom, left, right = base.box(place, shot.shape[1], shot.shape[0], 1)
    area = shot[top:bottom, left:right]
    return int(area.max()) if area.size else 0


def popup_state(trace):
    """(frame, rows, place) of the last traced list, place None when it was not placed."""
    found = list(POPUP.finditer(trace))
    if not found:
        return 0, 0, None
    frame, rows = int(found[-1][1]), int(found[-1][2])
    placed = [m for m in base.PLACED.finditer(trace[found[-1].end():]) if int(m[1]) == frame]
    return frame, rows, [float(v) for v in placed[-1].groups()[1:]] if placed else None


def run(exe, wine_run, tool, shots):
    name = "complete"
    # The gallery's texts are literals carried by a string-file text.
    base.run_with_art(exe, wine_run, tool, name, FRAMES,
                      lambda window, trace_path, shots: play(window, trace_path, name, shots), shots,
                      base.string_files(exe))


def play(window, trace_path, name, shots):
    frames, place, geometry, width, height = base.settle(window, trace_path, name)

    def capture(step, wanted):
        return base.capture_when(geometry, width, height, wanted, shots, f"{name}-{step}")

    def move(target):
        x, y = (5, 5) if target is None else base.pixel_centre(place[target], width, height)
        xdotool("mousemove", "--window", window, str(x), str(y))
        time.sleep(0.3)

    def label_place():
        """The labelled edit's left fifth, where its label stands."""
        x, y, w, h, sw, sh = place["labeled"]
        return [x, y, w / 5, h, sw, sh]

    backdrop = base.rgb(frames["container"][1])

    def ring_shown(shot):
        """The ring's art (blended by its materials, so not in the art's own colours) fills the
        rows just inside its rectangle's upper edge while its middle third shows the backdrop."""
        x, y, w, h, sw, sh = place["ring"]
        if not base.all_near(base.colours(shot, [x + w / 3, y + h / 3, w / 3, h / 3, sw, sh]), backdrop):
            return False
        top, _, left, right = base.box(place["ring"], width, height, 2)
        strip = shot[top:top + 3, left:right].reshape(-1, 3)
        unpainted = sum(1 for p in strip if base.near(tuple(int(v) for v in p), backdrop, 3))
        return len(strip) > 0 and unpainted < len(strip) // 4

    # At rest: the edit box's art (focused or not: the gallery may give it the focus as it opens),
    # the expanded header button over its content, the shy text bright.
    move(None)
    expanded = base.art(EXPAND, EXPANDED)
    at_rest = [
        ("the edit shows no edit-box art",
         lambda s: max(count(s, place["edit"], base.art(box, MIDDLE)) for box in EDIT_BOXES) >= ENOUGH),
        ("the open header's button does not show its expanded cell",
         lambda s: count(s, place["header-button"], expanded) >= ENOUGH),
        ("the open header's content is not shown",
         lambda s: count(s, place["content"], base.rgb(frames["content"][1])) >= ENOUGH),
        ("the shy text is not bright at rest", lambda s: brightest(s, place["shy"]) >= BRIGHT),
        ("the labelled edit shows no edit-box art",
         lambda s: max(count(s, place["labeled"], base.art(box, MIDDLE)) for box in EDIT_BOXES) >= ENOUGH),
        ("the labelled edit's label is not shown", lambda s: brightest(s, label_place()) >= BRIGHT),
        ("the selection ring's band is not drawn round an empty middle", ring_shown),
    ]
    shot = capture("rest", lambda s: all(shows(s) for _, shows in at_rest))
    if not check(shot is not None, f"{name}: no capture at rest"):
        return
    for fault, shows in at_rest:
        check(shows(shot), f"{name}: {fault}")

    # The edit clicked and "a" typed: the list above the edit with two rows, Alice filled in with
    # "lice" selected; "l" typed: "ice" selected.
    move("edit")
    xdotool("click", "1")
    time.sleep(0.3)
    xdotool("key", "a")
    filled = wait_for(lambda: ("Alice", "lice") in SELECTED.findall(read(trace_path)), 10)
    check(filled, f"{name}: no \"Alice\" with \"lice\" selected in {SELECTED.findall(read(trace_path))[-4:]}")
    xdotool("key", "l")
    # Placed with its size: a list is first traced at no size until its layout pass places it.
    def placed_list():
        _, rows, popup = popup_state(read(trace_path))
        return rows == 2 and popup is not None and popup[2] > 0 and popup[3] > 0

    opened = wait_for(placed_list, 10)
    trace = read(trace_path)
    frame, rows, popup = popup_state(trace)
    print(f"{name}: list frame {frame} rows {rows} at {popup}")
    if check(opened, f"{name}: no list of two rows placed after typing a (rows {rows})"):
        edit = place["edit"]
        check(popup[1] >= edit[1] + edit[3] - 0.5, f"{name}: the list at {popup} is not above the edit at {edit}")
        art = base.art(POPUP_ART, MIDDLE)
        shot = capture("open", lambda s: count(s, popup, art) >= ENOUGH)
        check(shot is not None and count(shot, popup, art) >= ENOUGH,
              f"{name}: the list's frame art is not on the screen at {popup}")
    selected = wait_for(lambda: ("Alice", "ice") in SELECTED.findall(read(trace_path)), 10)
    check(selected, f"{name}: no \"Alice\" with \"ice\" selected in {SELECTED.findall(read(trace_path))[-4:]}")

    # Down twice and Return: alfred taken.
    for key in ("Down", "Down", "Return"):
        xdotool("key", key)
        time.sleep(0.3)
    entered = wait_for(lambda: any(code == str(ENTER) for _, code in TEXT.findall(read(trace_path))), 10)
    texts = TEXT.findall(read(trace_path))
    print(f"{name}: edit texts {texts}")
    check(entered and [t for t, code in texts if code == str(ENTER)][-1] == "alfred",
          f"{name}: Down, Down and Return left {texts[-3:]}, not alfred")

    # The header's expand button clicked: collapsed, the content hidden.
    button = frames["header-button"][0]
    move("header-button")
    xdotool("click", "1")
    closed = wait_for(lambda: re.search(r"child 2 code 6 value 0\b", read(trace_path)), 10)
    check(closed, f"{name}: the backdrop heard no close (6 with 0) from the header (button {button})")
    hovered = base.art(EXPAND, COLLAPSED_HOVERED)
    shot = capture("closed", lambda s: count(s, place["header-button"], hovered) >= ENOUGH
                   and count(s, place["content"], backdrop) >= ENOUGH * 10)
    if check(shot is not None, f"{name}: no capture after the click on the header"):
        check(count(shot, place["header-button"], hovered) >= ENOUGH,
              f"{name}: the clicked header's button does not show its collapsed cell")
        check(count(shot, place["content"], base.rgb(frames["content"][1])) == 0,
              f"{name}: the closed header's content is still shown")

    # The shy text: dim while the pointer is on the watched panel, bright again after.
    move("watched")
    shot = capture("shy-dim", lambda s: brightest(s, place["shy"]) <= DIM)
    found = brightest(shot, place["shy"]) if shot is not None else 255
    print(f"{name}: shy text brightest {found:#x} with the pointer on the watched panel")
    check(found <= DIM, f"{name}: the shy text stays bright ({found:#x}) over the watched panel")
    move(None)
    shot = capture("shy-bright", lambda s: brightest(s, place["shy"]) >= BRIGHT)
    found = brightest(shot, place["shy"]) if shot is not None else 0
    print(f"{name}: shy text brightest {found:#x} with the pointer away")
    check(found >= BRIGHT, f"{name}: the shy text is not bright again ({found:#x}) with the pointer away")
