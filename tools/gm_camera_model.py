#!/usr/bin/python3
"""The game camera's rig in numpy, checked against the C++ rig of a test program.

  gm_camera_model.py --run [LAUNCHER] EXE

Writes a scripted terrain (grid.json, and grid.txt for the program): a height grid of 96-unit
cells with a ridge, a pit and gentle slopes, and a sight wall. The program (GmCamModelTest.
DISABLED_WriteSolves) makes it the current map's terrain, whose grid the eye push reads, and
answers the other queries from it: the altitude on the grid's triangles (each cell split from its
upper right to its lower left corner, points beyond the grid at its edge), the terrain line as 16
equal steps, the sight wall's crossing. It runs 1,000 seeded solves, the look-at point walking over
the grid and jumping past its edge, and writes the rig before and after each.

This model solves each step from the rig before it, written from the rig's description alone, and
compares eye, reverse eye and look-at (within 1e-3 units), yaw, pitch and distance.

The program's second writer (DISABLED_WriteWalk) runs the game camera itself through 2,000 frames
of a scripted walk on the same grid: turns, wheel notches, mouse turns, and a two-shot partner with
its buff from frame 1000 to 1500. From the rig and timers before each frame the model applies the
frame's input through its own manager and follow and two-shot controllers, updates, and compares
the camera (eye, look-at within 1e-3, field of view) and the mode. The third (DISABLED_WriteNoise)
writes the noise shake's generator through seeded inits and advances: the model checks each
advance (the phase, the control points moved on once per whole period, at most three times, the new
one within half the amplitude) and each sample's cubic blend. It also checks
the program's sphere sweeps of 200 seeded eyes onto the triangles under them against the model's
exact sweep, and that sweep against a brute-force descent of the sphere in 0.01-unit steps.
"""
import json
import math
import os
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from check_util import check, run_arguments, run_writer, summary  # noqa: E402

TOLERANCE = 1e-3
CELL = 96.0
COLUMNS = ROWS = 64
X0, Y1 = -COLUMNS * CELL / 2, ROWS * CELL / 2  # the default map, centred on the origin
WALL = (-472.0, -2472.0, 928.0)  # x, y from, y to
UNSET = math.inf
PI = math.pi


def make_grid():
    """Heights (z down) of the scripted terrain, rows from the top (y1) down."""
    # From the lower left corner.
    c = np.arange(COLUMNS + 1) * CELL
    r = (ROWS - np.arange(ROWS + 1)) * CELL
    x, y = np.meshgrid(c, r)
    h = 200.0 - 0.05 * x - 0.02 * y                                          # deep in the lower left
    h -= 400.0 * np.exp(-((x - 1500.0) / 120.0) ** 2)                     # a ridge along y
    h += 300.0 * np.exp(-((x - 3300.0) ** 2 + (y - 3300.0) ** 2) / 200.0 ** 2)  # a pit
    h[(x > 3800) & (y < 800)] -= 600.0                                      # a cliff in a corner
    return np.round(h.astype(np.float32), 3)


class Terrain:
    def __init__(self, heights):
        self.h = np.asarray(heights, float)

    def at(self, x, y):
        u0 = min(max((x - X0) / CELL, 0.0), COLUMNS)
        v0 = min(max((Y1 - y) / CELL, 0.0), ROWS)
        c, r = min(int(u0), COLUMNS - 1), min(int(v0), ROWS - 1)
        u, v = u0 - c, v0 - r
        h = self.h
        if u + v <= 1:
            return h[r, c] + u * (h[r, c + 1] - h[r, c]) + v * (h[r + 1, c] - h[r, c])
        return h[r + 1, c + 1] + (1 - u) * (h[r + 1, c] - h[r + 1, c + 1]) + (1 - v) * (h[r, c + 1] - h[r + 1, c + 1])

    def line(self, a, b):
        """The map's line in 16 equal steps, in single precision as the program's floats (the
        clearance's distances decide at the 25-unit limit to the last bit)."""
        f32 = np.float32
        a, b = [f32(v) for v in a], [f32(v) for v in b]
        pts = []
        for i in range(17):
            f = f32(i) / f32(16)
            x, y = f32(a[0] + (b[0] - a[0]) * f), f32(a[1] + (b[1] - a[1]) * f)
            pts.append((x, y, f32(self.at(float(x), float(y)))))
        return pts


