"""A model of the terrain's ground geometry query, used by tools/terrain_query.py: which of the
drawn triangles lie under a disc or a convex quadrilateral by the query's region tests.

Disc: a corner strictly inside the circle, an edge meeting the circle, or the centre inside the
triangle. Quadrilateral (corners clockwise with y up): an edge of the quadrilateral properly
crossing an edge of the triangle, or its first corner inside the triangle, or the triangle's first
corner strictly inside the quadrilateral. A triangle that a region a hair smaller already takes
must be gathered, one that a region a hair larger leaves out must not; those between may go
either way.
"""
import numpy as np

HAIR = 0.02


def disc_takes(tris, x, y, r):
    """Which triangles (T, 3, 3) the disc's test takes."""
    p = tris[:, :, :2] - np.array([x, y])
    d2 = (p ** 2).sum(axis=2)
    takes = (d2 < r * r).any(axis=1)
    for k in range(3):
        a, b = p[:, k], p[:, (k + 1) % 3]
        d = b - a
        qa = (d ** 2).sum(axis=1)
        qb = 2 * (a * d).sum(axis=1)
        qc = (a ** 2).sum(axis=1) - r * r
        disc = qb * qb - 4 * qa * qc
        root = np.sqrt(np.maximum(disc, 0))
        with np.errstate(divide="ignore", invalid="ignore"):
            for t in ((-qb - root) / (2 * qa), (-qb + root) / (2 * qa)):
                takes |= (disc >= 0) & (qa > 0) & (t >= 0) & (t <= 1)
    takes |= contains(tris, np.zeros(2) + [x, y])
    return takes


def contains(tris, q):
    """The point q lies in the triangles, edges included, in either winding."""
    cross = []
    for k in range(3):
        s, e = tris[:, k, :2], tris[:, (k + 1) % 3, :2]
        cross.append((e[:, 0] - s[:, 0]) * (q[1] - s[:, 1]) - (e[:, 1] - s[:, 1]) * (q[0] - s[:, 0]))
    cross = np.stack(cross, axis=1)
    return ~((cross < 0).any(axis=1) & (cross > 0).any(axis=1))


def quad_takes(tris, quad):
    """Which triangles the quadrilateral's test takes."""
    quad = np.asarray(quad, dtype=np.float64)
    takes = np.zeros(len(tris), dtype=bool)
    for k in range(4):
        p, d = quad[k], quad[(k + 1) % 4] - quad[k]
        for i in range(3):
            q = tris[:, i, :2]
            f = tris[:, (i + 1) % 3, :2] - q
            den = d[0] * f[:, 1] - d[1] * f[:, 0]
            with np.errstate(divide="ignore", invalid="ignore"):
                t = ((q[:, 0] - p[0]) * f[:, 1] - (q[:, 1] - p[1]) * f[:, 0]) / den
                s = ((q[:, 0] - p[0]) * d[1] - (q[:, 1] - p[1]) * d[0]) / den
            takes |= (den != 0) & (t >= 0) & (t <= 1) & (s >= 0) & (s <= 1)
    takes |= contains(tris, quad[0])
    first = tris[:, 0, :2]
    inside = np.ones(len(tris), dtype=bool)
    for k in range(4):
        q, e = quad[k], quad[(k + 1) % 4]
        inside &= (e[0] - q[0]) * (first[:, 1] - q[1]) - (e[1] - q[1]) * (first[:, 0] - q[0]) < 0
    return takes | inside


def scaled(quad, by):
    """The quadrilateral grown (by > 0) or shrunk about its centre so that its sides move about `by`."""
    quad = np.asarray(quad, dtype=np.float64)
    centre = quad.mean(axis=0)
    size = np.linalg.norm(quad - centre, axis=1).min()
    return centre + (quad - centre) * (1 + by / max(size, 1e-6))


def bounds(tris, kind, region):
    """(must, may): the triangles the region must take and those it may take."""
    if kind == 0:
        x, y, r = region[:3]
        return disc_takes(tris, x, y, max(r - HAIR, 0)) & (r > 0), disc_takes(tris, x, y, r + HAIR) & (r > 0)
    quad = np.array(region, dtype=np.float64).reshape(4, 2)
    return quad_takes(tris, scaled(quad, -HAIR)), quad_takes(tris, scaled(quad, HAIR))


