#!/usr/bin/python3
"""A numpy model of the visibility sweep, checked against the C++ sweep of a test program.

  vis_check.py --run [LAUNCHER] test_Engine_Map.exe

Generates the terrain section (tools/content/terrain.py) and two synthetic height-bounds grids (a
ridge across the grid with a notch, a bowl whose rim gives onto cells outside the map), and 200
seeded eyes: over the generated map (world positions, some outside its rectangle, heights from
under the hills to far above them, with and without a water plane) and over the synthetic grids
(camera cells near the ridge and in the bowl). The test program (MapVisForPython.*) runs the
visibility update for each map eye, the sweep alone for each synthetic one, and dumps the height
grid it swept over, the camera cell, eye height, highest top, reflection height and both raw
grids. Each height grid of the map must be the model's from the generator's samples (3 x 3
samples a cell, under water at the plane, tops raised by 240, off the map outside, the ring at
minus infinity) around that eye's block. The model sweeps the same grid from the same eye: rays from the camera cell to every
border cell, stepped in float32 as the sweep's rules say (cell offsets by direction, the
Bresenham minor step, a second ray where a first one met a hidden cell within 10 steps or did
for the border cell before, the end at the sweep limit, the dip at the reflection height, the
outside cell a descending ray ends on marked in grid 1), all rays of a round at once. Both raw
grids must agree bit for bit; second rays must have run, and hidden cells must occur.
"""
import os
import random
import struct
import subprocess
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from check_util import check, run_writer, summary  # noqa: E402
from terrain_codec import to_linear  # noqa: E402

N = 400
WORDS = 13
CELL = 96.0
BIAS = 240.0
OUTSIDE = np.float32(-3.4028235e38)
NEAR = 10
SEED = 1834
NONE = 0x7FFFFFFF
F = np.float32

# (x-major A, y-major A, B) by direction.
OFFSETS = [((-1, 0), (0, -1), (-1, 0)), ((0, -1), (-1, 0), (0, -1)), ((0, 0), (-1, -1), (-1, -1)),
           ((-1, -1), (0, 0), (0, 0))]


def direction_row(sx, sy):
    return np.where((sx > 0) & (sy >= 0), 0, np.where((sx < 0) & (sy <= 0), 1, np.where((sx <= 0) & (sy > 0), 2, 3)))


