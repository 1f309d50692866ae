#!/usr/bin/python3
"""A brute-force model of the terrain's altitude and normal queries over every triangle of a
height grid, checked against the C++ queries of a test program.

  terrain_query.py --run [LAUNCHER] EXE
  terrain_query.py --map [LAUNCHER] EXE
                                  the map's altitude, terrain altitude, ground normal and terrain ray
                                  queries (MapQueryForPython.*) over the generated terrain as the
                                  current map's, on the discs and rays below without the floor flag,
                                  and the line query on the lines below that meet the terrain; points
                                  outside the map's rectangle are modelled 1 unit inside it
  terrain_query.py --view WINE_RUN OV_EXE ARCHIVE_TOOL
                                  Ov.exe -devmap on the generated map (tools/terrain_view_check.py's
                                  run) with the block at the centre raised 300 units: the camera stands
                                  500 units above the model's altitude at the map's centre, and each
                                  frame's look-at point is the first hit of the traced view ray by
                                  tools/terrain_rays.py's model, on the ground (within 0.01)

Generates the section (tools/content/terrain.py) and two fixtures (a 200-unit step with
spikes, tilted planes), has EXE (TrnQueryForPython.*) import and build them, dump their height grids and put
3,000 seeded discs (radius 0 to 600; centres inside, on vertices, cell edges and diagonals, near
and beyond the extent; with and without the floor flag) to TrnQueryAltitude,
TrnQueryAltitudeDrawn and TrnQueryNormal. The model finds the disc altitude exactly (vertices in
the disc, edge-circle crossings, the plane's lowest point on the circle), checks it by dense
sampling of the disc, and computes the touched flag, the summed triangle normal and the smoothed
normal. Altitudes must agree within 0.01, normals within 5e-3 (the program's normals use a fast
inverse square root good to about 0.4 %).

It also builds the generated map's chunk window around a viewer, reads back every chunk's drawn
triangles and quadtree leaves, and checks TrnQueryAltitudeDrawn on 2,000 seeded discs against the
same exact disc model over those triangles (a square of the splits wholly inside a disc answers
with its lowest sample, as the program does not descend into it), within 0.01.

It also puts 10,000 seeded rays and segments (downward, upward from below, vertical, grazing,
longer than 40,000 units, entering from beside the extent; with and without the floor flag) to
TrnIntersectRay and TrnIntersectRayEx over the generated terrain and checks hit or miss and the
fraction (within 1e-4) against tools/terrain_rays.py's one-sided test over every triangle under the
segment; 1,000 seeded lines to TrnIntersectLine over the window's drawn triangles (tools/terrain_rays.py);
and 1,000 seeded discs and quadrilaterals to the ground geometry query, whose triangles must be the
drawn triangles that tools/terrain_regions.py's region tests select.

It also checks every chunk's vertices of both forms against tools/terrain_vertices.py's float32
model over the generator's heights, to the bit.

It also checks every chunk's quadtree tables of the generated map: each square's error byte is
the root-mean-square style distance of its samples from the two planes through its corners
(4 x root of the sum of squares / (s + 1)^2, at most 255), within 1 % + 1 (the program's fast
square root and reciprocal), and its lowest vertex is exactly the first lowest sample in row order
for the smallest squares, then the first lowest child in child order.
"""
import math
import os
import re
import struct
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from check_util import check, run_arguments, summary, windows_path  # noqa: E402
from terrain_codec import to_linear  # noqa: E402
import terrain_rays  # noqa: E402
import terrain_regions  # noqa: E402
import terrain_vertices  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SEED = 217
DISCS = 3000
CELL = 96.0
FLOOR = 1
SMOOTH_RADIUS = 96.0
ALTITUDE_TOLERANCE = 0.01
NORMAL_TOLERANCE = 5e-3
VIEW_RAISE = 300


class Grid:
    def __init__(self, width, height, extent, z):
        self.w, self.h = width, height
        self.x0, self.y0, self.x1, self.y1 = extent
        self.z = z  # (height + 1, width + 1), rows downward from the top edge

    def extent(self):
        return self.x0, self.y0, self.x1, self.y1


# ---- Fixtures -----------------------------------------------------------------------------------

# Single raised vertices of the step fixture (column, row, z): small discs around them must find
# the vertex itself, which no edge crossing or plane point reaches.
SPIKES = ((10, 10, -350.0), (50, 20, -500.0), (5, 40, -80.0))


def step_fixture():
    """64 x 64 cells from (-3072, 3072): ground at 0, higher ground at -200 from x = 96 (vertex 33),
    and the spikes."""
    z = np.zeros((65, 65))
    z[:, 33:] = -200.0
    for col, row, height in SPIKES:
        z[row, col] = height
    return -3072.0, 3072.0, 64, 64, z


