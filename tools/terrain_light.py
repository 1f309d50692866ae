#!/usr/bin/python3
"""An independent numpy model of the chunk light textures (their integer rules: the light map
interpolated over each cell's two triangles, cells wholly in shadow, the four shadow filters, the
DXT5 alpha blocks and the 2 x 2 averages of each next level), checked against the C++ of a test
program.

  terrain_light.py --run [LAUNCHER] EXE

Generates the section (tools/content/terrain.py) and has EXE (TrnLightForPython.*) import it and
dump its intensity grid, every chunk's light map at texture levels 0-3 and each level of its DXT5
image as a DDS file of its own. With the generator's own shadow bitmaps and blocks, every light
map must equal the model's byte for byte and every level's blocks the model's encoding; Pillow
decodes each DDS file, and at every texel the alpha must be 255 minus the model's texel of that
level within its block's quantisation step ((max - min) / 14 + 1).

Then EXE textures the window around a viewer through the texture tasks, relights it by a higher
sun (the generated one lights hardly any ground fully) and puts points to TrnIsPointFullyLit: 500
seeded ones (inside, beside the extent, on its edges, on chunk and texel edges) and the centre of
every 64th of every chunk. Each answer must be whether Pillow's decode of the chunk's level file
(the level its texture level picks, checked against the model too) has alpha 0 at the sampled
texel; points beside the extent and in cells wholly in shadow must answer false.
"""
import io
import os
import random
import struct
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from check_util import check, run_arguments, run_writer, summary  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SEED = 128
POINTS = 500
CELL = 96.0
CHUNK = 3072.0
SIDE = 256
SUN = 1.1  # radians above the horizon
DAMAGED = 6  # chunks whose coded bitmaps the full-light run damages
LEVELS = 4
CODES = np.array([0, 2, 3, 4, 5, 6, 7, 1], dtype=np.uint64)
WEIGHTS = ((1, 2, 1), (2, 4, 2), (1, 2, 1))


# ---- The model ---------------------------------------------------------------------------------

