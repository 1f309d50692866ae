"""The menus gallery of ctl_screen_check.py (-devctls menus): a drop-down menu whose entries have
icons of one colour each, a section of one colour with its title bar, and a re-authentication
panel, with the UI art and the generator's string files imported into the copy's archive. Played:

1. At rest: the title bar's middle piece shows its art cell's colour along the section's upper
   edge, and its caption lighter glyph pixels there; the panel's button shows the button art's
   middle piece and its text glyph pixels.
2. A click on the opener opens the list: each icon shows its traced colour inside its traced
   rectangle, each entry's text glyph pixels right of its icon.
3. A press on an entry released away from the list traces no notification 6 and the list stays.
4. A click on the second entry: the list hears 6 from it, the backdrop hears 7 with value 2 from
   the menu, and the list closes.
"""
import re
import time

import numpy as np

import ctl_screen_check as base
from check_util import check
from frame_input_check import read, wait_for
from ov_window_check import xdotool

TITLE_BAR, MIDDLE = 134732, 4
BUTTONS = (134705, 134702)  # the button, the default button
CAPTION_RGB = base.as_text_page(base.rgb(0xFFDCDCDC))
# The title bar around the section: its art from 5 units inside the section's sides, from 20 units
# under its upper edge to 12 above it; the caption in those 20 units, 32 inside the sides.
ART_SIDE, ART_BELOW, ART_ABOVE, CAPTION_SIDE, CAPTION_HEIGHT = 5, 20, 12, 32, 20
# The nine-part art's corners: a third of the 128 x 32 texture.
CORNER_X, CORNER_Y = 128 / 3, 32 / 3
CLOSED = re.compile(r"UiCtlGallery: list frame (\d+) closed")


def notes(trace, frame, code):
    """(from frame, value) of each notification `code` the frame heard."""
    return [(int(m[1]), int(m[2])) for m in re.finditer(
        rf"UiCtlGallery: frame {frame} notified by frame (\d+) child \d+ code {code} value (\d+)", trace)]


def light_pixels(shot, place, colour, slack=24):
    top, bottom, left, right = base.box(place, shot.shape[1], shot.shape[0], 0)
    area = shot[top:bottom, left:right].reshape(-1, 3).astype(int)
    return int((np.abs(area - colour) <= slack).all(axis=1).sum())


