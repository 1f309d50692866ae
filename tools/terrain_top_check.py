#!/usr/bin/python3
"""Ov.exe's still top view of the generated map against tools/terrain_top_model.py's rendering.

  terrain_top_check.py WINE_RUN OV_EXE ARCHIVE_TOOL

The generated map file (tools/content/terrain.py) and the texture files its list names are
imported into the archive of a copy of Ov.exe (OvArchiveTool import), which runs -windowed
-devnodownload -devmap ID -devterraintop -devquitframes 60 -devshot a.tga.

The trace's last frame names what each chunk draws: all are settled, the chunks that touch the
camera's point are near and the others far at the ring's texture level (level 0 reaches 3,071.69
units beyond the chunk, each further 3,072 units one level more, at most 3).

The model renders the view from the generator's map, heights and shadows and from the texture
files as the program wrote them back (their full-size images and variation tiles), with the
section's light. At 500 seeded pixel centres over near chunks and far chunks of every level, each
inside a cell at least a fifth of a cell from its edges, every channel of the shot is within 8 of
the model. Pixel (i, j) shows the point i and j pixels from the view's north-west corner (a
Direct3D 9 pixel centre lies on whole coordinates). Chunks with a vertex above full shine are left
out: their decimated triangles fade the shine in ways the model does not follow.

OV_TERRAIN_TOP_SHOT names a place to keep the shot.
"""
import json
import math
import os
import re
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))

from check_util import check, summary  # noqa: E402
import maps  # noqa: E402
import terrain  # noqa: E402
import terrain_top_model  # noqa: E402
from terrain_view_check import DRAW, EXTENT, MAGIC, run_map  # noqa: E402

FRAMES = 60
SEED = 225
NEAR_POINTS, FAR_POINTS = 200, 300
TOLERANCE = 8
EDGE = 0.2  # of a cell: how far a sampled point keeps from the cell's edges
LEVEL0_REACH = 3071.6929  # beyond a chunk's edge, at texture quality 2 and up
TOP = re.compile(r"trace terrain top frame (\d+) chunks (\d+) (\d+) (\S+)")


def ring_levels(camera, chunks_x, chunks_y, extent):
    """{(x, y): texture level} of the chunks around the camera's point."""
    min_x, max_y = extent[0], extent[3]
    out = {}
    for y in range(chunks_y):
        for x in range(chunks_x):
            west, north = min_x + x * terrain_top_model.CHUNK, max_y - y * terrain_top_model.CHUNK
            dx = max(camera[0] - (west + terrain_top_model.CHUNK), west - camera[0], 0.0)
            dy = max((north - terrain_top_model.CHUNK) - camera[1], camera[1] - north, 0.0)
            gap = max(dx, dy)
            out[(x, y)] = 0 if gap == 0 else min(math.ceil(max(gap - LEVEL0_REACH, 0) / terrain_top_model.CHUNK), 3)
    return out


