#!/usr/bin/python3
"""Ov.exe with -devmap over the generated map (its Environment section names the sky's pictures,
tools/content/pictures.py: the dome's sky, its cloud layer and the sun), the pictures imported
beside the map, against the same map without them.

  env_sky_check.py WINE_RUN OV_EXE ARCHIVE_TOOL

The last frames (-devshot) are placed with the camera the trace gives for the drawn frame:
- with the pictures, no pixel above the horizon keeps the clear colour;
- below the dome's lower ring the two frames are the same: the sky is drawn under the view
  without its horizontal translation, so the ring (the traced radius, altitude 0) lies the eye's
  height below the horizon;
- the sun's bright pixels (its picture's warm white, which neither the sky nor the clouds have)
  lie inside the billboard's projection, a square of the traced half-size facing the eye at the
  traced sun direction's opposite times the traced radius, and its centre shows them.
The generator's sun stands low in the west, where the flight never looks: the copy's base puts it
as low in the east.
OV_SKY_SHOT names a place to keep the shots (".tga" and "-bare.tga").
"""
import json
import math
import os
import re
import struct
import subprocess
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))

from check_util import check, summary  # noqa: E402
import environment  # noqa: E402
import maps  # noqa: E402
from terrain_query import generated_heights, view_coverage  # noqa: E402
from terrain_view_check import CLEAR, DRAW, run_map  # noqa: E402
from water_view_check import FIELD_OF_VIEW, horizon_row, shot_rows  # noqa: E402

# The flight's camera turns east along its loop: by this frame it looks 5 degrees north of east, a
# little down, at a sun 11.25 degrees above the eastern horizon (elevation 120 pi / 128).
FRAMES = 130
SUN_BYTE = 120
SLACK = 3      # rows about the horizon left out
EDGE = 3       # pixels about the sun's projected square that filtering may touch
SUN = re.compile(r"trace env sun direction (\S+) (\S+) (\S+) radius (\S+) half (\S+)")


def generated_files():
    """(file id, map file, terrain textures, sky pictures) of the generator's map, its sun moved to the
    east ({file id: bytes} for the files beside it)."""
    with tempfile.TemporaryDirectory() as gen:
        subprocess.run([sys.executable, "-B", os.path.join(HERE, "content", "terrain.py"), "--out", gen], check=True)
        folder = os.path.join(gen, "terrain")

        def files(name, ending):
            place = os.path.join(folder, name)
            return {int(n.split(".")[0]): open(os.path.join(place, n), "rb").read() for n in sorted(os.listdir(place))
                    if n.endswith(ending)}
        body, names, env, env_names = (open(os.path.join(folder, n), "rb").read() for n in (
            "map.trn", "map.names", "environment.env", "environment.names"))
        file_id = json.load(open(os.path.join(folder, "map.json")))["map_file"]
        # The base record (after the pools) ends with the sun's elevation byte.
        at = 8 + sum(3 + len(b"".join(pool)) for pool in environment.POOLS)
        base = struct.pack("<B8HB", 8, *environment.BASE_INDICES, environment.SUN_BYTE)
        assert env[at:at + len(base)] == base
        env = env[:at + len(base) - 1] + bytes([SUN_BYTE]) + env[at + len(base):]
        data = maps.map_file(body, names, environment=(env, env_names))
        return file_id, data, files("textures", ".qttx"), files("sky", ".tga")


def projector(camera, width, height):
    """Directions from the eye to (pixel column, pixel row from the top, depth along the view)."""
    eye, look = np.array(camera[:3]), np.array(camera[3:6])
    f = (look - eye) / np.linalg.norm(look - eye)
    s = np.cross([0.0, 0.0, -1.0], f)
    s /= np.linalg.norm(s)
    u = np.cross(f, s)
    ty = math.tan(FIELD_OF_VIEW / 2)
    tx = ty * width / height

    def project(points):
        depth = points @ f
        return ((points @ s) / depth / tx + 1) / 2 * width, (1 - (points @ u) / depth / ty) / 2 * height, depth
    return project


def rim_rows(project, eye_z, radius, width):
    """Per column, the lowest row of the dome's lower ring: its 23 edges at the traced radius about
    the eye's x and y, at altitude 0 (the sky's view keeps the eye's height)."""
    t = np.linspace(0.0, 1.0, 400)
    corners = np.arange(24) / 23 * 2 * math.pi
    a, b = corners[:-1, None], corners[1:, None]
    px = ((1 - t) * np.cos(a) + t * np.cos(b)).ravel() * radius
    py = ((1 - t) * np.sin(a) + t * np.sin(b)).ravel() * radius
    x, y, depth = project(np.stack([px, py, np.full(px.shape, -eye_z)], axis=-1))
    seen = (depth > 0) & (x >= 0) & (x < width)
    rows = np.full(width, -np.inf)
    np.maximum.at(rows, x[seen].astype(int), y[seen])
    return rows


