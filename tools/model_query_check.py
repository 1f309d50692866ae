#!/usr/bin/python3
"""Model collision queries against numpy: the catalogue's collision prop, placed with its own axes
and a scale of 2, answers heights at 100 seeded points (a thin ray from 12,000 units above) and
sweeps of seeded segments (thin rays and cones). The expected answers come from ray_check.py's
ray and sampled-sweep model run here on the prop's collision triangles in world space. Heights
must agree to 2e-3 (two float steps of the 12,000-unit depth); a sweep must report the first
collision mesh that may be hit.

  model_query_check.py --run LAUNCHER TEST_EXE
"""
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))
import ray_check  # noqa: E402
from check_util import check, exchange, run_arguments, summary  # noqa: E402
import ids  # noqa: E402
import model_catalogue as C  # noqa: E402
import models  # noqa: E402

SEED = 1150
POINTS = 100
SWEEPS = 60
ABOVE = 12000.0
# Two float steps at 12,000 (each 2^-10): the depth is a float32 that large, however exact the test.
HEIGHT_TOLERANCE = 2e-3


def f32(x):
    return ray_check.f32(x)


def placement(position, forward, up, scale):
    """The placement rows of an instance (as the model interface documents them), in float32."""
    c = np.cross(forward, up)
    s = scale
    rows = np.array([[-s * c[0], s * c[1], -s * c[2], position[0]],
                     [-s * forward[0], s * forward[1], -s * forward[2], position[1]],
                     [-s * up[0], s * up[1], -s * up[2], position[2]]])
    return f32(rows)


def world_meshes(rows):
    out = []
    for indices, positions in C.collision_prop_meshes():
        p = f32(positions)
        out.append((rows[:, :3] @ p.T).T + rows[:, 3])
        out[-1] = (out[-1], np.array(indices))
    return out


def axes(rng):
    """A yaw and a small tilt of the default axes (forward (0, 1, 0), up (0, 0, -1))."""
    yaw, tilt = rng.uniform(0, 2 * np.pi), rng.uniform(-0.2, 0.2)
    forward = np.array([np.sin(yaw), np.cos(yaw), 0.0])
    up = np.array([0.0, 0.0, -1.0])
    side = np.cross(forward, up)
    up = np.cos(tilt) * up + np.sin(tilt) * side
    return f32(forward), f32(up)


def main():
    args = run_arguments(sys.argv, __doc__)
    if not args:
        return 2
    launcher, exe = args
    rng = np.random.default_rng(SEED)
    entry = next(e for e in C.catalogue(ids.Registry()) if e[0] == "collision_prop")
    _, file_id, file_type, desc = entry
    data = models.model_file(file_type, desc)
    position = f32(rng.uniform(-50, 50, size=3))
    forward, up = axes(rng)
    rows = placement(position, forward, up, 2.0)
    meshes = world_meshes(rows)
    lines = [f"model {file_id} {data.hex()}",
             "place " + " ".join(repr(float(x)) for x in [*position, *forward, *up, 2.0])]
    down = np.array([0.0, 0.0, 1.0])
    # Ray depths from 12,000 units above: ray_check's band taken to the tolerance asked here.
    ray_check.RAY_TOLERANCE = HEIGHT_TOLERANCE / ABOVE
    heights = []
    for _ in range(POINTS):
        mesh = int(rng.integers(len(meshes)))
        world, indices = meshes[mesh]
        # Mostly over a seeded point of one of its triangles, some beside the mesh.
        corners = world[indices.reshape(-1, 3)[rng.integers(len(indices) // 3)]]
        a, b = sorted(rng.uniform(0, 1, size=2))
        x, y = (corners[0] * a + corners[1] * (b - a) + corners[2] * (1 - b))[:2]
        if rng.uniform() < 0.15:
            x, y = np.array([x, y]) + rng.choice([-1, 1], size=2) * 25
        point = f32([x, y, 0.0])  # the start then lies exactly 12,000 above
        origin = point - [0, 0, ABOVE]
        low, high = ray_check.expected(world, indices, origin, down, ray_check.RAY, 0.0, np.inf)
        lines.append("height " + " ".join(repr(float(v)) for v in point) + f" {mesh + 1}")
        heights.append((point, mesh, low, high))
    ray_check.RAY_TOLERANCE = 1e-4
    sweeps = []
    for _ in range(SWEEPS):
        start = f32(position + rng.uniform(-20, 20, size=3) + [0, 0, -15])
        target = f32(position + rng.uniform(-15, 15, size=3) * [1, 1, 0.3])
        direction = f32(ray_check.unit(target - start))
        limit = float(np.float32(np.linalg.norm(target - start) * rng.uniform(0.5, 1.5)))
        spread = float(np.float32(rng.choice([0.0, rng.uniform(0.02, 0.1)])))
        volume = ray_check.CONE if spread > 0 else ray_check.RAY
        bands = [ray_check.expected(w, i, start, direction, volume, spread, limit) for w, i in meshes]
        lines.append("sweep " + " ".join(repr(float(v)) for v in [*start, *direction, spread, limit]))
        sweeps.append((limit, bands))
    out = exchange(launcher, exe, "MdlQueryForNumpy.*", "OV_MODEL_QUERY_DIR", "queries", lines)
    if out is None:
        return summary("model queries")
    check(len(out) == POINTS + SWEEPS, f"{len(out)} results for {POINTS + SWEEPS} queries")
    hits = 0
    for (point, mesh, low, high), line in zip(heights, out):
        hit, height = line.split()
        ours = float(height) - (point[2] - ABOVE) if hit == "1" else np.inf
        hits += hit == "1"
        check(low - 1e-6 <= ours <= high + 1e-6,
              f"point {point.tolist()} mesh {mesh + 1}: depth {ours}, expected {low}..{high}")
    contacts = [0] * (len(meshes) + 1)
    for n, ((limit, bands), line) in enumerate(zip(sweeps, out[POINTS:])):
        contact, distance = int(line.split()[0]), float(line.split()[1])
        contacts[contact] += 1
        # Every mesh before the contact may miss, and the contact may hit.
        for k, (low, high) in enumerate(bands[:contact - 1 if contact else len(bands)]):
            check(high >= limit, f"sweep {n}: mesh {k + 1} is hit surely, ours reports {contact}")
        if contact:
            low, high = bands[contact - 1]
            check(low < limit and low - 1e-3 <= distance <= high + 1e-3,
                  f"sweep {n}: contact {contact} at {distance}, expected {low}..{high} below {limit}")
    check(hits >= POINTS // 2, f"only {hits} of {POINTS} points over the prop")
    check(contacts[0] < SWEEPS and sum(contacts[1:]) >= SWEEPS // 4, f"contacts by mesh {contacts}")
    print(f"seed {SEED}: {hits} heights of {POINTS} points, sweep contacts by mesh {contacts}")
    return summary("model queries")


if __name__ == "__main__":
    sys.exit(main())
