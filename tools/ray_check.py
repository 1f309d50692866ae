#!/usr/bin/python3
"""Geoset hit and sweep tests against numpy: 200 seeded meshes (1-4 vertex groups with their own
matrices, near edge-on and degenerate triangles) go to the test program with a thin ray, a cone
and a cylinder each. Ray depths are computed here exactly in double precision (front faces
only); cone and cylinder depths by dense sampling of each triangle. Ours must agree (rays to
1e-4, sweeps to 0.1) and the program must not stop on an assertion.

  ray_check.py --run LAUNCHER TEST_EXE
"""
import os
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import check, run_writer, summary  # noqa: E402
from matrix_check import rotation  # noqa: E402

SEED = 7301
MESHES = 200
RAY, CONE, CYLINDER = 0, 1, 2
SWEEP_TOLERANCE = 0.1
RAY_TOLERANCE = 1e-4
SAMPLES = 48


def f32(x):
    return np.asarray(x, dtype=np.float32).astype(np.float64)


def unit(v):
    return v / np.linalg.norm(v)


def ray_space(origin, direction):
    up = np.array([1.0, 0, 0]) if abs(direction[1]) > abs(direction[0]) else np.array([0, 1.0, 0])
    x = unit(np.cross(up, direction))
    y = unit(np.cross(direction, x))
    return np.array([x, y, direction])


def make_mesh(rng):
    """World triangles near a ray, stored in model space under 1-4 group matrices."""
    origin = rng.uniform(-5, 5, size=3)
    direction = unit(rng.normal(size=3))
    basis = ray_space(origin, direction)
    triangles = []
    for _ in range(int(rng.integers(4, 16))):
        centre = rng.uniform(-1, 1, size=3) * [1.2, 1.2, 0] + [0, 0, rng.uniform(1, 10)]
        corners = centre + rng.normal(size=(3, 3)) * rng.uniform(0.3, 1.5)
        kind = rng.integers(6)
        if kind == 0:
            # Nearly edge-on: the plane almost holds the ray's direction.
            corners[2, 2] = corners[1, 2] + rng.uniform(-1, 1) * 1e-4 + (corners[2, 2] - corners[1, 2]) * 1e-3
            corners[:, 0] = corners[0, 0] + (corners[:, 0] - corners[0, 0]) * 1e-3
        elif kind == 1:
            corners[2] = corners[0] + (corners[1] - corners[0]) * rng.uniform(0, 1)  # collinear
        elif kind == 2:
            corners[2] = corners[1]  # repeated vertex
        triangles.append(corners @ basis + origin)  # ray space to world
    groups = int(rng.integers(1, 5))
    matrices = []
    for _ in range(groups):
        m = np.eye(4)
        m[:3, :3] = rotation(rng) * rng.uniform(0.5, 2)
        m[:3, 3] = rng.uniform(-10, 10, size=3)
        matrices.append(f32(m))
    # Consecutive vertices per group: each triangle's vertices may fall in different groups.
    world = np.concatenate(triangles)
    counts = np.bincount(rng.integers(groups, size=len(world)), minlength=groups)
    group_of = np.repeat(np.arange(groups), counts)
    model = np.array([np.linalg.solve(matrices[g][:3, :3], p - matrices[g][:3, 3]) for p, g in zip(world, group_of)])
    model = f32(model)
    world = np.array([matrices[g][:3, :3] @ p + matrices[g][:3, 3] for p, g in zip(model, group_of)])
    indices = np.arange(len(world))
    return origin, direction, matrices, model, group_of, indices, world


def sliver(p):
    e1, e2 = p[2] - p[1], p[0] - p[1]
    return np.linalg.norm(np.cross(e1, e2)) <= 1e-4 * np.linalg.norm(e1) * np.linalg.norm(e2)


def side(a, b, p):
    return (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0])


def facing(p):
    return np.cross(p[2] - p[1], p[0] - p[1])[2] <= 0


def ray_band(p, limit):
    """(low, high) bounds of the thin ray's depth on one ray-space triangle, or None."""
    edges = [side(p[i], p[(i + 1) % 3], (0, 0)) for i in range(3)]
    scale = max(1e-12, float(np.abs(p[:, :2]).max()) ** 2)
    if max(edges) > 1e-5 * scale:
        return None, max(edges) <= 0
    strict = max(edges) <= -1e-5 * scale
    n = np.cross(p[2] - p[1], p[0] - p[1])
    length = np.linalg.norm(n)
    low, high = p[:, 2].min(), p[:, 2].max()
    if length == 0 or abs(n[2]) < 1e-3 * length:
        return (low, high), strict
    t = float(np.clip(n @ p[0] / n[2], low, high))
    margin = RAY_TOLERANCE * max(1.0, abs(t))
    return (t - margin, t + margin), strict


