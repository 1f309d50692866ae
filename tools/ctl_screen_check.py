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

With OV_CTL_SHOTS set to a folder, each step's capture is written there as a PNG.

Usage: ctl_screen_check.py <Ov.exe> <wine-run script> [gallery...]
"""
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import check, ov_copy, summary  # noqa: E402
from frame_input_check import client_capture, read, wait_for  # noqa: E402
from ov_window_check import find_window, xdotool  # noqa: E402

NAMED = re.compile(r"UiCtlGallery: (\S+) is frame (\d+), colour ([0-9A-F]{8})")
PLACED = re.compile(r"UiCtlGallery: frame (\d+) at (\S+) (\S+) size (\S+) (\S+) in (\S+) (\S+) scale")
FOCUSED = re.compile(r"UiCtlGallery: frame (\d+) FR_MSG_FOCUS 1")
NOTIFIED = re.compile(r"UiCtlGallery: frame (\d+) notified by frame (\d+) child \d+ code (\d+)")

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
}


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


def pixel_centre(place, width, height):
    top, bottom, left, right = box(place, width, height, 0)
    return (left + right) // 2, (top + bottom) // 2


def last_focus(trace, names):
    found = FOCUSED.findall(trace)
    return names.get(int(found[-1])) if found else None


def run_gallery(exe, wine_run, name, gallery, shots):
    with tempfile.TemporaryDirectory() as folder:
        ov_copy(exe, folder)
        trace_path = os.path.join(folder, "t.txt")
        program = subprocess.Popen([wine_run, os.path.join(folder, "Ov.exe"), "-nosound", "-windowed",
                                    "-devnodownload", "-devctls", name, "-devtrace", "t.txt"], cwd=folder,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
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


def save_png(shot, path):
    height, width = shot.shape[:2]
    ppm = b"P6 %d %d 255\n" % (width, height) + shot.tobytes()
    subprocess.run(["convert", "ppm:-", path], input=ppm, check=True, timeout=60)


def main():
    exe, wine_run = sys.argv[1], sys.argv[2]
    chosen = sys.argv[3:] or sorted(GALLERIES)
    shots = os.environ.get("OV_CTL_SHOTS")
    if shots:
        os.makedirs(shots, exist_ok=True)
    for name in chosen:
        run_gallery(exe, wine_run, name, GALLERIES[name], shots)
    return summary("ctl_screen_check")


if __name__ == "__main__":
    sys.exit(main())
