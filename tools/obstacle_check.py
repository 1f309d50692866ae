#!/usr/bin/env python3
"""Checks the client's obstacle circles against a brute force: seeded circles over a map of 10 by
6 cells of 1,024 units are built into the client's grid, and for 10,000 seeded queries the point
test equals the strict test over every circle (points on or outside the map's edge never inside),
and the sweep of a moving circle equals, within 1e-5, the nearest contact over the circles of the
grid's cells in the order the ray crosses them, the first cell with a contact answering (not the
nearest over all circles), 0 for a circle it overlaps and moves toward, none when free. Contacts
are computed in f32 as the client does; cells are found here by their own grid walk and the grid
by its own build.

  obstacle_check.py --run [LAUNCHER] EXE    EXE: the test program with the PathForPython writer
"""
import math
import os
import random
import struct
import sys
import tempfile

import numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from check_util import check, run_arguments, run_writer, summary  # noqa: E402

SEED = 0x6f627374
CIRCLES = 700
QUERIES = 10000
CELL = 1024.0
MARGIN = 100.0
RECT = (0.0, 0.0, 10 * CELL, 6 * CELL)
SLACK = 1e-5
f32 = numpy.float32
INF = float("inf")


def circles(rng):
    """Seeded circles, some beyond the map, a few without a radius."""
    x0, y0, x1, y1 = RECT
    found = []
    for _ in range(CIRCLES):
        radius = 0.0 if rng.random() < 0.03 else rng.uniform(5, 150)
        found.append((float(f32(rng.uniform(x0 - 300, x1 + 300))), float(f32(rng.uniform(y0 - 300, y1 + 300))),
                      float(f32(radius))))
    return found


def build(found):
    """The cells (row by row from the top) with their circles in the order they come."""
    x0, y0, x1, y1 = RECT
    columns, rows = math.ceil((x1 - x0) / CELL), math.ceil((y1 - y0) / CELL)
    cells = [[] for _ in range(columns * rows)]
    for x, y, r in found:
        if r <= 0:
            continue
        bx0, by0 = max(x - r - MARGIN, x0), max(y - r - MARGIN, y0)
        bx1, by1 = min(x + r + MARGIN, x1), min(y + r + MARGIN, y1)
        if not (bx1 > bx0 and by1 > by0):
            continue
        for row in range(max(0, math.floor((y1 - by1) / CELL)), min(rows, math.ceil((y1 - by0) / CELL))):
            for column in range(max(0, math.floor((bx0 - x0) / CELL)), min(columns, math.ceil((bx1 - x0) / CELL))):
                cells[row * columns + column].append((x, y, r))
    return columns, rows, cells


def contains(found, x, y):
    x0, y0, x1, y1 = RECT
    if not (x0 < x < x1 and y0 < y < y1):
        return False
    return any(f32(r) * f32(r) > (f32(x) - f32(cx)) * (f32(x) - f32(cx)) + (f32(y) - f32(cy)) * (f32(y) - f32(cy))
               for cx, cy, r in found if r > 0)


