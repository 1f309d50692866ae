#!/usr/bin/env python3
"""Checks the terrain's compiled chunk materials as Wine's Direct3D 9 draws them (run under the
virtual display): the test program prepares every compiled material, draws the near material over
a grid of solid layers and darkness values and the reduced shiny near material over a strip whose
altitude rises from 0.9 to 1.1 shiny heights, and writes the inputs and the read-back pixels;
numpy recomputes them from the terrain programs' formulas.

Near cells: T = lerp(layer 0, layer 1, alpha 1), T = lerp(T, layer 2, alpha 2); the pixel is
lerp(T x lit, T x shadowed, darkness), lit = min(1, diffuse x intensity x light z / 255 + ambient),
shadowed = ambient = ambient colour x intensity / 255; within 3 per channel.
Shine strip: s = 1 - t^2 (3 - 2 t), t = clamp((A / (2 h) - 0.472) x 17.857141, 0, 1) of the
altitude A at the pixel's centre, times a white cube map: full to 0.944 h, none from 1.056 h;
within 4.

  terrain_material_check.py --run [LAUNCHER] TEST_EXE
"""
import os
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import check, failures, run_arguments, run_writer, summary  # noqa: E402

NEAR_TOLERANCE = 3
SHINE_TOLERANCE = 4


def argb(word):
    """(r, g, b, a) in 0..1 of a hexadecimal 0xAARRGGBB word."""
    v = int(word, 16)
    return np.array([(v >> 16) & 255, (v >> 8) & 255, v & 255, v >> 24], dtype=np.float64) / 255


def light_constants(fields):
    ambient = np.array([float(f) for f in fields[0:3]]) * float(fields[3]) / 255
    m = float(fields[7]) * float(fields[8])
    lit = np.minimum(1.0, m * np.array([float(f) for f in fields[4:7]]) / 255 + ambient)
    return lit, ambient


def near_pixel(l0, l1, l2, darkness, lit, shadowed):
    t = l0[:3] + l1[3] * (l1[:3] - l0[:3])
    t = t + l2[3] * (l2[:3] - t)
    a, b = t * lit, t * shadowed
    return (a + darkness[3] * (b - a)) * 255


def shine(altitude, height):
    t = np.clip((altitude / (2 * height) - 0.472) * 17.857141, 0.0, 1.0)
    return 1 - t * t * (3 - 2 * t)


def check_values(lines):
    lit = shadowed = None
    cells = shined = 0
    height = size = None
    columns = []
    for line in lines:
        f = line.split()
        if not f:
            continue
        if f[0] == "prepared":
            check(f[1] == "1", f"the compiled material '{' '.join(f[2:])}' does not prepare")
        elif f[0] == "light":
            lit, shadowed = light_constants(f[1:])
        elif f[0] == "cell":
            col, row = int(f[1]), int(f[2])
            want = near_pixel(argb(f[3]), argb(f[4]), argb(f[5]), argb(f[6]), lit, shadowed)
            got = argb(f[7])[:3] * 255
            cells += 1
            check(np.all(np.abs(got - want) <= NEAR_TOLERANCE),
                  f"near cell ({col}, {row}): drawn {np.round(got)}, numpy {np.round(want, 1)}")
        elif f[0] == "shine":
            height, size = float(f[1]), int(f[2])
        elif f[0] == "column":
            columns.append((int(f[1]), argb(f[2])[:3] * 255))
    check(cells == 9, f"{cells} near cells written")
    check(size is not None and len(columns) == size, "the shine strip's columns are missing")
    if size is None:
        return
    full = none = between = 0
    for x, got in columns:
        altitude = height * (0.9 + 0.2 * (x + 0.5) / size)
        want = 255 * shine(altitude, height)
        if altitude <= 0.944 * height:
            full += 1
        elif altitude >= 1.056 * height:
            none += 1
        else:
            between += 1
        shined += 1
        check(np.all(np.abs(got - want) <= SHINE_TOLERANCE),
              f"shine column {x} (altitude {altitude / height:.4f} h): drawn {np.round(got)}, numpy {want:.1f}")
    check(full > 0 and none > 0 and between > 0, f"strip: {full} full, {between} between, {none} without shine")
    print(f"near cells {cells}; shine columns {shined}: {full} full, {between} between, {none} none")


def save_shots(folder):
    """The read-back images as PNG files in the build's folder of failed shots."""
    from PIL import Image
    out = os.path.join(os.getcwd(), "terrain_materials")
    os.makedirs(out, exist_ok=True)
    for name in ("near", "shine"):
        raw = os.path.join(folder, name + ".raw")
        if not os.path.exists(raw):
            continue
        argb_words = np.fromfile(raw, dtype="<u4")
        side = int(round(len(argb_words) ** 0.5))
        rgb = np.stack([(argb_words >> s) & 255 for s in (16, 8, 0)], axis=-1).astype(np.uint8).reshape(side, side, 3)
        Image.fromarray(rgb).save(os.path.join(out, name + ".png"))
        print(f"saved {os.path.join(out, name + '.png')}")


def main():
    args = run_arguments(sys.argv, __doc__)
    if not args:
        return 2
    launcher, exe = args
    with tempfile.TemporaryDirectory() as folder:
        if not check(run_writer(launcher, exe, "TrnTexWine.DISABLED_Materials", "OV_TRN_DIR", folder),
                     "the test program failed"):
            return summary("terrain materials")
        path = os.path.join(folder, "values.txt")
        if check(os.path.exists(path), "no values written"):
            with open(path) as f:
                check_values(f.read().splitlines())
        if failures:
            save_shots(folder)
    return summary("terrain materials")


if __name__ == "__main__":
    sys.exit(main())
