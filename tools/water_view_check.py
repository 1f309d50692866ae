#!/usr/bin/python3
"""Ov.exe with -devmap over the generated map with its Environment, Water and CubeMap sections
(tools/content/terrain.py's), its base water given the alphas environment.WATER_ALPHAS, against the
same map as generated, whose base water is see-through (both colours' alpha 0, which the client
neither draws nor reflects).

  water_view_check.py WINE_RUN OV_EXE ARCHIVE_TOOL

With water: the trace names the tier the water was built in and its reflection target, and every
drawn frame runs the reflection pass into that render target. Without: no reflection pass. The
last frames (-devshot) differ, and only below the horizon, which the camera the trace gives for
the drawn frame places on the picture. OV_WATER_SHOT names a place to keep the shots (".tga" and
"-clear.tga").
"""
import math
import os
import re
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))

from check_util import check, summary  # noqa: E402
import environment  # noqa: E402
import maps  # noqa: E402
import terrain  # noqa: E402
import water  # noqa: E402
from terrain_query import generated_heights, view_coverage  # noqa: E402
from terrain_view_check import DRAW, generated_map, run_map  # noqa: E402

FRAMES = 4
FIELD_OF_VIEW = 0.9  # vertical, as the map view's
SLACK = 3            # rows about the horizon left out: its line is anti-aliased by nothing but rounding
TIER = re.compile(r"trace water tier (\d) wanted (\d) target (\d+) (\d+)")
REFLECTION = re.compile(r"trace water reflection models (\d+) target (\d+) (\d+)")


def sections(see_through):
    """(environment body, names) of the generator's map; without `see_through` the base's water shows."""
    with tempfile.TemporaryDirectory() as gen:
        subprocess.run([sys.executable, "-B", os.path.join(HERE, "content", "terrain.py"), "--out", gen], check=True)
        folder = os.path.join(gen, "terrain")
        body = open(os.path.join(folder, "environment.env"), "rb").read()
        names = open(os.path.join(folder, "environment.names"), "rb").read()
    if not see_through:
        # The water pool's first entry (the base's) is the first of its tag; colour alphas at 48 and 52.
        at = body.index(struct.pack("<BH", 6, len(environment.POOLS[6])), 8) + 3
        raw = bytearray(body)
        raw[at + 48], raw[at + 52] = environment.WATER_ALPHAS
        body = bytes(raw)
    return body, names


def horizon_row(draw, height):
    """Rows from the top: the horizon's, from the drawn frame's eye and look-at point (z points down)."""
    eye, look = draw[:3], draw[3:6]
    dx, dy, dz = (look[i] - eye[i] for i in range(3))
    below = math.atan2(dz, math.hypot(dx, dy))  # the view's angle below the horizontal
    return height / 2 - math.tan(below) / math.tan(FIELD_OF_VIEW / 2) * height / 2


def shot_rows(path):
    import numpy as np
    from PIL import Image
    with Image.open(path) as image:
        return np.array(image.convert("RGB")).astype(int)


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    wine_run, exe, tool = sys.argv[1:]
    file_id, body, names, _, textures = generated_map(with_textures=True)
    frames = terrain.name_list(water.frame_files(sorted(textures)[:4]))
    keep = os.environ.get("OV_WATER_SHOT")
    with tempfile.TemporaryDirectory() as folder:
        shots, traces = [], []
        for see_through in (False, True):
            data = maps.map_file(body, names, environment=sections(see_through), water=(water.water_body(), frames),
                                 cube=water.cube_body(terrain.WIDTH * terrain.CELL, terrain.HEIGHT * terrain.CELL))
            shot = (keep + ("-clear.tga" if see_through else ".tga")) if keep else os.path.join(
                folder, f"shot{int(see_through)}.tga")
            run = run_map(wine_run, exe, tool, data, file_id, "water map", FRAMES, extra=textures, shot=shot)
            if run is None:
                return summary("water view")
            shots.append(shot)
            traces.append(run[1])
        tiers = TIER.findall(traces[0])
        passes = REFLECTION.findall(traces[0])
        check(len(tiers) == 1, f"with water: {len(tiers)} tier builds traced")
        if tiers:
            tier, wanted, width, height = (int(v) for v in tiers[0])
            print(f"water view: tier {tier} (wanted {wanted}), reflection target {width} x {height}")
            check(1 <= tier <= 4 and width > 8 and height > 8, "with water: a tier without a reflection target")
            check(all((w, h) == (str(width), str(height)) for _, w, h in passes),
                  "with water: a reflection pass into another target")
        drawn = len(DRAW.findall(traces[0]))
        check(len(passes) >= drawn > 0, f"with water: {len(passes)} reflection passes for {drawn} drawn frames")
        check(not REFLECTION.findall(traces[1]), "see-through water: a reflection pass ran")
        draws = DRAW.findall(traces[0])
        if not all(os.path.exists(s) for s in shots) or not draws:
            check(False, "a shot or the drawn frame's camera is missing")
            return summary("water view")
        a, b = shot_rows(shots[0]), shot_rows(shots[1])
        if not check(a.shape == b.shape, f"shots of {a.shape} and {b.shape}"):
            return summary("water view")
        rows, columns = a.shape[:2]
        camera = [float(v) for v in draws[-1][:6]]
        horizon = horizon_row(camera, rows)
        # The picture's ground side is where the model's terrain projects.
        covered = view_coverage(*generated_heights(), camera[:3], camera[3:], columns, rows)
        if covered[:rows // 2].sum() > covered[rows // 2:].sum():
            horizon = rows - horizon
            sky = [r for r in range(rows) if r > horizon + SLACK]
        else:
            sky = [r for r in range(rows) if r < horizon - SLACK]
        differ = (a != b).any(axis=-1)
        changed = sorted(set(int(r) for r in differ.nonzero()[0]))
        print(f"water view: {int(differ.sum())} pixels differ, rows {changed[:1]}..{changed[-1:]}, "
              f"horizon at row {horizon:.1f} of {rows}")
        check(differ.any(), "the water changes nothing on the picture")
        above = sorted(set(changed) & set(sky))
        check(not above, f"{len(above)} rows above the horizon differ, the first {above[:5]}")
    return summary("water view")


if __name__ == "__main__":
    sys.exit(main())
