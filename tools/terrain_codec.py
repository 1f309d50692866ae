#!/usr/bin/env python3
"""An independent reader of the stored "Terrain" section: the MSB-first bit reader, the canonical
Huffman tables, the heights' inverse transform, the shadow run-length codec and the bit-packed
lists, written from the format alone (it shares nothing with the content generator's encoder).

  terrain_codec.py --read BODY            prints what a stored section body holds
  terrain_codec.py --run LAUNCHER EXE     generates the section (tools/content/terrain.py), checks it
                                          here against the generator's arrays, and has the C++ codecs
                                          of EXE (TrnCodecForPython.*) decode its heights and shadows,
                                          code 1,000 seeded random bitmaps, and decode 3,000 damaged
                                          1 x 1- and 2 x 2-chunk height streams of the damage mode,
                                          each verdict compared with this reader's
  terrain_codec.py --damage DIR [COUNT]   writes the damaged streams with their verdicts (DIR/mutants.*)
                                          (damage_shadow damages one chunk's coded shadow bitmap,
                                          keeping its length, for tools/terrain_light.py)
  terrain_codec.py --fuzz FUZZER ARGS...  runs the height fuzzer from the section's blocks, one and
                                          four at a time (a selector byte first, as the fuzzer reads)
"""
import os
import random
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from check_util import check, summary, windows_path  # noqa: E402

SEED = 20150
MUTANTS = 3000
BITMAPS = 1000
HERE = os.path.dirname(os.path.abspath(__file__))


class Fail(Exception):
    """The stream is refused."""


