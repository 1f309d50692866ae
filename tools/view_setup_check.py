#!/usr/bin/python3
"""The in-game view's set-up against numpy: 300 seeded cameras (eyes around targets at distances
from a unit to tens of thousands, fields of view from 0.2 to 2.4 radians, half with the "oldfov"
flag) go to the view test program, which sets each view up as the frame does and writes the view
and projection tops and the frustum's eight corners; each is recomputed here from the look-at
(up is -z), the projection (a vertical angle, or the diagonal one of a 4:3 view converted, far end
48,000) and the inverse of both, within 1e-4 (corners relative to their size).

  view_setup_check.py LAUNCHER TEST_EXE
"""
import os
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import check, run_writer, summary  # noqa: E402
from matrix_check import NEAR, close, full, look_at, perspective  # noqa: E402

SEED = 5309
CAMERAS = 300
UP = np.array([0.0, 0.0, -1.0])
FAR = 48000.0
VERTICAL = 2
REFERENCE_ASPECT = 4.0 / 3.0


def camera(rng):
    target = rng.uniform(-20000, 20000, size=3)
    direction = rng.normal(size=3)
    direction /= np.linalg.norm(direction)
    # Never straight along the up vector: the look-at has no side there.
    if abs(direction[2]) > 0.98:
        direction[2] = 0.5
        direction /= np.linalg.norm(direction)
    distance = 10 ** rng.uniform(0, 4.5)
    return target + distance * direction, target, rng.uniform(0.2, 2.4), int(rng.integers(0, 2))


def vertical_angle(fov, old):
    if not old:
        return fov
    k = np.sqrt(REFERENCE_ASPECT ** 2 + 1)
    return 2 * np.arctan(np.tan(fov / 2) / k)


def main(launcher, exe):
    rng = np.random.default_rng(SEED)
    cameras = [camera(rng) for _ in range(CAMERAS)]
    cameras = [tuple(np.float32(v).astype(np.float64) for v in (eye, target)) + (float(np.float32(fov)), old)
               for eye, target, fov, old in cameras]
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "cameras.txt"), "w") as f:
            for eye, target, fov, old in cameras:
                f.write(" ".join(f"{v:.9g}" for v in (*eye, *target, fov)) + f" {old}\n")
        if not check(run_writer(launcher, exe, "GmViewFrameTest.DISABLED_SetupForNumpy", "OV_VIEW_DIR", folder),
                     "the test program failed"):
            return summary("view set-up")
        with open(os.path.join(folder, "cameras_out.txt")) as f:
            results = f.read().splitlines()
    check(len(results) == len(cameras), f"{len(results)} result lines for {len(cameras)} cameras")
    print(f"seed {SEED}, {len(cameras)} cameras")
    for case, ((eye, target, fov, old), line) in enumerate(zip(cameras, results)):
        values = np.array([float(x) for x in line.split()])
        aspect = values[-1]
        view = look_at(eye, target, UP)
        projection = perspective(VERTICAL, vertical_angle(fov, old), FAR, aspect)
        close(values[:12], view[:3].ravel(), 1e-4, "view", case)
        close(values[12:24], projection[:3].ravel(), 1e-4, "projection", case)
        to_world = np.linalg.inv(view) @ np.linalg.inv(full(projection[:3]))
        corners = []
        for i in range(8):
            e = 1.0 if i >= 4 else NEAR
            x, y = (1.0 if i & 2 else -1.0), (1.0 if i & 1 else -1.0)
            corners.append((to_world @ np.array([e * x, e * y, e, 1.0]))[:3])
        close(values[24:48], np.concatenate(corners), 1e-4, "corners", case)
    return summary("view set-up")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