def cells_crossed(columns, rows, start, delta):
    """The cells the ray start + t delta (t >= 0) crosses, in order."""
    x0, y0, x1, y1 = RECT
    length = math.hypot(*delta)
    d = (delta[0] / length, delta[1] / length)
    enter, leave = 0.0, INF
    for p, v, lo, hi in ((start[0], d[0], x0, x1), (start[1], d[1], y0, y1)):
        if v == 0:
            if not lo <= p <= hi:
                return []
            continue
        a, b = sorted(((lo - p) / v, (hi - p) / v))
        enter, leave = max(enter, a), min(leave, b)
    if enter > leave:
        return []
    # Cells by the midpoints between the crossings of the grid lines along the ray.
    ts = {enter, leave}
    for k in range(columns + 1):
        if d[0]:
            ts.add((x0 + k * CELL - start[0]) / d[0])
    for k in range(rows + 1):
        if d[1]:
            ts.add((y1 - k * CELL - start[1]) / d[1])
    ts = sorted(t for t in ts if enter <= t <= leave)
    order = []
    for a, b in zip(ts, ts[1:]):
        m = (a + b) / 2
        x, y = start[0] + m * d[0], start[1] + m * d[1]
        cell = (min(rows - 1, int((y1 - y) // CELL)), min(columns - 1, int((x - x0) // CELL)))
        if not order or order[-1] != cell:
            order.append(cell)
    if not order:   # a ray that only touches the grid
        x, y = start[0] + enter * d[0], start[1] + enter * d[1]
        order.append((min(rows - 1, int((y1 - y) // CELL)), min(columns - 1, int((x - x0) // CELL))))
    return order


def sweep(grid, start, delta, radius):
    """(fraction, centre, radius) by the client's rule, its arithmetic in f32."""
    columns, rows, cells = grid
    none = (INF, (INF, INF), 0.0)
    if delta == (0.0, 0.0):
        return none
    sx, sy, dx, dy, big_r = f32(start[0]), f32(start[1]), f32(delta[0]), f32(delta[1]), f32(radius)
    dd = dx * dx + dy * dy
    for row, column in cells_crossed(columns, rows, start, delta):
        best = none
        for cx, cy, r in cells[row * columns + column]:
            ox, oy = sx - f32(cx), sy - f32(cy)
            t = ox * dx + oy * dy
            if t >= 0:
                continue
            u = big_r + f32(r)
            oo = ox * ox + oy * oy
            if oo < u * u:
                return 0.0, (cx, cy), r
            disc = t * t - dd * (oo - u * u)
            s = (-t - numpy.sqrt(disc)) / dd if disc > 0 else INF
            if s >= 0 and s < best[0]:
                best = (float(s), (cx, cy), r)
        if best[0] < INF:
            return best
    return none


def queries(rng):
    x0, y0, x1, y1 = RECT
    found = []
    for i in range(QUERIES):
        if i % 50 == 0:   # on the map's edge
            x, y = (x0, rng.uniform(y0, y1)) if i % 100 else (rng.uniform(x0, x1), y1)
        else:
            x, y = rng.uniform(x0 - 200, x1 + 200), rng.uniform(y0 - 200, y1 + 200)
        angle, length = rng.uniform(0, 2 * math.pi), rng.uniform(10, 3000)
        delta = (0.0, 0.0) if i % 97 == 0 else (length * math.cos(angle), length * math.sin(angle))
        found.append(tuple(float(f32(v)) for v in (x, y, *delta, rng.uniform(0, 120))))
    return found


def main():
    arguments = run_arguments(sys.argv, __doc__)
    if arguments is None:
        return 2
    launcher, exe = arguments
    rng = random.Random(SEED)
    print(f"seed {SEED:#x}")
    found, asked = circles(rng), queries(rng)
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "circles.bin"), "wb") as f:
            f.write(struct.pack("<4fI", *RECT, len(found)) + b"".join(struct.pack("<3f", *c) for c in found))
        with open(os.path.join(folder, "queries.bin"), "wb") as f:
            f.write(struct.pack("<I", len(asked)) + b"".join(struct.pack("<5f", *q) for q in asked))
        if not check(run_writer(launcher, exe, "PathForPython.*Obstacles", "OV_PATH_DIR", folder),
                     "the obstacle writer failed"):
            return summary("obstacles")
        with open(os.path.join(folder, "obstacle_results.bin"), "rb") as f:
            results = f.read()
    if not check(len(results) == 17 * len(asked), "results of every query"):
        return summary("obstacles")
    grid = build(found)
    inside = hits = 0
    for i, (x, y, dx, dy, radius) in enumerate(asked):
        got_in, fraction, cx, cy, hit = struct.unpack_from("<B4f", results, 17 * i)
        where = f"query {i} ({x}, {y}) by ({dx}, {dy}) radius {radius}"
        want_in = contains(found, x, y)
        inside += want_in
        check(bool(got_in) == want_in, f"{where}: inside {bool(got_in)}, brute force {want_in}")
        want = sweep(grid, (x, y), (dx, dy), radius)
        if want[0] == INF:
            check(fraction == INF and (cx, cy, hit) == (INF, INF, 0.0), f"{where}: {fraction} at ({cx}, {cy}), free")
            continue
        hits += 1
        check(abs(fraction - want[0]) <= SLACK * max(1.0, want[0]) and (cx, cy, hit) == (*want[1], want[2]),
              f"{where}: {fraction} at ({cx}, {cy}) radius {hit}, brute force {want}")
    print(f"{len(found)} circles, {len(asked)} queries: {inside} points inside, {hits} sweeps with a contact")
    return summary("obstacles")


if __name__ == "__main__":
    sys.exit(main())
