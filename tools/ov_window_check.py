#!/usr/bin/env python3
"""Ov.exe's game window on the virtual display: found by its title through xdotool, in the
window class the crash window looks for; a second copy started meanwhile finds that window and
gives way at once (exit 1 with its reason, no box); -windowed gives a framed window of the
preferred size (xwininfo, the window manager hints); the window is closed with Alt+F4 (the system's close request), after
which the quit sequence runs and the program exits 0. The program runs as a copy in a folder
of its own. While it runs, a capture of the screen shows the pre-game scene's fog colour, which
stands where no model of the scene is drawn, in the middle of the window (no scene model is in the
copy's archive).

Usage: ov_window_check.py <Ov.exe> <wine-run script>
"""
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import check, ov_copy, summary  # noqa: E402

TITLE = "Orvalis"
# The pre-game scene's fog, within what the device's colour rounding may change.
SCENE_RGB, SCENE_SLACK = (35, 21, 17), 8
# -windowed: a framed window (the window manager is asked for a border and a title bar) of the
# preferred size, the WindowSizeX and WindowSizeY defaults.
PREFERRED_SIZE = (1024, 768)
DECORATION_BORDER, DECORATION_TITLE = 0x2, 0x8


def scene(pixel):
    return pixel is not None and all(abs(a - b) <= SCENE_SLACK for a, b in zip(pixel, SCENE_RGB))


def asked_decorations(window):
    """The decorations the window asks the window manager for (_MOTIF_WM_HINTS), None when it
    names none."""
    hints = subprocess.run(["xprop", "-id", window, "_MOTIF_WM_HINTS"], capture_output=True, text=True,
                           timeout=30).stdout
    values = [int(v, 16) for v in re.findall(r"0x[0-9a-fA-F]+", hints)]
    return values[2] if len(values) >= 3 and values[0] & 0x2 else None


def framed(window):
    """Whether the window asks for a border and a title bar."""
    decorations = asked_decorations(window)
    return bool(decorations is not None and decorations & DECORATION_BORDER and decorations & DECORATION_TITLE)


def check_frame_and_size(window):
    """xwininfo's size of the window and the decorations it asks the window manager for."""
    info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True, timeout=30).stdout
    size = tuple(int(re.search(rf"{k}: (\d+)", info)[1]) for k in ("Width", "Height")) if "Width" in info else None
    decorations = asked_decorations(window)
    print(f"window {size}, decorations {decorations if decorations is None else hex(decorations)}")
    check(size == PREFERRED_SIZE, f"the window is {size}, not the preferred {PREFERRED_SIZE}")
    check(framed(window), "the window asks for no border and title bar")


def screen_pixel(x, y):
    """The screen's pixel at (x, y) through xwd and ImageMagick, as (red, green, blue)."""
    shot = subprocess.run(["xwd", "-root", "-silent"], capture_output=True, timeout=30).stdout
    text = subprocess.run(["convert", "xwd:-", "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"], input=shot,
                          capture_output=True, timeout=30).stdout.decode()
    match = re.search(r"\((\d+),(\d+),(\d+)", text.splitlines()[-1]) if text.strip() else None
    return tuple(int(v) for v in match.groups()) if match else None


def window_centre(window):
    _, geometry = xdotool("getwindowgeometry", window)
    position = re.search(r"Position: (\d+),(\d+)", geometry)
    size = re.search(r"Geometry: (\d+)x(\d+)", geometry)
    if not position or not size:
        return None
    return int(position[1]) + int(size[1]) // 2, int(position[2]) + int(size[2]) // 2


def xdotool(*args):
    result = subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=30)
    return result.returncode, result.stdout.strip()


def titled_windows(visible=True):
    """The windows of the program's title, shown ones only unless not `visible`."""
    code, found = xdotool("search", *(["--onlyvisible"] if visible else []), "--name", f"^{TITLE}$")
    return found.split() if code == 0 else []


