"""The pages gallery of ctl_screen_check.py (-devctls pages): a keyboard drop list of Apple, Banana
and Blueberry near the bottom of the screen and a tab control of three coloured pages, their texts
string-file texts imported with the copy's archive. A click on the drop list (xdotool) opens its
pop-up: the trace places it above the field and the capture shows its colour there. Typing "b" and
"l" selects Banana, then Blueberry (the trace's chosen items); Escape closes the pop-up (notification
7) and the capture shows the backdrop where it was. A click on the third tab notifies 6 with page 2;
the capture shows page 2's colour inside the page rectangle, and the tabs stay where they were.
"""
import re
import time

import ctl_screen_check as base
from check_util import check
from frame_input_check import read, wait_for
from ov_window_check import xdotool

FRAMES = ("backdrop", "droplist", "page-0", "page-1", "page-2", "tab-0", "tab-1", "tab-2")
DECODED = re.compile(r"UiCtlGallery: drop list texts \d+ decoded")
PAGES = re.compile(r"UiCtlGallery: pages is frame (\d+)")
SELECTED = re.compile(r'UiCtlGallery: drop list selected (\d+) "([^"]*)"')


def ready(trace):
    frames = base.layout(trace)
    return all(f in frames for f in FRAMES) and DECODED.search(trace) is not None


def run(exe, wine_run, tool, shots):
    name = "pages"

    def prepare(folder):
        return base.import_art(exe, wine_run, tool, folder, base.string_files(exe))

    base.run_in_copy(exe, wine_run, name, prepare, ready, "the drop list and the pages",
                     lambda window, trace_path, shots: play(window, trace_path, name, shots), shots)


def tab_places(trace, frames):
    """The last traced placement of each tab."""
    return {n: base.layout(trace)[n][2] for n in ("tab-0", "tab-1", "tab-2") if n in frames}


def play(window, trace_path, name, shots):
    time.sleep(0.5)
    trace = read(trace_path)
    frames = base.layout(trace)
    place = {n: p for n, (_, _, p) in frames.items()}
    backdrop_rgb = base.rgb(frames["backdrop"][1])
    _, geometry = xdotool("getwindowgeometry", window)
    size = re.search(r"Geometry: (\d+)x(\d+)", geometry)
    width, height = int(size[1]), int(size[2])
    print(f"{name}: {geometry.splitlines()[-1].strip()}, frames {frames}")
    xdotool("windowfocus", "--sync", window)

    def capture(step, wanted):
        return base.capture_when(geometry, width, height, wanted, shots, f"{name}-{step}")

    def shows(shot, rect, colour):
        found = base.dominant(shot, rect, 3)
        return found is not None and base.near(found, colour, 3)

    def click(target):
        x, y = base.pixel_centre(place[target], width, height)
        xdotool("mousemove", "--window", window, str(x), str(y))
        time.sleep(0.3)
        xdotool("click", "1")

    def notified(frame, code, value=None):
        pattern = rf"notified by frame {frame} child \d+ code {code} value " + (rf"{value}\b" if value is not None else "")
        return re.search(pattern, read(trace_path)) is not None

    droplist = frames["droplist"][0]
    tabs_before = tab_places(trace, frames)

    # The pop-up opens above the field, near the bottom of the screen.
    click("droplist")
    check(wait_for(lambda: notified(droplist, 8), 10), f"{name}: no notification 8 after the click on the drop list")
    check(wait_for(lambda: "popup" in base.layout(read(trace_path)), 10), f"{name}: no pop-up placed in the trace")
    frames = base.layout(read(trace_path))
    if "popup" in frames:
        popup_rgb, popup = base.rgb(frames["popup"][1]), frames["popup"][2]
        field = place["droplist"]
        print(f"{name}: pop-up at {popup[:4]}, field at {field[:4]}")
        check(popup[1] >= field[1] + field[3] - 0.01,
              f"{name}: the pop-up's lower edge {popup[1]} is not above the field's top {field[1] + field[3]}")
        shot = capture("open", lambda s: shows(s, popup, popup_rgb))
        check(shot is not None and shows(shot, popup, popup_rgb),
              f"{name}: the pop-up's colour {popup_rgb} is not inside its traced rectangle")

        # Typed letters search the items; Escape closes the pop-up.
        xdotool("type", "--delay", "150", "bl")
        check(wait_for(lambda: [m[1] for m in SELECTED.findall(read(trace_path))] == ["Banana", "Blueberry"], 10),
              f"{name}: typing b and l chose {SELECTED.findall(read(trace_path))}, not Banana then Blueberry")
        xdotool("key", "Escape")
        check(wait_for(lambda: notified(droplist, 7), 10), f"{name}: no notification 7 after Escape")
        shot = capture("closed", lambda s: shows(s, popup, backdrop_rgb))
        check(shot is not None and shows(shot, popup, backdrop_rgb),
              f"{name}: the pop-up's rectangle does not show the backdrop after Escape")

    # The third tab shows page 2.
    pages = int(PAGES.search(read(trace_path))[1])
    click("tab-2")
    check(wait_for(lambda: notified(pages, 6, 2), 10), f"{name}: no notification 6 with page 2 after the click")
    page2_rgb = base.rgb(frames["page-2"][1])
    shot = capture("tab-2", lambda s: shows(s, place["page-2"], page2_rgb))
    check(shot is not None and shows(shot, place["page-2"], page2_rgb),
          f"{name}: page 2's colour {page2_rgb} is not inside the page rectangle")
    tabs_after = tab_places(read(trace_path), frames)
    check(tabs_after == tabs_before, f"{name}: the tabs moved from {tabs_before} to {tabs_after}")

