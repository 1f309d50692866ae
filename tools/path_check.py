#!/usr/bin/env python3
"""Checks the client's point location and routes against shapely on the generated path maps
(tools/content/pathmaps.py): for 10,000 seeded points per path map, the trapezoid the exact
location returns covers the point and it is found exactly when the free space covers it; the
buffered location finds a trapezoid exactly when the point is within 50 units of the free space
(points within 0.5 of that distance excepted) and the point a location moves lies on the
trapezoid it names.

Routes: for 2,000 seeded pairs of points in the free space (start and goal each on a path map
chosen at random), MapFindPath's way points are checked: every leg lies in its plane's free space
(within 1e-3), the plane changes only on the portal, the last point is the goal, a route exists
exactly when a breadth-first walk over the trapezoids' adjacency reaches the goal's trapezoid,
a second search gives the same, the walking distance is the same both ways, and no route is
longer than 1.5 times the shortest one (over the visibility graph of the free space's vertices,
each path map's own, with the portal's ends joining the planes).

An agent's track (--agent): the agent model's test program sends an agent round a pillar of the
generated map along the way points of MapFindPath; every leg of its track lies in the free space
and the track ends at the goal.

  path_check.py --run [LAUNCHER] EXE    EXE: the test program with the PathForPython writer tests
  path_check.py --agent [LAUNCHER] EXE  EXE: the agent model's test program (AgPathWalk writer)
"""
import itertools
import os
import random
import struct
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))

from shapely import wkt  # noqa: E402
from shapely.geometry import LineString, Point, Polygon  # noqa: E402
from shapely.prepared import prep  # noqa: E402
import numpy  # noqa: E402
from scipy.sparse import csgraph  # noqa: E402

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


ROUTE_SEED = 0x726f7574
ROUTE_PAIRS = 2000
ROUTE_SLACK = 1e-3
PORTAL_SLACK = 0.01
DETOUR_BOUND = 1.5
ROUTE_LIMIT = 100000.0


