#!/usr/bin/python3
"""The zones' BSP tests and coverage grids checked against shapely (GEOS).

  zones_check.py --run [LAUNCHER] EXE

Generates the map's raw Zones section (tools/content/terrain.py) and 5,000 seeded clockwise
polygons (a third convex, the rest concave stars; 3 to 100 vertices), with seeded points and
circles in and around each. EXE (ZnForPython.*) bloats and loads the section, makes the
polygons zones, and answers every point and circle; it writes back each zone's vertices and
coverage grid. Then:
- every point test equals shapely's `contains` (points within 0.01 of the boundary, where single
  precision decides, are left out);
- every accepted circle has its centre inside and a boundary distance of at least r - 1e-3 (the
  test is conservative where edge lines cut a concave polygon); for convex polygons acceptance
  equals that exact test except within 1e-3 of r;
- every coverage code equals the class of its 192-unit cell: 3 when the polygon contains it, 1
  when the polygon meets the cell's boundary, else 0 (so a polygon wholly inside one cell gives
  0, the corner rule); cells whose class changes when the cell shrinks or grows by 0.01 are left
  out; and each grid's rectangle is the polygon's bounds clipped to the map in cells, its width
  a multiple of 4.
"""
import json
import math
import os
import random
import struct
import subprocess
import sys
import tempfile

import numpy as np
from shapely.geometry import Point, Polygon, box
from shapely.prepared import prep

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from check_util import check, run_arguments, run_writer, summary  # noqa: E402

SEED = 226
POLYGONS = 5000
CELL = 192.0
POINT_MARGIN = 0.01
CIRCLE_SLACK = 1e-3
CELL_MARGIN = 0.01
POLYGON_RECT = (-30000.0, -30000.0, 30000.0, 30000.0)


def f32(v):
    return float(np.float32(v))


def polygon(rng):
    """(vertices, convex): points on a circle (convex) or a star of random radii (concave),
    clockwise with y up."""
    n = rng.randint(3, 100)
    cx, cy = rng.uniform(-25000, 25000), rng.uniform(-25000, 25000)
    radius = rng.uniform(50, 1500)
    convex = rng.random() < 1 / 3
    # Angles a step apart, jittered: the gaps stay below half a turn, so the polygon is simple.
    angles = [(i + rng.uniform(-0.4, 0.4)) * 2 * math.pi / n for i in range(n)]
    if convex:
        pts = [(cx + radius * math.cos(a), cy + radius * math.sin(a)) for a in angles]
    else:
        radii = [radius * rng.uniform(0.2, 1.0) for _ in angles]
        pts = [(cx + r * math.cos(a), cy + r * math.sin(a)) for a, r in zip(angles, radii)]
    pts = [(f32(x), f32(y)) for x, y in pts[::-1]]  # decreasing angle: clockwise
    assert Polygon(pts).is_valid and not Polygon(pts).exterior.is_ccw
    return pts, convex


def queries(rng, pts, points, circles):
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    x0, x1, y0, y1 = min(xs), max(xs), min(ys), max(ys)
    pad = 0.1 * max(x1 - x0, y1 - y0)
    size = max(x1 - x0, y1 - y0)
    p = [(f32(rng.uniform(x0 - pad, x1 + pad)), f32(rng.uniform(y0 - pad, y1 + pad))) for _ in range(points)]
    c = [(f32(rng.uniform(x0, x1)), f32(rng.uniform(y0, y1)), f32(rng.uniform(0, 0.3 * size))) for _ in range(circles)]
    return p, c


def pack_queries(p, c):
    out = struct.pack("<I", len(p)) + b"".join(struct.pack("<ff", *q) for q in p)
    return out + struct.pack("<I", len(c)) + b"".join(struct.pack("<fff", *q) for q in c)


class Reader:
    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, fmt):
        values = struct.unpack_from("<" + fmt, self.data, self.at)
        self.at += struct.calcsize("<" + fmt)
        return values


def expected_cell(shape, x, y, margin):
    cell = box(x + margin, y + margin, x + CELL - margin, y + CELL - margin)
    if shape.contains(cell):
        return 3
    return 1 if shape.intersects(cell.boundary) else 0


def grid_rect(pts, rect):
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    x0, y0 = max(min(xs), rect[0]), max(min(ys), rect[1])
    x1, y1 = min(max(xs), rect[2]), min(max(ys), rect[3])
    if x1 < x0 or y1 < y0:
        return (0, 0, 0, 0)
    cx0, cy0 = math.floor(f32(x0 / CELL)), math.floor(f32(y0 / CELL))
    cx1 = cx0 + (math.ceil(f32(x1 / CELL)) - cx0 + 3) // 4 * 4
    return (cx0, cy0, cx1, math.ceil(f32(y1 / CELL)))


