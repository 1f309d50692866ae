"""The card chooser's gallery of ctl_screen_check.py (-devctls cards): five cards with flat-coloured
faces of the UI art on six positions of the arc, the first chosen silently, over the whole window,
with the art of tools/content/uiart.py (the faces, the frame and the ring's band) imported into
the copy's archive. With the pointer resting below the cards:

1. After the entry the first four faces show their flat colours where tools/card_arc.py projects
   points of them (a 7 x 7 pixel box round each, so within 3 pixels), the chosen first card at
   1.2 times its size and the others at their own.
2. The Right key chooses card 1 (the trace: "cards chose 1 confirm 0"); the ring's band just inside
   its face's edge then no longer shows the face's colour, where before it did, and card 0 lost its
   ring.
3. A double click on card 3's face chooses it with the confirm flag 1.
"""
import re
import time

import card_arc
import ctl_screen_check as base
from check_util import check
from frame_input_check import read, wait_for
from ov_window_check import xdotool

FRAMES = ("cards",)
PARAM = re.compile(r"UiCtlGallery: cards width (\S+) height (\S+) end (\S+) depth (\S+) divisor (\S+) visible (\d+)")
FACE = re.compile(r"UiCtlGallery: card (\d+) face file (\d+)")
CHOSE = re.compile(r"UiCtlGallery: cards chose (\d+) confirm (\d+)")
SLACK = 3
BOX = 3  # pixels each way round a projected point
CHOSEN_SIZE, REST_SIZE = 1.2, 1.0
# Points of a face (-1..1 of its half size) clear of the index drawn in the middle and the frame.
FACE_POINTS = [(fx, fy) for fx in (-0.55, 0.55) for fy in (-0.55, 0.55)] + [(0.0, 0.6), (0.0, -0.6)]
# The middle of the ring's band: its 0.0234 units inside the face's edge less the frame's rim in
# front of the outer 0.01 of them.
# The band is a few pixels wide: its middle pixel is read. Its upper and lower sides: neighbouring
# cards may cover the others.
RING_BAND, RIM = 0.0234, 0.01


def ring_points(half_height):
    """The band's middle above and below a face of that half height."""
    y = 1 - (RING_BAND + RIM) / 2 / half_height
    return [(fx, fy) for fx in (-0.5, 0.0, 0.5) for fy in (y, -y)]


def ready(trace):
    return PARAM.search(trace) is not None and len(FACE.findall(trace)) == 5 and "cards" in base.layout(trace)


def run(exe, wine_run, tool, shots):
    # The labels are literal texts: their carrier is a string-file text.
    base.run_in_copy(exe, wine_run, "cards",
                     lambda folder: base.import_art(exe, wine_run, tool, folder, base.string_files(exe)), ready,
                     "the card chooser", play, shots)


def patch(shot, x, y, box=BOX):
    """The colours of the box round a pixel."""
    xi, yi = int(round(x)), int(round(y))
    area = shot[max(yi - box, 0):yi + box + 1, max(xi - box, 0):xi + box + 1].reshape(-1, 3)
    return {tuple(int(v) for v in p) for p in area}


def play(window, trace_path, shots):
    _, place, geometry, width, height = base.settle(window, trace_path, "cards")
    trace = read(trace_path)
    m = PARAM.search(trace)
    param = tuple(float(v) for v in m.groups()[:5]) + (int(m[6]),)
    faces = {int(i): base.art(int(f), 0) for i, f in FACE.findall(trace)}
    x, y, w, h, sw, sh = place["cards"]
    # The chooser fills the window: its pixels are the client area's.
    check([x, y, w, h] == [0, 0, sw, sh], f"cards: the chooser lies at {place['cards']}, not over the window")
    aspect = width / height
    ring = ring_points(param[1] / 2 * card_arc.INNER_SHARE)
    _, _, view = card_arc.arc(*param[:4], param[5], aspect)

    def pixel(index, size, fx, fy):
        return card_arc.project(card_arc.face_point(param, aspect, index, 5, 0.0, size, fx, fy), view, width, height)

    def face_shows(shot, index, size, points, colour, box=BOX):
        return all(base.all_near(patch(shot, *pixel(index, size, fx, fy), box), colour) for fx, fy in points)

    # The pointer below the cards, over no card and away from the borders that scroll the row.
    xdotool("mousemove", "--window", window, str(width // 2), str(height - 4))
    time.sleep(0.3)
    sizes = {0: CHOSEN_SIZE, 1: REST_SIZE, 2: REST_SIZE, 3: REST_SIZE}
    shot = base.capture_when(geometry, width, height,
                             lambda s: all(face_shows(s, i, sizes[i], FACE_POINTS, faces[i]) for i in sizes),
                             shots, "cards-entered")
    for i, size in sizes.items():
        for fx, fy in FACE_POINTS:
            px, py = pixel(i, size, fx, fy)
            found = patch(shot, px, py)
            check(base.all_near(found, faces[i]),
                  f"cards: face {i} at ({fx}, {fy}) -> pixel ({px:.1f}, {py:.1f}) shows {sorted(found)[:3]}, "
                  f"not {faces[i]}")
    before = [patch(shot, *pixel(1, REST_SIZE, fx, fy), 0) for fx, fy in ring]
    check(all(base.all_near(p, faces[1]) for p in before),
          f"cards: card 1's edge shows {[sorted(p) for p in before]} before it is chosen")

    # 2. Right: card 1 chosen, grown, its ring round the face; card 0 back to its own size without it.
    xdotool("key", "Right")
    check(wait_for(lambda: ("1", "0") in CHOSE.findall(read(trace_path)), 10), "cards: Right traced no choice of card 1")

    def ringed(s, index, size):
        return all(not any(base.near(c, faces[index], 12) for c in patch(s, *pixel(index, size, fx, fy), 0))
                   for fx, fy in ring)

    shot = base.capture_when(geometry, width, height,
                             lambda s: ringed(s, 1, CHOSEN_SIZE) and face_shows(s, 0, REST_SIZE, ring, faces[0], 0),
                             shots, "cards-right")
    band = [sorted(patch(shot, *pixel(1, CHOSEN_SIZE, fx, fy), 0)) for fx, fy in ring]
    print(f"cards: card 1's ring band shows {band}, its face {faces[1]}")
    check(ringed(shot, 1, CHOSEN_SIZE), f"cards: card 1's ring band shows {band}, the face's own colour")
    check(face_shows(shot, 0, REST_SIZE, ring, faces[0], 0), "cards: card 0 still shows a ring")
    check(face_shows(shot, 1, CHOSEN_SIZE, FACE_POINTS, faces[1]), "cards: card 1's face moved")

    # 3. A double click on card 3 accepts it.
    px, py = pixel(3, REST_SIZE, 0.5, 0.3)
    xdotool("mousemove", "--window", window, str(int(px)), str(int(py)))
    time.sleep(0.3)
    xdotool("click", "--repeat", "2", "--delay", "80", "1")
    check(wait_for(lambda: ("3", "1") in CHOSE.findall(read(trace_path)), 10),
          f"cards: the double click traced {CHOSE.findall(read(trace_path))}, not card 3 with confirm 1")
    if shots:
        base.capture_when(geometry, width, height, lambda s: True, shots, "cards-double")