class FreeSpace:
    """The path maps as the generator built them: free space, trapezoids with their adjacency, and
    the portal between the ground and the deck."""

    def __init__(self, areas):
        self.areas = areas
        self.covers = [prep(a.buffer(ROUTE_SLACK)) for a in areas]
        self.trapezoids = []  # (plane, polygon)
        self.links = {}
        base = 0
        for plane, rings in enumerate(pathmaps.PATH_MAPS):
            g, _, slab_traps = pathmaps.build(rings)
            links = pathmaps.neighbours(g, slab_traps)
            for t, values in enumerate(g.trapezoids):
                self.trapezoids.append((plane, trapezoid(values)))
                self.links[base + t] = [base + n for pair in links[t] for n in pair if n != pathmaps.NONE]
            base += len(g.trapezoids)
        # The portal: trapezoid sides on its line from y 400 to 1600 face the other plane's.
        portal_sides = [i for i, (plane, poly) in enumerate(self.trapezoids) if self.on_portal(poly)]
        for i in portal_sides:
            for j in portal_sides:
                a, b = self.trapezoids[i], self.trapezoids[j]
                if a[0] != b[0] and a[1].intersection(b[1]).length > 0:
                    self.links[i].append(j)
        span = [p for i in portal_sides if self.trapezoids[i][0] == 0 for p in self.trapezoids[i][1].exterior.coords
                if p[0] == pathmaps.PORTAL_X]
        self.portal = LineString([(pathmaps.PORTAL_X, min(y for _, y in span)),
                                  (pathmaps.PORTAL_X, max(y for _, y in span))])
        self.graph_nodes = [(x, y, plane) for plane, area in enumerate(areas)
                            for ring in [area.exterior] + list(area.interiors) for x, y in ring.coords[:-1]]
        for x, y in self.portal.coords:
            self.graph_nodes += [(x, y, 0), (x, y, 1)]

    @staticmethod
    def on_portal(poly):
        x0, y0, x1, y1 = poly.bounds
        return (x1 == pathmaps.PORTAL_X or x0 == pathmaps.PORTAL_X) and y0 >= 400 and y1 <= 1600

    def trapezoid_of(self, x, y, plane):
        p = Point(x, y)
        for i, (tp, poly) in enumerate(self.trapezoids):
            if tp == plane and poly.covers(p):
                return i
        return None

    def reachable(self, a, b):
        start, goal = self.trapezoid_of(*a), self.trapezoid_of(*b)
        seen, frontier = {start}, [start]
        while frontier:
            frontier = [n for t in frontier for n in self.links[t] if n not in seen and not seen.add(n)]
        return goal in seen

    def visible(self, a, b):
        """The straight way from a to b, each with its plane, over the free space (across the
        portal when the planes differ)."""
        if a[:2] == b[:2]:
            return a[2] == b[2] or Point(a[:2]).distance(self.portal) < PORTAL_SLACK
        line = LineString([a[:2], b[:2]])
        if a[2] == b[2]:
            return self.covers[a[2]].covers(line)
        crossing = line.intersection(LineString([(pathmaps.PORTAL_X, -1e6), (pathmaps.PORTAL_X, 1e6)]))
        if crossing.is_empty or crossing.geom_type != "Point" or crossing.distance(self.portal) > ROUTE_SLACK:
            return False
        c = (crossing.x, crossing.y)
        return all(self.covers[p[2]].covers(LineString([p[:2], c])) if p[:2] != c else True for p in (a, b))

    def static_graph(self):
        n = len(self.graph_nodes)
        weights = numpy.zeros((n + 2, n + 2))
        for i, j in itertools.combinations(range(n), 2):
            a, b = self.graph_nodes[i], self.graph_nodes[j]
            if self.visible(a, b):
                weights[i, j] = weights[j, i] = max(numpy.hypot(a[0] - b[0], a[1] - b[1]), 1e-9)
        return weights

    def optimum(self, weights, a, b):
        n = len(self.graph_nodes)
        w = weights.copy()
        for end, p in ((n, a), (n + 1, b)):
            for i, q in enumerate(self.graph_nodes):
                if self.visible(p, q):
                    w[end, i] = w[i, end] = max(numpy.hypot(p[0] - q[0], p[1] - q[1]), 1e-9)
        if self.visible(a, b):
            w[n, n + 1] = w[n + 1, n] = max(numpy.hypot(a[0] - b[0], a[1] - b[1]), 1e-9)
        return csgraph.dijkstra(w, directed=False, indices=n)[n + 1]


def route_pairs(space):
    rng = random.Random(ROUTE_SEED)
    print(f"route seed {ROUTE_SEED:#x}")

    def inside(plane):
        area = space.areas[plane]
        x0, y0, x1, y1 = area.bounds
        while True:
            x, y = f32(rng.uniform(x0, x1)), f32(rng.uniform(y0, y1))
            p = Point(x, y)
            if area.covers(p) and area.boundary.distance(p) > 1.0:
                return (x, y, plane)

    planes = range(len(space.areas))
    return [(inside(rng.choice(planes)), inside(rng.choice(planes))) for _ in range(ROUTE_PAIRS)]


