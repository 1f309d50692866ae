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
from ov_window_check import find_window, xdotool

FRAMES = ("container", "name", "password", "ime")
IME_CALL = re.compile(r"GrDeviceImeControl: code (\d+) list \d+ index \d+")
IME_STATUS = re.compile(r"EvtSetImeStatus: status (\d+) language (\d+)")
TYPED = "jOHN  sMITH"
NORMALISED = "John Smith"
WARNING_GAP = 16
LOCK_MASK = 0x2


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
        # The warning's text is the literal parameter of a string-file text.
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

    check(click("name"), f"{name}: clicking the name edit did not focus it")
    xdotool("type", "--delay", "60", TYPED)
    shown = re.compile(rf'UiCtlGallery: frame {ids["name"]} text "{NORMALISED}"\n')
    check(wait_for(lambda: shown.search(read(trace_path)), 10),
          f'{name}: typing "{TYPED}" never left "{NORMALISED}" in the trace')
    xdotool("key", "ctrl+a")
    xdotool("key", "ctrl+c")
    time.sleep(0.3)
    check(click("password"), f"{name}: clicking the password edit did not focus it")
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
        colour = base.rgb(frames["warning"][1])
        shot = capture("warning", lambda s: base.near(base.dominant(s, warning, 3) or (), colour, 3))
        found = base.dominant(shot, warning, 3) if shot is not None else None
        check(found is not None and base.near(found, colour, 3),
              f"{name}: the warning's rectangle shows {found}, not {colour}")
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
