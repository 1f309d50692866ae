#!/usr/bin/python3
"""Mesh welding and reduction against plain O(n²) recomputation: 200 seeded meshes (tubes with a
texture seam, open ends, a fin that uses one directed edge twice, a repeated face, locked
vertices) go to the test program. Welding, both neighbour arrays, the groups and the result are
recomputed here and must match exactly. Each reduced mesh (an error bound and a triangle
target) must name only input vertices, have no face with two equal vertices and no more faces
than the input, keep every locked vertex in use, leave no seam open (every open edge by welded
position lies between points of the input's open edges), and have stopped for the right reason.

  mesh_check.py --run LAUNCHER TEST_EXE
"""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import check, exchange, run_arguments, summary  # noqa: E402

SEED = 7411
MESHES = 200
TOLERANCE = np.float32(0.1)
F = np.float32
POSITION, TEX0 = 0x1, 0x100


def make_mesh(rng):
    """Vertices (x, y, z, u, v), indices, locked vertices, the fin's apex."""
    cols = int(rng.integers(5, 12))
    rings = int(rng.integers(2, 7))
    radius = rng.uniform(1.5, 3)
    grid = {}
    verts = []
    for r in range(rings):
        for c in range(cols + 1):
            # Column `cols` is the seam: the positions of column 0 (within the tolerance), u = 1.
            angle = 2 * math.pi * (c % cols) / cols
            bump = radius * (1 + 0.15 * math.sin(3 * angle + r))
            jitter = rng.uniform(-0.03, 0.03, size=3) if c == cols else np.zeros(3)
            x, y, z = bump * math.cos(angle) + jitter[0], bump * math.sin(angle) + jitter[1], r * 1.2 + jitter[2]
            grid[r, c] = len(verts)
            verts.append([x, y, z, c / cols, r / rings])
    faces = []
    for r in range(rings - 1):
        for c in range(cols):
            a, b, d, e = grid[r, c], grid[r, c + 1], grid[r + 1, c], grid[r + 1, c + 1]
            faces += [(a, b, e), (a, e, d)]
    # A fin on one face's first edge: the directed edge is used twice.
    a, b, _ = faces[int(rng.integers(len(faces)))]
    fin = len(verts)
    verts.append([verts[a][0] * 1.5, verts[a][1] * 1.5, verts[a][2] + 0.5, 0.5, 0.5])
    faces.append((a, b, fin))
    if rng.integers(3) == 0:
        faces.append(faces[int(rng.integers(len(faces)))])  # a repeated face
    if rng.integers(3) == 0:
        verts.append(list(verts[0]))  # a coincident vertex, unused
    # Vertex numbers in a random order, so that founders are not always the first column.
    order = rng.permutation(len(verts))
    number = {int(old): new for new, old in enumerate(order)}
    verts = [verts[int(old)] for old in order]
    indices = [number[v] for f in faces for v in f]
    locked = sorted({int(v) for v in rng.integers(len(verts), size=int(rng.integers(0, 5)))})
    return np.array(verts, dtype=np.float32), indices, locked, number[fin]


def weld(positions):
    """Welded point of every vertex, and the points' members (the most recent first)."""
    cell = F(F(10) * TOLERANCE)
    limit = F(TOLERANCE * TOLERANCE)
    founders, keys, members, point_of = [], [], [], []
    for v, p in enumerate(positions):
        s = F(F(p[0] + p[1]) + p[2])
        key = math.trunc(float(s) / float(cell)) - 1
        found = None
        for k in (key, key + 1, key + 2):
            for point, (q, qk) in enumerate(zip(founders, keys)):
                if qk != k:
                    continue
                d = p - q
                if F(F(F(d[0] * d[0]) + F(d[1] * d[1])) + F(d[2] * d[2])) <= limit:
                    found = point
                    break
            if found is not None:
                break
        if found is None:
            found = len(founders)
            founders.append(p)
            keys.append(key)
            members.append([])
        members[found].insert(0, v)
        point_of.append(found)
    return point_of, members


def adjacency(positions, indices):
    point_of, members = weld(positions)
    triangles = len(indices) // 3
    edges = [[(indices[t * 3 + e], indices[t * 3 + (e + 1) % 3]) for e in range(3)] for t in range(triangles)]

    def first(pair, key):
        for t in range(triangles):
            for a, b in edges[t]:
                if (key(a), key(b)) == pair:
                    return t
        return -1

    by_index, by_position = [], []
    seen, repeated = set(), 0
    for t in range(triangles):
        for a, b in edges[t]:
            pair = (point_of[a], point_of[b])
            repeated |= pair in seen
            seen.add(pair)
            by_index.append(first((b, a), lambda v: v))
            by_position.append(first((point_of[b], point_of[a]), lambda v: point_of[v]))
    groups = []
    for m in members:
        if len(m) >= 2:
            groups += [len(m)] + m
    return int(repeated), by_index, by_position, groups, point_of


