#!/usr/bin/python3
"""The VisData section's raised tops, decoded here from the section's layout, against the height
bounds of the C++ visibility grids.

  visdata_check.py --run [LAUNCHER] test_Engine_Map.exe

The test program (VisDataForPython.*) opens the generator's map as the program does, updates the
visibility low over its centre and writes the stored map it opened, the grid origin, the
section's bias and two height grids of that camera: with the section, and of the terrain alone
with the same bias. Decoded here: the header ("VISD", version 0, bias, data size), the offset
table of ceil(width / 3072) x ceil(height / 3072) blocks (0xFFFFFFFF: none), and each record's
base, step and run code: a byte v gives its cell v x step + base (0: unchanged); a byte equal to
the one before it is followed by a count e, and that cell and the next e take the value; a run
forgets the byte before it; 256 cells. Every cell of a block with a record must have the top
min(terrain top, value) where its byte is not 0, every other top and every bottom the terrain's.
"""
import os
import struct
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))
from check_util import check, run_arguments, run_writer, summary  # noqa: E402
from formats import chunks  # noqa: E402

N = 400
VISDATA_STORED = 20 | 1 << 28
PARAMS_STORED = 12 | 1 << 28


def decode(record):
    """The 256 cell bytes of a block record (after base and step), or None when it is malformed."""
    cells, at, previous = [], 0, None
    while len(cells) < 256:
        if at >= len(record):
            return None
        v = record[at]
        at += 1
        if v != previous:
            cells.append(v)
            previous = v
            continue
        if at >= len(record):
            return None
        e = record[at]
        at += 1
        cells.extend([v] * (e + 1))
        previous = None
    return cells if len(cells) == 256 else None


def raised(section, rect):
    """{(block column, row): (256 x (byte, value))} of the section's records, and its bias."""
    signature, version, bias, size = struct.unpack_from("<4sIfI", section, 0)
    check(signature == b"VISD" and version == 0 and size == len(section) - 16, "the section's header")
    block = section[16:16 + size]
    columns = int(np.ceil((rect[2] - rect[0]) / 3072.0))
    rows = int(np.ceil((rect[3] - rect[1]) / 3072.0))
    table = struct.unpack_from("<%dI" % (columns * rows), block, 0)
    blocks = {}
    for k, offset in enumerate(table):
        if offset == 0xFFFFFFFF:
            continue
        base, step = struct.unpack_from("<ff", block, offset)
        cells = decode(block[offset + 8:])
        check(cells is not None, f"block {k}: a whole record")
        if cells:
            blocks[(k % columns, k // columns)] = [(v, np.float32(np.float32(v) * np.float32(step) + np.float32(base)))
                                                   for v in cells]
    return blocks, bias


def run(launcher, exe):
    with tempfile.TemporaryDirectory() as tmp:
        if not check(run_writer(launcher, exe, "VisDataForPython.*", "OV_TRN_DIR", tmp), "the test program failed"):
            return
        stored = open(os.path.join(tmp, "map.dat"), "rb").read()
        data = open(os.path.join(tmp, "heights.out"), "rb").read()
    _, found = chunks.read(stored)
    rect = struct.unpack_from("<4f", found[PARAMS_STORED], 5)
    blocks, bias = raised(found[VISDATA_STORED], rect)
    origin_column, origin_row, used_bias = struct.unpack_from("<iif", data, 0)
    grids = np.frombuffer(data[12:], dtype="<f4").reshape(2, N, N, 2)
    with_data, terrain = grids[0], grids[1]
    check(used_bias == np.float32(bias), "the grids used the section's bias")
    check(np.array_equal(with_data[:, :, 1], terrain[:, :, 1]), "the bottoms are the terrain's")
    want = terrain[:, :, 0].copy()
    changed = 0
    for (bc, br), cells in blocks.items():
        # Block (bc, br)'s 16 x 16 cells in the grid: 32 base cells a block, two a grid cell.
        c0, r0 = (32 * bc - origin_column) // 2, (32 * br - origin_row) // 2
        if not (0 <= c0 and c0 + 16 <= N and 0 <= r0 and r0 + 16 <= N):
            continue
        for k, (v, value) in enumerate(cells):
            r, c = r0 + k // 16, c0 + k % 16
            if v:
                want[r, c] = min(want[r, c], value)
                changed += want[r, c] != terrain[r, c, 0]
    diff = np.argwhere(want != with_data[:, :, 0])
    check(len(diff) == 0, f"the tops differ in {len(diff)} cells {diff[:4].tolist()}")
    print(f"visdata_check: {len(blocks)} blocks with records, {changed} tops raised")
    check(len(blocks) == 2 and changed > 0, "the generated map's two blocks raise tops")


def main():
    arguments = run_arguments(sys.argv, __doc__)
    if arguments is None:
        return 2
    run(*arguments)
    return summary("visdata_check")


if __name__ == "__main__":
    sys.exit(main())
