#!/usr/bin/python3
"""The model labels' motion profiles, written from their description, checked against the C++
curves of a test program: the cubic curves against SciPy's CubicHermiteSpline, the linear ones
against numpy.interp.

  label_curve_model.py --run [LAUNCHER] EXE

Writes 1,000 seeded times in -0.1..1.4 seconds (with the keys' own times among them, as float32
bits). The program (AtCurveModelTest.DISABLED_WriteCurves) writes back, per profile, its duration
and the values of its scale, alpha and rise curves at each time. The model:

- the keys are the 32-bit floats of their bit patterns; a duration is the latest last key time
  of the profile's three curves;
- a linear curve is numpy.interp over the key times (the first value before the first key, the
  last after the last);
- a cubic curve, between the keys i and i + 1 around t (the first key whose time is not below t,
  less one), is the Hermite spline over the key indices with tangents (y[k+1] - y[k-1]) / 2
  (indices clamped to the keys) at i + (t - time[i]) / (time[i+1] - time[i]); before the first
  key its first value, beyond the last key its last.

Every value must agree within 1e-5 x max(1, |value|) (single precision), durations exactly.
"""
import os
import random
import sys

import numpy as np
from scipy.interpolate import CubicHermiteSpline

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from check_util import check, exchange, f32, f32_bits, run_arguments, summary  # noqa: E402

SEED = 294
TIMES = 1000


def u(bits):
    return np.frombuffer(np.uint32(bits).tobytes(), np.float32)[0].item()


POP, END, HOLD = u(0x3F41E508), u(0x3FA00000), u(0x3F8F5C29)
LOW, HIGH, WORD = u(0x42286899), u(0x43160000), u(0x41B0D132)
# Per profile: (keys, cubic) of the scale, alpha and rise curves.
PROFILES = [
    [([(0, POP)], True),
     ([(0, u(0x3A83126F)), (u(0x3E4DAF8E), u(0x3EBE2435)), (u(0x3ED91BA4), 1.0), (u(0x3F565F42), 1.0),
       (u(0x3F8A5A25), u(0x3EBE2435)), (END, 0.0)], True),
     ([(0, LOW), (END, HIGH)], False)],
    [([(0, POP), (u(0x3DA15CA7), u(0x3F9D740C)), (u(0x3E7EDBF9), u(0x3F625700))], True),
     ([(0, 1.0), (HOLD, 1.0), (END, 0.0)], True),
     ([(0, LOW), (END, HIGH)], True)],
    [([(0, u(0x3EDD40AB)), (u(0x3E5FF089), POP)], False),
     ([(0, 1.0), (HOLD, 1.0), (END, 0.0)], False),
     ([(0, WORD)], False)],
]


def value(keys, cubic, t):
    times = np.array([k[0] for k in keys])
    ys = np.array([k[1] for k in keys])
    if len(keys) == 1 or t > times[-1]:
        return ys[-1]
    if not cubic:
        return float(np.interp(t, times, ys))
    at = int(np.searchsorted(times, t, side="left"))
    i = max(at - 1, 0)
    if t < times[i]:
        return ys[i]
    span = times[i + 1] - times[i]
    s = 0.0 if span == 0 else (t - times[i]) / span
    n = len(ys)
    tangents = [(ys[min(k + 1, n - 1)] - ys[max(k - 1, 0)]) / 2 for k in range(n)]
    return float(CubicHermiteSpline(np.arange(n, dtype=float), ys, tangents)(i + s))


def main():
    arguments = run_arguments(sys.argv, __doc__)
    if not arguments:
        return 2
    rng = random.Random(SEED)
    keys = sorted({k[0] for p in PROFILES for c in p for k in c[0]})
    times = [f32(t) for t in keys] + [f32(rng.uniform(-0.1, 1.4)) for _ in range(TIMES - len(keys))]
    print(f"label_curve_model: seed {SEED}, {len(times)} times")
    out = exchange(*arguments, "AtCurveModelTest.DISABLED_WriteCurves", "OV_LABEL_CURVE_DIR", "curves",
                   [str(len(times)), " ".join(str(f32_bits(t)) for t in times)])
    if out is None:
        return summary("label_curve_model")
    if not check(len(out) == 4 * len(PROFILES), f"{len(out)} lines written back, not {4 * len(PROFILES)}"):
        return summary("label_curve_model")
    for p, curves in enumerate(PROFILES):
        duration = max(c[0][-1][0] for c in curves)
        got = u(int(out[4 * p]))
        check(got == f32(duration), f"profile {p}: duration {got}, not {duration}")
        for c, (keys, cubic) in enumerate(curves):
            values = [u(int(v)) for v in out[4 * p + 1 + c].split()]
            worst = 0.0
            for t, v in zip(times, values):
                want = value(keys, cubic, t)
                error = abs(v - want) / max(1.0, abs(want))
                worst = max(worst, error)
                if not check(error <= 1e-5, f"profile {p} curve {c} at {t}: {v}, the model {want}"):
                    break
            print(f"label_curve_model: profile {p} curve {c} ({'cubic' if cubic else 'linear'}): "
                  f"worst relative error {worst:.2e}")
    return summary("label_curve_model")


if __name__ == "__main__":
    sys.exit(main())