def trace(top, bottom, rays, eye, limit, reflection, raw0, raw1):
    """Traces the rays (an (n, 4) array of start and end corners) at once; their first hidden steps."""
    x0, y0, x1, y1 = (rays[:, k].astype(np.int64) for k in range(4))
    dx, dy = x1 - x0, y1 - y0
    assert np.all((dx != 0) | (dy != 0))
    sx, sy = np.sign(dx), np.sign(dy)
    adx, ady = np.abs(dx), np.abs(dy)
    xmaj = ady <= adx
    table = np.array(OFFSETS)  # (4, 3, 2)
    row = direction_row(sx, sy)
    ax = np.where(xmaj, table[row, 0, 0], table[row, 1, 0])
    ay = np.where(xmaj, table[row, 0, 1], table[row, 1, 1])
    bx, by = table[row, 2, 0], table[row, 2, 1]
    a, b, y = x0 + ax, x0 + bx, y0.copy()
    count = len(x0)
    h = np.full(count, eye, dtype=F)
    slope = np.full(count, np.inf, dtype=F)
    steps = np.zeros(count, dtype=np.int64)
    err = np.zeros(count, dtype=np.int64)
    dipped = np.zeros(count, dtype=bool)
    active = np.ones(count, dtype=bool)
    first = np.full(count, NONE, dtype=np.int64)
    end_c = np.full(count, -1, dtype=np.int64)
    end_r = np.full(count, -1, dtype=np.int64)

    def test(mask, col, rw, major):
        nonlocal h, slope
        end_c[mask] = col[mask]
        end_r[mask] = rw[mask]
        assert np.all((col[mask] >= 0) & (col[mask] < N) & (rw[mask] >= 0) & (rw[mask] < N)), "a ray left the grid"
        if major:
            stop = mask & (h <= limit)
            active[stop] = False
            mask = mask & ~stop
        c = np.clip(col, 0, N - 1)
        r = np.clip(rw, 0, N - 1)
        t, bt = top[r, c], bottom[r, c]
        hidden = mask & (h <= t)
        first[hidden] = np.minimum(first[hidden], steps[hidden])
        seen = mask & ~hidden
        lower = seen & (bt < h)
        h = np.where(lower, bt, h)
        stop = lower & (h <= limit)
        active[stop] = False
        update = lower & ~stop
        slope = np.where(update, (bt - F(eye)) / np.maximum(steps, 1).astype(F), slope).astype(F)
        go = seen & ~stop
        dipped[go & (h >= reflection)] = True
        raw0[r[go], c[go]] = True
        raw1[r[go & dipped], c[go & dipped]] = True
        return mask & ~stop

    while active.any():
        act = active.copy()
        a = np.where(act & xmaj, a + sx, a)
        b = np.where(act & xmaj, b + sx, b)
        y = np.where(act & ~xmaj, y + sy, y)
        h = np.where(act, h + slope, h).astype(F)
        steps = steps + act
        on = test(act, a, y + ay, True)
        on &= active
        err = np.where(on, err + np.where(xmaj, ady, adx), err)
        over = on & (err >= np.where(xmaj, adx, ady))
        err = np.where(over, err - np.where(xmaj, adx, ady), err)
        y = np.where(over & xmaj, y + sy, y)
        a = np.where(over & ~xmaj, a + sx, a)
        b = np.where(over & ~xmaj, b + sx, b)
        test(over, b, y + by, False)
    off = (h == OUTSIDE) & (slope > 0) & (end_c >= 0)
    raw1[end_r[off], end_c[off]] = True
    return first


def border():
    """The border cells once round from (399, camera row) is left to the caller: the order's cells
    from (399, 0) down, left, up and right."""
    last = N - 1
    cells = [(last, j) for j in range(0, last)] + [(i, last) for i in range(last, 0, -1)]
    cells += [(0, j) for j in range(last, 0, -1)] + [(i, 0) for i in range(0, last)]
    return cells


BORDER = border()


def sweep(top, bottom, cc, cr, eye, highest, reflection):
    """Both raw grids of a sweep from camera cell (cc, cr) and the number of second rays."""
    raw0 = np.zeros((N, N), dtype=bool)
    raw1 = np.zeros((N, N), dtype=bool)
    limit = min(F(eye), F(F(highest) - F(1.0)))
    start = BORDER.index((N - 1, cr))
    order = BORDER[start:] + BORDER[:start]
    firsts, seconds = [], []
    for i, j in order:
        p = 1 if (i > cc or (i == cc and j < cr)) else 0
        q = 1 if (j < cr or (j == cr and i < cc)) else 0
        firsts.append((cc + 1 - q, cr + 1 - p, i + q, j + p))
        seconds.append((cc + q, cr + p, i + 1 - q, j + 1 - p))
    hidden = trace(top, bottom, np.array(firsts), F(eye), limit, F(reflection), raw0, raw1)
    near = hidden < NEAR
    again = near | np.concatenate(([False], near[:-1]))
    if again.any():
        trace(top, bottom, np.array(seconds)[again], F(eye), limit, F(reflection), raw0, raw1)
    return raw0, raw1, int(again.sum()), int((hidden != NONE).sum())


def bits(raw):
    """A raw grid's words (N rows of 13) as an (N, N) boolean array."""
    words = np.frombuffer(raw, dtype="<u4").reshape(N, WORDS)
    cells = ((words[:, :, None] >> np.arange(32, dtype=np.uint32)) & 1).astype(bool).reshape(N, WORDS * 32)
    assert not cells[:, N:].any()
    return cells[:, :N]


