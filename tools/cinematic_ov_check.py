#!/usr/bin/env python3
"""A short cinematic in Ov.exe, under Wine: a copy with the generator's models and map enters the
game by -devgame on the loopback servers as tools/char_view_check.py's runs do; once the own
character is shown the game server sends a script built by tools/cinematic_script.py (a camera
key, a one-second wait) in chunks of 1,024 bytes, begins it, starts section 1 and marks it
finishing. The trace shows the begin, one camera per drawn frame (each with its own elapsed
time: a second call in a frame would see none), the end flag once after the wait, the views
refreshed and the in-game view's notices; the program exits 0.

Another run plays a cinematic that orbits the generator's monster (the NPC of
tools/char_view_check.py's runs): the look-at point a position token on the ground beside it, the
camera turning 85 degrees round it, holding still, turning 85 more and holding again. Two shots
are timed from the cinematic's first camera (-devshotafter), one in each hold, so that a reference
run with the monster far behind the camera (the in-game view draws the map under the figures)
takes its shots with the same camera however long its frames take. Every traced camera up to a
shot equals the builder's camera model at the traced time, the reference's camera at the shot is
the shot's, and the figures in the shot (pixels off the reference's) lie in the boxes the model's
camera projects around the monster and the player (3 pixels of margin), the monster's with figure
pixels in it.

  cinematic_ov_check.py WINE_RUN OV_EXE ARCHIVE_TOOL
"""
import math
import os
import re
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))

import char_view_check as V  # noqa: E402
import cinematic_script as cs  # noqa: E402
from auth_server import AuthServer  # noqa: E402
from check_util import check, ov_content, ov_map_files, summary  # noqa: E402
from game_server import GameServer  # noqa: E402

FRAMES = 360
RUN_SECONDS = 280
SCRIPT = {"header": 0, "commands": [
    {"op": 23, "section": 1, "ms": 0, "a": 300, "b": 90, "c": 30, "d": 0},
    {"op": 1, "section": 1, "ms": 1000, "a": 0},
]}
CAMERA = re.compile(r"CiCliGetCamera\(([0-9.]+)\)")
CAMERA_LINE = re.compile(r"CiCliGetCamera\(([0-9.]+)\) eye \(([-0-9., ]+)\) lookAt \(([-0-9., ]+)\) fov ([0-9.]+)")

# The orbit: the look-at point on the ground 80 units east of the monster, the camera 350 units
# away turning from yaw 0 to 85 degrees in TURN_MS, still for HOLD_MS (a key without
# interpolation at the same place), then on to 170 degrees and still again; the shots in the
# middle of the holds, seconds after the cinematic's first camera, so that frames of several
# seconds on a busy machine still take them with the hold's camera.
ORBIT_TOKEN, ORBIT_OFFSET = 7, (80.0, 0.0)
TURN_MS, HOLD_MS = 4000, 12000
ORBIT_SHOTS = ((TURN_MS + HOLD_MS / 2) / 1000.0, (2 * TURN_MS + 1.5 * HOLD_MS) / 1000.0)
# A bound only: the run ends after its last timed shot.
ORBIT_FRAMES = 4000
ORBIT_MARGIN = 3  # pixels
VIEW_RAISE = 1.0  # the agents' views stand a unit above the ground's sample
SHOT_LINE = re.compile(r"trace timed shot (\d+) at ")


def orbit_script():
    x, y = V.on_map((V.NPC_START[0] + ORBIT_OFFSET[0], V.NPC_START[1] + ORBIT_OFFSET[1]))
    return {"header": 0, "commands": [
        {"op": 9, "token": ORBIT_TOKEN, "x": int(x), "y": int(y)},
        {"op": 30, "section": 1, "ms": 0, "a": ORBIT_TOKEN, "b": 0},
        {"op": 23, "section": 1, "ms": 0, "a": 350, "b": 0, "c": 25, "d": 0},
        {"op": 23, "section": 1, "ms": TURN_MS, "a": 350, "b": 85, "c": 25, "d": 1},
        {"op": 23, "section": 1, "ms": TURN_MS + HOLD_MS, "a": 350, "b": 85, "c": 25, "d": 0},
        {"op": 23, "section": 1, "ms": 2 * TURN_MS + HOLD_MS, "a": 350, "b": 170, "c": 25, "d": 1},
        {"op": 1, "section": 1, "ms": 2 * (TURN_MS + HOLD_MS), "a": 0},
    ]}


