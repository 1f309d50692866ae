#!/usr/bin/env python3
"""Bloated "Path" section bodies written directly, for the checks of the client's path data, with
the free space of each path map as WKT. Each path map's free space is cut into horizontal slabs at
every vertex y; a slab's trapezoids lie between pairs of the edges crossing it. The query graph
is a balanced tree of vertex nodes over the slab boundaries, each slab a balanced tree of segment
nodes over its edges (right of an upward edge is greater x).

The maps: rooms with pillars joined by a corridor, one room with a diagonal wall, and a door to
the field north of them, on the ground (path map 0), and a bridge deck (path map 1, prop 12)
beside the east room, joined to the ground by a pair of portals on the side they share.

  pathmaps.py --out DIR     writes DIR/map.path (the body) and DIR/map.path.wkt (one line per path map)
  pathmaps.py --bench DIR   writes DIR/bench.path, a ground of 20 x 20 jittered pillars (squares and
                            diamonds) in a 20,000-unit room, and DIR/bench.segments, its edges
                            (u32 count, then f32 x0, y0, x1, y1 each), and DIR/bench.mesh, its
                            free space triangulated (u32 vertex count, f32 x, y each; u32 triangle
                            count, u32 three vertices counter-clockwise and three neighbours across
                            the edges from each vertex to the next, 0xFFFFFFFF for a wall)
As a module: body() -> bytes, polygons() -> [shapely-free WKT text per path map].
"""
import argparse
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from files import write_if_changed  # noqa: E402

NONE = 0xFFFFFFFF
WALL = 0xFFFF
VERTEX, LEAF = 0x40000000, 0x80000000
SIGNATURE, VERSION, BUILD = 0xEEFE704C, 12, 1

# Rings of free space: the first the outline (counter-clockwise), the rest holes. The ground's
# outline is the room's, with a door in its north wall (x 200 to 600) onto a field that covers the
# rest of the generated map (its terrain is 24,576 by 18,432 units), where the game's characters
# stand and walk.
FIELD = (2400, 24576, 18432)   # bottom y, right x, top y
WEST_ROOM = [(0, 0), (2000, 0), (2000, 900), (2600, 900), (2600, 0), (4400, 0), (4400, 2000), (3200, 2000),
             (2600, 1300), (2000, 1300), (2000, 2000), (600, 2000), (600, FIELD[0]), (FIELD[1], FIELD[0]),
             (FIELD[1], FIELD[2]), (0, FIELD[2]), (0, FIELD[0]), (200, FIELD[0]), (200, 2000), (0, 2000)]
ROOMS = (0, 0, 5400, FIELD[0] + 600)   # where the routes' checks take their points
PILLARS = [[(400, 400), (400, 700), (700, 700), (700, 400)],
           [(1200, 1100), (1200, 1500), (1500, 1500), (1500, 1100)],
           [(3000, 300), (3000, 500), (3300, 500), (3300, 300)]]
DECK = [[(4400, 400), (5400, 400), (5400, 1600), (4400, 1600)]]
PATH_MAPS = [[WEST_ROOM] + PILLARS, DECK]
PROPS = [0, 12]    # entry 0 is the ground's and ignored; the deck is the Props section's bridge
PORTAL_X = 4400.0  # the ground's east wall and the deck's west side, from y 400 to 1600
PORTAL_TAG = 1


def edges(rings):
    """Non-horizontal edges as (lower point, upper point)."""
    found = []
    for ring in rings:
        for a, b in zip(ring, ring[1:] + ring[:1]):
            if a[1] != b[1]:
                found.append((a, b) if a[1] < b[1] else (b, a))
    return found


def x_at(edge, y):
    (x0, y0), (x1, y1) = edge
    return x0 + (x1 - x0) * (y - y0) / (y1 - y0)


class Graph:
    """The records of one path map as they are written."""

    def __init__(self):
        self.points, self.point_index = [], {}
        self.segments, self.vertices, self.leaves, self.trapezoids = [], [], [], []

    def point(self, p):
        if p not in self.point_index:
            self.point_index[p] = len(self.points)
            self.points.append(p)
        return self.point_index[p]

    def leaf(self, trapezoid):
        self.leaves.append(trapezoid)
        return LEAF | len(self.leaves) - 1

    def slab_tree(self, slab_edges, regions, lo, hi):
        """Regions lo..hi of a slab, split at the edges between them."""
        if lo == hi:
            return regions[lo]
        mid = (lo + hi) // 2
        node = len(self.segments)
        self.segments.append(None)
        a, b = slab_edges[mid]
        self.segments[node] = (self.point(a), self.point(b), self.slab_tree(slab_edges, regions, mid + 1, hi),
                               self.slab_tree(slab_edges, regions, lo, mid))
        return node

    def boundary_tree(self, boundaries, slabs, lo, hi):
        """Slab regions lo..hi (0 below every boundary), split at the boundary vertices."""
        if lo == hi:
            return slabs[lo]
        mid = (lo + hi) // 2
        node = len(self.vertices)
        self.vertices.append(None)
        self.vertices[node] = (self.point(boundaries[mid]), self.boundary_tree(boundaries, slabs, mid + 1, hi),
                               self.boundary_tree(boundaries, slabs, lo, mid))
        return VERTEX | node


