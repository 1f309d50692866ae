#!/usr/bin/python3
"""Particle cloud and streak reference: a cloud with two moving emitters (a ring and a ball),
force, acceleration and drag, three collision planes (bounce, damp, kill), colour and size keys
and texture cells, updated 60 times at uneven steps; and a streak trail swept along an arc
for 60 steps. Both are computed here in single precision with the effects' own random
generator and the table-driven square root, and by the test program from the same seed. Every
particle (position, velocity, acceleration, 1 / mass, age, life, variant), every quad vertex
the cloud writes and every ribbon vertex of the streak must agree within 1e-4.

  cloud_ref.py --run LAUNCHER TEST_EXE
"""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import check, exchange, run_arguments, summary  # noqa: E402
from cloth_ref import fast_sqrt  # noqa: E402

F = np.float32
TOLERANCE = 1e-4
STEPS = 60
SEED = 12345


def vec(*values):
    return np.array(values, dtype=np.float32)


def dot(a, b):
    return F(F(F(a[0] * b[0]) + F(a[1] * b[1])) + F(a[2] * b[2]))


class Random:
    """state x 214013 + 2531011, 15 bits from bit 16 on."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 214013 + 2531011) & 0xFFFFFFFF
        return (self.state >> 16) & 0x7FFF

    def unit(self):
        return F(F(self.next()) * F(1.0 / 32767.0))

    def value(self, minimum, rng):
        return F(minimum) if rng == 0 else F(F(minimum) + F(self.unit() * F(rng)))

    def vector(self, minimum, rng):
        if minimum == 0 and rng == 0:
            return vec(0, 0, 0)
        if minimum == 0:
            while True:
                c = [F(F(F(self.unit() * F(2)) - F(1)) * F(rng)) for _ in range(3)]
                if F(F(F(c[0] * c[0]) + F(c[1] * c[1])) + F(c[2] * c[2])) <= F(F(rng) * F(rng)):
                    return vec(*c)
        while True:
            d = vec(*[F(F(self.unit() * F(2)) - F(1)) for _ in range(3)])
            squared = dot(d, d)
            if squared != 0 and squared <= 1:
                break
        length = fast_sqrt(squared)
        return d * F(self.value(minimum, rng) / length)

    def hemisphere(self, minimum, rng, normal):
        v = self.vector(minimum, rng)
        return v * F(-1) if dot(v, normal) < 0 else v


def around(times, t):
    if t <= times[0]:
        return 0, F(0)
    if t >= times[-1]:
        return len(times) - 1, F(0)
    k = 0
    while times[k + 1] <= t:
        k += 1
    return k, F(F(t - times[k]) / F(times[k + 1] - times[k]))


def sample(times, values, entries, max_life, colour):
    times = [F(t) for t in times]
    rate = F(F(entries - 1) / max_life) if entries > 1 else F(0)
    table = []
    for j in range(entries):
        k, w = around(times, F(F(j) / rate) if rate > 0 else F(0))
        a, b = values[k], values[k + 1 if w > 0 else k]
        if colour:
            out = 0
            for shift in range(0, 32, 8):
                x, y = F((a >> shift) & 0xFF), F((b >> shift) & 0xFF)
                out |= int(F(x + F(F(y - x) * w))) << shift
            table.append(out)
        else:
            table.append(F(F(a) + F(F(F(b) - F(a)) * w)))
    return rate, table


# ---- The cloud ----

CLOUD = dict(force=vec(0.5, 0, 0), size=F(0.25), acceleration=vec(0, 0, -9.8), drag=F(0.4),
             life=(F(0.6), F(1.4)), flags=1)
# shape, interval, radius, velocity, inherit, radial, random velocity, mass
EMITTERS = [
    (0, 0.021, (0.5, 0.75), (0, 0, 3), (0.2, 0.6), (0.5, 1.5), (0, 0.5), (1, 3)),
    (4, 0.037, (0.1, 0.4), (1, 0, 4), (0, 0), (0, 0), (0.3, 0.9), (0.5, 0.5)),
]
# normal, d, kind, factor
PLANES = [((0, 0, 1), 0.0, 0, 0.3), ((0.6, 0, 0.8), -1.5, 1, 0.5), ((-1, 0, 0), 2.5, 3, 0)]
COLOUR_KEYS = ([0, 0.3, 1.2], [0xFF2040C0, 0x80FFFF00, 0x00102030])
SIZE_KEYS = ([0, 0.5, 1.4], [0.2, 0.6, 0.1])
CELLS = (4, 2, 1, 6, 10.0)  # columns, rows, first, count, cells per second
PALETTE = [[2, 0, 0, 1], [0, 0, -2, 3], [0, 2, 0, -1]]  # uniform scale 2 with a turn
VIEW_EYE = (6, -8, 5)


def steps():
    return [F(1 / 60 + 0.004 * math.sin(i * 0.7)) for i in range(STEPS)]


def emitter_matrix(e, i):
    """Row-major 3 x 4: the ring turns about z and circles, the ball climbs."""
    t = i * 0.05
    if e == 0:
        a = t * 2
        c, s = math.cos(a), math.sin(a)
        return [[c, -s, 0, math.cos(t)], [s, c, 0, math.sin(t)], [0, 0, 1, 0.5]]
    return [[1, 0, 0, -0.5], [0, 1, 0, 0.25 * t], [0, 0, 1, 0.2 + t]]


class Emitter:
    def __init__(self, desc):
        shape, interval, radius, velocity, inherit, radial, random_velocity, mass = desc
        self.shape = shape
        self.interval = F(interval)
        self.accumulator = F(interval)

        def pair(p):
            return F(p[0]), F(F(p[1]) - F(p[0]))
        self.radius, self.inherit, self.radial = pair(radius), pair(inherit), pair(radial)
        self.random_velocity, self.mass = pair(random_velocity), pair(mass)
        self.velocity = vec(*velocity)
        self.matrix = None
        self.previous_origin = vec(0, 0, 0)
        self.previous_velocity = vec(0, 0, 0)


class Cloud:
    def __init__(self):
        self.force = CLOUD["force"]
        self.acceleration = CLOUD["acceleration"]
        self.drag = CLOUD["drag"]
        self.life_min = CLOUD["life"][0]
        self.life_range = F(CLOUD["life"][1] - CLOUD["life"][0])
        self.max_life = F(self.life_min + self.life_range)
        self.size = CLOUD["size"]
        self.random = Random(SEED)
        self.particles = []
        self.emitters = [Emitter(desc) for desc in EMITTERS]
        self.planes = [(vec(*n), F(d), kind, F(f)) for n, d, kind, f in PLANES]
        self.updated = False
        entries = min(256, int(F(self.max_life * F(60))) + 1)
        self.rate, self.colours = sample(COLOUR_KEYS[0], COLOUR_KEYS[1], entries, self.max_life, True)
        self.rate, self.sizes = sample(SIZE_KEYS[0], [F(s) for s in SIZE_KEYS[1]], entries, self.max_life, False)
        self.size = F(max(F(s) for s in SIZE_KEYS[1]))
        columns, rows, first, count, per_second = CELLS
        self.cells = (first, count, F(per_second))
        self.frames = []
        for i in range(count):
            cell = first + i
            u0, v0 = F(F(cell % columns) / F(columns)), F(F(cell // columns) / F(rows))
            self.frames.append((u0, v0, F(u0 + F(F(1) / F(columns))), F(v0 + F(F(1) / F(rows)))))

    def set_transform(self, e, matrix):
        em = self.emitters[e]
        em.matrix = np.array(matrix, dtype=np.float32)
        if not self.updated:
            em.previous_origin = em.matrix[:, 3].copy()

    def collide(self, p, p0, v0, t):
        for n, d, kind, factor in self.planes:
            after = F(dot(n, p["position"]) + d)
            before = F(dot(n, p0) + d)
            if after > 0 or before <= 0:
                continue
            if kind == 3:
                return False
            s = F(before / F(before - after))
            p["position"] = p["position"] * s + p0 * F(1 - s)
            p["velocity"] = p["velocity"] * s + v0 * F(1 - s)
            if F(dot(n, p["position"] + p["velocity"]) + d) > 0:
                p["velocity"] = p["velocity"] - n * dot(p["velocity"], n)
                v0 = v0 - n * dot(v0, n)
                p["acceleration"] = p["acceleration"] - n * dot(p["acceleration"], n)
            if kind == 0:
                p["velocity"] = p["velocity"] - n * F(F(2) * dot(p["velocity"], n))
                v0 = v0 - n * F(F(2) * dot(v0, n))
            if kind in (0, 1):
                p["velocity"] = p["velocity"] * F(1 - factor)
                v0 = v0 * F(1 - factor)
                p["position"] = p["position"] + p["velocity"] * F(F(1 - s) * t)
            elif kind == 2:
                p["velocity"] = v0 = p["acceleration"] = vec(0, 0, 0)
        return True

    def remove(self, j):
        self.particles[j] = self.particles[-1]
        self.particles.pop()

    def advance(self, first, t):
        for j in range(len(self.particles) - 1, first - 1, -1):
            p = self.particles[j]
            p["age"] = F(p["age"] + t)
            if p["age"] > p["life"]:
                self.remove(j)
                continue
            p0, v0 = p["position"].copy(), p["velocity"].copy()
            dv = (p["acceleration"] - p["velocity"] * self.drag) * t
            p["position"] = p["position"] + (p["velocity"] + dv * F(0.5)) * t
            p["velocity"] = p["velocity"] + dv
            if not self.collide(p, p0, v0, t):
                self.remove(j)

    def emit(self, em, dt):
        em.accumulator = F(em.accumulator + dt)
        if em.accumulator < em.interval:
            return
        rnd = self.random
        origin = em.matrix[:, 3].copy()
        origin_velocity = (origin - em.previous_origin) * F(F(1) / dt)
        t0, t1 = em.previous_velocity * dt, origin_velocity * dt
        if em.accumulator > self.max_life:
            em.accumulator = F(em.accumulator - F(np.rint(F(F(em.accumulator - self.max_life) / em.interval))
                                                  * em.interval))
        row0, row1 = em.matrix[0, :3], em.matrix[1, :3]
        no_radius = em.radius[0] == 0 and em.radius[1] == 0
        while em.accumulator >= em.interval:
            em.accumulator = F(em.accumulator - em.interval)
            u = F(F(dt - em.accumulator) / dt)
            u2 = F(u * u)
            u3 = F(u2 * u)
            curve = (em.previous_origin * F(F(F(F(2) * u3) - F(F(3) * u2)) + F(1)) + t0 * F(F(u3 - F(F(2) * u2)) + u)) \
                + (origin * F(F(F(-2) * u3) + F(F(3) * u2)) + t1 * F(u3 - u2))
            slope = (em.previous_origin * F(F(F(6) * u2) - F(F(6) * u))
                     + t0 * F(F(F(F(3) * u2) - F(F(4) * u)) + F(1))) \
                + (origin * F(F(F(-6) * u2) + F(F(6) * u)) + t1 * F(F(F(3) * u2) - F(F(2) * u)))
            offset = vec(0, 0, 0)
            if em.shape == 0 and not no_radius:
                theta = F(F(F(rnd.next()) * F(6.2831855)) / F(32767))
                r = rnd.value(*em.radius)
                offset = row1 * F(r * F(np.sin(theta))) + row0 * F(r * F(np.cos(theta)))
            elif em.shape == 4:
                offset = rnd.vector(*em.radius)
            p = {"position": curve + offset, "velocity": em.velocity.copy()}
            if em.inherit[0] != 0 or em.inherit[1] != 0:
                p["velocity"] = p["velocity"] + slope * F(rnd.value(*em.inherit) / dt)
            if em.radial[0] != 0 or em.radial[1] != 0:
                p["velocity"] = p["velocity"] + offset * rnd.value(*em.radial)
            p["velocity"] = p["velocity"] + rnd.vector(*em.random_velocity)
            p["inverse_mass"] = F(F(1) / rnd.value(*em.mass))
            p["age"] = F(0)
            p["life"] = rnd.value(self.life_min, self.life_range)
            p["acceleration"] = self.force * p["inverse_mass"] + self.acceleration
            p["variant"] = rnd.next() & 15
            self.particles.append(p)
            self.advance(len(self.particles) - 1, em.accumulator)
        em.previous_origin = origin
        em.previous_velocity = origin_velocity

    def update(self, dt, emit):
        self.updated = True
        self.advance(0, dt)
        for i in range(len(emit) - 1, -1, -1):
            if emit[i]:
                self.emit(self.emitters[i], dt)

    def output(self, view_rows):
        m = np.array(PALETTE, dtype=np.float32)
        right, up = view_rows[0], view_rows[1]
        s = fast_sqrt(F(F(F(m[0, 0] * m[0, 0]) + F(m[0, 1] * m[0, 1])) + F(m[0, 2] * m[0, 2])))
        half = F(F(0.5) * s)
        facing = [(up - right) * half, (right + up) * half, (right - up) * half, (right * F(-1) - up) * half]
        last = len(self.colours) - 1
        first, count, per_second = self.cells
        vertices = []
        for p in self.particles:
            x = p["position"]
            centre = vec(*[F(F(F(F(m[r, 0] * x[0]) + F(m[r, 1] * x[1])) + F(m[r, 2] * x[2])) + m[r, 3])
                           for r in range(3)])
            entry = min(last, int(np.rint(F(self.rate * p["age"]))))
            size = self.sizes[entry]
            u0, v0, u1, v1 = self.frames[(int(np.rint(F(per_second * p["age"]))) + first) % count]
            for corner, (u, v) in zip(facing, ((u0, v0), (u1, v0), (u1, v1), (u0, v1))):
                vertices.append([*(centre + corner * size), self.colours[entry], u, v])
        return vertices


def particle_rows(cloud):
    return [[*p["position"], *p["velocity"], *p["acceleration"], p["inverse_mass"], p["age"], p["life"],
             p["variant"]] for p in cloud.particles]


# ---- The streak ----

STREAK = dict(flags=0, duration=F(0.3), spacing=F(0.02), texture_scale=F(1.5), colour=0xC0FF8040)


def streak_points(i):
    """A blade sweeping an arc: A at radius 1, B at radius 2, both with their velocities."""
    a = 0.08 * i
    da = 0.08 * 60  # radians per second
    c, s = math.cos(a), math.sin(a)
    return ((c, s, 0.5), (-s * da, c * da, 0), (2 * c, 2 * s, 0.5), (-2 * s * da, 2 * c * da, 0))


class Trail:
    def __init__(self):
        self.duration, self.spacing = STREAK["duration"], STREAK["spacing"]
        self.accumulator = F(0)
        self.total = F(0)
        self.first = True
        self.sections = []
        self.before = self.previous = None

    def add_point(self, a, pa, va, pb, vb):
        pa, va, pb, vb = vec(*pa), vec(*va), vec(*pb), vec(*vb)
        if self.first:
            self.before = self.previous = (pa, pb)
            self.first = False
        if len(self.sections) > 1:
            self.sections.pop()
        r = F(a / self.duration)
        while len(self.sections) > 1 and self.sections[1]["life"] <= r:
            self.sections.pop(0)
        for x in self.sections:
            x["life"] = max(F(0), F(x["life"] - r))
            x["a"] = x["a"] + x["va"] * a
            x["b"] = x["b"] + x["vb"] * a
        self.accumulator = F(self.accumulator + a)
        if self.accumulator > self.duration:
            self.accumulator = F(self.accumulator - F(np.rint(F(F(self.accumulator - self.duration) / self.spacing))
                                                      * self.spacing))
        while self.accumulator >= self.spacing:
            self.total = F(self.total + self.spacing)
            self.accumulator = F(self.accumulator - self.spacing)
            m = F(F(a - self.accumulator) / a)
            m2 = F(m * m)
            m3 = F(m2 * m)
            w2 = F(F(F(F(0.5) * m) + F(F(0.75) * m2)) - F(F(0.25) * m3))
            s = F(F(F(0.75) * m2) - F(F(0.25) * m3))
            w1 = F(F(1) - F(F(2) * s))
            w0 = F(s - F(F(0.5) * m))
            blend = [(self.before[k] * w0 + self.previous[k] * w1) + p * w2 for k, p in enumerate((pa, pb))]
            self.sections.append({"a": blend[0] + va * self.accumulator, "b": blend[1] + vb * self.accumulator,
                                  "va": va, "vb": vb, "life": F(F(1) - F(self.accumulator / self.duration)),
                                  "texture": self.total})
        self.before = self.previous
        self.previous = (pa, pb)
        self.sections.append({"a": pa, "b": pb, "va": va, "vb": vb, "life": F(1),
                              "texture": F(self.total + self.accumulator)})

    def output(self):
        colour = STREAK["colour"]
        head = F(self.total + self.accumulator)
        vertices = []
        for x in self.sections:
            alpha = int(F(F(colour >> 24) * x["life"]))
            c = (colour & 0xFFFFFF) | (alpha << 24)
            u = F(F(1) + F(F(STREAK["texture_scale"] * F(x["texture"] - head)) / self.duration))
            vertices.append([*x["a"], c, u, 0])
            vertices.append([*x["b"], c, u, 1])
        return vertices


def floats(values):
    return " ".join(repr(float(x)) for x in values)


def scene_lines():
    c = CLOUD
    lines = [f"cloud {SEED} {floats(c['force'])} {float(c['size'])!r} {floats(c['acceleration'])} "
             f"{float(c['drag'])!r} {floats(c['life'])} {c['flags']}",
             f"emitters {len(EMITTERS)}"]
    for shape, interval, radius, velocity, inherit, radial, random_velocity, mass in EMITTERS:
        lines.append(f"{shape} {interval!r} {floats((*radius, *velocity, *inherit, *radial, *random_velocity, *mass))}")
    lines.append(f"planes {len(PLANES)}")
    lines += [f"{floats((*n, d))} {kind} {factor!r}" for n, d, kind, factor in PLANES]
    lines.append(f"colours {len(COLOUR_KEYS[0])} " + " ".join(f"{float(t)!r} {v}" for t, v in zip(*COLOUR_KEYS)))
    lines.append(f"sizes {len(SIZE_KEYS[0])} " + " ".join(f"{float(t)!r} {float(v)!r}" for t, v in zip(*SIZE_KEYS)))
    lines.append("cells " + " ".join(repr(x) for x in CELLS))
    lines.append("palette " + floats(sum(PALETTE, [])))
    lines.append("eye " + floats(VIEW_EYE))
    lines.append(f"steps {STEPS}")
    for i, dt in enumerate(steps()):
        # Only the ring emits in the second half; the ball's particles live on.
        emit = (1, 1 if i < STEPS // 2 else 0)
        lines.append(f"{float(dt)!r} {emit[0]} {emit[1]} " +
                     " ".join(floats(sum(emitter_matrix(e, i), [])) for e in range(len(EMITTERS))))
    s = STREAK
    lines.append(f"streak {s['flags']} {float(s['duration'])!r} {float(s['spacing'])!r} "
                 f"{float(s['texture_scale'])!r} {s['colour']} {STEPS}")
    for i, dt in enumerate(steps()):
        lines.append(f"{float(dt)!r} " + " ".join(floats(p) for p in streak_points(i)))
    return lines


def compare(what, ours, expected):
    ours = np.array(ours, dtype=np.float64)
    expected = np.array(expected, dtype=np.float64)
    if not check(ours.shape == expected.shape, f"{what}: {ours.shape} values for {expected.shape}"):
        return
    error = float(np.abs(ours - expected).max()) if ours.size else 0.0
    print(f"{what}: {len(expected)} rows, largest difference {error:.3g}")
    check(error <= TOLERANCE, f"{what}: differ by {error} (tolerance {TOLERANCE})")


def section(lines, name):
    """The rows after the line "<name> <count>"."""
    for i, line in enumerate(lines):
        words = line.split()
        if words and words[0] == name:
            return [[float(x) for x in row.split()] for row in lines[i + 1:i + 1 + int(words[1])]]
    check(False, f"no {name} in the test program's output")
    return []


def main():
    arguments = run_arguments(sys.argv, __doc__)
    if not arguments:
        return 2
    cloud = Cloud()
    for i, dt in enumerate(steps()):
        for e in range(len(EMITTERS)):
            cloud.set_transform(e, emitter_matrix(e, i))
        cloud.update(dt, (1, 1 if i < STEPS // 2 else 0))
    trail = Trail()
    for i, dt in enumerate(steps()):
        trail.add_point(dt, *streak_points(i))
    results = exchange(*arguments, "GrCloudForNumpy.*", "OV_CLOUD_DIR", "cloud", scene_lines())
    if results is None:
        return summary("cloud reference")
    view = np.array(section(results, "view")[:3], dtype=np.float32)
    compare("cloud particles", section(results, "particles"), particle_rows(cloud))
    compare("cloud vertices", section(results, "vertices"), cloud.output(view[:, :3]))
    compare("streak vertices", section(results, "streak"), trail.output())
    check(len(cloud.particles) > 30, f"only {len(cloud.particles)} particles")
    check(len(trail.sections) > 10, f"only {len(trail.sections)} cross-sections")
    return summary("cloud reference")


if __name__ == "__main__":
    sys.exit(main())
