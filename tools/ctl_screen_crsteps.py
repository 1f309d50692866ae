"""The creation steps' gallery of ctl_screen_check.py (-devctls crsteps): the step bar along the
window's lower edge and the current step's cards over the window, one creation context behind
them, with the UI art of tools/content/uiart.py and the generator's models imported into the
copy's archive. With the pointer resting in a corner:

1. Step 0: the three campaign cards show their pictures' colours, in the order of the campaigns.
2. A click on step button 1 shows the profession cards (campaign 3: eight of them); a click on the
   card of profession 2 sends the context's outfit request for it (traced as "102 3 2").
3. A click on step button 2 shows the two sex cards: live renderings with figure pixels on each,
   not the pictures of devices without render targets.
4. A click on step button 5 moves the pre-game camera to framing 3 in one message.
5. Campaign 1 (its card clicked at step 0, profession 2 kept) and sex 0 (its card clicked at
   step 2) offer twenty hair styles: at step 3 the hair-style picker loads sixteen figures in order,
   one per timer tick, and a capture shows figure points in each of the sixteen cells (colours
   neither of the picker's flat art nor a blend of two); Right and Down move the choice with the
   picker's wrap, the traced change and the context's word carrying it.
6. At step 4 the body scale slider stands B - T + 32 high for the figure's extent the stand-in
   pre-game screen reports (-0.5 to 0.25 of the screen's height).

The faces lie where tools/card_arc.py projects them for each chooser's parameters.
"""
import os
import re
import tempfile
import time

import numpy as np

import card_arc
import ctl_screen_check as base
import ctl_screen_chselector as selector
from check_util import check, ov_content
from frame_input_check import read, wait_for

import models  # noqa: E402  (ctl_screen_chselector put tools/content on the path)

FRAMING = re.compile(r"UiCtlGallery: crsteps framing (\d+)")
SENT = re.compile(r"UiCtlGallery: crsteps sent (\d+) (\d+) (\d+)")
FRAMES = (("chapter", "profession", "sex", "name", "state", "appearance", "bodyscale")
          + tuple(f"step-{i}" for i in range(6)) + tuple(f"pick-{i}" for i in range(4)))
PREVIEW = re.compile(r"UiCtlGallery: crsteps preview (\d+) of (\d+) round (\d+)")
CHANGED = re.compile(r"UiCtlGallery: crsteps appearance changed (\d+) word ([0-9A-F]+) choice (\d+)")
STEP = re.compile(r"UiCtlGallery: crsteps step (\d+) word ([0-9A-F]+)")
SLIDER = re.compile(r"UiCtlGallery: crsteps body slider valid (\d) at (\S+) (\S+) size (\S+) (\S+)")
FIELD_HAIR_STYLE, SHOWN = 2, 16
HAIR_STYLE_SHIFT, HAIR_STYLE_MASK = 24, 0x3F  # the field's place in the appearance word
FIGURE_EXTENT = (-0.5, 0.25)
BACKDROP_ARGB = 0xFF101418
CAMPAIGN = ((0.5, 0.5, 0.0, 0.5, 1.0, 5), 3)
PROFESSION = ((0.333, 1.3, 0.0, 0.989, 1.0, 10), 8)
SEX = ((0.4, 0.8, -0.2, 0.0, 1.0, 4), 2)
CAMPAIGN_PICTURES = (164429, 164431, 205456)
SEX_PICTURES = (164433, 164435)
# Points of a face well inside its inner rectangle.
GRID = [(fx / 10, fy / 10) for fx in range(-6, 7, 2) for fy in range(-8, 9, 2)]
FINE = [(fx / 20, fy / 20) for fx in range(-16, 17) for fy in range(-18, 19)]
MIN_PICTURE, MIN_FIGURE, FAR = 0.6, 8, 16
# The hair-style picker's art (border, the choices' frame, the label band) and its grid: the cells
# of 68 at a pitch of 73, from 8 in and 23 below the top; the figures' points kept clear of the
# frames' edges.
PICK_BORDER, CHOICE_FRAME, LABEL_BAND = 164465, 164491, 164467
PICK_PITCH, PICK_LEFT, PICK_LOWER, CHOICE_SIZE, CELL_INSET = 73, 8, 23, 68, 6
MIN_SHOWING = 20  # points of a flat colour in a cell that make it one of the cell's own


