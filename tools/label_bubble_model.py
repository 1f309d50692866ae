#!/usr/bin/python3
"""The speech bubble's picture, written from its description, checked against the C++ grid of a
test program.

  label_bubble_model.py --run [LAUNCHER] EXE

Writes seeded cases (left, bottom, right, top of the drawing rectangle, the anchor's distance
from the frame's left and the width of the label's box, as float32 bits): tails at the left edge
(the anchor left of the frame, or on it), at the right edge (past the box), in the middle, and
bubbles narrower than the tail between its borders. The program
(AtBubbleModelTest.DISABLED_WriteGrids) writes back the 24 vertices (x, y, z, u, v) of each. The
model, in float32:

- a = the anchor's distance clamped to 0..box width; X = left + clamp(a - 4, 4, width - 12), the
  lower bound winning when width - 12 < 4;
- columns x = left, left + 4, X, X + 8, right - 4, right with u = 0, 1/16, 7/16, 9/16, 15/16, 1;
- rows y = top, top - 4, bottom + 10, bottom with v = 0, 1/16, 27/32, 1; z = 0; row by row.

Every vertex must come out with the same five values, bit for bit.
"""
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from check_util import check, exchange, f32, f32_bits as bits, run_arguments, summary  # noqa: E402

SEED = 293
CASES = 300


def case(rng, n):
    left, bottom = f32(rng.choice([-4.0, rng.uniform(-8, 0)])), f32(rng.choice([-10.0, rng.uniform(-12, 0)]))
    width = rng.choice([rng.uniform(20, 300), rng.uniform(2, 16), 12.0, 16.0])
    right, top = f32(left + width), f32(bottom + rng.uniform(14, 90))
    box = f32(width + rng.choice([3.0, rng.uniform(-2, 6)]))
    kind = n % 4
    anchor = {0: rng.choice([f32(-rng.uniform(0, 50)), 0.0, f32(rng.uniform(0, 4))]),
              1: f32(box + rng.uniform(-3, 40)),
              2: f32(box / 2 + rng.uniform(-5, 5)),
              3: f32(rng.uniform(-20, box + 20))}[kind]
    return [left, bottom, right, top, anchor, box]


def grid(c):
    left, bottom, right, top, anchor, box = c
    w = f32(right - left)
    a = min(max(anchor, 0.0), max(box, 0.0))
    x = f32(left + max(min(f32(a - 4), f32(w - 12)), 4.0))
    xs = [left, f32(left + 4), x, f32(x + 8), f32(right - 4), right]
    us = [0.0, f32(1 / 16), f32(7 / 16), f32(9 / 16), f32(15 / 16), 1.0]
    ys = [top, f32(top - 4), f32(bottom + 10), bottom]
    vs = [0.0, f32(1 / 16), f32(27 / 32), 1.0]
    return [v for r in range(4) for k in range(6) for v in (xs[k], ys[r], 0.0, us[k], vs[r])]


def main():
    arguments = run_arguments(sys.argv, __doc__)
    if not arguments:
        return 2
    rng = random.Random(SEED)
    print(f"label_bubble_model: seed {SEED}, {CASES} cases")
    cases = [case(rng, n) for n in range(CASES)]
    lines = [str(len(cases))] + [" ".join(str(bits(v)) for v in c) for c in cases]
    out = exchange(*arguments, "AtBubbleModelTest.DISABLED_WriteGrids", "OV_LABEL_BUBBLE_DIR", "grids", lines)
    if out is None:
        return summary("label_bubble_model")
    check(len(out) == len(cases), f"{len(out)} grids written back, not {len(cases)}")
    for n, (c, line) in enumerate(zip(cases, out)):
        got = [int(v) for v in line.split()]
        want = [bits(v) for v in grid(c)]
        if not check(got == want, f"case {n} {c}: the program's grid differs from the model's"):
            for i in range(0, len(want), 5):
                if got[i:i + 5] != want[i:i + 5]:
                    print(f"  vertex {i // 5}: program {got[i:i + 5]} model {want[i:i + 5]}")
                    break
            break
    return summary("label_bubble_model")


if __name__ == "__main__":
    sys.exit(main())