def script_messages(description):
    data = cs.build(description)
    return [[262, [list(data[i:i + 1024])]] for i in range(0, len(data), 1024)] + [[262, [[]]]]


def orbit_messages(word, monster, map_id, skin, look):
    """The character milestone's scene up to the NPC's arrival, then the orbit begun at once."""
    return V.ready(word, monster, map_id, False, 0, skin, look)[:10] + script_messages(orbit_script()) + [
        [260, [1, V.NPC_AGENT, 'Grath']], [261, []], [258, [1]]]


def messages(word, map_id):
    data = cs.build(SCRIPT)
    chunks = [[262, [list(data[i:i + 1024])]] for i in range(0, len(data), 1024)]
    return V.own_instance(word, map_id, V.PLAYER_PLACE) + chunks + [[262, [[]]], [261, []], [258, [1]], [263, []]]


def check_trace(lines):
    begin = [i for i, line in enumerate(lines) if "CiCliBegin(1)" in line]
    cameras = [(i, float(m.group(1))) for i, line in enumerate(lines) if (m := CAMERA.search(line))]
    ended = [i for i, line in enumerate(lines) if "CiCliGetCamera(" in line and line.rstrip().endswith(" ended")]
    refreshed = [i for i, line in enumerate(lines) if "AvRefreshViews()" in line]
    print(f"cinematic: begin at {begin}, {len(cameras)} camera calls, ended at {ended}, refreshed at {refreshed}")
    for i, _ in cameras[:2]:
        print("  " + lines[i])
    warnings = [line for line in lines if line.startswith("2 ") and ("inematic" in line or "token" in line)]
    check(not warnings, f"cinematic warnings: {warnings}")
    if not check(len(begin) == 1, f"the cinematic began {len(begin)} times"):
        return
    check(any("AvBeginCinematic()" in line for line in lines[begin[0]:]), "the views never went into cinematic mode")
    check(any("cinematic begins (playing)" in line for line in lines), "the game view did not see the begin")
    check(len(ended) == 1, f"the end flag came {len(ended)} times")
    if not check(cameras and all(dt > 0.0 for _, dt in cameras), "a camera call without elapsed time: two in one frame"):
        return
    # The end comes on the first frame whose time reaches the wait's 1 s, however long frames take.
    times = [dt for i, dt in cameras if not ended or i <= ended[0]]
    total = sum(times)
    check(total >= 1.0 - 1e-3 and total - times[-1] < 1.0 + 1e-3,
          f"the cinematic ended after {total:.4f} s of frames ({times}), its wait is 1 s")
    check(ended and refreshed and refreshed[0] > ended[0], "the views were not refreshed after the end")
    check(any("cinematic ended" in line for line in lines), "the game view did not see the end")
    check(not [i for i, _ in cameras if ended and i > ended[0]], "camera calls after the cinematic ended")


def orbit_cameras(lines, shot):
    """(elapsed, eye, look-at point, field of view) of each camera traced before the timed shot
    `shot` (1, 2, ...) was written: the last is the shot's frame's."""
    out = []
    for line in lines:
        m = CAMERA_LINE.search(line)
        if m:
            out.append((float(m.group(1)), [float(v) for v in m.group(2).split(",")],
                        [float(v) for v in m.group(3).split(",")], float(m.group(4))))
        m = SHOT_LINE.search(line)
        if m and int(m.group(1)) == shot:
            return out
    return []