def sample_points(p):
    points = []
    for i in range(SAMPLES + 1):
        for j in range(SAMPLES + 1 - i):
            a, b = i / SAMPLES, j / SAMPLES
            points.append(p[0] + a * (p[1] - p[0]) + b * (p[2] - p[0]))
    return np.array(points), max(np.linalg.norm(p[1] - p[0]), np.linalg.norm(p[2] - p[0])) / SAMPLES


def sweep_depths(p, volume, size):
    """The smallest depth of sampled points within the volume, and within it widened by the spacing."""
    points, spacing = sample_points(p)
    radial = np.hypot(points[:, 0], points[:, 1])
    # Like the tests, the volume is not cut at the origin: the cone continues mirrored behind it.
    reach = size * np.abs(points[:, 2]) if volume == CONE else np.full(len(points), size)
    strict = points[radial <= reach, 2]
    loose = points[radial <= reach + spacing * (1 + size), 2]
    return (strict.min() if len(strict) else np.inf), (loose.min() if len(loose) else np.inf)


def expected(world, indices, origin, direction, volume, size, limit):
    """(lowest, highest) distance ours may report."""
    basis = ray_space(origin, direction)
    q = (world - origin) @ basis.T
    low, high = limit, limit
    for t in range(0, len(indices) - 2, 3):
        p = q[indices[t:t + 3]]
        if (p[:, 2] < 0).all() or (p[:, 2] > limit).all() or not (facing(p) or sliver(p)):
            continue
        if volume == RAY or size == 0:
            band, strict = ray_band(p, limit)
            if band is None:
                continue
            low = min(low, band[0])
            if strict:
                high = min(high, band[1])
        else:
            strict, loose = sweep_depths(p, volume, size)
            low = min(low, loose - SWEEP_TOLERANCE)
            # A sliver faces either way after rounding: it may be skipped.
            if not sliver(p):
                high = min(high, strict + SWEEP_TOLERANCE)
    return low, high


def main():
    if len(sys.argv) < 3 or sys.argv[1] != "--run":
        print(__doc__)
        return 2
    launcher, exe = (sys.argv[2], sys.argv[3]) if len(sys.argv) == 4 else ("", sys.argv[2])
    print(f"seed {SEED}, {MESHES} meshes")
    rng = np.random.default_rng(SEED)
    lines, queries = [], []
    for mesh in range(MESHES):
        origin, direction, matrices, model, group_of, indices, world = make_mesh(rng)
        origin, direction = f32(origin), f32(direction)
        lines.append(f"mesh {len(matrices)} {len(model)} {len(indices)}")
        lines += [" ".join(repr(float(x)) for x in m[:3].ravel()) for m in matrices]
        lines += [f"{x!r} {y!r} {z!r} {g}" for (x, y, z), g in zip(model.tolist(), group_of)]
        lines.append(" ".join(str(i) for i in indices))
        for volume, size in ((RAY, 0.0), (CONE, rng.uniform(0.02, 0.2)), (CYLINDER, rng.uniform(0.05, 1.0))):
            size = float(np.float32(size))
            limit = float(np.float32(rng.choice([100.0, rng.uniform(2, 10)])))
            lines.append(f"query {volume} " + " ".join(repr(float(x)) for x in [*origin, *direction, size, limit]))
            queries.append((mesh, volume, size, limit, expected(world, indices, origin, direction, volume, size,
                                                                limit)))
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "rays.txt"), "w") as f:
            f.write("\n".join(lines) + "\n")
        if not check(run_writer(launcher, exe, "GrGeoHitForNumpy.*", "OV_RAY_DIR", folder), "the test program failed"):
            return summary("hit tests")
        with open(os.path.join(folder, "rays_out.txt")) as f:
            results = f.read().splitlines()
    check(len(results) == len(queries), f"{len(results)} results for {len(queries)} queries")
    for (mesh, volume, size, limit, (low, high)), line in zip(queries, results):
        hit, distance = line.split()
        distance = float(distance)
        check(low - 1e-6 <= distance <= high + 1e-6,
              f"mesh {mesh} volume {volume} size {size} limit {limit}: ours {distance}, expected {low}..{high}")
        check((hit == "1") == (np.float32(distance) < np.float32(limit)), f"mesh {mesh} volume {volume}: hit flag {hit}, distance {distance}")
    return summary("hit tests")


if __name__ == "__main__":
    sys.exit(main())
