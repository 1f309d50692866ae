#!/usr/bin/env python3
"""Reference cases for colours, the spatial partition and grid walks, computed by independent models.

Colours come from Python's colorsys; partition tags from a brute-force model that recomputes
every object's cells from its rectangle alone; grid walks from a textbook DDA (incremental
ray traversal) in double precision. Writes one case per line; with --run, writes them to a
temporary file and runs the given test program on them (through the given launcher, for example
the Wine wrapper), passing the file in OV_RTL_MODELS. Walk cases whose outcome hinges on a
rounding (a corner crossing, an end on a cell edge) are left out.

Line formats (numbers are decimal; floats are single-precision values printed exactly):
  hsl H S L R G B                 colorsys.hls_to_rgb(H, L, S)
  rgb R G B H S L                 colorsys.rgb_to_hls(R, G, B)
  pgrid MINX MINY MAXX MAXY FACTOR ACROSS DOWN
  prect OBJ MINX MINY MAXX MAXY X0 Y0 X1 Y1     place; X0..Y1 the cells after it (zeros: none)
  pcircle OBJ CX CY R X0 Y0 X1 Y1
  premove OBJ
  pcollect X0 Y0 X1 Y1 N C1 R1 ... CN RN        the cells with tags, row by row
  pclear
  wgrid MINX MINY MAXX MAXY ACROSS DOWN
  wseg SX SY TX TY N C1 R1 ...                  N 0: the walk fails
  wray SX SY DX DY LMINX LMINY LMAXX LMAXY N C1 R1 ...
"""
import colorsys
import math
import random
import struct
import sys

import case_file

SEED = 0x5EED11


