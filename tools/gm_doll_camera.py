#!/usr/bin/python3
"""The character doll's anchors and camera in numpy. The test program makes a doll of the generated
body (race 0, sex 0, profession 1, body 0) and writes:

- the anchors of kinds 3, 4 and 5: the body's head point 0x9A20 (its link offset under the head
  bone's pose, scaled by the body's height: tools/model_check.py) with its z reduced by
  the kind's shift, and the kind's field of view, or for kind 3 the automatic one from the size
  record's height (the composite body declares only record 0, so record 1 is the model format's
  default, 72) and the key point, never below 10 degrees;
- each draw's camera after view anchor 4 is asked for (not immediate) before the model is ready:
  this model starts from the doll's initial values, takes the anchor's goals at the first draw
  that reports it anchored (after that draw's smoothing step), smooths field of view, yaw, zoom and
  target with the critically damped step over each draw's seconds, and places the eye 109.18008
  units back along the view and 13.405627 up (zoom 0).

Everything must agree within 1e-4 (relative to values above 1).

  gm_doll_camera.py --run LAUNCHER TEST_EXE
"""
import math
import os
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))
from check_util import check, run_arguments, run_writer, summary  # noqa: E402
import model_catalogue as C  # noqa: E402
from model_check import body_scale, head_point  # noqa: E402

TOLERANCE = 1e-4
MIN_FOV = 0.17453294
# Kind: (z shift, field of view; None automatic).
ANCHORS = {3: (0.1, None), 4: (0.0, 0.09), 5: (0.1, 0.18)}
# Initial values: field of view, yaw, zoom, target; smooth times.
FOV0, YAW0, ZOOM0, TARGET0 = 0.9075712, math.pi / 2, 0.0, (0.0, 0.0, -34.0)
SMOOTH = {"fov": 0.25, "yaw": 0.25, "zoom": 0.5, "x": 0.25, "y": 0.25, "z": 0.25}


def close(got, want):
    got, want = np.asarray(got, float), np.asarray(want, float)
    return np.allclose(got, want, rtol=0, atol=TOLERANCE * max(1.0, float(np.abs(want).max())))


def expected_anchors():
    scale = body_scale(1, 0, 0)
    point = head_point(scale)
    out = {}
    for kind, (shift, fov) in ANCHORS.items():
        position = point - np.array([0, 0, shift])
        if fov is None:
            y = abs(-(scale * C.COMPOSITE_SIZE[1]) - point[2]) * 0.7
            fov = max(2 * math.atan2(y, 110), MIN_FOV)
        out[kind] = (position, fov)
    return out


def smooth(state, velocity, name, goal, dt):
    omega = 2 / SMOOTH[name]
    x = omega * dt
    e = 1 / (1 + x + x * x / 2 + x ** 3 / 6)
    change = state[name] - goal[name]
    temp = (velocity[name] + omega * change) * dt
    velocity[name] = (velocity[name] - omega * temp) * e
    state[name] = goal[name] + (change + temp) * e


def eye(state):
    yaw = state["yaw"]
    view = np.array([-math.cos(yaw), -math.sin(yaw), 0.0])
    target = np.array([state["x"], state["y"], state["z"]])
    raised = target - view * 109.18008 - np.array([0, 0, 13.405627])
    level = target - view * 110.0
    return raised + (level - raised) * state["zoom"], target


def main():
    arguments = run_arguments(sys.argv, __doc__)
    if arguments is None:
        return 2
    with tempfile.TemporaryDirectory() as folder:
        if not check(run_writer(*arguments, "GmDollTest.DISABLED_WriteCamera", "OV_GM_DOLL_DIR", folder),
                     "the test program failed"):
            return summary("doll camera")
        with open(os.path.join(folder, "camera_out.txt")) as f:
            lines = [line.split() for line in f if line.strip()]
    wanted = expected_anchors()
    anchors = {int(w[1]): (np.array([float(v) for v in w[2:5]]), float(w[5])) for w in lines if w[0] == "anchor"}
    for kind, (position, fov) in wanted.items():
        got = anchors.get(kind)
        print(f"anchor {kind}: {got}, the generator's {position.tolist()} {fov}")
        check(got is not None and close(got[0], position) and close([got[1]], [fov]),
              f"anchor {kind} is {got}, not {position.tolist()} {fov}")

    state = {"fov": FOV0, "yaw": YAW0, "zoom": ZOOM0, "x": TARGET0[0], "y": TARGET0[1], "z": TARGET0[2]}
    goal = dict(state)
    velocity = {name: 0.0 for name in state}
    draws = [w for w in lines if w[0] == "draw"]
    check(len(draws) > 30 and any(w[-1] == "anchored" for w in draws), f"{len(draws)} draws written")
    anchored, worst = False, 0.0
    for w in draws:
        dt = float(w[2])
        for name in state:
            smooth(state, velocity, name, goal, dt)
        if w[-1] == "anchored" and not anchored:
            anchored = True
            position, fov = wanted[4]
            goal.update(fov=fov, zoom=0.0, x=position[0], y=position[1], z=position[2])
        want_eye, want_target = eye(state)
        got = [float(v) for v in w[3:12]]
        want = [*want_eye, *want_target, state["fov"], state["zoom"], state["yaw"]]
        worst = max(worst, float(np.abs(np.array(got) - np.array(want)).max()))
        if not check(close(got, want), f"draw {w[1]}: {got} != {want}"):
            break
    print(f"doll camera: {len(draws)} draws, worst difference {worst:.2e}")
    return summary("doll camera")


if __name__ == "__main__":
    sys.exit(main())
