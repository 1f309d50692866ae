#!/usr/bin/env python3
"""Shows the alert dialogs of a child test program under the X display, reads their pixels from
screenshots (xwd, convert) and answers them on the real keyboard (xdotool).

Usage: alert_screen_check.py <test_App_Alert.exe> <wine-run>
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import check, summary  # noqa: E402

BACKGROUND = (236, 233, 216)  # red, green, blue
BLACK = (0, 0, 0)
LINK = (0, 51, 153)
WIDTH, HEIGHT = 600, 200


def shift(colour, by):
    return tuple(min(255, max(0, c + by)) for c in colour)


LIGHT = shift(BACKGROUND, 64)
DARK = shift(BACKGROUND, -64)
OUTER = tuple(c // 2 for c in DARK)


class Screen:
    """One screenshot as rows of (red, green, blue)."""

    def __init__(self):
        xwd = subprocess.run(["xwd", "-root", "-silent"], check=True, capture_output=True).stdout
        ppm = subprocess.run(["convert", "xwd:-", "ppm:-"], input=xwd, check=True, capture_output=True).stdout
        # Header fields (comment lines between them), one blank, then the pixels.
        fields, position = [], 0
        while len(fields) < 4:
            while ppm[position:position + 1].isspace():
                position += 1
            if ppm[position:position + 1] == b"#":
                position = ppm.index(b"\n", position) + 1
                continue
            end = position
            while not ppm[end:end + 1].isspace():
                end += 1
            fields.append(ppm[position:end])
            position = end
        assert fields[0] == b"P6" and fields[3] == b"255"
        self.width, self.height = int(fields[1]), int(fields[2])
        self.data = ppm[position + 1:]

    def at(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.data[i:i + 3])

    def client(self):
        """Top-left corner of the 600 x 200 area whose corners are the alert's background."""
        for y in range(self.height - HEIGHT):
            row = 3 * y * self.width
            start = 0
            while True:
                i = self.data.find(bytes(BACKGROUND), row + 3 * start, row + 3 * self.width)
                if i < 0:
                    break
                x = (i - row) // 3
                if (i - row) % 3 == 0 and self.at(x, y + HEIGHT - 1) == BACKGROUND and \
                        self.at(x + WIDTH - 1, y) == BACKGROUND and \
                        self.at(x + WIDTH - 1, y + HEIGHT - 1) == BACKGROUND and \
                        (x == 0 or self.at(x - 1, y) != BACKGROUND) and self.at(x + WIDTH, y) != BACKGROUND:
                    return x, y
                start = x + 1
        return None


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.split()


def alert_window(timeout=30):
    deadline = time.time() + timeout
    while time.time() < deadline:
        found = xdotool("search", "--name", "^Orvalis$")
        if found:
            return found[-1]
        time.sleep(0.2)
    return None


def shot_until(predicate, timeout=10):
    """Screenshots until the predicate holds for the alert's area; returns the last (screen, origin)."""
    deadline = time.time() + timeout
    while True:
        screen = Screen()
        origin = screen.client()
        if origin and predicate(screen, origin):
            return screen, origin
        if time.time() > deadline:
            return screen, origin
        time.sleep(0.2)


def default_button(screen, origin, x0, y0, x1, y1):
    """The button drawn as the default: black outline, bevel inset by one pixel."""
    ox, oy = origin
    px = lambda x, y: screen.at(ox + x, oy + y)
    return (px(x0, y0) == BLACK and px(x1 - 1, y1 - 1) == BLACK and px(x0 + 1, y0 + 1) == LIGHT and
            px(x1 - 2, y0 + 8) == OUTER and px(x1 - 3, y0 + 8) == DARK)


def plain_button(screen, origin, x0, y0, x1, y1):
    ox, oy = origin
    px = lambda x, y: screen.at(ox + x, oy + y)
    return (px(x0, y0) == LIGHT and px(x0 + 1, y0 + 1) == BACKGROUND and px(x1 - 1, y0 + 8) == OUTER and
            px(x1 - 2, y0 + 8) == DARK and px(x0 + 8, y1 - 1) == OUTER)


YES = (220, 167, 296, 190)
NO = (304, 167, 380, 190)
OK = (262, 167, 338, 190)


