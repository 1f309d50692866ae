#!/usr/bin/python3
"""The graphics core's 4x3 matrices against numpy: 1,000 seeded random affine matrices
(rotations, uniform and non-uniform scales, mirrors, near-singular ones) go to the test
program, which writes its flags, products, inverses, fast inverses, normalisations and scales;
each is compared with numpy's own in double precision.

  matrix_check.py --run LAUNCHER TEST_EXE
"""
import os
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import check, summary, windows_path  # noqa: E402

SEED = 4301
COUNT = 1000
KINDS = ("rotation", "uniform", "nonuniform", "mirror", "nearsingular", "singular")
# Relative error of the table-driven square roots, with room for float rounding.
FAST_SQRT_ERROR = 6e-3


def rotation(rng):
    q, r = np.linalg.qr(rng.normal(size=(3, 3)))
    q = q * np.sign(np.diag(r))
    if np.linalg.det(q) < 0:
        q[:, 0] = -q[:, 0]
    return q


def make(rng, kind):
    q = rotation(rng)
    if kind == "rotation":
        part = q
    elif kind == "uniform":
        part = q * rng.uniform(0.2, 5.0)
    elif kind == "nonuniform":
        part = np.diag(rng.uniform(0.2, 5.0, size=3)) @ q
    elif kind == "mirror":
        part = q * rng.uniform(0.5, 3.0)
        part[rng.integers(3)] *= -1
    elif kind == "nearsingular":
        # Determinant well above the inversion's limit, condition number near 1e3.
        part = np.diag([1.0, 1.0, 1e-3]) @ q
    else:
        # Determinant well below the limit: the inverse is all zeros.
        part = np.diag([1.0, 1e-3, 1e-7]) @ q
    m = np.zeros((3, 4))
    m[:, :3] = part
    m[:, 3] = rng.uniform(-100, 100, size=3)
    return m.astype(np.float32)


def full(m):
    out = np.eye(4)
    out[:3] = m
    return out


def flags_of(m):
    part = m[:, :3].astype(np.float64)
    flags = 1 if np.any(part[~np.eye(3, dtype=bool)] != 0) else 0
    lengths = (part * part).sum(axis=1)
    if np.all(np.abs(lengths - 1) <= 0.01):
        return flags
    flags |= 2
    if abs(lengths[0] - lengths[1]) > 0.01 or abs(lengths[0] - lengths[2]) > 0.01:
        flags |= 4
    return flags


def close(ours, expected, rtol, what, case):
    ours = np.asarray(ours, dtype=np.float64)
    expected = np.asarray(expected, dtype=np.float64)
    scale = max(1.0, float(np.abs(expected).max()))
    return check(np.allclose(ours, expected, rtol=rtol, atol=rtol * scale),
                 f"case {case}: {what}\n  ours {ours.ravel()}\n  numpy {expected.ravel()}")


def compare(case, kind, a, b, values):
    flags = int(values[0])
    product, inverse, fast, no_scale, no_rotation = (values[1 + 12 * i:13 + 12 * i].reshape(3, 4) for i in range(5))
    scale = values[61]
    check(flags == flags_of(a), f"case {case} ({kind}): flags {flags:#x}, numpy {flags_of(a):#x}")
    close(product, (full(a) @ full(b))[:3], 1e-5, "product", case)
    if kind == "singular":
        check(not inverse.any(), f"case {case}: a singular matrix's inverse is not zero")
    elif kind == "mirror":
        check(not inverse.any(), f"case {case}: a mirror's inverse is not zero")
    else:
        cond = np.linalg.cond(a[:, :3].astype(np.float64))
        close(inverse, np.linalg.inv(full(a))[:3], 1e-6 * cond * 10, f"inverse ({kind})", case)
    if kind in ("rotation", "uniform", "mirror"):
        close(fast, np.linalg.inv(full(a))[:3], 1e-5, f"fast inverse ({kind})", case)
    lengths = np.sqrt((a[:, :3].astype(np.float64) ** 2).sum(axis=1))
    expected = a.astype(np.float64).copy()
    expected[:, :3] /= lengths[:, None]
    close(no_scale, expected, FAST_SQRT_ERROR, "normalisation without scale", case)
    expected = a.astype(np.float64).copy()
    expected[:, :3] = np.diag(lengths)
    close(no_rotation, expected, FAST_SQRT_ERROR, "normalisation without rotation", case)
    want = 1.0 if not flags & 2 else (lengths.max() if flags & 4 else lengths[0])
    check(abs(scale - want) <= FAST_SQRT_ERROR * want, f"case {case}: scale {scale}, numpy {want}")


def main():
    if len(sys.argv) < 3 or sys.argv[1] != "--run":
        print(__doc__)
        return 2
    launcher, exe = (sys.argv[2], sys.argv[3]) if len(sys.argv) == 4 else ("", sys.argv[2])
    print(f"seed {SEED}, {COUNT} matrices")
    rng = np.random.default_rng(SEED)
    cases = []
    for i in range(COUNT):
        kind = KINDS[i % len(KINDS)]
        cases.append((kind, make(rng, kind), make(rng, "nonuniform")))
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "in.txt"), "w") as f:
            for kind, a, b in cases:
                f.write(" ".join(repr(float(x)) for x in np.concatenate([a.ravel(), b.ravel()])) + "\n")
        env = dict(os.environ)
        env["OV_MATRIX_DIR"] = windows_path(folder)
        command = ([launcher] if launcher else []) + [exe, "--gtest_also_run_disabled_tests", "--gtest_brief=1",
                                                      "--gtest_filter=GrMatrixForNumpy.*"]
        if not check(subprocess.run(command, env=env).returncode == 0, "the test program failed"):
            return summary("matrices")
        with open(os.path.join(folder, "out.txt")) as f:
            lines = f.read().splitlines()
    check(len(lines) == COUNT, f"{len(lines)} result lines for {COUNT} matrices")
    for case, ((kind, a, b), line) in enumerate(zip(cases, lines)):
        compare(case, kind, a, b, np.array([float(x) for x in line.split()]))
    return summary("matrices")


if __name__ == "__main__":
    sys.exit(main())
