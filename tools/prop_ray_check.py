#!/usr/bin/env python3
"""The props' cylinder test against a numpy brute force, for 5,000 seeded rays about one prop
(radius 120, 400 units tall, scale 1.5; the world's up is -z). The brute force walks each ray's
line in small steps to find where it is inside the prop's circle, refines the entry and exit by
bisection, and then applies the rules: a ray shorter than 0.1 misses; the segment must reach the
circle; the heights at entry and exit must not both be at or above the band's top (smaller z) nor
both at or below its foot; the distance becomes the horizontal distance to the entry. Rays that
come within a small margin of a boundary (grazing the circle, meeting the band's edge, entering
at the segment's ends) are left out, at most a few per cent.

  prop_ray_check.py --run [LAUNCHER] test_Engine_Map.exe
"""
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from check_util import check, exchange, run_arguments, summary  # noqa: E402

SEED, RAYS = 0x72617973, 5000
PROP = (500.0, -300.0, 200.0, 120.0, 400.0, 0.0, 1.5)  # x y z radius top bottom scale
MARGIN = 1e-3


def f32(a):
    return np.asarray(a, dtype=np.float32).astype(np.float64)


def rays(rng):
    x, y, z, radius, top, bottom, scale = PROP
    r, z1, z2 = radius * scale, z - scale * top, z - scale * bottom
    n = RAYS
    origin = np.stack([x + rng.uniform(-3 * r, 3 * r, n), y + rng.uniform(-3 * r, 3 * r, n),
                       rng.uniform(z1 - 400, z2 + 400, n)], axis=1)
    direction = rng.normal(size=(n, 3))
    direction[: n // 5, 2] = 0.0                      # level rays
    direction[n // 5: n // 4, 2] *= 20.0              # steep ones
    direction /= np.linalg.norm(direction, axis=1)[:, None]
    flat = np.hypot(direction[:, 0], direction[:, 1]) < 0.05
    direction[flat] = [0.6, 0.0, 0.8]
    distance = rng.uniform(0.0, 8 * r, n)
    distance[:50] = rng.uniform(0.0, 0.2, 50)         # around the shortest length
    return f32(origin), f32(direction), f32(distance)


def brute(origin, direction, distance):
    """(hit, distance, ambiguous) per ray."""
    x, y, z, radius, top, bottom, scale = PROP
    r, z1, z2 = radius * scale, z - scale * top, z - scale * bottom
    step = distance * np.hypot(direction[:, 0], direction[:, 1])      # horizontal length per t
    s = np.linspace(-10 * r, 10 * r, 1601)                            # horizontal way along the line
    t = s[None, :] / np.maximum(step, 1e-9)[:, None]

    def inside(tt):
        px = origin[:, 0, None] + tt * distance[:, None] * direction[:, 0, None] - x
        py = origin[:, 1, None] + tt * distance[:, None] * direction[:, 1, None] - y
        return np.hypot(px, py)

    h = inside(t)
    crosses = (h <= r).any(axis=1)
    first = np.argmax(h <= r, axis=1)
    last = h.shape[1] - 1 - np.argmax((h <= r)[:, ::-1], axis=1)
    rows = np.arange(len(origin))

    def refine(lo, hi, entering):
        for _ in range(60):
            mid = (lo + hi) / 2
            inner = inside(mid[:, None])[:, 0] <= r
            lo, hi = (np.where(inner, lo, mid), np.where(inner, mid, hi)) if entering else \
                     (np.where(inner, mid, lo), np.where(inner, hi, mid))
        return (lo + hi) / 2

    t1 = refine(t[rows, np.maximum(first - 1, 0)], t[rows, first], True)
    t2 = refine(t[rows, last], t[rows, np.minimum(last + 1, h.shape[1] - 1)], False)
    reaches = crosses & (t1 <= 1.0) & (t2 >= 0.0)
    za = origin[:, 2] + t1 * distance * direction[:, 2]
    zb = origin[:, 2] + t2 * distance * direction[:, 2]
    outside = ((za <= z1) & (zb <= z1)) | ((za >= z2) & (zb >= z2))
    hit = reaches & ~outside & (distance >= 0.1)
    entry = np.abs(t1) * distance * np.hypot(direction[:, 0], direction[:, 1])
    nearest = h.min(axis=1)
    ambiguous = (np.abs(nearest - r) < MARGIN * r * 20) | (np.abs(distance - 0.1) < 1e-4)
    ambiguous |= crosses & ((np.abs(t1 - 1.0) * step < 0.05) | (np.abs(t2) * step < 0.05))
    ambiguous |= crosses & ((np.abs(za - z1) < 0.05) | (np.abs(zb - z1) < 0.05) | (np.abs(za - z2) < 0.05) |
                            (np.abs(zb - z2) < 0.05))
    return hit, entry, ambiguous


def main():
    args = run_arguments(sys.argv, __doc__)
    if not args:
        return 2
    rng = np.random.default_rng(SEED)
    origin, direction, distance = rays(rng)
    lines = [" ".join(f"{v:.9g}" for v in PROP)]
    lines += [" ".join(f"{v:.9g}" for v in (*o, *d, l)) for o, d, l in zip(origin, direction, distance)]
    out = exchange(*args, "PropsRayForPython.*", "OV_PROPS_RAY_DIR", "rays", lines)
    if out is None:
        return summary("prop_ray_check")
    check(len(out) == RAYS, f"{len(out)} answers for {RAYS} rays")
    hit, entry, ambiguous = brute(origin, direction, distance)
    print(f"prop ray seed {SEED:#x}: {int(hit.sum())} hits, {int(ambiguous.sum())} rays at a boundary left out")
    check(ambiguous.sum() < RAYS * 0.05, "too many rays at a boundary")
    check(hit[~ambiguous].sum() > RAYS // 10 and (~hit[~ambiguous]).sum() > RAYS // 10, "hits and misses both")
    for i, line in enumerate(out[:RAYS]):
        if ambiguous[i]:
            continue
        got, got_distance = line.split()
        if not check(bool(int(got)) == bool(hit[i]), f"ray {i}: hit {got}, expected {int(hit[i])}"):
            continue
        if hit[i]:
            check(abs(float(got_distance) - entry[i]) <= 1e-3 * max(1.0, entry[i]),
                  f"ray {i}: distance {got_distance}, expected {entry[i]}")
    return summary("prop_ray_check")


if __name__ == "__main__":
    sys.exit(main())
