"""The edit gallery of ctl_screen_check.py (-devctls edits): a name edit and a password edit whose
skin answers the Caps Lock warning's query. The first edit is clicked and "jOHN  sMITH" typed:
the trace shows the normalised "John Smith"; Ctrl+A and Ctrl+C copy it, the password edit is
clicked and Ctrl+V pastes it: the trace shows its length alone (never its text) and the capture
white glyph pixels of the asterisks inside its rectangle. Caps Lock then shows the warning: its
traced rectangle lies left of the password edit and below its lower edge, and the capture shows
its colour there. Caps Lock is pressed again at the end and the display's Caps Lock state is
checked to be as it was before the check. Last the input-method edit is clicked: the trace shows
the back end's input method attached (call 1) and the input-method status set with language 5;
a click on the name edit releases it first (call 0, language 0).

The edits are the product's edit box, drawn from tools/content/uiart.py's art imported into the
copy's archive: the clicked name edit shows the focused box's art (134717) and, once the password
edit is clicked, the plain box's (134716); the warning is framed by the tooltip border (143005).
The pointer over the tooltip frame brings up the product tooltip, its border inside the traced
window; a press and release on the framed panel's close square removes the panel.
"""
import ctypes
import ctypes.util
import re
import subprocess
import tempfile
import time

import ctl_screen_check as base
from check_util import check
from frame_input_check import read, wait_for
from ctl_screen_skins import count_file
from ov_window_check import find_window, xdotool

FRAMES = ("container", "name", "password", "ime", "tip-host", "panel")
IME_CALL = re.compile(r"GrDeviceImeControl: code (\d+) list \d+ index \d+")
IME_STATUS = re.compile(r"EvtSetImeStatus: status (\d+) language (\d+)")
TYPED = "jOHN  sMITH"
NORMALISED = "John Smith"
WARNING_GAP = 16
LOCK_MASK = 0x2
BOX, BOX_FOCUSED, TIP_BORDER = 134716, 134717, 143005
# The close square: 16 units, 4 in from the panel's right and upper edges.
CLOSE_IN = 12
ENOUGH = 12


