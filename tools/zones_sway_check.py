#!/usr/bin/env python3
"""Checks the ground-cover batches' swaying compiled material as Wine's Direct3D 9 draws it (run
under the virtual display): the test program draws small quads of sway weight 1, merged into one
batch, at three wind phases over a light texture of four darkness regions, and writes the inputs
and the read-back pixels. With the wind constant (16, 0.2, 0, phase), each quad must stand moved by
16 (sin(0.2 X + phase), sin(0.2 Y + phase)) from its object's position (X, Y), within one pixel:
its inside shrunk by a pixel drawn, the ring a pixel outside it not (unless another quad lies
there); its colour the atlas texel lit as the pixel program says, within 4 per channel:
darkness x (c x ambient) + (1 - darkness) x (c x diffuse-plus-ambient).

  zones_sway_check.py --run [LAUNCHER] TEST_EXE
"""
import os
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import check, run_arguments, run_writer, summary  # noqa: E402

TOLERANCE = 4


def rgb(word):
    v = int(word, 16)
    return np.array([(v >> 16) & 255, (v >> 8) & 255, v & 255], dtype=np.float64)


def main():
    args = run_arguments(sys.argv, __doc__)
    if args is None:
        return 2
    with tempfile.TemporaryDirectory() as folder:
        if not check(run_writer(*args, "ZnSwayWine.*", "OV_TRN_DIR", folder), "the test program failed"):
            return summary("zones_sway_check")
        with open(os.path.join(folder, "values.txt")) as f:
            lines = f.read().splitlines()
    darkness, objects, phases = [], [], []
    for line in lines:
        words = line.split()
        if words[0] == "light":
            ambient = np.array([float(w) for w in words[1:4]]) * float(words[4]) / 255
            m = float(words[8]) * float(words[9])
            lit = np.minimum(1.0, m * np.array([float(w) for w in words[5:8]]) / 255 + ambient)
        elif words[0] == "atlas":
            atlas, size, half = rgb(words[1]) / 255, int(words[3]), float(words[5])
        elif words[0] == "darkness":
            darkness.append(int(words[1], 16) >> 24)
        elif words[0] == "object":
            objects.append((float(words[1]), float(words[2])))
        elif words[0] == "phase":
            phases.append((float(words[1]), int(words[3], 16) & 0xFFFFFF, []))
        elif words[0] == "row":
            phases[-1][2].append([int(w, 16) & 0xFFFFFF for w in words[1:]])
    shot = os.environ.get("OV_SWAY_SHOT")
    if shot:
        # The phases side by side, for a look.
        from PIL import Image
        strip = np.hstack([np.array(rows, dtype=np.uint32) for _, _, rows in phases])
        pixels = np.stack([(strip >> 16) & 255, (strip >> 8) & 255, strip & 255], axis=-1).astype(np.uint8)
        Image.fromarray(pixels).resize((pixels.shape[1] * 3, pixels.shape[0] * 3), Image.NEAREST).save(shot)
    checked = 0
    for phase, background, rows in phases:
        image = np.array(rows, dtype=np.int64)
        if not check(image.shape == (size, size), f"phase {phase}: image of {image.shape}"):
            continue
        drawn = image != background
        # Pixel (column, row from the top) centres in the view's units, y up from the bottom.
        xs = np.arange(size)[None, :] + 0.5
        ys = size - (np.arange(size)[:, None] + 0.5)
        centres = [(x + 16 * np.sin(0.2 * x + phase), y + 16 * np.sin(0.2 * y + phase)) for x, y in objects]
        near_other = np.zeros((len(objects), size, size), dtype=bool)
        for i, (cx, cy) in enumerate(centres):
            near_other[i] = (np.abs(xs - cx) <= half + 1) & (np.abs(ys - cy) <= half + 1)
        for i, ((x, y), (cx, cy)) in enumerate(zip(objects, centres)):
            inside = (np.abs(xs - cx) <= half - 1) & (np.abs(ys - cy) <= half - 1)
            ring = ((np.abs(xs - cx) <= half + 2) & (np.abs(ys - cy) <= half + 2) &
                    ~((np.abs(xs - cx) <= half + 1) & (np.abs(ys - cy) <= half + 1)))
            others = near_other[np.arange(len(objects)) != i].any(axis=0)
            name = f"phase {phase} object ({x}, {y}) at ({cx:.2f}, {cy:.2f})"
            check(drawn[inside].all(), f"{name}: {int((~drawn[inside]).sum())} pixels inside not drawn")
            check(not (drawn & ring & ~others).any(), f"{name}: {int((drawn & ring & ~others).sum())} pixels drawn "
                                                      f"beyond one pixel outside")
            # The light texture spans the screen in four regions; its coordinates come from the
            # unmoved position.
            d = darkness[int(x / size * len(darkness))] / 255
            expected = (d * (atlas * ambient) + (1 - d) * (atlas * lit)) * 255
            colours = np.array([rgb(f"{v:06x}") for v in image[inside & ~others]])
            if colours.size:
                worst = float(np.abs(colours - expected).max())
                check(worst <= TOLERANCE, f"{name}: colour off by {worst} from {expected.round(1)}")
            checked += 1
    print(f"zones_sway_check: {checked} quads at {len(phases)} phases")
    check(len(phases) == 3 and checked == 3 * len(objects), f"{checked} quads checked")
    return summary("zones_sway_check")


if __name__ == "__main__":
    sys.exit(main())
