"""The creation steps' hosted controls' gallery of ctl_screen_check.py (-devctls creationparts):
four character dolls of different appearance words with framings 3, 4, 5 and 4, an item image and a
picker of the eight creation dyes, with the UI art of tools/content/uiart.py and the generator's
models imported into the copy's archive. With the pointer resting in a corner:

1. Each doll (zoomed out, its framing the wheel's zoom anchor) holds figure pixels in its traced
   rectangle: colours far from the backdrop's and black.
2. Each swatch shows, around its middle, the swatch shape's colour (uiart.py's cell 3) adjusted by
   its dye's traced transform: contrast and brightness per channel, then tools/ctl_screen_progress.py's
   model of the hue, saturation and lightness turn (within 3).
3. A click on swatch 5 traces the picker's notification 6 with value 5.
"""
import os
import re
import tempfile
import time

import composite_check
import ctl_screen_check as base
import ctl_screen_chselector  # noqa: F401  (puts tools/content on the path)
from check_util import check, ov_content
from ctl_screen_progress import tint
from frame_input_check import read, wait_for

import composites  # noqa: E402
import models  # noqa: E402

DOLLS = tuple(f"doll-{i}" for i in range(4))
SWATCHES = tuple(f"swatch-{i}" for i in range(8))
FRAMES = DOLLS + ("item", "picker") + SWATCHES
DYE = re.compile(r"UiCtlGallery: creationparts dye (\d+) code (\d+) transform (\S+) (\S+) (\S+) (\S+) (\S+)")
PICKED = re.compile(r"UiCtlGallery: frame \d+ notified by frame (\d+) child \d+ code 6 value (\d+)")
BACKDROP_ARGB = 0xFF101418
SWATCH_ART, SHAPE_CELL = 175123, 3
MIN_FIGURE, FAR = 8, 16
SLACK = 3


def ready(trace):
    return all(f in base.layout(trace) for f in FRAMES) and len(DYE.findall(trace)) == len(SWATCHES)


# The dolls' sexes (race 0, profession 1, as the gallery builds them).
SEXES = (0, 1)


def piece_files(exe, folder):
    """(id, path) of one-colour textures of the bare bodies' pieces of both sexes, written to the folder."""
    with open(os.path.join(ov_content(exe), "composites", f"{composites.FILE_ID}.bin"), "rb") as f:
        parsed = composites.parse(f.read())
    textures = {}
    for sex in SEXES:
        r, s, p = composite_check.search(parsed, 0, sex, 1)
        option = composite_check.OPTION_SET[p]
        chosen = [composites.get_list(parsed, composite_check.FACES[s], option, p)[0],
                  composites.get_list(parsed, composite_check.HAIRS[s], option, p)[0]]
        chosen += [composites.get_list(parsed, t, r, p)[0] for t in composite_check.BODY.values()]
        textures.update(composite_check.piece_textures(parsed[2], chosen, s, lambda n: (40 + 20 * n, 90, 170)))
    return composite_check.texture_files(textures, folder)


def run(exe, wine_run, tool, shots):
    with tempfile.TemporaryDirectory() as pieces:
        more = models.archive_files(os.path.join(ov_content(exe), "models")) + piece_files(exe, pieces)
        base.run_in_copy(exe, wine_run, "creationparts",
                         lambda folder: base.import_art(exe, wine_run, tool, folder, more), ready,
                         "the dolls, the item image and the picker", play, shots)


def figure_points(shot, place, flat):
    top, bottom, left, right = base.box(place, shot.shape[1], shot.shape[0])
    area = shot[top:bottom, left:right].reshape(-1, 3).astype(int)
    return sum(1 for p in area if all(max(abs(a - b) for a, b in zip(p, c)) > FAR for c in flat))


def adjusted(rgb, brightness, contrast, hue, saturation, lightness):
    """The texture adjustment: each channel's contrast about the middle and brightness, then the
    turn about the grey axis, clamped once at the end."""
    b, g, r = (contrast * v + (2 * brightness + 1 - contrast) * 128 for v in reversed(rgb))
    b, g, r = tint((b, g, r), hue, saturation, lightness)
    return r, g, b


def expected_swatches(trace):
    shape = base.art(SWATCH_ART, SHAPE_CELL)
    return {int(m[1]): adjusted(shape, *(float(v) for v in m.groups()[2:])) for m in DYE.finditer(trace)}


def middle(shot, place):
    """The most common colour of the swatch's middle third (clear of its frame and ring)."""
    x, y, w, h = place[:4]
    return base.dominant(shot, [x + w / 3, y + h / 3, w / 3, h / 3, place[4], place[5]], 0)


def play(window, trace_path, shots):
    frames, place, geometry, width, height = base.settle(window, trace_path, "creationparts")
    base.xdotool("mousemove", "--window", window, "2", "2")
    time.sleep(0.5)
    trace = read(trace_path)
    flat = [(0, 0, 0), base.rgb(BACKDROP_ARGB)]
    wanted = expected_swatches(trace)
    print("\n".join(line for line in trace.splitlines() if "creationparts doll" in line or "issing" in line))

    def figures(shot):
        return [figure_points(shot, place[d], flat) for d in DOLLS]

    def swatches(shot):
        return [middle(shot, place[s]) for s in SWATCHES]

    def good(shot):
        return min(figures(shot)) >= MIN_FIGURE and all(
            base.near(c, wanted[i], SLACK) for i, c in enumerate(swatches(shot)))

    shot = base.capture_when(geometry, width, height, good, shots, "creationparts")
    if not check(shot is not None and shot.shape[:2] == (height, width), "creationparts: no capture"):
        return
    found = figures(shot)
    print(f"creationparts: figure points in the dolls {found}")
    check(min(found) >= MIN_FIGURE, f"creationparts: a doll shows no figure: {found}")
    shown = swatches(shot)
    for i, colour in enumerate(shown):
        print(f"creationparts: swatch {i} shows {colour}, its dye gives {wanted[i]}")
        check(base.near(colour, wanted[i], SLACK), f"creationparts: swatch {i} shows {colour}, not {wanted[i]}")

    picker = frames["picker"][0]
    before = len(PICKED.findall(read(trace_path)))
    x, y = base.pixel_centre(place["swatch-5"], width, height)
    base.xdotool("mousemove", "--window", window, str(x), str(y))
    time.sleep(0.3)
    base.xdotool("click", "1")
    picked = wait_for(lambda: (str(picker), "5") in PICKED.findall(read(trace_path))[before:], 10)
    print(f"creationparts: picks traced {PICKED.findall(read(trace_path))}")
    check(picked, "creationparts: a click on swatch 5 traced no notification 6 with 5 from the picker")
