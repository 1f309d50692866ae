#!/usr/bin/env python3
"""The UI shell's frames on the virtual display, through tools/ui_screen.py's copies of Ov.exe.

"root": borderless (-devprefvalue Windowed=1,ScreenBorderless=1), the three window buttons show
their art cells inside their traced rectangles; Shift+F10 opens the graphs, on whose pages (Tab)
the traffic graph shows its legend colours;
Ctrl+Shift+H hides the buttons and a second press shows them; a click on BtnExit ends the run
with exit code 0 after the UI's end. Framed, no button shows; -devurl 17 shows the web-page box
and Return puts page 17's address (tools/url_pages.py's model) in the -devurllog file instead of
starting a browser, and the box goes.

"pregame": with the file test server, the program starts through the root and the game-screen
frame into the pre-game screen (the traced screen state 1 once the download mode is applied); the
client area shows none of the development frame's colours; Ctrl+Shift+H takes the login panel away
(the capture loses the panel's pixels while the scene still draws) and a second press brings it back.

With OV_CTL_SHOTS set to a folder, each step's capture is written there as a PNG.

Usage: ui_shell_check.py <Ov.exe> <wine-run script> <OvArchiveTool.exe> root|pregame
"""
import os
import re
import sys
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import check, summary  # noqa: E402
from ctl_screen_check import art, as_text_page, box, rgb  # noqa: E402
from frame_input_check import wait_for  # noqa: E402
import ui_screen  # noqa: E402
import url_pages  # noqa: E402

WINDOW_BUTTONS = 143762
# Each button's art cell at rest.
BUTTONS = {"BtnExit": 0, "BtnRestore": 2, "BtnMin": 4}
# The traffic graph's series, their names drawn in their colours.
TRAFFIC = [as_text_page(rgb(c)) for c in (0xFFCDCD00, 0xFF00CDCD)]
URL_PAGE = 17


def count(shot, colour):
    return int((np.abs(shot.astype(int) - colour) <= 3).all(axis=2).sum())


def buttons_shown(screen, shot, places):
    return {name: screen.shows(shot, places[name], art(WINDOW_BUTTONS, cell)) for name, cell in BUTTONS.items()}


def root_borderless(exe, wine_run, tool, shots):
    with ui_screen.session(exe, wine_run, tool, ["-devprefvalue", "Windowed=1,ScreenBorderless=1"],
                           "root-borderless", windowed=False, shots=shots) as screen:
        if screen is None:
            return
        places = ui_screen.settled(screen, "UiRoot", BUTTONS)
        if not check(places, "borderless: the window buttons were not placed"):
            return
        shot = screen.capture(lambda s: all(buttons_shown(screen, s, places).values()), "buttons")
        shown = buttons_shown(screen, shot, places)
        print(f"borderless: buttons shown {shown}")
        check(all(shown.values()), f"borderless: the buttons' art cells do not show: {shown}")
        before = [count(shot, c) for c in TRAFFIC]

        # The graphs' overlay opens on its first page; Tab pages on to the traffic graph.
        screen.key("shift+F10")
        for _ in range(4):
            shot = screen.capture(lambda s: all(count(s, c) > 20 for c in TRAFFIC), "graphs")
            if all(count(shot, c) > 20 for c in TRAFFIC):
                break
            screen.key("Tab")
        after = [count(shot, c) for c in TRAFFIC]
        print(f"Shift+F10: legend colour pixels {before} before, {after} after")
        check(all(n > 20 for n in after), f"Shift+F10: the traffic graph's legend colours {TRAFFIC} do not show")

        screen.key("ctrl+shift+h")
        shot = screen.capture(lambda s: not any(buttons_shown(screen, s, places).values()), "hidden")
        hidden = buttons_shown(screen, shot, places)
        check(not any(hidden.values()), f"Ctrl+Shift+H: buttons still shown {hidden}")
        screen.key("ctrl+shift+h")
        shot = screen.capture(lambda s: all(buttons_shown(screen, s, places).values()), "shown-again")
        again = buttons_shown(screen, shot, places)
        check(all(again.values()), f"Ctrl+Shift+H again: buttons not shown {again}")

        screen.click(places["BtnExit"])
        code = screen.wait_exit(60)
        print(f"BtnExit: exit code {code}")
        check(code == 0, f"BtnExit: the run ended with {code}")
        check("0 trace ui end UiContextDestroy" in screen.trace(), "BtnExit: the UI's end was not traced")


def root_framed(exe, wine_run, tool, shots):
    with ui_screen.session(exe, wine_run, tool, ["-devurl", str(URL_PAGE), "-devurllog", "urls.txt"], "root-framed",
                           shots=shots) as screen:
        if screen is None:
            return
        places = ui_screen.settled(screen, "UiRoot", list(BUTTONS) + ["UrlBox"])
        if not check(places, "framed: the window buttons and the web-page box were not placed"):
            return
        box = places["UrlBox"]
        def drawn(s):
            return len({tuple(int(v) for v in p) for p in screen.area(s, box)})
        shot = screen.capture(lambda s: drawn(s) > 4, "url-box")
        colours = drawn(shot)
        shown = buttons_shown(screen, shot, places)
        print(f"framed: buttons shown {shown}; {colours} colours inside the web-page box")
        check(not any(shown.values()), f"framed: buttons shown {shown}")
        check(colours > 4, "framed: the web-page box does not show")
        log = os.path.join(screen.folder, "urls.txt")
        check(not os.path.exists(log), "an address was opened before the box was answered")

        screen.key("Return")
        wait_for(lambda: os.path.exists(log), 10)
        time.sleep(0.5)
        lines = open(log, encoding="utf-8").read().splitlines() if os.path.exists(log) else []
        wanted = url_pages.address(URL_PAGE, 0, url_pages.DEFAULT_SITES)
        print(f"Return: addresses opened {lines}")
        check(lines == [wanted], f"Return: opened {lines}, not [{wanted!r}]")
        def changed(s):
            return (screen.area(s, box) != screen.area(shot, box)).any()
        check(changed(screen.capture(changed, "answered")), "Return: the web-page box stayed")


