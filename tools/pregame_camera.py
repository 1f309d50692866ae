#!/usr/bin/python3
"""The pre-game scene's camera in numpy: the orbit pose from yaw, pitch, distance and look
offset, the visible height at the stand through the vertical field of view, and the look height
by camera mode. Over a table of modes, yaws, pitches, distances and measured heights the test
program's target poses and look heights must agree within 1e-4.

  pregame_camera.py --run LAUNCHER TEST_EXE
  pregame_camera.py --project EYE_X,Y,Z LOOK_X,Y,Z FOV WIDTH HEIGHT POINT_X,Y,Z
                                      pixel (x, y) of a world point in a vertical-angle view
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import check, exchange, run_arguments, summary  # noqa: E402

TOLERANCE = 1e-4
STAND = np.array([10.0, -20.0, 5.0])
UP = np.array([0.0, 0.0, -1.0])          # the world's z points down
FAR = 48000.0
NEAR_DEPTH = 1.0 / 1024.0                # where the near plane lies, over the far distance
FOV = {0: 1.3089969, 1: 1.3089969, 2: 0.8726646, 3: 1.3089969}
# The look offset that framing measures with.
MEASURE_OFFSET = (0.0, 35.0)


def pose(stand, yaw, pitch, distance, side, height):
    """(eye, look point)."""
    look = stand + np.array([side * np.sin(yaw), side * np.cos(yaw), -height])
    eye = look + distance * np.array([np.sin(yaw) * np.cos(pitch), np.cos(yaw) * np.cos(pitch), -np.sin(pitch)])
    return eye, look


def basis(eye, look):
    """The view's right, up and forward axes (left-handed look-at)."""
    f = (look - eye) / np.linalg.norm(look - eye)
    r = np.cross(UP, f)
    r /= np.linalg.norm(r)
    return r, np.cross(f, r), f


def visible_height(eye, look, stand, fov):
    """The world height that the view spans at the stand: the near-plane points at the lower and
    upper edge moved along their rays by the lower point's horizontal distance to the stand."""
    _, u, f = basis(eye, look)
    near = FAR * NEAR_DEPTH
    t = np.tan(fov / 2)
    points = [eye + near * f + y * t * near * u for y in (-1.0, 1.0)]
    g = np.hypot(*(points[0][:2] - stand[:2]))
    ends = [p + g * (p - eye) / np.linalg.norm(p - eye) for p in points]
    return ends[0][2] - ends[1][2]


def look_height(mode, visible, measured, h2):
    if mode == 1:
        return 0.5 * h2 if 0.8 * visible >= h2 else h2 - 0.4 * visible
    return measured - 0.5 * visible if measured > visible else 0.5 * measured


def framed(mode, yaw, pitch, distance, measured, h1, h2):
    """(eye, look, look height) of the target pose after framing."""
    if mode == 0:
        eye, look = pose(STAND, yaw, pitch, distance, -50.0, 75.0)
        return eye, look, 75.0
    eye, look = pose(STAND, yaw, pitch, distance, *MEASURE_OFFSET)
    view_target = np.array([STAND[0], STAND[1], look[2]])
    visible = visible_height(eye, view_target, STAND, FOV[mode])
    height = look_height(mode, visible, measured, h2)
    eye, look = pose(STAND, yaw, pitch, distance, 0.0, height)
    return eye, look, height


def project(eye, look, fov, width, height, point):
    """The pixel of a world point in a view of the vertical angle over width x height."""
    r, u, f = basis(eye, look)
    v = point - eye
    z = v @ f
    t = np.tan(fov / 2)
    x = (v @ r) / (z * t * width / height)
    y = (v @ u) / (z * t)
    return (x + 1) * width / 2, (1 - y) * height / 2


def cases():
    rows = []
    for mode in (0, 1, 2, 3):
        for yaw in (0.0, 0.7, -2.5, 3.1):
            for pitch in (0.0190058, -0.2, 0.9):
                for distance, measured, h1, h2 in ((100.0, 70.0, 20.0, 60.0), (85.0, 150.0, 40.0, 140.0),
                                                   (250.0, 30.0, 5.0, 28.0), (120.00001, 70.0, 70.0, 70.0)):
                    rows.append((mode, yaw, pitch, distance, measured, h1, h2))
    return rows


def run(arguments):
    rows = cases()
    lines = [" ".join(repr(v) for v in row) for row in rows]
    results = exchange(*arguments, "UiPregameSceneTest.DISABLED_WritePoses", "OV_PREGAME_CAMERA_DIR", "camera",
                       lines)
    if results is None:
        return summary("pre-game camera")
    check(len(results) == len(rows), f"{len(results)} poses for {len(rows)} cases")
    for row, line in zip(rows, results):
        got = np.array([float(v) for v in line.split()])
        eye, look, height = framed(*row)
        want = np.concatenate([eye, look, [height]])
        check(np.allclose(got, want, rtol=0, atol=TOLERANCE * max(1.0, np.abs(want).max())),
              f"case {row}: {got.tolist()} != {want.tolist()}")
    return summary("pre-game camera")


def main(argv):
    if len(argv) == 8 and argv[1] == "--project":
        def vec(text):
            return np.array([float(v) for v in text.split(",")])
        x, y = project(vec(argv[2]), vec(argv[3]), float(argv[4]), float(argv[5]), float(argv[6]), vec(argv[7]))
        print(f"{x:.3f} {y:.3f}")
        return 0
    arguments = run_arguments(argv, __doc__)
    return 2 if arguments is None else run(arguments)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
