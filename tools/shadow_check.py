#!/usr/bin/env python3
"""Agent shadows on screen, under Wine: the character milestone's scene (tools/char_view_check.py)
with the map drawn under the agents, once at shadow quality 4 (projected shadows,
-devprefvalue ShadowQuality=4) and once at quality 1 (blobs only). A third run of the same scene
with the NPC standing far behind the camera shows the bare ground under its place.

Against that ground, each shot has darker pixels under the NPC inside its projected shadow's
bounds, and no ground pixel darker or lighter anywhere else outside the figures' boxes. The bounds
are the shadow's ground rectangle as the agent view lays it: from the NPC's feet back by its
radius and across by its radius on either side, forward along +x (away from the sun) by its
height's shadow at the sun's elevation (the map's fixed lighting record) plus the radius; radius
and height from the model's size record, widened as tools/char_view_check.py widens them, with the
agent view's margin. The two shots differ only inside those bounds (blob against projected) and
somewhere there. Quality 4 also lays the shadow's length along +x: its dark pixels reach further
along the projected +x than the blob's; where its silhouette is whole, each channel of the ground
keeps 1 - c / 255 of itself, c the overlay's colour from the map's lighting record (the shadow
colour darkened by the light's luminance).

  shadow_check.py WINE_RUN OV_EXE ARCHIVE_TOOL
"""
import math
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))

import char_view_check as cv  # noqa: E402
from auth_server import AuthServer  # noqa: E402
from check_util import check, ov_content, ov_map_files, summary  # noqa: E402
from game_server import GameServer  # noqa: E402
from overlay_check import inside_polygon  # noqa: E402

import environment  # noqa: E402
import terrain  # noqa: E402


def base_lighting():
    """The map's lighting records, its environment's base (tools/content/environment.py): shadow
    colour and offset, light colour and intensity (colour bytes blue, green, red), the sun's
    elevation."""
    body = environment.build(terrain.WIDTH * terrain.CELL, terrain.HEIGHT * terrain.CELL)
    # Only the lighting is read: the names (four, then the sky's pictures) need no values.
    base = environment.read(body, [None] * (environment.SUN_NAME + 1))[-1]
    second = tuple(base[f"lighting.secondColor{i}"] for i in range(3))
    sun = tuple(base[f"lighting.sunColor{i}"] for i in range(3))
    return second, base["lighting.secondIntensity"], sun, base["lighting.sunIntensity"], base["sunElevation"]


SHADOW_COLOUR, SHADOW_OFFSET, LIGHT_COLOUR, LIGHT_INTENSITY, SUN_ELEVATION = base_lighting()
COLOUR_TOLERANCE = 0.06  # of the ratio of a shadowed pixel to the bare ground, per channel
MARGIN = 10.0            # the agent view grows a projected shadow's rectangle by this much
DARKER = 12              # a shadow pixel: this much darker than the bare ground in every channel
SAME = 4                 # a pixel unchanged: no channel further off than this
MIN_SHADOW_PIXELS = 50
FAR_BEHIND = (-100.0, -3000.0)  # the NPC's place in the bare-ground run: behind the camera, beyond any shadow
LEVELS = (4, 1)


def scene_with_npc_at(word, monster, map_id, item_model, skin, look, place):
    """The milestone's first-connection scene with the NPC created at `place` (relative to the player)."""
    scene = cv.ready(word, monster, map_id, False, item_model, skin, look)
    for message in scene:
        if message[0] == 33 and message[1][0] == cv.NPC_AGENT:
            message[1][4] = cv.on_map(place)
    return scene


def run(wine_run, copy, folder, scene, name, options, traces):
    auth = AuthServer(host=cv.AUTH_HOST, port=0, log_path=os.path.join(folder, f"auth-{name}.log"), limit=400).start()
    game = GameServer(host=cv.GAME_HOST, port=cv.GAME_PORT, log_path=os.path.join(folder, f"game-{name}.log"),
                      limit=400, rules=[{"on": "ready", "conn": 1, "send": scene}]).start()
    try:
        return cv.shot(wine_run, copy, folder, auth.port, 90, name, traces, (*options,), label="shadow")
    finally:
        game.stop()
        auth.stop()


def size_record(content, file_id, index):
    """(radius, top, bottom) of a model file's size record `index`."""
    from formats import mdlread as R
    with open(os.path.join(content, "models", f"{file_id}.mdl"), "rb") as f:
        _, chunks = R.chunks(f.read())
    return next(s[1:] for s in R.animation(dict(chunks)[3001])["sizes"] if s[0] == index)