def yes_is_default(screen, origin):
    return default_button(screen, origin, *YES) and plain_button(screen, origin, *NO)


def no_is_default(screen, origin):
    return default_button(screen, origin, *NO) and plain_button(screen, origin, *YES)


def ok_is_default(screen, origin):
    return default_button(screen, origin, *OK)


def start(program, wine_run, test, env=None):
    return subprocess.Popen([wine_run, program, "--gtest_also_run_disabled_tests", "--gtest_filter=" + test],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env)


def focus(window, origin):
    # A click on the background gives the window the keyboard (the background control does nothing).
    xdotool("mousemove", str(origin[0] + 5), str(origin[1] + 5), "click", "1")
    xdotool("windowfocus", window)
    time.sleep(0.3)


def settle(window, is_default, tabs):
    """Takes the keyboard and leaves the focus on the first button: Wine may have put the pointer
    over the link at start, and hovering moves the focus there. The pointer rests on the background."""
    screen, origin = shot_until(lambda s, o: True)
    if origin is None:
        return screen, origin
    focus(window, origin)
    for _ in range(tabs):
        screen, origin = shot_until(is_default, timeout=2)
        if origin is None or is_default(screen, origin):
            break
        xdotool("key", "Tab")
    return screen, origin


def finish(child, expected):
    try:
        out, _ = child.communicate(timeout=30)
    except subprocess.TimeoutExpired:
        child.kill()
        out, _ = child.communicate()
    check(expected in out, "child printed %r, not %r" % (out[-300:], expected))


def ask_by_keyboard(program, wine_run):
    child = start(program, wine_run, "AlertChild.DISABLED_Ask")
    window = alert_window()
    check(window is not None, "no window named Orvalis")
    if window is None:
        child.kill()
        return
    screen, origin = settle(window, yes_is_default, 3)
    check(origin is not None, "no 600 x 200 area of the alert's background colour on the screen")
    if origin is None:
        child.kill()
        return
    ox, oy = origin
    check(yes_is_default(screen, origin), "Yes is not drawn as the default button with its outline and bevel")
    check(screen.at(ox + 225, oy + 171) == BACKGROUND and screen.at(ox + 224, oy + 171) == BLACK,
          "no dotted focus outline inside Yes")
    link = sum(1 for y in range(96, 128) for x in range(16, 584) if screen.at(ox + x, oy + y) == LINK)
    text = sum(1 for y in range(16, 96) for x in range(16, 584) if screen.at(ox + x, oy + y) == BLACK)
    check(link > 20, "no link-coloured text (%d pixels)" % link)
    check(text > 20, "no black question text (%d pixels)" % text)

    xdotool("key", "Tab")
    screen, origin = shot_until(no_is_default)
    check(origin is not None and no_is_default(screen, origin), "after Tab, No is not the default button")
    xdotool("key", "shift+Tab")
    screen, origin = shot_until(yes_is_default)
    check(origin is not None and yes_is_default(screen, origin), "after Shift+Tab, Yes is not the default again")
    xdotool("key", "Escape")
    time.sleep(0.5)
    check(child.poll() is None and alert_window(1) is not None, "Escape closed the alert")
    xdotool("key", "Tab", "Return")
    finish(child, "AlertAsk=0")


def answer_with_enter(program, wine_run, test, is_default, tabs, printed):
    """Enter on a fresh alert chooses its first button."""
    child = start(program, wine_run, test)
    window = alert_window()
    if window is None:
        check(False, "no alert window")
        child.kill()
        return
    screen, origin = settle(window, is_default, tabs)
    check(origin is not None and is_default(screen, origin), "the first button is not drawn as the default")
    xdotool("key", "Return")
    finish(child, printed)


def main():
    program, wine_run = sys.argv[1], sys.argv[2]
    ask_by_keyboard(program, wine_run)
    answer_with_enter(program, wine_run, "AlertChild.DISABLED_Ask", yes_is_default, 3, "AlertAsk=1")
    answer_with_enter(program, wine_run, "AlertChild.DISABLED_Show", ok_is_default, 2, "AlertShow returned")
    return summary("alert screens")


if __name__ == "__main__":
    sys.exit(main())
