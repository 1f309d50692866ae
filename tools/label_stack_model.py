#!/usr/bin/python3
"""The overhead labels' stacking pass, written from its description, checked against the C++
pass of a test program.

  label_stack_model.py --run [LAUNCHER] EXE

Writes 500 seeded scenes of 1-60 label boxes (left, bottom, right, top as float32 bits, in
registration order): many on one spot, touching edges, equal centres, boxes inside others. The
program (AtStackModelTest.DISABLED_WriteStacks) sorts and pushes each scene as the per-frame pass
does and writes the boxes back in registration order. The model does the same in float32:

- sorted by the vertical centre (bottom + top) / 2, each box going before the first one whose
  centre is strictly greater (equal centres keep their registration order);
- the first keeps its place; each further box L walks back from its predecessor to the first;
  on an overlap with C (max(left) < min(right) and max(bottom) < min(top), strictly) L moves up
  by C.top - L.bottom, its bottom onto C's top, and the walk restarts at L's predecessor.

Every box must come out with the same four values, bit for bit.
"""
import os
import random
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from check_util import check, exchange, f32, f32_bits as bits, run_arguments, summary  # noqa: E402

SEED = 265
SCENES = 500


def unbits(u):
    return struct.unpack("<f", struct.pack("<I", u))[0]


def scene(rng):
    count = rng.randint(1, 60)
    spots = [(rng.uniform(0, 300), rng.uniform(0, 300)) for _ in range(rng.randint(1, 5))]
    boxes = []
    for _ in range(count):
        if rng.random() < 0.6:
            x, y = rng.choice(spots)
        else:
            x, y = rng.uniform(0, 300), rng.uniform(0, 300)
        if rng.random() < 0.3:
            x, y = round(x), round(y)
        w = rng.choice([rng.uniform(4, 120), 40.0, 18.5])
        h = rng.choice([rng.uniform(4, 40), 15.0, 18.0])
        left, bottom = f32(x - w / 2), f32(y - h / 2)
        boxes.append([left, bottom, f32(left + w), f32(bottom + h)])
    return boxes


def centre(b):
    return f32(f32(b[1] + b[3]) / 2)


def overlap(a, b):
    return max(a[0], b[0]) < min(a[2], b[2]) and max(a[1], b[1]) < min(a[3], b[3])


def stack(boxes):
    boxes = [list(b) for b in boxes]
    order = []
    for i, b in enumerate(boxes):
        c = centre(b)
        k = 0
        while k < len(order) and not centre(boxes[order[k]]) > c:
            k += 1
        order.insert(k, i)
    for i in range(1, len(order)):
        lo = boxes[order[i]]
        c = i
        while c > 0:
            c -= 1
            below = boxes[order[c]]
            if not overlap(below, lo):
                continue
            d = f32(below[3] - lo[1])
            lo[1] = below[3]
            lo[3] = f32(lo[3] + d)
            c = i
    return boxes


def main():
    arguments = run_arguments(sys.argv, __doc__)
    if not arguments:
        return 2
    rng = random.Random(SEED)
    print(f"label_stack_model: seed {SEED}, {SCENES} scenes")
    scenes = [scene(rng) for _ in range(SCENES)]
    lines = [str(len(scenes))]
    for boxes in scenes:
        lines.append(" ".join([str(len(boxes))] + [str(bits(v)) for b in boxes for v in b]))
    out = exchange(*arguments, "AtStackModelTest.DISABLED_WriteStacks", "OV_LABEL_STACK_DIR", "scenes", lines)
    if out is None:
        return summary("label_stack_model")
    check(len(out) == len(scenes), f"{len(out)} scenes written back, not {len(scenes)}")
    for n, (boxes, line) in enumerate(zip(scenes, out)):
        got = [int(v) for v in line.split()]
        want = [bits(v) for b in stack(boxes) for v in b]
        if not check(got == want, f"scene {n}: the program's boxes differ from the model's"):
            for i in range(0, len(want), 4):
                if got[i:i + 4] != want[i:i + 4]:
                    print(f"  box {i // 4}: program {[unbits(v) for v in got[i:i + 4]]} "
                          f"model {[unbits(v) for v in want[i:i + 4]]}")
                    break
            break
    return summary("label_stack_model")


if __name__ == "__main__":
    sys.exit(main())
