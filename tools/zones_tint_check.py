#!/usr/bin/env python3
"""The ground-cover batches' chunk texture transforms against numpy: the test program loads the
generator's ground cover around a meadow, builds each batch's transform under several views and
writes it with the view matrix; a world point of a batch's block, taken into view space and through
the transform, must land on its terrain chunk's texture coordinates ((x - west) / 3072,
(north - y) / 3072) within 1e-5.

  zones_tint_check.py --run [LAUNCHER] TEST_PROGRAM
"""
import json
import os
import subprocess
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from check_util import check, exchange, run_arguments, summary  # noqa: E402

CHUNK = 3072.0
BLOCK = 384.0
VIEWS = [((100.0, 200.0, -900.0), (400.0, 900.0, 0.0)), ((-2500.0, 300.0, -150.0), (0.0, 0.0, 0.0)),
         ((40.0, -3000.0, -4000.0), (0.0, 10.0, 0.0)), ((0.0, 0.0, -50.0), (1.0, 0.0, -50.0))]


def matrix(values):
    m = np.eye(4)
    m[:3, :] = np.array(values, dtype=np.float64).reshape(3, 4)
    return m


def meadow():
    """The centroid of the generator's first zone whose definition places level-0 cover."""
    with tempfile.TemporaryDirectory() as gen:
        subprocess.run([sys.executable, "-B", os.path.join(HERE, "content", "terrain.py"), "--out", gen], check=True,
                       stdout=subprocess.DEVNULL)
        with open(os.path.join(gen, "terrain", "zones.json")) as f:
            description = json.load(f)
    level0 = {d["id"] for d in description["definitions"] if any(e["radius"] < 9.6 for e in d["entries"])}
    zone = next(z for z in description["zones"] if z["definition"] in level0)
    return np.mean(np.array(zone["vertices"]), axis=0)


def main():
    args = run_arguments(sys.argv, __doc__)
    if args is None:
        return 2
    centre = meadow()
    lines = [f"viewer {centre[0]} {centre[1]}"]
    for (eye, target) in VIEWS:
        # The views stand relative to the meadow.
        lines.append("view " + " ".join(str(v) for v in (eye[0] + centre[0], eye[1] + centre[1], eye[2],
                                                          target[0] + centre[0], target[1] + centre[1], target[2])))
    out = exchange(*args, "ZnTintForPython.*", "OV_TRN_DIR", "tint", lines)
    if out is None:
        return summary("zones_tint_check")
    min_x, _, _, max_y = (float(v) for v in out[0].split()[1:5])
    rng = np.random.default_rng(148)
    worst, batches, view = 0.0, 0, None
    for line in out[1:]:
        words = line.split()
        if words[0] == "view":
            view = matrix(words[1:13])
            continue
        cx, cy = float(words[1]), float(words[2])
        transform = matrix(words[3:15])
        batches += 1
        # The block's corners and random points inside it, at heights around the ground.
        points = np.array([[cx + dx, cy + dy] for dx in (-BLOCK / 2, BLOCK / 2 - 0.01) for dy in (-BLOCK / 2, BLOCK / 2 - 0.01)])
        points = np.vstack([points, np.column_stack([cx + rng.uniform(-BLOCK / 2, BLOCK / 2, 16),
                                                     cy + rng.uniform(-BLOCK / 2, BLOCK / 2, 16)])])
        world = np.column_stack([points, rng.uniform(-3000, 3000, len(points)), np.ones(len(points))])
        uv = (transform @ view @ world.T)[:2].T
        west = min_x + np.floor((cx - min_x) / CHUNK) * CHUNK
        north = max_y - np.floor((max_y - cy) / CHUNK) * CHUNK
        expected = np.column_stack([(points[:, 0] - west) / CHUNK, (north - points[:, 1]) / CHUNK])
        error = float(np.abs(uv - expected).max())
        worst = max(worst, error)
        if not check(error <= 1e-5, f"batch at ({cx}, {cy}): chunk coordinates off by {error}"):
            break
    print(f"zones_tint_check: {batches} batch transforms under {len(VIEWS)} views, worst error {worst:.3g}")
    check(batches >= 4 * len(VIEWS), f"only {batches} batch transforms")
    return summary("zones_tint_check")


if __name__ == "__main__":
    sys.exit(main())
