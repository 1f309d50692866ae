"""Brute-force models of the terrain's ray and line queries, used by tools/terrain_query.py.

Rays: every triangle of the cells whose squares the segment's projection meets (and their
neighbours), each with the one-sided segment test (a triangle is hit only by a segment running
against its upward normal), and the floor plane z = 0 inside the extent. The answers are found
twice, once with every test widened by a hair and once narrowed, so that a segment grazing an edge
or a plane may go either way: a hit of the program must lie between the first widened hit and the
first narrowed one, and a miss needs no narrowed hit.

Lines: the points of a line must lie on the drawn triangles, in order along the segment, more than
0.1 apart on some axis, end at the segment's end, and come within a unit of every crossing of a
drawn triangle's edge (the trace steps a unit past each crossing, and a crossing within that unit
is passed over, as are crossings less than the square root of 10 before the end).
"""
import numpy as np

CELL = 96.0
RAY_LIMIT = 40000.0
MARGIN = 0.02      # units: containment and plane distance
DIRECTION = 1e-5   # the cosine between direction and normal that may go either way
FRACTION = 1e-4    # the fractions' tolerance
SURFACE = 0.01
MERGE = 0.1
STEP = 1.0         # the trace's step past a crossing
LAST = 10 ** 0.5   # the shortest rest of a segment that the trace follows


def candidate_cells(g, s, e):
    """(cols, rows) of the cells whose squares the segment's projection meets, with a cell on
    each side of every row's run."""
    x0, y1 = g.x0, g.y1
    rows = np.arange(g.h)
    top, bottom = y1 - CELL * rows, y1 - CELL * (rows + 1)
    dx, dy = e[0] - s[0], e[1] - s[1]
    if dy == 0:
        t0 = np.where((s[1] >= bottom - 1e-3) & (s[1] <= top + 1e-3), 0.0, 1.0)
        t1 = np.where((s[1] >= bottom - 1e-3) & (s[1] <= top + 1e-3), 1.0, 0.0)
    else:
        ta, tb = (top - s[1]) / dy, (bottom - s[1]) / dy
        t0 = np.clip(np.minimum(ta, tb), 0, 1)
        t1 = np.clip(np.maximum(ta, tb), 0, 1)
    live = t0 <= t1
    xa, xb = s[0] + dx * t0, s[0] + dx * t1
    c0 = np.floor((np.minimum(xa, xb) - x0) / CELL).astype(int) - 1
    c1 = np.floor((np.maximum(xa, xb) - x0) / CELL).astype(int) + 1
    c0, c1 = np.clip(c0, 0, g.w - 1), np.clip(c1, 0, g.w - 1)
    rs = np.nonzero(live & (c0 <= c1))[0]
    counts = c1[rs] - c0[rs] + 1
    # Each row's run of columns, the rows one after the other.
    firsts = np.repeat(np.cumsum(counts) - counts, counts)
    return np.repeat(c0[rs], counts) + np.arange(counts.sum()) - firsts, np.repeat(rs, counts)


def plane_hits(a, b, c, s, e, widen):
    """Fractions of the segment's one-sided hits on triangles (T, 3) a, b, c (inf where none); the
    tests widened by a hair (widen = 1) or narrowed (-1)."""
    d = e - s
    n = np.cross(c - b, a - b)
    n /= np.linalg.norm(n, axis=1)[:, None]
    length = np.linalg.norm(d)
    facing = (n @ d) <= widen * DIRECTION * max(length, 1e-12)
    pa = ((s - a) * n).sum(axis=1)
    pb = ((e - a) * n).sum(axis=1)
    if widen > 0:
        crosses = (pa * pb <= 0) | (np.abs(pa) <= MARGIN) | (np.abs(pb) <= MARGIN)
    else:
        crosses = ((pa > MARGIN) & (pb < -MARGIN)) | ((pa < -MARGIN) & (pb > MARGIN))
    with np.errstate(divide="ignore", invalid="ignore"):
        t = np.where(pa == pb, 0.0, pa / (pa - pb))
    return np.where(facing & crosses, np.clip(t, 0, 1), np.inf)


