#!/usr/bin/env python3
"""A control gallery of Ov.exe on the virtual display (-devctls NAME): the program starts with the
gallery and a trace, the gallery's step list is played with xdotool (a click at the middle of a
traced frame, or a key), and after each step the trace and a capture of the client area are
checked: the focus frame the step should leave (the last "FR_MSG_FOCUS 1" line) and the colours
inside traced rectangles (UI units mapped to pixels by the traced screen size), a few pixels in
from their edges. At the end the order of focus changes is checked as a whole.

Galleries: "focus", a focus container of three focusable panels, a disabled one, a hidden one and
a popup: activation focuses the first panel; a left click focuses a panel, a right click does not;
Tab four times and Shift+Tab walk the focusable panels in child order, wrapping inside the
container. The focused panel shows the focus colour, the disabled one grey, the hidden one's place
the container's backdrop.

"buttons": engine and product buttons, a product check box, a radio row, a product text and a
letterboxed picture, with the UI art of tools/content/uiart.py imported into the copy's archive by
OvArchiveTool. Each state shows its art cell's colour inside the button's traced rectangle (the
nine-part frame's middle piece, the check box's cell in its square, the engine's fills), the check
box's square inside the button's margins of 4; hovering,
pressing, clicks on the check box and the radio row, and the "s" key are played, and the trace
holds the notifications (7 checked, 6 clicked) and the radio row's states after each. The text
shows white glyph pixels inside its rectangle; the picture is letterboxed.

Gallery "scroll": a scrolling view over coloured bands, played by tools/ctl_screen_scroll.py.

"dialogs": the standard window with a message box over it, played by tools/ctl_screen_dialogs.py.

"lists": selection lists of selectable texts, clicked and hovered, played by
tools/ctl_screen_lists.py.

"table" (only when named; a test of its own): a list of three columns with a header and 60 rows
coloured by row, clicked, scrolled by the wheel and paged, played by tools/ctl_screen_table.py.

Gallery "edits": the product's edit boxes, typed into, copied and pasted with a Caps Lock warning
(its text a string-file text imported with the art into the copy's archive), their box art by
focus, a tooltip and a framed panel closed by its close square, played by tools/ctl_screen_edits.py.

"errors" (only when named; a test of its own): the error dialogs, a net-cancel box and a countdown, played
by tools/ctl_screen_errors.py.

"pages" (only when named; a test of its own): a drop list near the bottom of the screen and a tab
control of three coloured pages, played by tools/ctl_screen_pages.py.

"skins" (only when named; a test of its own): the product skins of the view, scroll bar, list, drop
list, tab pages, links and expand button, played by tools/ctl_screen_skins.py.
"progress" (only when named; a test of its own): the engine bar with its label and the product bars
A-D, played by tools/ctl_screen_progress.py.
"sliders" (only when named; a test of its own): a horizontal and a vertical slider dragged, stepped
by keys and paged, played by tools/ctl_screen_sliders.py.
"customise" (only when named; a test of its own): a window resized, moved and nudged through its
place handle, and a drop-down menu opened and closed, played by tools/ctl_screen_customise.py.
"district" (only when named; a test of its own): the district selector in travel mode over made-up
territories, opened, picked, confirmed and its dialog used, played by tools/ctl_screen_district.py.
"complete" (only when named; a test of its own): the product auto-complete edit near the bottom and
the small product controls, played by tools/ctl_screen_complete.py.

"chinfo" (only when named; a test of its own): three character info panels over characters put
into the account's list, played by tools/ctl_screen_chinfo.py.

"reconnect" (only when named; a test of its own): the reconnect question with its countdown, played by
tools/ctl_screen_reconnect.py.
"loading" (only when named; a test of its own): the loading screen with its picture, strip and band,
played by tools/ctl_screen_loading.py.
"loadingprops" (only when named; a test of its own): the loading screen's rendered view of the
generated map with and without its props, compared by tools/ctl_screen_props.py.
"cards" (only when named; a test of its own): the card chooser's five cards, the choice moved by a
key and a double click, played by tools/ctl_screen_cards.py.
"names" (only when named; a test of its own): the name entry's rule lines and the edit's marks as a
name is typed, played by tools/ctl_screen_names.py.
"chselector" (only when named; a test of its own): the character list selector's portraits, with
render targets and without, played by tools/ctl_screen_chselector.py.
"crsteps" (only when named; a test of its own): the creation steps' bar and cards over one creation
context, played by tools/ctl_screen_crsteps.py.
"creationparts" (only when named; a test of its own): the character dolls, the item image and the
dye picker that the creation steps host, played by tools/ctl_screen_creationparts.py.
"crdoll" (only when named; a test of its own): the creation doll's download indicator and item colour
group over one creation context, played by tools/ctl_screen_crdoll.py.
"menus" (only when named; a test of its own): a drop-down menu with icon entries and a section's
title bar, played by tools/ctl_screen_menus.py.

"ime" (only when named; a test of its own): the product's candidate list and reading window fed
blocks in the IME layer's layout, played by tools/ctl_screen_ime.py.

"markup" (only when named; a test of its own): a mark-up text with bold words, a named colour, two
list items, a picture given with the text and a link, the text a string-file text of the generator
imported with the art. The bullets show the bullet art's colour, the picture its file's, the link
its colour and, with the pointer over it, its hover colour (both as the glyph pages hold them); a
click traces notification 7 with the link's id.

With OV_CTL_SHOTS set to a folder, each step's capture is written there as a PNG.

Usage: ctl_screen_check.py <Ov.exe> <wine-run script> <OvArchiveTool.exe> [gallery...]
"""
import atexit
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from collections import Counter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "content"))
from check_util import archive_import, check, ov_copy, summary  # noqa: E402
import uiart  # noqa: E402
from frame_input_check import client_capture, read, wait_for  # noqa: E402
from ov_window_check import find_window, xdotool  # noqa: E402

