#!/usr/bin/python3
"""The generated map's fog on screen: Ov.exe -devctls loading -devmap ID -devsceneshot draws the
map once from its mission camera (75 degrees diagonal, the loading screen's view) and writes the
back buffer it read. The map's Environment section (tools/content/environment.py) gives the base
a fog of a marked colour from 12,000 to 20,000 units of depth, and no region lies under the
camera's target.

A sample of the picture's pixels is cast into the generator's heights (tools/terrain_query.py's
grid of the map, ray-marched with bilinear heights): pixels whose ground lies well beyond the fog
end by depth must show the fog colour (within 8 per channel), pixels nearer than the fog start must
not.

  env_fog_check.py OV_EXE WINE_RUN ARCHIVE_TOOL
"""
import math
import os
import sys

import numpy as np

import ctl_screen_check as base
import terrain_query
from check_util import check, failures, ov_map_files
from ctl_screen_loading import MAP_OPEN, ready
from first_frame_check import as_rgb
from frame_input_check import read, wait_for

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "content"))
import environment  # noqa: E402
import terrain  # noqa: E402

SHOT = "fog.tga"
FIELD = 1.309                  # the loading view's diagonal field of view
STEP, SAMPLE = 16.0, 8         # the march's step in units; every eighth pixel each way
MARGIN = 1500.0                # depths this far past the fog's ends are judged
SLACK = 8
SHARE = 0.95


def fog_rgb():
    b, g, r = environment.FOG_COLOUR
    return np.array([r, g, b])


def depths(width, height):
    """The depth of the ground under every sampled pixel (nan where the ray leaves the map)."""
    x0, y1, z = terrain_query.generated_heights()
    w, h = terrain.WIDTH * terrain.CELL, terrain.HEIGHT * terrain.CELL
    eye = np.array([w / 2, -3000.0, -9000.0])
    target = np.array([w / 2, h * 0.4, 0.0])
    f = (target - eye) / np.linalg.norm(target - eye)
    s = np.cross([0.0, 0.0, -1.0], f)
    s /= np.linalg.norm(s)
    u = np.cross(f, s)
    half_d = math.tan(FIELD / 2)
    diagonal = math.hypot(width, height)
    half_w, half_h = half_d * width / diagonal, half_d * height / diagonal
    cols, rows = np.meshgrid(np.arange(SAMPLE // 2, width, SAMPLE), np.arange(SAMPLE // 2, height, SAMPLE))
    sx = (cols + 0.5 - width / 2) / (width / 2) * half_w
    sy = (height / 2 - rows - 0.5) / (height / 2) * half_h
    rays = f[None, None, :] + sx[..., None] * s + sy[..., None] * u
    rays /= np.linalg.norm(rays, axis=-1, keepdims=True)
    found = np.full(sx.shape, np.nan)
    grid_rows, grid_cols = z.shape
    for t in np.arange(STEP, 40000.0, STEP):
        p = eye + t * rays
        gc = (p[..., 0] - x0) / terrain.CELL
        gr = (y1 - p[..., 1]) / terrain.CELL
        inside = (gc >= 0) & (gc < grid_cols - 1) & (gr >= 0) & (gr < grid_rows - 1)
        c0 = np.clip(gc.astype(int), 0, grid_cols - 2)
        r0 = np.clip(gr.astype(int), 0, grid_rows - 2)
        fc, fr = gc - c0, gr - r0
        ground = (z[r0, c0] * (1 - fc) * (1 - fr) + z[r0, c0 + 1] * fc * (1 - fr) + z[r0 + 1, c0] * (1 - fc) * fr +
                  z[r0 + 1, c0 + 1] * fc * fr)
        hit = inside & np.isnan(found) & (p[..., 2] >= ground)
        found[hit] = t * (rays[hit] @ f)
    return rows, cols, found


def play(window, trace_path, shots):
    _, _, _, width, height = base.settle(window, trace_path, "fog scene")
    opened = MAP_OPEN.search(read(trace_path))
    if not check(opened and opened[2] == "1", "fog scene: the map did not open"):
        return
    path = os.path.join(os.path.dirname(trace_path), SHOT)
    if not check(wait_for(lambda: os.path.exists(path), 10), "fog scene: no image read from the back buffer"):
        return
    with open(path, "rb") as f:
        data = f.read()
    if shots:
        with open(os.path.join(shots, SHOT), "wb") as f:
            f.write(data)
    scene = as_rgb(data, "tga")
    if not check(scene is not None and scene.shape[:2] == (height, width), "fog scene: the image's size"):
        return
    rows, cols, depth = depths(width, height)
    colours = scene[rows, cols].astype(int)
    fogged = (np.abs(colours - fog_rgb()) <= SLACK).all(axis=-1)
    far = depth > environment.FOG_END + MARGIN
    near = depth < environment.FOG_START - MARGIN
    far_share = float(fogged[far].mean()) if far.any() else 0.0
    near_share = float(fogged[near].mean()) if near.any() else 1.0
    print(f"fog scene: {int(far.sum())} samples beyond the fog end, {far_share:.3f} of them in the fog colour; "
          f"{int(near.sum())} nearer than its start, {near_share:.3f} of them")
    check(far.sum() > 50 and far_share >= SHARE, "fog scene: the ground beyond the fog end is not the fog colour")
    check(near.sum() > 50 and near_share <= 1 - SHARE, "fog scene: the ground before the fog start is fogged")


def main():
    exe, wine_run, tool = sys.argv[1:4]
    map_id, pairs = ov_map_files(exe)
    base.run_in_copy(exe, wine_run, "loading", lambda folder: base.import_art(exe, wine_run, tool, folder, pairs),
                     lambda trace: ready(trace) and MAP_OPEN.search(trace) is not None, "the loading screen", play,
                     os.environ.get("OV_CTL_SHOTS"), ["-devmap", str(map_id), "-devsceneshot", SHOT])
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