def synthetic():
    """A ridge with a notch and a bowl with cells outside the map beyond its rim, (top, bottom)."""
    grids = []
    r, c = np.mgrid[0:N, 0:N].astype(np.float64)
    ridge = np.where(np.abs(c - 230) < 4, -900.0 + 8.0 * np.abs(r - 200), -30.0 * np.sin(r / 17.0) ** 2)
    ridge = np.where((np.abs(c - 230) < 4) & (np.abs(r - 190) < 6), -60.0, ridge)
    grids.append((ridge - BIAS - 20.0 * np.abs(np.cos(c / 5.0)), ridge, None))
    radius = np.hypot(c - 200, r - 200)
    bowl = np.minimum(-0.02 * radius ** 2, 0.0)
    grids.append((bowl - BIAS, bowl, radius > 150))
    out = []
    for top, bottom, outside in grids:
        top, bottom = top.astype(F), bottom.astype(F)
        if outside is not None:
            top[outside] = OUTSIDE
            bottom[outside] = OUTSIDE
        for grid in (top, bottom):
            grid[0, :] = grid[-1, :] = grid[:, 0] = grid[:, -1] = -np.inf
        out.append((top, bottom))
    return out


def map_bounds(z, x, y, width, height):
    """The height bounds grid of the generator's map (z: (rows + 1, columns + 1) samples from the
    north) around an eye at (x, y): samples under water at the plane, 3 x 3 per cell, the top
    raised by the bias; cells off the map outside, the ring at minus infinity."""
    def cells(v, extent):
        v = float(np.float32(v))
        v = extent if v > extent else v if v >= 0.0 else 0.0
        return int(np.floor(v / CELL))
    t, o = cells(x, width), int(np.floor((height - (height if y > height else y if y >= 0.0 else 0.0)) / CELL))
    oc, orow = (t // 32 - 12) * 32, (o // 32 - 12) * 32
    zc = np.minimum(z.astype(F), F(0.0))
    rows, cols = zc.shape[0] - 1, zc.shape[1] - 1
    top = np.full((N, N), OUTSIDE, dtype=F)
    bottom = np.full((N, N), OUTSIDE, dtype=F)
    windows = np.lib.stride_tricks.sliding_window_view(zc, (3, 3))[::2, ::2]  # (rows / 2, cols / 2, 3, 3)
    low, high = windows.min(axis=(2, 3)), windows.max(axis=(2, 3))
    v0, u0 = max(0, -orow // 2), max(0, -oc // 2)
    v1, u1 = min(N, (rows - orow) // 2), min(N, (cols - oc) // 2)
    if v1 > v0 and u1 > u0:
        top[v0:v1, u0:u1] = low[orow // 2 + v0:orow // 2 + v1, oc // 2 + u0:oc // 2 + u1] - F(BIAS)
        bottom[v0:v1, u0:u1] = high[orow // 2 + v0:orow // 2 + v1, oc // 2 + u0:oc // 2 + u1]
    for grid in (top, bottom):
        grid[0, :] = grid[-1, :] = grid[:, 0] = grid[:, -1] = -np.inf
    return top, bottom


def make_eyes(rng, width, height):
    eyes = []
    for k in range(120):
        x = rng.uniform(-500.0, width + 500.0)
        y = rng.uniform(-500.0, height + 500.0)
        z = rng.choice([rng.uniform(-300.0, 100.0), rng.uniform(-1500.0, -300.0), rng.uniform(-4000.0, -1500.0)])
        reflection = rng.choice([0.0, 1e30, rng.uniform(-100.0, 50.0)])
        eyes.append((0, x, y, z, reflection))
    for kind in (1, 2):
        for k in range(40):
            cc = rng.randint(192, 207) if k % 2 else rng.randint(1, 398)
            cr = rng.randint(192, 207) if k % 3 else rng.randint(1, 398)
            z = rng.choice([rng.uniform(-200.0, 0.0), rng.uniform(-1200.0, -200.0)])
            eyes.append((kind, float(cc), float(cr), z, rng.choice([0.0, -20.0, 1e30])))
    return eyes


def run(launcher, exe):
    sys.path.insert(0, os.path.join(HERE, "content"))
    import terrain
    with tempfile.TemporaryDirectory() as tmp:
        gen = os.path.join(tmp, "gen")
        subprocess.run([sys.executable, "-B", os.path.join(HERE, "content", "terrain.py"), "--out", gen], check=True)
        for name in ("map.trn", "map.names"):
            os.link(os.path.join(gen, "terrain", name), os.path.join(tmp, name))
        width, height = terrain.WIDTH * CELL, terrain.HEIGHT * CELL
        with open(os.path.join(tmp, "rect.bin"), "wb") as f:
            f.write(struct.pack("<4f", 0.0, 0.0, width, height))
        grids = synthetic()
        with open(os.path.join(tmp, "synth.bin"), "wb") as f:
            f.write(struct.pack("<I", len(grids)))
            for top, bottom in grids:
                f.write(np.stack([top, bottom], axis=-1).astype("<f4").tobytes())
        eyes = make_eyes(random.Random(SEED), width, height)
        with open(os.path.join(tmp, "eyes.bin"), "wb") as f:
            f.write(struct.pack("<I", len(eyes)))
            for eye in eyes:
                f.write(struct.pack("<I4f", *eye))
        if not check(run_writer(launcher, exe, "MapVisForPython.*", "OV_TRN_DIR", tmp), "the test program failed"):
            return
        heights = np.fromfile(os.path.join(tmp, "heights.out"), dtype="<f4").reshape(-1, N, N, 2)
        samples = to_linear(np.fromfile(os.path.join(gen, "terrain", "map.heights"), dtype="<f4"), terrain.WIDTH,
                            terrain.HEIGHT)
        samples = np.pad(samples, ((0, 1), (0, 1)), mode="edge")
        data = open(os.path.join(tmp, "sweeps.out"), "rb").read()
    record = 28 + 2 * N * WORDS * 4
    check(len(data) == record * len(eyes), "the program wrote a sweep for every eye")
    seconds = hidden = mismatched = 0
    modelled = set()
    for k, eye in enumerate(eyes):
        at = k * record
        kind, grid, cc, cr = struct.unpack_from("<4I", data, at)
        eye_height, highest, reflection = struct.unpack_from("<3f", data, at + 16)
        raw0 = bits(data[at + 28:at + 28 + N * WORDS * 4])
        raw1 = bits(data[at + 28 + N * WORDS * 4:at + record])
        if kind == 0:
            top, bottom = heights[grid, :, :, 0], heights[grid, :, :, 1]
            if grid not in modelled:
                modelled.add(grid)
                want = map_bounds(samples, eye[1], eye[2], width, height)
                check(np.array_equal(want[0], top) and np.array_equal(want[1], bottom),
                      f"eye {k} {eye}: the height bounds differ in "
                      f"{int((want[0] != top).sum() + (want[1] != bottom).sum())} values")
        else:
            top, bottom = grids[kind - 1]
            check((cc, cr, eye_height) == (int(eye[1]), int(eye[2]), F(eye[3])), f"eye {k}: the sweep's camera")
        m0, m1, second, hid = sweep(top, bottom, cc, cr, eye_height, highest, reflection)
        seconds += second
        hidden += hid
        ok0, ok1 = np.array_equal(m0, raw0), np.array_equal(m1, raw1)
        if not (ok0 and ok1):
            mismatched += 1
            diff0, diff1 = np.argwhere(m0 != raw0), np.argwhere(m1 != raw1)
            check(False, f"eye {k} {eye}: grid 0 differs in {len(diff0)} cells {diff0[:4].tolist()}, "
                         f"grid 1 in {len(diff1)} {diff1[:4].tolist()}")
    print(f"vis_check: {len(eyes)} sweeps, {mismatched} differ; {seconds} second rays, "
          f"{hidden} first rays met a hidden cell; {len(heights)} map height grids")
    check(seconds > 0, "some second rays ran")
    check(hidden > 0, "some rays met hidden cells")


def main():
    args = sys.argv[1:]
    if not args or args[0] != "--run" or len(args) not in (2, 3):
        print(__doc__)
        return 2
    launcher, exe = (args[1], args[2]) if len(args) == 3 else (None, args[1])
    run(launcher, exe)
    return summary("vis_check")


if __name__ == "__main__":
    sys.exit(main())
