#!/usr/bin/python3
"""The water's procedural textures read back from the client against numpy's computation of their
formulas: every level, halving down to 1 x 1, of

  the fresnel ramp (8-bit alpha, 256 x 4): texel i of a row of n = floor(255 / (i / n + 1)^8);
  the glint (8-bit luminance, 256 x 256), with c = j / n - 0.5 and r = i / m - 0.5:
      clamp((1 - sqrt(c^2 + r^2) x 1.6666666)^8 x 255, 0, 255), truncated;
  the bump (signed du, dv, 256 x 256), with a1 = 150 (0.85 c - r), a2 = 80 (0.85 r - c),
      a3 = 140 (c + r), a4 = 55 (c + r): du = round((24 cos a3 + 32 cos a2 + 24 cos a1 + 32 cos a4) s),
      dv the same with sin; s = 1 on the top level, times 0.75 for each smaller one.

Each texel within 1 of the model.

  water_texture_check.py --run [LAUNCHER] TEST_EXE
"""
import os
import struct
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import check, run_arguments, run_writer, summary  # noqa: E402


def grid(n, m):
    j, i = np.meshgrid(np.arange(n), np.arange(m))
    return j / n - 0.5, i / m - 0.5


def fresnel(n, m):
    i = np.tile(np.arange(n), (m, 1))
    return np.floor(255.0 / (i / n + 1.0) ** 8)


def glint(n, m):
    c, r = grid(n, m)
    return np.trunc(np.clip((1 - np.sqrt(c * c + r * r) * 1.6666666) ** 8 * 255, 0, 255))


def bump(n, m, s):
    c, r = grid(n, m)
    a1, a2, a3, a4 = 150 * (0.85 * c - r), 80 * (0.85 * r - c), 140 * (c + r), 55 * (c + r)
    du = np.round((24 * np.cos(a3) + 32 * np.cos(a2) + 24 * np.cos(a1) + 32 * np.cos(a4)) * s)
    dv = np.round((24 * np.sin(a3) + 32 * np.sin(a2) + 24 * np.sin(a1) + 32 * np.sin(a4)) * s)
    return np.stack([du, dv], axis=-1)


def main():
    args = run_arguments(sys.argv, __doc__)
    if args is None:
        return 2
    launcher, exe = args
    with tempfile.TemporaryDirectory() as tmp:
        if not check(run_writer(launcher, exe, "MapWaterForPython.*", "OV_WATER_DIR", tmp), "the test program failed"):
            return summary("water textures")
        data = open(os.path.join(tmp, "textures.out"), "rb").read()
    at = 0
    for name, channels, dtype in (("fresnel ramp", 1, np.uint8), ("bump", 2, np.int8), ("glint", 1, np.uint8)):
        levels, = struct.unpack_from("<I", data, at)
        at += 4
        worst, scale = 0, 1.0
        for level in range(levels):
            n, m = struct.unpack_from("<II", data, at)
            at += 8
            size = n * m * channels
            got = np.frombuffer(data, dtype=dtype, count=size, offset=at).astype(float).reshape(m, n, channels)
            at += size
            want = {"fresnel ramp": lambda: fresnel(n, m)[..., None], "glint": lambda: glint(n, m)[..., None],
                    "bump": lambda: bump(n, m, scale)}[name]()
            worst = max(worst, float(np.abs(got - want).max()))
            scale *= 0.75
        print(f"water textures: {name}, {levels} levels, largest difference {worst:g}")
        check(levels > 1, f"{name}: {levels} levels")
        check(worst <= 1, f"{name}: a texel {worst:g} away from the formula")
    check(at == len(data), f"{len(data) - at} bytes left over")
    return summary("water textures")


if __name__ == "__main__":
    sys.exit(main())