def judge_routes(space, pairs, results):
    weights = space.static_graph()
    at, worst, routes = 0, 0.0, 0
    for a, b in pairs:
        (count,) = struct.unpack_from("<I", results, at)
        at += 4
        way = [struct.unpack_from("<2fI", results, at + 12 * k) for k in range(count)]
        at += 12 * count
        same, forth, back = struct.unpack_from("<I2f", results, at)
        at += 12
        where = f"route {a} -> {b}"
        check(bool(count) == space.reachable(a, b), f"{where}: {count} way points, reachable {space.reachable(a, b)}")
        check(same == 1, f"{where}: a second search answered differently")
        check(forth == back, f"{where}: distance {forth} there, {back} back")
        if not count:
            continue
        routes += 1
        check(way[-1] == b, f"{where}: ends at {way[-1]}")
        length, previous = 0.0, a
        for p in way:
            if p[2] != previous[2]:
                check(Point(p[:2]).distance(space.portal) <= PORTAL_SLACK, f"{where}: plane changes at {p} off the portal")
            leg = LineString([previous[:2], p[:2]]) if previous[:2] != p[:2] else Point(p[:2])
            check(space.covers[previous[2]].covers(leg), f"{where}: leg {previous} -> {p} leaves the free space")
            length += numpy.hypot(p[0] - previous[0], p[1] - previous[1])
            previous = p
        best = space.optimum(weights, a, b)
        ratio = length / best if best > 0 else 1.0
        worst = max(worst, ratio)
        check(ratio <= DETOUR_BOUND, f"{where}: {length:.3f} long, the shortest way {best:.3f}")
        # The distance walks the route from the pair's first point by its own order: also bounded.
        check(forth <= DETOUR_BOUND * best * 1.01 + 1.0, f"{where}: distance {forth}, the shortest way {best:.3f}")
    print(f"{routes} routes of {len(pairs)} pairs; worst ratio to the shortest way {worst:.4f}")


def run_routes(launcher, exe, areas):
    space = FreeSpace(areas)
    pairs = route_pairs(space)
    with tempfile.TemporaryDirectory() as folder:
        pathmaps.write(folder)
        with open(os.path.join(folder, "routes.bin"), "wb") as f:
            f.write(struct.pack("<I", len(pairs)))
            for a, b in pairs:
                f.write(struct.pack("<2fI2fI", *a, *b))
        if not check(run_writer(launcher, exe, "PathForPython.*Routes", "OV_PATH_DIR", folder),
                     "the route writer failed"):
            return
        with open(os.path.join(folder, "route_results.bin"), "rb") as f:
            results = f.read()
    judge_routes(space, pairs, results)


TRACK_GOAL = (1700.0, 1300.0, 0)


def run_agent(launcher, exe):
    space = FreeSpace([wkt.loads(text) for text in pathmaps.polygons()])
    with tempfile.TemporaryDirectory() as folder:
        if not check(run_writer(launcher, exe, "AgPathWalk.DISABLED_TrackForPython", "OV_PATH_DIR", folder),
                     "the agent track writer failed"):
            return
        with open(os.path.join(folder, "track.bin"), "rb") as f:
            data = f.read()
    (count,) = struct.unpack_from("<I", data)
    track = [struct.unpack_from("<2fI", data, 4 + 12 * k) for k in range(count)]
    check(count > 1 and track[-1] == TRACK_GOAL, f"the track ends at {track[-1] if track else None}")
    for a, b in zip(track, track[1:]):
        leg = LineString([a[:2], b[:2]]) if a[:2] != b[:2] else Point(a[:2])
        check(space.covers[a[2]].covers(leg), f"track leg {a} -> {b} leaves the free space")
    print(f"agent track of {count} points")


def run(launcher, exe):
    areas = [wkt.loads(text) for text in pathmaps.polygons()]
    queries = points(areas)
    with tempfile.TemporaryDirectory() as folder:
        pathmaps.write(folder)
        with open(os.path.join(folder, "points.bin"), "wb") as f:
            f.write(struct.pack("<I", len(queries)))
            for x, y, plane in queries:
                f.write(struct.pack("<2fI", x, y, plane))
        if not check(run_writer(launcher, exe, "PathForPython.*Locate", "OV_PATH_DIR", folder), "the test program failed"):
            return
        with open(os.path.join(folder, "results.bin"), "rb") as f:
            results = f.read()
    if not check(len(results) == len(queries) * (2 * RECORD.size + 12), "results of every point"):
        return
    counts = judge(areas, queries, results)
    check(counts["exact"] > len(queries) // 3, "a good share of the points lies on the free space")
    run_routes(launcher, exe, areas)


def main():
    agent = len(sys.argv) > 1 and sys.argv[1] == "--agent"
    arguments = run_arguments(["", "--run"] + sys.argv[2:] if agent else sys.argv, __doc__)
    if arguments is None:
        return 2
    (run_agent if agent else run)(*arguments)
    return summary("path location")


if __name__ == "__main__":
    sys.exit(main())
