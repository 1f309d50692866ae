#!/usr/bin/python3
"""The character list selector's portrait view in numpy: the camera looks from the head key point
plus (0, 77.07708, 27.727728) at it with up (0, 0, -1), through a square frustum of field of view
0.21055 at distance 1000. The test program draws one portrait of a generated character and writes
the head key point it found and the view and projection rows its model was drawn with; they must
agree with this model within 1e-4 (relative to the largest value), and the key point must be the
generated body's head point: its link offset under the head bone's pose, scaled by the body's
height.

  ch_selector_view.py --run LAUNCHER TEST_EXE
"""
import os
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))
from check_util import check, run_arguments, run_writer, summary  # noqa: E402
from matrix_check import frustum, look_at  # noqa: E402
from model_check import head_point  # noqa: E402

TOLERANCE = 1e-4
EYE_OFFSET = np.array([0.0, 77.07708, 27.727728])
UP = np.array([0.0, 0.0, -1.0])
FIELD_OF_VIEW, DISTANCE = 0.21055, 1000.0
# Profession 1 at height 0, sex 0 (as tools/composite_check.py's display): 1.05 - 0.08 + 8 x 0.16 / 15.
BODY_SCALE = 1.05 - 0.08 + 8 * 0.16 / 15


def expected(head):
    d = DISTANCE * np.tan(FIELD_OF_VIEW / 2)
    return look_at(head + EYE_OFFSET, head, UP)[:3], frustum(-d, -d, d, d, DISTANCE)[:3]


def main():
    arguments = run_arguments(sys.argv, __doc__)
    if arguments is None:
        return 2
    with tempfile.TemporaryDirectory() as folder:
        if not check(run_writer(*arguments, "UiChSelectorTest.DISABLED_WriteView", "OV_CH_SELECTOR_VIEW_DIR", folder),
                     "the test program failed"):
            return summary("selector view")
        with open(os.path.join(folder, "view_out.txt")) as f:
            rows = [np.array([float(v) for v in line.split()]) for line in f if line.strip()]
    head, view, projection = rows[0], rows[1].reshape(3, 4), rows[2].reshape(3, 4)
    generated = head_point(BODY_SCALE)
    print(f"head key point {head.tolist()}, the generated one {generated.tolist()}")
    check(np.allclose(head, generated, rtol=0, atol=TOLERANCE * max(1.0, np.abs(generated).max())),
          f"head key point {head.tolist()} is not the generated one")
    want_view, want_projection = expected(head)
    for name, got, want in (("view", view, want_view), ("projection", projection, want_projection)):
        print(f"{name}: {got.ravel().tolist()}")
        check(np.allclose(got, want, rtol=0, atol=TOLERANCE * max(1.0, np.abs(want).max())),
              f"{name} {got.ravel().tolist()} != {want.ravel().tolist()}")
    return summary("selector view")


if __name__ == "__main__":
    sys.exit(main())