def sight(a, b):
    """The wall's hit fraction along a..b, or None."""
    wx, wy0, wy1 = WALL
    p, q = a[0] - wx, b[0] - wx
    if (p < 0) == (q < 0) or p == q:
        return None
    f = p / (p - q)
    y = a[1] + (b[1] - a[1]) * f
    return None if y < wy0 or y > wy1 else f


# ---- The rig ----

FIELDS = ["far_pitch", "near_pitch", "far_distance", "near_distance", "yaw", "pitch", "distance", "height_offset",
          "stored_yaw", "stored_distance", "last_rate", "yaw_target", "pitch_target", "distance_target",
          "max_distance", "min_distance", "height_offset_target", "fov", "fov_target"]
RIG_WORDS = 2 + len(FIELDS) + 18


def read_rig(words):
    rig = {"pitch_mode": int(words[0]), "flags": int(words[1])}
    values = [float(w) for w in words[2:RIG_WORDS]]
    rig.update(zip(FIELDS, values[:len(FIELDS)]))
    points = np.array(values[len(FIELDS):]).reshape(3, 2, 3)
    for name, p in zip(["eye", "reverse", "look_at"], points):
        rig[name] = [p[0].copy(), p[1].copy()]
    return rig


def clamp01(x):
    return min(max(x, 0.0), 1.0)


def lerp(a, b, rate, dt):
    return a + (b - a) * clamp01(rate * dt)


def wrap(a):
    if abs(a) > 3 * PI:
        a = math.fmod(a, 2 * PI)
    if a > PI:
        a -= 2 * PI
    elif a < -PI:
        a += 2 * PI
    return a


def lerp_angle(a, b, rate, dt):
    a, b = wrap(a), wrap(b)
    if b - a > PI:
        a += 2 * PI
    elif a - b > PI:
        b += 2 * PI
    return a + (b - a) * clamp01(rate * dt)


def auto_pitch(rig, d):
    def u(x):
        base = x + 1 - rig["near_distance"]
        return base ** 0.35 if base > 0 else 0.0
    ud, uf = u(d), u(rig["far_distance"])
    t = 0.0 if ud <= 1 else 1.0 if ud >= uf else (ud - 1) / (uf - 1)
    return rig["near_pitch"] + (rig["far_pitch"] - rig["near_pitch"]) * t


def smooth_point(point, dt, rate, target):
    """Unlimited speed, snap on."""
    target = np.asarray(target, float)
    if np.sum((target - point[1]) ** 2) >= 250000.0:
        point[0], point[1] = target.copy(), target.copy()
        return
    point[1] = target.copy()
    point[0] = point[0] + (target - point[0]) * clamp01(dt * rate)


def clearance_slope(terrain, direction, s, d, t):
    if d == 0:
        return s
    pts = terrain.line((t[0], t[1]), (t[0] - d * direction[0], t[1] - d * direction[1]))
    if len(pts) < 2:
        return s
    f32 = np.float32
    tx, ty, tz, fd = f32(t[0]), f32(t[1]), f32(t[2]), f32(d)
    prof = []
    for x, y, z in pts:
        r = f32(math.hypot(f32(x - tx), f32(y - ty)))
        prof.append((float(r), float(f32(f32(z - tz) - f32(f32(40) * r) / fd))))
    i = 1
    while i < len(prof):
        r, z = prof[i]
        h = min(s * r, z)
        if r * r + h * h >= d * d:
            break
        if r >= 25 and z / r <= s:
            s = z / r
        i += 1
    else:
        return s
    while i < len(prof) and prof[i][0] == prof[i - 1][0]:
        i += 1
    if i >= len(prof):
        return s
    (r0, z0), (r1, z1) = prof[i - 1], prof[i]
    if z1 < s * r1:
        m = (z1 - z0) / (r1 - r0)
        c = z1 - m * r1
        rs = r1 if m == s else c / (s - m)
        if rs * rs + (s * rs) ** 2 < d * d:
            b, a2 = 2 * m * c, m * m + 1
            r = (math.sqrt(max(b * b - 4 * a2 * (c * c - d * d), 0.0)) - b) / (2 * a2)
            s = (m * r + c) / r
    return s


