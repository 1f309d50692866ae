#!/usr/bin/env python3
"""The bloated "Props" section the client converts from the generator's map, decoded with struct
and checked against the generator's own records: version 17, each record's position, scale,
flags and extra points as stored, its forward and up vectors as Python computes them from the
stored angle bytes (within 1e-5), the keys and the override as written (the footprint radii and
the path arrays are tools/prop_path_check.py's).

  props_check.py --run [LAUNCHER] test_Engine_Map.exe
"""
import os
import struct
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))

from check_util import check, run_arguments, run_writer, summary  # noqa: E402
import maps  # noqa: E402

TOLERANCE = 1e-5


def f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


class Reader:
    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, fmt):
        values = struct.unpack_from("<" + fmt, self.data, self.at)
        self.at += struct.calcsize("<" + fmt)
        return values

    def sub_chunk(self, tag):
        found, length = self.take("BI")
        check(found == tag, f"sub-chunk tag {found}, expected {tag}")
        return length


def near(a, b):
    return all(abs(x - y) <= TOLERANCE for x, y in zip(a, b))


def decode(data):
    r = Reader(data)
    signature, version = r.take("IB")
    check(signature == maps.PROPS_SIGNATURE, f"signature {signature:#x}")
    check(version == 17, f"version {version}, expected 17 (the generator writes {maps.PROPS_VERSION})")
    length = r.sub_chunk(0)
    end = r.at + length
    count, = r.take("H")
    check(count == len(maps.PROPS), f"{count} records, expected {len(maps.PROPS)}")
    for i, (model, x, y, z, angles, scale, flags, offsets) in enumerate(maps.PROPS[:count]):
        path, *rest = r.take("H3f3f3fffBB")
        position, up, forward = tuple(rest[0:3]), rest[3:6], rest[6:9]
        got_scale, _, got_flags, n = rest[9:13]
        want_forward, want_up = maps.prop_vectors(angles)
        check(path == model, f"record {i}: path {path}, expected {model}")
        check(position == (f32(x), f32(y), f32(z)), f"record {i}: position {position}")
        check(near(forward, want_forward), f"record {i}: forward {forward}, expected {want_forward}")
        check(near(up, want_up), f"record {i}: up {up}, expected {want_up}")
        check(abs(got_scale - maps.dequantise(scale, maps.SCALE_MIN, maps.SCALE_MAX)) <= TOLERANCE,
              f"record {i}: scale {got_scale}")
        check(got_flags == flags and n == len(offsets), f"record {i}: flags {got_flags}, {n} points")
        for k, (dx, dy) in enumerate(offsets[:n]):
            point = r.take("ff")
            check(point == (f32(x + dx), f32(y + dy)), f"record {i}: extra point {k} {point}")
    check(r.at == end, "tag 0 is longer than its records")
    r.at = end
    for tag in (1, 2, 3):
        length = r.sub_chunk(tag)
        r.at += length
    r.sub_chunk(4)
    keys, = r.take("H")
    check([r.take("HH") for _ in range(keys)] == [tuple(k) for k in maps.PROP_KEYS], "keys")
    r.sub_chunk(6)
    zero, overrides = r.take("BH")
    check(zero == 0 and overrides == 1, "override header")
    check(r.take("HH") == (maps.PROP_OVERRIDE, len(maps.PROP_MODELS)), "override")
    check(r.sub_chunk(255) == 0 and r.at == len(data), "end")


def main():
    args = run_arguments(sys.argv, __doc__)
    if not args:
        return 2
    with tempfile.TemporaryDirectory() as folder:
        if check(run_writer(*args, "PropsForPython.*", "OV_PROPS_DIR", folder), "the test program failed"):
            with open(os.path.join(folder, "props.bin"), "rb") as f:
                decode(f.read())
    return summary("props_check")


if __name__ == "__main__":
    sys.exit(main())