def segment_hit(g, s, e, floor, widen):
    """The smallest fraction of the segment's hits (inf for none)."""
    s, e = np.asarray(s, dtype=np.float64), np.asarray(e, dtype=np.float64)
    best = np.inf
    cols, rows = candidate_cells(g, s, e)
    if len(cols):
        left, top = g.x0 + CELL * cols, g.y1 - CELL * rows

        def vertex(dc, dr):
            return np.stack([left + CELL * dc, top - CELL * dr, g.z[rows + dr, cols + dc]], axis=1)

        tl, tr, bl, br = vertex(0, 0), vertex(1, 0), vertex(0, 1), vertex(1, 1)
        m = widen * MARGIN
        for a, b, c, upper in ((tl, tr, bl, True), (tr, br, bl, False)):
            t = plane_hits(a, b, c, s, e, widen)
            finite = np.isfinite(t)
            h = s + np.where(finite, t, 0)[:, None] * (e - s)
            du, dv = h[:, 0] - tl[:, 0], tl[:, 1] - h[:, 1]  # east and south of the cell's top-left
            if upper:
                inside = (du >= -m) & (dv >= -m) & (du + dv <= CELL + m)
            else:
                inside = (du <= CELL + m) & (dv <= CELL + m) & (du + dv >= CELL - m)
            hits = t[finite & inside]
            if len(hits):
                best = min(best, float(hits.min()))
    if floor:
        z = np.array([[s[0], s[1], 0.0]])
        t = plane_hits(z + [0, 1, 0], z + [1, 0, 0], z, s, e, widen)[0]
        if np.isfinite(t):
            hx, hy = s[0] + t * (e[0] - s[0]), s[1] + t * (e[1] - s[1])
            m = widen * MARGIN
            if g.x0 - m <= hx <= g.x1 + m and g.y0 - m <= hy <= g.y1 + m:
                best = min(best, float(t))
    return best


def projection_meets(g, s, e):
    """The segment's projection meets the extent (a hair either way counts as meeting)."""
    t0, t1 = 0.0, 1.0
    for p, d, lo, hi in ((s[0], e[0] - s[0], g.x0, g.x1), (s[1], e[1] - s[1], g.y0, g.y1)):
        if d == 0:
            if not lo - 1e-3 <= p <= hi + 1e-3:
                return False
            continue
        a, b = sorted(((lo - p) / d, (hi - p) / d))
        t0, t1 = max(t0, a), min(t1, b)
    return t0 <= t1 + 1e-6


def check_ray(g, s, e, floor, hit, t):
    """None when the program's answer (hit, fraction t) fits the model, else what is wrong."""
    if not projection_meets(g, s, e):
        return None if not hit else f"a hit at {t}, but the segment misses the extent"
    loose = segment_hit(g, s, e, floor, 1)
    strict = segment_hit(g, s, e, floor, -1)
    if not hit:
        return None if not np.isfinite(strict) else f"a miss; the model hits at {strict}"
    if not np.isfinite(loose):
        return f"a hit at {t}; the model misses"
    if not loose - FRACTION <= t <= strict + FRACTION:
        return f"a hit at {t}; the model's first hit lies between {loose} and {strict}"
    return None


# ---- Lines --------------------------------------------------------------------------------------

def surface_distances(tris, points):
    """For each point, its distances from the planes of the drawn triangles (T, 3, 3) whose xy it
    lies in (edges included, within a hair): on steep ground a point a rounding off an edge is
    far above or below it, but not far from it."""
    out = []
    a, b, c = tris[:, 0], tris[:, 1], tris[:, 2]
    det = (b[:, 0] - a[:, 0]) * (c[:, 1] - a[:, 1]) - (c[:, 0] - a[:, 0]) * (b[:, 1] - a[:, 1])
    n = np.cross(b - a, c - a)
    n /= np.linalg.norm(n, axis=1)[:, None]
    for x, y, z in points:
        u = ((x - a[:, 0]) * (c[:, 1] - a[:, 1]) - (c[:, 0] - a[:, 0]) * (y - a[:, 1])) / det
        v = ((b[:, 0] - a[:, 0]) * (y - a[:, 1]) - (x - a[:, 0]) * (b[:, 1] - a[:, 1])) / det
        eps = 1e-6
        holds = (u >= -eps) & (v >= -eps) & (u + v <= 1 + eps)
        out.append(np.abs(((np.array([x, y, z]) - a[holds]) * n[holds]).sum(axis=1)))
    return out