def clearance_pitch(rig, terrain, direction, pitch, d, t):
    if direction == (0.0, 0.0) or rig["flags"] & 0x10:
        return pitch
    s = -math.tan(pitch)
    s2 = clearance_slope(terrain, direction, s, d, t)
    return pitch if s2 == s else -math.atan(s2)


def solve(rig, terrain, dt, rate, look_at, facing, fov):
    if rig["yaw_target"] == UNSET:
        rig["yaw_target"] = math.atan2(facing[1], facing[0])
    if rig["yaw"] == UNSET:
        rig["yaw"] = rig["yaw_target"]
    if rig["stored_yaw"] == UNSET:
        rig["stored_yaw"] = rig["yaw_target"]
    if rate == 6.0:
        rate = lerp(rig["last_rate"], 6.0, 1.0, dt)
    rig["last_rate"] = rate
    rig["distance_target"] = min(max(rig["distance_target"], rig["min_distance"]), rig["max_distance"])
    if rig["pitch_mode"] == 0:
        rig["pitch_target"] = auto_pitch(rig, rig["distance_target"])
    rig["yaw"] = lerp_angle(rig["yaw"], rig["yaw_target"], rate, dt)
    rig["pitch"] = lerp_angle(rig["pitch"], rig["pitch_target"], rate, dt)
    rig["distance"] = lerp(rig["distance"], rig["distance_target"], rate, dt)
    rig["height_offset"] = lerp(rig["height_offset"], rig["height_offset_target"], rate, dt)
    if rig["pitch_mode"] == 1 and rig["pitch"] < 0:
        rig["distance"] = max(min(rig["distance"], 60 / max(math.cos(rig["pitch"] + PI / 2), 0.001)),
                              rig["min_distance"])
    t = np.array([look_at[0], look_at[1], look_at[2] + rig["height_offset"]])
    if t[2] > -20:
        t[2] = -20.0
    cy, sy, d = math.cos(rig["yaw"]), math.sin(rig["yaw"]), rig["distance"]
    p1 = p2 = rig["pitch"]
    if not rig["flags"] & 0x18:
        p1 = clearance_pitch(rig, terrain, (cy, sy), rig["pitch"], d, t)
        p2 = clearance_pitch(rig, terrain, (-cy, -sy), rig["pitch"], d, t)
    e1 = t - d * np.array([math.cos(p1) * cy, math.cos(p1) * sy, math.sin(p1)])
    e2 = np.array([t[0] + d * math.cos(p2) * cy, t[1] + d * math.cos(p2) * sy, t[2] - d * math.sin(p2)])
    if rig["flags"] & 0x08 and not rig["flags"] & 0x10:
        for e in (e1, e2):
            a = terrain.at(e[0], e[1])
            if e[2] >= a - 100:
                e[2] = a - 100
    s = 0.0
    if e1[2] > -20:
        s = -20 - e1[2]
    if e2[2] > -20 and -20 - e2[2] <= s:
        s = -20 - e2[2]
    if s != 0:
        e1[2] += s
        e2[2] += s
        t[2] += s
    events = {"cleared": p1 != rig["pitch"] or p2 != rig["pitch"], "lifted": s != 0, "clipped": False,
              "pushed": False}
    if not rig["flags"] & 0x04 and d > 55:
        f = sight(t, e1)
        if f is not None:
            e1 = t + (e1 - t) * f
            events["clipped"] = True
        e1 = push(terrain.h, e1, events)
    smooth_point(rig["eye"], dt, 10.0, e1)
    smooth_point(rig["reverse"], dt, 10.0, e2)
    smooth_point(rig["look_at"], dt, 10.0, t)
    rig["fov_target"] = fov
    rig["fov"] += (fov - rig["fov"]) * clamp01(dt * 10)
    return events


# ---- The sweep ----

def sweep_exact(start, tris, radius=50.0):
    """Travel of a sphere from `start` straight down (+z) to its first contact with a triangle."""
    best = math.inf
    for a, b, c in tris:
        best = min(best, sweep_triangle(np.asarray(start, float), a, b, c, radius))
    return best


def first_root(a, b, c):
    if c <= 0:
        return 0.0
    if a <= 0 or b >= 0:
        return math.inf
    disc = b * b - 4 * a * c
    return math.inf if disc < 0 else (-b - math.sqrt(disc)) / (2 * a)