def overlay_colour():
    """The shadow overlay's colour (red, green, blue) at full strength from the lighting record: the
    shadow colour darkened by the light's luminance."""
    b, g, r = LIGHT_COLOUR
    luminance = 0.212671 * r + 0.71516 * g + 0.072169 * b
    k = min(0.75, 1 - luminance * LIGHT_INTENSITY / 255 + SHADOW_OFFSET)
    return tuple(round(255 - c * k) for c in reversed(SHADOW_COLOUR))


def figure_box(position, size, w, h):
    """The projected outline (x, y arrays) of a character's figure: the hull of its widened box from
    the ground (world z 0) up to its height, a few pixels wider (tools/char_view_check.py's box
    reaches as far below the ground and would cover the shadow)."""
    import itertools
    import numpy as np
    x, y = position
    r, top = (v * cv.BOUNDS_WIDEN for v in size)
    corners = list(itertools.product((x - r, x + r), (y - r, y + r), (-top, 0.0)))
    px, py = cv.project(corners, (0.0, 0.0, 0.0), w, h)
    points = np.stack([px, py], 1)
    centre = points.mean(axis=0)
    order = np.argsort(np.arctan2(points[:, 1] - centre[1], points[:, 0] - centre[0]))
    hull = convex_hull(points[order])
    grown = centre + (hull - centre) * (1 + cv.BOUNDS_MARGIN / max(1.0, np.abs(hull - centre).max()))
    return grown[:, 0], grown[:, 1]


def convex_hull(points):
    """The convex hull of 2-D points (monotone chain), counter-clockwise."""
    import numpy as np
    pts = sorted(map(tuple, points))
    def half(seq):
        out = []
        for p in seq:
            while len(out) >= 2 and ((out[-1][0] - out[-2][0]) * (p[1] - out[-2][1]) -
                                     (out[-1][1] - out[-2][1]) * (p[0] - out[-2][0])) <= 0:
                out.pop()
            out.append(p)
        return out
    lower, upper = half(pts), half(reversed(pts))
    return np.array(lower[:-1] + upper[:-1])


def shadow_bounds(content, monster, w, h):
    """The projected outline (x, y arrays) of the NPC's shadow rectangle on the ground, and the
    projected +x direction at its feet (a unit pixel vector)."""
    import numpy as np
    radius, top, bottom = size_record(content, monster, 0)
    r = radius * cv.BOUNDS_WIDEN + MARGIN
    height = max(abs(top), abs(bottom)) * cv.BOUNDS_WIDEN + MARGIN
    x0, y0 = cv.NPC_START
    reach = height / math.tan(SUN_ELEVATION) + r
    corners = [(x0 - r, y0 - r, 0.0), (x0 + reach, y0 - r, 0.0), (x0 + reach, y0 + r, 0.0), (x0 - r, y0 + r, 0.0)]
    px, py = cv.project(corners, (0.0, 0.0, 0.0), w, h)
    fx, fy = cv.project([(x0, y0, 0.0), (x0 + 1.0, y0, 0.0)], (0.0, 0.0, 0.0), w, h)
    along = np.array([fx[1] - fx[0], fy[1] - fy[0]])
    return px, py, along / np.linalg.norm(along), (fx[0], fy[0])


def check_colour(shot, ground):
    """Where the silhouette is whole (the tenth of shadow pixels darkened most) the ground keeps
    1 - colour / 255 of itself in each channel: the overlay's colour from the lighting record."""
    import numpy as np
    ratio = shot / np.maximum(ground, 1)
    deepest = ratio[ratio[:, 1] <= np.quantile(ratio[:, 1], 0.1)]
    got = np.median(deepest, axis=0)
    want = np.array([1 - c / 255 for c in overlay_colour()])
    print(f"the whole shadow keeps {np.round(got, 3).tolist()} of the ground (red, green, blue); the lighting "
          f"record's colour {overlay_colour()} keeps {np.round(want, 3).tolist()}")
    check(np.abs(got - want).max() <= COLOUR_TOLERANCE, "the shadow's colour is not the lighting record's")


def milestone_pieces(exe):
    """The content folder and the scene's pieces: the player's appearance word, piece textures and
    skeleton, the tinted monster class's model, skin and look, and the item's model."""
    import composite_check
    import composites
    content = ov_content(exe)
    word, textures, skeleton = cv.player_pieces(content)
    _, monster, skin, look = next(c for c in composites.monster_classes(content) if c[0] == "tinted")
    return content, word, textures, skeleton, monster, skin, look, composite_check.model_id(content, "item_pouch")