def build(rings):
    """(graph, trapezoids as (top y, bottom y, top x left, top x right, bottom x left, bottom x right))."""
    g = Graph()
    all_edges = edges(rings)
    ys = sorted({p[1] for ring in rings for p in ring})
    # The boundary vertex of each y: its leftmost point, so ties at the same y go by x.
    boundaries = [min(p for ring in rings for p in ring if p[1] == y) for y in ys]
    slab_roots = [NONE]
    slab_traps = []
    for bottom, top in zip(ys, ys[1:]):
        mid = (bottom + top) / 2
        crossing = sorted((e for e in all_edges if e[0][1] <= bottom and e[1][1] >= top), key=lambda e: x_at(e, mid))
        regions = [NONE]
        here = []
        for i in range(len(crossing) - 1):
            if i % 2 == 0:
                left, right = crossing[i], crossing[i + 1]
                t = len(g.trapezoids)
                g.trapezoids.append((top, bottom, x_at(left, top), x_at(right, top), x_at(left, bottom),
                                     x_at(right, bottom)))
                here.append(t)
                regions.append(g.leaf(t))
            else:
                regions.append(NONE)
        regions.append(NONE)
        slab_traps.append(here)
        slab_roots.append(("slab", crossing, regions))
    slab_roots.append(NONE)
    # Slab subtrees first, so the vertex tree refers to them.
    resolved = [r if r == NONE else g.slab_tree(r[1], r[2], 0, len(r[2]) - 1) for r in slab_roots]
    root = g.boundary_tree(boundaries, resolved, 0, len(resolved) - 1)
    return g, root, slab_traps


def neighbours(g, slab_traps):
    """above[2], below[2] of every trapezoid: the overlapping ones across its top and bottom."""
    above = {t: [] for t in range(len(g.trapezoids))}
    below = {t: [] for t in range(len(g.trapezoids))}
    for lower, upper in zip(slab_traps, slab_traps[1:]):
        for a in lower:
            for b in upper:
                ta, tb = g.trapezoids[a], g.trapezoids[b]
                if min(ta[3], tb[5]) > max(ta[2], tb[4]):
                    above[a].append(b)
                    below[b].append(a)
    pad = lambda items: (items + [NONE, NONE])[:2]  # noqa: E731
    return {t: (pad(above[t]), pad(below[t])) for t in above}


def chunk(tag, payload):
    return struct.pack("<BI", tag, len(payload)) + payload


def path_map(rings, side):
    """The ten sub-chunks of one path map; `side` 'right' or 'left' names which trapezoid sides on
    PORTAL_X join the other map (through portal 0)."""
    g, root, slab_traps = build(rings)
    near = lambda t: g.trapezoids[t][3 if side == "right" else 2] == PORTAL_X  # noqa: E731
    run = [t for t in range(len(g.trapezoids)) if near(t) and g.trapezoids[t][1] >= 400 and g.trapezoids[t][0] <= 1600]
    links = neighbours(g, slab_traps)
    traps = b""
    for t, (top, bottom, txl, txr, bxl, bxr) in enumerate(g.trapezoids):
        (a0, a1), (b0, b1) = links[t]
        left = 0 if side == "left" and t in run else WALL
        right = 0 if side == "right" and t in run else WALL
        traps += struct.pack("<4I2H6f", a0, a1, b0, b1, left, right, top, bottom, txl, txr, bxl, bxr)
    other = 1 if side == "right" else 0
    portals = struct.pack("<4HB", len(run), 0, other, PORTAL_TAG, 0)
    counts = struct.pack("<8I", 0, len(g.points), len(g.trapezoids), len(g.segments), len(g.vertices), len(g.leaves),
                         1, len(run))
    root_kind = 1 if root & VERTEX else 2 if root & LEAF else 0
    out = chunk(0, counts) + chunk(11, b"")
    out += chunk(1, b"".join(struct.pack("<2f", *p) for p in g.points))
    out += chunk(2, traps) + chunk(3, bytes([root_kind]))
    out += chunk(4, b"".join(struct.pack("<4I", *s) for s in g.segments))
    out += chunk(5, b"".join(struct.pack("<3I", *v) for v in g.vertices))
    out += chunk(6, b"".join(struct.pack("<I", t) for t in g.leaves))
    out += chunk(10, b"".join(struct.pack("<I", t) for t in run))
    out += chunk(9, portals)
    return out


