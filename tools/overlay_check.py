#!/usr/bin/env python3
"""Ground overlays on screen, under Wine: the character milestone's scene (tools/char_view_check.py:
the loopback game server's player and NPC on the generated map's level corner) with the in-game
view drawing the map under the agents. The shot shows the terrain (not the clear
colour) around the figures, and the NPC's blob shadow, a map overlay on the terrain's triangles
under it: dark pixels (the terrain's colours are light) on the ground around the NPC's feet, inside
the projection of a disc of twice its widened size-record radius (the blob's radius is three
quarters of the record's), and no dark pixel elsewhere outside the figures' boxes. Dark: darker in
every channel than the bare ground of a run with the NPC far behind the camera
(tools/shadow_check.py's). A second run
clicks once (-devpick) at the NPC's projected middle: the trace names its agent selected, and the
shot shows its ground ring (the plain band of the generated ring texture) in the NPC's highlight
colour: pixels moved from the first shot's towards that colour, on the ground ring between half
and one and a half of the NPC's size-record radius around its feet, on both sides of it, and none
elsewhere outside the figures' boxes and the NPC's bar and name tag above it (drawn in the same
colour). A third run clicks the ground in front of the player: the selection marker (the generated
box) stands on the ground where the trace puts it, its bright pixels inside that box's projection
and none elsewhere outside the figures' boxes.

  overlay_check.py WINE_RUN OV_EXE ARCHIVE_TOOL
"""
import math
import os
import re
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))

import agent_view_check  # noqa: E402
import char_view_check as cv  # noqa: E402
from auth_server import AuthServer  # noqa: E402
from check_util import check, summary  # noqa: E402
from game_server import GameServer  # noqa: E402

DISC_REACH = 2.0  # the shadow's projected disc: this many widened size-record radii around the NPC's feet
MIN_SHADOW_PIXELS = 50
BRIGHT = 230        # a marker pixel: every channel at least this (the box is white, the terrain pastel)
RING_REACH = (0.5, 1.5)  # the ring's band between these many size-record radii around the NPC's feet
# The ring is a thin line: seen from the follow camera's low angle it covers a part of the band
# around the feet, on both sides of them.
RING_SHARE = 0.1
# The NPC stands with the player's team: its name colour, and so its ring's highlight colour, is
# the other characters' green (the ring of the clicked, targeted NPC at opacity 192).
NPC_HIGHLIGHT = (0, 255, 0)
HUE_MOVE = 60     # a ring pixel moves at least this far (its largest channel) from the first shot's ...
HUE_ALIGN = 0.9   # ... and towards the highlight colour: the cosine between the two moves at least this
# Above the NPC's head, its bar (as wide as char_view_check's selected bar) and the name tag over it.
TAG_ABOVE_BAR = 24.0
GROUND_CLICK = (300, 600)  # a pixel of the ground in front of the player, left of the figures
MARKER_HALF = 6.0          # the generated marker box's half size
MIN_MARKER_PIXELS = 30


def inside_polygon(px, py, w, h):
    """The pixels whose centres lie inside the polygon (even-odd rule)."""
    import numpy as np
    ys, xs = np.mgrid[0:h, 0:w]
    inside = np.zeros((h, w), bool)
    n = len(px)
    j = n - 1
    for i in range(n):
        cond = ((py[i] > ys) != (py[j] > ys)) & (xs < (px[j] - px[i]) * (ys - py[i]) / (py[j] - py[i] + 1e-12) + px[i])
        inside ^= cond
        j = i
    return inside