def play(window, trace_path, shots):
    frames, place, geometry, width, height = base.settle(window, trace_path, "menus")
    x, y, w, h, sw, sh = place["section"]
    # Right of the caption's text, inside the art's middle piece.
    middle = [x + w - ART_SIDE - CORNER_X - 40, y + h + ART_ABOVE - 32 + CORNER_Y + 1, 30,
              32 - 2 * CORNER_Y - 2, sw, sh]
    caption = [x + CAPTION_SIDE, y + h - CAPTION_HEIGHT, w - 2 * CAPTION_SIDE, CAPTION_HEIGHT, sw, sh]
    bar = base.art(TITLE_BAR, MIDDLE)

    def capture(step, wanted):
        return base.capture_when(geometry, width, height, wanted, shots, f"menus-{step}")

    def bar_shows(s):
        found = base.dominant(s, middle, 1)
        return found is not None and base.near(found, bar, 3)

    def move(px, py):
        xdotool("mousemove", "--window", window, str(px), str(py))
        time.sleep(0.3)

    def button_shows(s):
        found = base.dominant(s, place["reauth-button"], 6)
        return found is not None and any(base.near(found, base.art(b, MIDDLE), 3) for b in BUTTONS)

    # The button's art may load a few frames after the bar's (textures load at a frame pace).
    shot = capture("rest", lambda s: bar_shows(s) and light_pixels(s, caption, CAPTION_RGB) > 20 and button_shows(s))
    glyphs = light_pixels(shot, caption, CAPTION_RGB)
    print(f"menus: the title bar's middle shows {base.dominant(shot, middle, 1)} (art {bar}), "
          f"{glyphs} caption pixels")
    check(bar_shows(shot), f"menus: the title bar's middle piece is not the art's {bar}")
    check(glyphs > 20, f"menus: only {glyphs} caption pixels near {CAPTION_RGB} in the title bar")
    button = base.dominant(shot, place["reauth-button"], 6)
    text = light_pixels(shot, place["reauth-text"], (0xEE, 0xEE, 0xEE), 40)
    print(f"menus: the panel's button shows {button}, its text {text} glyph pixels")
    check(button_shows(shot), f"menus: the panel's button shows {button}, not a button art's middle piece")
    check(text > 20, f"menus: only {text} glyph pixels in the panel's text")

    # 2. Open: the icons' colours and the entries' texts.
    move(*base.pixel_centre(place["opener"], width, height))
    xdotool("click", "1")
    names = ("list", "entry-1", "entry-2", "entry-3", "icon-1", "icon-2", "icon-3")
    opened = wait_for(lambda: all(n in base.layout(read(trace_path)) for n in names), 15)
    if not check(opened, "menus: the click opened no list with its entries laid out"):
        return
    time.sleep(0.5)
    frames = base.layout(read(trace_path))
    place = {n: p for n, (_, _, p) in frames.items()}
    move(5, 5)
    icons = {f"icon-{i}": base.rgb(frames[f"icon-{i}"][1]) for i in (1, 2, 3)}
    shot = capture("open", lambda s: all(base.near(base.dominant(s, place[n], 2) or (), c, 3) for n, c in icons.items()))
    for name, colour in icons.items():
        found = base.dominant(shot, place[name], 2)
        check(found is not None and base.near(found, colour, 3), f"menus: {name} shows {found}, not {colour}")
    for i in (1, 2, 3):
        ex, ey, ew, eh, esw, esh = place[f"entry-{i}"]
        ix, _, iw, _, _, _ = place[f"icon-{i}"]
        text = [ix + iw, ey, ex + ew - ix - iw, eh, esw, esh]
        found = light_pixels(shot, text, (0xEE, 0xEE, 0xEE), 40)
        print(f"menus: entry {i} at {place[f'entry-{i}'][:4]}, icon at {place[f'icon-{i}'][:4]}, {found} text pixels")
        check(found > 10, f"menus: no text right of icon {i}")

    # 3. Pressed on an entry, released away from the list: nothing.
    list_frame, entry_2 = frames["list"][0], frames["entry-2"][0]
    move(*base.pixel_centre(place["entry-1"], width, height))
    xdotool("mousedown", "1")
    time.sleep(0.3)
    move(width - 20, height // 2)
    xdotool("mouseup", "1")
    time.sleep(1.0)
    trace = read(trace_path)
    check(not notes(trace, list_frame, 6), f"menus: a release away from the entry notified {notes(trace, list_frame, 6)}")
    check(not CLOSED.search(trace), "menus: the list closed on a release away from it")

    # 4. A click on the second entry.
    move(*base.pixel_centre(place["entry-2"], width, height))
    xdotool("click", "1")
    wait_for(lambda: CLOSED.search(read(trace_path)), 15)
    trace = read(trace_path)
    menu_notes = [n for n in re.findall(r"UiCtlGallery: frame \d+ notified by frame \d+ child 1 code 7 value (\d+)", trace)]
    print(f"menus: the list heard {notes(trace, list_frame, 6)}, the backdrop 7 with {menu_notes}")
    check(notes(trace, list_frame, 6) == [(entry_2, 0)], "menus: the list did not hear 6 from the second entry")
    check(menu_notes == ["2"], f"menus: the menu reported {menu_notes}, not the second entry's value 2")
    check(CLOSED.search(trace), "menus: the list did not close after the choice")


def run(exe, wine_run, tool, shots):
    base.run_with_art(exe, wine_run, tool, "menus", ("opener", "section", "reauth-button", "reauth-text"), play,
                      shots, base.string_files(exe))