def keys(tris):
    """Hashable float32 records of triangles (T, 3, 3), corners in order."""
    return [t.tobytes() for t in np.ascontiguousarray(tris, dtype=np.float32)]


def near(tris, kind, region):
    """The triangles whose boxes meet the box of the region grown by a hair: every test above
    needs the triangle and the region to overlap."""
    if kind == 0:
        x, y, r = region[:3]
        r += 2 * HAIR
        lo, hi = np.array([x - r, y - r]), np.array([x + r, y + r])
    else:
        quad = scaled(np.array(region, dtype=np.float64).reshape(4, 2), 2 * HAIR)
        lo, hi = quad.min(axis=0), quad.max(axis=0)
    flat = tris[:, :, :2]
    return tris[((flat.max(axis=1) >= lo) & (flat.min(axis=1) <= hi)).all(axis=1)]


def check_region(tris, kind, region, got):
    """What is wrong with the gathered triangles `got` (G, 3, 3), as a list of texts; the numbers
    of triangles the region must take and of those that may go either way."""
    tris = near(tris, kind, region)
    must, may = bounds(tris, kind, region)
    got_keys = keys(got)
    errors = []
    if len(set(got_keys)) != len(got_keys):
        errors.append("a triangle is gathered twice")
    all_keys = keys(tris)
    must_keys = {k for k, m in zip(all_keys, must) if m}
    may_keys = {k for k, m in zip(all_keys, may) if m}
    missing = must_keys - set(got_keys)
    extra = set(got_keys) - may_keys
    if missing:
        errors.append(f"{len(missing)} triangles under the region are missing")
    if extra:
        errors.append(f"{len(extra)} triangles beside the region are gathered")
    return errors, int(must.sum()), int((may & ~must).sum())


REGIONS = 1000


def make_regions(rng, g):
    """(kind, eight floats): discs (x, y, radius) and quadrilaterals (four corners clockwise with y
    up, a rotated rectangle or a skewed one), some over the extent's border."""
    regions = []
    for i in range(REGIONS):
        x, y = rng.uniform(g.x0 - 500, g.x1 + 500), rng.uniform(g.y0 - 500, g.y1 + 500)
        if i % 2 == 0:
            radius = 0.0 if i % 50 == 0 else rng.uniform(1, 150) if i % 4 == 0 else rng.uniform(150, 1500)
            regions.append((0, (x, y, radius, 0, 0, 0, 0, 0)))
            continue
        w, h = rng.uniform(20, 1200), rng.uniform(20, 1200)
        corners = np.array([(-w, -h), (-w, h), (w, h), (w, -h)])
        if rng.random() < 0.5:  # a parallelogram
            corners[:, 0] += corners[:, 1] * rng.uniform(-0.8, 0.8)
        angle = rng.uniform(0, 2 * np.pi)
        rot = np.array([[np.cos(angle), -np.sin(angle)], [np.sin(angle), np.cos(angle)]])
        corners = corners @ rot.T + (x, y)
        regions.append((1, tuple(float(v) for v in corners.ravel())))
    return [(kind, tuple(float(np.float32(v)) for v in values)) for kind, values in regions]


def compare_regions(tris, regions, out):
    import struct
    from check_util import check
    pos, bad, total, between = 0, 0, 0, 0
    for i, (kind, values) in enumerate(regions):
        (count,) = struct.unpack_from("<I", out, pos)
        pos += 4
        got = np.frombuffer(out, dtype="<f4", count=3 * count, offset=pos).reshape(count // 3, 3, 3)
        pos += 12 * count
        errors, must, may = check_region(tris, kind, values, got)
        if count % 3:
            errors.append(f"{count} vertices")
        total += count // 3
        between += may
        if errors:
            bad += 1
            if bad <= 10:
                check(False, f"{('disc', 'quadrilateral')[kind]} {i} {values}: " + "; ".join(errors))
    print(f"terrain_query: {len(regions)} ground regions, {total} triangles gathered, {between} on the edge")
    check(bad == 0, f"{bad} of {len(regions)} ground regions differ from the model")