def light_map(intensity, bits, block, level):
    """A chunk's (256 >> level)-square light map: intensity its 33 x 33 vertex bytes, bits its
    272 x 272 shadow bitmap (0/1), block its 128-byte shadow block."""
    n, s, side = 8 >> level, 1 << level, SIDE >> level
    shift_n = n.bit_length() - 1
    v = intensity.astype(np.int64)
    i00, i10, i01, i11 = (c[:, :, None, None] for c in (v[:-1, :-1], v[:-1, 1:], v[1:, :-1], v[1:, 1:]))
    r = np.arange(n)[:, None]
    k = np.arange(n)[None, :]
    north_west = (n * i00 + n // 2 + k * (i10 - i00) + r * (i01 - i00)) >> shift_n
    south_east = (n * i11 + n // 2 - (n - k) * (i11 - i01) - (n - r) * (i11 - i10)) >> shift_n
    texels = np.where(k + r <= n, north_west, south_east)  # [cell row, cell column, r, k]
    texels = texels.transpose(0, 2, 1, 3).reshape(side, side)
    # Set sub-samples per texel-sized group, one group of margin around the chunk.
    region = bits[8 - s:8 + SIDE + s, 8 - s:8 + SIDE + s].astype(np.int64)
    groups = region.reshape(side + 2, s, side + 2, s).sum(axis=(1, 3))
    if level <= 1:
        shaded = sum(WEIGHTS[dy][dx] * groups[dy:dy + side, dx:dx + side] for dy in range(3) for dx in range(3))
        whole = 16 * s * s
    else:
        shaded = groups[1:-1, 1:-1]
        whole = s * s
    light = ((whole - shaded) * texels) >> (whole.bit_length() - 1)
    cells = np.unpackbits(np.frombuffer(block, dtype=np.uint8)).reshape(32, 32).astype(bool)
    light[np.repeat(np.repeat(cells, n, axis=0), n, axis=1)] = 0
    return light.astype(np.uint8)


def encode_level(texels, colour):
    """(block bytes, per-texel step bound) of one level: blocks in row order, each the alpha ends
    255 - min and 255 - max, the codes of round-by-reciprocal steps, the colour word, zero indices."""
    s = texels.shape[0]
    padded = np.pad(texels, ((0, 4 - s), (0, 4 - s)), mode="edge") if s < 4 else texels
    nb = padded.shape[0] // 4
    blocks = padded.astype(np.int64).reshape(nb, 4, nb, 4).transpose(0, 2, 1, 3).reshape(nb * nb, 16)
    lo, hi = blocks.min(axis=1), blocks.max(axis=1)
    spread = hi - lo
    recip = np.where(spread > 0, 0x70000 // np.maximum(spread, 1), 0)
    steps = (blocks * recip[:, None] + 0x8000 - (lo * recip)[:, None]) >> 16
    codes = CODES[steps]
    packed = np.zeros(len(blocks), dtype=np.uint64)
    for t in range(16):
        packed |= codes[:, t] << np.uint64(3 * t)
    out = np.zeros((len(blocks), 16), dtype=np.uint8)
    out[:, 0], out[:, 1] = 255 - lo, 255 - hi
    for b in range(6):
        out[:, 2 + b] = (packed >> np.uint64(8 * b)) & np.uint64(0xFF)
    out[:, 8:12] = np.frombuffer(struct.pack("<I", colour), dtype=np.uint8)
    bound = (spread / 14 + 1).reshape(nb, nb)
    bound = np.repeat(np.repeat(bound, 4, axis=0), 4, axis=1)[:s, :s]
    return out.tobytes(), bound


def mip_chain(light):
    """The light map and each next level of 2 x 2 averages, down to one texel."""
    levels = [light.astype(np.int64)]
    while levels[-1].shape[0] > 1:
        c = levels[-1]
        levels.append((c[0::2, 0::2] + c[0::2, 1::2] + c[1::2, 0::2] + c[1::2, 1::2]) >> 2)
    return [c.astype(np.uint8) for c in levels]


# ---- Reading the program's files ---------------------------------------------------------------

def dds_payload(data):
    """(width, height, block bytes) of a DXT5 DDS file."""
    check(data[:4] == b"DDS " and struct.unpack_from("<I", data, 4)[0] == 124 and data[84:88] == b"DXT5",
          "a DDS file's header")
    height, width = struct.unpack_from("<II", data, 12)
    return width, height, data[128:]


def read_dds(data, count):
    files, at = [], 0
    for _ in range(count):
        (size,) = struct.unpack_from("<I", data, at)
        files.append(data[at + 4:at + 4 + size])
        at += 4 + size
    check(at == len(data), "dds.out has bytes left over")
    return files


def palette_sevenths(payload, side, x, y):
    """Seven times the alpha that texel (x, y) of a DXT5 level codes, exactly."""
    at = 16 * ((y // 4) * max(side // 4, 1) + x // 4)
    a0, a1 = payload[at], payload[at + 1]
    code = int.from_bytes(payload[at + 2:at + 8], "little") >> (3 * (4 * (y % 4) + x % 4)) & 7
    if code < 2 or a0 <= a1:
        # The encoder's flat blocks (a0 = a1) use only code 0.
        return 7 * (a0 if code == 0 else a1)
    return (8 - code) * a0 + (code - 1) * a1


def pillow_alpha(data):
    from PIL import Image
    image = Image.open(io.BytesIO(data))
    image.load()
    return np.array(image.convert("RGBA"))[:, :, 3].astype(np.int64)


def generated_shadows(gen):
    """The generator's shadow bitmaps (chunks, 272, 272) of 0/1 and its 128-byte shadow blocks."""
    import json
    data = np.frombuffer(open(os.path.join(gen, "terrain", "map.shadows"), "rb").read(), dtype=np.uint8)
    blocks = json.load(open(os.path.join(gen, "terrain", "map.json")))["shadow_blocks"]
    return np.unpackbits(data.reshape(-1, 272, 34), axis=2), [bytes.fromhex(b) for b in blocks]


# ---- The light maps ----------------------------------------------------------------------------

def compare_maps(tmp, gen, terrain):
    """The program's light maps and DDS files against the model."""
    w, h = terrain.WIDTH, terrain.HEIGHT
    cx_count, cy_count = w // 32, h // 32
    intensity = np.frombuffer(open(os.path.join(tmp, "intensity.out"), "rb").read(), dtype=np.uint8)
    if not check(intensity.size == (w + 1) * (h + 1), "intensity.out's size"):
        return
    intensity = intensity.reshape(h + 1, w + 1)
    shadows, blocks = generated_shadows(gen)
    colour = terrain.SHADOW_COLOUR | terrain.SHADOW_COLOUR << 16
    got_maps = open(os.path.join(tmp, "light.out"), "rb").read()
    per_chunk = sum(((SIDE >> level) ** 2 for level in range(LEVELS)))
    if not check(len(got_maps) == cx_count * cy_count * per_chunk, "light.out's size"):
        return
    level_files = sum((SIDE >> level).bit_length() for level in range(LEVELS))
    files = read_dds(open(os.path.join(tmp, "dds.out"), "rb").read(), cx_count * cy_count * level_files)
    at, f = 0, 0
    bad_maps = bad_blocks = bad_alpha = 0
    worst, whole_shadow = 0.0, 0
    for cy in range(cy_count):
        for cx in range(cx_count):
            c = cy * cx_count + cx
            corners = intensity[32 * cy:32 * cy + 33, 32 * cx:32 * cx + 33]
            for level in range(LEVELS):
                side = SIDE >> level
                want = light_map(corners, shadows[c], blocks[c], level)
                got = np.frombuffer(got_maps, dtype=np.uint8, count=side * side, offset=at).reshape(side, side)
                at += side * side
                if not np.array_equal(got, want):
                    bad_maps += 1
                    if bad_maps <= 5:
                        diff = np.argwhere(got != want)[0]
                        check(False, f"chunk ({cx}, {cy}) level {level}: light map texel {tuple(diff[::-1])} is "
                                     f"{got[tuple(diff)]}, the model's {want[tuple(diff)]}")
                for m, texels in enumerate(mip_chain(want)):
                    blocks_want, bound = encode_level(texels, colour)
                    width, height, payload = dds_payload(files[f])
                    f += 1
                    if payload != blocks_want or (width, height) != texels.shape[::-1]:
                        bad_blocks += 1
                        if bad_blocks <= 5:
                            check(False, f"chunk ({cx}, {cy}) level {level} mip {m}: blocks differ from the model's")
                    alpha = pillow_alpha(files[f - 1])
                    error = np.abs(alpha - (255 - texels.astype(np.int64)))
                    worst = max(worst, float((error - bound).max()))
                    if (error > bound).any():
                        bad_alpha += 1
                        if bad_alpha <= 5:
                            check(False, f"chunk ({cx}, {cy}) level {level} mip {m}: Pillow's alpha beyond the step")
                whole_shadow += level == 0 and not want.any()
    print(f"terrain_light: {cx_count * cy_count} chunks x {LEVELS} levels: {bad_maps} light maps and {bad_blocks} "
          f"levels' blocks differ from the model, {bad_alpha} decoded levels beyond the step "
          f"(alpha error minus bound at most {worst:.2f}); {whole_shadow} chunks wholly in shadow")
    check(bad_maps == 0 and bad_blocks == 0 and bad_alpha == 0, "the light textures differ from the model")
    check(whole_shadow > 0, "no chunk of the generated map lies wholly in shadow")


# ---- Damaged bitmaps ---------------------------------------------------------------------------

def damaged_section(body, bits, rng):
    """The section with the coded bitmaps of a few shadowed chunks damaged (lengths kept); the
    bitmaps the window must draw by (one that still decodes as it decodes, one that does not as all
    zero) and the number that do not decode."""
    from terrain_codec import Fail, damage_shadow, read_section, rle_decode
    section = read_section(body)
    out, drawn, failed = bytearray(body), bits.copy(), 0
    picked = rng.sample([c for c in range(len(bits)) if bits[c].any()], DAMAGED)
    at = section["shadows_at"]
    for c, (coded, _) in enumerate(section["shadows"]):
        if c in picked:
            _, bad = damage_shadow(coded, rng)
            out[at + 4:at + 4 + len(bad)] = bad
            try:
                decoded = rle_decode(bad, 272, 272)
                drawn[c] = np.unpackbits(np.frombuffer(decoded, dtype=np.uint8).reshape(272, 34), axis=1)
            except Fail:
                drawn[c] = 0
                failed += 1
        at += 4 + len(coded) + 128
    return bytes(out), drawn, failed


# ---- The full-light test -----------------------------------------------------------------------

def sample_mip(level):
    """The mip level the full-light test samples of a light image of that texture level."""
    return 0 if level > 1 else 2 - level


def sampled(x, y, x1, y1, cx_count, cy_count):
    """As the program samples a point, in float32: (chunk x, chunk y, u, v inside it)."""
    f32 = np.float32
    fu = f32(x) / f32(CHUNK)
    fv = (f32(y1) - f32(y)) / f32(CHUNK)
    cx = min(int(np.floor(fu)), cx_count - 1)
    cy = min(int(np.floor(fv)), cy_count - 1)
    return cx, cy, min(f32(fu - f32(cx)), f32(1.0)), min(f32(fv - f32(cy)), f32(1.0))


def make_points(rng, x1, y1, cx_count, cy_count):
    """(x, y) in float32: 500 seeded points (most inside, some beside the extent, some on its edges,
    on chunk edges and on texel edges), then the centre of every 64th of every chunk."""
    f32 = np.float32
    points = [(x1, 100.0), (0.0, y1), (-0.01, 100.0), (100.0, 0.0), (0.0, 0.0), (x1 - 0.01, 0.01)]
    while len(points) < POINTS:
        kind = rng.randrange(10)
        x, y = rng.uniform(-1000, x1 + 1000), rng.uniform(-1000, y1 + 1000)
        if kind == 0:  # on a chunk edge
            x = CHUNK * rng.randint(0, cx_count)
        elif kind == 1:  # on a texel edge of the 64 across a chunk
            x, y = CHUNK / 64 * rng.randint(0, 64 * cx_count), y1 - CHUNK / 64 * rng.randint(0, 64 * cy_count)
        elif kind < 5:
            x, y = rng.uniform(0, x1), rng.uniform(0, y1)
        points.append((x, y))
    step = CHUNK / 64
    for row in range(64 * cy_count):
        for col in range(64 * cx_count):
            points.append((step * (col + 0.5), y1 - step * (row + 0.5)))
    return [(f32(x), f32(y)) for x, y in points]


def compare_lit(tmp, terrain, shadows, blocks, failed, points):
    """The full-light run over the section with damaged bitmaps: shadows the bitmaps it must draw
    by, failed the number of them that do not decode."""
    w, h = terrain.WIDTH, terrain.HEIGHT
    cx_count, cy_count = w // 32, h // 32
    reported = struct.unpack("<I", open(os.path.join(tmp, "failures.out"), "rb").read())[0]
    print(f"terrain_light: {DAMAGED} damaged bitmaps, {failed} of which do not decode; {reported} reported")
    check(reported == failed and failed > 0, f"{reported} failures reported, {failed} damaged bitmaps do not decode")
    data = open(os.path.join(tmp, "chunks.out"), "rb").read()
    intensity = np.frombuffer(open(os.path.join(tmp, "intensity_lit.out"), "rb").read(), dtype=np.uint8)
    intensity = intensity.reshape(h + 1, w + 1)
    colour = terrain.SHADOW_COLOUR | terrain.SHADOW_COLOUR << 16
    files = read_dds(open(os.path.join(tmp, "lit_dds.out"), "rb").read(), cx_count * cy_count)
    levels, alphas, payloads = [], [], []
    for c in range(cx_count * cy_count):
        cx, cy = c % cx_count, c // cx_count
        textured, level = struct.unpack_from("<BI", data, 5 * c)
        if not check(textured == 1 and level < LEVELS, f"chunk {c}: textured {textured}, level {level}"):
            return
        levels.append(level)
        corners = intensity[32 * cy:32 * cy + 33, 32 * cx:32 * cx + 33]
        texels = mip_chain(light_map(corners, shadows[c], blocks[c], level))[sample_mip(level)]
        check(dds_payload(files[c])[2] == encode_level(texels, colour)[0],
              f"chunk {c}: the level file of texture level {level} differs from the model's")
        alphas.append(pillow_alpha(files[c]))
        payloads.append(dds_payload(files[c])[2])
    print(f"terrain_light: chunk texture levels around the viewer: {levels}")
    check(set(levels) == set(range(LEVELS)), "the window's chunks do not take every texture level")
    got = open(os.path.join(tmp, "lit.out"), "rb").read()
    if not check(len(got) == len(points), "lit.out's size"):
        return
    x1, y1 = w * CELL, h * CELL
    bad, lit, shaded, outside, between = 0, 0, 0, 0, 0
    for i, ((x, y), answer) in enumerate(zip(points, got)):
        want, in_shadow = False, False
        if 0 <= x < x1 and 0 <= y < y1:
            cx, cy, u, v = sampled(x, y, x1, y1, cx_count, cy_count)
            c = cy * cx_count + cx
            side = alphas[c].shape[0]
            tx, ty = int(np.floor(np.float32(side - 1) * u)), int(np.floor(np.float32(side - 1) * v))
            want = alphas[c][ty, tx] == 0
            if 0 < palette_sevenths(payloads[c], side, tx, ty) < 7:
                # Between 0 and 1: Pillow truncates to 0, a decoder that rounds may read 1.
                between += 1
                continue
            # The texel sampled lies in a cell wholly in shadow: full darkness at every level.
            cell_x, cell_y = tx * 32 // side, ty * 32 // side
            in_shadow = bool(blocks[c][cell_y * 4 + cell_x // 8] & (0x80 >> (cell_x % 8)))
        else:
            outside += 1
        lit += bool(answer)
        shaded += in_shadow
        if bool(answer) != want or (answer and in_shadow):
            bad += 1
            if bad <= 10:
                check(False, f"point {i} ({x}, {y}): answers {bool(answer)}; Pillow's decode says {want}"
                             f"{', in a cell wholly in shadow' if in_shadow else ''}")
    print(f"terrain_light: {len(points)} points ({POINTS} seeded): {lit} fully lit, {shaded} in cells wholly in "
          f"shadow, {outside} beside the extent; {between} on texels whose darkness lies between 0 and 1 left out")
    check(bad == 0, f"{bad} of {len(points)} points answered otherwise")
    check(lit > len(points) // 10 and shaded > 0 and outside > 0, "the points miss full light, shadow or the outside")
    check(between < len(points) // 100, f"{between} points on texels of darkness between 0 and 1")


def run(launcher, exe):
    with tempfile.TemporaryDirectory() as tmp:
        gen = os.path.join(tmp, "gen")
        subprocess.run([sys.executable, "-B", os.path.join(HERE, "content", "terrain.py"), "--out", gen], check=True)
        sys.path.insert(0, os.path.join(HERE, "content"))
        import terrain
        for name in ("map.trn", "map.names"):
            os.link(os.path.join(gen, "terrain", name), os.path.join(tmp, name))
        w, h = terrain.WIDTH * CELL, terrain.HEIGHT * CELL
        with open(os.path.join(tmp, "rect.bin"), "wb") as f:
            f.write(struct.pack("<4f", 0.0, 0.0, w, h))
        if not check(run_writer(launcher, exe, "TrnLightForPython.DISABLED_Maps", "OV_TRN_DIR", tmp),
                     "the test program failed on the light maps"):
            return
        compare_maps(tmp, gen, terrain)
        # The full-light run's own folder: the section with damaged bitmaps.
        lit = os.path.join(tmp, "lit")
        os.mkdir(lit)
        shadows, blocks = generated_shadows(gen)
        rng = random.Random(SEED)
        body, drawn, failed = damaged_section(open(os.path.join(tmp, "map.trn"), "rb").read(), shadows, rng)
        with open(os.path.join(lit, "map.trn"), "wb") as f:
            f.write(body)
        for name in ("map.names", "rect.bin"):
            os.link(os.path.join(tmp, name), os.path.join(lit, name))
        points = make_points(rng, w, h, terrain.WIDTH // 32, terrain.HEIGHT // 32)
        with open(os.path.join(lit, "points.bin"), "wb") as f:
            f.write(struct.pack("<I", len(points)))
            for x, y in points:
                f.write(struct.pack("<ff", x, y))
        # The viewer over chunk (1, 1): its neighbours near, the chunks beyond at levels 1 to 3. The
        # generated sun stands low, lighting hardly any ground fully; this one relights the window.
        with open(os.path.join(lit, "view.bin"), "wb") as f:
            f.write(struct.pack("<4f", 1.5 * CHUNK, h - 1.5 * CHUNK, -600.0, SUN))
        if not check(run_writer(launcher, exe, "TrnLightForPython.DISABLED_FullyLit", "OV_TRN_DIR", lit),
                     "the test program failed on the full-light points"):
            return
        compare_lit(lit, terrain, drawn, blocks, failed, points)


def main():
    arguments = run_arguments(sys.argv, __doc__)
    if arguments is None:
        return 2
    run(*arguments)
    return summary("terrain_light")


if __name__ == "__main__":
    sys.exit(main())
