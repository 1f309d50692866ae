#!/usr/bin/env python3
"""Real input once for the frame demo (-devuidemo) on the virtual display: xdotool clicks the
focus panel, types "ab", presses F4 and Escape and turns the wheel over the wheel panel. The demo
frames trace the messages they receive; the check finds the press and release inside the focus
panel at the click's client position (one unit of slack), the focus given to it, the characters
"a" and "b" sent to it, the key action 35 (F4) sent to the registered window and not to the
focused panel, the popup that F4 opened destroyed by Escape, and the wheel sent to the wheel panel.
Before the input a capture of the client area (xwd and ImageMagick) shows white pixels in the text
panel, all inside the rectangle the panel traced for its line (one pixel of slack). Wine's adapter
has a hardware cursor: the frames hand it the root's arrow (archive file 8957, hot spot 0 0) and
the back end takes it. A second, short run with -devdrawncursor moves the pointer over the
lower-left panel: captures show the arrow's black and white texels (the generator draws file 8957
from the built-in pointer's table, tools/cursor_arrow.py) where they belong with the hot spot on
the pointer, one pixel of slack.

Usage: frame_input_check.py <Ov.exe> <wine-run script>
"""
import os
import re
import subprocess
import sys
import tempfile
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import check, ov_copy, summary  # noqa: E402
from cursor_arrow import BLACK, WHITE, arrow  # noqa: E402
from first_frame_check import as_rgb, client_capture  # noqa: E402
from ov_window_check import find_window, xdotool  # noqa: E402

NAMED = re.compile(r"UiDemo: (\S+) is frame (\d+), colour")
PLACED = re.compile(r"UiDemo: frame (\d+) at (\S+) (\S+) size (\S+) (\S+) in (\S+) (\S+) scale")
MESSAGE = re.compile(r"UiDemo: frame (\d+) (FR_MSG_\w+)(.*)")
TEXT_LINE = re.compile(r"UiDemo: frame (\d+) text line (\S+) (\S+) (\S+) (\S+)")
PANELS = ("panel-focus", "window-f4", "panel-wheel", "panel-text")


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def layout(trace):
    """{name: (frame, [x, y, width, height, screen width, screen height] in UI units)}."""
    ids = {m[1]: int(m[2]) for m in NAMED.finditer(trace)}
    placed = {int(m[1]): [float(v) for v in m.groups()[1:]] for m in PLACED.finditer(trace)}
    return {name: (frame, placed[frame]) for name, frame in ids.items() if frame in placed}


def messages(trace, frame, name):
    return [m[3].split() for m in MESSAGE.finditer(trace) if int(m[1]) == frame and m[2] == name]


def text_pixels(shot, trace, frames):
    """White pixels of the text panel, and the traced line's box as a mask (None without a line)."""
    frame, (x, y, w, h, sw, sh) = frames["panel-text"]
    line = next((m for m in TEXT_LINE.finditer(trace) if int(m[1]) == frame), None)
    if line is None:
        return None
    height, width = shot.shape[:2]

    def box(x0, y0, x1, y1, slack):
        """UI units (y up) to pixel rows and columns (top down)."""
        return (max(0, int(height - y1 / sh * height) - slack), int(height - y0 / sh * height + 0.5) + slack,
                max(0, int(x0 / sw * width) - slack), int(x1 / sw * width + 0.5) + slack)

    top, bottom, left, right = box(x, y, x + w, y + h, 0)
    white = np.zeros(shot.shape[:2], bool)
    white[top:bottom, left:right] = np.all(shot[top:bottom, left:right] == 255, axis=2)
    inside = np.zeros_like(white)
    t, b, l, r = box(*(float(v) for v in line.groups()[1:]), 1)
    inside[t:b, l:r] = True
    return white, inside, (t, b, l, r)


def check_text_panel(shot, trace, frames):
    """White pixels in the text panel lie inside its traced line; there are some."""
    found = text_pixels(shot, trace, frames)
    if not check(found is not None, "the text panel traced no line"):
        return
    white, inside, (t, b, l, r) = found
    print(f"text line at pixels rows {t}-{b} columns {l}-{r}: {white[inside].sum()} white inside, "
          f"{white[~inside].sum()} outside")
    check(white[inside].sum() > 20, f"the text shows only {white[inside].sum()} white pixels")
    check(not white[~inside].any(), "white pixels in the text panel outside its line")