def sweep_triangle(s, a, b, c, radius):
    down = np.array([0.0, 0.0, 1.0])
    n = np.cross(b - a, c - a)
    best = math.inf
    if np.dot(n, n) > 0:
        n = n / np.linalg.norm(n)
        dist = float(np.dot(s - a, n))
        if dist < 0:
            n, dist = -n, -dist
        approach = -float(np.dot(down, n))
        t = 0.0 if dist <= radius else (dist - radius) / approach if approach > 0 else math.inf
        if t < math.inf:
            p = s + down * t - n * min(dist, radius)
            # Barycentric inside test.
            v0, v1, v2 = b - a, c - a, p - a
            d00, d01, d11, d20, d21 = v0 @ v0, v0 @ v1, v1 @ v1, v2 @ v0, v2 @ v1
            den = d00 * d11 - d01 * d01
            v = (d11 * d20 - d01 * d21) / den
            w = (d00 * d21 - d01 * d20) / den
            if v >= -1e-12 and w >= -1e-12 and v + w <= 1 + 1e-12:
                return t
    for p, q in ((a, b), (b, c), (c, a)):
        for vtx in (p, q):
            w = s - vtx
            best = min(best, first_root(1.0, 2 * (w @ down), w @ w - radius * radius))
        e = q - p
        length = np.linalg.norm(e)
        if length == 0:
            continue
        e = e / length
        w = s - p
        de, we = down @ e, w @ e
        t = first_root(1 - de * de, 2 * (w @ down - we * de), w @ w - we * we - radius * radius)
        if t < best and 0 <= we + t * de <= length:
            best = t
    return best


def point_triangle_distance(p, a, b, c):
    """Distances of points p (n x 3) to the triangle, by projection and the edges."""
    n = np.cross(b - a, c - a)
    n = n / np.linalg.norm(n)
    d = (p - a) @ n
    q = p - np.outer(d, n)
    v0, v1 = b - a, c - a
    v2 = q - a
    d00, d01, d11 = v0 @ v0, v0 @ v1, v1 @ v1
    den = d00 * d11 - d01 * d01
    v = (d11 * (v2 @ v0) - d01 * (v2 @ v1)) / den
    w = (d00 * (v2 @ v1) - d01 * (v2 @ v0)) / den
    inside = (v >= 0) & (w >= 0) & (v + w <= 1)
    best = np.where(inside, np.abs(d), np.inf)
    for s0, s1 in ((a, b), (b, c), (c, a)):
        e = s1 - s0
        t = np.clip(((p - s0) @ e) / (e @ e), 0, 1)
        best = np.minimum(best, np.linalg.norm(p - (s0 + np.outer(t, e)), axis=1))
    return best


def sweep_brute(start, tris, radius=50.0, chunk=100000):
    """The first 0.01-unit step of the sphere's descent from `start` at which it reaches a
    triangle; +infinity within 10,100 units."""
    for first in range(0, 1010000, chunk):
        steps = np.arange(first, first + chunk) * 0.01
        p = np.array(start, float)[None, :] + np.outer(steps, [0.0, 0.0, 1.0])
        dist = np.full(len(steps), np.inf)
        for a, b, c in tris:
            dist = np.minimum(dist, point_triangle_distance(p, a, b, c))
        hit = np.nonzero(dist <= radius)[0]
        if len(hit):
            return float(steps[hit[0]])
    return math.inf


def push(h, e, events, radius=50.0):
    """The eye where a sphere coming down 10,000 units onto it first touches the terrain."""
    if not (X0 <= e[0] < X0 + COLUMNS * CELL and Y1 - ROWS * CELL <= e[1] < Y1):
        return e
    start = np.array([e[0], e[1], e[2] - 10000.0])
    travel = sweep_exact(start, cell_triangles(h, e[0], e[1], radius))
    if travel >= 10000.0:
        return e
    events["pushed"] = True
    return start + np.array([0.0, 0.0, travel])