def open_edges(indices, point_of):
    """Edges by welded point that have no reversed partner."""
    directed = {(point_of[indices[i]], point_of[indices[i - i % 3 + (i % 3 + 1) % 3]]) for i in range(len(indices))}
    return {e for e in directed if (e[1], e[0]) not in directed and e[0] != e[1]}


def check_reduced(name, indices, out, vertex_count, locked, point_of, apex):
    faces = [tuple(out[i:i + 3]) for i in range(0, len(out), 3)]
    check(len(out) % 3 == 0, f"{name}: {len(out)} indices")
    check(all(0 <= v < vertex_count for v in out), f"{name}: an index names no input vertex")
    check(all(len(set(f)) == 3 for f in faces), f"{name}: a face with two equal vertices")
    check(len(faces) <= len(indices) // 3, f"{name}: more faces than the input")
    used_before = {v for i in range(0, len(indices), 3) if len(set(indices[i:i + 3])) == 3 for v in indices[i:i + 3]}
    used = set(out)
    for v in locked:
        check(v not in used_before or v in used, f"{name}: locked vertex {v} no longer used")
    boundary = {p for e in open_edges(indices, point_of) for p in e}
    # The fin's edges are open by nature and follow its base wherever that goes.
    for a, b in open_edges(out, point_of):
        if point_of[apex] in (a, b):
            continue
        if not check(a in boundary and b in boundary, f"{name}: open edge between points {a} and {b}"):
            break
    return len(faces)


def main():
    arguments = run_arguments(sys.argv, __doc__)
    if not arguments:
        return 2
    print(f"seed {SEED}, {MESHES} meshes")
    rng = np.random.default_rng(SEED)
    meshes, lines = [], []
    for _ in range(MESHES):
        verts, indices, locked, apex = make_mesh(rng)
        fmt = POSITION | TEX0 if rng.integers(4) else POSITION
        max_error = float(F(rng.uniform(0.01, 0.5)))
        target = int(rng.integers(len(indices) // 12, len(indices) // 3 + 1))
        data = verts if fmt & TEX0 else verts[:, :3]
        lines.append(f"mesh {fmt} {len(verts)} {len(indices)} {len(locked)} {max_error!r} {target}")
        lines += [" ".join(repr(float(x)) for x in v) for v in data]
        lines.append(" ".join(map(str, indices)))
        lines.append(" ".join(map(str, locked)))
        meshes.append((verts, indices, locked, apex, max_error, target))
    results = exchange(*arguments, "MeshReduceForNumpy.*", "OV_MESH_DIR", "meshes", lines)
    if results is None:
        return summary("mesh checks")
    check(len(results) >= MESHES * 8, f"{len(results)} result lines for {MESHES} meshes")
    reduced = collapsed = above = 0
    for n, (verts, indices, locked, apex, max_error, target) in enumerate(meshes):
        block = results[n * 8:n * 8 + 8]
        if len(block) < 8:
            break
        ints = [[int(x) for x in line.split()] for line in block[:4]]
        repeated, by_index, by_position, groups, point_of = adjacency(verts[:, :3], indices)
        check(ints[0] == [repeated], f"mesh {n}: result {ints[0]}, expected {repeated}")
        check(ints[1] == by_index, f"mesh {n}: neighbours by index differ")
        check(ints[2] == by_position, f"mesh {n}: neighbours by position differ")
        check(ints[3] == groups, f"mesh {n}: weld groups {ints[3]}, expected {groups}")
        for entry, (stats, out) in (("model", block[4:6]), ("cloth", block[6:8])):
            collapses, infinite, stop = stats.split()
            collapses, infinite, stop = int(collapses), int(infinite), float(stop)
            out = [int(x) for x in out.split()]
            name = f"mesh {n} {entry}"
            faces = check_reduced(name, indices, out, len(verts), locked, point_of, apex)
            reduced += faces < len(indices) // 3
            collapsed += collapses
            if entry == "model":
                check(infinite or stop >= np.float32(max_error), f"{name}: stopped at cost {stop} below {max_error}")
            else:
                budget = max(0, len(indices) // 3 - target) // 2
                check(collapses <= budget, f"{name}: {collapses} collapses for a budget of {budget}")
                # Each collapse takes at least one face; two or more away from the boundary.
                check(infinite or collapses == budget, f"{name}: stopped after {collapses} of {budget} collapses")
                check(faces <= len(indices) // 3 - collapses, f"{name}: {faces} faces after {collapses} collapses")
                # A collapse on the boundary takes one face only, so the target is not always reached.
                above += faces > target
    print(f"{reduced} reduced meshes, {collapsed} collapses, {above} cloth results above their target")
    check(reduced > MESHES, "too few meshes were reduced to test anything")
    return summary("mesh checks")


if __name__ == "__main__":
    sys.exit(main())