def planes_fixture():
    """96 x 64 cells from (1000, -500): each chunk its own tilted plane, creased at the chunk edges."""
    slopes = [(0.5, 0.0), (-0.25, 0.75), (1.5, -1.0), (0.0, -2.0), (0.1, 0.1), (-1.0, -0.5)]
    z = np.zeros((65, 97))
    for row in range(65):
        for col in range(97):
            gx, gy = slopes[(min(col, 95) // 32 + 3 * (min(row, 63) // 32)) % len(slopes)]
            z[row, col] = 40.0 + gx * CELL * col - gy * CELL * row
    return 1000.0, -500.0, 96, 64, z


# ---- Model --------------------------------------------------------------------------------------

def triangles(g, x, y, r):
    """Vertices (T, 3, 3) of the triangles of the cells under the disc's bounding square, x and y
    relative to the centre; the square is clipped to the extent, as no triangle lies beyond it."""
    left, right = max(x - r, g.x0), min(x + r, g.x1)
    bottom, top = max(y - r, g.y0), min(y + r, g.y1)
    if not (left < right and bottom < top):
        return None
    c0 = min(max(int(math.floor((left - g.x0) / CELL)) - 1, 0), g.w)
    c1 = min(max(int(math.ceil((right - g.x0) / CELL)) + 1, 0), g.w)
    r0 = min(max(int(math.floor((g.y1 - top) / CELL)) - 1, 0), g.h)
    r1 = min(max(int(math.ceil((g.y1 - bottom) / CELL)) + 1, 0), g.h)
    cols, rows = np.meshgrid(np.arange(c0, c1), np.arange(r0, r1))
    cols, rows = cols.ravel(), rows.ravel()
    left_x = g.x0 + CELL * cols - x
    top_y = g.y1 - CELL * rows - y

    def vertex(dc, dr):
        return np.stack([left_x + CELL * dc, top_y - CELL * dr, g.z[rows + dr, cols + dc]], axis=1)

    tl, tr, bl, br = vertex(0, 0), vertex(1, 0), vertex(0, 1), vertex(1, 1)
    upper = np.stack([tl, tr, bl], axis=1)
    lower = np.stack([tr, br, bl], axis=1)
    return np.concatenate([upper, lower])


def contains(tri, px, py, eps=1e-9):
    """Points (px, py) (arrays of T) in the clockwise triangles, edges included."""
    inside = np.ones(len(tri), dtype=bool)
    for k in range(3):
        s, e = tri[:, k], tri[:, (k + 1) % 3]
        inside &= (e[:, 0] - s[:, 0]) * (py - s[:, 1]) - (e[:, 1] - s[:, 1]) * (px - s[:, 0]) <= eps
    return inside


def disc_altitude(g, x, y, r):
    """(touched, lowest z in the disc, sum of the touched triangles' unit normals, their steepest
    slope) over the triangles of the grid."""
    tri = triangles(g, x, y, r)
    if tri is None:
        return False, 0.0, np.zeros(3), 0.0
    return triangles_disc(tri, r)


def triangles_disc(tri, r):
    """disc_altitude's answer over clockwise triangles (T, 3, 3), x and y relative to the centre."""
    if len(tri) == 0:
        return False, 0.0, np.zeros(3), 0.0
    inf = np.inf
    xy, z = tri[:, :, :2], tri[:, :, 2]
    d2 = (xy ** 2).sum(axis=2)
    # A triangle touches when it meets the open disc: one that only grazes the circle is left to
    # the program (it tests only the cells under the disc's bounding square).
    vertex_in = d2 <= r * r
    best = np.where(vertex_in, z, inf).min(axis=1)
    touched = (d2 < r * r).any(axis=1)
    for k in range(3):
        a, b = tri[:, k], tri[:, (k + 1) % 3]
        d = b - a
        qa = d[:, 0] ** 2 + d[:, 1] ** 2
        qb = 2 * (a[:, 0] * d[:, 0] + a[:, 1] * d[:, 1])
        qc = a[:, 0] ** 2 + a[:, 1] ** 2 - r * r
        disc = qb * qb - 4 * qa * qc
        root = np.sqrt(np.maximum(disc, 0))
        t1, t2 = (-qb - root) / (2 * qa), (-qb + root) / (2 * qa)
        touched |= (disc > 0) & (t1 < 1) & (t2 > 0)
        for t in (t1, t2):
            hit = (disc >= 0) & (t >= 0) & (t <= 1)
            best = np.minimum(best, np.where(hit, a[:, 2] + t * d[:, 2], inf))
    touched |= contains(tri, np.zeros(len(tri)), np.zeros(len(tri)))
    n = np.cross(tri[:, 2] - tri[:, 1], tri[:, 0] - tri[:, 1])
    gx, gy = -n[:, 0] / n[:, 2], -n[:, 1] / n[:, 2]
    slope = np.hypot(gx, gy)
    level = slope == 0
    safe = np.where(level, 1.0, slope)
    px, py = -r * gx / safe, -r * gy / safe
    z_centre = tri[:, 0, 2] - gx * tri[:, 0, 0] - gy * tri[:, 0, 1]
    lowest = np.where(level, tri[:, 0, 2], z_centre - r * slope)
    best = np.minimum(best, np.where(touched & (level | contains(tri, px, py)), lowest, inf))
    if not touched.any():
        return False, 0.0, np.zeros(3), 0.0
    units = n / np.linalg.norm(n, axis=1)[:, None]
    return True, float(best[touched].min()), units[touched].sum(axis=0), float(slope[touched].max())


def surface_z(g, px, py):
    """Heights of the surface at points inside the extent."""
    col = np.clip(np.floor((px - g.x0) / CELL).astype(int), 0, g.w - 1)
    row = np.clip(np.floor((g.y1 - py) / CELL).astype(int), 0, g.h - 1)
    dx = (px - (g.x0 + CELL * col)) / CELL
    dy = ((g.y1 - CELL * row) - py) / CELL
    tl, tr = g.z[row, col], g.z[row, col + 1]
    bl, br = g.z[row + 1, col], g.z[row + 1, col + 1]
    upper = tl + (tr - tl) * dx + (bl - tl) * dy
    lower = br + (bl - br) * (1 - dx) + (tr - br) * (1 - dy)
    return np.where(dx + dy <= 1, upper, lower)


def sampled_minimum(g, x, y, r, rings=48, spokes=192):
    """The lowest surface height over a polar sampling of the disc within the extent, and the
    largest distance of a point of the disc from its nearest sample."""
    radii = np.linspace(0, r, rings + 1)
    angles = np.linspace(0, 2 * math.pi, spokes, endpoint=False)
    px = (x + np.outer(radii, np.cos(angles))).ravel()
    py = (y + np.outer(radii, np.sin(angles))).ravel()
    inside = (px >= g.x0) & (px <= g.x1) & (py >= g.y0) & (py <= g.y1)
    if not inside.any():
        return None, 0.0
    spacing = max(r / rings, r * 2 * math.pi / spokes)
    return float(surface_z(g, px[inside], py[inside]).min()), spacing


def unit(v):
    return v / np.linalg.norm(v)


def triangle_normal(g, x, y):
    col = min(max(int(math.floor((x - g.x0) / CELL)), 0), g.w - 1)
    row = min(max(int(math.floor((g.y1 - y) / CELL)), 0), g.h - 1)
    dx, dy = x - (g.x0 + CELL * col), (g.y1 - CELL * row) - y
    tl, tr = g.z[row, col], g.z[row, col + 1]
    bl, br = g.z[row + 1, col], g.z[row + 1, col + 1]
    if dx + dy > CELL:
        return unit(np.array([CELL * (br - bl), CELL * (tr - br), -CELL * CELL]))
    return unit(np.array([CELL * (tr - tl), CELL * (tl - bl), -CELL * CELL]))


def ground_normal(g, x, y, r):
    """The normal query: level beside the extent, one triangle below radius 96, else the inner
    vertices' central-difference normals weighted by 1 - d^2 / r^2 (one triangle when no vertex
    lies inside the disc)."""
    if not (g.x0 <= x <= g.x1 and g.y0 <= y <= g.y1):
        return np.array([0.0, 0.0, -1.0])
    if r < SMOOTH_RADIUS:
        return triangle_normal(g, x, y)
    left, right = max(x - r, g.x0), min(x + r, g.x1)
    bottom, top = max(y - r, g.y0), min(y + r, g.y1)
    c0 = max(1, math.floor((left - g.x0) / CELL))
    r0 = max(1, math.floor((g.y1 - top) / CELL))
    c1 = min(math.ceil((right - g.x0) / CELL), g.w)
    r1 = min(math.ceil((g.y1 - bottom) / CELL), g.h)
    c1, r1 = (g.w - 1 if c1 == g.w else c1), (g.h - 1 if r1 == g.h else r1)
    total, any_vertex = np.zeros(3), False
    for row in range(r0, r1):
        for col in range(c0, c1):
            dx, dy = g.x0 + CELL * col - x, g.y1 - CELL * row - y
            w = 1 - (dx * dx + dy * dy) / (r * r)
            if w <= 0:
                continue
            z = g.z[row, col]
            d_left, d_right = g.z[row, col - 1] - z, g.z[row, col + 1] - z
            d_up, d_down = g.z[row - 1, col] - z, g.z[row + 1, col] - z
            total += w * unit(np.array([2 * CELL * (d_right - d_left), 2 * CELL * (d_up - d_down),
                                        -4 * CELL * CELL]))
            any_vertex = True
    return unit(total) if any_vertex else triangle_normal(g, x, y)


# ---- Discs --------------------------------------------------------------------------------------

def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


def make_discs(rng, grids):
    """(terrain, flags, x, y, radius): the generated terrain takes two thirds, each fixture a sixth."""
    discs = []
    for i in range(DISCS):
        t = 0 if i % 6 < 4 else 1 + i % 2
        g = grids[t]
        kind = rng.randrange(7)
        col, row = rng.randint(0, g.w), rng.randint(0, g.h)
        vx, vy = g.x0 + CELL * col, g.y1 - CELL * row
        along = rng.randint(0, 767) / 8  # exact in single precision
        spike = kind == 0 and t == 1 and rng.random() < 0.5
        if spike:  # a small disc over a spike
            col, row, _ = rng.choice(SPIKES)
            x, y = g.x0 + CELL * col + rng.uniform(-30, 30), g.y1 - CELL * row + rng.uniform(-30, 30)
        elif kind == 0:  # on a vertex
            x, y = vx, vy
        elif kind == 1:  # on a vertical or horizontal cell edge
            x, y = (vx, vy - along) if rng.random() < 0.5 else (vx + along, vy)
        elif kind == 2:  # on a cell's diagonal
            x, y = vx + along, vy - (CELL - along)
        elif kind == 3:  # near the extent, either side of it
            side = rng.randrange(4)
            off = rng.uniform(-150, 150)
            x, y = [(g.x0 + off, vy), (g.x1 + off, vy), (vx, g.y0 + off), (vx, g.y1 + off)][side]
        elif kind == 4:  # beyond the extent
            x, y = g.x1 + rng.uniform(0, 2000), g.y0 - rng.uniform(0, 2000)
        else:
            x, y = rng.uniform(g.x0, g.x1), rng.uniform(g.y0, g.y1)
        pick = rng.random()
        radius = 0.0 if pick < 0.08 else rng.uniform(0, 1) if pick < 0.15 else \
            rng.choice((95.9, 96.0)) if pick < 0.22 else rng.uniform(0, 600)
        if spike:
            radius = rng.uniform(30, 90)
        discs.append((t, FLOOR if rng.random() < 0.5 else 0, f32(x), f32(y), f32(radius)))
    return discs


# ---- Run ----------------------------------------------------------------------------------------

def read_grids(data):
    grids, pos = [], 4
    for _ in range(struct.unpack_from("<I", data)[0]):
        w, h = struct.unpack_from("<II", data, pos)
        extent = struct.unpack_from("<4f", data, pos + 8)
        pos += 24
        n = (w + 1) * (h + 1)
        z = np.frombuffer(data, dtype="<f4", count=n, offset=pos).astype(np.float64).reshape(h + 1, w + 1)
        pos += 4 * n
        grids.append(Grid(w, h, extent, z))
    return grids


def compare(grids, discs, out):
    record = struct.Struct("<Bf3fBf3f")
    bad, touched_count, sampled = 0, 0, 0
    worst_altitude = worst_normal = 0.0
    for i, (t, flags, x, y, r) in enumerate(discs):
        got = record.unpack_from(out, i * record.size)
        g = grids[t]
        radius = max(r, 1.0)
        touched, altitude, normal_sum, slope = disc_altitude(g, x, y, radius)
        normal = unit(normal_sum) if touched else np.zeros(3)
        if touched:
            low, spacing = sampled_minimum(g, x, y, radius)
            if low is not None:
                sampled += 1
                bad += not check(low >= altitude - 1e-6 and low <= altitude + slope * spacing + 1e-6,
                                 f"disc {i}: sampled minimum {low} against the model's {altitude}")
        if flags & FLOOR and disc_in_range(g, x, y, radius) and (altitude > 0 or not touched):
            altitude, normal, touched = 0.0, np.array([0.0, 0.0, -1.0]), True
        touched_count += touched
        want_normal = ground_normal(g, x, y, radius)
        errors = []
        if bool(got[0]) != touched or bool(got[5]) != touched:
            errors.append(f"touched {got[0]}/{got[5]}, model {touched}")
        d_alt = max(abs(got[1] - altitude), abs(got[6] - altitude))
        d_normal = float(np.abs(np.array(got[2:5]) - normal).max())
        d_ground = float(np.abs(np.array(got[7:10]) - want_normal).max())
        worst_altitude = max(worst_altitude, d_alt)
        worst_normal = max(worst_normal, d_normal, d_ground)
        if d_alt > ALTITUDE_TOLERANCE:
            errors.append(f"altitude {got[1]}/{got[6]}, model {altitude}")
        if d_normal > NORMAL_TOLERANCE:
            errors.append(f"altitude normal {got[2:5]}, model {tuple(normal)}")
        if d_ground > NORMAL_TOLERANCE:
            errors.append(f"normal {got[7:10]}, model {tuple(want_normal)}")
        if errors:
            bad += 1
            if bad <= 10:
                check(False, f"disc {i} (terrain {t}, flags {flags}, {x}, {y}, radius {r}): " + "; ".join(errors))
    print(f"terrain_query: {len(discs)} discs, {touched_count} touching, {sampled} sampled; largest differences: "
          f"altitude {worst_altitude:.2g}, normal {worst_normal:.2g}")
    check(bad == 0, f"{bad} of {len(discs)} discs differ from the model")


def quad_nodes():
    """(size, x, y) of the 341 quadtree squares of a chunk, node c's children 4c + 1 .. 4c + 4."""
    nodes = [(32, 0, 0)]
    for c in range(85):
        s, x, y = nodes[c]
        h = s // 2
        nodes += [(h, x + h * (k % 2), y + h * (k // 2)) for k in range(4)]
    return nodes


def plane_error(z):
    """The error byte of a square whose (s + 1) x (s + 1) heights are z[j, i] (j southward)."""
    s = z.shape[0] - 1
    j, i = np.mgrid[0:s + 1, 0:s + 1]
    points = np.stack([CELL * i, -CELL * j, z], axis=-1)
    total = 0.0
    for corners, side in ((((0, 0), (s, 0), (0, s)), i + j <= s), (((0, s), (s, 0), (s, s)), i + j > s)):
        p = [np.array([CELL * a, -CELL * b, z[b, a]]) for a, b in corners]
        n = np.cross(p[1] - p[0], p[2] - p[0])
        n /= np.linalg.norm(n)
        total += float(np.sum(((points[side] - p[0]) @ n) ** 2))
    return min(4.0 * math.sqrt(total) / (s + 1) ** 2, 255.0)


def compare_nodes(grid, data):
    vertices = np.frombuffer(data, dtype=np.uint8, count=2 * 1089).reshape(1089, 2)
    pos = 2 * 1089
    cx, cy = struct.unpack_from("<II", data, pos)
    pos += 8
    check((cx, cy) == (grid.w // 32, grid.h // 32), "the chunk counts differ")
    nodes = quad_nodes()
    bad, worst, largest = 0, 0.0, 0
    for y in range(cy):
        for x in range(cx):
            errors = np.frombuffer(data, dtype=np.uint8, count=341, offset=pos)
            lowest = np.frombuffer(data, dtype="<u2", count=341, offset=pos + 341)
            low_z, high_z = struct.unpack_from("<ff", data, pos + 341 * 3)
            pos += 341 * 3 + 8
            z = grid.z[32 * y:32 * y + 33, 32 * x:32 * x + 33]
            want = [None] * 341
            for c in range(340, -1, -1):
                s, px, py = nodes[c]
                if s == 2:
                    k = int(np.argmin(z[py:py + 3, px:px + 3]))  # the first lowest in row order
                    want[c] = (px + k % 3, py + k // 3)
                else:
                    kids = [want[4 * c + k] for k in range(1, 5)]
                    want[c] = min(kids, key=lambda v: z[v[1], v[0]])  # min keeps the first on ties
                model = plane_error(z[py:py + s + 1, px:px + s + 1])
                got = float(errors[c])
                largest = max(largest, int(got))
                worst = max(worst, abs(got - round(model)))
                errs = []
                if abs(got - round(model)) > 0.01 * model + 1:
                    errs.append(f"error {got}, model {model:.3f}")
                if tuple(int(v) for v in vertices[lowest[c]]) != want[c]:
                    errs.append(f"lowest vertex {lowest[c]} at {tuple(vertices[lowest[c]])}, model {want[c]}")
                if errs:
                    bad += 1
                    if bad <= 10:
                        check(False, f"chunk ({x}, {y}) node {c}: " + "; ".join(errs))
            check(low_z == np.float32(z.min()) and high_z == np.float32(z.max()),
                  f"chunk ({x}, {y}): lowest/highest {low_z}/{high_z}, model {z.min()}/{z.max()}")
    print(f"terrain_query: {cx * cy} chunks' node tables; error bytes up to {largest}, "
          f"largest difference {worst:.0f}")
    check(bad == 0, f"{bad} nodes differ from the model")


# ---- The drawn surface -------------------------------------------------------------------------

DRAWN_DISCS = 2000
DRAWN_VIEWER = (0.52, 0.45, -600.0)  # fractions of the map's width and height, then z


def read_drawn(grid, data):
    """The program's drawn triangles in world coordinates with the grid's heights (N, 3, 3), and
    (west x, north y, size, lowest height) of every quadtree square its chunks' splits made."""
    nodes = quad_nodes()
    cx, cy = struct.unpack_from("<II", data)
    pos, tris, squares = 8, [], []
    for _ in range(cx * cy):
        x, y, count = struct.unpack_from("<III", data, pos)
        pos += 12
        corners = np.frombuffer(data, dtype=np.uint8, count=6 * count, offset=pos).reshape(count, 3, 2).astype(int)
        pos += 6 * count
        (leaves,) = struct.unpack_from("<I", data, pos)
        leaf_nodes = struct.unpack_from(f"<{leaves}H", data, pos + 4)
        pos += 4 + 2 * leaves
        cols, rows = 32 * x + corners[:, :, 0], 32 * y + corners[:, :, 1]
        tris.append(np.stack([grid.x0 + CELL * cols, grid.y1 - CELL * rows, grid.z[rows, cols]], axis=-1))
        existing = set()
        for leaf in leaf_nodes:
            c = leaf if leaf < 341 else (leaf - 1) // 4
            while c not in existing:
                existing.add(c)
                if c == 0:
                    break
                c = (c - 1) // 4
        for c in existing:
            s, px, py = nodes[c]
            col, row = 32 * x + px, 32 * y + py
            squares.append((grid.x0 + CELL * col, grid.y1 - CELL * row, CELL * s,
                            grid.z[row:row + s + 1, col:col + s + 1].min()))
    return np.concatenate(tris), np.array(squares)


def drawn_altitude(g, tris, squares, x, y, r):
    """(touched, altitude) over the drawn triangles; a square of the splits wholly inside the disc
    answers with its lowest sample, as the program does not descend into it."""
    if not disc_in_range(g, x, y, r):
        return False, 0.0
    near = ((tris[:, :, 0].min(axis=1) <= x + r) & (tris[:, :, 0].max(axis=1) >= x - r) &
            (tris[:, :, 1].min(axis=1) <= y + r) & (tris[:, :, 1].max(axis=1) >= y - r))
    tri = tris[near] - np.array([x, y, 0.0])
    touched, best, _, _ = triangles_disc(tri, r)
    if not touched:
        best = np.inf
    wx, ny, size = squares[:, 0] - x, squares[:, 1] - y, squares[:, 2]
    inside = np.ones(len(squares), dtype=bool)
    for dx, dy in ((0, 0), (1, 0), (0, 1), (1, 1)):
        inside &= (wx + dx * size) ** 2 + (ny - dy * size) ** 2 < r * r
    if inside.any():
        touched, best = True, min(best, float(squares[inside, 3].min()))
    return touched, (best if touched else 0.0)


def compare_drawn(grid, drawn, discs, out):
    tris, squares = read_drawn(grid, drawn)
    record = struct.Struct("<Bf")
    bad, worst, touching = 0, 0.0, 0
    for i, (x, y, r) in enumerate(discs):
        got_touched, got = record.unpack_from(out, i * record.size)
        touched, want = drawn_altitude(grid, tris, squares, x, y, max(r, 1.0))
        touching += touched
        worst = max(worst, abs(got - want))
        if bool(got_touched) != touched or abs(got - want) > ALTITUDE_TOLERANCE:
            bad += 1
            if bad <= 10:
                check(False, f"drawn disc {i} ({x}, {y}, radius {r}): touched {got_touched}, altitude {got}; "
                             f"model {touched}, {want}")
    print(f"terrain_query: {len(discs)} discs on {len(tris)} drawn triangles, {touching} touching; largest "
          f"difference {worst:.2g}")
    check(bad == 0, f"{bad} of {len(discs)} drawn discs differ from the model")


def make_drawn_discs(rng, g):
    discs = []
    for _ in range(DRAWN_DISCS):
        x, y = rng.uniform(g.x0 - 300, g.x1 + 300), rng.uniform(g.y0 - 300, g.y1 + 300)
        pick = rng.random()
        radius = 0.0 if pick < 0.05 else rng.uniform(0, 150) if pick < 0.6 else rng.uniform(150, 1500)
        discs.append((f32(x), f32(y), f32(radius)))
    return discs


def disc_in_range(g, x, y, r):
    """The disc's bounding square meets the extent: only then does the floor plane answer."""
    return max(x - r, g.x0) < min(x + r, g.x1) and max(y - r, g.y0) < min(y + r, g.y1)


def prepare(tmp):
    """Writes the generated section and the seeded cases into tmp for the test programs; returns
    (fixtures, shapes, discs, drawn discs, ground grid, rays, lines, regions, generator heights, width,
    height)."""
    import random
    gen = os.path.join(tmp, "gen")
    subprocess.run([sys.executable, "-B", os.path.join(HERE, "content", "terrain.py"), "--out", gen], check=True)
    sys.path.insert(0, os.path.join(HERE, "content"))
    import terrain
    for name in ("map.trn", "map.names"):
        os.link(os.path.join(gen, "terrain", name), os.path.join(tmp, name))
    with open(os.path.join(tmp, "rect.bin"), "wb") as f:
        f.write(struct.pack("<4f", 0.0, 0.0, terrain.WIDTH * CELL, terrain.HEIGHT * CELL))
    fixtures = [step_fixture(), planes_fixture()]
    with open(os.path.join(tmp, "terrains.bin"), "wb") as f:
        f.write(struct.pack("<I", len(fixtures)))
        for x0, y1, w, h, z in fixtures:
            f.write(struct.pack("<ffII", x0, y1, w, h) + z.astype("<f4").tobytes())
    # The discs need the extents: the generated map's from its size, the fixtures' from theirs.
    shapes = [Grid(terrain.WIDTH, terrain.HEIGHT, (0.0, 0.0, terrain.WIDTH * CELL, terrain.HEIGHT * CELL), None)]
    shapes += [Grid(w, h, (x0, y1 - CELL * h, x0 + CELL * w, y1), None) for x0, y1, w, h, _ in fixtures]
    discs = make_discs(random.Random(SEED), shapes)
    with open(os.path.join(tmp, "discs.bin"), "wb") as f:
        f.write(struct.pack("<I", len(discs)))
        for t, flags, x, y, r in discs:
            f.write(struct.pack("<IIfff", t, flags, x, y, r))
    width, height = terrain.WIDTH * CELL, terrain.HEIGHT * CELL
    with open(os.path.join(tmp, "viewer.bin"), "wb") as f:
        f.write(struct.pack("<3f", DRAWN_VIEWER[0] * width, DRAWN_VIEWER[1] * height, DRAWN_VIEWER[2]))
    drawn_discs = make_drawn_discs(random.Random(SEED + 3), shapes[0])
    with open(os.path.join(tmp, "drawn_discs.bin"), "wb") as f:
        f.write(struct.pack("<I", len(drawn_discs)))
        for x, y, r in drawn_discs:
            f.write(struct.pack("<fff", x, y, r))
    # Rays and segments over the generator's heights; lines and ground regions over the window.
    tiles = np.frombuffer(open(os.path.join(gen, "terrain", "map.heights"), "rb").read(), dtype="<f4")
    map_z = np.pad(to_linear(tiles, terrain.WIDTH, terrain.HEIGHT), ((0, 1), (0, 1)), mode="edge")
    ground = Grid(terrain.WIDTH, terrain.HEIGHT, shapes[0].extent(), map_z.astype(np.float64))
    rays = terrain_rays.make_rays(random.Random(SEED + 5), ground,
                                  lambda x, y: float(surface_z(ground, np.array([x]), np.array([y]))[0]))
    with open(os.path.join(tmp, "rays.bin"), "wb") as f:
        f.write(struct.pack("<I", len(rays)))
        for kind, flags, a, b, value, _ in rays:
            f.write(struct.pack("<II7f", kind, flags, *a, *b, value))
    lines = terrain_rays.make_lines(random.Random(SEED + 6), ground)
    with open(os.path.join(tmp, "lines.bin"), "wb") as f:
        f.write(struct.pack("<I", len(lines)) + b"".join(struct.pack("<4f", *line) for line in lines))
    regions = terrain_regions.make_regions(random.Random(SEED + 7), ground)
    with open(os.path.join(tmp, "regions.bin"), "wb") as f:
        f.write(struct.pack("<I", len(regions)))
        for kind, values in regions:
            f.write(struct.pack("<I8f", kind, *values))
    return fixtures, shapes, discs, drawn_discs, ground, rays, lines, regions, map_z, width, height


def run_program(launcher, exe, test_filter, folder):
    """Runs the test program's disabled tests of the filter on the folder; False when it failed."""
    env = dict(os.environ, OV_TRN_DIR=windows_path(folder))
    command = ([launcher] if launcher else []) + [exe, "--gtest_also_run_disabled_tests", "--gtest_brief=1",
                                                  "--gtest_filter=" + test_filter]
    return check(subprocess.run(command, env=env).returncode == 0, "the test program failed")


def run(launcher, exe):
    with tempfile.TemporaryDirectory() as tmp:
        fixtures, shapes, discs, drawn_discs, ground, rays, lines, regions, map_z, width, height = prepare(tmp)
        if not run_program(launcher, exe, "TrnQueryForPython.*", tmp):
            return
        grids = read_grids(open(os.path.join(tmp, "grids.out"), "rb").read())
        for g, shape in zip(grids, shapes):
            check((g.w, g.h, g.x0, g.y1) == (shape.w, shape.h, shape.x0, shape.y1), "a terrain's size differs")
        for (_, _, _, _, z), g in zip(fixtures, grids[1:]):
            check(np.array_equal(z.astype(np.float32), g.z.astype(np.float32)), "a fixture's heights differ")
        compare(grids, discs, open(os.path.join(tmp, "queries.out"), "rb").read())
        compare_nodes(grids[0], open(os.path.join(tmp, "nodes.out"), "rb").read())
        compare_drawn(grids[0], open(os.path.join(tmp, "drawn.out"), "rb").read(), drawn_discs,
                      open(os.path.join(tmp, "drawn_queries.out"), "rb").read())
        terrain_rays.compare_rays(grids[0], rays, open(os.path.join(tmp, "rays.out"), "rb").read())
        tris, _ = read_drawn(grids[0], open(os.path.join(tmp, "drawn.out"), "rb").read())
        terrain_rays.compare_lines(grids[0], tris, lines, open(os.path.join(tmp, "lines.out"), "rb").read())
        terrain_regions.compare_regions(tris, regions, open(os.path.join(tmp, "regions.out"), "rb").read())
        # The chunk vertices against the generator's own heights.
        terrain_vertices.compare(map_z, (0.0, 0.0, width, height), open(os.path.join(tmp, "vertices.out"), "rb").read())


def clamped(g, x, y):
    """The point the map's queries answer for: outside the rectangle, 1 unit inside its edges."""
    if g.x0 <= x <= g.x1 and g.y0 <= y <= g.y1:
        return x, y
    mx, my = min(1.0, g.x1 - g.x0), min(1.0, g.y1 - g.y0)
    return min(max(x, g.x0 + mx), g.x1 - mx), min(max(y, g.y0 + my), g.y1 - my)


def compare_map(g, discs, out):
    """The map's MapQueryAltitude, MapGetTerrainAltitude and MapGetGroundNormal of the generated
    terrain's discs without the floor flag, at the clamped point, against the model."""
    record = struct.Struct("<Bf3ff3f")
    cases = [(x, y, r) for t, flags, x, y, r in discs if t == 0 and flags == 0]
    check(len(out) == record.size * len(cases), f"{len(out)} bytes for {len(cases)} map queries")
    bad = outside = 0
    for i, (x, y, r) in enumerate(cases):
        got = record.unpack_from(out, i * record.size)
        cx, cy = clamped(g, x, y)
        outside += (cx, cy) != (x, y)
        touched, altitude, normal_sum, _ = disc_altitude(g, cx, cy, max(r, 1.0))
        normal = unit(normal_sum) if touched else np.zeros(3)
        _, terrain_altitude, _, _ = disc_altitude(g, cx, cy, 1.0)
        want_ground = ground_normal(g, cx, cy, max(float(int(r)), 1.0))
        errors = []
        if bool(got[0]) != touched:
            errors.append(f"found {got[0]}, model {touched}")
        if abs(got[1] - altitude) > ALTITUDE_TOLERANCE:
            errors.append(f"altitude {got[1]}, model {altitude}")
        if float(np.abs(np.array(got[2:5]) - normal).max()) > NORMAL_TOLERANCE:
            errors.append(f"altitude normal {got[2:5]}, model {tuple(normal)}")
        if abs(got[5] - terrain_altitude) > ALTITUDE_TOLERANCE:
            errors.append(f"terrain altitude {got[5]}, model {terrain_altitude}")
        if float(np.abs(np.array(got[6:9]) - want_ground).max()) > NORMAL_TOLERANCE:
            errors.append(f"ground normal {got[6:9]}, model {tuple(want_ground)}")
        if errors:
            bad += 1
            if bad <= 10:
                check(False, f"map disc {i} ({x}, {y}, radius {r}): " + "; ".join(errors))
    print(f"terrain_query map: {len(cases)} discs, {outside} of them outside the rectangle")
    check(bad == 0, f"{bad} of {len(cases)} map discs differ from the model")


def run_map_queries(launcher, exe):
    """The map's queries over the generated terrain as the current map's (MapQueryForPython.*)."""
    with tempfile.TemporaryDirectory() as tmp:
        _, _, discs, _, ground, rays, lines, _, _, _, _ = prepare(tmp)
        # The map answers a line beside the terrain with no points, where the terrain gives two.
        meeting = [line for line in lines if terrain_rays.projection_meets(ground, np.array(line[:2], dtype=np.float64),
                                                                          np.array(line[2:], dtype=np.float64))]
        with open(os.path.join(tmp, "map_lines.bin"), "wb") as f:
            f.write(struct.pack("<I", len(meeting)) + b"".join(struct.pack("<4f", *line) for line in meeting))
        if not run_program(launcher, exe, "MapQueryForPython.*", tmp):
            return
        compare_map(ground, discs, open(os.path.join(tmp, "map_queries.out"), "rb").read())
        map_rays = [ray for ray in rays if ray[0] == 0 and ray[1] == 0]
        terrain_rays.compare_rays(ground, map_rays, open(os.path.join(tmp, "map_rays.out"), "rb").read())
        tris, _ = read_drawn(ground, open(os.path.join(tmp, "map_drawn.out"), "rb").read())
        terrain_rays.compare_lines(ground, tris, meeting, open(os.path.join(tmp, "map_lines.out"), "rb").read())


# ---- The drawn view ---------------------------------------------------------------------------

VIEW_FIELD = 0.9  # the terrain view's vertical field of view, radians


def generated_heights():
    """(x0, y1, z) of the generator's map: z the (height + 1, width + 1) heights by rows from the north."""
    sys.path.insert(0, os.path.join(HERE, "content"))
    import terrain
    from terrain_view_check import generated_map
    tiles = np.frombuffer(generated_map()[3], dtype="<f4")
    return 0.0, terrain.HEIGHT * CELL, np.pad(to_linear(tiles, terrain.WIDTH, terrain.HEIGHT), ((0, 1), (0, 1)),
                                              mode="edge")


def view_coverage(x0, y1, z, eye, target, width, height):
    """Where the terrain's triangles fall in a width x height picture of a camera at `eye` looking at
    `target` (z down, so up is -z; x to the right, y up on the screen): a boolean (height, width)
    mask. Triangles with a corner behind the camera lie beside it, out of the picture, and are left out."""
    from PIL import Image, ImageDraw
    eye, target = np.array(eye, dtype=np.float64), np.array(target, dtype=np.float64)
    f = target - eye
    f /= np.linalg.norm(f)
    s = np.cross([0.0, 0.0, -1.0], f)
    s /= np.linalg.norm(s)
    u = np.cross(f, s)
    rows, cols = z.shape
    xs = x0 + CELL * np.arange(cols)
    ys = y1 - CELL * np.arange(rows)
    points = np.stack(np.broadcast_arrays(xs[None, :], ys[:, None], z), axis=-1) - eye
    vx, vy, vz = points @ s, points @ u, points @ f
    half_h = math.tan(VIEW_FIELD / 2)
    half_w = half_h * width / height
    with np.errstate(divide="ignore", invalid="ignore"):
        px = width / 2 + vx / vz * (width / 2) / half_w
        py = height / 2 - vy / vz * (height / 2) / half_h
    front = vz > 1.0
    image = Image.new("1", (width, height), 0)
    draw = ImageDraw.Draw(image)
    for r in range(rows - 1):
        for c in range(cols - 1):
            for tri in (((r, c), (r, c + 1), (r + 1, c)), ((r, c + 1), (r + 1, c + 1), (r + 1, c))):
                if all(front[p] for p in tri):
                    draw.polygon([(px[p], py[p]) for p in tri], fill=1, outline=1)
    return np.array(image, dtype=bool)


VIEW_FRAMES = 12
NUMBER = r"(\S+)"
VIEW_RAY = re.compile(r"trace terrain ray eye " + " ".join([NUMBER] * 3) + " direction " + " ".join([NUMBER] * 3) +
                      r" hit (\d) look " + " ".join([NUMBER] * 3))


def view_rays(g, trace):
    """Each frame's look-at point is where the view's ray first meets the ground: on the model's
    ray, at its first hit, and on the ground, within 0.01."""
    found = VIEW_RAY.findall(trace)
    check(len(found) >= VIEW_FRAMES - 1, f"{len(found)} view rays traced")
    worst = 0.0
    for values in found:
        eye, direction, look = (np.array([float(v) for v in values[k:k + 3]]) for k in (0, 3, 7))
        end = eye + terrain_rays.RAY_LIMIT * direction
        loose = terrain_rays.segment_hit(g, eye, end, False, 1)
        strict = terrain_rays.segment_hit(g, eye, end, False, -1)
        if not check(values[6] == "1" and np.isfinite(loose), f"the view ray from {eye.tolist()} misses"):
            continue
        # The model's first hit, somewhere between its widened and its narrowed answer.
        along = float(np.clip((look - eye) @ direction / terrain_rays.RAY_LIMIT, loose, strict))
        off = float(np.linalg.norm(look - (eye + along * terrain_rays.RAY_LIMIT * direction)))
        ground = float(surface_z(g, np.array([look[0]]), np.array([look[1]]))[0])
        worst = max(worst, off, abs(ground - look[2]))
        check(off <= 0.01 and abs(ground - look[2]) <= 0.01,
              f"the view looks at {look.tolist()}: {off:.3g} from the model's hit, ground at {ground}")
    print(f"terrain_query view: {len(found)} look-at points on the model's ground; largest difference {worst:.2g}")


def view(wine_run, exe, tool):
    sys.path.insert(0, os.path.join(HERE, "content"))
    import maps
    import terrain
    from terrain_codec import read_section
    from terrain_view_check import generated_map, run_map
    file_id, body, names, heights = generated_map()
    tiles = np.frombuffer(heights, dtype="<f4").copy()
    w, h = terrain.WIDTH, terrain.HEIGHT
    # The map's centre is level ground at 0, which a failed query reports too. The block whose
    # top-left vertex is the centre is raised: its DC base (the first 16 bits of the byte-aligned
    # block) offsets every height of the block.
    section = read_section(body)
    block = h // 64 * (w // 32) + w // 64
    at = section["heights_at"] + section["block_starts"][block]
    base = struct.unpack(">h", body[at:at + 2])[0]
    body = body[:at] + struct.pack(">h", base - VIEW_RAISE) + body[at + 2:]
    tiles[block * 1024:(block + 1) * 1024] -= VIEW_RAISE
    # The last vertex column and row repeat the ones before them.
    z = np.pad(to_linear(tiles, w, h).astype(np.float64), ((0, 1), (0, 1)), mode="edge")
    g = Grid(w, h, (0.0, 0.0, w * CELL, h * CELL), z)
    x, y = w * CELL / 2, h * CELL / 2
    _, ground, _, _ = disc_altitude(g, x, y, 1.0)
    check(ground == -VIEW_RAISE, f"the model's ground at the centre is {ground}")
    run = run_map(wine_run, exe, tool, maps.map_file(body, names), file_id, "raised centre", VIEW_FRAMES,
                  log="all")
    if run is None:
        return
    log = run[0]
    view_rays(g, run[1])
    found = re.findall(r"Terrain view: the camera stands at \((\S+), (\S+), (\S+)\), 500 units above", log)
    if check(len(found) == 1, f"{len(found)} camera lines:\n{log[-2000:]}"):
        got = tuple(float(v) for v in found[0])
        print(f"terrain_query view: the camera stands at {got}; the model's ground there is {ground}")
        check(abs(got[0] - x) < 0.1 and abs(got[1] - y) < 0.1 and abs(got[2] - (ground - 500)) < 0.1,
              f"the camera stands at {got}, the model's place is ({x}, {y}, {ground - 500})")


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "--view":
        view(*sys.argv[2:])
        return summary("terrain_query view")
    if len(sys.argv) in (3, 4) and sys.argv[1] == "--map":
        run_map_queries(*(sys.argv[2:] if len(sys.argv) == 4 else ["", sys.argv[2]]))
        return summary("terrain_query map")
    arguments = run_arguments(sys.argv, __doc__)
    if arguments is None:
        return 2
    run(*arguments)
    return summary("terrain_query")


if __name__ == "__main__":
    sys.exit(main())