def cell_triangles(h, x, y, radius=50.0):
    c0, c1 = math.floor((x - X0 - radius) / CELL), math.ceil((x - X0 + radius) / CELL)
    r0, r1 = math.floor((Y1 - y - radius) / CELL), math.ceil((Y1 - y + radius) / CELL)
    c0, r0 = max(c0, 0), max(r0, 0)
    c1, r1 = min(c1, COLUMNS), min(r1, ROWS)
    tris = []
    for r in range(r0, r1):
        for c in range(c0, c1):
            cx, cy = X0 + CELL * c, Y1 - CELL * r
            p00 = np.array([cx, cy, h[r, c]])
            p10 = np.array([cx + CELL, cy, h[r, c + 1]])
            p01 = np.array([cx, cy - CELL, h[r + 1, c]])
            p11 = np.array([cx + CELL, cy - CELL, h[r + 1, c + 1]])
            tris += [(p00, p10, p01), (p01, p10, p11)]
    return tris


# ---- The manager and the follow controllers ----

ROTATE_STEP = -0.0013962634
WHEEL_STEP = 93.75
TWO_SHOT_TURN = -0.2007129
STORED_VIEW = 0x20
TIMER_INPUT, TIMER_RESET, TIMER_ZOOM = 1, 4, 5


def wrap_once(a):
    if a > PI:
        return a - 2 * PI
    if a < -PI:
        return a + 2 * PI
    return a


def unwrap(rig):
    if rig["yaw"] == UNSET:
        return
    if rig["yaw"] - rig["yaw_target"] > PI:
        rig["yaw"] -= 2 * PI
    elif rig["yaw_target"] - rig["yaw"] > PI:
        rig["yaw"] += 2 * PI


def add_yaw(rig, delta):
    """Immediate."""
    rig["yaw_target"] = wrap_once(rig["yaw_target"] + delta)
    if rig["flags"] & STORED_VIEW:
        rig["stored_yaw"] = rig["yaw_target"]
    rig["yaw"] = rig["yaw_target"]


def add_distance(rig, delta):
    """Immediate."""
    d = rig["distance_target"] + delta
    d = rig["max_distance"] if d > rig["max_distance"] else rig["min_distance"] if d < rig["min_distance"] else d
    rig["distance_target"] = d
    if rig["flags"] & STORED_VIEW:
        rig["stored_distance"] = d
    rig["distance"] = d


def restore_stored_view(rig):
    rig["distance_target"] = rig["stored_distance"]
    rig["flags"] |= STORED_VIEW
    rig["yaw_target"] = rig["stored_yaw"]
    unwrap(rig)


def set_yaw_from_direction(rig, direction):
    rig["yaw_target"] = math.atan2(direction[1], direction[0])
    if rig["flags"] & STORED_VIEW:
        rig["stored_yaw"] = rig["yaw_target"]
    unwrap(rig)


def limits(rig, maximum, minimum):
    rig["max_distance"], rig["min_distance"] = maximum, minimum


def walk_frame(state, rig, timers, terrain, frame):
    """One frame of the manager: the input, a controller made anew on the buff, the update. The
    player has no own character here: its steering pair is (0, 0)."""
    fov = 75.0 * 0.017453292
    if frame["wheel"]:
        if state["mode"] == 9:
            rig["pitch_mode"] = 1
        add_distance(rig, -frame["wheel"] * WHEEL_STEP)
        timers[TIMER_ZOOM] = 0.0
        timers[TIMER_INPUT] = 0.0
    if frame["dx"]:
        if state["mode"] == 9:
            rig["pitch_mode"] = 1
        add_yaw(rig, frame["dx"] * ROTATE_STEP)
        timers[TIMER_INPUT] = 0.0
    if frame["event"] == 1:
        limits(rig, 900.0, 25.0)  # the follow camera leaves
        state["mode"] = 9
        restore_stored_view(rig)
        limits(rig, 900.0, 25.0)
    elif frame["event"] == -1:
        state["mode"] = 0
        restore_stored_view(rig)
        if timers[TIMER_INPUT] >= 0.25 and timers[TIMER_RESET] >= 0.25:
            set_yaw_from_direction(rig, (0.0, 0.0))
    p, facing, h = frame["position"], frame["facing"], frame["height"]
    look_at = np.array([p[0], p[1], p[2] - 0.92 * h])
    if state["mode"] == 9:
        q = np.array(frame["partner"]) - np.array([0.0, 0.0, 0.92 * h])
        v = q - look_at
        look_at = look_at + 0.5 * v
        c, s = math.cos(TWO_SHOT_TURN), math.sin(TWO_SHOT_TURN)
        facing = (c * v[0] - s * v[1], s * v[0] + c * v[1])
        limits(rig, 800.0, 600.0)
    else:
        limits(rig, 900.0, 25.0)
    solve(rig, terrain, frame["dt"], 6.0, look_at, facing, fov)
    for i in range(len(timers)):
        timers[i] += frame["dt"]
    return rig["eye"][0], rig["look_at"][0], rig["fov"]


