"""The developer windows of Ov.exe on the virtual display.

"text" (-devdlgtext): the text styles' window shows a sample and a description for each of the
fifteen styles and the fifteen mark-up colour names; the view is scrolled to its end with the
wheel, and each name's rectangle (traced, moved with the traced content) holds glyph pixels of
that name's colour (the built-in font's: a development archive has no font files), which the mark-up colour table below gives (as the glyph pages hold it). The
copy's archive holds the UI art and the generator's string files.

"sound" (-devdlgsound): the MaxDist slider's thumb is dragged to the right with xdotool; the trace
holds SndSet3DParams with the maximum the new value gives, and the DefMaxDist text refreshed from
it (maximum per cent x default distance / 100), read once the trace shows the drag's release.

With OV_CTL_SHOTS set to a folder, the captures are written there as PNG files.

Usage: dev_dialogs_check.py <Ov.exe> <wine-run script> <OvArchiveTool.exe> [text|sound...]
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import check, summary  # noqa: E402
from ctl_screen_check import (as_text_page, box, drag_right, import_art, run_in_copy, save_png,  # noqa: E402
                              string_files, window_size)
from frame_input_check import client_capture, read, wait_for  # noqa: E402
from ov_window_check import xdotool  # noqa: E402

NAMED = re.compile(r"UiDevDialogs: (\S+) is frame (\d+)")
PLACED = re.compile(r"UiDevDialogs: frame (\d+) at (\S+) (\S+) size (\S+) (\S+) in (\S+) (\S+) scale")
PARAMS = re.compile(r"DlgDevSound: SndSet3DParams (\S+) (\S+) (\S+) (\S+)")
DERIVED = re.compile(r"DlgDevSound: DefMinDist: (\S+)' DefMaxDist: (\S+)'")
RELEASED = re.compile(r"DlgDevSound: slider \d+ released at")

# The mark-up colour names in the window's order and the colours the mark-up gives them.
COLOURS = [("@CinName", 0xFFD373), ("@ItemCommon", 0xFFFFFF), ("@ItemEnhance", 0xA0F5F8),
           ("@ItemUncommon", 0xB38AEC), ("@ItemRare", 0xFFD24F), ("@ItemUnique", 0x00FF00),
           ("@ItemDull", 0xA0A0A0), ("@ItemBasic", 0xFFFFFF), ("@ItemBonus", 0xA0F5F8),
           ("@ItemAssign", 0x6CC16D), ("@ItemCustom", 0xA0A0A0), ("@ItemRestrict", 0xF67D4D),
           ("@Label", 0xFFEAB8), ("@Quest", 0x00FF00), ("@Warning", 0xED0002)]
STYLES = 15
FIRST_COLOUR_ITEM = 2 * STYLES
# Glyph cores take the colour exactly; a few of them are enough, edges are blended.
GLYPH_PIXELS = 6
SLACK = 3
THUMB = 32  # the product slider's thumb width
MAX_RANGE = (1, 10000)
MAX_START = 1200
DEF_DIST = 90
DRAG = 40


def places(trace):
    """{name: (frame, [x, y, width, height, screen width, screen height])}, the last placement."""
    ids = {m[1]: int(m[2]) for m in NAMED.finditer(trace)}
    placed = {}
    for m in PLACED.finditer(trace):
        placed[int(m[1])] = [float(v) for v in m.groups()[1:]]
    return {name: (frame, placed[frame]) for name, frame in ids.items() if frame in placed}


def run(exe, wine_run, tool, option, ready, play, shots):
    """The program with the option, in a copy whose archive holds the UI art and the strings."""
    run_in_copy(exe, wine_run, None, lambda folder: import_art(exe, wine_run, tool, folder, string_files(exe)), ready,
                f"the window of {option}", play, shots, (option,))


def near(pixel, rgb):
    """Against the colour as the glyph pages hold it (4 bits a channel)."""
    page = as_text_page(((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF))
    return all(abs(int(p) - c) <= SLACK for p, c in zip(pixel, page))


def text_ready(trace):
    found = places(trace)
    return all(f"colour-{FIRST_COLOUR_ITEM + i}" in found for i in range(len(COLOURS))) and "content" in found


def play_text(window, trace_path, shots):
    time.sleep(1)
    trace = read(trace_path)
    found = places(trace)
    rows = [found.get(f"item-{i}") for i in range(FIRST_COLOUR_ITEM)]
    check(all(r and r[1][3] > 0 for r in rows), f"text: the {STYLES} styles' samples and descriptions are not all laid out")
    # The wheel over the view until the content stops moving: the colour names are at the end.
    view = found["view"][1]
    geometry, width, height = window_size(window)
    x, y = int((view[0] + view[2] / 2) / view[4] * width), int(height - (view[1] + view[3] / 2) / view[5] * height)
    xdotool("mousemove", "--window", window, str(x), str(y))
    # Scrolled to the end once the content's lower edge sits on the view's.
    for _ in range(60):
        if places(read(trace_path))["content"][1][1] >= view[1] - 1:
            break
        xdotool("click", "--repeat", "10", "--delay", "20", "5")
        time.sleep(0.3)
    time.sleep(0.5)
    trace = read(trace_path)
    found = places(trace)
    final = found["content"][1]
    # Each item where it was last traced, moved as the content moved since.
    content_frame = found["content"][0]
    content, seen = None, {}
    for m in PLACED.finditer(trace):
        place = [float(v) for v in m.groups()[1:]]
        if int(m[1]) == content_frame:
            content = place
        else:
            seen[int(m[1])] = (place, content)
    print(f"text: geometry {geometry.splitlines()[-1].strip()}, content at {final}")

    def rect(name):
        (x0, y0, w, h, sw, sh), then = seen[found[name][0]]
        return [x0 + final[0] - then[0], y0 + final[1] - then[1], w, h, sw, sh]

    def counts(shot):
        result = []
        for i, (name, rgb) in enumerate(COLOURS):
            top, bottom, left, right = box(rect(f"colour-{FIRST_COLOUR_ITEM + i}"), width, height, 0)
            area = shot[max(top, 0):bottom, max(left, 0):right].reshape(-1, 3)
            result.append(sum(1 for p in area if near(p, rgb)))
        return result

    shot = None
    for _ in range(20):
        shot = client_capture(geometry)
        if shot is not None and shot.shape[:2] == (height, width) and min(counts(shot)) >= GLYPH_PIXELS:
            break
        time.sleep(0.3)
    if not check(shot is not None and shot.shape[:2] == (height, width), "text: no capture"):
        return
    if shots:
        save_png(shot, os.path.join(shots, "devdlgtext.png"))
    found_counts = counts(shot)
    for (name, rgb), count in zip(COLOURS, found_counts):
        check(count >= GLYPH_PIXELS, f"text: {name}'s rectangle holds {count} pixels of {rgb:06X}")


def sound_ready(trace):
    return "MaxDist" in places(trace) and DERIVED.search(trace)


def play_sound(window, trace_path, shots):
    time.sleep(1)
    found = places(read(trace_path))
    x0, y0, w, h, sw, sh = found["MaxDist"][1]
    geometry, width, height = window_size(window)
    low, high = MAX_RANGE
    centre = x0 + THUMB / 2 + (MAX_START - low) * (w - THUMB) / (high - low)
    px, py = int(centre / sw * width), int(height - (y0 + h / 2) / sh * height)
    xdotool("windowfocus", "--sync", window)
    xdotool("mousemove", "--window", window, str(px), str(py))
    time.sleep(0.3)
    moved = drag_right(round(DRAG / sw * width))
    # The release comes after every move of the drag, however slowly the program takes them.
    if not check(wait_for(lambda: RELEASED.search(read(trace_path)), 60), "sound: the drag's release was not traced"):
        return
    trace = read(trace_path)
    params = [tuple(float(v) for v in m.groups()) for m in PARAMS.finditer(trace)]
    derived = [(float(m[1]), float(m[2])) for m in DERIVED.finditer(trace)]
    print(f"sound: the drag of {moved} pixels told {params[-3:]}, derived {derived[-3:]}")
    if not check(params, "sound: the drag traced no SndSet3DParams"):
        return
    fall_off, minimum, maximum, scale = params[-1]
    # The drag's distance on the track in values, a thumb's pixel of slack.
    expected = MAX_START + DRAG * (high - low) / (w - THUMB)
    slack = (sw / width + 1) * (high - low) / (w - THUMB) + 1
    check(abs(maximum * 100 - expected) <= slack,
          f"sound: the maximum {maximum} is not the dragged value {expected / 100:.2f} (slack {slack / 100:.2f})")
    check((fall_off, minimum, scale) == (1.0, 0.3, DEF_DIST * 12.0),
          f"sound: fall-off, minimum and default scale {fall_off, minimum, scale} changed")
    check(derived and abs(derived[-1][1] - maximum * DEF_DIST) < 0.01,
          f"sound: DefMaxDist {derived[-1:]} is not {maximum * DEF_DIST:.2f}")
    shot = client_capture(geometry)
    if shots and shot is not None:
        save_png(shot, os.path.join(shots, "devdlgsound.png"))


def main():
    exe, wine_run, tool = sys.argv[1:4]
    which = sys.argv[4:] or ["text", "sound"]
    shots = os.environ.get("OV_CTL_SHOTS")
    if "text" in which:
        run(exe, wine_run, tool, "-devdlgtext", text_ready, play_text, shots)
    if "sound" in which:
        run(exe, wine_run, tool, "-devdlgsound", sound_ready, play_sound, shots)
    return summary("dev_dialogs_check")


if __name__ == "__main__":
    sys.exit(main())