NAMED = re.compile(r"UiCtlGallery: (\S+) is frame (\d+), colour ([0-9A-F]{8})")
PLACED = re.compile(r"UiCtlGallery: frame (\d+) at (\S+) (\S+) size (\S+) (\S+) in (\S+) (\S+) scale")
FOCUSED = re.compile(r"UiCtlGallery: frame (\d+) FR_MSG_FOCUS 1")
NOTIFIED = re.compile(r"UiCtlGallery: frame (\d+) notified by frame (\d+) child \d+ code (\d+)")
RADIOS = re.compile(r"UiCtlGallery: radio states (\d+)")

FOCUS_RGB = (0xF0, 0xF0, 0xF0)
DISABLED_RGB = (0x50, 0x50, 0x50)

# Steps: (action, target or key, the focus frame after it); action None only waits.
GALLERIES = {
    "focus": {
        "frames": ("container", "focus-1", "disabled", "focus-2", "hidden", "focus-3", "popup"),
        "focusable": ("focus-1", "focus-2", "focus-3", "popup"),
        "steps": [
            (None, None, "focus-1"),
            ("click 1", "focus-2", "focus-2"),
            ("click 3", "focus-3", "focus-2"),
            ("key", "Tab", "focus-3"),
            ("key", "Tab", "popup"),
            ("key", "Tab", "focus-1"),
            ("key", "Tab", "focus-2"),
            ("key", "shift+Tab", "focus-1"),
        ],
    },
    "scroll": {"run": "ctl_screen_scroll"},
    "dialogs": {"run": "ctl_screen_dialogs", "art": True},
    "lists": {"run": "ctl_screen_lists"},
    "table": {"run": "ctl_screen_table", "art": True},
    "pages": {"run": "ctl_screen_pages", "art": True},
    "skins": {"run": "ctl_screen_skins", "art": True},
    "errors": {"run": "ctl_screen_errors", "art": True},
    "progress": {"run": "ctl_screen_progress", "art": True},
    "sliders": {"run": "ctl_screen_sliders"},
    "customise": {"run": "ctl_screen_customise"},
    "district": {"run": "ctl_screen_district", "art": True},
    "complete": {"run": "ctl_screen_complete", "art": True},
    "chinfo": {"run": "ctl_screen_chinfo", "art": True},
    "reconnect": {"run": "ctl_screen_reconnect", "art": True},
    "loading": {"run": "ctl_screen_loading", "art": True},
    "loadingprops": {"run": "ctl_screen_props", "art": True},
    "cards": {"run": "ctl_screen_cards", "art": True},
    "names": {"run": "ctl_screen_names", "art": True},
    "chselector": {"run": "ctl_screen_chselector", "art": True},
    "crsteps": {"run": "ctl_screen_crsteps", "art": True},
    "creationparts": {"run": "ctl_screen_creationparts", "art": True},
    "crdoll": {"run": "ctl_screen_crdoll", "art": True},
    "menus": {"run": "ctl_screen_menus", "art": True},
    "models": {"run": "ctl_screen_models", "art": True},
    "hudparts": {"run": "ctl_screen_hudparts", "art": True},
}

