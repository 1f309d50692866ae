#!/usr/bin/env python3
"""Shows the install-folder dialog of a child test program under the X display, checks it on a
screenshot (xwd, convert) and answers it on the real keyboard (xdotool): a typed folder is taken,
Escape cancels, and too little free space brings the message box instead.

Usage: folder_dialog_check.py <test_App_Install.exe> <wine-run>
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import check, summary  # noqa: E402

CAPTION = "Select installation folder"
FACE = (240, 240, 240)  # Wine's button face, red, green, blue
WHITE = (255, 255, 255)


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.split()


def find_window(name, timeout=60):
    deadline = time.time() + timeout
    while time.time() < deadline:
        found = xdotool("search", "--name", "^%s$" % name)
        if found:
            return found[-1]
        time.sleep(0.3)
    return None


def geometry(window):
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], capture_output=True,
                         text=True).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def screenshot_area(x, y, width, height):
    """The pixels of an area of the screen as {(red, green, blue): count}."""
    xwd = subprocess.run(["xwd", "-root", "-silent"], check=True, capture_output=True).stdout
    raw = subprocess.run(["convert", "xwd:-", "-crop", "%dx%d+%d+%d" % (width, height, x, y), "rgb:-"],
                         input=xwd, check=True, capture_output=True).stdout
    counts = {}
    for i in range(0, len(raw) - 2, 3):
        pixel = tuple(raw[i:i + 3])
        counts[pixel] = counts.get(pixel, 0) + 1
    return counts


def start(program, wine_run, initial, free_mb):
    env = {"OV_FOLDER_INITIAL": initial, "OV_FOLDER_FREE_MB": str(free_mb)}
    return subprocess.Popen([wine_run, program, "--gtest_also_run_disabled_tests",
                             "--gtest_filter=FolderDialogChild.DISABLED_Run"], env=dict(os.environ, **env),
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")


def finish(child):
    try:
        out, _ = child.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        child.kill()
        out, _ = child.communicate()
    return out


def focus(window):
    xdotool("windowactivate", "--sync", window)
    xdotool("windowfocus", "--sync", window)
    time.sleep(0.5)


def open_dialog(program, wine_run, free_mb):
    """The child and its dialog window, or (None, None) when no dialog appeared."""
    child = start(program, wine_run, r"C:\ovpick\Orvalis", free_mb)
    window = find_window(CAPTION)
    if not check(window is not None, "no window named %r" % CAPTION):
        child.kill()
        return None, None
    return child, window


def typed_folder(program, wine_run):
    child, window = open_dialog(program, wine_run, 100000)
    if not child:
        return
    time.sleep(2)  # the tree fills in
    x, y, width, height = geometry(window)
    # 313 x 178 dialog units: several hundred pixels either way.
    check(400 <= width <= 700 and 250 <= height <= 450, "dialog of %d x %d pixels" % (width, height))
    pixels = screenshot_area(x, y, width, height)
    total = width * height
    white = pixels.get(WHITE, 0)
    check(white > total // 4, "the tree and the edit are not drawn (%d of %d pixels white)" % (white, total))
    dark = sum(n for colour, n in pixels.items() if max(colour) < 100)
    check(dark > 200, "no text on the dialog (%d dark pixels)" % dark)
    check(len(pixels) > 8, "the dialog is almost one colour: %r" % sorted(pixels.items())[:8])

    focus(window)
    xdotool("key", "--clearmodifiers", "ctrl+a")
    xdotool("type", "--delay", "30", r"C:\ovtyped\Orvalis")
    xdotool("key", "Return")
    out = finish(child)
    check(r"CHOSEN C:\ovtyped\Orvalis" in out, "typed folder not taken:\n%s" % out[-600:])


def cancelled(program, wine_run):
    child, window = open_dialog(program, wine_run, 100000)
    if not child:
        return
    focus(window)
    xdotool("key", "Escape")
    out = finish(child)
    check("CANCELLED" in out, "Escape did not cancel:\n%s" % out[-600:])


def too_little_space(program, wine_run):
    child, window = open_dialog(program, wine_run, 3599)
    if not child:
        return
    focus(window)
    xdotool("key", "Return")
    box = find_window("Invalid folder name", timeout=30)
    check(box is not None, "no message box for 3,599 MB free")
    if box:
        x, y, width, height = geometry(box)
        check(width > 200 and height > 80, "message box of %d x %d pixels" % (width, height))
        focus(box)
        xdotool("key", "Return")
    time.sleep(1)
    window = find_window(CAPTION, timeout=10)
    check(window is not None, "the dialog ended with the message")
    if window:
        focus(window)
        xdotool("key", "Escape")
    out = finish(child)
    check("CANCELLED" in out, "refused folder was taken:\n%s" % out[-600:])


def main():
    program, wine_run = sys.argv[1:3]
    typed_folder(program, wine_run)
    cancelled(program, wine_run)
    too_little_space(program, wine_run)
    return summary("folder dialog")


if __name__ == "__main__":
    sys.exit(main())