def ready(trace):
    return FRAMING.search(trace) and all(f in base.layout(trace) for f in FRAMES)


def run(exe, wine_run, tool, shots):
    with tempfile.TemporaryDirectory() as pieces:
        more = models.archive_files(os.path.join(ov_content(exe), "models")) + selector.piece_files(exe, pieces)
        base.run_in_copy(exe, wine_run, "crsteps", lambda folder: base.import_art(exe, wine_run, tool, folder, more),
                         ready, "the creation steps", play, shots)


def face_points(cards, aspect, index, width, height, grid):
    param, count = cards
    _, _, view = card_arc.arc(*param[:4], param[5], aspect)
    for fx, fy in grid:
        x, y = card_arc.project(card_arc.face_point(param, aspect, index, count, 0.0, 1.0, fx, fy), view, width, height)
        yield int(round(x)), int(round(y))


def face_pixels(shot, cards, aspect, index, grid=GRID):
    h, w = shot.shape[:2]
    return [tuple(int(v) for v in shot[y, x]) for x, y in face_points(cards, aspect, index, w, h, grid)]


def share(pixels, colour):
    return sum(1 for p in pixels if base.near(p, colour, 6)) / len(pixels)


def figure(pixels, flat):
    """Points far from every flat colour (the clear target, the backdrop, the fallback picture)."""
    return sum(1 for p in pixels if all(max(abs(a - b) for a, b in zip(p, c)) > FAR for c in flat))