def near_segment(tris, s, e):
    """The drawn triangles whose circumscribing disc about their centroid meets the segment."""
    centre = tris[:, :, :2].mean(axis=1)
    radius = np.linalg.norm(tris[:, :, :2] - centre[:, None, :], axis=2).max(axis=1)
    d = e - s
    dd = float(d @ d)
    t = np.clip(((centre - s) @ d) / dd, 0, 1) if dd > 0 else np.zeros(len(centre))
    dist = np.linalg.norm(centre - (s + t[:, None] * d), axis=1)
    return tris[dist <= radius + 1e-3]


def edge_crossings(tris, s, e):
    """Points where the segment crosses the triangles' edges (each shared edge as often as it is
    used), away from the segment's ends."""
    d = e - s
    points = []
    for k in range(3):
        p, q = tris[:, k, :2], tris[:, (k + 1) % 3, :2]
        f = q - p
        den = d[0] * f[:, 1] - d[1] * f[:, 0]
        ok = np.abs(den) > 1e-9
        with np.errstate(divide="ignore", invalid="ignore"):
            t = ((p[:, 0] - s[0]) * f[:, 1] - (p[:, 1] - s[1]) * f[:, 0]) / den
            u = ((p[:, 0] - s[0]) * d[1] - (p[:, 1] - s[1]) * d[0]) / den
        keep = ok & (t > 1e-6) & (t < 1 - 1e-6) & (u >= 0) & (u <= 1)
        points.append(s + t[keep, None] * d)
    return np.concatenate(points) if points else np.zeros((0, 2))


def check_line(g, tris, first_altitude, s, e, result, points):
    """What is wrong with the program's line points, as a list of texts."""
    errors = []
    s, e = np.asarray(s, dtype=np.float64), np.asarray(e, dtype=np.float64)
    if not projection_meets(g, s, e):
        want = np.array([[s[0], s[1], 0.0], [e[0], e[1], 0.0]])
        if result or len(points) != 2 or np.abs(points - want).max() > 1e-3:
            errors.append(f"a segment beside the extent gives {result} and {points.tolist()}")
        return errors
    if not result:
        errors.append("the walk did not run")
    if len(points) < 2:
        return errors + ["fewer than two points"]
    near = near_segment(tris, s, e)
    d = e - s
    length = float(np.linalg.norm(d))
    along = ((points[:, :2] - s) @ d) / (length * length)
    off = np.abs(d[0] * (points[:, 1] - s[1]) - d[1] * (points[:, 0] - s[0])) / length
    if off.max() > 0.01:
        errors.append(f"a point lies {off.max():.3g} off the segment")
    if np.any(np.diff(along) < -1e-6):
        errors.append("the points run back along the segment")
    inside = g.x0 <= e[0] <= g.x1 and g.y0 <= e[1] <= g.y1
    if inside and np.abs(points[-1, :2] - e).max() > 1e-3:
        errors.append(f"the last point {points[-1].tolist()} is not the end {e.tolist()}")
    # Two points are kept as they are, even where the segment only touches the extent.
    gaps = np.abs(np.diff(points, axis=0)).max(axis=1)
    if len(points) > 2 and gaps.min() <= MERGE:
        errors.append(f"two consecutive points lie within {gaps.min():.3g} on every axis")
    for i, (p, distances) in enumerate(zip(points, surface_distances(near, points))):
        if len(distances) and distances.min() <= SURFACE:
            continue
        # The entry point stands at the drawn altitude under a unit disc.
        if i == 0 and abs(p[2] - first_altitude) <= SURFACE:
            continue
        errors.append(f"point {i} {p.tolist()} is not on the drawn surface (distances {distances.tolist()})")
        break
    for c in edge_crossings(near, s, e):
        if np.linalg.norm(c - e) < LAST + 0.01:
            continue
        if np.linalg.norm(points[:, :2] - c, axis=1).min() > STEP + 0.01:
            errors.append(f"no point near the edge crossing {c.tolist()}")
            break
    return errors


