#!/usr/bin/python3
"""Cloth reference: a 10 x 10 cloth pinned at two corners, stepped 90 times at 30 Hz under
gravity and wind while its anchor drifts (so the anchor's drag applies), computed here in
single precision with the step's table-driven reciprocal and square root, and by the test
program. Every particle must agree within 1e-3.

  cloth_ref.py --run LAUNCHER TEST_EXE
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import check, exchange, run_arguments, summary  # noqa: E402

SIDE = 10
STEPS = 90
ITERATIONS = 4
TOLERANCE = 1e-3
DT = np.float32(0.033333335)
GRAVITY = (0.0, 0.5, 9.8)
DRIFT = (0.05, 0.0, 0.0)  # anchor movement per step
F = np.float32


def bits(x):
    return int(np.array([x], dtype=np.float32).view(np.uint32)[0])


def from_bits(b):
    return np.array([b & 0xFFFFFFFF], dtype=np.uint32).view(np.float32)[0]


# The reciprocal: the mantissa of 1 / (1 + (i + 0.5) / 256) by the top 8 mantissa bits.
RECIP = [bits(F(1.0 / (1.0 + (i + 0.5) / 256.0))) & 0x7FFFFF for i in range(256)]


def root_entry(i):
    odd = i >= 128
    upper = (1.0 if odd else 2.0) * (1.0 + ((i & 127) + 1) / 128.0)
    return (bits(F(np.sqrt(upper))) - (0x3F000000 if odd else 0x3F800000)) & 0xFFFFFFFF


SQRT = [root_entry(i) for i in range(256)]


def fast_recip(x):
    b = bits(x)
    return from_bits(RECIP[(b >> 15) & 0xFF] - (b & 0xFF800000) - 0x817FFFFF)


def fast_sqrt(x):
    b = bits(x)
    return from_bits(SQRT[(b >> 16) & 0xFF] + (((b >> 24) + 63) << 23))


def vec(values):
    return np.array(values, dtype=np.float32)


def dot(a, b):
    return F(F(a[0] * b[0]) + F(a[1] * b[1])) + F(a[2] * b[2])


def make_cloth():
    """Particles (the two pinned corners first), constraints (structural and shear) and rest lengths."""
    order = [0, SIDE - 1] + [i for i in range(SIDE * SIDE) if i not in (0, SIDE - 1)]
    number = {grid: n for n, grid in enumerate(order)}
    positions = vec([[grid % SIDE, 0.0, -(grid // SIDE)] for grid in order])
    pairs = []
    for grid in range(SIDE * SIDE):
        x, y = grid % SIDE, grid // SIDE
        for dx, dy in ((1, 0), (0, 1), (1, 1)):
            if x + dx < SIDE and y + dy < SIDE:
                pairs.append((number[grid], number[grid + dx + dy * SIDE]))
    rest = [F(np.linalg.norm(positions[a] - positions[b])) for a, b in pairs]
    return positions, pairs, rest


def simulate(positions, pairs, rest):
    cons = sorted(zip(pairs, rest), key=lambda c: c[0])
    pinned = 2
    prev = positions.copy()
    cur = positions.copy()
    rest_pins = positions[:pinned].copy()
    anchor = previous_anchor = None
    for step in range(STEPS):
        m = vec(DRIFT) * F(step)
        jumped = False
        if anchor is None:
            anchor = m
            prev = prev + m
            cur = prev.copy()
            jumped = True
        previous_anchor = m if jumped else anchor
        anchor = m
        acc = vec(GRAVITY)
        v = anchor - previous_anchor
        length = fast_sqrt(dot(v, v))
        if length > F(1e-8) and not jumped:
            acc = acc + (v * (F(1) / length)) * F(F(-length / DT) / F(1))
        push = acc * F(DT * DT)
        nxt = ((cur + cur) - prev) + push
        prev, cur = cur, nxt
        world_pins = rest_pins + m
        for _ in range(ITERATIONS):
            for (a, b), r in cons:
                d = cur[b] - cur[a]
                s = F(dot(d, d) + F(r * r))
                f = min(F(1), F(fast_recip(s) * F(2 * r)))
                k = F(F(F(0.5) * f) * F(F(s * fast_recip(F(2 * r))) - r))
                cur[a] = cur[a] + d * k
                cur[b] = cur[b] - d * k
            cur[:pinned] = world_pins
        if jumped:
            prev = cur.copy()
    return cur


def main():
    arguments = run_arguments(sys.argv, __doc__)
    if not arguments:
        return 2
    positions, pairs, rest = make_cloth()
    expected = simulate(positions, pairs, rest)
    lines = [f"cloth {len(positions)} {len(pairs)} {STEPS} {ITERATIONS}",
             " ".join(repr(float(x)) for x in (*GRAVITY, *DRIFT))]
    lines += [" ".join(repr(float(x)) for x in p) for p in positions]
    lines += [f"{a} {b} {float(r)!r}" for (a, b), r in zip(pairs, rest)]
    results = exchange(*arguments, "GrClothForNumpy.*", "OV_CLOTH_DIR", "cloth", lines)
    if results is None:
        return summary("cloth reference")
    ours = np.array([[float(x) for x in line.split()] for line in results])
    check(ours.shape == expected.shape, f"{ours.shape} positions for {expected.shape}")
    if ours.shape == expected.shape:
        error = np.abs(ours - expected).max()
        print(f"largest difference {error:.3g} after {STEPS} steps; lowest particle at z = {expected[:, 2].max():.3f}")
        check(error <= TOLERANCE, f"positions differ by {error} (tolerance {TOLERANCE})")
        check(np.abs(expected[2:] - positions[2:]).max() > 1, "the cloth did not move")
    return summary("cloth reference")


if __name__ == "__main__":
    sys.exit(main())