def sun_square(direction, radius, half, eye_z):
    """The billboard's centre and corners about the eye: across the view to the sun and up along it."""
    d = np.array(direction)
    across = np.array([-d[1], d[0], 0.0])
    across = across / np.linalg.norm(across) if np.linalg.norm(across) > 0 else np.array([1.0, 0.0, 0.0])
    up = np.cross(d, across)
    centre = -d * radius - np.array([0.0, 0.0, eye_z])
    return centre, np.array([centre + a * half * across + b * half * up for a, b in ((-1, -1), (1, -1), (1, 1), (-1, 1))])


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    wine_run, exe, tool = sys.argv[1:]
    file_id, data, textures, pictures = generated_files()
    keep = os.environ.get("OV_SKY_SHOT")
    with tempfile.TemporaryDirectory() as folder:
        shots, traces = [], []
        for bare in (False, True):
            shot = (keep + ("-bare.tga" if bare else ".tga")) if keep else os.path.join(folder, f"shot{int(bare)}.tga")
            extra = dict(textures) if bare else {**textures, **pictures}
            run = run_map(wine_run, exe, tool, data, file_id, "sky map", FRAMES, extra=extra, shot=shot)
            if run is None:
                return summary("sky view")
            shots.append(shot)
            traces.append(run[1])
        draws = DRAW.findall(traces[0])
        if not check(all(os.path.exists(s) for s in shots) and draws and draws == DRAW.findall(traces[1]),
                     "a shot or the drawn frame's camera is missing, or the two runs' cameras differ"):
            return summary("sky view")
        a, b = shot_rows(shots[0]), shot_rows(shots[1])
        if not check(a.shape == b.shape, f"shots of {a.shape} and {b.shape}"):
            return summary("sky view")
        rows, columns = a.shape[:2]
        camera = [float(v) for v in draws[-1][:6]]
        horizon = horizon_row(camera, rows)
        covered = view_coverage(*generated_heights(), camera[:3], camera[3:], columns, rows)
        print(f"sky view: horizon at row {horizon:.1f} of {rows}, camera {camera}")
        if not check(0 < horizon - SLACK and horizon + SLACK < rows, "the horizon is not inside the picture"):
            return summary("sky view")
        project = projector(camera, columns, rows)
        found = SUN.findall(traces[0])
        if not check(len(found) >= 1, "no sun billboard traced"):
            return summary("sky view")
        d = [float(v) for v in found[-1][:3]]
        radius, half = float(found[-1][3]), float(found[-1][4])
        above = np.zeros((rows, columns), dtype=bool)
        above[:int(horizon - SLACK)] = True
        rim = rim_rows(project, camera[2], radius, columns)
        below = np.arange(rows)[:, None] > rim[None, :] + SLACK
        clear = (a == np.array(CLEAR)).all(axis=-1)
        print(f"sky view: {int(above.sum())} pixels above the horizon, {int((clear & above).sum())} of the clear colour; "
              f"{int((covered & above).sum())} of them terrain; the dome's rim at rows {rim.min():.1f}-{rim.max():.1f}")
        check(not (clear & above).any(), "pixels above the horizon keep the clear colour")
        differ = (a != b).any(axis=-1)
        print(f"sky view: {int(differ.sum())} pixels differ, {int((differ & below).sum())} below the dome's rim")
        check((differ & above).any(), "the sky's pictures change nothing above the horizon")
        check(not (differ & below).any(), "the sky's pictures change pixels below the dome's rim")

        centre, corners = sun_square(d, radius, half, camera[2])
        x, y, depth = project(np.vstack([centre, corners]))
        bright = (a[..., 0] >= 240) & (a[..., 0] - a[..., 2] >= 20) & differ & ~covered
        inside = np.zeros_like(bright)
        shown = (depth > 0).all()
        if shown:
            top, bottom = max(int(y[1:].min()) - EDGE, 0), min(int(math.ceil(y[1:].max())) + EDGE, rows)
            left, right = max(int(x[1:].min()) - EDGE, 0), min(int(math.ceil(x[1:].max())) + EDGE, columns)
            inside[top:bottom, left:right] = True
            print(f"sky view: sun at direction {d}, projected to column {x[0]:.1f} row {y[0]:.1f}, "
                  f"square rows {top}-{bottom} columns {left}-{right}")
        print(f"sky view: {int(bright.sum())} bright pixels, {int((bright & ~inside).sum())} outside the sun's square")
        check(shown and 0 <= x[0] < columns and 0 <= y[0] < rows, "the sun's centre is not in the picture")
        check(bright.any() and not (bright & ~inside).any(), "the sun's bright pixels are not where it projects")
        if shown and 0 <= x[0] < columns and 0 <= y[0] < rows:
            cx, cy = int(x[0]), int(y[0])
            check(bright[max(cy - 1, 0):cy + 2, max(cx - 1, 0):cx + 2].any(), "the sun's centre is not bright")
    return summary("sky view")


if __name__ == "__main__":
    sys.exit(main())