def traced_levels(trace):
    """{(x, y): 0 near, L far, None unsettled} of the last traced frame."""
    found = TOP.findall(trace)
    if not check(found, "top view: no chunk line in the trace"):
        return None
    _, w, h, forms = found[-1]
    w, h = int(w), int(h)
    if not check(len(forms) == w * h, f"top view: {len(forms)} chunk forms for {w} x {h} chunks"):
        return None
    return {(i % w, i // w): (0 if c == "n" else None if c == "-" else int(c)) for i, c in enumerate(forms)}


def sample_pixels(m, levels, width, height, corner, per_pixel, rng):
    """(pixel columns, rows, world points) of the sampled centres: near ones, then far ones."""
    jj, ii = np.mgrid[0:height, 0:width]
    x = corner[0] + ii.ravel() * per_pixel
    y = corner[1] - jj.ravel() * per_pixel
    gx, gy = (x - m.extent[0]) / terrain_top_model.CELL, (m.extent[3] - y) / terrain_top_model.CELL
    inside = ((gx - np.floor(gx) >= EDGE) & (gx - np.floor(gx) <= 1 - EDGE) &
              (gy - np.floor(gy) >= EDGE) & (gy - np.floor(gy) <= 1 - EDGE))
    inside &= (gx >= 0) & (gy >= 0) & (gx < m.terrain.WIDTH) & (gy < m.terrain.HEIGHT)
    chunk = {}
    for key, level in levels.items():
        chunk[key] = level if m.fully_shiny(*key) else None
    cx, cy = (gx // 32).astype(int), (gy // 32).astype(int)
    kinds = np.full(x.shape, -1)
    for (a, b), level in chunk.items():
        if level is not None:
            kinds[inside & (cx == a) & (cy == b)] = level
    # Few near cells hold more than their base: half the near points lie in those.
    layered = np.zeros(x.shape, bool)
    for (a, b), level in chunk.items():
        if level == 0:
            cells = np.array([c[1] is not None for c in terrain_top_model.near_codes(m, a, b)]).reshape(32, 32)
            at = np.nonzero(inside & (cx == a) & (cy == b))[0]
            layered[at] = cells[gy[at].astype(int) % 32, gx[at].astype(int) % 32]
    near = np.concatenate([rng.permutation(np.nonzero((kinds == 0) & layered)[0])[:NEAR_POINTS // 2],
                           rng.permutation(np.nonzero((kinds == 0) & ~layered)[0])[:NEAR_POINTS // 2]])
    far = rng.permutation(np.nonzero(kinds > 0)[0])[:FAR_POINTS]
    picked = np.concatenate([near, far])
    return ii.ravel()[picked], jj.ravel()[picked], np.stack([x[picked], y[picked]], axis=1), kinds[picked]


def compare(shot, trace, gen, bloated):
    extent = EXTENT.search(trace)
    draws = DRAW.findall(trace)
    levels = traced_levels(trace)
    if not check(extent and draws and levels, "top view: the trace lacks the extent or the draws"):
        return
    extent = tuple(float(v) for v in extent.groups()[:4])
    chunks_x, chunks_y = (int(v) for v in EXTENT.search(trace).groups()[4:6])
    eye = [float(v) for v in draws[-1][:3]]
    width, height = int(draws[-1][6]), int(draws[-1][7])
    rings = ring_levels(eye, chunks_x, chunks_y, extent)
    check(levels == rings, f"top view: the chunks draw {levels}, the rings give {rings}")
    check(set(rings.values()) == {0, 1, 2, 3}, f"top view: the rings hold the levels {set(rings.values())}")

    m = terrain_top_model.Map(terrain, gen, bloated, extent)
    check(m.blend_crc == m.facts["blend_crc"] and m.order == m.facts["texture_order"],
          "the replayed blend bits and order table")
    with Image.open(shot) as image:
        pixels = np.asarray(image.convert("RGB")).astype(np.float64)
    if not check(pixels.shape[:2] == (height, width), f"top view: a {pixels.shape} shot of a {width} x {height} draw"):
        return
    # The orthographic view shows the map's whole height, centred on the eye.
    per_pixel = (extent[3] - extent[1]) / height
    corner = (eye[0] - per_pixel * width / 2, eye[1] + per_pixel * height / 2)
    columns, rows, points, kinds = sample_pixels(m, rings, width, height, corner, per_pixel,
                                                 np.random.default_rng(SEED))
    check(len(points) == NEAR_POINTS + FAR_POINTS and set(kinds.tolist()) == {0, 1, 2, 3},
          f"top view: {len(points)} points over the levels {sorted(set(kinds.tolist()))}")
    model = terrain_top_model.render(m, points, rings, per_pixel)
    error = np.abs(pixels[rows, columns] - model).max(axis=1)
    for level in range(4):
        at = kinds == level
        if at.any():
            print(f"terrain top view: {int(at.sum())} points on {'near chunks' if level == 0 else f'level {level}'}:"
                  f" error at most {error[at].max():.1f}, on average {error[at].mean():.2f}")
    bad = np.nonzero(error > TOLERANCE)[0]
    check(bad.size == 0, f"top view: {bad.size} of {len(points)} points beyond {TOLERANCE}, first "
                         + ", ".join(f"({columns[b]}, {rows[b]}) {pixels[rows[b], columns[b]].tolist()} for "
                                     f"{model[b].round(1).tolist()}" for b in bad[:4]))


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    wine_run, exe, tool = sys.argv[1:]
    with tempfile.TemporaryDirectory() as gen:
        subprocess.run([sys.executable, "-B", os.path.join(HERE, "content", "terrain.py"), "--out", gen], check=True)
        folder = os.path.join(gen, "terrain")
        facts = json.load(open(os.path.join(folder, "map.json")))
        body, names = (open(os.path.join(folder, n), "rb").read() for n in ("map.trn", "map.names"))
        textures = {t: open(os.path.join(folder, "textures", f"{t}.qttx"), "rb").read() for t in facts["textures"]}
        shot = os.environ.get("OV_TERRAIN_TOP_SHOT") or os.path.join(gen, "top.tga")
        after = {}
        run = run_map(wine_run, exe, tool, maps.map_file(body, names), facts["map_file"], "top view", FRAMES,
                      extra=textures, shot=shot, files=after, options=["-devterraintop"])
        if run is not None and check(os.path.exists(shot), "top view: no shot written"):
            bloated = [after.get(t, b"") for t in facts["textures"]]
            if check(all(b[-4:] == MAGIC for b in bloated), "top view: a texture file was not bloated"):
                compare(shot, run[1], gen, bloated)
    return summary("terrain top view")


if __name__ == "__main__":
    sys.exit(main())