def read_walk(words):
    rig = read_rig(words[2:2 + RIG_WORDS])
    v = [float(w) for w in words[2 + RIG_WORDS:]]
    timers, v = v[:6], v[6:]
    frame = {"dt": v[0], "position": v[1:4], "facing": (v[4], v[5]), "height": v[6], "wheel": v[7], "dx": v[8],
             "event": int(v[9]), "partner": v[10:13]}
    want = {"eye": np.array(v[13:16]), "look_at": np.array(v[16:19]), "fov": v[19], "mode": int(v[20])}
    return rig, timers, frame, want


def check_walk(terrain, lines):
    check(len(lines) == 2000, f"{len(lines)} walk frames written")
    state = {"mode": 0}
    worst = 0.0
    modes = set()
    for w in lines:
        rig, timers, frame, want = read_walk(w)
        eye, look_at, fov = walk_frame(state, rig, timers, terrain, frame)
        modes.add(want["mode"])
        difference = float(max(np.abs(eye - want["eye"]).max(), np.abs(look_at - want["look_at"]).max(),
                               abs(fov - want["fov"])))
        worst = max(worst, difference)
        if not check(difference <= TOLERANCE and want["mode"] == state["mode"],
                     f"walk frame {w[1]}: eye {want['eye'].tolist()} look-at {want['look_at'].tolist()} mode "
                     f"{want['mode']}, the model {eye.tolist()} {look_at.tolist()} mode {state['mode']}"):
            break
    print(f"camera walk: {len(lines)} frames, modes {sorted(modes)}, worst difference {worst:.2e}")
    check(modes == {0, 9}, f"the walk's modes {sorted(modes)}")


# ---- The noise shake ----

def noise_sample(t, p0, p1, p2):
    w0 = -0.5 * t + 0.75 * t * t - 0.25 * t ** 3
    w1 = 1 - 1.5 * t * t + 0.5 * t ** 3
    w2 = 0.5 * t + 0.75 * t * t - 0.25 * t ** 3
    return w0 * p0 + w1 * p1 + w2 * p2


def check_noise(lines):
    check(len(lines) == 400, f"{len(lines)} noise states written")
    before = None
    steps = 0
    for w in lines:
        v = [float(x) for x in w[3:]]
        init, dt, amplitude, period, t = int(w[2]), v[0], v[1], v[2], v[3]
        p0, p1, p2, sample = (np.array(v[4 + 3 * i:7 + 3 * i]) for i in range(4))
        ok = 0 <= t < 1 and np.abs(p2).max() <= amplitude / 2
        if not init and before is not None:
            phase = before["t"] + dt / period
            moved = math.floor(phase)
            want_t = phase - moved
            # Points shift on by the steps taken: none keeps them, one moves p1 to p0 and p2 to p1.
            if moved == 0:
                ok = ok and np.array_equal(p0, before["p0"]) and np.array_equal(p2, before["p2"])
            elif moved == 1:
                ok = ok and np.array_equal(p0, before["p1"]) and np.array_equal(p1, before["p2"])
            elif moved == 2:
                ok = ok and np.array_equal(p0, before["p2"])
            steps += min(moved, 3)
            ok = ok and abs(t - want_t) <= 1e-4
        ok = ok and np.abs(sample - noise_sample(t, p0, p1, p2)).max() <= 1e-4
        if not check(ok, f"noise state {w[1]}: t {t}, points {p0.tolist()} {p1.tolist()} {p2.tolist()}"):
            break
        before = {"t": t, "p0": p0, "p1": p1, "p2": p2}
    print(f"noise: {len(lines)} states, {steps} steps")
    check(steps >= 20, f"only {steps} noise steps")


