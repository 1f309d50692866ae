"""The character list selector's gallery of ctl_screen_check.py (-devctls chselector): three
characters of the generated composites and an empty slot on the selector's card chooser over the
window, with the UI art of tools/content/uiart.py and the generator's models imported into the
copy's archive. With the pointer resting below the cards:

1. Each character's card shows its region's picture (map 1: region 0, map 29: region 5, map 900:
   row 7) as the most common colour on its face, and figure pixels of another colour there, also
   around the face's middle, where the head the camera looks at shows; the empty slot's card
   shows the empty-card picture alone.
2. Started with -devnorendertargets, the device reports no render targets: the trace says the
   portraits are off and every card, the characters' included, shows the empty-card picture.

The faces lie where tools/card_arc.py projects them for the selector's chooser parameters.
"""
import os
import re
import sys
import tempfile
import time

import card_arc
import ctl_screen_check as base
from check_util import check, ov_content
from frame_input_check import read

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "content"))
import composite_check  # noqa: E402
import composites  # noqa: E402
import models  # noqa: E402

CARD = re.compile(r"UiCtlGallery: selector card (\d+) map (\d+) picture (\d+) portraits (\d)")
PARAM = (0.4, 0.4, 0.0, 1.0, 1.0, 8)
CARDS = 4
EMPTY_PICTURE = 164398
# The pictures of regions 0 and 5 and of row 7, and the empty slot's.
PICTURES = {0: 164400, 1: 164402, 2: 164404, 3: EMPTY_PICTURE}
# Points of a face (-1..1 of its inner rectangle), clear of the frame: a coarse grid, and a fine
# one around the middle, where the portrait's camera puts the generated body's head point.
GRID = [(fx / 10, fy / 10) for fx in range(-8, 9) for fy in range(-8, 9)]
MIDDLE = [(fx / 40, fy / 40) for fx in range(-8, 9) for fy in range(-8, 9)]
FAR = 16  # a figure pixel differs this much in some channel from the flat picture behind it
MIN_FIGURE, MIN_PICTURE = 8, 0.3


def ready(trace):
    return len(CARD.findall(trace)) == CARDS and all(f in base.layout(trace) for f in ("selector", "cards"))


def piece_files(exe, folder):
    """(id, path) of one-colour textures of the gallery's character's pieces, written to the folder."""
    content = ov_content(exe)
    with open(os.path.join(content, "composites", f"{composites.FILE_ID}.bin"), "rb") as f:
        parsed = composites.parse(f.read())
    _, _, textures, _ = composite_check.display_pieces(parsed, composite_check.model_id(content, "composite_low_legs"))
    return composite_check.texture_files(textures, folder)


def run(exe, wine_run, tool, shots):
    with tempfile.TemporaryDirectory() as pieces:
        more = models.archive_files(os.path.join(ov_content(exe), "models")) + piece_files(exe, pieces)
        for options in ((), ("-devnorendertargets",)):
            base.run_in_copy(exe, wine_run, "chselector",
                             lambda folder: base.import_art(exe, wine_run, tool, folder, more), ready,
                             "the selector", lambda w, t, s: play(w, t, s, bool(options)), shots, options)


def face_pixels(shot, aspect, index, grid=GRID):
    """The colours at the grid's points of a card's face."""
    h, w = shot.shape[:2]
    _, _, view = card_arc.arc(*PARAM[:4], PARAM[5], aspect)
    found = []
    for fx, fy in grid:
        x, y = card_arc.project(card_arc.face_point(PARAM, aspect, index, CARDS, 0.0, 1.0, fx, fy), view, w, h)
        found.append(tuple(int(v) for v in shot[int(round(y)), int(round(x))]))
    return found


def split(pixels, colour):
    """The share of the pixels near the colour, and the number far from it."""
    close = sum(1 for p in pixels if base.near(p, colour, 6))
    far = sum(1 for p in pixels if max(abs(a - b) for a, b in zip(p, colour)) > FAR)
    return close / len(pixels), far


def play(window, trace_path, shots, hidden):
    name = "chselector-hidden" if hidden else "chselector"
    _, place, geometry, width, height = base.settle(window, trace_path, name)
    trace = read(trace_path)
    cards = {int(m[1]): (int(m[3]), m[4] == "1") for m in CARD.finditer(trace)}
    print(f"{name}: cards {cards}")
    check({i: p for i, (p, _) in cards.items()} == PICTURES, f"{name}: the cards' pictures are {cards}")
    check(all(on != hidden for _, on in cards.values()),
          f"{name}: portraits on is {cards}, with hidden targets {hidden}")
    check(place["cards"][:4] == [0, 0, place["cards"][4], place["cards"][5]],
          f"{name}: the cards lie at {place['cards']}")
    # The pointer below the cards, over none of them and away from the borders that scroll.
    base.xdotool("mousemove", "--window", window, str(width // 2), str(height - 4))
    time.sleep(0.3)
    aspect = width / height
    wanted = {i: base.art(EMPTY_PICTURE if hidden else p, 0) for i, p in PICTURES.items()}

    def shows(shot):
        """{card: (share of its picture, figure points, figure points around the middle)}."""
        result = {}
        for i in range(CARDS):
            share, far = split(face_pixels(shot, aspect, i), wanted[i])
            result[i] = (share, far, split(face_pixels(shot, aspect, i, MIDDLE), wanted[i])[1])
        return result

    def good(shot):
        r = shows(shot)
        return all(r[i][0] >= MIN_PICTURE and (r[i][2] >= MIN_FIGURE if i < 3 and not hidden else r[i][1] == 0)
                   for i in range(CARDS))

    shot = base.capture_when(geometry, width, height, good, shots, name)
    if not check(shot is not None and shot.shape[:2] == (height, width), f"{name}: no capture"):
        return
    for i, (share, far, middle) in shows(shot).items():
        print(f"{name}: card {i}: {share:.2f} of its face in {wanted[i]}, {far} points of another colour, "
              f"{middle} around the middle")
        check(share >= MIN_PICTURE, f"{name}: card {i} shows its picture {wanted[i]} on {share:.2f} of its face")
        if i < 3 and not hidden:
            # The small generated figure stands around the head the camera looks at, in the middle.
            check(middle >= MIN_FIGURE, f"{name}: card {i} shows {middle} figure points around its middle, no portrait")
        else:
            check(far == 0 and middle == 0,
                  f"{name}: card {i} shows {far + middle} points of another colour than the empty card's")
