#!/usr/bin/env python3
"""The far chunks' blended colour textures against an independent numpy model.

  terrain_far.py --run [LAUNCHER] TEST_EXE

The generator writes the map (tools/content/terrain.py); the test program imports it over the
generated texture files in an archive of its own and, for every chunk and texture level L = 0-3,
runs a texture task's phases 3 and 4 (TrnTexFarForPython), writing the count of blend steps and
every mip level of the DXT1 image, and the bloated texture files its list load wrote back.

The model reads each bloated file's variation atlas (chunk 1, a DDS of 128 x 128 DXT3 with four
levels, tile-major) as tools/terrain_texture.py does and replays the generator's texture indices,
blend bits and order table. Per cell, with a minimal-standard generator of its own seeded by
y ^ x << 16 at the start of each level: corners sorted by their order values with the exchange
network (0,1) (0,2) (0,3) (1,2) (1,3) (2,3); the base is the lowest position's layer at tile
12, 2, 5 or 8 by rotation (the blend code, else the drawn value's low two bits); the following
positions with another priority form runs whose layers take the tile of their corner mask (two at
most). Blocks: an opaque overlay 2, an opaque overlay 1 under a clear overlay 2, or two clear
overlays copy that colour half; otherwise the 5-6-5 texels of the top opaque source take each
non-clear overlay at a8 = 17 nibble: ((a8 new + (255 - a8) old) 258) >> 16, and are re-encoded:
key 5 g + 3 r + b, end points the first lowest and last highest key, the larger colour c0,
positions rounding 3 (key - min) / (max - min) (exactly below a range of 7) in palette order. Mip
levels from 4 - L on average the 2 x 2 texel groups of the 2 x 2 blocks above. Everything must
match byte for byte; L = 3 blends in one step and its image has levels 1-7 from the mip step.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))

from check_util import check, run_arguments, run_writer, summary  # noqa: E402
from terrain_texture import chunks_of  # noqa: E402

CELL = 96.0
FAR_SIDE = 1024
BASE_TILES = (12, 2, 5, 8)
ROWS_PER_STEP = (1, 4, 16, 32)
MINSTD_DEFAULT = 123459876


class MinStd:
    """The base library's Park-Miller sequence: a negative value folds back by adding 2^31."""

    def __init__(self, seed):
        self.state = seed or MINSTD_DEFAULT

    def next(self):
        s = self.state
        t = (48271 * s - (s // 44488) * 0x7FFFFFFF) & 0xFFFFFFFF
        if t & 0x80000000:
            t = (t + 0x80000000) & 0xFFFFFFFF
        self.state = t or 0x075BD924
        return self.state


def generated_map(terrain):
    """(texture index grid of (H + 1) x (W + 1) vertices, blend codes H x W, order table)."""
    from rng import Rng
    rng = Rng("terrain")
    _, tiles, _ = terrain.make_heights(rng)
    blend = bytes(rng.below(256) for _ in range(terrain.WIDTH * terrain.HEIGHT // 4))
    order = rng.shuffle(list(range(terrain.TEXTURES)))
    w, h = terrain.WIDTH, terrain.HEIGHT
    index = np.zeros((h + 1, w + 1), np.int64)
    for y in range(h + 1):
        for x in range(w + 1):
            v = terrain.sample(tiles, min(x, w - 1), min(y, h - 1))
            index[y, x] = min(terrain.TEXTURES - 1, max(0, int(v + 600) // 300))
    # The blend bytes come in tiles of 32 rows of 8 bytes; cell x of a row in bits 2 (x mod 4).
    codes = np.zeros((h, w), np.int64)
    at = 0
    for ty in range(h // 32):
        for tx in range(w // 32):
            for r in range(32):
                for b in range(8):
                    for k in range(4):
                        codes[ty * 32 + r, tx * 32 + 4 * b + k] = blend[at] >> (2 * k) & 3
                    at += 1
    return index, codes, order, zlib.crc32(blend)


def variation_levels(bloated):
    """Per level k: the 16 tiles' blocks, shape (16, (8 >> k) ** 2, 16)."""
    offset = struct.unpack_from("<I", bloated, len(bloated) - 12)[0]
    _, chunks = chunks_of(bloated[offset:-12])
    dds = chunks[1]
    check(dds[:4] == b"DDS " and dds[84:88] == b"DXT3", "a variation atlas is a DXT3 DDS file")
    payload, levels, at = dds[128:], [], 0
    for k in range(4):
        n = (32 >> k) ** 2
        blocks = np.frombuffer(payload[at:at + 16 * n], np.uint8).reshape(16, n // 16, 16)
        levels.append(blocks)
        at += 16 * n
    return levels


def cell_layers(types, order):
    """(base layer, [(layer, corner mask)] of the runs above it) of one cell."""
    values = [order[t] for t in types]
    corners = [0, 1, 2, 3]
    for a, b in ((0, 1), (0, 2), (0, 3), (1, 2), (1, 3), (2, 3)):
        if values[a] > values[b]:
            values[a], values[b] = values[b], values[a]
            corners[a], corners[b] = corners[b], corners[a]
    layers = [types[c] for c in corners]
    runs, i = [], 1
    while i < 4 and values[i] == values[0]:
        i += 1
    while i < 4:
        first, mask = i, 0
        while i < 4 and values[i] == values[first]:
            mask |= 1 << corners[i]
            i += 1
        runs.append((layers[first], mask))
    return layers[0], runs


def decode(colour):
    """(N, 8) colour halves to (N, 16, 3) 5-6-5 texels, four-colour palettes."""
    c = colour[:, 0:4].astype(np.int64)
    ends = np.stack([c[:, 0] | c[:, 1] << 8, c[:, 2] | c[:, 3] << 8], axis=1)
    e = np.stack([ends >> 11, ends >> 5 & 63, ends & 31], axis=2)  # (N, 2, 3)
    palette = np.stack([e[:, 0], e[:, 1], (2 * e[:, 0] + e[:, 1] + 1) // 3, (e[:, 0] + 2 * e[:, 1] + 1) // 3],
                       axis=1)
    bits = colour[:, 4:8].astype(np.int64)
    word = bits[:, 0] | bits[:, 1] << 8 | bits[:, 2] << 16 | bits[:, 3] << 24
    idx = (word[:, None] >> (2 * np.arange(16))) & 3
    return np.take_along_axis(palette, idx[:, :, None].repeat(3, axis=2), axis=1)


def encode(texels):
    """(N, 16, 3) 5-6-5 texels to (N, 8) DXT1 blocks."""
    n = texels.shape[0]
    keys = 5 * texels[:, :, 1] + 3 * texels[:, :, 0] + texels[:, :, 2]
    tagged = keys * 16 + np.arange(16)
    lo_t, hi_t = tagged.min(axis=1) & 15, tagged.max(axis=1) & 15
    rows = np.arange(n)
    colour = texels[:, :, 0] << 11 | texels[:, :, 1] << 5 | texels[:, :, 2]
    c_min, c_max = colour[rows, lo_t], colour[rows, hi_t]
    k_min, k_max = keys[rows, lo_t], keys[rows, hi_t]
    span = (k_max - k_min)[:, None]
    d = keys - k_min[:, None]
    exact = np.where(span > 0, (6 * d + span) // np.maximum(2 * span, 1), 0)
    m = 0x30000 // np.maximum(span, 1)
    fixed = ((d + 0x8000 // m) * m) >> 16
    pos = np.where(span < 7, exact, fixed)
    max_first = c_max > c_min
    index = np.where(max_first[:, None], np.array([1, 3, 2, 0])[pos], np.array([0, 2, 3, 1])[pos])
    c0 = np.where(max_first, c_max, c_min)
    c1 = np.where(max_first, c_min, c_max)
    word = (index << (2 * np.arange(16))).sum(axis=1)
    out = np.zeros((n, 8), np.uint8)
    for b, v in enumerate((c0, c0 >> 8, c1, c1 >> 8, word, word >> 8, word >> 16, word >> 24)):
        out[:, b] = v & 255
    return out


def composite(base, over1, over2):
    """(N, 16) DXT3 blocks of the three sources to (N, 8) DXT1 blocks."""
    opaque1, clear1 = (over1[:, :8] == 255).all(1), (over1[:, :8] == 0).all(1)
    opaque2, clear2 = (over2[:, :8] == 255).all(1), (over2[:, :8] == 0).all(1)
    start = np.where(opaque1[:, None], over1, base)
    texels = decode(start[:, 8:])
    for layer, skip in ((over1, opaque1 | clear1), (over2, clear2)):
        nibbles = np.stack([layer[:, :8] & 15, layer[:, :8] >> 4], axis=2).reshape(-1, 16).astype(np.int64)
        a8 = (nibbles * 17)[:, :, None]
        laid = ((a8 * decode(layer[:, 8:]) + (255 - a8) * texels) * 258) >> 16
        texels = np.where(skip[:, None, None], texels, laid)
    out = encode(texels)
    for whole, source in ((clear1 & clear2, base), (opaque1 & clear2, over1), (opaque2, over2)):
        out[whole] = source[whole, 8:]
    return out


def chunk_cells(index, codes, order, cx, cy):
    """Per cell of the chunk, row by row: (rotation, base layer, [(layer, mask)])."""
    rand = MinStd((cy ^ cx << 16) & 0xFFFFFFFF)
    cells = []
    for r in range(32):
        for x in range(32):
            gx, gy = cx * 32 + x, cy * 32 + r
            types = [index[gy, gx], index[gy, gx + 1], index[gy + 1, gx], index[gy + 1, gx + 1]]
            base, runs = cell_layers(types, order)
            drawn = rand.next()
            code = codes[gy, gx]
            cells.append((code if code else drawn & 3, base, runs[:2]))
    return cells


def blend_level(cells, textures, d):
    """Image level of d: (32 (8 >> d)) ** 2 blocks of 8 bytes, row by row."""
    side = 8 >> d
    clear = np.zeros((side * side, 16), np.uint8)

    def tile(layer, t):
        return textures[layer][d][t]

    base = np.concatenate([tile(b, BASE_TILES[rot]) for rot, b, _ in cells])
    over = [np.concatenate([tile(*runs[k]) if len(runs) > k else clear for _, _, runs in cells]) for k in (0, 1)]
    out = composite(base, over[0], over[1])
    return out.reshape(32, 32, side, side, 8).transpose(0, 2, 1, 3, 4).reshape(-1)


def mip_level(above, blocks_above):
    """The next level from the 2 x 2 texel groups of the 2 x 2 blocks above it."""
    blocks = max(blocks_above // 2, 1)
    texels = decode(above.reshape(-1, 8)).reshape(blocks_above, blocks_above, 4, 4, 3)
    avg = (texels[:, :, 0::2, 0::2] + texels[:, :, 0::2, 1::2] + texels[:, :, 1::2, 0::2] +
           texels[:, :, 1::2, 1::2]) >> 2  # (B, B, 2, 2, 3)
    # A level of one block above takes that block for all four.
    sy = np.minimum(np.arange(2 * blocks), blocks_above - 1)
    quads = avg[sy][:, sy]  # (2b, 2b, 2, 2, 3)
    out = quads.reshape(blocks, 2, blocks, 2, 2, 2, 3).transpose(0, 2, 1, 4, 3, 5, 6).reshape(-1, 16, 3)
    return encode(out).reshape(-1)


def model_image(cells, textures, level):
    side = FAR_SIDE >> level
    levels = [blend_level(cells, textures, d) for d in range(level, 4)]
    m, blocks = len(levels), side // 4 >> (len(levels) - 1)
    while side >> m:
        levels.append(mip_level(levels[-1], blocks))
        blocks = max(blocks // 2, 1)
        m += 1
    return levels


def compare(folder, terrain):
    index, codes, order, crc = generated_map(terrain)
    import json
    facts = json.load(open(os.path.join(folder, "gen", "terrain", "map.json")))
    check(crc == facts["blend_crc"] and order == facts["texture_order"], "the replayed blend bits and order table")
    raw = open(os.path.join(folder, "textures.out"), "rb").read()
    textures, at = [], 0
    while at < len(raw):
        (size,) = struct.unpack_from("<I", raw, at)
        textures.append(variation_levels(raw[at + 4:at + 4 + size]))
        at += 4 + size
    check(len(textures) == terrain.TEXTURES, f"{len(textures)} texture files")
    far = open(os.path.join(folder, "far.out"), "rb").read()
    at, single, uniform = 0, 0, 0
    steps_wanted = {L: sum(32 // ROWS_PER_STEP[d] for d in range(L, 4)) for L in range(4)}
    for cy in range(terrain.HEIGHT // 32):
        for cx in range(terrain.WIDTH // 32):
            cells = chunk_cells(index, codes, order, cx, cy)
            single += sum(not runs for _, _, runs in cells)
            for level in range(4):
                (steps,) = struct.unpack_from("<I", far, at)
                at += 4
                check(steps == steps_wanted[level], f"chunk ({cx}, {cy}) level {level}: {steps} blend steps")
                for m, want in enumerate(model_image(cells, textures, level)):
                    got = np.frombuffer(far[at:at + want.size], np.uint8)
                    at += want.size
                    blocks = got.reshape(-1, 8)
                    uniform += int(((blocks[:, 0:2] == blocks[:, 2:4]).all(1) & (blocks[:, 4:] == 0).all(1)).sum())
                    bad = np.nonzero((blocks != want.reshape(-1, 8)).any(1))[0]
                    if not check(bad.size == 0, f"chunk ({cx}, {cy}) level {level} mip {m}: {bad.size} blocks differ, "
                                 f"first {bad[:4].tolist()}"):
                        return
    check(at == len(far), "far.out has bytes left over")
    check(single > 0 and uniform > 0, f"{single} cells of one layer, {uniform} uniform blocks")
    print(f"terrain_far: {terrain.WIDTH // 32 * terrain.HEIGHT // 32} chunks x 4 levels alike; {single} one-layer "
          f"cells, {uniform} uniform blocks")


def run(launcher, exe):
    with tempfile.TemporaryDirectory() as tmp:
        gen = os.path.join(tmp, "gen")
        subprocess.run([sys.executable, "-B", os.path.join(HERE, "content", "terrain.py"), "--out", gen], check=True)
        import terrain
        for name in ("map.trn", "map.names"):
            os.link(os.path.join(gen, "terrain", name), os.path.join(tmp, name))
        shutil.copytree(os.path.join(gen, "terrain", "textures"), os.path.join(tmp, "terrain", "textures"))
        with open(os.path.join(tmp, "rect.bin"), "wb") as f:
            f.write(struct.pack("<4f", 0.0, 0.0, terrain.WIDTH * CELL, terrain.HEIGHT * CELL))
        if not check(run_writer(launcher, exe, "TrnTexFarForPython.DISABLED_Chunks", "OV_TRN_DIR", tmp),
                     "the test program failed on the far textures"):
            return
        compare(tmp, terrain)


def main():
    arguments = run_arguments(sys.argv, __doc__)
    if arguments is None:
        return 2
    run(*arguments)
    return summary("terrain_far")


if __name__ == "__main__":
    sys.exit(main())