def main():
    arguments = run_arguments(sys.argv, __doc__)
    if arguments is None:
        return 2
    heights = make_grid()
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "grid.json"), "w") as f:
            json.dump({"cell": CELL, "x0": X0, "y1": Y1, "wall": WALL, "heights": heights.tolist()}, f)
        with open(os.path.join(folder, "grid.txt"), "w") as f:
            f.write(f"{COLUMNS} {ROWS} {X0} {Y1} {WALL[0]} {WALL[1]} {WALL[2]}\n")
            for row in heights:
                f.write(" ".join(f"{v:.9g}" for v in row) + "\n")
        for writer in ("GmCamModelTest.DISABLED_WriteSolves", "GmCamModelTest.DISABLED_WriteWalk",
                       "GmCamModelTest.DISABLED_WriteNoise"):
            if not check(run_writer(*arguments, writer, "OV_GM_CAMERA_DIR", folder), f"{writer} failed"):
                return summary("camera rig model")
        with open(os.path.join(folder, "grid.json")) as f:
            grid = json.load(f)
        with open(os.path.join(folder, "solves_out.txt")) as f:
            lines = [line.split() for line in f if line.strip()]
        with open(os.path.join(folder, "walk_out.txt")) as f:
            walk = [line.split() for line in f if line.strip()]
        with open(os.path.join(folder, "noise_out.txt")) as f:
            noise = [line.split() for line in f if line.strip()]
    terrain = Terrain(grid["heights"])
    h = terrain.h
    solves = [w for w in lines if w[0] == "solve"]
    check(len(solves) == 1000, f"{len(solves)} solves written")
    worst = 0.0
    counts = {"cleared": 0, "lifted": 0, "clipped": 0, "pushed": 0, "floor": 0}
    for w in solves:
        before = read_rig(w[2:2 + RIG_WORDS])
        args = [float(v) for v in w[2 + RIG_WORDS:2 + RIG_WORDS + 8]]
        after = read_rig(w[2 + RIG_WORDS + 8:])
        dt, rate, look_at, facing, fov = args[0], args[1], args[2:5], args[5:7], args[7]
        rig = before
        for name, happened in solve(rig, terrain, dt, rate, look_at, facing, fov).items():
            counts[name] += happened
        counts["floor"] += (before["flags"] & 0x18) == 0x08
        got = np.concatenate([after["eye"][0], after["reverse"][0], after["look_at"][0]])
        want = np.concatenate([rig["eye"][0], rig["reverse"][0], rig["look_at"][0]])
        difference = float(np.abs(got - want).max())
        worst = max(worst, difference)
        if not check(difference <= TOLERANCE, f"solve {w[1]}: {got.tolist()} != {want.tolist()}"):
            break
        scalars = [(n, after[n], rig[n]) for n in ("yaw", "pitch", "distance", "fov")]
        if not check(all(abs(a - b) <= TOLERANCE for _, a, b in scalars), f"solve {w[1]}: {scalars}"):
            break
    print(f"camera rig: {len(solves)} solves, worst difference {worst:.2e}; solves with the eye raised by the "
          f"clearance {counts['cleared']}, lifted {counts['lifted']}, clipped by the wall {counts['clipped']}, "
          f"pushed out of the terrain {counts['pushed']}, "
          f"on the floor {counts['floor']}")
    check(min(counts.values()) >= 5, f"too few solves of some kind: {counts}")

    sweeps = [w for w in lines if w[0] == "sweep"]
    check(len(sweeps) == 200, f"{len(sweeps)} sweeps written")
    worst_sweep, worst_brute = 0.0, 0.0
    for i, w in enumerate(sweeps):
        start = np.array([float(v) for v in w[2:5]])
        got = float(w[5])
        tris = cell_triangles(h, start[0], start[1])
        want = sweep_exact(start, tris)
        ok = (got == want == math.inf) or abs(got - want) <= TOLERANCE
        if not check(ok, f"sweep {i} from {start.tolist()}: {got} != {want}"):
            break
        if want < math.inf:
            worst_sweep = max(worst_sweep, abs(got - want))
        if i < 6:
            brute = sweep_brute(start, tris)
            if want < math.inf:
                worst_brute = max(worst_brute, abs(brute - want))
            check(brute == want == math.inf or abs(brute - want) <= 0.011,
                  f"sweep {i}: the descent touches at {brute}, the exact sweep at {want}")
    print(f"sweeps: worst difference {worst_sweep:.2e}, against the descent {worst_brute:.2e}")
    check_walk(terrain, walk)
    check_noise(noise)
    return summary("camera rig model")


if __name__ == "__main__":
    sys.exit(main())