# ---- Cases --------------------------------------------------------------------------------------

RAYS = 10000
LINES = 1000
KINDS = ("downward", "upward from below", "vertical", "grazing", "longer than the limit", "from outside",
         "segment")


def f32(v):
    return float(np.float32(v))


def unit_vector(x, y, z):
    v = np.array([x, y, z], dtype=np.float64)
    return v / np.linalg.norm(v)


def make_rays(rng, g, surface):
    """(kind, flags, a, b, value, label): kind 0 a ray (origin a, unit direction b, distance value),
    kind 1 a segment from a to b; a seventh of each label, half of them with the floor flag.
    surface(x, y) is the ground's height."""
    rays = []
    for i in range(RAYS):
        label = KINDS[i % len(KINDS)]
        x, y = rng.uniform(g.x0, g.x1), rng.uniform(g.y0, g.y1)
        ground = surface(x, y)
        azimuth = rng.uniform(0, 2 * np.pi)
        ax, ay = np.cos(azimuth), np.sin(azimuth)
        distance = rng.uniform(50, 20000)
        if label == "downward":
            origin = (x, y, ground - rng.uniform(20, 4000))
            drop = rng.uniform(0.05, 3.0)
            direction = unit_vector(ax, ay, drop)
        elif label == "upward from below":
            origin = (x, y, ground + rng.uniform(5, 600))
            direction = unit_vector(ax, ay, -rng.uniform(0.05, 3.0))
        elif label == "vertical":
            above = rng.random() < 0.5
            origin = (x, y, ground + (-1 if above else 1) * rng.uniform(1, 3000))
            direction = np.array([0.0, 0.0, 1.0 if above else -1.0])
            distance = rng.uniform(1, 6000)
        elif label == "grazing":
            origin = (x, y, ground - rng.uniform(0.2, 30))
            direction = unit_vector(ax, ay, rng.uniform(-0.02, 0.04))
        elif label == "longer than the limit":
            # From beyond a corner of the map, across it, so that hits past 40,000 units exist.
            origin = (g.x0 - rng.uniform(5000, 20000), g.y0 - rng.uniform(5000, 20000), rng.uniform(-9000, -2000))
            target = (rng.uniform(g.x0, g.x1), rng.uniform(g.y0, g.y1), 0.0)
            d = np.subtract(target, origin)
            direction = unit_vector(d[0], d[1], d[2] * rng.uniform(0.3, 1.2))
            distance = rng.uniform(30000, 90000)
        elif label == "from outside":
            side = rng.randrange(4)
            off = rng.uniform(10, 8000)
            ox, oy = [(g.x0 - off, y), (g.x1 + off, y), (x, g.y0 - off), (x, g.y1 + off)][side]
            origin = (ox, oy, rng.uniform(-3000, 500))
            d = np.array([x - ox, y - oy, 0.0])
            d[2] = (ground - origin[2]) * rng.uniform(0.7, 1.5)
            direction = d / np.linalg.norm(d)
            distance = np.linalg.norm(d) * rng.uniform(0.5, 2.0)
        else:
            x2, y2 = x + rng.uniform(-6000, 6000), y + rng.uniform(-6000, 6000)
            start = (x, y, ground + rng.uniform(-1500, 300))
            end = (x2, y2, rng.uniform(-1500, 9000))
            if rng.random() < 0.5:
                start, end = end, start
            rays.append((1, 1 if rng.random() < 0.5 else 0, tuple(map(f32, start)), tuple(map(f32, end)), 0.0,
                         label))
            continue
        rays.append((0, 1 if rng.random() < 0.5 else 0, tuple(map(f32, origin)), tuple(map(f32, direction)),
                     f32(distance), label))
    return rays


