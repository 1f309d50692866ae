"""The input-method gallery of ctl_screen_check.py (-devctls ime): the product's candidate list in
row mode given the first page of a two-page candidate block (seven of fourteen, the second
selected) and the product's vertical reading window of three entries, both blocks in the IME
layer's layout, drawn from tools/content/uiart.py's art imported into the copy's archive. The
capture shows light glyph pixels of each row's candidate inside the row's traced rectangle and of
the page text "2/14" inside its own, the list's border art and the selected row in the selected
entries' colour, which the first row does not show. A click on the second row (xdotool) leaves the graphics core's traced input
method call 3 with candidate 1 and then call 2; a click on the next-page button leaves the IME
layer's traced Page Down.
"""
import re
import time

import ctl_screen_check as base
from check_util import check
from frame_input_check import read, wait_for
from ime_run_check import check_product_list, light
from ov_window_check import xdotool

ROWS = tuple(f"row-{n}" for n in range(1, 8))
FRAMES = ("container", "candidates", "reading", "page", "next") + ROWS
PAGE_TEXT = "2/14"
IME_CALL = re.compile(r"GrDeviceImeControl: code (\d+) list (\d+) index (\d+)")
PAGE_DOWN = "Ime: ImeCandidatePageDown"


def run(exe, wine_run, tool, name, shots):
    base.run_in_copy(exe, wine_run, name, lambda folder: base.import_art(exe, wine_run, tool, folder), lambda trace: all(f in base.layout(trace) for f in FRAMES),
                     f"the frames {FRAMES}", lambda window, trace_path, shots: play(window, trace_path, name, shots),
                     shots)


def play(window, trace_path, name, shots):
    time.sleep(0.5)  # the last placement lines come before the final layout is drawn
    frames = base.layout(read(trace_path))
    place = {n: p for n, (_, _, p) in frames.items()}
    _, geometry = xdotool("getwindowgeometry", window)
    size = re.search(r"Geometry: (\d+)x(\d+)", geometry)
    width, height = int(size[1]), int(size[2])
    print(f"{name}: {geometry.splitlines()[-1].strip()}, frames {frames}")
    xdotool("windowfocus", "--sync", window)
    xdotool("mousemove", "--window", window, "5", "5")

    shown = ROWS + ("page", "reading")
    shot = base.capture_when(geometry, width, height, lambda s: all(light(s, place[n]) > 10 for n in shown), shots,
                             f"{name}-rest")
    if not check(shot is not None, f"{name}: no capture"):
        return
    for frame in shown:
        pixels = light(shot, place[frame])
        print(f"{name}: {pixels} light pixels in {frame}")
        check(pixels > 10, f"{name}: only {pixels} light glyph pixels inside {frame}'s rectangle {place[frame]}")
    check(f'UiCtlGallery: page text "{PAGE_TEXT}"' in read(trace_path), f"{name}: the page text is not {PAGE_TEXT}")
    check_product_list(name, lambda step, wanted: base.capture_when(geometry, width, height, wanted, shots,
                                                                    f"{name}-{step}"),
                       place["candidates"], place["row-1"], place["row-2"])
    # The rows stand left to right inside the list, the page number right of them.
    lefts = [place[r][0] for r in ROWS]
    check(lefts == sorted(lefts) and place["page"][0] > lefts[-1],
          f"{name}: the rows and the page text are not left to right: {lefts}, {place['page'][0]}")

    def click(frame):
        x, y = base.pixel_centre(place[frame], width, height)
        xdotool("mousemove", "--window", window, str(x), str(y))
        time.sleep(0.3)
        xdotool("click", "1")

    before = len(IME_CALL.findall(read(trace_path)))
    click("row-2")
    check(wait_for(lambda: len(IME_CALL.findall(read(trace_path))) >= before + 2, 10),
          f"{name}: clicking the second row traced no input-method calls")
    calls = [tuple(int(v) for v in c) for c in IME_CALL.findall(read(trace_path))][before:]
    print(f"{name}: input-method calls after the row click {calls}")
    check(calls[:2] == [(3, 0, 1), (2, 0, 0)], f"{name}: the row click made {calls}, not code 3 with 1 and code 2")

    click("next")
    check(wait_for(lambda: PAGE_DOWN in read(trace_path), 10), f"{name}: the next-page button traced no Page Down")