def cell_figures(shot, place, flat):
    """Per shown choice of a picker at the traced place, the points inside its cell that are
    neither one of the flat colours showing there nor a blend of two of them (the art's filtered
    seams, the edges of its index digits and of the frames): the figure's."""
    x, y, w, h, sw, sh = place
    found = []
    for i in range(SHOWN):
        cell = [x + (i % 4) * PICK_PITCH + PICK_LEFT, y + h - (i // 4 + 1) * PICK_PITCH - PICK_LOWER,
                CHOICE_SIZE, CHOICE_SIZE, sw, sh]
        top, bottom, left, right = base.box(cell, shot.shape[1], shot.shape[0], CELL_INSET)
        pixels = shot[top:bottom, left:right].reshape(-1, 3).astype(float)
        here = np.array([c for c in flat if (np.abs(pixels - c).max(axis=1) <= 2).sum() >= MIN_SHOWING], float)
        nearest = np.full(len(pixels), np.inf)
        for n, a in enumerate(here):
            nearest = np.minimum(nearest, np.abs(pixels - a).max(axis=1))
            for b in here[n + 1:]:
                t = np.clip((pixels - a) @ (b - a) / ((b - a) @ (b - a)), 0, 1)
                nearest = np.minimum(nearest, np.abs(pixels - (a + t[:, None] * (b - a))).max(axis=1))
        found.append(int((nearest > FAR).sum()))
    return found


def play(window, trace_path, shots):
    _, _, geometry, width, height = base.settle(window, trace_path, "crsteps")
    aspect = width / height
    backdrop = base.rgb(BACKDROP_ARGB)
    base.xdotool("mousemove", "--window", window, "2", "2")
    time.sleep(0.3)

    def click(x, y):
        base.xdotool("mousemove", "--window", window, str(x), str(y))
        time.sleep(0.3)
        base.xdotool("click", "1")
        base.xdotool("mousemove", "--window", window, "2", "2")

    def step(n):
        """Clicks step button n; the framings the pre-game screen was sent for it."""
        # The current step's button is wider: the buttons move with each step.
        buttons = {name: p for name, (_, _, p) in base.layout(read(trace_path)).items()}
        before = len(FRAMING.findall(read(trace_path)))
        click(*base.pixel_centre(buttons[f"step-{n}"], width, height))
        wait_for(lambda: len(FRAMING.findall(read(trace_path))) > before, 10)
        time.sleep(0.5)
        return FRAMING.findall(read(trace_path))[before:]

    # 1. The campaign cards in order.
    wanted = [base.art(p, 0) for p in CAMPAIGN_PICTURES]

    def campaigns(shot):
        return [share(face_pixels(shot, CAMPAIGN, aspect, i), wanted[i]) for i in range(3)]

    shot = base.capture_when(geometry, width, height, lambda s: min(campaigns(s)) >= MIN_PICTURE, shots,
                             "crsteps-campaigns")
    if not check(shot is not None and shot.shape[:2] == (height, width), "crsteps: no capture of the campaigns"):
        return
    found = campaigns(shot)
    print(f"crsteps: campaign cards show their pictures on {[round(f, 2) for f in found]} of their faces")
    check(min(found) >= MIN_PICTURE, f"crsteps: the campaign cards show {found} of {wanted}")

    # 2. The profession cards; the card of profession 2 chosen.
    check(step(1) == ["0"], "crsteps: step 1 moved the camera elsewhere than framing 0")
    time.sleep(2.5)  # the cards rise
    sent = len(SENT.findall(read(trace_path)))
    x, y = next(face_points(PROFESSION, aspect, 1, width, height, [(0.0, 0.0)]))
    click(x, y)
    requested = wait_for(lambda: ("102", "3", "2") in SENT.findall(read(trace_path))[sent:], 10)
    print(f"crsteps: requests sent {SENT.findall(read(trace_path))}")
    check(requested, "crsteps: a click on the card of profession 2 sent no outfit request for it")

    # 3. The sex cards: live renderings.
    check(step(2) == ["0"], "crsteps: step 2 moved the camera elsewhere than framing 0")
    time.sleep(2.5)
    fallback = [base.art(p, 0) for p in SEX_PICTURES]

    def figures(shot):
        return [figure(face_pixels(shot, SEX, aspect, i, FINE), [(0, 0, 0), backdrop] + fallback) for i in range(2)]

    def fallbacks(shot):
        return [share(face_pixels(shot, SEX, aspect, i, FINE), fallback[i]) for i in range(2)]

    shot = base.capture_when(geometry, width, height, lambda s: min(figures(s)) >= MIN_FIGURE, shots, "crsteps-sex")
    if check(shot is not None and shot.shape[:2] == (height, width), "crsteps: no capture of the sex cards"):
        found, flat = figures(shot), fallbacks(shot)
        print(f"crsteps: sex cards show {found} figure points, {flat} of their faces in the fallback pictures")
        check(min(found) >= MIN_FIGURE and max(flat) < 0.05,
              f"crsteps: the sex cards show {found} figure points and {flat} fallback colour")

    # 4. Step 5 at once: one framing message.
    framings = step(5)
    print(f"crsteps: framings after step 5 {framings}")
    check(framings == ["3"], f"crsteps: step 5 sent the framings {framings}, not [3]")

    # 5. Campaign 1 and sex 0: twenty hair styles, sixteen shown.
    step(0)
    time.sleep(2.5)
    sent = len(SENT.findall(read(trace_path)))
    click(*next(face_points(CAMPAIGN, aspect, 0, width, height, [(0.0, 0.0)])))
    check(wait_for(lambda: ("102", "1", "2") in SENT.findall(read(trace_path))[sent:], 10),
          "crsteps: a click on the card of campaign 1 sent no outfit request for it")
    step(2)
    time.sleep(2.5)
    click(*next(face_points(SEX, aspect, 0, width, height, [(0.0, 0.0)])))
    time.sleep(0.5)
    previews = len(PREVIEW.findall(read(trace_path)))
    step(3)
    loaded = wait_for(lambda: [int(i) for i, p, _ in PREVIEW.findall(read(trace_path))[previews:] if p == "0"]
                      == list(range(SHOWN)), 10)
    check(loaded, "crsteps: the hair-style picker did not load its sixteen figures in order")
    time.sleep(1)  # the last figure fades in over half a second
    place = base.layout(read(trace_path))["pick-0"][2]
    flat = [base.art(PICK_BORDER, c) for c in range(9)] + [base.art(CHOICE_FRAME, c) for c in range(4)] + [
        base.art(LABEL_BAND, 0), (0, 0, 0), (255, 255, 255), backdrop]
    shot = base.capture_when(geometry, width, height,
                             lambda s: min(cell_figures(s, place, flat)) >= MIN_FIGURE, shots, "crsteps-hair-styles")
    if check(shot is not None and shot.shape[:2] == (height, width), "crsteps: no capture of the hair styles"):
        found = cell_figures(shot, place, flat)
        print(f"crsteps: the hair-style cells show {found} figure points")
        check(min(found) >= MIN_FIGURE, f"crsteps: the hair-style cells show {found} figure points")

    # Right, then Down: the choice moves by one, then by a row with the wrap, from the hair style the
    # word held when the step began (the first option set stores a choice as it is).
    steps = [w for n, w in STEP.findall(read(trace_path)) if n == "3"]
    start = int(steps[-1], 16) >> HAIR_STYLE_SHIFT & HAIR_STYLE_MASK if steps else None
    changes = len(CHANGED.findall(read(trace_path)))
    base.xdotool("key", "--window", window, "Right")
    wait_for(lambda: len(CHANGED.findall(read(trace_path))) > changes, 5)
    base.xdotool("key", "--window", window, "Down")
    wait_for(lambda: len(CHANGED.findall(read(trace_path))) > changes + 1, 5)
    moved = CHANGED.findall(read(trace_path))[changes:]
    print(f"crsteps: changes after Right and Down from {start}: {moved}")
    if check(len(moved) == 2 and all(f == str(FIELD_HAIR_STYLE) for f, _, _ in moved),
             f"crsteps: Right and Down changed {moved}, not the hair style twice"):
        first, second = int(moved[0][2]), int(moved[1][2])
        right = start + 1 if start is not None and start + 1 < SHOWN else 0
        check(start is not None and first == right,
              f"crsteps: Right moved the hair style from {start} to {first}, not {right}")
        wanted = first + 4 if first + 4 < SHOWN else first % 4
        check(second == wanted, f"crsteps: Down moved the hair style from {first} to {second}, not {wanted}")
        words = [int(w, 16) >> HAIR_STYLE_SHIFT & HAIR_STYLE_MASK for _, w, _ in moved]
        check(words == [first, second], f"crsteps: the context's word holds the hair styles {words}, not {first}, {second}")

    # 6. The body scale slider beside the figure: placed while the panel waited hidden, or now.
    step(4)
    wait_for(lambda: SLIDER.findall(read(trace_path)), 10)
    slider = SLIDER.findall(read(trace_path))
    print(f"crsteps: body slider placements {slider}")
    screen_height = place[5]
    top, bottom = [(v + 1) / 2 * screen_height for v in FIGURE_EXTENT]
    if check(slider and slider[-1][0] == "1", "crsteps: the body scale slider was not placed"):
        check(abs(float(slider[-1][4]) - (bottom - top + 32)) < 0.5 and abs(float(slider[-1][2]) - (top - 48)) < 0.5,
              f"crsteps: the slider stands at {slider[-1][2]} {slider[-1][4]} high, not {top - 48} {bottom - top + 32}")