def milestone_copy(wine_run, exe, tool, folder, content, textures, skin):
    """A copy of Ov.exe in `folder` with the scene's files in its archive (None when the import
    failed), and the map's id."""
    import composite_check
    map_id, map_files = ov_map_files(exe)
    skin_file = (skin, os.path.join(content, "composites", f"{skin}.dds"))
    return composite_check.display_copy(wine_run, exe, tool, folder, textures, list(map_files) + [skin_file]), map_id


def main():
    import numpy as np
    wine_run, exe, tool = sys.argv[1:4]
    content, word, textures, skeleton, monster, skin, look, item_model = milestone_pieces(exe)
    traces, shots = {}, {}
    with tempfile.TemporaryDirectory(prefix="ov-shd-") as folder:
        copy, map_id = milestone_copy(wine_run, exe, tool, folder, content, textures, skin)
        if copy is None:
            return summary("agent shadows")
        scene = scene_with_npc_at(word, monster, map_id, item_model, skin, look, cv.NPC_START)
        for level in LEVELS:
            shots[level] = run(wine_run, copy, folder, scene, f"quality{level}",
                               ("-devprefvalue", f"ShadowQuality={level}"), traces)
        bare = scene_with_npc_at(word, monster, map_id, item_model, skin, look, FAR_BEHIND)
        shots["bare"] = run(wine_run, copy, folder, bare, "bare", ("-devprefvalue", "ShadowQuality=4"), traces)
    if any(image is None for image in shots.values()):
        return summary("agent shadows")
    ground = shots["bare"].astype(np.int32)
    h, w = ground.shape[:2]
    places = {"player": figure_box((0.0, 0.0), cv.model_size(content, skeleton), w, h),
              "npc": figure_box(cv.NPC_START, cv.model_size(content, monster), w, h),
              "item": figure_box(cv.ITEM_PLACE, cv.model_size(content, item_model), w, h)}
    boxes = np.zeros((h, w), bool)
    for px_, py_ in places.values():
        boxes |= inside_polygon(px_, py_, w, h)
    px, py, along, feet = shadow_bounds(content, monster, w, h)
    inside = inside_polygon(px, py, w, h)
    print(f"shadow bounds x {int(px.min())}-{int(px.max())}, y {int(py.min())}-{int(py.max())}; +x on screen "
          f"({along[0]:.2f}, {along[1]:.2f})")
    reach = {}
    for level in LEVELS:
        image = shots[level].astype(np.int32)
        # The figures are lighter than the ground: a pixel darker in every channel is shadow.
        darker = (ground - image).min(axis=2) >= DARKER
        changed = np.abs(image - ground).max(axis=2) > SAME
        shadow = darker & inside
        stray = changed & ~inside & ~boxes
        ys, xs = np.nonzero(shadow)
        where = f"x {xs.min()}-{xs.max()}, y {ys.min()}-{ys.max()}" if len(xs) else "none"
        print(f"quality {level}: {int(shadow.sum())} darker ground pixels inside the bounds "
              f"({where}), {int(stray.sum())} changed pixels elsewhere outside the boxes")
        check(shadow.sum() >= MIN_SHADOW_PIXELS, f"quality {level}: no shadow on the ground under the NPC")
        check(stray.sum() == 0, f"quality {level}: the ground changed away from the NPC's shadow")
        ys, xs = np.nonzero(darker & inside)
        reach[level] = float(((np.stack([xs, ys], 1) - feet) @ along).max()) if len(xs) else 0.0
        if level == LEVELS[0] and shadow.any():
            check_colour(image[shadow], ground[shadow])
    apart = np.abs(shots[4].astype(np.int32) - shots[1].astype(np.int32)).max(axis=2) > SAME
    print(f"the shots apart: {int((apart & inside).sum())} pixels inside the bounds, {int((apart & ~inside).sum())} "
          f"outside; the darker pixels reach {reach[4]:.0f} px along +x at quality 4, {reach[1]:.0f} at 1")
    check((apart & inside).sum() > 0, "the projected shadow looks like the blob")
    check(not (apart & ~inside & ~boxes).any(), "the shots differ outside the shadow's bounds")
    check(reach[4] > reach[1], "the projected shadow does not reach further along +x than the blob")
    return summary("agent shadows")


if __name__ == "__main__":
    sys.exit(main())
