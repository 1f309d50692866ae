#!/usr/bin/env python3
"""The prop path data of the bloated "Props" section the client converts from the generator's
map (its models in the test's archive), against the same data computed here from the catalogue's
model descriptions (outline chunk 3002, size records) and the section's bloated records: each
record's footprint radius, and tags 1, 2 and 3 point for point. Placement is done in float32
with numpy, as the client does; rounding to whole units, the dropping of nearly straight points
(closer than 2.0 to the line of their neighbours) and the numbering are done here independently.

  prop_path_check.py --run [LAUNCHER] test_Engine_Map.exe
"""
import math
import os
import struct
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))

from check_util import check, run_arguments, run_writer, summary  # noqa: E402
import ids  # noqa: E402
import maps  # noqa: E402
import model_catalogue  # noqa: E402

F = np.float32
CHAIN_END, STOP, LINKED = 0x02, 0x01, 0x04


def catalogue_models():
    """{file id: (outline points, radius)} from the catalogue's descriptions."""
    out = {}
    for _, file_id, _, desc in model_catalogue.catalogue(ids.Registry()):
        raw = desc.get("raw", {}).get(3002, b"")
        points = []
        if len(raw) >= 8:
            version, count = struct.unpack_from("<II", raw)
            if version == 2 and len(raw) >= 8 + 16 * count:
                points = [struct.unpack_from("<4B3f", raw, 8 + 16 * k) for k in range(count)]
        sizes = (desc.get("animation") or {}).get("sizes") or []
        radius = 0.0
        for kind, values in sizes:
            radius = values[0]
            if kind == 0:
                break
        out[file_id] = (points, float(F(radius)))
    return out


def decode(data):
    """(records [(path, position, forward, scale, radius, flags, extra)], tag 1, tag 2, tag 3)."""
    at = 5
    tag, length = struct.unpack_from("<BI", data, at)
    at += 5
    count, = struct.unpack_from("<H", data, at)
    at += 2
    records = []
    for _ in range(count):
        path, *rest = struct.unpack_from("<H3f3f3fffBB", data, at)
        at += 48
        n = rest[12]
        extra = [struct.unpack_from("<ff", data, at + 8 * k) for k in range(n)]
        at += 8 * n
        records.append((path, rest[0:3], rest[6:9], rest[9], rest[10], rest[11], extra))
    arrays = []
    for tag, size, fmt in ((1, 24, "<3fIIHH"), (2, 2, "<H"), (3, 8, "<ff")):
        found, length = struct.unpack_from("<BI", data, at)
        check(found == tag, f"sub-chunk {found}, expected {tag}")
        n, = struct.unpack_from("<I", data, at + 5)
        arrays.append([struct.unpack_from(fmt, data, at + 9 + size * k) for k in range(n)])
        at += 5 + length
    return records, arrays[0], [a for a, in arrays[1]], arrays[2]


def distance(s, p, q):
    dx, dy, px, py = q[4] - s[4], q[5] - s[5], p[4] - s[4], p[5] - s[5]
    length = math.hypot(dx, dy)
    return math.hypot(px, py) if length == 0 else abs(dx * py - dy * px) / length


def simplify(points):
    out, i = [], 0
    while i < len(points):
        s = points[i]
        out.append(s)
        i += 1
        if s[1] & (STOP | CHAIN_END):
            continue
        while (i + 1 < len(points) and not points[i][1] & CHAIN_END and points[i][:3] == s[:3]
               and distance(s, points[i], points[i + 1]) < 2.0):
            i += 1
    return out


def whole(v):
    """The nearest whole number, halves away from zero."""
    v = float(v)
    return float(F(math.copysign(math.floor(abs(v) + 0.5), v)))


def expected(records, files, models):
    grouped, ungrouped, owners, group_base, link_base, radii = [], [], [], 0, 0, []
    for i, (path, position, forward, scale, _, flags, extra) in enumerate(records):
        points, radius = models.get(files[path], ([], 0.0))
        for k, (x, y) in enumerate(extra):
            ungrouped.append((x, y, 0.0, 0, 2 if k == len(extra) - 1 else 0, 0, 0))
        radii.append(float(F(radius) * F(scale)))
        kept = [] if flags & 1 else simplify(points)
        fx, fy, k = F(forward[0]), F(forward[1]), F(scale)
        px, py, pz = F(position[0]), F(position[1]), F(position[2])
        previous = None
        for group, pflags, link, second, x, y, z in kept:
            x, y, z = F(x), F(y), F(z)
            placed = (whole((x * fy + y * fx) * k + px), whole((fy * y - x * fx) * k + py), float(k * z + pz),
                      group + group_base if group else 0)
            if previous and not previous[1] & CHAIN_END and previous[0] == placed:
                continue
            point_flags = pflags | (LINKED if link else 0)
            record = (*placed[:3], placed[3], point_flags, (link_base + link) & 0xFFFF if link else 0,
                      (second + group_base if second else 0) if link else 0)
            (grouped if group else ungrouped).append(record)
            previous = (placed, pflags)
        links = max((p[2] for p in kept), default=0)
        groups = max((p[0] for p in kept), default=0)
        link_base += links
        if groups:
            owners += [0] * (group_base + groups + 1 - len(owners))
            for g in range(group_base + 1, group_base + groups + 1):
                owners[g] = i
            group_base += groups
    pairs = []
    for n, p in enumerate(ungrouped[:-1]):
        if p[4] & LINKED:
            pairs += [(p[0], p[1]), (ungrouped[n + 1][0], ungrouped[n + 1][1])]
    return radii, ungrouped + grouped, owners, pairs


def compare(data, models, files):
    records, points, owners, pairs = decode(data)
    radii, want_points, want_owners, want_pairs = expected(records, files, models)
    check(len(want_points) > 20 and any(p[3] for p in want_points) and want_pairs,
          "the generated map's path data has grouped points and pairs")
    for i, (record, radius) in enumerate(zip(records, radii)):
        check(record[4] == radius, f"record {i}: footprint radius {record[4]}, expected {radius}")
    check(len(points) == len(want_points), f"{len(points)} path points, expected {len(want_points)}")
    for n, (got, want) in enumerate(zip(points, want_points)):
        check(tuple(got) == tuple(want), f"path point {n}: {got}, expected {want}")
    check(owners == want_owners, f"owners {owners}, expected {want_owners}")
    check([tuple(p) for p in pairs] == want_pairs, f"pairs {pairs}, expected {want_pairs}")


def main():
    args = run_arguments(sys.argv, __doc__)
    if not args:
        return 2
    files = maps.props_section(model_ids(), 0)[1]
    with tempfile.TemporaryDirectory() as folder:
        if check(run_writer(*args, "PropsForPython.*", "OV_PROPS_DIR", folder), "the test program failed"):
            with open(os.path.join(folder, "props.bin"), "rb") as f:
                compare(f.read(), catalogue_models(), files)
    return summary("prop_path_check")


def model_ids():
    return {name: file_id for name, file_id, _, _ in model_catalogue.catalogue(ids.Registry())}


if __name__ == "__main__":
    sys.exit(main())