def caps_lock():
    """The display's Caps Lock state, the lock bit of the pointer's modifier mask (None when the
    display cannot be asked)."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        return None
    window, child = ctypes.c_ulong(), ctypes.c_ulong()
    coords = [ctypes.c_int() for _ in range(4)]
    mask = ctypes.c_uint()
    x11.XQueryPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
    found = x11.XQueryPointer(display, x11.XDefaultRootWindow(display), ctypes.byref(window), ctypes.byref(child),
                              *[ctypes.byref(c) for c in coords], ctypes.byref(mask))
    x11.XCloseDisplay(display)
    return bool(mask.value & LOCK_MASK) if found else None


def run(exe, wine_run, tool, shots):
    name = "edits"
    before = caps_lock()
    check(before is not None, f"{name}: the display does not report the Caps Lock state")
    with tempfile.TemporaryDirectory() as folder:
        # The warning's text is a string-file text; the boxes and frames are art.
        if not base.import_art(exe, wine_run, tool, folder, base.string_files(exe)):
            return
        program, trace_path = base.start(wine_run, name, folder)
        try:
            window = find_window(program, 60)
            ready = window and wait_for(lambda: all(f in base.layout(read(trace_path)) for f in FRAMES), 30)
            if check(ready, f"{name}: no window with the edits laid out"):
                play(window, trace_path, name, shots, before)
                xdotool("key", "--window", window, "alt+F4")
            program.wait(timeout=60)
        except subprocess.TimeoutExpired:
            program.kill()
        finally:
            if caps_lock() != before:
                xdotool("key", "Caps_Lock")
    check(caps_lock() == before, f"{name}: Caps Lock is {caps_lock()} after the check, not {before}")


def play(window, trace_path, name, shots, before):
    frames = base.layout(read(trace_path))
    place = {n: p for n, (_, _, p) in frames.items()}
    ids = {n: f for n, (f, _, _) in frames.items()}
    _, geometry = xdotool("getwindowgeometry", window)
    size = re.search(r"Geometry: (\d+)x(\d+)", geometry)
    width, height = int(size[1]), int(size[2])
    print(f"{name}: {geometry.splitlines()[-1].strip()}, frames {frames}")
    xdotool("windowfocus", "--sync", window)
    if before:
        xdotool("key", "Caps_Lock")

    def notified(frame, code):
        return re.compile(rf"UiCtlGallery: frame \d+ notified by frame {frame} child \d+ code {code}\b")

    def click(target):
        x, y = base.pixel_centre(place[target], width, height)
        xdotool("mousemove", "--window", window, str(x), str(y))
        time.sleep(0.3)
        xdotool("click", "1")
        return wait_for(lambda: notified(ids[target], 7).search(read(trace_path)), 10)

    def capture(step, wanted):
        return base.capture_when(geometry, width, height, wanted, shots, f"{name}-{step}")

    def white(shot, rect):
        """Light pixels of glyphs (the edits' colours are dark)."""
        top, bottom, left, right = base.box(rect, width, height, 0)
        return int((shot[top:bottom, left:right] >= 0xB0).all(axis=2).sum())

    def art_pixels(shot, rect, file_id):
        return count_file(shot, rect, file_id) if shot is not None else 0

    def box_shows(target, file_id, step):
        shot = capture(step, lambda s: art_pixels(s, place[target], file_id) >= ENOUGH)
        found = art_pixels(shot, place[target], file_id)
        print(f"{name}: {step}: {found} pixels of art {file_id} in the {target} edit")
        check(found >= ENOUGH, f"{name}: {step}: the {target} edit shows {found} pixels of art {file_id}")

    check(click("name"), f"{name}: clicking the name edit did not focus it")
    box_shows("name", BOX_FOCUSED, "name-focused")
    xdotool("type", "--delay", "60", TYPED)
    shown = re.compile(rf'UiCtlGallery: frame {ids["name"]} text "{NORMALISED}"\n')
    check(wait_for(lambda: shown.search(read(trace_path)), 10),
          f'{name}: typing "{TYPED}" never left "{NORMALISED}" in the trace')
    xdotool("key", "ctrl+a")
    xdotool("key", "ctrl+c")
    time.sleep(0.3)
    check(click("password"), f"{name}: clicking the password edit did not focus it")
    box_shows("name", BOX, "name-left")
    xdotool("key", "ctrl+v")
    length = re.compile(rf'UiCtlGallery: frame {ids["password"]} length {len(NORMALISED)}\n')
    check(wait_for(lambda: length.search(read(trace_path)), 10),
          f"{name}: the password edit's length after the paste is not {len(NORMALISED)}")
    trace = read(trace_path)
    check(not re.search(rf'frame {ids["password"]} text', trace) and trace.count(NORMALISED) == trace.count(
        f'frame {ids["name"]} text "{NORMALISED}"'), f"{name}: the password edit's text reached the trace")
    shot = capture("pasted", lambda s: white(s, place["password"]) > 40)
    glyphs = white(shot, place["password"]) if shot is not None else 0
    print(f"{name}: {glyphs} light glyph pixels in the password edit")
    check(glyphs > 40, f"{name}: only {glyphs} light pixels of asterisks inside the password edit")

    xdotool("key", "Caps_Lock")
    if not check(wait_for(lambda: "warning" in base.layout(read(trace_path)), 10),
                 f"{name}: Caps Lock did not bring up the warning"):
        print("\n".join(line for line in read(trace_path).splitlines() if "UiCtlGallery" in line)[-3000:])
    frames = base.layout(read(trace_path))
    if "warning" in frames:
        warning = frames["warning"][2]
        edit = place["password"]
        print(f"{name}: warning at {warning}, password edit at {edit}")
        check(abs(warning[0] + warning[2] + WARNING_GAP - edit[0]) < 1.5 and abs(warning[1] + warning[3] - edit[1]) < 1.5,
              f"{name}: the warning {warning} is not left of the password edit {edit} and below its lower edge")
        shot = capture("warning", lambda s: art_pixels(s, warning, TIP_BORDER) >= ENOUGH)
        found = art_pixels(shot, warning, TIP_BORDER)
        check(found >= ENOUGH, f"{name}: the warning's rectangle shows {found} pixels of the tooltip border")
    xdotool("key", "Caps_Lock")
    time.sleep(0.5)

    def ime_calls():
        trace = read(trace_path)
        return [int(c) for c in IME_CALL.findall(trace)], [(int(a), int(b)) for a, b in IME_STATUS.findall(trace)]

    calls, statuses = ime_calls()
    check(click("ime"), f"{name}: clicking the input-method edit did not focus it")
    check(wait_for(lambda: ime_calls()[0][len(calls):][:1] == [1] and any(
        b == 5 for _, b in ime_calls()[1][len(statuses):]), 10),
          f"{name}: the input-method edit did not attach the input method: {ime_calls()}")
    calls, statuses = ime_calls()
    check(click("name"), f"{name}: clicking the name edit did not focus it")
    # The name edit hosts the input method too: it attaches it again after the release.
    check(wait_for(lambda: ime_calls()[0][len(calls):][:1] == [0] and ime_calls()[1][len(statuses):][:1] == [(
        statuses[-1][0], 0)], 10),
          f"{name}: leaving the input-method edit did not release the input method: {ime_calls()}")
    print(f"{name}: input-method calls {ime_calls()}")
    play_tips(window, trace_path, name, place, ids, width, height, capture, art_pixels)


def play_tips(window, trace_path, name, place, ids, width, height, capture, art_pixels):
    """The tooltip under the pointer and the framed panel's close square."""
    x, y = base.pixel_centre(place["tip-host"], width, height)
    xdotool("mousemove", "--window", window, str(x), str(y))
    if not check(wait_for(lambda: "tip" in base.layout(read(trace_path)), 10),
                 f"{name}: the pointer over the tooltip frame brought up no tooltip"):
        return
    tip = base.layout(read(trace_path))["tip"][2]
    shot = capture("tooltip", lambda s: art_pixels(s, tip, TIP_BORDER) >= ENOUGH)
    found = art_pixels(shot, tip, TIP_BORDER)
    print(f"{name}: tooltip at {tip}: {found} pixels of its border")
    check(found >= ENOUGH, f"{name}: the tooltip at {tip} shows {found} pixels of its border art {TIP_BORDER}")

    panel = place["panel"]
    px, py, pw, ph, sw, sh = panel
    cx, cy = int((px + pw - CLOSE_IN) / sw * width), int(height - (py + ph - CLOSE_IN) / sh * height)
    xdotool("mousemove", "--window", window, str(cx), str(cy))
    time.sleep(0.3)
    xdotool("click", "1")
    gone = re.compile(rf"UiCtlGallery: frame {ids['panel']} destroyed")
    check(wait_for(lambda: gone.search(read(trace_path)), 10),
          f"{name}: pressing the panel's close square did not remove it")
    shot = capture("panel-closed", lambda s: art_pixels(s, panel, TIP_BORDER) == 0)
    check(art_pixels(shot, panel, TIP_BORDER) == 0, f"{name}: the closed panel's border still shows")