def ray_segment(kind, a, b, value):
    """(start, end, length) of a case: a ray is cut to the limit."""
    a, b = np.array(a, dtype=np.float64), np.array(b, dtype=np.float64)
    if kind == 1:
        return a, b, 1.0
    length = float(np.float32(min(value, RAY_LIMIT)))
    return a, a + length * b, length


def compare_rays(g, rays, out):
    """The program's answers (hit byte and distance or fraction per case) against the model."""
    import struct
    from check_util import check
    record = struct.Struct("<Bf")
    bad, hits, counts = 0, 0, {}
    for i, (kind, flags, a, b, value, label) in enumerate(rays):
        hit, got = record.unpack_from(out, i * record.size)
        s, e, length = ray_segment(kind, a, b, value)
        if not hit and got != np.float32(value):
            error = f"a miss changed the distance {value} to {got}"
        else:
            error = check_ray(g, s, e, flags & 1, bool(hit), got / length if hit else 0.0)
        hits += bool(hit)
        counts[label] = counts.get(label, 0) + bool(hit)
        if error:
            bad += 1
            if bad <= 10:
                check(False, f"{label} case {i} {a} {b} {value} floor {flags & 1}: {error}")
    print(f"terrain_query: {len(rays)} rays and segments, {hits} hits (" +
          ", ".join(f"{k} {v}" for k, v in counts.items()) + ")")
    check(bad == 0, f"{bad} of {len(rays)} rays and segments differ from the model")


def make_lines(rng, g):
    """Segments (start x, y, end x, y): mostly inside the extent, some from beyond it, some beside it."""
    lines = []
    for i in range(LINES):
        x, y = rng.uniform(g.x0, g.x1), rng.uniform(g.y0, g.y1)
        reach = rng.choice((300, 3000, 12000))
        x2 = min(max(x + rng.uniform(-reach, reach), g.x0), g.x1)
        y2 = min(max(y + rng.uniform(-reach, reach), g.y0), g.y1)
        if i % 10 == 0:  # from beyond the extent
            x = g.x0 - rng.uniform(1, 3000) if rng.random() < 0.5 else g.x1 + rng.uniform(1, 3000)
        elif i % 10 == 1:  # wholly beside it
            x, x2 = g.x1 + rng.uniform(1, 3000), g.x1 + rng.uniform(1, 3000)
        elif i % 10 == 2:  # along a cell edge or diagonal
            col, row = rng.randrange(g.w), rng.randrange(g.h)
            x, y = g.x0 + CELL * col, g.y1 - CELL * row
            n = rng.randint(1, 40)
            x2, y2 = [(x + CELL * n, y), (x, y - CELL * n), (x + CELL * n, y - CELL * n)][rng.randrange(3)]
            x2, y2 = min(x2, g.x1), max(y2, g.y0)
        lines.append(tuple(map(f32, (x, y, x2, y2))))
    return lines


def compare_lines(g, tris, lines, out):
    import struct
    from check_util import check
    pos, bad, total = 0, 0, 0
    for i, (sx, sy, ex, ey) in enumerate(lines):
        result, count = struct.unpack_from("<BI", out, pos)
        pos += 5
        points = np.frombuffer(out, dtype="<f4", count=3 * count, offset=pos).astype(np.float64).reshape(count, 3)
        pos += 12 * count
        (first,) = struct.unpack_from("<f", out, pos)
        pos += 4
        total += count
        errors = check_line(g, tris, first, (sx, sy), (ex, ey), bool(result), points)
        if errors:
            bad += 1
            if bad <= 10:
                check(False, f"line {i} ({sx}, {sy}) to ({ex}, {ey}): " + "; ".join(errors))
    print(f"terrain_query: {len(lines)} lines over the drawn surface, {total} points")
    check(bad == 0, f"{bad} of {len(lines)} lines differ from the model")