def body(stored=0, mismatch=0, path_maps=None):
    """The bloated section: seeds, the path maps, the prop table, an empty obstacle grid."""
    out = struct.pack("<3I", SIGNATURE, VERSION, BUILD)
    out += chunk(7, struct.pack("<H2f", 1, 0.0, 0.0))
    if path_maps is None:
        path_maps = [path_map(PATH_MAPS[0], "right"), path_map(PATH_MAPS[1], "left")]
    out += chunk(8, struct.pack("<I", len(path_maps)) + b"".join(path_maps))
    props = PROPS[:len(path_maps)]
    out += chunk(12, struct.pack("<H", len(props)) + b"".join(struct.pack("<H", p) for p in props))
    out += chunk(13, struct.pack("<3H", 0, 0, 0))
    out += chunk(14, struct.pack("<IB", stored, mismatch))
    return out + chunk(255, b"")


def polygons():
    """The free space of each path map as a WKT polygon."""
    def ring(points):
        return "(" + ", ".join(f"{x} {y}" for x, y in points + points[:1]) + ")"
    return ["POLYGON (" + ", ".join(ring(r) for r in rings) + ")" for rings in PATH_MAPS]


def write(folder):
    """The generated map's Path body beside it, map.path, and its free space, map.path.wkt."""
    os.makedirs(folder, exist_ok=True)
    write_if_changed(os.path.join(folder, "map.path"), body())
    write_if_changed(os.path.join(folder, "map.path.wkt"), ("\n".join(polygons()) + "\n").encode())


def bench_rings():
    """A 20,000-unit room with 20 x 20 pillars at seeded offsets, every third a diamond."""
    from rng import Rng
    r = Rng("pathmaps bench")
    rings = [[(0, 0), (20000, 0), (20000, 20000), (0, 20000)]]
    for row in range(20):
        for column in range(20):
            cx = 500 + 1000 * column + r.between(-200, 200)
            cy = 500 + 1000 * row + r.between(-200, 200)
            h = r.between(100, 250)
            if (row + column) % 3 == 0:
                rings.append([(cx, cy - h), (cx - h, cy), (cx, cy + h), (cx + h, cy)])
            else:
                rings.append([(cx - h, cy - h), (cx - h, cy + h), (cx + h, cy + h), (cx + h, cy - h)])
    return rings


def write_bench(folder):
    os.makedirs(folder, exist_ok=True)
    rings = bench_rings()
    with open(os.path.join(folder, "bench.path"), "wb") as f:
        f.write(body(path_maps=[path_map(rings, "none")]))
    segments = [(a, b) for ring in rings for a, b in zip(ring, ring[1:] + ring[:1])]
    with open(os.path.join(folder, "bench.segments"), "wb") as f:
        f.write(struct.pack("<I", len(segments)) + b"".join(struct.pack("<4f", *a, *b) for a, b in segments))
    points, triangles = free_triangles(rings)
    with open(os.path.join(folder, "bench.mesh"), "wb") as f:
        f.write(struct.pack("<I", len(points)) + b"".join(struct.pack("<2f", *p) for p in points))
        f.write(struct.pack("<I", len(triangles)) + b"".join(struct.pack("<6I", *t) for t in triangles))


def free_triangles(rings):
    """A conforming Delaunay triangulation of the free space: the boundary's segments split at
    their midpoints until each is an edge of the triangulation; the triangles inside kept."""
    import numpy
    from scipy.spatial import Delaunay
    from shapely.geometry import Point, Polygon
    area = Polygon(rings[0], rings[1:])
    segments = [(a, b) for ring in rings for a, b in zip(ring, ring[1:] + ring[:1])]
    while True:
        points = sorted({p for segment in segments for p in segment})
        index = {p: i for i, p in enumerate(points)}
        mesh = Delaunay(numpy.array(points, dtype=float))
        edges = {frozenset((int(t[i]), int(t[(i + 1) % 3]))) for t in mesh.simplices for i in range(3)}
        missing = [seg for seg in segments if frozenset((index[seg[0]], index[seg[1]])) not in edges]
        if not missing:
            break
        for a, b in missing:
            segments.remove((a, b))
            m = ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2)
            segments += [(a, m), (m, b)]
    kept = []
    for t in mesh.simplices:
        corners = [points[int(i)] for i in t]
        centre = Point(sum(c[0] for c in corners) / 3, sum(c[1] for c in corners) / 3)
        if area.contains(centre):
            (ax, ay), (bx, by), (cx, cy) = corners
            kept.append([int(i) for i in (t if (bx - ax) * (cy - ay) - (by - ay) * (cx - ax) > 0 else t[::-1])])
    by_edge = {}
    for n, t in enumerate(kept):
        for i in range(3):
            by_edge.setdefault(frozenset((t[i], t[(i + 1) % 3])), []).append(n)
    triangles = []
    for n, t in enumerate(kept):
        across = [[m for m in by_edge[frozenset((t[i], t[(i + 1) % 3]))] if m != n] for i in range(3)]
        triangles.append(t + [a[0] if a else NONE for a in across])
    return points, triangles


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out")
    parser.add_argument("--bench")
    args = parser.parse_args()
    if args.out:
        write(args.out)
    if args.bench:
        write_bench(args.bench)


if __name__ == "__main__":
    main()