# The development frame's colours (first_frame_check.py): its clear colour and quad.
DEVELOPMENT = [(0x1E, 0x3A, 0x5F), (0xE0, 0x20, 0x20), (0x20, 0xC0, 0x40), (0x20, 0x40, 0xE0), (0xF0, 0xD0, 0x20)]
PREGAME_STATE = re.compile(r"^0 trace ui game download mode 1 screen (\d+)$", re.M)
# Pixels of the panel's rectangle its going must change, and the share of the panel's own pixels
# that must come back.
PANEL_PIXELS, BACK_SHARE = 2000, 0.95
# Pixels outside the panel that may share a colour with it by chance (the scene's soft edges).
STRAYS = 50


DIALOG_PLACED = re.compile(r"^0 ActDlgLogin: frame \d+ at (\S+) (\S+) size (\S+) (\S+) in (\S+) (\S+) scale", re.M)


def dialog_place(trace):
    """The login dialog's last traced rectangle, as Screen.places gives rectangles, or None."""
    placed = DIALOG_PLACED.findall(trace)
    return [float(v) for v in placed[-1]] if placed else None


def pregame(exe, wine_run, tool, shots):
    with ui_screen.session(exe, wine_run, tool, [], "pregame", served=True, shots=shots) as screen:
        if screen is None:
            return
        wait_for(lambda: PREGAME_STATE.search(screen.trace()), 60)
        states = PREGAME_STATE.findall(screen.trace())
        print(f"screen state once the pre-game download mode applies: {states}")
        check(states == ["1"], f"the pre-game screen's state is {states}, not ['1']")
        # The dialog's frames are placed once its form has loaded.
        wait_for(lambda: dialog_place(screen.trace()), 60)
        panel = dialog_place(screen.trace())
        print(f"login dialog placed at {panel}")
        if shots:
            with open(os.path.join(shots, "pregame-trace.txt"), "w", encoding="utf-8") as out:
                out.write(screen.trace())
        shown = screen.capture(lambda s: sum(count(s, c) for c in DEVELOPMENT) == 0, "shown")
        development = sum(count(shown, c) for c in DEVELOPMENT)
        check(development == 0, f"{development} pixels of the development frame's colours")

        def inside(a):
            return screen.area(a, panel, inset=0)

        def changed(a, b):
            return int(np.any(a != b, axis=1).sum())
        screen.key("ctrl+shift+h")
        hidden = screen.capture(lambda s: changed(inside(s), inside(shown)) > PANEL_PIXELS, "hidden")
        gone = changed(inside(hidden), inside(shown))
        # The panel's colours: those inside its rectangle that the capture without it lacks; none
        # of them outside the rectangle.
        colours = {tuple(p) for p in inside(shown).tolist()} - {tuple(p) for p in hidden.reshape(-1, 3).tolist()}
        top, bottom, left, right = box(panel, shown.shape[1], shown.shape[0], 0)
        outside = shown.copy()
        outside[top:bottom, left:right] = hidden[top:bottom, left:right]
        strays = sum(1 for p in outside.reshape(-1, 3).tolist() if tuple(p) in colours)
        # The panel's own pixels, drawn over the scene, come back where they were.
        mask = np.array([tuple(p) in colours for p in inside(shown).tolist()])

        def returned(a):
            return float(np.all(inside(a)[mask] == inside(shown)[mask], axis=1).mean()) if mask.any() else 0.0
        screen.key("ctrl+shift+h")
        again = screen.capture(lambda s: returned(s) >= BACK_SHARE, "shown-again")
        back = returned(again)
        print(f"login panel: {len(colours)} colours, {strays} of its pixels outside its rectangle")
        print(f"Ctrl+Shift+H: {gone} pixels of the panel's rectangle changed; again: {back:.4f} of its pixels as first shown")
        check(len(colours) > 0 and strays <= STRAYS, f"the login panel's {len(colours)} colours: {strays} pixels outside")
        check(gone > PANEL_PIXELS, f"Ctrl+Shift+H: only {gone} pixels changed")
        check(back >= BACK_SHARE, f"Ctrl+Shift+H again: only {back:.4f} of the panel's pixels as first shown")
        check(sum(count(hidden, c) for c in DEVELOPMENT) == 0, "Ctrl+Shift+H: the development frame's colours show")


def main():
    exe, wine_run, tool, what = sys.argv[1:5]
    shots = os.environ.get("OV_CTL_SHOTS")
    if shots:
        os.makedirs(shots, exist_ok=True)
    if what == "root":
        root_borderless(exe, wine_run, tool, shots)
        root_framed(exe, wine_run, tool, shots)
    elif what == "pregame":
        pregame(exe, wine_run, tool, shots)
    else:
        check(False, f"unknown screen {what!r}")
    return summary(f"UI shell {what}")


if __name__ == "__main__":
    sys.exit(main())
