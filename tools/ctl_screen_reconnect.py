"""The reconnect gallery of ctl_screen_check.py (-devctls reconnect): the reconnect question with
its three-second countdown over a backdrop, with the UI art and the generator's string files of
language 0 imported into the copy's archive. Played:

1. Escape declines (the backdrop hears 7) and the gallery opens the question afresh, so that its
   countdown starts while the window is up.
2. At once: the icon shows entry 1 of the message boxes' icon sheet, the message has white glyph
   pixels, and the reconnect button shows the disabled button art.
3. After the countdown: the reconnect button shows the default button art.
4. Return answers yes: the backdrop hears 6.
"""
import re
import time

import ctl_screen_check as base
from check_util import check
from frame_input_check import read, wait_for
from ov_window_check import xdotool

ICONS, DISABLED, DEFAULT = 144535, 134703, 134702
ICON_ENTRY, MIDDLE = 1, 4
FRAMES = ("dialog", "icon", "message", "timer", "yes", "no")
ENABLED = re.compile(r"UiCtlGallery: yes enabled 1")


def answers(trace, code):
    return re.findall(rf"UiCtlGallery: frame \d+ notified by frame \d+ child 9 code {code}\b", trace)


def play(window, trace_path, shots):
    xdotool("windowfocus", "--sync", window)

    def shows(shot, name, colour, inset=12):
        found = base.dominant(shot, place[name], inset)
        return found is not None and base.near(found, colour, 3)

    def white(shot, name):
        top, bottom, left, right = base.box(place[name], width, height, 0)
        return int((shot[top:bottom, left:right] >= 0xF0).all(axis=2).sum())

    icon, waiting, ready = base.art(ICONS, ICON_ENTRY), base.art(DISABLED, MIDDLE), base.art(DEFAULT, MIDDLE)

    # 1 and 2. Declined, the question comes again; a capture taken before the trace says the
    # reconnect button was enabled shows the icon, the message and the greyed button. A machine too
    # busy to capture within the three seconds declines again and tries anew.
    for attempt in range(3):
        before = base.layout(read(trace_path))["dialog"][0]
        xdotool("key", "Escape")
        reopened = wait_for(lambda: len(answers(read(trace_path), 7)) > attempt and
                            base.layout(read(trace_path))["dialog"][0] != before, 10)
        if not check(reopened, "reconnect: Escape did not decline and reopen the question"):
            return
        started = time.monotonic()
        _, place, geometry, width, height = base.settle(window, trace_path, "reconnect")
        enabled_before = len(ENABLED.findall(read(trace_path)))
        shot = base.capture_when(geometry, width, height,
                                 lambda s: shows(s, "icon", icon, 6) and shows(s, "yes", waiting) and white(s, "message") > 50,
                                 shots, "reconnect-counting")
        still_counting = len(ENABLED.findall(read(trace_path))) == enabled_before
        if still_counting:
            break
        print(f"reconnect: the countdown ended before capture {attempt + 1}; declining again")
    print(f"reconnect: icon {base.dominant(shot, place['icon'], 6)}, yes {base.dominant(shot, place['yes'], 12)}, "
          f"{white(shot, 'message')} white pixels in the message, counting {still_counting}")
    check(shows(shot, "icon", icon, 6), f"reconnect: the icon is not entry {ICON_ENTRY}'s {icon}")
    check(white(shot, "message") > 50, "reconnect: no message text inside its rectangle")
    check(still_counting, "reconnect: the countdown ended before the capture, three times")
    check(shows(shot, "yes", waiting), f"reconnect: the reconnect button is not greyed ({waiting}) while counting")
    check(not answers(read(trace_path), 6), "reconnect: answered yes before Return")

    # 3. After three seconds the reconnect button is enabled.
    time.sleep(max(0.0, 3.5 - (time.monotonic() - started)))
    shot = base.capture_when(geometry, width, height, lambda s: shows(s, "yes", ready), shots, "reconnect-ready")
    check(shows(shot, "yes", ready),
          f"reconnect: the reconnect button shows {base.dominant(shot, place['yes'], 12)}, not the default art {ready}")

    # 4. Return answers yes.
    xdotool("key", "Return")
    check(wait_for(lambda: answers(read(trace_path), 6), 10), "reconnect: Return did not answer 6")


def run(exe, wine_run, tool, shots):
    base.run_with_art(exe, wine_run, tool, "reconnect", FRAMES, play, shots, base.string_files(exe))