# Galleries that CTest runs as tests of their own.
OWN_TESTS = ("table", "pages", "skins", "errors", "progress", "sliders", "customise", "district", "complete",
             "chinfo", "reconnect", "loading", "loadingprops", "cards", "names", "chselector", "crsteps", "creationparts", "crdoll",
             "menus", "models", "hudparts")


def layout(trace):
    """{name: (frame, colour, [x, y, width, height, screen width, screen height])}."""
    named = {m[1]: (int(m[2]), int(m[3], 16)) for m in NAMED.finditer(trace)}
    placed = {int(m[1]): [float(v) for v in m.groups()[1:]] for m in PLACED.finditer(trace)}
    return {name: (frame, colour, placed[frame]) for name, (frame, colour) in named.items() if frame in placed}


def rgb(argb):
    return (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF


def box(place, width, height, inset=3):
    """A traced rectangle (UI units, y up) as pixel rows and columns (top down), a few pixels in."""
    x, y, w, h, sw, sh = place
    top, bottom = int(height - (y + h) / sh * height) + inset, int(height - y / sh * height) - inset
    left, right = int(x / sw * width) + inset, int((x + w) / sw * width) - inset
    return top, bottom, left, right


def colours(shot, place):
    """The distinct colours inside a traced rectangle."""
    top, bottom, left, right = box(place, shot.shape[1], shot.shape[0])
    area = shot[top:bottom, left:right].reshape(-1, 3)
    return {tuple(int(v) for v in pixel) for pixel in area}


def near(colour, expected, slack=2):
    return all(abs(a - b) <= slack for a, b in zip(colour, expected))


def all_near(found, expected):
    return bool(found) and all(near(c, expected) for c in found)


def check_pixels(shot, frames, focus, step):
    """The focused panel in the focus colour, the others in theirs; the disabled one grey and the
    hidden one's place the backdrop."""
    backdrop = rgb(frames["container"][1])
    for name, (_, colour, place) in frames.items():
        if name == "container":
            continue
        found = colours(shot, place)
        expected = (FOCUS_RGB if name == focus else DISABLED_RGB if name == "disabled"
                    else backdrop if name == "hidden" else rgb(colour))
        check(all_near(found, expected),
              f"{step}: {name} shows {sorted(found)[:4]} inside its rectangle, not {expected}")


def window_size(window):
    """xdotool's geometry text of the window and its client width and height in pixels."""
    _, geometry = xdotool("getwindowgeometry", window)
    size = re.search(r"Geometry: (\d+)x(\d+)", geometry)
    return geometry, int(size[1]), int(size[2])


def pixel_centre(place, width, height):
    top, bottom, left, right = box(place, width, height, 0)
    return (left + right) // 2, (top + bottom) // 2


def last_focus(trace, names):
    found = FOCUSED.findall(trace)
    return names.get(int(found[-1])) if found else None


def start(wine_run, name, folder, options=()):
    """The copy of the program in the folder showing the gallery (none without a name; with more
    options); the program and its trace's path."""
    gallery = ("-devctls", name) if name else ()
    program = subprocess.Popen([wine_run, os.path.join(folder, "Ov.exe"), "-nosound", "-windowed",
                                "-devnodownload", *gallery, "-devtrace", "t.txt", *options], cwd=folder,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return program, os.path.join(folder, "t.txt")


def run_gallery(exe, wine_run, name, gallery, shots):
    with tempfile.TemporaryDirectory() as folder:
        ov_copy(exe, folder)
        program, trace_path = start(wine_run, name, folder)
        try:
            window = find_window(program, 60)
            ready = window and wait_for(lambda: all(f in layout(read(trace_path)) for f in gallery["frames"]), 30)
            if check(ready, f"{name}: no window with the gallery's frames laid out"):
                frames = layout(read(trace_path))
                names = {frame: n for n, (frame, _, _) in frames.items()}
                _, geometry = xdotool("getwindowgeometry", window)
                size = re.search(r"Geometry: (\d+)x(\d+)", geometry)
                width, height = int(size[1]), int(size[2])
                print(f"{name}: {geometry.splitlines()[-1].strip()}, frames {frames}")
                xdotool("windowfocus", "--sync", window)
                for index, (action, target, focus) in enumerate(gallery["steps"]):
                    step = f"{name} step {index} ({action} {target})"
                    if action and action.startswith("click"):
                        x, y = pixel_centre(frames[target][2], width, height)
                        xdotool("mousemove", "--window", window, str(x), str(y))
                        time.sleep(0.3)
                        xdotool("click", action.split()[1])
                    elif action == "key":
                        xdotool("key", target)
                    settled = wait_for(lambda: last_focus(read(trace_path), names) == focus, 10)
                    time.sleep(0.5)  # the trace line is written before the frame is drawn again
                    got = last_focus(read(trace_path), names)
                    print(f"{step}: focus {got}")
                    check(settled, f"{step}: the focus is on {got}, not {focus}")
                    shot = None
                    for _ in range(10):  # a frame or two may still be on its way under load
                        shot = client_capture(geometry)
                        if shot is not None and all_near(colours(shot, frames[focus][2]), FOCUS_RGB):
                            break
                        time.sleep(0.3)
                    if not check(shot is not None and shot.shape[:2] == (height, width), f"{step}: no capture"):
                        continue
                    if shots:
                        save_png(shot, os.path.join(shots, f"{name}-{index}.png"))
                    check_pixels(shot, frames, focus, step)
                xdotool("key", "--window", window, "alt+F4")
            program.wait(timeout=60)
        except subprocess.TimeoutExpired:
            program.kill()
        trace = read(trace_path)
    frames = layout(trace)
    names = {frame: n for n, (frame, _, _) in frames.items()}
    order = [names.get(int(f)) for f in FOCUSED.findall(trace)]
    expected = [focus for i, (_, _, focus) in enumerate(gallery["steps"])
                if i == 0 or focus != gallery["steps"][i - 1][2]]
    print(f"{name}: focus order {order}")
    check(order == expected, f"{name}: the focus went {order}, not {expected}")
    check(all(names.get(int(f)) in gallery["focusable"] for f in FOCUSED.findall(trace)),
          f"{name}: a frame that may not take the focus took it")
    clicks = [(names.get(int(m[1])), names.get(int(m[2])), m[3]) for m in NOTIFIED.finditer(trace) if m[3] == "6"]
    print(f"{name}: notifications of code 6 {clicks}")
    left_clicked = [t for a, t, _ in gallery["steps"] if a == "click 1"]
    check([c[1] for c in clicks] == left_clicked and all(c[0] == "container" for c in clicks),
          f"{name}: the container heard of the clicks {clicks}, not of the left clicks on {left_clicked}")


# ---- the button gallery -------------------------------------------------------------------------

BUTTON_FRAMES = ("container", "engine", "engine-disabled", "engine-check", "push", "default", "disabled", "checked",
                 "save", "checkbox", "radio-1", "radio-2", "radio-3", "text", "image")
ENGINE_NORMAL, ENGINE_HOVER, ENGINE_ACTIVE = (0x40, 0x40, 0x40), (0x80, 0x80, 0x80), (0x80, 0x80, 0xFF)
# The nine-part frames: the middle piece; the check boxes: the cell of each state.
PUSH, PUSH_ACTIVE, DISABLED, DEFAULT, GLOW = 134705, 134704, 134703, 134702, 134700
CHECK_BOXES, BOX_OFF, BOX_ON = 134699, 0, 2
MIDDLE = 4
BOX = 18  # the product's square, at the left edge, centred vertically


def art(file_id, cell):
    return uiart.colours()[(file_id, cell)]


# Archives already made with the art, by (program, tool, more files): each gallery's copy starts
# from one, as importing the art under Wine takes most of a gallery's time.
_ARCHIVES = {}


def import_art(exe, wine_run, tool, folder, more=()):
    """A copy of the program in the folder whose archive holds the start-up files and the UI art
    written by the generator, with more (id, path) pairs."""
    ov_copy(exe, folder)
    key = (exe, tool, tuple(more))
    if key in _ARCHIVES:
        shutil.copy(_ARCHIVES[key], os.path.join(folder, "Ov.dat"))
        return True
    art_folder = os.path.join(folder, "art")
    uiart.write(art_folder)
    pairs = [v for i in sorted(uiart.ART) for v in (str(i), os.path.join(art_folder, f"{i}.tga"))]
    pairs += [v for pair in more for v in (str(pair[0]), pair[1])]
    run = archive_import(wine_run, tool, os.path.join(folder, "Ov.dat"), pairs)
    if not check(run.returncode == 0, f"importing the UI art: {run.stderr[-400:]}"):
        return False
    kept = tempfile.mkstemp(prefix="ov-art-", suffix=".dat")[1]
    atexit.register(os.remove, kept)
    shutil.copy(os.path.join(folder, "Ov.dat"), kept)
    _ARCHIVES[key] = kept
    return True


def dominant(shot, place, inset=3, square=False):
    """The most common colour inside a traced rectangle; with `square`, inside the check box's
    square at its left edge instead."""
    top, bottom, left, right = box(place, shot.shape[1], shot.shape[0], inset)
    if square:
        middle = (top + bottom) // 2
        scale = shot.shape[0] / place[5]
        half = int(BOX * scale / 2) - inset
        top, bottom, right = middle - half, middle + half, left - inset + int(BOX * scale) - inset
    area = shot[top:bottom, left:right].reshape(-1, 3)
    counts = Counter(tuple(int(v) for v in pixel) for pixel in area)
    return counts.most_common(1)[0][0] if counts else None


def check_box_spacing(shot, place, square):
    """A product check box as captured: its square stands inside the engine button's margins of 4,
    at the left edge of its client area."""
    top, bottom, left, right = box(place, shot.shape[1], shot.shape[0], 0)
    scale = shot.shape[1] / place[4]
    row = shot[(top + bottom) // 2, left:right]
    inside = [i for i, pixel in enumerate(row) if near(pixel, square, 8)]
    if not check(inside, f"buttons: no pixel of the check box's square {square} on its middle row"):
        return
    print(f"buttons: check box square at {inside[0]}-{inside[-1]} px of the box, scale {scale:.3f}")
    check(abs(inside[0] - 4 * scale) <= 1.5, f"buttons: the square starts {inside[0]} px in, not the margin of 4")
    check(abs(inside[-1] + 1 - inside[0] - BOX * scale) <= 2, f"buttons: the square is {inside[-1] + 1 - inside[0]} px wide")


def notes(trace, names):
    """(child name, code) of every notification from 6 up, and the radio states after each."""
    found = [(names.get(int(m[2])), int(m[3])) for m in NOTIFIED.finditer(trace) if int(m[3]) >= 6]
    return found, RADIOS.findall(trace)


def capture_when(geometry, width, height, wanted, shots, name, tries=20):
    """A capture once `wanted` holds of it (a frame may still be on its way), or the last of
    `tries`, 0.3 s apart; written to the shots folder as NAME.png when there is one."""
    shot = None
    for _ in range(tries):
        shot = client_capture(geometry)
        if shot is not None and shot.shape[:2] == (height, width) and wanted(shot):
            break
        time.sleep(0.3)
    if shots and shot is not None:
        save_png(shot, os.path.join(shots, f"{name}.png"))
    return shot


def run_in_copy(exe, wine_run, name, prepare, ready, what, play, shots, options=()):
    """The gallery in a copy of the program that prepare(folder) makes (False: give up), started
    with more options; once ready(trace) holds, play(window, trace path, shots) runs, and the
    program is closed."""
    with tempfile.TemporaryDirectory() as folder:
        if not prepare(folder):
            return
        program, trace_path = start(wine_run, name, folder, options)
        try:
            window = find_window(program, 60)
            settled = window and wait_for(lambda: ready(read(trace_path)), 30)
            if not settled:
                print("\n".join(line for line in read(trace_path).splitlines() if "UiCtlGallery" in line
                                 or "rror" in line)[-3000:])
            if check(settled, f"{name}: no window with {what} laid out"):
                play(window, trace_path, shots)
                xdotool("key", "--window", window, "alt+F4")
            program.wait(timeout=60)
        except subprocess.TimeoutExpired:
            program.kill()


def run_with_art(exe, wine_run, tool, name, frames, play, shots, more=()):
    """The gallery in a copy whose archive holds the UI art (and more files), played once the named
    frames are laid out."""
    run_in_copy(exe, wine_run, name, lambda folder: import_art(exe, wine_run, tool, folder, more),
                lambda trace: all(f in layout(trace) for f in frames), f"the gallery's frames {frames}", play, shots)


def settle(window, trace_path, name):
    """Once a gallery is laid out: its frames, their places by name, and the window's geometry
    text and size, with the window focused."""
    time.sleep(0.5)
    frames = layout(read(trace_path))
    geometry, width, height = window_size(window)
    print(f"{name}: {geometry.splitlines()[-1].strip()}, frames {frames}")
    xdotool("windowfocus", "--sync", window)
    return frames, {n: p for n, (_, _, p) in frames.items()}, geometry, width, height


def play_buttons(window, trace_path, shots):
    frames = layout(read(trace_path))
    names = {frame: n for n, (frame, _, _) in frames.items()}
    _, geometry = xdotool("getwindowgeometry", window)
    size = re.search(r"Geometry: (\d+)x(\d+)", geometry)
    width, height = int(size[1]), int(size[2])
    xdotool("windowfocus", "--sync", window)
    place = {n: p for n, (_, _, p) in frames.items()}

    def capture(step, wanted):
        return capture_when(geometry, width, height, wanted, shots, f"buttons-{step}")

    def shows(shot, name, colour, square=False):
        return near(dominant(shot, place[name], 3 if square else 12, square) or (), colour, 3)

    def point(name):
        return pixel_centre(place[name], width, height)

    def move(name):
        x, y = point(name) if name else (5, 5)
        xdotool("mousemove", "--window", window, str(x), str(y))
        time.sleep(0.3)

    def expect(step, shot, name, colour, square=False):
        found = dominant(shot, place[name], 3 if square else 12, square)
        check(found is not None and near(found, colour, 3), f"buttons {step}: {name} shows {found}, not {colour}")

    # At rest: every state's art.
    at_rest = {"engine": ENGINE_NORMAL, "push": art(PUSH, MIDDLE), "default": art(DEFAULT, MIDDLE),
               "disabled": art(DISABLED, MIDDLE), "checked": art(PUSH_ACTIVE, MIDDLE)}
    move(None)
    shot = capture("rest", lambda s: all(shows(s, n, c) for n, c in at_rest.items()))
    for name, colour in at_rest.items():
        expect("at rest", shot, name, colour)
    for name in ("checkbox", "radio-1", "radio-2", "radio-3"):
        expect("at rest", shot, name, art(CHECK_BOXES, BOX_OFF), square=True)
    check_box_spacing(shot, place["checkbox"], art(CHECK_BOXES, BOX_OFF))
    text_top, text_bottom, text_left, text_right = box(place["text"], width, height, 0)
    white = int((shot[text_top:text_bottom, text_left:text_right] >= 0xF0).all(axis=2).sum())
    print(f"buttons: {white} white glyph pixels in the text")
    check(white > 20, f"buttons: only {white} white pixels inside the text's rectangle")
    # The 128 x 32 picture in 160 x 120: a band of 40 in the middle, the backdrop above and below.
    x, y, w, h, sw, sh = place["image"]
    above = dominant(shot, [x, y + h - 30, w, 25, sw, sh], 3)
    band = colours(shot, [x, y + 45, w, 30, sw, sh])
    check(near(above, (0x20, 0x20, 0x20)), f"buttons: above the letterboxed picture {above}, not the backdrop")
    check(any(near(c, art(CHECK_BOXES, n), 3) for c in band for n in range(len(uiart.ART[CHECK_BOXES][2]))),
          "buttons: the picture's cells are not in the middle of its frame")

    # Hovering and pressing.
    move("engine")
    expect("hover", capture("engine-hover", lambda s: shows(s, "engine", ENGINE_HOVER)), "engine", ENGINE_HOVER)
    xdotool("mousedown", "1")
    expect("press", capture("engine-press", lambda s: shows(s, "engine", ENGINE_ACTIVE)), "engine", ENGINE_ACTIVE)
    xdotool("mouseup", "1")
    # The glow (blend 14) modulates what lies under it twice over.
    glow = art(GLOW, 0)
    for step, name, colour in (("push-hover", "push", art(PUSH, MIDDLE)), ("push-press", "push", art(PUSH_ACTIVE, MIDDLE))):
        if step == "push-press":
            xdotool("mousedown", "1")
        else:
            move(name)
        glowing = tuple(min(255, 2 * a * b // 255) for a, b in zip(colour, glow))
        expect(step, capture(step, lambda s, n=name, c=glowing: shows(s, n, c)), name, glowing)
    xdotool("mouseup", "1")

    # The check box and the radio row.
    for name in ("checkbox", "radio-2", "radio-3"):
        move(name)
        xdotool("click", "1")
        shot = capture(name, lambda s, n=name: shows(s, n, art(CHECK_BOXES, BOX_ON), square=True))
        expect(f"click {name}", shot, name, art(CHECK_BOXES, BOX_ON), square=True)
    expect("radio-3 clicked", shot, "radio-2", art(CHECK_BOXES, BOX_OFF), square=True)
    move(None)
    xdotool("key", "s")
    wait_for(lambda: ("save", 6) in notes(read(trace_path), names)[0], 10)

    found, radios = notes(read(trace_path), names)
    print(f"buttons: notifications {found}, radio states {radios}")
    wanted = [("engine", 6), ("push", 6), ("checkbox", 7), ("checkbox", 6), ("radio-2", 7), ("radio-2", 6),
              ("radio-3", 7), ("radio-3", 6), ("save", 6)]
    check(found == wanted, f"buttons: the notifications were {found}, not {wanted}")
    # The radio row after each click: one checked, the rest of the group unchecked.
    after = {note: state for note, state in zip(found, radios) if note[1] == 6}
    check(after.get(("radio-2", 6)) == "010" and after.get(("radio-3", 6)) == "001",
          f"buttons: the radio row went {radios}")


# ---- the mark-up text gallery ------------------------------------------------------------------

MARKUP_FRAMES = ("container", "markup", "bullet-1", "bullet-2", "image", "link-1")
BULLET, PICTURE = 192402, 192403


def as_text_page(colour):
    """A text colour as the glyph pages hold it: text images are baked into 4-bit channels."""
    return tuple(round(v * 15 / 255) * 17 for v in colour)


LINK_RGB, HOVER_RGB = as_text_page(rgb(0xFF64BEEB)), as_text_page(rgb(0xFF78D2FF))
LINK_ID = 12


def string_files(exe):
    """The generator's string files of language 0 beside the build's program: (id, path)."""
    folder = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(exe))), "content", "strings", "0")
    return [(int(n[:-4]), os.path.join(folder, n)) for n in sorted(os.listdir(folder)) if n.endswith(".str")]


def play_markup(window, trace_path, shots):
    frames = layout(read(trace_path))
    place = {n: p for n, (_, _, p) in frames.items()}
    _, geometry = xdotool("getwindowgeometry", window)
    size = re.search(r"Geometry: (\d+)x(\d+)", geometry)
    width, height = int(size[1]), int(size[2])
    xdotool("windowfocus", "--sync", window)

    def capture(step, wanted):
        return capture_when(geometry, width, height, wanted, shots, f"markup-{step}")

    def has(shot, name, colour, inset=0):
        top, bottom, left, right = box(place[name], shot.shape[1], shot.shape[0], inset)
        area = shot[top:bottom, left:right].reshape(-1, 3)
        return any(near(tuple(int(v) for v in pixel), colour, 3) for pixel in area)

    def move(name):
        x, y = pixel_centre(place[name], width, height) if name else (5, 5)
        xdotool("mousemove", "--window", window, str(x), str(y))
        time.sleep(0.3)

    def shows_art(s, name, colour):
        found = dominant(s, place[name], 3)
        return found is not None and near(found, colour, 3)

    art_shown = {"bullet-1": art(BULLET, 0), "bullet-2": art(BULLET, 0), "image": art(PICTURE, 0)}
    move(None)
    shot = capture("rest", lambda s: all(shows_art(s, n, c) for n, c in art_shown.items()) and has(s, "link-1", LINK_RGB))

    for name, colour in art_shown.items():
        found = dominant(shot, place[name], 3)
        check(found is not None and near(found, colour, 3), f"markup: {name} shows {found}, not the art's {colour}")
    check(has(shot, "link-1", LINK_RGB), f"markup: no pixel of the link colour {LINK_RGB} under the link")
    check(not has(shot, "link-1", HOVER_RGB), "markup: the link shows its hover colour at rest")
    top, bottom, left, right = box(place["markup"], width, height, 0)
    white = int((shot[top:bottom, left:right] >= 0xF0).all(axis=2).sum())
    print(f"markup: {white} white glyph pixels in the text")
    check(white > 50, f"markup: only {white} white pixels inside the text")

    move("link-1")
    shot = capture("hover", lambda s: has(s, "link-1", HOVER_RGB))
    check(has(shot, "link-1", HOVER_RGB), f"markup: no pixel of the hover colour {HOVER_RGB} under the hovered link")
    xdotool("click", "1")
    markup = frames["markup"][0]
    clicked = re.compile(rf"UiCtlGallery: frame \d+ notified by frame {markup} child 1 code 7 value {LINK_ID}\b")
    check(wait_for(lambda: clicked.search(read(trace_path)), 10),
          f"markup: no notification 7 with link {LINK_ID} after the click")


def drag_right(total):
    """Button 1 pressed where the pointer is, moved `total` pixels to the right in five moves and
    released; the pixels moved."""
    xdotool("mousedown", "1")
    time.sleep(0.2)
    moved = 0
    for k in range(1, 6):
        dx = round(total * k / 5) - moved
        moved += dx
        xdotool("mousemove_relative", "--", str(dx), "0")
        time.sleep(0.15)
    xdotool("mouseup", "1")
    return moved


def save_png(shot, path):
    height, width = shot.shape[:2]
    ppm = b"P6 %d %d 255\n" % (width, height) + shot.tobytes()
    subprocess.run(["convert", "ppm:-", path], input=ppm, check=True, timeout=60)


def main():
    exe, wine_run, tool = sys.argv[1], sys.argv[2], sys.argv[3]
    # "ime" and the galleries of OWN_TESTS are tests of their own (the galleries together come near
    # the time limit).
    chosen = sys.argv[4:] or sorted([g for g in GALLERIES if g not in OWN_TESTS] + ["buttons", "edits"])
    shots = os.environ.get("OV_CTL_SHOTS")
    if shots:
        os.makedirs(shots, exist_ok=True)
    for name in chosen:
        if name == "buttons":
            run_with_art(exe, wine_run, tool, name, BUTTON_FRAMES, play_buttons, shots)
            continue
        if name == "markup":
            # The sample is the literal parameter of a string-file text.
            run_with_art(exe, wine_run, tool, name, MARKUP_FRAMES, play_markup, shots, string_files(exe))
            continue
        if name == "edits":
            __import__("ctl_screen_edits").run(exe, wine_run, tool, shots)
            continue
        if name == "ime":
            __import__("ctl_screen_ime").run(exe, wine_run, tool, name, shots)
            continue
        runner = GALLERIES[name].get("run")
        if runner and GALLERIES[name].get("art"):
            __import__(runner).run(exe, wine_run, tool, shots)
        elif runner:
            __import__(runner).run(exe, wine_run, name, shots)
        else:
            run_gallery(exe, wine_run, name, GALLERIES[name], shots)
    return summary("ctl_screen_check")


if __name__ == "__main__":
    sys.exit(main())