class Bits:
    """A byte range as a string of '0' and '1'; bits past its end read as 0."""

    def __init__(self, data):
        self.size = len(data)
        self.total = 8 * len(data)
        self.text = "".join(f"{b:08b}" for b in data) + "0" * 64
        self.pos = 0

    def left(self):
        """Real bits not yet read."""
        return max(0, self.total - self.pos)

    def read(self, n):
        assert 1 <= n <= 31
        if self.pos >= self.total:
            self.pos += n
            return 0
        value = int(self.text[self.pos:self.pos + n], 2)
        self.pos += n
        return value

    def align(self):
        if self.pos < self.total:
            self.pos = -(-self.pos // 8) * 8

    def consumed(self):
        return min(-(-self.pos // 8), self.size)


def signed16(v):
    return v - 65536 if v >= 32768 else v


def read_table(bits):
    """{length: {code as a bit string: symbol}} of a block's table."""
    width = bits.read(8) + 1
    if width >= 32:
        raise Fail("count width %d" % width)
    counts = [bits.read(width) for _ in range(18)]
    if sum(counts) > 1024:
        raise Fail("%d symbols" % sum(counts))
    room = 1
    for length, count in enumerate(counts, 1):
        room = room * 2 - count
        if room < 0:
            raise Fail("length %d over-subscribed" % length)
    if bits.left() == 0:
        raise Fail("no bits after the counts")
    listed = [bits.read(10) for _ in range(sum(counts))]
    table, code, at = {}, 0, 0
    for length, count in enumerate(counts, 1):
        for symbol in listed[at:at + count]:
            table.setdefault(length, {})[format(code, f"0{length}b")] = symbol
            code += 1
        at += count
        code <<= 1
    return table


def read_symbol(bits, table, lengths):
    for length in lengths:
        found = table[length].get(bits.text[bits.pos:bits.pos + length])
        if found is not None:
            bits.pos += length
            return found
    bits.pos += 18
    return 0


M = ((1, -1, -1, 0), (1, -1, 1, 0), (1, 1, 0, -1), (1, 1, 0, 1))


def samples_of(k):
    """M K M^T with K the coefficients as a 4 x 4 matrix, row-major."""
    km = [[sum(M[r][i] * k[4 * i + c] for i in range(4)) for c in range(4)] for r in range(4)]
    return [sum(M[c][i] * km[r][i] for i in range(4)) for r in range(4) for c in range(4)]


def read_block(bits):
    """1,024 heights (rows of 32) of one block."""
    dc_base = signed16(bits.read(16))
    dc_width = bits.read(4) + 1
    esc_base = signed16(bits.read(16))
    esc_width = bits.read(4) + 1
    bits.align()
    table = read_table(bits)
    lengths = sorted(table)
    out = [0] * 1024
    for sub in range(64):
        if bits.left() == 0:
            raise Fail("no bits at sub-block %d" % sub)
        k = [bits.read(dc_width) + dc_base]
        for _ in range(15):
            if bits.left() == 0:
                raise Fail("no bits at a coefficient of sub-block %d" % sub)
            s = read_symbol(bits, table, lengths)
            k.append(bits.read(esc_width) + esc_base if s == 1023 else s - 512)
        x0, y0 = 4 * (sub % 8), 4 * (sub // 8)
        for i, v in enumerate(samples_of(k)):
            out[(y0 + i // 4) * 32 + x0 + i % 4] = v
    bits.align()
    return out


def read_heights(data, width, height):
    """(heights in tile order, bytes consumed, byte offset of each block) or Fail."""
    bits = Bits(data)
    heights, starts = [], []
    for _ in range(width // 32 * (height // 32)):
        starts.append(bits.pos // 8)
        heights += read_block(bits)
    bits.align()
    return heights, bits.consumed(), starts


def read_list(data, at):
    """(values, next offset) of a bit-packed list."""
    if at >= len(data):
        raise Fail("list missing")
    count = data[at]
    if count == 0:
        return [], at + 1
    bits = Bits(data[at:])
    bits.read(8)
    width = bits.read(3)
    if width == 0 or len(data) - at < (width * count + 18) // 8:
        raise Fail("list of %d values of %d bits" % (count, width))
    values = [bits.read(width) for _ in range(count)]
    bits.align()
    return values, at + bits.consumed()


def rle_decode(coded, w, rows):
    """Packed rows of (w + 7) / 8 bytes, or Fail."""
    out = bytearray()
    pos = 0
    for _ in range(rows):
        row, one = [], False
        while len(row) < w and pos < len(coded):
            c = coded[pos]
            pos += 1
            row += [one] * (254 if c == 255 else c)
            if c != 255:
                one = not one
        if len(row) != w:
            raise Fail("row of %d bits" % len(row))
        packed = bytearray((w + 7) // 8)
        for x, b in enumerate(row):
            packed[x >> 3] |= b << (7 - (x & 7))
        out += packed
    return bytes(out)


def rle_encode(bitmap, w, pitch, rows):
    out = bytearray()
    for r in range(rows):
        row = bitmap[r * pitch:r * pitch + (w + 7) // 8]
        bits = [row[x >> 3] >> (7 - (x & 7)) & 1 for x in range(w)]
        runs, x = [], 0
        while x < w:
            end = x
            while end < w and bits[end] == bits[x]:
                end += 1
            runs.append(end - x)
            x = end
        if bits[0]:
            out.append(0)
        for n in runs:
            while n > 254:
                out.append(255)
                n -= 254
            out.append(n)
    return bytes(out)


def read_section(body):
    """The stored section as a dict, or Fail."""
    if len(body) < 8 or struct.unpack_from("<II", body) != (0x87821134, 17):
        raise Fail("signature")
    at = 8

    def tag(expected):
        nonlocal at
        if at >= len(body) or body[at] != expected:
            raise Fail("tag %d" % expected)
        at += 1

    def take(n):
        nonlocal at
        if len(body) - at < n:
            raise Fail("short body")
        at += n
        return body[at - n:at]

    tag(0)
    word, elevation, colour, ambient, diffuse = struct.unpack("<IBHBB", take(9))
    if word >> 6 & 3 != 2 or word >> 8 & 0xFF != 96:
        raise Fail("header")
    s = {"width": ((word >> 24) + 1) * 32, "height": ((word >> 16 & 0xFF) + 1) * 32, "view_chunks": word & 63,
         "elevation": elevation, "shadow_colour": colour, "ambient": ambient, "diffuse": diffuse}
    w, h = s["width"], s["height"]
    tag(1)
    s["heights"], used, s["block_starts"] = read_heights(body[at:], w, h)
    s["heights_at"], s["heights_size"] = at, used
    at += used
    tag(2)
    s["texture_indices"] = take(w * h)
    tag(4)
    s["texture_order"], at = read_list(body, at)
    tag(5)
    s["ground_types"], at = read_list(body, at)
    tag(3)
    s["blend"] = take(w * h // 4)
    tag(7)
    s["shadows"], s["shadows_at"] = [], at
    for _ in range(w // 32 * (h // 32)):
        n = struct.unpack("<I", take(4))[0]
        coded = take(n)
        s["shadows"].append((coded, take(128)))
    if at < len(body) and body[at] == 3:
        at += 1
        s["shine_record"] = take(17)
        s["shine"] = list(struct.unpack("<4f", s["shine_record"][1:]))
    tag(255)
    return s


# ---- the bloated form --------------------------------------------------------------------------

def to_linear(tiles, w, h):
    """Tile-ordered samples (a numpy vector) as an h x w array."""
    import numpy as np
    return np.asarray(tiles).reshape(h // 32, w // 32, 32, 32).transpose(0, 2, 1, 3).reshape(h, w)


def to_tiles(grid):
    h, w = grid.shape
    return grid.reshape(h // 32, 32, w // 32, 32).transpose(0, 2, 1, 3).reshape(-1)


def intensities(heights, elevation, with_sum=False):
    """Intensity bytes of an h x w float32 height array lit from (cos e, 0, sin e), with exact roots;
    a neighbour outside the array is the vertex itself. With with_sum also the length of the sum of
    the four unit normals (4 on flat ground, near 0 on a needle where they cancel)."""
    import numpy as np
    h = heights.astype(np.float64)
    p = np.pad(h, 1, mode="edge")
    c = h
    west, east, north, south = p[1:-1, :-2] - c, p[1:-1, 2:] - c, p[:-2, 1:-1] - c, p[2:, 1:-1] - c
    zero = np.zeros_like(c)

    def vec(x, y, z):
        return np.stack([np.full_like(c, x) if np.isscalar(x) else x, np.full_like(c, y), z], axis=-1)

    n, w, e, s = vec(0.0, -96.0, north), vec(-96.0, 0.0, west), vec(96.0, 0.0, east), vec(0.0, 96.0, south)
    total = zero[..., None] * np.zeros(3)
    for a, b in ((w, n), (s, w), (e, s), (n, e)):
        k = np.cross(a, b)
        total = total + k / np.linalg.norm(k, axis=-1, keepdims=True)
    unit = total / np.linalg.norm(total, axis=-1, keepdims=True)
    el = float(elevation)
    light = np.clip(unit[..., 2] * np.float32(np.sin(np.float32(el))) +
                    unit[..., 0] * np.float32(np.cos(np.float32(el))), 0.0, 1.0)
    o = 1.0 - light
    result = np.rint((1.0 - o ** 4) * 255.0).astype(np.uint8)
    return (result, np.linalg.norm(total, axis=-1)) if with_sum else result


def sized(tag, body):
    return bytes([tag]) + struct.pack("<I", len(body)) + body


def bloat(s):
    """The bloated body of a stored section read by read_section: float32 header values."""
    import numpy as np
    f32 = np.float32
    w, h = s["width"], s["height"]
    elevation = f32(s["elevation"]) * f32(282.74335) * f32(0.000021872265)
    header = struct.pack("<IIffHff", w, h, f32(s["view_chunks"]) * f32(3072), elevation, s["shadow_colour"],
                         f32(s["ambient"]) * f32(0.007843138), f32(s["diffuse"]) * f32(0.007843138))
    heights = np.asarray(s["heights"], dtype=np.float32)
    out = struct.pack("<II", 0x87821134, 17) + sized(0, header) + sized(1, heights.tobytes())
    out += sized(2, bytes(s["texture_indices"]))
    out += sized(4, bytes([len(s["texture_order"])] + s["texture_order"]))
    out += sized(5, bytes([len(s["ground_types"])] + s["ground_types"]))
    out += sized(3, bytes(s["blend"]))
    light = to_tiles(intensities(to_linear(heights, w, h), elevation))
    out += sized(9, light.tobytes())
    out += sized(7, b"".join(struct.pack("<I", len(c)) + c + b for c, b in s["shadows"]))
    if "shine_record" in s:
        out += sized(3, bytes(s["shine_record"]))
    return out + sized(255, b""), elevation


def read_bloated(body):
    """The sub-chunks of a bloated body in order: [(tag, body)], or Fail."""
    if len(body) < 8 or struct.unpack_from("<II", body) != (0x87821134, 17):
        raise Fail("signature")
    at, chunks = 8, []
    while at < len(body):
        if len(body) - at < 5:
            raise Fail("short header")
        tag, n = struct.unpack_from("<BI", body, at)
        if len(body) - at - 5 < n:
            raise Fail("long sub-chunk")
        chunks.append((tag, body[at + 5:at + 5 + n]))
        at += 5 + n
    return chunks


def import_dump(body):
    """What the terrain holds after importing a good bloated body, as the C++ dump lays it out."""
    import numpy as np
    chunks = read_bloated(body)
    tags = [t for t, _ in chunks]
    check(tags[:8] == [0, 1, 2, 4, 5, 3, 9, 7] and tags[-1] == 255, f"bloated tags {tags}")
    parts = dict(zip(["header", "heights", "indices", "order", "ground", "blend", "light", "shadows"],
                     [b for _, b in chunks[:8]]))
    w, h, view, elevation, colour, ambient, diffuse = struct.unpack("<IIffHff", parts["header"])

    def grid(data, dtype):
        g = to_linear(np.frombuffer(data, dtype=dtype), w, h)
        g = np.concatenate([g, g[:, -1:]], axis=1)
        return np.concatenate([g, g[-1:, :]], axis=0)

    heights = grid(parts["heights"], np.float32)
    out = struct.pack("<II", w, h) + heights.tobytes()
    out += grid(parts["indices"], np.uint8).tobytes() + grid(parts["light"], np.uint8).tobytes()
    order, ground = parts["order"], parts["ground"]
    out += struct.pack("<I", order[0]) + order[1:1 + order[0]]
    out += struct.pack("<I", ground[0]) + struct.pack(f"<{ground[0]}I", *[g & 0x7F for g in ground[1:1 + ground[0]]])
    blend = np.frombuffer(parts["blend"], dtype=np.uint8).reshape(h // 32, w // 32, 32, 8)
    out += blend.transpose(0, 2, 1, 3).reshape(-1).tobytes()
    out += parts["shadows"]
    for cy in range(h // 32):
        for cx in range(w // 32):
            block = heights[32 * cy:32 * cy + 33, 32 * cx:32 * cx + 33]
            out += struct.pack("<ff", block.min(), block.max())
    shine = struct.unpack("<4f", chunks[8][1][1:]) if len(chunks) > 9 else (1.0, 0.0, 0.0, 0.0)
    out += struct.pack("<8f", view, elevation, max(ambient, np.float32(0.01)), max(diffuse, np.float32(0.01)), *shine)
    return out + struct.pack("<II", colour | colour << 16, 0)


def compare_bloated(tmp, section):
    """The C++ bloated body against the reader's: byte for byte but the intensities, within 1 of the
    exact ones; then its import against what the reader makes of that body."""
    import numpy as np
    want, _ = bloat(section)
    got = open(os.path.join(tmp, "bloated.out"), "rb").read()
    if not check(len(got) == len(want), f"bloated body of {len(got)} bytes, the reader's {len(want)}"):
        return
    w, h = section["width"], section["height"]
    light_at = want.index(bytes([9]) + struct.pack("<I", w * h), 8 + 31 + 5 + w * h * 5 // 4) + 5
    check(got[:light_at] == want[:light_at] and got[light_at + w * h:] == want[light_at + w * h:],
          "bloated body differs outside the intensities")
    a = np.frombuffer(got[light_at:light_at + w * h], dtype=np.uint8).astype(int)
    b = np.frombuffer(want[light_at:light_at + w * h], dtype=np.uint8).astype(int)
    heights = to_linear(np.asarray(section["heights"], dtype=np.float32), w, h)
    _, length = intensities(heights, bloat(section)[1], with_sum=True)
    length = to_tiles(length)
    # The program's roots are good to about 0.4 %: within 1 wherever the four normals add up to
    # something, but on needles, where they nearly cancel, that error is divided by the sum.
    tolerance = np.where(length >= 0.5, 1, 1 + np.ceil(1020 * 0.016 / np.maximum(length, 1e-6)))
    diff = np.abs(a - b)
    needles = int((length < 0.5).sum())
    print(f"terrain_codec: intensities: {int((a != b).sum())} of {w * h} differ, by at most "
          f"{int(diff[length >= 0.5].max())} ({int(diff.max())} on {needles} needles)")
    check(bool((diff <= tolerance).all()), f"{int((diff > tolerance).sum())} intensities beyond the tolerance")
    check(needles < 200, f"{needles} needle vertices")
    dump = open(os.path.join(tmp, "import.out"), "rb").read()
    expected = import_dump(got)
    names = len(open(os.path.join(tmp, "map.names"), "rb").read()) // 6
    expected = expected[:-4] + struct.pack("<I", names)
    if not check(len(dump) == len(expected), f"import dump of {len(dump)} bytes, expected {len(expected)}"):
        return
    check(dump == expected, "imported terrain differs at byte %d" %
          next((i for i in range(len(dump)) if dump[i] != expected[i]), -1))


# ---- checks against the generator --------------------------------------------------------------

def check_generated(folder):
    import json
    import zlib
    body = open(os.path.join(folder, "map.trn"), "rb").read()
    want = json.load(open(os.path.join(folder, "map.json")))
    s = read_section(body)
    for key in ("width", "height", "view_chunks", "elevation", "shadow_colour", "ambient", "diffuse",
                "texture_order", "ground_types", "shine"):
        check(s.get(key) == want[key], f"section {key}: {s.get(key)} want {want[key]}")
    heights = struct.pack(f"<{len(s['heights'])}f", *s["heights"])
    check(heights == open(os.path.join(folder, "map.heights"), "rb").read(), "heights differ from the generator's")
    check(zlib.crc32(s["texture_indices"]) == want["texture_indices_crc"], "texture indices differ")
    check(zlib.crc32(s["blend"]) == want["blend_crc"], "blend bits differ")
    check([b["offset"] for b in want["blocks"]] == [a - s["block_starts"][0] for a in s["block_starts"]],
          "block boundaries differ")
    bitmaps = open(os.path.join(folder, "map.shadows"), "rb").read()
    for i, (coded, block) in enumerate(s["shadows"]):
        check(rle_decode(coded, 272, 272) == bitmaps[i * 9248:(i + 1) * 9248], f"chunk {i}: shadow bitmap")
        check(rle_encode(bitmaps[i * 9248:(i + 1) * 9248], 272, 34, 272) == coded, f"chunk {i}: shadow coding")
        check(block.hex() == want["shadow_blocks"][i], f"chunk {i}: shadow block")
    names = open(os.path.join(folder, "map.names"), "rb").read()
    units = struct.unpack(f"<{len(names) // 2}H", names)
    check(len(units) == 3 * len(want["textures"]) + 1 and units[-1] == 0, "texture-name list layout")
    for i, file_id in enumerate(want["textures"]):
        lo, hi = units[3 * i], units[3 * i + 1]
        check((hi - 256) * 65280 + (lo - 256) + 1 == file_id and units[3 * i + 2] == 0, f"texture name {i}")
    return s


# ---- the damage mode ----------------------------------------------------------------------------

def set_bits(data, bit, width, value):
    for i in range(width):
        at = bit + i
        mask = 0x80 >> (at % 8)
        if value >> (width - 1 - i) & 1:
            data[at // 8] |= mask
        else:
            data[at // 8] &= ~mask


def damage(stream, starts, rng):
    """(kind, damaged bytes) of one height stream whose blocks begin at `starts`."""
    out = bytearray(stream)
    block = rng.choice(starts)
    kind = rng.choice(("count_width", "oversubscribe", "cut_boundary", "cut", "escape", "flip", "flip", "bytes"))
    if kind == "count_width":
        out[block + 5] = rng.choice((30, 31))
    elif kind == "oversubscribe":
        width = out[block + 5] + 1
        length = rng.randint(1, 18)
        value = min((1 << width) - 1, (1 << length) + rng.choice((1, 0, -1, 5)))
        set_bits(out, 8 * (block + 6) + (length - 1) * width, width, max(value, 0))
    elif kind == "cut_boundary":
        edge = rng.choice(starts[1:] + [len(out)])
        out = out[:max(0, min(len(out), edge + rng.randint(-3, 3)))]
    elif kind == "cut":
        out = out[:rng.randrange(len(out))]
    elif kind == "escape":
        field = rng.choice(("esc_width", "esc_base", "dc_width"))
        if field == "esc_width":
            out[block + 4] = out[block + 4] & 0xF0 | rng.randrange(16)
        elif field == "dc_width":
            out[block + 2] = out[block + 2] & 0x0F | rng.randrange(16) << 4
        else:
            set_bits(out, 8 * block + 20, 16, rng.choice((0x8000, 0x7FFF, 0, rng.randrange(65536))))
    elif kind == "flip":
        for _ in range(rng.randint(1, 4)):
            at = rng.randrange(8 * len(out))
            out[at // 8] ^= 0x80 >> (at % 8)
    else:
        for _ in range(rng.randint(1, 6)):
            out[rng.randrange(len(out))] = rng.randrange(256)
    return kind, bytes(out)


def damage_shadow(coded, rng):
    """(kind, damaged bytes of the same length) of one chunk's coded shadow bitmap."""
    out = bytearray(coded)
    kind = rng.choice(("overshoot", "cut", "bytes"))
    if kind == "overshoot":  # a long run where a short one was
        at = rng.randrange(len(out) - 1)
        out[at:at + 2] = b"\xff\xff"
    elif kind == "cut":  # empty runs in place of the last rows
        at = rng.randrange(len(out))
        out[at:] = bytes(len(out) - at)
    else:
        for _ in range(rng.randint(1, 6)):
            out[rng.randrange(len(out))] = rng.randrange(256)
    return kind, bytes(out)


def verdict(data, side):
    try:
        heights, used, _ = read_heights(data, side, side)
    except Fail:
        return None
    return used, struct.pack(f"<{len(heights)}f", *heights)


def write_mutants(folder, section, count, rng):
    """Damaged 1 x 1- and 2 x 2-chunk streams cut from the section's blocks (tile k = block k)."""
    body_stream = section["stream"]
    starts = [a - section["block_starts"][0] for a in section["block_starts"]] + [len(body_stream)]
    blocks = [body_stream[starts[i]:starts[i + 1]] for i in range(len(starts) - 1)]
    records, verdicts = [], []
    for i in range(count):
        side = rng.choice((32, 64))
        picked = [rng.randrange(len(blocks)) for _ in range((side // 32) ** 2)]
        stream = b"".join(blocks[p] for p in picked)
        offsets = [sum(len(blocks[p]) for p in picked[:j]) for j in range(len(picked))]
        kind, bad = damage(stream, offsets, rng)
        records.append(struct.pack("<II", side, len(bad)) + bad)
        verdicts.append((kind, verdict(bad, side)))
    with open(os.path.join(folder, "mutants.bin"), "wb") as f:
        f.write(struct.pack("<I", count) + b"".join(records))
    return verdicts


def random_bitmaps(rng):
    """(w, rows, pitch, bytes) with long runs and rows starting with a one."""
    out = []
    for i in range(BITMAPS):
        w = 272 if i % 2 else rng.choice((1, 7, 8, 9, 254, 255, 256, 509, 600, rng.randint(1, 800)))
        rows = rng.randint(1, 12)
        pitch = (w + 7) // 8 + rng.choice((0, 0, 1, 3))
        data = bytearray(rng.randrange(256) for _ in range(pitch * rows)) if i % 7 == 0 else bytearray(pitch * rows)
        for r in range(rows):
            x, one = 0, rng.random() < 0.5
            while x < w:
                n = rng.choice((1, 2, 3, rng.randint(1, 20), 253, 254, 255, 256, 508, 509, rng.randint(1, 800)))
                for j in range(x, min(w, x + n)):
                    mask = 0x80 >> (j % 8)
                    data[r * pitch + j // 8] = data[r * pitch + j // 8] | mask if one else data[r * pitch + j // 8] & ~mask
                x += n
                one = not one
        out.append((w, rows, pitch, bytes(data)))
    return out


def run(launcher, exe):
    with tempfile.TemporaryDirectory() as tmp:
        gen = os.path.join(tmp, "gen")
        subprocess.run([sys.executable, "-B", os.path.join(HERE, "content", "terrain.py"), "--out", gen], check=True)
        folder = os.path.join(gen, "terrain")
        section = check_generated(folder)
        body = open(os.path.join(folder, "map.trn"), "rb").read()
        section["stream"] = body[section["heights_at"]:section["heights_at"] + section["heights_size"]]
        with open(os.path.join(tmp, "shadows.bin"), "wb") as f:
            f.write(struct.pack("<I", len(section["shadows"])))
            for coded, _ in section["shadows"]:
                f.write(struct.pack("<I", len(coded)) + coded)
        rng = random.Random(SEED)
        print(f"terrain_codec: {BITMAPS} bitmaps and {MUTANTS} damaged height streams, seed {SEED}")
        bitmaps = random_bitmaps(rng)
        with open(os.path.join(tmp, "bitmaps.bin"), "wb") as f:
            f.write(struct.pack("<I", len(bitmaps)))
            for w, rows, pitch, data in bitmaps:
                f.write(struct.pack("<III", w, rows, pitch) + data)
        verdicts = write_mutants(tmp, section, MUTANTS, rng)
        os.link(os.path.join(folder, "map.trn"), os.path.join(tmp, "map.trn"))
        os.link(os.path.join(folder, "map.names"), os.path.join(tmp, "map.names"))
        with open(os.path.join(tmp, "rect.bin"), "wb") as f:
            f.write(struct.pack("<4f", 0.0, 0.0, section["width"] * 96.0, section["height"] * 96.0))
        env = dict(os.environ, OV_TRN_DIR=windows_path(tmp))
        command = ([launcher] if launcher else []) + [exe, "--gtest_also_run_disabled_tests", "--gtest_brief=1",
                                                      "--gtest_filter=TrnCodecForPython.*:TrnSectionForPython.*"]
        if not check(subprocess.run(command, env=env).returncode == 0, "the test program failed"):
            return
        compare_section(tmp, section, folder)
        compare_bloated(tmp, section)
        compare_bitmaps(tmp, bitmaps)
        compare_mutants(tmp, verdicts)


def compare_section(tmp, section, folder):
    out = open(os.path.join(tmp, "map_heights.out"), "rb").read()
    used = struct.unpack_from("<I", out)[0]
    check(used == section["heights_size"], f"C++ took {used} bytes of heights, the reader {section['heights_size']}")
    check(out[4:] == open(os.path.join(folder, "map.heights"), "rb").read(), "C++ heights differ")
    out = open(os.path.join(tmp, "shadows.out"), "rb").read()
    bitmaps = open(os.path.join(folder, "map.shadows"), "rb").read()
    pos = 0
    for i, (coded, _) in enumerate(section["shadows"]):
        ok, n = struct.unpack_from("<BI", out, pos)
        decoded = out[pos + 5:pos + 5 + 9248]
        recoded = out[pos + 5 + 9248:pos + 5 + 9248 + n]
        pos += 5 + 9248 + n
        check(ok == 1 and decoded == bitmaps[i * 9248:(i + 1) * 9248], f"chunk {i}: C++ shadow decode")
        check(recoded == coded, f"chunk {i}: C++ shadow re-encoding")


def compare_bitmaps(tmp, bitmaps):
    out = open(os.path.join(tmp, "bitmaps.out"), "rb").read()
    pos, bad = 0, 0
    for i, (w, rows, pitch, data) in enumerate(bitmaps):
        n = struct.unpack_from("<I", out, pos)[0]
        coded = out[pos + 4:pos + 4 + n]
        pos += 4 + n
        decoded = out[pos:pos + rows * ((w + 7) // 8)]
        pos += rows * ((w + 7) // 8)
        want = rle_encode(data, w, pitch, rows)
        if coded != want or decoded != rle_decode(want, w, rows):
            bad += 1
            if bad <= 5:
                check(False, f"bitmap {i} ({w} x {rows}, pitch {pitch}): C++ coding or decoding differs")
    check(bad == 0, f"{bad} of {len(bitmaps)} bitmaps coded differently")


def compare_mutants(tmp, verdicts):
    out = open(os.path.join(tmp, "mutants.out"), "rb").read()
    pos, bad, kinds = 0, 0, {}
    for i, (kind, want) in enumerate(verdicts):
        ok, used, size = struct.unpack_from("<BII", out, pos)
        heights = out[pos + 9:pos + 9 + size]
        pos += 9 + size
        got = (used, heights) if ok else None
        tally = kinds.setdefault(kind, [0, 0])
        tally[0 if want is None else 1] += 1
        if got != want:
            bad += 1
            if bad <= 10:
                check(False, f"mutant {i} ({kind}): C++ {'ok' if got else 'failed'}"
                             f"{' %d bytes' % got[0] if got else ''}, reader {'ok' if want else 'failed'}"
                             f"{' %d bytes' % want[0] if want else ''}")
    print("terrain_codec: mutants (failed, decoded) by kind:",
          ", ".join(f"{k} {v[0]}/{v[1]}" for k, v in sorted(kinds.items())))
    check(bad == 0, f"{bad} of {len(verdicts)} damaged streams judged otherwise")


def main():
    argv = sys.argv
    if len(argv) >= 3 and argv[1] == "--read":
        s = read_section(open(argv[2], "rb").read())
        print({k: (v if not isinstance(v, (bytes, list)) or len(v) < 20 else f"<{len(v)}>") for k, v in s.items()})
        return 0
    if len(argv) >= 3 and argv[1] == "--damage":
        import json
        with tempfile.TemporaryDirectory() as gen:
            subprocess.run([sys.executable, "-B", os.path.join(HERE, "content", "terrain.py"), "--out", gen], check=True)
            body = open(os.path.join(gen, "terrain", "map.trn"), "rb").read()
        section = read_section(body)
        section["stream"] = body[section["heights_at"]:section["heights_at"] + section["heights_size"]]
        verdicts = write_mutants(argv[2], section, int(argv[3]) if len(argv) > 3 else MUTANTS, random.Random(SEED))
        with open(os.path.join(argv[2], "mutants.txt"), "w") as f:
            for kind, v in verdicts:
                f.write(f"{kind} {'failed' if v is None else 'ok %d' % v[0]}\n")
        return 0
    if len(argv) >= 3 and argv[1] == "--fuzz":
        with tempfile.TemporaryDirectory() as gen, tempfile.TemporaryDirectory() as corpus:
            subprocess.run([sys.executable, "-B", os.path.join(HERE, "content", "terrain.py"), "--out", gen], check=True)
            body = open(os.path.join(gen, "terrain", "map.trn"), "rb").read()
            section = read_section(body)
            starts = section["block_starts"] + [section["heights_at"] + section["heights_size"]]
            blocks = [body[starts[i]:starts[i + 1]] for i in range(len(starts) - 1)]
            for i, block in enumerate(blocks):
                with open(os.path.join(corpus, f"block{i}"), "wb") as f:
                    f.write(b"\x00" + block)
                with open(os.path.join(corpus, f"square{i}"), "wb") as f:
                    f.write(b"\x03" + b"".join(blocks[(i + j) % len(blocks)] for j in range(4)))
            return subprocess.run(argv[2:] + [corpus]).returncode
    if len(argv) in (3, 4) and argv[1] == "--run":
        run(*((argv[2], argv[3]) if len(argv) == 4 else ("", argv[2])))
        return summary("terrain_codec")
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
