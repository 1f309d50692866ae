#!/usr/bin/env python3
"""Checks the client's point location against shapely on the generated path maps
(tools/content/pathmaps.py): for 10,000 seeded points per path map, the trapezoid the exact
location returns covers the point and it is found exactly when the free space covers it; the
buffered location finds a trapezoid exactly when the point is within 50 units of the free space
(points within 0.5 of that distance excepted) and the point a location moves lies on the
trapezoid it names.

  path_check.py --run [LAUNCHER] EXE    EXE: the test program with the PathForPython writer test
"""
import os
import random
import struct
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))

from shapely import wkt  # noqa: E402
from shapely.geometry import Point, Polygon  # noqa: E402

import pathmaps  # noqa: E402
from check_util import check, run_arguments, run_writer, summary  # noqa: E402

SEED = 0x70617468
POINTS_PER_MAP = 10000
BUFFER = 50.0
EDGE_SLACK = 1e-3   # points this close to the free space's outline are not judged exactly
BUFFER_SLACK = 0.5
RECORD = struct.Struct("<I6f")


def trapezoid(values):
    top, bottom, txl, txr, bxl, bxr = values
    return Polygon([(bxl, bottom), (bxr, bottom), (txr, top), (txl, top)])


def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


def points(areas):
    rng = random.Random(SEED)
    print(f"seed {SEED:#x}")
    found = []
    for plane, area in enumerate(areas):
        x0, y0, x1, y1 = area.bounds
        for _ in range(POINTS_PER_MAP):
            found.append((f32(rng.uniform(x0 - 100, x1 + 100)), f32(rng.uniform(y0 - 100, y1 + 100)), plane))
    return found


def judge(areas, queries, results):
    at, counts = 0, {"exact": 0, "buffered": 0}
    for x, y, plane in queries:
        exact = RECORD.unpack_from(results, at)
        buffered = RECORD.unpack_from(results, at + RECORD.size)
        located, lx, ly = struct.unpack_from("<I2f", results, at + 2 * RECORD.size)
        at += 2 * RECORD.size + 12
        p, area = Point(x, y), areas[plane]
        where = f"({x:.3f}, {y:.3f}) on plane {plane}"
        distance = area.distance(p)
        on_outline = area.exterior.distance(p) < EDGE_SLACK or any(r.distance(p) < EDGE_SLACK for r in area.interiors)
        if exact[0]:
            counts["exact"] += 1
            check(trapezoid(exact[1:]).buffer(EDGE_SLACK).covers(p), f"{where}: its trapezoid {exact[0] - 1} misses it")
        if not on_outline:
            check(bool(exact[0]) == area.covers(p), f"{where}: found {bool(exact[0])}, covered {area.covers(p)}")
        if abs(distance - BUFFER) >= BUFFER_SLACK:
            check(bool(buffered[0]) == (distance <= BUFFER),
                  f"{where}: buffered found {bool(buffered[0])} at distance {distance:.3f}")
        if buffered[0]:
            counts["buffered"] += 1
            check(trapezoid(buffered[1:]).distance(p) < BUFFER + BUFFER_SLACK,
                  f"{where}: buffered trapezoid {buffered[0] - 1} is far")
        if located:
            held = trapezoid((exact if exact[0] else buffered)[1:])
            check(located == (exact[0] or buffered[0]), f"{where}: located on {located - 1}")
            check(held.buffer(EDGE_SLACK).covers(Point(lx, ly)), f"{where}: moved to ({lx}, {ly}) off its trapezoid")
            if exact[0]:
                check((lx, ly) == (x, y), f"{where}: an exact point moved")
        else:
            check(not exact[0] and not buffered[0], f"{where}: found but not located")
    print(f"found {counts['exact']} exactly, {counts['buffered']} buffered of {len(queries)}")
    return counts


def run(launcher, exe):
    areas = [wkt.loads(text) for text in pathmaps.polygons()]
    queries = points(areas)
    with tempfile.TemporaryDirectory() as folder:
        pathmaps.write(folder)
        with open(os.path.join(folder, "points.bin"), "wb") as f:
            f.write(struct.pack("<I", len(queries)))
            for x, y, plane in queries:
                f.write(struct.pack("<2fI", x, y, plane))
        if not check(run_writer(launcher, exe, "PathForPython.*", "OV_PATH_DIR", folder), "the test program failed"):
            return
        with open(os.path.join(folder, "results.bin"), "rb") as f:
            results = f.read()
    if not check(len(results) == len(queries) * (2 * RECORD.size + 12), "results of every point"):
        return
    counts = judge(areas, queries, results)
    check(counts["exact"] > len(queries) // 3, "a good share of the points lies on the free space")


def main():
    arguments = run_arguments(sys.argv, __doc__)
    if arguments is None:
        return 2
    run(*arguments)
    return summary("path location")


if __name__ == "__main__":
    sys.exit(main())