def check_orbit(name, image, lines, sizes, reference, reference_lines):
    """Each camera up to the shot against the model at the cinematic's time; the figures where
    the shot's camera projects them."""
    import numpy as np
    import pregame_camera as P
    cameras = orbit_cameras(lines, int(name))
    if not check(image is not None and len(cameras) > 1, f"orbit {name}: no shot or no cinematic cameras"):
        return None
    # The position token's ground: the look-at point the traced camera resolved.
    ground = cameras[-1][2][2]
    model = cs.CameraModel(orbit_script(), cameras[0][1], cameras[0][2],
                           terrain=lambda x, y: ground)
    model.start_section(1)
    worst = (0.0, 0.0)
    for elapsed, traced_eye, traced_look, traced_fov in cameras:
        model.advance(elapsed)
        eye, look, fov, _ = model.get_camera()
        off = max(max(abs(a - b) for a, b in zip(eye, traced_eye)), max(abs(a - b) for a, b in zip(look, traced_look)))
        worst = max(worst, (off, abs(fov - traced_fov)))
    print(f"orbit {name}: t {model.t:.4f} s over {len(cameras)} cameras, model eye {[round(v, 2) for v in eye]}, "
          f"traced {traced_eye}, off {worst[0]:.4f} at worst")
    check(worst[0] < 0.02 and worst[1] < 1e-3, f"orbit {name}: a traced camera is not the model's")
    reference_cameras = orbit_cameras(reference_lines, int(name))
    if not check(reference is not None and reference.shape == image.shape and reference_cameras
                 and reference_cameras[-1][1:] == cameras[-1][1:],
                 f"orbit {name}: no reference shot of the same camera"):
        return None
    h, w = image.shape[:2]
    eye, look = np.array(eye), np.array(look)
    # While a cinematic runs the in-game view takes its angle across a 4:3 view's diagonal (5 to
    # its height's 3); the projection below wants the vertical one.
    fov = 2.0 * math.atan(math.tan(fov / 2.0) * 3.0 / 5.0)

    def box(place, size):
        x, y = V.on_map(place)
        r, top = (v * V.BOUNDS_WIDEN for v in size)
        points = [np.array([x + dx, y + dy, ground + dz]) for dx in (-r, r) for dy in (-r, r) for dz in (-top, top)]
        px, py = zip(*(P.project(eye, look, fov, w, h, p) for p in points))
        return (max(0, int(min(px)) - ORBIT_MARGIN), max(0, int(min(py)) - ORBIT_MARGIN),
                min(w, int(max(px)) + 1 + ORBIT_MARGIN), min(h, int(max(py)) + 1 + ORBIT_MARGIN))

    places = {"npc": box(V.NPC_START, sizes["npc"]), "player": box((0.0, 0.0), sizes["player"])}
    figure, masks = V.figure_masks(image, places, reference)
    # Judged on the near ground: the sky's clouds and the far water move with the clock between
    # the runs.
    V.CURRENT_CAMERA[0] = (eye - np.array([0.0, 0.0, ground]), look - np.array([0.0, 0.0, ground]), fov)
    near = V.ground_rows(w, h, V.GROUND_REACH)[:, None]
    outside = figure & ~(masks["npc"] | masks["player"]) & near
    # Its blob shadow darkens the ground under it in every channel; the ball keeps its own colour.
    shadow = np.all(image.astype(int) <= reference.astype(int), axis=2)
    own = figure & masks["npc"] & ~masks["player"] & ~shadow
    # The monster is a ball standing on the ground (its view a unit above the ground's sample): its
    # figure's middle is its middle's projection.
    x, y = V.on_map(V.NPC_START)
    middle = P.project(eye, look, fov, w, h, np.array([x, y, ground - VIEW_RAISE - sizes["npc"][1] / 2]))
    ys, xs = np.nonzero(own)
    found = (xs.mean(), ys.mean()) if len(xs) else (-1.0, -1.0)
    print(f"orbit {name}: {w} x {h}, boxes {places}, {len(xs)} monster pixels, {int(outside.sum())} figure "
          f"pixels outside; its middle at ({found[0]:.1f}, {found[1]:.1f}), "
          f"projected ({middle[0]:.1f}, {middle[1]:.1f})")
    check(not outside.any(), f"orbit {name}: figure pixels outside the projected boxes")
    check(len(xs) > 20 and abs(found[0] - middle[0]) <= ORBIT_MARGIN and abs(found[1] - middle[1]) <= ORBIT_MARGIN,
          f"orbit {name}: the monster is not where the camera model projects it")
    return found


