"""The models gallery of ctl_screen_check.py (-devctls models): a 3-D model view of the
generator's textured box (the build's content models imported into the copy's archive with the
UI art and the string files) under an orange directional light with a dim white second colour, a
"move" button and a web link to a guild's wiki page.

- The box is drawn inside the view's traced rectangle and nowhere outside it.
- Its faces show the skin's quarter colours times the light: each common colour is a quarter's
  colour times (second + k x main) per channel for one k in 0..1 (the face's share of the main
  light), within 3; at least two faces differ in k (one lit more than another), and the per-channel
  factors are the orange light's (a white light would scale the channels alike).
- A click on "move" turns the camera (a new target, message 75, traced): the box moves to the
  left in the capture.
- The pointer over the link shows its tooltip (pixels change beside the link); a click asks first:
  the root's open-URL confirmation box is traced, no browser is started.
"""
import json
import os
import re
import time
from collections import Counter

import numpy as np

import ctl_screen_check as base
import model_catalogue as C
import models as M
from check_util import check
from frame_input_check import client_capture, read, wait_for
from ov_window_check import xdotool

FRAMES = ("view", "move", "link")
FILE = re.compile(r"UiCtlGallery: models file (\d+)")
LIGHT = re.compile(r"UiCtlGallery: models light (\d+) (\d+) (\d+) (\S+) second (\d+) (\d+) (\d+) (\S+)")
MOVED = re.compile(r"UiCtlGallery: models target (\S+) 0\.000 0\.000")
URL_BOX = re.compile(r"UiRoot: UrlBox is frame")
TOLERANCE = 3
COMMON = 40  # pixels of one colour that make it a face's colour, not a filtered edge


def content_models(exe):
    """The build's generated model folder beside the program."""
    return os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(exe))), "content", "models")


def named_id(folder, name):
    for n in os.listdir(folder):
        if n.endswith(".json"):
            with open(os.path.join(folder, n)) as f:
                if json.load(f).get("name") == name:
                    return int(n[:-5])
    return None


def run(exe, wine_run, tool, shots):
    folder = content_models(exe)
    # The captions are literal parameters of a string-file text.
    more = M.archive_files(folder) + base.string_files(exe)

    def play_here(window, trace_path, shots):
        play(window, trace_path, shots, named_id(folder, "textured_box"))

    base.run_with_art(exe, wine_run, tool, "models", FRAMES, play_here, shots, more)


def light_of(trace):
    m = LIGHT.search(trace)
    main = np.array([int(m[1]), int(m[2]), int(m[3])]) / 255.0 * float(m[4])
    second = np.array([int(m[5]), int(m[6]), int(m[7])]) / 255.0 * float(m[8])
    return main, second


def fit(colour, main, second):
    """(residual, k, quarter) of the best quarter colour and main-light share for a colour."""
    best = None
    c = np.array(colour, dtype=float)
    for q in C.SKIN_QUARTERS:
        q = np.array(q, dtype=float)
        a, b = q * main, c - q * second
        k = float(np.clip(np.dot(a, b) / np.dot(a, a), 0, 1))
        residual = float(np.abs(q * (second + k * main) - c).max())
        if best is None or residual < best[0]:
            best = (residual, k, tuple(int(v) for v in q))
    return best


def box_pixels(shot, background):
    return np.abs(shot.astype(int) - np.array(background)).max(axis=2) > 8


def corner(shot):
    return tuple(int(v) for v in shot[2, 2])


def centroid(mask):
    rows, cols = np.nonzero(mask)
    return (float(cols.mean()), float(rows.mean())) if len(cols) else (None, None)


