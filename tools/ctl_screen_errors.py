"""The errors gallery of ctl_screen_check.py (-devctls errors): an error box whose text has links
1-9, a two-button box, a net-cancel box and a countdown from 15 over a backdrop, with the UI art
and the generator's string files of language 0 imported into the copy's archive, and
-devurllog naming the file that takes the addresses the program would open. Played:

1. A click on link 2 of the error box: the root frame's confirmation box opens over it; Return
   accepts it, page 8's address arrives in the address file and the error box stays open.
2. Return again: the error box reports 6 to the backdrop and goes.
3. The countdown's trace: it showed 15, 14, ... 0, then reported 9, once.
"""
import os
import re
import subprocess
import tempfile
import time

import ctl_screen_check as base
from check_util import check
from frame_input_check import read, wait_for
from ov_window_check import find_window, xdotool

SHOWS = re.compile(r"UiCtlGallery: countdown shows .*?(\d+)\s*$", re.M)
LINK = 2  # page 8, a support article


def notified(trace, child, code):
    return re.findall(rf"UiCtlGallery: frame \d+ notified by frame \d+ child {child} code {code}\b", trace)


def play(folder, window, trace_path, shots):
    _, geometry = xdotool("getwindowgeometry", window)
    size = re.search(r"Geometry: (\d+)x(\d+)", geometry)
    width, height = int(size[1]), int(size[2])
    xdotool("windowfocus", "--sync", window)
    frames = base.layout(read(trace_path))
    print(f"errors: {geometry.splitlines()[-1].strip()}, frames {frames}")
    urls = os.path.join(folder, "u.txt")
    base.capture_when(geometry, width, height, lambda s: True, shots, "errors-start")

    # 1. A link of the error box: the root asks, Return opens the page; the box stays.
    link = frames[f"link-{LINK}"][2]
    x, y = base.pixel_centre(link, width, height)
    xdotool("mousemove", "--window", window, str(x), str(y))
    time.sleep(0.3)
    xdotool("click", "1")
    time.sleep(1.0)
    base.capture_when(geometry, width, height, lambda s: True, shots, "errors-confirm")
    xdotool("key", "Return")
    if not check(wait_for(lambda: os.path.exists(urls) and read(urls).strip(), 10),
                 "errors: no address in the address file after the link and Return"):
        print("\n".join([l for l in read(trace_path).splitlines() if "trace evt" not in l][-60:]))
    opened = read(urls).split() if os.path.exists(urls) else []
    print(f"errors: opened {opened}")
    check(len(opened) == 1 and opened[0].endswith("/networknews"),
          f"errors: the address file holds {opened}, not page 8's address alone")
    check(not notified(read(trace_path), 1, 6), "errors: the error box closed with its link")

    # 2. Return closes the error box with 6.
    xdotool("key", "Return")
    check(wait_for(lambda: notified(read(trace_path), 1, 6), 10), "errors: Return did not close the error box with 6")
    base.capture_when(geometry, width, height, lambda s: True, shots, "errors-closed")

    # 3. The countdown runs out.
    check(wait_for(lambda: notified(read(trace_path), 4, 9), 30), "errors: the countdown never reported 9")
    trace = read(trace_path)
    shown = [int(n) for n in SHOWS.findall(trace)]
    print(f"errors: the countdown showed {shown}")
    # A frame late by more than half a second shows the time really left, so a number may be skipped;
    # the first too, when its text is decoded after the next second's has replaced it.
    check(shown[:1] and 10 <= shown[0] <= 15 and shown[-1:] == [0] and all(a > b for a, b in zip(shown, shown[1:])),
          f"errors: the countdown showed {shown}, not 15 down to 0")
    check(len(notified(trace, 4, 9)) == 1, "errors: the countdown reported 9 more than once")
    return urls


def run(exe, wine_run, tool, shots):
    with tempfile.TemporaryDirectory() as folder:
        if not base.import_art(exe, wine_run, tool, folder, base.string_files(exe)):
            return
        program = subprocess.Popen([wine_run, os.path.join(folder, "Ov.exe"), "-nosound", "-windowed",
                                    "-devnodownload", "-devctls", "errors", "-devtrace", "t.txt",
                                    "-devurllog", "u.txt"], cwd=folder,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        trace_path = os.path.join(folder, "t.txt")
        try:
            window = find_window(program, 60)
            wanted = ("error", f"link-{LINK}", "confirm", "countdown")
            settled = window and wait_for(lambda: all(f in base.layout(read(trace_path)) for f in wanted), 30)
            if not settled:
                print("\n".join(line for line in read(trace_path).splitlines() if "UiCtlGallery" in line
                                 or "rror" in line)[-3000:])
            if check(settled, f"errors: no window with the frames {wanted} laid out"):
                play(folder, window, trace_path, shots)
                xdotool("key", "--window", window, "alt+F4")
            program.wait(timeout=60)
        except subprocess.TimeoutExpired:
            program.kill()