def main():
    import numpy as np
    import shadow_check
    wine_run, exe, tool = sys.argv[1:4]
    content, word, textures, skeleton, monster, skin, look, item_model = shadow_check.milestone_pieces(exe)
    traces = {}
    with tempfile.TemporaryDirectory(prefix="ov-ovl-") as folder:
        copy, map_id = shadow_check.milestone_copy(wine_run, exe, tool, folder, content, textures, skin)
        if copy is None:
            return summary("ground overlays")
        auth = AuthServer(host=cv.AUTH_HOST, port=0, log_path=os.path.join(folder, "auth.log"), limit=400).start()
        scene = cv.ready(word, monster, map_id, False, item_model, skin, look)
        game = GameServer(host=cv.GAME_HOST, port=cv.GAME_PORT, log_path=os.path.join(folder, "game.log"), limit=400,
                          rules=[{"on": "ready", "conn": n, "send": scene} for n in (1, 2, 3)]).start()
        npc_size = cv.model_size(content, monster)
        try:
            image = cv.shot(wine_run, copy, folder, auth.port, 90, "ground", traces, (), label="overlay")
            ringed = marked = None
            if image is not None:
                h, w = image.shape[:2]
                px, py = cv.project([(*cv.NPC_START, -npc_size[1] / 2)], (0.0, 0.0, 0.0), w, h)
                ringed = cv.shot(wine_run, copy, folder, auth.port, cv.PICK_FRAMES, "ring", traces,
                                 ("-devpick", f"{int(px[0])}.5,{int(py[0])}.5"), label="overlay")
                marked = cv.shot(wine_run, copy, folder, auth.port, cv.PICK_FRAMES, "marker", traces,
                                 ("-devpick", "{}.5,{}.5".format(*GROUND_CLICK)), label="overlay")
        finally:
            game.stop()
            auth.stop()
        bare = shadow_check.scene_with_npc_at(word, monster, map_id, item_model, skin, look, shadow_check.FAR_BEHIND)
        ground = shadow_check.run(wine_run, copy, folder, bare, "bare", (), traces)
    if image is None or ground is None:
        return summary("ground overlays")
    h, w = image.shape[:2]
    places = {"player": cv.bounds((0.0, 0.0), cv.model_size(content, skeleton), w, h),
              "npc": cv.bounds(cv.NPC_START, npc_size, w, h),
              "item": cv.bounds(cv.ITEM_PLACE, cv.model_size(content, item_model), w, h)}
    boxes = np.zeros((h, w), bool)
    for x0, y0, x1, y1 in places.values():
        boxes[y0:y1, x0:x1] = True
    # The terrain is drawn: light pixels, not the clear colour, around the figures where the view
    # looks at the ground near the player.
    lit = image.max(axis=2) > 70
    near = ~boxes & cv.ground_rows(w, h, cv.GROUND_REACH)[:, None]
    print(f"{int((lit & near).sum())} of {int(near.sum())} pixels on the near ground outside the boxes light (the terrain)")
    check(near.any() and lit[near].mean() > 0.95, "the terrain is not drawn around the figures")
    dark = (ground.astype(int) - image.astype(int)).min(axis=2) >= shadow_check.DARKER
    px, py = shadow_disc(npc_size, w, h)
    disc = inside_polygon(px, py, w, h)
    shadow, stray = dark & disc, dark & ~disc & ~boxes
    ys, xs = np.nonzero(shadow)
    where = f"x {xs.min()}-{xs.max()}, y {ys.min()}-{ys.max()}" if len(xs) else "none"
    print(f"shadow: {int(shadow.sum())} dark pixels around the NPC's feet ({where}; the disc x {int(px.min())}-"
          f"{int(px.max())}, y {int(py.min())}-{int(py.max())}), {int(stray.sum())} elsewhere outside the boxes")
    check(shadow.sum() >= MIN_SHADOW_PIXELS, "no blob shadow on the ground around the NPC's feet")
    check(stray.sum() == 0, "dark pixels on the ground away from the characters")
    check_ring(traces.get("ring", []), image, ringed, boxes, npc_size)
    check_marker(traces.get("marker", []), image, marked, boxes, cv.level_ground(content))
    return summary("ground overlays")


def check_marker(lines, plain, marked, boxes, ground):
    """The ground click's marker: one, on the ground, its box drawn where it stands."""
    markers = [tuple(float(v) for v in m.groups()) for m in map(cv.MARKER_LINE.search, lines) if m]
    print(f"marker run: markers {markers}")
    if not check(len(markers) == 1, "marker run: the ground click placed no marker") or marked is None:
        return
    h, w = marked.shape[:2]
    # The click walks the character toward the marker and the camera turns behind it: the marker is
    # projected through the marker run's own camera.
    import numpy as np
    turned = any(not np.allclose(a, b) for a, b in zip(cv.SHOT_CAMERAS["marker"], cv.CURRENT_CAMERA[0]))
    cv.use_camera("marker")
    x, y = markers[0][0] - cv.PLAYER_PLACE[0], markers[0][1] - cv.PLAYER_PLACE[1]
    corners = [(x + dx, y + dy, z) for dx in (-MARKER_HALF, MARKER_HALF) for dy in (-MARKER_HALF, MARKER_HALF)
               for z in (-2 * MARKER_HALF, 2 * MARKER_HALF)]
    px, py = cv.project(corners, (0.0, 0.0, 0.0), w, h)
    box = projected_box(px, py, w, h)
    bright = marked.min(axis=2) >= BRIGHT
    if turned:
        # The plain shot's camera is another: only the marker's own box is judged.
        inside = bright & box
        print(f"marker: {int(inside.sum())} bright pixels in its box (x {int(px.min())}-{int(px.max())}, "
              f"y {int(py.min())}-{int(py.max())}) seen from the turned camera")
        check(inside.sum() >= MIN_MARKER_PIXELS, "marker run: the marker does not stand where it was placed")
        return
    new = bright & ~(plain.min(axis=2) >= BRIGHT) & cv.ground_rows(w, h, cv.GROUND_REACH)[:, None]
    inside, stray = new & box, new & ~box & ~boxes
    print(f"marker: {int(inside.sum())} new bright pixels in its box (x {int(px.min())}-{int(px.max())}, "
          f"y {int(py.min())}-{int(py.max())}), {int(stray.sum())} elsewhere outside the figures' boxes")
    check(inside.sum() >= MIN_MARKER_PIXELS, "marker run: the marker does not stand where it was placed")
    check(stray.sum() == 0, "marker run: bright pixels away from the marker")


