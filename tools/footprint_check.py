#!/usr/bin/env python3
"""Footprints on screen, under Wine: a copy of Ov.exe with the generator's models, map and
footprint atlas in its archive enters the game by -devgame on the loopback servers as
tools/char_view_check.py's runs do. The own character (only the own character leaves footprints
outside allied instances) walks WALK units along +x once the client has waited for the server's
time; the stand-in camera follows it. Two runs: one with -devplainfootprints (the plain path), one
with the device's own capabilities (the lit path where the device has them); the trace names the
path and each footprint laid: at least one, all on the walked line. On the lit path the last
frame shows footprint pixels at every footprint in view behind the character (one at least) and
none along the line ahead of it, outside the character's own box: pixels off a reference run's last
frame, the character standing at the walk's stop from the start (the same camera, no footprints;
the in-game view draws the map under the figures). The plain path's material doubles the colour
under it, so that run checks only that nothing shows ahead.

  footprint_check.py WINE_RUN OV_EXE ARCHIVE_TOOL
"""
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))

import char_view_check as V  # noqa: E402
from auth_server import AuthServer  # noqa: E402
from char_client_check import create  # noqa: E402
from check_util import check, ov_content, ov_map_files, summary  # noqa: E402
from game_server import GameServer  # noqa: E402

WALK = 200.0  # units along +x: 100 units a second for 2 s of the server's time
FRAMES = 360
RUN_SECONDS = 280  # each of the four runs, inside the test's 1,200 s also on a machine busy many times over
BAND = 6        # pixels either side of a line's projection
AHEAD = (25.0, 150.0)  # the stretch of the line ahead of the character's stop looked at
AROUND = 8      # pixels around a footprint's projected place
MIN_PIXELS = 6  # of each footprint in view


def messages(word, map_id, walk=True):
    """A ready connection: the map, the own character standing at the player's place facing +x,
    then walking WALK units along x while the server's time stands still; without `walk`, standing
    at the walk's stop."""
    x, y = V.PLAYER_PLACE
    # Player number 1 (the own character's), instance kind 0 (footprints are the own character's),
    # not explorable (its route is recorded).
    if not walk:
        x += WALK
    standing = V.facing(create(V.PLAYER_AGENT, 0x30000001, x, y), (1.0, 0.0))
    start = V.own_instance(word, map_id, (x, y), standing)
    return start + [[42, [V.PLAYER_AGENT, (x + 5 * WALK, y), 0, 0]]] if walk else start


# Once the client has waited for the server's time, the walk's 2 s pass and the character stops.
WALKED = [[31, [2000]], [41, [V.PLAYER_AGENT]]]


def band(stop, stretch, w, h):
    """The pixels within BAND of the walked line's stretch (relative to the stop)."""
    import numpy as np
    xs = np.linspace(stop + stretch[0], stop + stretch[1], 200)
    px, py = V.project([(x, 0.0, 0.0) for x in xs], (stop, 0.0, 0.0), w, h)
    mask = np.zeros((h, w), bool)
    for x, y in zip(px, py):
        xi, yi = int(round(x)), int(round(y))
        mask[max(0, yi - BAND):max(0, min(h, yi + BAND + 1)), max(0, xi - BAND):max(0, min(w, xi + BAND + 1))] = True
    return mask


