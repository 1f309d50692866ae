"""The dialogs gallery of ctl_screen_check.py (-devctls dialogs): a titled, resizable window with a
close button and a message box over it, with the UI art of tools/content/uiart.py imported into
the copy's archive. The program decodes no texts yet: the caption and the boxes have none.

The window's art is drawn over its traced rectangle enlarged by 3 at the sides, 5 below and 12
above: the title bar the top 32 units (a nine-part frame of the title art), the body the rest
(the art of a window resizable both ways); the close button a 16-unit square whose upper right
corner lies 8 units left of the frame's right edge and 2 below its top. Played:

1. At the start the first box (no icon: it comes before the UI root hands the boxes their icons)
   is centred on the screen with its one button at its lower right, in front of the window, which
   the box's dimming darkens to four fifths.
2. Escape: the window hears report 7 from the box, the box is gone and the window stays.
3. The title bar's and the body's pieces show their art cells inside their rectangles.
4. The pointer over the close button shows its hovered cell, the button pressed its pressed cell;
   the release away from it leaves the window open.
5. The caption dragged 40 units right and 40 down: the title bar's left edge on the screen and the
   traced rectangle moved by those 40 units (one pixel of slack), and the trace holds one
   UI_MSG_WINDOW_PLACED for the window.
6. A click on the close button asks first: a second box with the icon cell of its style;
   Return presses its default button, the window hears report 11 and closes.

Every traced button of each box shows its art's middle cell: the default button's (the one Enter
presses) or the plain push button's, and each box traces exactly the buttons of its style.
"""
import os
import re
import time
from collections import Counter

import ctl_screen_check as base
from check_util import check
from frame_input_check import read, wait_for
from ov_window_check import xdotool

TITLE, BODY, CLOSE, ICONS, DEFAULT_BUTTON, PUSH_BUTTON = 134731, 134711, 134733, 144535, 134702, 134705
NORMAL, HOVERED, PRESSED = 0, 1, 2
ICON_ENTRY = 2
DRAG = 40
PLACED = re.compile(r"UiCtlGallery: window placed frame (\d+)")
# Each box's buttons (child id: art): the first box's one button takes Enter and Esc, the second
# box's 6 Enter and its 4 Esc.
BOX_BUTTONS = {1: {2: DEFAULT_BUTTON}, 2: {6: DEFAULT_BUTTON, 4: PUSH_BUTTON}}
MIDDLE = 4
BUTTON = re.compile(r"button-(\d+)-(\d+)$")
# A modal box darkens what lies behind it by a fifth (alpha 51 of black).
DIMMED = 204 / 255


def art_rects(place):
    """The title bar's and the body's nine pieces (UI units, x0 y0 x1 y1, y up), row by row from
    the top, as a nine-part frame with insets of a third of its texture lays them out."""
    x, y, w, h = place[:4]
    outer = (x - 3, y - 5, x + w + 3, y + h + 12)
    bar = (outer[0], outer[3] - 32, outer[2], outer[3])
    body = (outer[0], outer[1], outer[2], outer[3] - 32)

    def pieces(r, texture):
        inset_x, inset_y = texture[0] / 3, texture[1] / 3
        xs = (r[0], r[0] + inset_x, r[2] - inset_x, r[2])
        ys = (r[3], r[3] - inset_y, r[1] + inset_y, r[1])
        return [(xs[c], ys[row + 1], xs[c + 1], ys[row]) for row in range(3) for c in range(3)]

    return pieces(bar, (128, 32)), pieces(body, (128, 128))


def close_square(place):
    x, y, w, h = place[:4]
    right, top = x + w - 8, y + h - 2
    return right - 16, top - 16, right, top


def as_place(rect, place):
    return [rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1], place[4], place[5]]


def dominant(shot, rect, place, inset=2):
    top, bottom, left, right = base.box(as_place(rect, place), shot.shape[1], shot.shape[0], inset)
    area = shot[top:bottom, left:right].reshape(-1, 3)
    counts = Counter(tuple(int(v) for v in pixel) for pixel in area)
    return counts.most_common(1)[0][0] if counts else None


def shows(shot, rect, place, colour):
    found = dominant(shot, rect, place)
    return found is not None and base.near(found, colour, 3)


