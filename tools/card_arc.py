#!/usr/bin/python3
"""The card chooser's arc in numpy: the arc's points for a frame's aspect, the Catmull-Rom spline
through them (ends repeated) with its derivative, the cards' slots and where a point of a standing
card lands on the screen through the chooser's eye and horizontal field of view.

  card_arc.py --run LAUNCHER TEST_EXE   the test program's positions and tangents over a table of
                                        parameters, aspects and t (0, 0.25, 0.5, 0.8, 1) must
                                        agree with this model within 1e-5
"""
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from check_util import check, exchange, run_arguments, summary  # noqa: E402

TOLERANCE = 1e-5
EYE = np.array([0.0, 0.0, -1.3032253])
FACE_DEPTH = -0.005
INNER_SHARE = 0.875
WIDE_VIEW = 1.3089969


def arc(card_width, card_height, end_depth, depth_factor, visible, aspect):
    """(points, arc width, horizontal field of view)."""
    if 2 / aspect > 1.2 * card_height:
        width, view = 2.0, WIDE_VIEW
    else:
        width = aspect * 1.2 * card_height
        view = 2 * np.arctan(0.3836635 * width)
    r = (card_width + width) / 2
    angles = np.pi * np.arange(visible - 1) / (visible - 2)
    points = np.stack([-r * np.cos(angles), np.zeros_like(angles),
                       end_depth + r * np.sin(angles) * (depth_factor - end_depth)], axis=1)
    return points, width, view


def spline(points, t):
    """(position, derivative in the segment parameter) at t in 0..1."""
    m = len(points)
    d = t * (m - 1)
    i0, i1 = int(np.floor(d)), int(np.ceil(d))
    f = d - i0
    p0, p1, p2 = points[max(i0 - 1, 0)], points[i0], points[i1]
    p3 = points[min(i1 + 1, m - 1)]
    a, b, c = p2 - p0, 2 * p0 - 5 * p1 + 4 * p2 - p3, 3 * p1 - p0 - 3 * p2 + p3
    return 0.5 * (2 * p1 + a * f + b * f * f + c * f ** 3), 0.5 * (a + 2 * b * f + 3 * c * f * f)


def slot(index, count, visible, scroll):
    return 0.5 + (index - (count - 1) * 0.5) / (visible - 1) + scroll


def card_matrix(points, t):
    """A standing card's axes (columns: along the arc, up, facing) and its place."""
    p, g = spline(points, t)
    g = g / np.linalg.norm(g) if g @ g >= 1e-8 else np.array([1.0, 0.0, 0.0])
    n = np.array([-g[2], 0.0, g[0]])
    n /= np.linalg.norm(n)
    u = np.cross(n, g)
    return np.stack([g, u, n], axis=1), p


def face_point(param, aspect, index, count, scroll, size, fx, fy):
    """World point at (fx, fy) of the face's inner rectangle (-1..1 on each axis)."""
    card_width, card_height, end_depth, depth_factor, _, visible = param
    points, _, _ = arc(card_width, card_height, end_depth, depth_factor, visible, aspect)
    axes, place = card_matrix(points, slot(index, count, visible, scroll))
    local = size * np.array([fx * card_width / 2 * INNER_SHARE, fy * card_height / 2 * INNER_SHARE, FACE_DEPTH])
    return axes @ local + place


def project(point, view, width, height):
    """Pixel (x from the left, y from the top) of a world point in a frame of that size."""
    x, y, z = point - EYE
    slope = np.tan(view / 2)
    ndc_x, ndc_y = x / (z * slope), y * (width / height) / (z * slope)
    return (ndc_x + 1) / 2 * width, (1 - ndc_y) / 2 * height


# Parameters (card width, height, end depth, depth factor, label divisor, visible count) and
# aspects: the play-mode page's on wide and narrow frames, a deep arc of more positions.
CASES = [((0.6, 0.6, -0.2, 0.0, 1.0, 4), 4 / 3), ((0.6, 0.6, -0.2, 0.0, 1.0, 4), 0.8),
         ((0.6, 0.6, -0.2, 0.0, 1.0, 6), 16 / 9), ((0.5, 0.8, 0.1, 0.6, 2.0, 7), 1.0),
         ((0.4, 0.7, -0.3, 0.3, 1.0, 3), 2.5)]
TIMES = (0.0, 0.25, 0.5, 0.8, 1.0)


def run(arguments):
    rows = [(param, aspect, t) for param, aspect in CASES for t in TIMES]
    lines = [" ".join(repr(v) for v in (*param, aspect, t)) for param, aspect, t in rows]
    results = exchange(*arguments, "UiCardArc.DISABLED_WriteSpline", "OV_CARD_ARC_DIR", "arc", lines)
    if results is None:
        return summary("card arc")
    check(len(results) == len(rows), f"{len(results)} answers for {len(rows)} cases")
    for (param, aspect, t), line in zip(rows, results):
        got = np.array([float(v) for v in line.split()])
        card_width, card_height, end_depth, depth_factor, _, visible = param
        points, width, view = arc(card_width, card_height, end_depth, depth_factor, visible, aspect)
        position, tangent = spline(points, t)
        want = np.concatenate([position, tangent, [width, view]])
        check(np.allclose(got, want, rtol=0, atol=TOLERANCE),
              f"{param} aspect {aspect:.4f} t {t}: {got.tolist()} != {want.tolist()}")
    return summary("card arc")


def main():
    arguments = run_arguments(sys.argv, __doc__)
    return 2 if arguments is None else run(arguments)


if __name__ == "__main__":
    sys.exit(main())
