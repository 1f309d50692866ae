#!/usr/bin/python3
"""The program's bloat of terrain texture files checked independently (Pillow, numpy, qtex.py).

  terrain_texture.py --run LAUNCHER PROGRAM

Inputs made by standard tools: PNGs drawn by ImageMagick compressed to 256 x 256 DXT3 DDS files by
nvcompress -bc2 -nomips, and the generator's QTTX files (tools/content/terrain_textures.py). The
program (TrnTexFiles tests, OV_TRN_DIR names the folder) bloats each input into
out/<name>.bloated; this script then reads every bloated file on its own:

- the trailer (offset, zero, "XTTQ") and a chunk container of type 7 holding exactly chunks 1 and 2;
- part 1 read back by tools/qtex.py: QTTX DXT3 256 x 256 with nine levels, level 0 equal to the
  input's blocks (a DDS input's gutter blocks as QTTX rebuilds them);
- chunk 1, a DDS of DXT3 128 x 128 with four levels, decoded by Pillow, its tile-major order undone,
  each 32 x 32 tile against the composite that the source table names of the level-2 quadrants of
  part 1 and of their 180-degree turns, decoded by Pillow and blended by alpha: a tile with one
  source within 8 per channel and its plain or turned blocks byte for byte; a blended tile, whose
  blend the bloat encodes into DXT3 blocks again, within 4 on average, 12 in each block's mean
  colour, and (when the sources differ) nearer the blend than its first source alone; levels 1-3 of
  a tile copied from a plain quadrant are that quadrant's blocks at levels 3-5 of part 1;
- chunk 2, the colour of the 1 x 1 level's first pixel rounded to RGB 565, exactly.

The generator's first file is also packed into an archive by tools/archive.py, where the program
rewrites it once (TrnTexFiles.Archive).
"""
import io
import os
import struct
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))

import archive  # noqa: E402
from check_util import check, summary, windows_path  # noqa: E402
import qtex  # noqa: E402
import terrain  # noqa: E402
import terrain_textures  # noqa: E402
import ids  # noqa: E402

MAGIC = 0x51545458
RIFF_MAGIC = 0x77766B7A
TOLERANCE = 8
BLOCK_TOLERANCE = 12
# Per tile (row-major): (first, second) quadrant as (x, y, turned); None: no second.
SOURCES = [
    ((0, 0, 1), (0, 0, 0)), ((1, 1, 1), None), ((1, 0, 0), None), ((0, 0, 1), None),
    ((1, 0, 1), None), ((0, 1, 0), None), ((1, 0, 1), (1, 0, 0)), ((0, 1, 0), (1, 0, 0)),
    ((1, 1, 0), None), ((1, 1, 1), (1, 1, 0)), ((0, 1, 1), None), ((0, 0, 1), (1, 1, 0)),
    ((0, 0, 0), None), ((0, 0, 0), (1, 1, 1)), ((0, 0, 0), (1, 0, 0)), ((0, 1, 1), (0, 1, 0)),
]
PNGS = [
    ("plasma", ["-seed", "5", "-size", "256x256", "plasma:tan-olivedrab", "(", "-size", "256x256", "gradient:", ")",
                "-alpha", "off", "-compose", "CopyOpacity", "-composite"]),
    ("radial", ["-size", "256x256", "radial-gradient:gold-firebrick", "(", "-seed", "9", "-size", "256x256",
                "plasma:", "-colorspace", "gray", ")", "-alpha", "off", "-compose", "CopyOpacity", "-composite"]),
    ("stripes", ["-size", "256x256", "gradient:steelblue-khaki", "-swirl", "120", "(", "-size", "256x256",
                 "pattern:checkerboard", "-blur", "0x3", "-colorspace", "gray", ")", "-alpha", "off",
                 "-compose", "CopyOpacity", "-composite"]),
]


# ---------------------------------------------------------------- DXT3 blocks and DDS files

def dds_file(block_bytes, side, levels=1, fourcc=b"DXT3"):
    """A DDS file around raw block bytes (DXT3 unless named)."""
    flags = 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000 | (0x20000 if levels > 1 else 0)
    header = struct.pack("<4sIIIIIII44s", b"DDS ", 124, flags, side, side, side * side, 0, levels, bytes(44))
    header += struct.pack("<II4sIIIII", 32, 0x4, fourcc, 0, 0, 0, 0, 0)
    header += struct.pack("<IIIII", 0x1000 | (0x400008 if levels > 1 else 0), 0, 0, 0, 0)
    return header + block_bytes


