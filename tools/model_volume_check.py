#!/usr/bin/python3
"""Convex-volume overlays against scipy: 50 seeded closed groups of 4-8 planes (float32 unit
normals, a seeded centre inside) are drawn by the model overlay of kind 1; every vertex of each
volume geoset must lie within 0.05 units of a vertex of scipy's HalfspaceIntersection over the
same planes and every such vertex must be met (the faces are clipped from a 200,000-unit square
in single precision, about 0.02 off), every triangle must lie on the plane of its normal, and the
triangles must enclose the volume of scipy's ConvexHull.

  model_volume_check.py --run LAUNCHER TEST_EXE
"""
import os
import sys

import numpy as np
from scipy.spatial import ConvexHull, HalfspaceIntersection

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from check_util import check, exchange, run_arguments, summary  # noqa: E402

SEED = 1160
GROUPS = 50
TOLERANCE = 0.05


def f32(x):
    return np.asarray(x, dtype=np.float32)


def closed_normals(rng, count):
    """Unit normals whose hull holds the origin well inside: their planes close a volume."""
    while True:
        normals = rng.normal(size=(count, 3))
        normals /= np.linalg.norm(normals, axis=1)[:, None]
        normals = f32(normals).astype(np.float64)
        offsets = ConvexHull(normals).equations[:, 3]
        if np.all(offsets < -0.1):
            return normals


def group(rng):
    """Planes (n, d) with n.p + d <= 0 inside, around a seeded centre, and the centre."""
    count = int(rng.integers(4, 9))
    normals = closed_normals(rng, count)
    centre = rng.uniform(-1000, 1000, size=3)
    reach = rng.uniform(20, 400, size=count)
    d = f32(-(reach + normals @ centre)).astype(np.float64)
    return np.column_stack([normals, d]), centre


def volume_of(triangles, points):
    """The signed volume the triangles enclose (divergence over the fans), absolute."""
    a, b, c = (points[triangles[:, k]] for k in range(3))
    return abs(np.einsum("ij,ij->i", a, np.cross(b, c)).sum()) / 6.0


def compare(n, planes, centre, line_v, line_t):
    v = np.array(line_v.split()[1:], dtype=np.float64).reshape(-1, 6)
    t = np.array(line_t.split()[1:], dtype=np.int64).reshape(-1, 3)
    points, normals = v[:, :3], v[:, 3:]
    exact = HalfspaceIntersection(planes, centre).intersections
    hull = ConvexHull(exact)
    if not check(len(points) >= 4 and len(t) >= 4, f"group {n}: {len(points)} vertices, {len(t)} triangles"):
        return np.inf
    near = np.linalg.norm(points[:, None, :] - exact[None, :, :], axis=2)
    check(near.min(axis=1).max() <= TOLERANCE,
          f"group {n}: a vertex {near.min(axis=1).max():.4f} from scipy's nearest")
    check(near.min(axis=0).max() <= TOLERANCE,
          f"group {n}: scipy's vertex {near.min(axis=0).argmax()} missing ({near.min(axis=0).max():.4f})")
    # Each vertex's normal names its face's plane; each triangle's corners lie on that plane.
    face = np.argmax(normals @ planes[:, :3].T, axis=1)
    check(np.allclose(normals, planes[face, :3], atol=1e-6), f"group {n}: a normal of no plane")
    check(np.all(face[t[:, 0]] == face[t[:, 1]]) and np.all(face[t[:, 0]] == face[t[:, 2]]),
          f"group {n}: a triangle across faces")
    off = np.abs(np.einsum("ij,ij->i", points, planes[face, :3]) + planes[face, 3])
    check(off.max() <= TOLERANCE, f"group {n}: a vertex {off.max():.4f} off its plane")
    # Every face drawn: the enclosed volume is the hull's to first order in the error.
    ours = volume_of(t, points)
    check(abs(ours - hull.volume) <= TOLERANCE * hull.area,
          f"group {n}: volume {ours:.3f}, scipy's hull {hull.volume:.3f}")
    return max(near.min(axis=1).max(), near.min(axis=0).max())


def main():
    args = run_arguments(sys.argv, __doc__)
    if not args:
        return 2
    launcher, exe = args
    rng = np.random.default_rng(SEED)
    groups = [group(rng) for _ in range(GROUPS)]
    lines = [" ".join(repr(float(x)) for x in planes.ravel()) for planes, _ in groups]
    out = exchange(launcher, exe, "MdlDebugCollision.DISABLED_WriteVolumes", "OV_MODEL_VOLUME_DIR", "volumes", lines)
    if out is None:
        return summary("convex volumes")
    worst = np.inf
    if check(len(out) == 2 * GROUPS, f"{len(out)} lines for {GROUPS} volumes"):
        worst = max(compare(n, planes, centre, out[2 * n], out[2 * n + 1])
                    for n, (planes, centre) in enumerate(groups))
    planes = sum(len(p) for p, _ in groups)
    print(f"seed {SEED}: {GROUPS} volumes of {planes} planes, vertices at most {worst:.4f} off")
    return summary("convex volumes")


if __name__ == "__main__":
    sys.exit(main())