def play(window, trace_path, shots, box_id):
    frames, places, geometry, width, height = base.settle(window, trace_path, "models")
    trace = read(trace_path)
    shown = FILE.search(trace)
    check(shown and int(shown[1]) == box_id, f"the view shows file {shown and shown[1]}, the box is {box_id}")
    top, bottom, left, right = base.box(places["view"], width, height, 0)

    # The backdrop's colour from the capture itself: one taken before the gallery's first frame
    # was presented shows another colour, and everything would count as the box.
    def view_mask(shot, background=None):
        mask = box_pixels(shot, background or corner(shot))
        outside = mask.copy()
        outside[top:bottom, left:right] = False
        inside = mask.copy()
        inside[outside] = False
        return inside, outside

    def face_colours(shot, inside):
        area = shot[top:bottom, left:right][inside[top:bottom, left:right]]
        counts = Counter(tuple(int(v) for v in p) for p in area)
        return [(c, n) for c, n in counts.most_common() if n >= COMMON]

    def two_faces(shot):
        inside = view_mask(shot)[0]
        return inside.sum() > 500 and len(face_colours(shot, inside)) >= 2 * len(C.SKIN_QUARTERS)

    # The box turns: at some of its poses one face hides the others, so the capture waits for two
    # faces in view (a busy machine draws the frames at other moments of the animation).
    shot = base.capture_when(geometry, width, height, two_faces, shots, "models-box")
    background = corner(shot)
    inside, outside = view_mask(shot)
    # Texts lie outside the view: only the area right of and around it counts as outside here.
    near = np.zeros_like(outside)
    near[max(top - 40, 0):min(bottom + 40, height), max(left - 40, 0):min(right + 40, width)] = True
    near[top:bottom, left:right] = False
    print(f"models: box {int(inside.sum())} pixels in the view, {int((outside & near).sum())} beside it")
    check(inside.sum() > 500, "the box is not in the view")
    check((outside & near).sum() == 0, "the view draws outside its rectangle")

    main, second = light_of(trace)
    faces = face_colours(shot, inside)
    shares = []
    for colour, n in faces:
        residual, k, quarter = fit(colour, main, second)
        print(f"models: {colour} x{n}: quarter {quarter} k {k:.3f}, off by {residual:.1f}")
        check(residual <= TOLERANCE, f"{colour} is no quarter colour times the light")
        shares.append(k)
    check(len(faces) >= 4, f"only {len(faces)} face colours")
    check(shares and max(shares) - min(shares) >= 0.05, f"every face equally lit: {sorted(set(round(k, 2) for k in shares))}")
    # An orange light: red scaled more than green, green more than blue.
    factors = second + max(shares, default=0) * main
    check(factors[0] > factors[1] + 0.1 and factors[1] > factors[2] + 0.1, f"the light's factors {factors}")

    before = centroid(inside)
    x, y = base.pixel_centre(places["move"], width, height)
    xdotool("mousemove", "--window", window, str(x), str(y))
    xdotool("click", "1")
    check(wait_for(lambda: MOVED.search(read(trace_path)), 10), "move: no new target traced")
    time.sleep(0.5)
    moved = view_mask(client_capture(geometry), background)[0]
    after = centroid(moved)
    print(f"models: box centre {before} before the move, {after} after")
    check(after[0] is not None and after[0] < before[0] - 10, "the camera's turn did not move the box left")

    link = places["link"]
    lt, lb, ll, lr = base.box(link, width, height, 0)
    plain = client_capture(geometry)
    x, y = base.pixel_centre(link, width, height)
    xdotool("mousemove", "--window", window, str(x), str(y))

    def tip_shown(s):
        changed = np.abs(s.astype(int) - plain.astype(int)).max(axis=2) > 8
        changed[lt:lb, ll:lr] = False
        changed[top:bottom, left:right] = False
        return changed.sum() > 200

    tip = base.capture_when(geometry, width, height, tip_shown, shots, "models-tip")
    check(tip is not None and tip_shown(tip), "no tooltip beside the link")
    xdotool("click", "1")
    check(wait_for(lambda: URL_BOX.search(read(trace_path)), 10), "the link's click asked nothing")
    base.capture_when(geometry, width, height, lambda s: True, shots, "models-asked", tries=1)