def timed_shot(folder, name, k):
    """The run's timed shot k as an RGB array, or None (kept as OV_CTL_SHOTS/cinematic-<name>-k.png
    when that names a folder)."""
    import subprocess
    from first_frame_check import as_rgb
    path = os.path.join(folder, f"{name}-{k}.tga")
    if not check(os.path.exists(path), f"run {name}: no timed shot {k}"):
        return None
    if os.environ.get("OV_CTL_SHOTS"):
        subprocess.run(["convert", path, os.path.join(os.environ["OV_CTL_SHOTS"], f"cinematic-{name}-{k}.png")],
                       timeout=60)
    with open(path, "rb") as f:
        return as_rgb(f.read(), "tga")


def main():
    import composite_check
    import composites
    wine_run, exe, tool = sys.argv[1:4]
    content = ov_content(exe)
    word, textures, skeleton = V.player_pieces(content)
    _, monster, skin, look = next(c for c in composites.monster_classes(content) if c[0] == "tinted")
    sizes = {"npc": V.model_size(content, monster), "player": V.model_size(content, skeleton)}
    with tempfile.TemporaryDirectory(prefix="ov-ci-") as folder:
        map_id, map_files = ov_map_files(exe)
        skin_file = (skin, os.path.join(content, "composites", f"{skin}.dds"))
        copy = composite_check.display_copy(wine_run, exe, tool, folder, textures, list(map_files) + [skin_file])
        if copy is None:
            return summary("cinematic in Ov.exe")
        auth = AuthServer(host=V.AUTH_HOST, port=0, log_path=os.path.join(folder, "auth.log"), limit=400).start()
        rules = [{"on": "ready", "conn": 1, "send": messages(word, map_id)},
                 {"on": "ready", "conn": 2, "send": orbit_messages(word, monster, map_id, skin, look)},
                 {"on": "ready", "conn": 3, "send": V.without_figures(orbit_messages(word, monster, map_id, skin, look))}]
        game = GameServer(host=V.GAME_HOST, port=V.GAME_PORT, log_path=os.path.join(folder, "game.log"), limit=400,
                          rules=rules).start()
        traces = {}
        try:
            V.shot(wine_run, copy, folder, auth.port, FRAMES, "cinematic", traces, (), "cinematic", RUN_SECONDS)
            timed = ("-devshotafter", "CiCliGetCamera(@" + ",".join(str(t) for t in ORBIT_SHOTS))
            shots = {}
            for name in ("orbit", "bare"):
                V.shot(wine_run, copy, folder, auth.port, ORBIT_FRAMES, name, traces, timed, "cinematic", RUN_SECONDS)
                shots[name] = [timed_shot(folder, name, k) for k in range(1, len(ORBIT_SHOTS) + 1)]
        finally:
            game.stop()
            auth.stop()
    check_trace(traces.get("cinematic", []))
    found = [check_orbit(str(k + 1), image, traces.get("orbit", []), sizes, shots["bare"][k], traces.get("bare", []))
             for k, image in enumerate(shots["orbit"])]
    check(None not in found and found[0] != found[1], "the two shots show the monster at the same place")
    return summary("cinematic in Ov.exe")


if __name__ == "__main__":
    sys.exit(main())