def wait_for(condition, limit):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.2)
    return False


def start(wine_run, folder, trace, *options):
    return subprocess.Popen([wine_run, os.path.join(folder, "Ov.exe"), "-nosound", "-windowed", "-devnodownload",
                             "-devuidemo", "-devtrace", trace, *options], cwd=folder, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def arrow_misses(shot, pointer, texel):
    """Black and white texels of the arrow with no pixel of their colour within one pixel of where
    they belong, the hot spot (texel 0, 0) on the pointer; and how many texels were looked for."""
    misses, looked = [], 0
    for y, row in enumerate(arrow()):
        for x, code in enumerate(row):
            if code not in (BLACK, WHITE):
                continue
            looked += 1
            column, line = int(pointer[0] + x * texel), int(pointer[1] + y * texel)
            near = shot[max(0, line - 1):line + 2, max(0, column - 1):column + 2].astype(int)
            wanted = np.all(near < 48, axis=2) if code == BLACK else np.all(near > 207, axis=2)
            if not wanted.any():
                misses.append((x, y, code))
    return misses, looked


def drawn_cursor_run(wine_run, folder):
    """With -devdrawncursor the arrow drawn by the frames shows under the pointer."""
    trace_path = os.path.join(folder, "d.txt")
    program = start(wine_run, folder, "d.txt", "-devdrawncursor")
    try:
        window = find_window(program, 60)
        ready = window and wait_for(lambda: "panel-lower-left" in layout(read(trace_path)), 30)
        if check(ready, "drawn cursor: no window with the demo's panels laid out"):
            trace = read(trace_path)
            _, geometry = xdotool("getwindowgeometry", window)
            size = re.search(r"Geometry: (\d+)x(\d+)", geometry)
            width, height = int(size[1]), int(size[2])
            x, y, w, h, sw, sh = layout(trace)["panel-lower-left"][1]
            scale = float(re.search(r"UiDemo: frame \d+ at .* scale (\S+)", trace)[1])
            texel = scale * width / sw
            # Inside the panel near its upper left corner, clear of the popup over its upper right.
            pointer = (int((x + 24) / sw * width), int(height - (y + h - 24) / sh * height))
            misses, looked = None, 0
            for attempt in range(30):
                if attempt % 5 == 0:
                    # Moved again now and then (by way of the pixel beside it), should a move go amiss.
                    xdotool("mousemove", "--window", window, str(pointer[0] + 1), str(pointer[1]))
                    xdotool("mousemove", "--window", window, str(pointer[0]), str(pointer[1]))
                time.sleep(0.3)
                shot = client_capture(geometry)
                if shot is None or shot.shape[:2] != (height, width):
                    continue
                misses, looked = arrow_misses(shot, pointer, texel)
                if not misses:
                    break
            print(f"drawn cursor at pixel {pointer}, {texel:.2f} pixels a texel: {looked} black and white texels, "
                  f"missing {misses}")
            check(misses == [], "the drawn arrow is not under the pointer as its table has it")
            xdotool("key", "--window", window, "alt+F4")
        program.wait(timeout=60)
    except subprocess.TimeoutExpired:
        program.kill()
    trace = read(trace_path)
    caps = re.search(r"FrCursor: drawn cursor, adapter flags 0x([0-9a-f]+)", trace)
    check(caps and int(caps[1], 16) & 0x40, "drawn cursor: not drawn by the frames over a hardware-cursor adapter")
    check("FrCursor: hardware cursor set" not in trace, "drawn cursor: the device got a pointer all the same")


def main():
    exe, wine_run = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        ov_copy(exe, folder)
        trace_path = os.path.join(folder, "t.txt")
        program = start(wine_run, folder, "t.txt")
        click = None
        try:
            window = find_window(program, 60)
            ready = window and wait_for(lambda: all(p in layout(read(trace_path)) for p in PANELS), 30)
            if check(ready, "no window with the demo's panels laid out"):
                frames = layout(read(trace_path))
                _, geometry = xdotool("getwindowgeometry", window)
                size = re.search(r"Geometry: (\d+)x(\d+)", geometry)
                width, height = int(size[1]), int(size[2])
                print(geometry)
                wait_for(lambda: TEXT_LINE.search(read(trace_path)), 10)
                # Glyphs reach the screen some frames after the line is traced; slower under load.
                shot = None
                for _ in range(20):
                    time.sleep(0.5)
                    shot = client_capture(geometry)
                    found = shot is not None and text_pixels(shot, read(trace_path), frames)
                    if found and found[0][found[1]].sum() > 20:
                        break
                if check(shot is not None and shot.shape[:2] == (height, width), "no capture of the client area"):
                    check_text_panel(shot, read(trace_path), frames)

                def pixel(name):
                    x, y, w, h, sw, sh = frames[name][1]
                    return int((x + w / 2) / sw * width), int(height - (y + h / 2) / sh * height)

                xdotool("windowfocus", "--sync", window)
                click = pixel("panel-focus")
                xdotool("mousemove", "--window", window, str(click[0]), str(click[1]))
                time.sleep(0.3)
                xdotool("click", "1")
                time.sleep(0.3)
                for key in ("a", "b", "F4", "Escape"):
                    xdotool("key", key)
                    time.sleep(0.3)
                xdotool("mousemove", "--window", window, *map(str, pixel("panel-wheel")))
                time.sleep(0.3)
                xdotool("click", "4")
                wait_for(lambda: "FR_MSG_MOUSE_WHEEL" in read(trace_path), 10)
                xdotool("key", "--window", window, "alt+F4")
            program.wait(timeout=60)
        except subprocess.TimeoutExpired:
            program.kill()
        trace = read(trace_path)
        drawn_cursor_run(wine_run, folder)
    frames = layout(trace)
    check("FrCursor: hardware cursor, adapter flags" in trace, "the frames draw the cursor themselves")
    check("FrCursor: hardware cursor set, hot spot 0 0, taken" in trace, "the device did not take the pointer")
    if click and all(p in frames for p in PANELS):
        focus, (x, y, w, h, sw, sh) = frames["panel-focus"]
        expect_x = click[0] / width * sw - x
        expect_y = (1 - (click[1] + 1) / height) * sh - y
        for name in ("FR_MSG_MOUSE_DOWN", "FR_MSG_MOUSE_UP"):
            got = messages(trace, focus, name)
            print(f"{name} to the focus panel: {got}, the click at {expect_x:.2f} {expect_y:.2f}")
            check(any(abs(float(m[1]) - expect_x) <= 1 and abs(float(m[2]) - expect_y) <= 1 for m in got),
                  f"no {name} inside the focus panel at the click")
        check(["1"] in messages(trace, focus, "FR_MSG_FOCUS"), "the focus panel did not get the focus")
        chars = [m[0] for m in messages(trace, focus, "FR_MSG_CHAR")]
        check(chars[:2] == [str(ord("a")), str(ord("b"))], f"the focus panel got the characters {chars}")
        window_f4 = frames["window-f4"][0]
        check(any(m[0] == "35" for m in messages(trace, window_f4, "FR_MSG_KEY_ACTION")),
              "F4 did not reach the registered window")
        check(not any(m[0] == "35" for m in messages(trace, focus, "FR_MSG_KEY_ACTION")),
              "F4 reached the focused panel")
        popup = next((m[2] for m in NAMED.finditer(trace) if m[1] == "popup-f4"), None)
        check(popup is not None, "F4 opened no popup")
        # Destroyed by Escape: before the wheel turned, not when the program ended.
        closed = trace.find(f"UiDemo: frame {popup} FR_MSG_DESTROY") if popup else -1
        check(0 <= closed < trace.find("FR_MSG_MOUSE_WHEEL"), "Escape did not destroy the popup")
        check(messages(trace, frames["panel-wheel"][0], "FR_MSG_MOUSE_WHEEL"), "the wheel panel got no wheel")
    return summary("frame_input_check")


if __name__ == "__main__":
    sys.exit(main())