def find_window(program, limit, others=()):
    """The program's window once shown, or None. `others` are windows of the same title that were
    there before it started: a copy that has just ended can leave its window for a while."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline and program.poll() is None:
        # Shown windows only: the window exists, unshown, at a default size before it is sized.
        found = [w for w in titled_windows() if w not in others]
        if found:
            return found[0]
        time.sleep(0.5)
    return None


def check_second_copy(wine_run, copy, folder):
    """A second copy finds the first one's window, brings it forward and ends with its reason."""
    log_path = os.path.join(folder, "second.txt")
    with open(log_path, "w") as log:
        second = subprocess.Popen([wine_run, copy, "-nosound", "-windowed", "-devnodownload"], cwd=folder,
                                  stdout=subprocess.DEVNULL, stderr=log, env=dict(os.environ, OV_LOG_STDERR="all"))
        try:
            code = second.wait(timeout=45)  # well inside the guard's 60 s wait for a window
        except subprocess.TimeoutExpired:
            second.kill()
            code = None
    with open(log_path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    print(f"second copy: exit code {code}")
    check(code == 1, f"the second copy exited with {code}")
    check("Start-up ended: another copy of the program is running" in text, "the second copy gave no reason")
    check("Alert:" not in text, "the second copy showed a box although the first one's window exists")


def full_screen_closed(wine_run, copy, folder):
    """A full-screen run closed by a close message once its window shows, as scripts/run.sh closes
    one on Ctrl+C; the windows it leaves for a while."""
    program = subprocess.Popen([wine_run, copy, "-nosound", "-devnodownload"], cwd=folder,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = find_window(program, 60)
        check(window is not None, "the full-screen run showed no window")
        code = None
        for _ in range(20):  # a request made before the window has its procedure finds none
            subprocess.run([wine_run, "taskkill", "/im", os.path.basename(copy)], capture_output=True, timeout=120)
            try:
                code = program.wait(timeout=3)
                break
            except subprocess.TimeoutExpired:
                pass
    finally:
        if program.poll() is None:
            program.kill()
            code = None
    print(f"full-screen run closed by a close message: exit code {code}")
    check(code == 0, f"the full-screen run exited with {code}")
    return titled_windows(visible=False)


def main():
    exe, wine_run = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        copy = ov_copy(exe, folder)
        others = full_screen_closed(wine_run, copy, folder)
        log_path = os.path.join(folder, "stderr.txt")
        env = dict(os.environ, OV_LOG_STDERR="all")  # the quit sequence logs at level 0
        with open(log_path, "w") as log:
            program = subprocess.Popen([wine_run, copy, "-nosound", "-windowed", "-devnodownload"], cwd=folder,
                                       stdout=subprocess.DEVNULL, stderr=log, env=env)
            try:
                window = find_window(program, 60, others)
                if check(window is not None, f"no window titled {TITLE!r} appeared"):
                    _, geometry = xdotool("getwindowgeometry", window)
                    print(geometry)
                    check("Geometry: 0x0" not in geometry, f"the window has no size: {geometry}")
                    check_frame_and_size(window)
                    centre = window_centre(window)
                    pixel = None
                    for _ in range(20):  # the first frames may still be on their way
                        pixel = screen_pixel(*centre) if centre else None
                        if scene(pixel):
                            break
                        time.sleep(0.5)
                    print(f"pixel at the window's centre {centre}: {pixel}")
                    check(scene(pixel), f"the window shows {pixel}, not the scene's colour {SCENE_RGB}")
                    check_second_copy(wine_run, copy, folder)
                    xdotool("windowfocus", "--sync", window)
                    xdotool("key", "--window", window, "alt+F4")
                code = program.wait(timeout=60)
            except subprocess.TimeoutExpired:
                program.kill()
                code = None
        with open(log_path, encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
    print(f"exit code {code}")
    check(code == 0, f"the program exited with {code}")
    check(any("UiShutdown()" in line for line in lines), "the quit sequence did not run")
    code, found = xdotool("search", "--name", f"^{TITLE}$")
    check(not found, "the window is still there")
    return summary("ov_window_check")


if __name__ == "__main__":
    sys.exit(main())