def decode(block_bytes, side):
    """RGBA pixels of raw DXT3 blocks, decoded by Pillow."""
    return np.asarray(Image.open(io.BytesIO(dds_file(block_bytes, side))).convert("RGBA"), dtype=np.int32)


def words_to_bytes(blocks):
    return b"".join(struct.pack("<4I", *b) for b in blocks)


def bytes_to_words(raw):
    return [list(struct.unpack_from("<4I", raw, i)) for i in range(0, len(raw), 16)]


def to565(rgb):
    r, g, b = rgb
    return (r - r // 32 + 4) // 8 << 11 | (g - g // 64 + 2) // 4 << 5 | (b - b // 32 + 4) // 8


def expand565(c):
    r, g, b = c >> 11, c >> 5 & 63, c & 31
    return (r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2)


def first_pixel_colour(block):
    """The 565 colour of a block's pixel 0: its palette entry with rounded interpolation."""
    e0, e1 = expand565(block[2] & 0xFFFF), expand565(block[2] >> 16)
    k = block[3] & 3
    entry = [e0, e1, tuple((2 * a + b + 1) // 3 for a, b in zip(e0, e1)),
             tuple((a + 2 * b + 1) // 3 for a, b in zip(e0, e1))][k]
    return to565(entry)


# ---------------------------------------------------------------- reading a bloated file

class SolidBlocks:
    """qtex.py's hook for solid-colour passes: such blocks keep only their colour."""

    def __init__(self):
        self.colours = {}  # (level, block) -> 0xRRGGBB

    def __call__(self, level, block, rgb):
        self.colours[(level, block)] = rgb
        c = to565((rgb >> 16, rgb >> 8 & 255, rgb & 255))
        return c | c << 16, 0


def chunks_of(container):
    if len(container) < 5 or struct.unpack_from("<I", container)[0] != RIFF_MAGIC:
        return None, None
    out, at = {}, 5
    while at + 8 <= len(container):
        ident, size = struct.unpack_from("<II", container, at)
        if at + 8 + size > len(container):
            return container[4], None
        out[ident] = container[at + 8: at + 8 + size]
        at += 8 + size
    return container[4], out if at == len(container) else None


def input_level0(data):
    if data[:4] == b"QTTX":
        return qtex.decode_container(data)[3][0]
    blocks = bytes_to_words(data[128:128 + 65536])
    qtex.mirror(blocks)  # the gutters as a QTTX container rebuilds them
    return blocks


def untile(tiled):
    """Level-0 blocks of the atlas in row order from their tile-major order."""
    blocks = [None] * 1024
    for i, block in enumerate(tiled):
        tile, r, c = i // 64, i % 64 // 8, i % 8
        blocks[(tile // 4 * 8 + r) * 32 + tile % 4 * 8 + c] = block
    return blocks


def turned(block):
    """A DXT3 block turned by 180 degrees: pixel p becomes pixel 15 - p."""
    a = block[0] | block[1] << 32
    a = sum((a >> (4 * p) & 15) << (4 * (15 - p)) for p in range(16))
    ix = sum((block[3] >> (2 * p) & 3) << (2 * (15 - p)) for p in range(16))
    return [a & 0xFFFFFFFF, a >> 32, block[2], ix]


def quadrant_blocks(level2, x, y, turn):
    """The 8 x 8 blocks of quadrant (x, y) of the 16 x 16-block level 2, row by row, maybe turned."""
    rows = [[level2[(8 * y + r) * 16 + 8 * x + c] for c in range(8)] for r in range(8)]
    if turn:
        rows = [[turned(b) for b in reversed(row)] for row in reversed(rows)]
    return [b for row in rows for b in row]


def check_lower_levels(name, atlas, levels, solid, tile, x, y):
    """Levels 1-3 of a tile copied from a plain quadrant: its blocks, one after another in the
    tile-major order, are those of the quadrant at levels 3-5 of part 1."""
    at = 128 + 16384
    for k in (1, 2, 3):
        side, row = 8 >> k, 16 >> k  # tile side and source row, in blocks
        level = levels[2 + k]
        source = [(side * y + r) * row + side * x + c for r in range(side) for c in range(side)]
        blocks = bytes_to_words(atlas[at:at + 16 * 16 * side * side])
        got = blocks[tile * side * side:(tile + 1) * side * side]
        if not any((2 + k, b) in solid.colours for b in source):
            check(got == [level[b] for b in source], f"{name}: tile {tile} at level {k} is not its quadrant's")
        at += 16 * 16 * side * side


def check_bloated(name, data, bloated):
    if not check(len(bloated) > 12, f"{name}: {len(bloated)} bytes"):
        return
    offset, zero, magic = struct.unpack_from("<III", bloated, len(bloated) - 12)
    if not check(magic == MAGIC and zero == 0 and bloated[-4:] == b"XTTQ" and 0 < offset < len(bloated) - 12,
                 f"{name}: trailer {offset} {zero} {magic:#x}"):
        return
    kind, chunks = chunks_of(bloated[offset:-12])
    if not check(kind == 7 and chunks is not None and sorted(chunks) == [1, 2],
                 f"{name}: container type {kind}, chunks {sorted(chunks or {})}"):
        return

    solid = SolidBlocks()
    part1 = bloated[:offset]
    fourcc, w, h, levels = qtex.decode_container(part1, solid)
    sizes, at = [], 12
    while at + 8 <= len(part1):
        sizes.append(struct.unpack_from("<I", part1, at)[0])
        at += sizes[-1]
    check(at == len(part1) and part1[:4] == b"QTTX" and (fourcc, w, h, len(levels)) == ("DXT3", 256, 256, 9),
          f"{name}: part 1 is {part1[:4]} {fourcc} {w} x {h} with {len(levels)} levels, ends at {at} of {offset}")
    if len(levels) != 9:
        return
    # A block the solid-colour pass took (or a gutter mirrored from one) keeps only its colour.
    expected = input_level0(data)
    got_pixels, want_pixels = decode(words_to_bytes(levels[0]), 256), decode(words_to_bytes(expected), 256)
    mismatches = []
    for b in range(4096):
        if levels[0][b] == expected[b]:
            continue
        r, c = divmod(b, 64)
        source = (r ^ 3 if qtex.is_gutter(r) else r) * 64 + (c ^ 3 if qtex.is_gutter(c) else c)
        rgb = solid.colours.get((0, b), solid.colours.get((0, source)))
        y, x = 4 * r, 4 * c
        want = want_pixels[y:y + 4, x:x + 4]
        if rgb is None or not (np.abs(want[:, :, :3] - [rgb >> 16, rgb >> 8 & 255, rgb & 255]).max() <= 1
                               and (got_pixels[y:y + 4, x:x + 4, 3] == want[:, :, 3]).all()):
            mismatches.append(b)
    check(not mismatches, f"{name}: level 0 differs from the input in blocks {mismatches[:8]}")

    atlas = chunks[1]
    check(atlas[:4] == b"DDS " and struct.unpack_from("<III", atlas, 8)[1:] == (128, 128)
          and struct.unpack_from("<I", atlas, 28)[0] == 4 and atlas[84:88] == b"DXT3"
          and len(atlas) == 128 + 16384 + 4096 + 1024 + 256,
          f"{name}: chunk 1 is not a 4-level 128 x 128 DXT3 DDS ({len(atlas)} bytes)")
    pixels = np.asarray(Image.open(io.BytesIO(atlas)).convert("RGBA"), dtype=np.int32)
    tiled = bytes_to_words(atlas[128:128 + 16384])
    # Pillow decoded the tile-major blocks as rows: move each 4 x 4 block home.
    unscrambled = np.zeros_like(pixels)
    for i in range(1024):
        tile, r, c = i // 64, i % 64 // 8, i % 8
        sy, sx = i // 32 * 4, i % 32 * 4
        dy, dx = (tile // 4 * 8 + r) * 4, (tile % 4 * 8 + c) * 4
        unscrambled[dy:dy + 4, dx:dx + 4] = pixels[sy:sy + 4, sx:sx + 4]
    rows = untile(tiled)
    level2 = levels[2]
    a_pixels = decode(words_to_bytes(level2), 64)
    level2_solid = {b for (n, b) in solid.colours if n == 2}

    def quadrant(x, y, turn):
        q = a_pixels[32 * y:32 * y + 32, 32 * x:32 * x + 32]
        return q[::-1, ::-1] if turn else q

    worst = 0
    for t, (first, second) in enumerate(SOURCES):
        ty, tx = t // 4, t % 4
        got = unscrambled[32 * ty:32 * ty + 32, 32 * tx:32 * tx + 32]
        want = quadrant(*first).astype(np.float64)
        if second is not None:
            s = quadrant(*second).astype(np.float64)
            alpha = s[:, :, 3:4] / 255.0
            want[:, :, :3] = s[:, :, :3] * alpha + want[:, :, :3] * (1 - alpha)
        if second is None:
            diff = np.abs(got - want).max()
            check(diff <= TOLERANCE, f"{name}: tile {t} differs by {diff} from its source")
        else:
            # The blend is encoded into DXT3 blocks again: single pixels move further than the
            # tolerance, the tile and each block's mean colour do not.
            d = np.abs(got[:, :, :3] - want[:, :, :3])
            blocks = np.abs(got[:, :, :3].reshape(8, 4, 8, 4, 3).mean(axis=(1, 3)) -
                            want[:, :, :3].reshape(8, 4, 8, 4, 3).mean(axis=(1, 3))).max()
            plain = np.abs(got[:, :, :3] - quadrant(*first)[:, :, :3]).mean()
            diff = d.mean()
            apart = plain <= TOLERANCE or diff < plain / 2
            check(diff <= TOLERANCE / 2 and blocks <= BLOCK_TOLERANCE and apart,
                  f"{name}: blended tile {t} differs by {diff:.2f} on average, {blocks:.2f} in a block's "
                  f"mean, {plain:.2f} from its first source alone")
        worst = max(worst, float(diff))
        if second is None:
            x, y, turn = first
            source_solid = any((8 * y + r) * 16 + 8 * x + c in level2_solid for r in range(8) for c in range(8))
            tile_blocks = [rows[(ty * 8 + r) * 32 + tx * 8 + c] for r in range(8) for c in range(8)]
            check(source_solid or tile_blocks == quadrant_blocks(level2, x, y, turn),
                  f"{name}: tile {t}'s blocks are not its source's")
            if not turn:
                check_lower_levels(name, atlas, levels, solid, t, x, y)

    colour = chunks[2]
    last = levels[8][0]
    if (8, 0) in solid.colours:
        rgb = solid.colours[(8, 0)]
        want = to565((rgb >> 16, rgb >> 8 & 255, rgb & 255))
    else:
        want = first_pixel_colour(last)
    check(len(colour) == 2 and struct.unpack("<H", colour)[0] == want,
          f"{name}: colour {colour.hex()}, the 1 x 1 level's is {want:#06x}")
    return worst


# ---------------------------------------------------------------- inputs and the run

def make_inputs(folder):
    """{name: bytes} of the inputs, written into folder/in."""
    inputs = {}
    os.makedirs(os.path.join(folder, "in"))
    for name, args in PNGS:
        png = os.path.join(folder, f"{name}.png")
        dds = os.path.join(folder, "in", f"{name}.dds")
        subprocess.run(["convert"] + args + ["png32:" + png], check=True)
        subprocess.run(["nvcompress", "-bc2", "-nomips", png, dds], check=True, capture_output=True)
        inputs[f"{name}.dds"] = open(dds, "rb").read()
    file_ids = ids.Registry().files("terrain_texture", terrain.TEXTURES)
    for index, file_id in enumerate(file_ids):
        data = terrain_textures.texture_file(index)
        inputs[f"{file_id}.qttx"] = data
        with open(os.path.join(folder, "in", f"{file_id}.qttx"), "wb") as f:
            f.write(data)
    with open(os.path.join(folder, "archive.dat"), "wb") as f:
        f.write(archive.pack({file_ids[0]: inputs[f"{file_ids[0]}.qttx"]}))
    with open(os.path.join(folder, "cases.txt"), "w") as f:
        f.write("\n".join(sorted(inputs)) + "\n")
        f.write(f"archive {file_ids[0]}\n")
    return inputs


def main():
    if len(sys.argv) != 4 or sys.argv[1] != "--run":
        print(__doc__)
        return 2
    launcher, program = sys.argv[2:]
    with tempfile.TemporaryDirectory() as folder:
        inputs = make_inputs(folder)
        os.makedirs(os.path.join(folder, "out"))
        env = dict(os.environ, OV_TRN_DIR=windows_path(folder))
        run = subprocess.run([launcher, program, "--gtest_filter=TrnTexFiles.*", "--gtest_brief=1"], env=env)
        check(run.returncode == 0, f"the program's tests: exit code {run.returncode}")
        worst = 0
        for name, data in sorted(inputs.items()):
            path = os.path.join(folder, "out", name + ".bloated")
            if check(os.path.exists(path), f"{name}: no output"):
                worst = max(worst, check_bloated(name, data, open(path, "rb").read()) or 0)
        print(f"terrain textures: {len(inputs)} inputs, largest tile difference {worst:.2f}")
    return summary("terrain texture files")


if __name__ == "__main__":
    sys.exit(main())