def check_shot(name, image, reference, player_size, laid, lit):
    """On the lit path, figure pixels at each footprint in view behind the character (at least one
    in view); on both, none along the line ahead of it. The character's own box is left out."""
    import numpy as np
    h, w = image.shape[:2]
    if not check(reference is not None and reference.shape == image.shape, f"shot {name}: no reference shot"):
        return
    figure = V.differs(image, reference)
    # The camera follows the character: its box around the stop, as the camera projects it.
    x0, y0, x1, y1 = V.bounds((0.0, 0.0), player_size, w, h)
    figure[y0:y1, x0:x1] = False
    ahead = int((figure & band(0.0, AHEAD, w, h)).sum())
    stop = V.PLAYER_PLACE[0] + WALK
    px, py = V.project([(x - stop, y - V.PLAYER_PLACE[1], 0.0) for x, y in laid], (0.0, 0.0, 0.0), w, h)
    seen = []
    for x, y in zip(px, py):
        xi, yi = int(round(x)), int(round(y))
        if AROUND <= xi < w - AROUND and AROUND <= yi < h - AROUND and not (x0 <= xi < x1 and y0 <= yi < y1):
            seen.append(int(figure[yi - AROUND:yi + AROUND + 1, xi - AROUND:xi + AROUND + 1].sum()))
    print(f"shot {name}: figure pixels at the footprints in view {seen}, {ahead} ahead of the character")
    if lit:
        check(seen and min(seen) >= MIN_PIXELS, f"shot {name}: footprints in view without their pixels: {seen}")
    check(ahead == 0, f"shot {name}: {ahead} figure pixels ahead of the walking character")


def check_laid(name, lines):
    """The footprints the trace names, (x, y) each: at least one, all on the walked line."""
    x0, y0 = V.PLAYER_PLACE
    laid = [tuple(float(v) for v in line.split("trace footprint ")[1].split()[:2])
            for line in lines if "trace footprint " in line]
    print(f"run {name}: footprints laid at {laid}")
    check(laid, f"run {name}: no footprint laid")
    off = [(x, y) for x, y in laid if not (x0 - 10.0 <= x <= x0 + WALK + 10.0 and abs(y - y0) <= 20.0)]
    check(not off, f"run {name}: footprints off the walked line: {off}")
    return laid


def main():
    import composite_check
    import footprints
    wine_run, exe, tool = sys.argv[1:4]
    content = ov_content(exe)
    word, textures, skeleton = V.player_pieces(content)
    player_size = V.model_size(content, skeleton)
    prints = [(i, os.path.join(content, "footprints", f"{i}.tga")) for i in sorted(footprints.files())]
    runs = (("plain", ["-devplainfootprints"]), ("device", []))
    with tempfile.TemporaryDirectory(prefix="ov-fp-") as folder:
        map_id, map_files = ov_map_files(exe)
        copy = composite_check.display_copy(wine_run, exe, tool, folder, textures, list(map_files) + prints)
        if copy is None:
            return summary("footprints")
        auth = AuthServer(host=V.AUTH_HOST, port=0, log_path=os.path.join(folder, "auth.log"), limit=400).start()
        rules = []
        for conn in (1, 2):
            rules += [{"on": "ready", "conn": conn, "send": messages(word, map_id)},
                      {"on": 12, "conn": conn, "send": WALKED}]
        # The reference runs (3, 4): the character at the stop, no walk.
        rules += [{"on": "ready", "conn": conn, "send": messages(word, map_id, False)} for conn in (3, 4)]
        game = GameServer(host=V.GAME_HOST, port=V.GAME_PORT, log_path=os.path.join(folder, "game.log"), limit=400,
                          rules=rules).start()
        traces, shots = {}, {}
        try:
            for name, options in runs:
                shots[name] = V.shot(wine_run, copy, folder, auth.port, FRAMES, name, traces, options, "footprints",
                                     RUN_SECONDS)
            for name, options in runs:
                shots[name + "-bare"] = V.shot(wine_run, copy, folder, auth.port, FRAMES, name + "-bare", traces,
                                               options, "footprints", RUN_SECONDS)
        finally:
            game.stop()
            auth.stop()
    for name, _ in runs:
        lines = traces.get(name, [])
        paths = [line.split("trace footprints ")[1].strip() for line in lines if "trace footprints " in line]
        print(f"run {name}: footprint path {paths}, the character's slots {V.played_slots(lines, V.PLAYER_AGENT)}")
        check(paths[-1:] == ["plain"] if name == "plain" else len(paths) == 1, f"run {name}: path traced {paths}")
        laid = check_laid(name, lines)
        if shots.get(name) is not None:
            check_shot(name, shots[name], shots.get(name + "-bare"), player_size, laid, paths[-1:] == ["lit"])
    return summary("footprints")


if __name__ == "__main__":
    sys.exit(main())