def compare(name, pts, convex, p, c, rect, reader, tally):
    n_points, = reader.take("I")
    got_points = reader.take(f"{n_points}B")
    n_circles, = reader.take("I")
    got_circles = reader.take(f"{n_circles}B")
    n, = reader.take("I")
    got_vertices = [reader.take("ff") for _ in range(n)]
    cells = reader.take("4i")
    size, = reader.take("I")
    grid = reader.data[reader.at:reader.at + size]
    reader.at += size
    if not check(got_vertices == pts, f"{name}: the vertices differ"):
        return
    shape = Polygon(pts)
    inside = prep(shape)
    ring = shape.exterior
    for (x, y), got in zip(p, got_points):
        pt = Point(x, y)
        if ring.distance(pt) < POINT_MARGIN:
            tally["points left out"] += 1
            continue
        tally["points"] += 1
        check(bool(got) == inside.contains(pt), f"{name}: point ({x}, {y}) answered {got}")
    for (x, y, r), got in zip(c, got_circles):
        pt = Point(x, y)
        d = ring.distance(pt)
        centre_in = inside.contains(pt)
        tally["circles"] += 1
        tally["circles accepted"] += bool(got)
        if got:
            check((centre_in or d < POINT_MARGIN) and d >= r - CIRCLE_SLACK,
                  f"{name}: circle ({x}, {y}, {r}) accepted at distance {d}, centre inside {centre_in}")
        if convex and d >= POINT_MARGIN and abs(d - r) >= CIRCLE_SLACK:
            check(bool(got) == (centre_in and d >= r),
                  f"{name}: convex circle ({x}, {y}, {r}) answered {got} at distance {d}")
    check(cells == grid_rect(pts, rect), f"{name}: grid {cells}, expected {grid_rect(pts, rect)}")
    x0, y0, x1, y1 = cells
    row = (x1 - x0) // 4
    if not check(size == row * (y1 - y0), f"{name}: grid of {size} bytes"):
        return
    for j in range(y1 - y0):
        for i in range(x1 - x0):
            code = grid[j * row + i // 4] >> (6 - 2 * (i % 4)) & 3
            x, y = (x0 + i) * CELL, (y0 + j) * CELL
            grown = box(x - CELL_MARGIN, y - CELL_MARGIN, x + CELL + CELL_MARGIN, y + CELL + CELL_MARGIN)
            if inside.contains(grown):
                low = high = 3
            elif not inside.intersects(grown):
                low = high = 0
            else:
                low, high = expected_cell(inside, x, y, CELL_MARGIN), expected_cell(inside, x, y, -CELL_MARGIN)
            if low != high:
                tally["cells left out"] += 1
                continue
            tally["cells"] += 1
            tally[f"cells of code {code}"] += 1
            check(code == low, f"{name}: cell ({x0 + i}, {y0 + j}) has code {code}, expected {low}")


def run(launcher, exe):
    rng = random.Random(SEED)
    with tempfile.TemporaryDirectory() as tmp:
        gen = os.path.join(tmp, "gen")
        subprocess.run([sys.executable, "-B", os.path.join(HERE, "content", "terrain.py"), "--out", gen], check=True,
                       stdout=subprocess.DEVNULL)
        sys.path.insert(0, os.path.join(HERE, "content"))
        import terrain
        for name in ("zones.raw", "zones.names"):
            os.link(os.path.join(gen, "terrain", name), os.path.join(tmp, name))
        map_rect = (0.0, 0.0, terrain.WIDTH * terrain.CELL, terrain.HEIGHT * terrain.CELL)
        with open(os.path.join(tmp, "rect.bin"), "wb") as f:
            f.write(struct.pack("<4f", *map_rect))
        with open(os.path.join(gen, "terrain", "zones.json")) as f:
            generated = [([(f32(x), f32(y)) for x, y in z["vertices"]], False) for z in json.load(f)["zones"]]
        shapes = [(pts, convex, map_rect) + queries(rng, pts, 400, 200) for pts, convex in generated]
        for _ in range(POLYGONS):
            pts, convex = polygon(rng)
            shapes.append((pts, convex, POLYGON_RECT) + queries(rng, pts, 30, 15))
        data = struct.pack("<I", len(generated))
        data += b"".join(pack_queries(p, c) for _, _, _, p, c in shapes[:len(generated)])
        data += struct.pack("<4fI", *POLYGON_RECT, POLYGONS)
        for pts, _, _, p, c in shapes[len(generated):]:
            data += struct.pack("<I", len(pts)) + b"".join(struct.pack("<ff", *v) for v in pts) + pack_queries(p, c)
        with open(os.path.join(tmp, "queries.bin"), "wb") as f:
            f.write(data)
        if not check(run_writer(launcher, exe, "ZnForPython.*", "OV_TRN_DIR", tmp), "the test program failed"):
            return
        with open(os.path.join(tmp, "results.bin"), "rb") as f:
            reader = Reader(f.read())
    tally = {k: 0 for k in ("points", "points left out", "circles", "circles accepted", "cells", "cells left out",
                            "cells of code 0", "cells of code 1", "cells of code 3")}
    for i, (pts, convex, rect, p, c) in enumerate(shapes):
        name = f"generated zone {i}" if i < len(generated) else f"polygon {i - len(generated)}"
        compare(name, pts, convex, p, c, rect, reader, tally)
    check(reader.at == len(reader.data), "results left over")
    print("zones_check: " + ", ".join(f"{v} {k}" for k, v in tally.items()))


def main():
    args = run_arguments(sys.argv, __doc__)
    if args is None:
        return 2
    run(*args)
    return summary("zones_check")


if __name__ == "__main__":
    sys.exit(main())