def f32(x):
    """x rounded to single precision."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


def fmt(x):
    """A single-precision value printed so that strtof reads it back exactly."""
    return repr(f32(x))


def rand_f32(r, low, high):
    return f32(r.uniform(low, high))


# ---- colours ----

def colour_cases(r):
    cases = []
    specials = [0.0, 1.0, f32(1 / 6), f32(1 / 3), 0.5, f32(2 / 3), f32(5 / 6), 0.25, 0.75]
    values = specials + [rand_f32(r, 0, 1) for _ in range(20)]
    for h in values:
        for s in [0.0, 1.0, 0.5, f32(1e-3), rand_f32(r, 0, 1)]:
            for light in [0.0, 0.25, 0.5, 0.75, 1.0, rand_f32(r, 0, 1)]:
                red, green, blue = colorsys.hls_to_rgb(h, light, s)
                cases.append("hsl %s %s %s %r %r %r" % (fmt(h), fmt(s), fmt(light), red, green, blue))
    triples = [(1.0, 1.0, 1.0), (0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0),
               (1.0, 1.0, 0.0), (0.0, 1.0, 1.0), (1.0, 0.0, 1.0), (0.5, 0.5, 0.5)]
    triples += [tuple(f32(r.randrange(256) / 255) for _ in range(3)) for _ in range(400)]
    triples += [tuple(rand_f32(r, 0, 1) for _ in range(3)) for _ in range(200)]
    for red, green, blue in triples:
        h, light, s = colorsys.rgb_to_hls(red, green, blue)
        cases.append("rgb %s %s %s %r %r %r" % (fmt(red), fmt(green), fmt(blue), h, s, light))
    return cases


# ---- spatial partition: the brute-force model ----

class PartitionModel:
    def __init__(self, world, factor):
        self.world = world
        self.cell = 96.0 * factor
        self.scale = f32(1.0 / self.cell)
        min_x, min_y, max_x, max_y = world
        self.across = round(f32(f32(max_x - min_x) / self.cell))
        self.down = round(f32(f32(max_y - min_y) / self.cell))
        self.rects = {}

    def cells_of(self, rect):
        """The cell rectangle of a world rectangle, in single-precision arithmetic like the program."""
        min_x, min_y, max_x, max_y = self.world
        def clamp(v, limit):
            return max(0, min(limit, v))
        x0 = clamp(math.floor(f32(f32(rect[0] - min_x) * self.scale)), self.across)
        y0 = clamp(math.floor(f32(f32(max_y - rect[3]) * self.scale)), self.down)
        x1 = clamp(math.ceil(f32(f32(rect[2] - min_x) * self.scale)), self.across)
        y1 = clamp(math.ceil(f32(f32(max_y - rect[1]) * self.scale)), self.down)
        if x0 >= x1 or y0 >= y1:
            return (0, 0, 0, 0)
        return (x0, y0, x1, y1)

    def tagged(self, column, row):
        return any(x0 <= column < x1 and y0 <= row < y1 for x0, y0, x1, y1 in self.rects.values())


def partition_cases(r):
    cases = []
    for factor, across, down in [(2, 50, 25), (4, 13, 9), (32, 3, 2)]:
        cell = 96.0 * factor
        min_x, min_y = f32(r.uniform(-5000, 5000)), f32(r.uniform(-5000, 5000))
        # A world that is not a whole number of cells: the last cells end before its edge.
        world = (min_x, min_y, f32(min_x + across * cell + r.uniform(0, 0.4) * cell),
                 f32(min_y + down * cell + r.uniform(0, 0.4) * cell))
        model = PartitionModel(world, factor)
        assert (model.across, model.down) == (across, down)
        cases.append("pgrid %s %s %s %s %d %d %d" % (*map(fmt, world), factor, across, down))
        objects = 40
        centres = {}
        for step in range(2500):
            obj = r.randrange(objects)
            kind = r.random()
            cx, cy = centres.get(obj, (r.uniform(world[0], world[2]), r.uniform(world[1], world[3])))
            if kind < 0.6:    # a small move
                cx += r.uniform(-1.5, 1.5) * cell
                cy += r.uniform(-1.5, 1.5) * cell
            elif kind < 0.8:  # a jump, sometimes far outside the world
                cx = r.uniform(world[0] - 3 * cell, world[2] + 3 * cell)
                cy = r.uniform(world[1] - 3 * cell, world[3] + 3 * cell)
            centres[obj] = (cx, cy)
            if kind < 0.03:
                model.rects.pop(obj, None)
                cases.append("premove %d" % obj)
                continue
            if kind < 0.04:
                model.rects.clear()
                cases.append("pclear")
                continue
            if r.random() < 0.2:
                # Edges on exact cell boundaries.
                half = r.choice([0, 1, 2]) * cell / 2
                x = world[0] + r.randrange(-1, across + 2) * cell
                y = world[3] - r.randrange(-1, down + 2) * cell
                rect = tuple(map(f32, (x - half, y - half, x + half, y + half)))
            elif r.random() < 0.5:
                radius = f32(r.choice([0.0, r.uniform(0, 0.5), r.uniform(0, 3)]) * cell)
                centre = (f32(cx), f32(cy))
                rect = tuple(map(f32, (centre[0] - radius, centre[1] - radius,
                                       centre[0] + radius, centre[1] + radius)))
                cells = model.cells_of(rect)
                model.rects[obj] = cells
                cases.append("pcircle %d %s %s %s %d %d %d %d" % (obj, fmt(centre[0]), fmt(centre[1]),
                                                                  fmt(radius), *cells))
                continue
            else:
                w, h = r.uniform(0, 2.5) * cell, r.uniform(0, 2.5) * cell
                rect = tuple(map(f32, (cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2)))
            cells = model.cells_of(rect)
            model.rects[obj] = cells
            cases.append("prect %d %s %s %s %s %d %d %d %d" % (obj, *map(fmt, rect), *cells))
            if step % 25 == 0:
                x0, y0 = r.randrange(-2, across), r.randrange(-2, down)
                query = (x0, y0, x0 + r.randrange(0, across + 3), y0 + r.randrange(0, down + 3))
                found = [(c, row) for row in range(max(query[1], 0), min(query[3], down))
                         for c in range(max(query[0], 0), min(query[2], across)) if model.tagged(c, row)]
                cases.append("pcollect %d %d %d %d %d %s" % (*query, len(found),
                                                             " ".join("%d %d" % cell for cell in found)))
        cases.append("pclear")
    return cases


# ---- grid walks: incremental traversal in double precision ----

class Ambiguous(Exception):
    """The walk passes too near a corner or ends too near an edge to be decided in floats."""


def dda(grid, start, direction, length, limit=None, eps=0.02):
    min_x, min_y, max_x, max_y, across, down = grid
    cw, ch = (max_x - min_x) / across, (max_y - min_y) / down
    norm = math.hypot(*direction)
    dx, dy = (direction[0] / norm, direction[1] / norm) if norm else (0.0, 0.0)
    px, py = start
    if min(abs(px - min_x), abs(px - max_x), abs(py - min_y), abs(py - max_y)) < eps:
        raise Ambiguous  # inside or outside may depend on a rounding
    if not (min_x <= px <= max_x and min_y <= py <= max_y):
        if not (dx or dy):
            return []
        # The entry distance: the latest of the two axes' entries, if before both exits.
        spans = []
        for p, d, low, high in ((px, dx, min_x, max_x), (py, dy, min_y, max_y)):
            if d == 0:
                if not low <= p <= high:
                    return []
                continue
            spans.append(sorted(((low - p) / d, (high - p) / d)))
        enter = max(s[0] for s in spans)
        leave = min(s[1] for s in spans)
        if abs(enter - leave) < eps or abs(enter - length) < eps:
            raise Ambiguous
        if enter < 0 or enter > leave or enter > length:
            return []
        px, py, length = px + dx * enter, py + dy * enter, length - enter
        px, py = min(max(px, min_x), max_x), min(max(py, min_y), max_y)
    column = min(int(math.floor((px - min_x) / cw)), across - 1)
    row = min(int(math.floor((max_y - py) / ch)), down - 1)
    for v, size, n in (((px - min_x) / cw, cw, across), ((max_y - py) / ch, ch, down)):
        if 0 < round(v) < n and abs(v - round(v)) * size < eps:
            raise Ambiguous  # starts on a cell edge
    bounds = limit or (0, 0, across, down)
    if not (bounds[0] <= column < bounds[2] and bounds[1] <= row < bounds[3]):
        return []
    cells = [(column, row)]
    if not (dx or dy):
        return cells
    step_x = 1 if dx > 0 else -1
    step_row = -1 if dy > 0 else 1
    next_x = min_x + (column + (1 if dx > 0 else 0)) * cw
    next_y = max_y - (row + (0 if dy > 0 else 1)) * ch
    t_x = (next_x - px) / dx if dx else math.inf
    t_y = (next_y - py) / dy if dy else math.inf
    delta_x = cw / abs(dx) if dx else math.inf
    delta_y = ch / abs(dy) if dy else math.inf
    while True:
        if abs(t_x - t_y) < eps:
            raise Ambiguous  # passes a corner
        t = min(t_x, t_y)
        if abs(t - length) < eps:
            raise Ambiguous
        if t > length:
            return cells
        if t_y < t_x:
            row += step_row
            t_y += delta_y
        else:
            column += step_x
            t_x += delta_x
        if not (bounds[0] <= column < bounds[2] and bounds[1] <= row < bounds[3]):
            return cells
        cells.append((column, row))


def cell_list(cells):
    return "%d %s" % (len(cells), " ".join("%d %d" % c for c in cells))


def walk_cases(r):
    cases = []
    for grid in [(-500.0, -250.0, 1500.0, 750.0, 20, 10), (0.0, 0.0, 1000.0, 1000.0, 7, 13),
                 (f32(-123.25), f32(40.5), f32(876.75), f32(1040.5), 32, 32)]:
        cases.append("wgrid %s %s %s %s %d %d" % (*map(fmt, grid[:4]), *grid[4:]))
        min_x, min_y, max_x, max_y = grid[:4]
        width, height = max_x - min_x, max_y - min_y
        count = 0
        while count < 700:
            def point(margin):
                return (rand_f32(r, min_x - margin * width, max_x + margin * width),
                        rand_f32(r, min_y - margin * height, max_y + margin * height))
            s = point(0.3)
            kind = r.random()
            if kind < 0.1:    # along an axis
                t = (s[0], point(0.3)[1]) if r.random() < 0.5 else (point(0.3)[0], s[1])
            elif kind < 0.15:
                t = s
            else:
                t = point(0.3)
            try:
                if kind < 0.75:
                    d = (t[0] - s[0], t[1] - s[1])
                    cells = dda(grid, s, d, math.hypot(*d))
                    cases.append("wseg %s %s %s %s %s" % (*map(fmt, s + t), cell_list(cells)))
                else:
                    d = (rand_f32(r, -1, 1), rand_f32(r, -1, 1))
                    xs = sorted((point(0.2)[0], point(0.2)[0]))
                    ys = sorted((point(0.2)[1], point(0.2)[1]))
                    lim = (xs[0], ys[0], xs[1], ys[1])
                    if r.random() < 0.7:  # mostly from inside the limit
                        s = (rand_f32(r, xs[0], xs[1]), rand_f32(r, ys[0], ys[1]))
                    cw, ch = width / grid[4], height / grid[5]
                    edges = ((lim[0] - min_x) / cw, (max_y - lim[3]) / ch, (lim[2] - min_x) / cw, (max_y - lim[1]) / ch)
                    if any(abs(v - round(v)) < 1e-3 for v in edges):
                        raise Ambiguous
                    limit = (max(0, min(grid[4], math.floor(edges[0]))), max(0, min(grid[5], math.floor(edges[1]))),
                             max(0, min(grid[4], math.ceil(edges[2]))), max(0, min(grid[5], math.ceil(edges[3]))))
                    cells = dda(grid, s, d, math.inf, limit)
                    cases.append("wray %s %s %s %s %s %s %s %s %s" % (*map(fmt, s + d + lim), cell_list(cells)))
                count += 1
            except Ambiguous:
                pass
    return cases


def write_cases(path):
    r = random.Random(SEED)
    cases = colour_cases(r) + partition_cases(r) + walk_cases(r)
    with open(path, "w") as f:
        f.write("\n".join(cases) + "\n")
    return len(cases)


if __name__ == "__main__":
    sys.exit(case_file.main(__doc__.splitlines()[0], write_cases, "OV_RTL_MODELS", "Models", SEED))