def check_ring(lines, plain, ringed, boxes, npc_size):
    """The click selected the NPC, and its ring shows around its feet (against the shot without it)."""
    import numpy as np
    clicks = [line[line.index("Game view click"):] for line in lines if "Game view click" in line]
    print(f"ring run: {clicks}")
    check(len(clicks) == 1 and clicks[0].endswith(f"agent {cv.NPC_AGENT}"), f"ring run: the click picked {clicks}")
    if ringed is None:
        return
    h, w = ringed.shape[:2]
    new = towards(plain, ringed, NPC_HIGHLIGHT)
    inner, outer = (inside_polygon(*disc(npc_size[0] * k, w, h), w, h) for k in RING_REACH)
    band = outer & ~inner
    # Elsewhere means in the world: the HUD answers the selection too (the target strip's bars,
    # the compass's ring) inside its traced rectangles.
    ring, stray = new & band, new & ~band & ~boxes & ~overhead(npc_size, w, h) & ~hud_places(lines, w, h)
    feet, _ = cv.project([(*cv.NPC_START, 0.0)], (0.0, 0.0, 0.0), w, h)
    ys, xs = np.nonzero(ring)
    left, right = int((xs < feet[0]).sum()), int((xs > feet[0]).sum())
    colours = ringed[ring]
    mean = tuple(int(v) for v in colours.mean(axis=0)) if len(colours) else None
    print(f"ring: {int(ring.sum())} of the band's {int(band.sum())} pixels of the highlight colour {NPC_HIGHLIGHT} around the NPC's feet ({left} "
          f"left, {right} right of x {feet[0]:.1f}; mean {mean}), {int(stray.sum())} elsewhere outside the boxes")
    check(ring.sum() >= RING_SHARE * band.sum() and min(left, right) >= ring.sum() // 4,
          "no ring around the selected NPC's feet")
    if stray.any():
        ys, xs = np.nonzero(stray)
        print(f"ring: the pixels elsewhere lie in x {xs.min()}-{xs.max()}, y {ys.min()}-{ys.max()}")
    check(stray.sum() == 0, "ring pixels away from the selected NPC")


HUD_PLACE = re.compile(r"GmView: frame \d+ at (\S+) (\S+) size (\S+) (\S+) in (\S+) (\S+) scale")


def hud_places(lines, w, h):
    """The in-game view's HUD children as the trace places them (UI units, y up), in pixels."""
    import numpy as np
    mask = np.zeros((h, w), bool)
    for line in lines:
        m = HUD_PLACE.search(line)
        if not m:
            continue
        x, y, pw, ph, sw, sh = (float(v) for v in m.groups())
        x0, x1 = int(x / sw * w), int(np.ceil((x + pw) / sw * w))
        y0, y1 = int(h - (y + ph) / sh * h), int(np.ceil(h - y / sh * h))
        mask[max(y0, 0):max(y1, 0), max(x0, 0):max(x1, 0)] = True
    return mask


def towards(plain, shot, colour):
    """The pixels that moved from `plain` towards `colour` in `shot`: far enough, and in its direction."""
    import numpy as np
    move = shot.astype(float) - plain.astype(float)
    want = np.array(colour, float) - plain.astype(float)
    dot = (move * want).sum(axis=2)
    size = np.linalg.norm(move, axis=2) * np.linalg.norm(want, axis=2)
    return (np.abs(move).max(axis=2) >= HUE_MOVE) & (dot >= HUE_ALIGN * size)


def overhead(npc_size, w, h):
    """The pixels of the NPC's bar and name tag: a box above its head up to the tag, as wide as the bar."""
    half = cv.BAR_WIDE * agent_view_check.BAR_LENGTH / 2
    top = cv.NPC_HEIGHT + cv.BAR_RAISE + TAG_ABOVE_BAR
    x, y = cv.NPC_START
    px, py = cv.project([(x + dx, y, z) for dx in (-half, half) for z in (-npc_size[1] * cv.BOUNDS_WIDEN, -top)],
                        (0.0, 0.0, 0.0), w, h)
    return projected_box(px, py, w, h)


def projected_box(px, py, w, h):
    """The mask of the pixel rectangle around projected points, with the bounds' margin."""
    import numpy as np
    box = np.zeros((h, w), bool)
    box[max(0, int(py.min()) - cv.BOUNDS_MARGIN):int(py.max()) + 1 + cv.BOUNDS_MARGIN,
        max(0, int(px.min()) - cv.BOUNDS_MARGIN):int(px.max()) + 1 + cv.BOUNDS_MARGIN] = True
    return box


def shadow_disc(npc_size, w, h):
    """The projected outline (x, y arrays) of the NPC's ground disc of DISC_REACH widened radii."""
    return disc(npc_size[0] * cv.BOUNDS_WIDEN * DISC_REACH, w, h)


def disc(r, w, h):
    """The projected outline (x, y arrays) of the ground disc of radius r around the NPC's feet."""
    import numpy as np
    x0, y0 = cv.NPC_START
    angles = np.linspace(0, 2 * math.pi, 64, endpoint=False)
    points = [(x0 + r * math.cos(a), y0 + r * math.sin(a), 0.0) for a in angles]
    return cv.project(points, (0.0, 0.0, 0.0), w, h)


if __name__ == "__main__":
    sys.exit(main())