def left_edge(shot, place, colour):
    """The first column of the row through the title bar's middle that shows the colour."""
    bar, _ = art_rects(place)
    top, bottom, _, _ = base.box(as_place(bar[3], place), shot.shape[1], shot.shape[0], 0)
    row = shot[(top + bottom) // 2]
    for column, pixel in enumerate(row):
        if base.near(tuple(int(v) for v in pixel), colour, 3):
            return column
    return None


def button_places(frames, box):
    """{child id: traced place} of the box's buttons."""
    return {int(m[2]): entry[2] for name, entry in frames.items()
            if (m := BUTTON.match(name)) and int(m[1]) == box}


def buttons_show(shot, buttons, box):
    return all(shows(shot, rect_of(place), place, art(BOX_BUTTONS[box][child], MIDDLE))
               for child, place in buttons.items() if child in BOX_BUTTONS[box])


def check_buttons(shot, buttons, box):
    check(sorted(buttons) == sorted(BOX_BUTTONS[box]),
          f"dialogs: box {box} traced the buttons {sorted(buttons)}, not {sorted(BOX_BUTTONS[box])}")
    for child, place in sorted(buttons.items()):
        wanted = art(BOX_BUTTONS[box].get(child, PUSH_BUTTON), MIDDLE)
        found = dominant(shot, rect_of(place), place)
        check(found is not None and base.near(found, wanted, 3),
              f"dialogs: box {box}'s button {child} at {place[:4]} shows {found}, not its art's {wanted}")


def rect_of(place):
    return place[0], place[1], place[0] + place[2], place[1] + place[3]


def dimmed(colour):
    return tuple(round(c * DIMMED) for c in colour)


def run(exe, wine_run, tool, shots):
    base.run_with_art(exe, wine_run, tool, "dialogs", ("window", "message-1"), play, shots)


def play(window, trace_path, shots):
    _, geometry = xdotool("getwindowgeometry", window)
    size = re.search(r"Geometry: (\d+)x(\d+)", geometry)
    width, height = int(size[1]), int(size[2])
    xdotool("windowfocus", "--sync", window)

    def frames():
        return base.layout(read(trace_path))

    def capture(step, wanted):
        return base.capture_when(geometry, width, height, wanted, shots, f"dialogs-{step}")

    def pixels(ux, uy, place):
        return str(int(ux / place[4] * width)), str(int(height - uy / place[5] * height))

    def move(ux, uy, place):
        xdotool("mousemove", "--window", window, *pixels(ux, uy, place))
        time.sleep(0.3)

    def notified(child, code):
        wanted = re.compile(rf"UiCtlGallery: frame {win} notified by frame \d+ child {child} code {code}\b")
        return wanted.search(read(trace_path))

    win = frames()["window"][0]
    print(f"dialogs: {geometry.splitlines()[-1].strip()}, frames {frames()}")

    # 1. The first box over the window, centred on the screen, its one button at its lower right.
    box, button = frames()["message-1"][2], frames().get("button-1-2", (0, 0, None))[2]
    check(button is not None and abs(button[0] + button[2] - box[0] - box[2]) < 0.5 and button[1] == box[1],
          f"dialogs: the first box's button lies at {button}, not at the lower right of the box {box}")
    check(abs(box[0] + box[2] / 2 - box[4] / 2) <= 0.5 and abs(box[1] + box[3] / 2 - box[5] / 2) <= 0.5,
          f"dialogs: the first box at {box} is not centred on the screen")
    check("icon-1" not in frames(), "dialogs: the first box has an icon before the UI root set the icons")
    place = frames()["window"][2]
    _, body = art_rects(place)
    body_art = art(BODY, 4)
    buttons = button_places(frames(), 1)
    shot = capture("box", lambda s: buttons_show(s, buttons, 1) and shows(s, body[4], place, dimmed(body_art)))
    check_buttons(shot, buttons, 1)
    check(shows(shot, body[4], place, dimmed(body_art)),
          f"dialogs: behind the box the window's body shows {dominant(shot, body[4], place)}, "
          f"not its art {body_art} darkened to {dimmed(body_art)}")

    # 2. Escape closes it with report 7; the window stays.
    xdotool("key", "Escape")
    check(wait_for(lambda: notified(1, 7), 10), "dialogs: Escape did not close the first box with report 7")
    bar, body = art_rects(place)
    shot = capture("window", lambda s: shows(s, body[4], place, body_art))
    check("message-2" not in frames(), "dialogs: Escape reached the window, which asked to close")

    # 3. The title bar's and the body's pieces.
    for name, file_id, rects in (("title bar", TITLE, bar), ("body", BODY, body)):
        for piece in (1, 3, 4, 5, 7):
            found, wanted = dominant(shot, rects[piece], place), art(file_id, piece)
            check(found is not None and base.near(found, wanted, 3),
                  f"dialogs: the {name}'s piece {piece} shows {found}, not its art's {wanted}")

    # 4. The close button: normal, hovered, pressed; released away from it.
    square = close_square(place)
    check(shows(shot, square, place, art(CLOSE, NORMAL)),
          f"dialogs: the close button shows {dominant(shot, square, place)}, not its normal cell")
    move((square[0] + square[2]) / 2, (square[1] + square[3]) / 2, place)
    for step, cell in (("hovered", HOVERED), ("pressed", PRESSED)):
        if cell == PRESSED:
            xdotool("mousedown", "1")
        shot = capture(f"close-{step}", lambda s, c=cell: shows(s, square, place, art(CLOSE, c)))
        check(shows(shot, square, place, art(CLOSE, cell)),
              f"dialogs: the {step} close button shows {dominant(shot, square, place)}, not {art(CLOSE, cell)}")
    centre = ((place[0] + place[2] / 2), place[1] + place[3] / 2)
    move(*centre, place)
    xdotool("mouseup", "1")
    time.sleep(0.5)
    check("message-2" not in frames(), "dialogs: releasing the close button away from it closed the window")

    # 5. The caption dragged 40 units right and 40 down.
    shot = capture("before-drag", lambda s: shows(s, square, place, art(CLOSE, NORMAL)))
    edge_before = left_edge(shot, place, art(TITLE, 3))
    grab = (place[0] + place[2] / 2, place[1] + place[3] - 10)
    move(*grab, place)
    xdotool("mousedown", "1")
    move(grab[0] + DRAG / 2, grab[1] - DRAG / 2, place)
    move(grab[0] + DRAG, grab[1] - DRAG, place)
    xdotool("mouseup", "1")
    moved = [place[0] + DRAG, place[1] - DRAG]
    check(wait_for(lambda: frames()["window"][2][:2] == moved and PLACED.search(read(trace_path)), 10),
          f"dialogs: the window was placed at {frames()['window'][2][:2]}, not {moved}")
    after = frames()["window"][2]
    _, body_after = art_rects(after)
    shot = capture("dragged", lambda s: shows(s, body_after[4], after, body_art)
                   and left_edge(s, after, art(TITLE, 3)) != edge_before)
    edge_after = left_edge(shot, after, art(TITLE, 3))
    expected = DRAG / place[4] * width
    print(f"dialogs: the title bar's left edge went from column {edge_before} to {edge_after}")
    check(edge_before is not None and edge_after is not None and abs(edge_after - edge_before - expected) <= 1,
          f"dialogs: the title bar's left edge moved from {edge_before} to {edge_after}, not by {expected:.1f} pixels")
    check(shows(shot, body_after[4], after, body_art), "dialogs: the body's art did not follow the window")
    placed = [int(m[1]) for m in PLACED.finditer(read(trace_path))]
    check(placed == [win], f"dialogs: UI_MSG_WINDOW_PLACED was heard for {placed}, not once for the window {win}")

    # 6. The close button asks first; Return presses the box's default button (report 11).
    square = close_square(after)
    move((square[0] + square[2]) / 2, (square[1] + square[3]) / 2, after)
    xdotool("click", "1")
    check(wait_for(lambda: all(f in frames() for f in ("message-2", "icon-2")), 10),
          "dialogs: the close button did not open the second box with its icon")
    if "icon-2" in frames():
        icon = frames()["icon-2"][2]
        rect = (icon[0], icon[1], icon[0] + icon[2], icon[1] + icon[3])
        shot = capture("icon", lambda s: shows(s, rect, icon, art(ICONS, ICON_ENTRY)))
        check(shows(shot, rect, icon, art(ICONS, ICON_ENTRY)),
              f"dialogs: the icon shows {dominant(shot, rect, icon)}, not entry {ICON_ENTRY}'s {art(ICONS, ICON_ENTRY)}")
    buttons = button_places(frames(), 2)
    shot = capture("close-box", lambda s: buttons_show(s, buttons, 2))
    check_buttons(shot, buttons, 2)
    xdotool("key", "Return")
    check(wait_for(lambda: notified(2, 11), 10), "dialogs: Return did not press the second box's default button")
    shot = capture("closed", lambda s: not shows(s, body_after[4], after, body_art))
    check(not shows(shot, body_after[4], after, body_art), "dialogs: the window is still shown after report 11")


def art(file_id, cell):
    return base.art(file_id, cell)

