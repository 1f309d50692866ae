#!/usr/bin/env python3
"""An independent reader and writer of the QTEX and QTTX texture containers, and the interop
check of the program's reader and writers against it.

  qtex.py --run LAUNCHER PROGRAM

writes containers and their blocks into a temporary folder (cases.txt lists them), runs the
program's ImgQtexInterop tests on it (OV_QTEX_DIR names the folder: the program decodes the
script's containers and writes its own from the same blocks), then decodes what the program
wrote and compares it with the blocks and, byte for byte, with this writer's output.

The script's writer follows the same pass rules as the program's (prices, greedy runs of at
most 18) and can also write passes the program would not: every allowed pass even when it
does not pay, and runs cut short at random. Content holds no block the solid-colour pass would
take (building solid blocks is the block codec's business, not this script's), so a solid pass
appears only as one that replaces nothing.
"""
import argparse
import os
import random
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import check, summary, windows_path  # noqa: E402

FOURCCS = ["DXT1", "DXT2", "DXT3", "DXT4", "DXT5", "DXTA", "DXTL", "DXTN"]
TRANSPARENT, ALPHA4, ALPHA8, SOLID, GUTTER = 1, 2, 4, 8, 16
SEED = 0x8141


def layout(fourcc):
    """(alpha words, colour words, words per block)."""
    if fourcc == "DXT1":
        return False, True, 2
    if fourcc == "DXTA":
        return True, False, 2
    return True, True, 4


def max_levels(w, h):
    m = max(w, h)
    c = m.bit_length() - 1
    return c + 1 + (1 if m & (m - 1) and m >> (c - 1) & 1 else 0)


def level_dims(w, h, n):
    return max(1, w >> n), max(1, h >> n)


def block_count(w, h):
    return ((w + 3) // 4) * ((h + 3) // 4)


def is_gutter(i):
    return i % 32 in (0, 1, 30, 31)


def gutter_blocks():
    return {r * 64 + c for r in range(64) for c in range(64) if is_gutter(r) or is_gutter(c)}


def mirror(blocks):
    """Rebuilds the gutter blocks of a 64 x 64-block DXT2/DXT3 level from their sources."""
    def rev_nibbles(w):
        return sum(((w >> (16 * row + 4 * i)) & 15) << (16 * row + 4 * (3 - i)) for row in range(2) for i in range(4))

    def rev_pairs(w):
        return sum(((w >> (8 * row + 2 * i)) & 3) << (8 * row + 2 * (3 - i)) for row in range(4) for i in range(4))

    def swap16(w):
        return ((w << 16) | (w >> 16)) & 0xFFFFFFFF

    for r in range(64):
        for c in range(64):
            h, v = is_gutter(c), is_gutter(r)
            if not (h or v):
                continue
            a0, a1, e, ix = blocks[(r ^ 3 if v else r) * 64 + (c ^ 3 if h else c)]
            if h:
                a0, a1, ix = rev_nibbles(a0), rev_nibbles(a1), rev_pairs(ix)
            if v:
                a0, a1 = swap16(a1), swap16(a0)
                ix = struct.unpack("<I", struct.pack(">I", ix))[0]
            blocks[r * 64 + c] = [a0, a1, e, ix]


# ---------------------------------------------------------------- bits

class BitWriter:
    def __init__(self):
        self.bits = []

    def put(self, value, n):
        self.bits += [(value >> (n - 1 - i)) & 1 for i in range(n)]

    def words(self):
        bits = self.bits + [0] * (-len(self.bits) % 32)
        return [int("".join(map(str, bits[i:i + 32])), 2) for i in range(0, len(bits), 32)]


class BitReader:
    def __init__(self, words):
        self.bits = "".join(f"{w:032b}" for w in words)
        self.pos = 0

    def peek(self, n):
        s = self.bits[self.pos:self.pos + n]
        return int((s + "0" * (n - len(s))) or "0", 2)

    def read(self, n):
        v = self.peek(n)
        self.pos += n
        return v


def run_length(reader):
    top = reader.peek(6)
    if top >= 32:
        reader.read(1)
        return 1
    if top >= 16:
        reader.read(2)
        return 18
    reader.read(6)
    return 17 - top


def put_run(writer, n):
    if n == 1:
        writer.put(1, 1)
    elif n == 18:
        writer.put(1, 2)
    else:
        writer.put(17 - n, 6)


def run_bits(n):
    return 1 if n == 1 else 2 if n == 18 else 6


# ---------------------------------------------------------------- reading

def decode_container(data, solid=None):
    """(fourcc, w, h, levels of blocks (lists of word lists)). A solid-colour pass needs `solid`:
    (level, block, 0xRRGGBB) -> the block's colour words as the caller models them."""
    magic, fourcc, w, h = struct.unpack_from("<4s4sHH", data)
    fourcc = fourcc.decode()
    alpha, colour, words = layout(fourcc)
    out, offset, n = [], 12, 0
    while offset != len(data) and (w >> n or h >> n):
        size, flags = struct.unpack_from("<II", data, offset)
        lw, lh = level_dims(w, h, n)
        count = block_count(lw, lh)
        body = data[offset + 8: offset + size]
        body_words = list(struct.unpack_from(f"<{len(body) // 4}I", body))
        blocks = [[0] * words for _ in range(count)]
        adone, cdone = [False] * count, [False] * count
        gutter = flags & GUTTER and fourcc in ("DXT2", "DXT3") and (lw, lh) == (256, 256)
        if gutter:
            for b in gutter_blocks():
                adone[b] = cdone[b] = True
        reader = BitReader(body_words if flags else [])
        cw = 2 if alpha else 0

        def run_pass(done, three, apply):
            b = 0
            while b < count and done[b]:
                b += 1
            while b < count:
                length = run_length(reader)
                sym = reader.read(1)
                if sym and three:
                    sym = 1 + reader.read(1)  # 1 zero, 2 value
                k = 0
                while k < length and b < count:
                    if not done[b]:
                        if sym:
                            apply(b, sym)
                        k += 1
                    b += 1
                while b < count and done[b]:
                    b += 1

        if flags & TRANSPARENT and fourcc == "DXT1":
            def t(b, _):
                blocks[b][0], blocks[b][1] = 0xFFFFFFFE, 0xFFFFFFFF
                adone[b] = cdone[b] = True
            run_pass(cdone, False, t)
        if flags & ALPHA4 and fourcc in ("DXT2", "DXT3"):
            v4 = reader.read(4)

            def a4(b, sym):
                blocks[b][0] = blocks[b][1] = v4 * 0x11111111 if sym == 2 else 0
                adone[b] = True
            run_pass(adone, True, a4)
        if flags & ALPHA8 and fourcc in ("DXT4", "DXT5", "DXTA", "DXTL"):
            v8 = reader.read(8)

            def a8(b, sym):
                blocks[b][0], blocks[b][1] = (v8 * 0x101 if sym == 2 else 0), 0
                adone[b] = True
            run_pass(adone, True, a8)
        if flags & SOLID and colour:
            rgb = reader.read(24)

            def s(b, _):
                if solid is None:
                    raise AssertionError("content holds no solid block")
                blocks[b][cw], blocks[b][cw + 1] = solid(n, b, rgb)
                cdone[b] = True
            run_pass(cdone, False, s)
        raw = iter(body_words[(reader.pos + 31) // 32 if flags else 0:])
        if alpha:
            for b in range(count):
                if not adone[b]:
                    blocks[b][0], blocks[b][1] = next(raw, 0), next(raw, 0)
        if colour:
            for b in range(count):
                if not cdone[b]:
                    blocks[b][cw] = next(raw, 0)
            for b in range(count):
                if not cdone[b]:
                    blocks[b][cw + 1] = next(raw, 0)
        if gutter:
            mirror(blocks)
        out.append(blocks)
        offset += size
        n += 1
    return fourcc, w, h, out


# ---------------------------------------------------------------- writing

def uniform4(block):
    v = block[0] & 15
    return v if block[0] == v * 0x11111111 and block[1] == block[0] else None


PATTERNS8 = (0x00000000, 0x24924924, 0x49249249, 0x6DB6DB6D, 0x92492492, 0xB6DB6DB6, 0xDB6DB6DB, 0xFFFFFFFF)


def uniform8(block):
    if block[1] not in PATTERNS8 or block[0] >> 16 != (block[1] >> 8) & 0xFFFF:
        return None
    a0, a1, k = block[0] & 255, (block[0] >> 8) & 255, (block[0] >> 16) & 7
    if k <= 1:
        return a1 if k else a0
    if a0 > a1:
        return ((8 - k) * a0 + (k - 1) * a1 + 3) // 7
    if k >= 6:
        return 0 if k == 6 else 255
    return ((6 - k) * a0 + (k - 1) * a1 + 2) // 5


def pass_value(uniform, done):
    counts, best, best_count = {}, 0, 0
    for b, u in enumerate(uniform):
        if done[b] or not u:
            continue
        counts[u] = counts.get(u, 0) + 1
        if counts[u] > best_count:
            best, best_count = u, counts[u]
    return best


def encode_level(blocks, fourcc, lw, lh, gutters, odd, rnd):
    alpha, colour, _ = layout(fourcc)
    count = len(blocks)
    adone, cdone = [False] * count, [False] * count
    flags = 0
    if gutters:
        flags |= GUTTER
        for b in gutter_blocks():
            adone[b] = cdone[b] = True
    writer = BitWriter()
    cw = 2 if alpha else 0

    def write_pass(symbols, done, also, header_bits, header, three):
        runs = []
        for b in range(count):
            if done[b]:
                continue
            limit = rnd.randint(1, 18) if odd else 18
            if runs and runs[-1][0] == symbols[b] and runs[-1][1] < min(18, runs[-1][2]):
                runs[-1][1] += 1
            else:
                runs.append([symbols[b], 1, limit])
        cost = header_bits + sum(run_bits(n) + (2 if s and three else 1) for s, n, _ in runs)
        saving = 64 * sum(n for s, n, _ in runs if s)
        if not odd and cost >= saving:
            return False
        writer.put(header, header_bits)
        for s, n, _ in runs:
            put_run(writer, n)
            if three:
                writer.put(0, 1) if not s else writer.put(1 + s, 2)
            else:
                writer.put(1 if s else 0, 1)
        for b in range(count):
            if not done[b] and symbols[b]:
                done[b] = True
                if also is not None:
                    also[b] = True
        return True

    if fourcc == "DXT1":
        symbols = [1 if blk[1] == 0xFFFFFFFF and blk[0] >> 16 >= blk[0] & 0xFFFF else 0 for blk in blocks]
        if write_pass(symbols, cdone, adone, 0, 0, False):
            flags |= TRANSPARENT
    if fourcc in ("DXT2", "DXT3", "DXT4", "DXT5", "DXTA", "DXTL"):
        four = fourcc in ("DXT2", "DXT3")
        uniform = [uniform4(blk) if four else uniform8(blk) for blk in blocks]
        value = pass_value(uniform, adone)
        symbols = [1 if u == 0 else 2 if u is not None and u == value else 0 for u in uniform]
        if write_pass(symbols, adone, None, 4 if four else 8, value, True):
            flags |= ALPHA4 if four else ALPHA8
    if colour and odd:  # a solid pass that replaces nothing
        if write_pass([0] * count, cdone, None, 24, rnd.getrandbits(24), False):
            flags |= SOLID
    words = writer.words() if flags & ~GUTTER else []
    if alpha:
        for b in range(count):
            if not adone[b]:
                words += blocks[b][0:2]
    if colour:
        words += [blocks[b][cw] for b in range(count) if not cdone[b]]
        words += [blocks[b][cw + 1] for b in range(count) if not cdone[b]]
    return struct.pack("<II", 8 + 4 * len(words), flags) + struct.pack(f"<{len(words)}I", *words)


def encode_container(levels, fourcc, w, h, qttx=False, odd=False, rnd=None):
    out = struct.pack("<4s4sHH", b"QTTX" if qttx else b"QTEX", fourcc.encode(), w, h)
    for n, blocks in enumerate(levels):
        lw, lh = level_dims(w, h, n)
        gutters = qttx and n == 0 and fourcc in ("DXT2", "DXT3") and (lw, lh) == (256, 256)
        out += encode_level(blocks, fourcc, lw, lh, gutters, odd, rnd)
    return out


# ---------------------------------------------------------------- content and the check

SOLID_INDICES = (0x00000000, 0x55555555, 0xAAAAAAAA, 0xFFFFFFFF)


def content(fourcc, count, rnd):
    """Random blocks mixed with stretches of the blocks each pass replaces word for word; none solid."""
    alpha, colour, words = layout(fourcc)
    cw = 2 if alpha else 0
    blocks = []
    kind = 0
    for _ in range(count):
        blk = [rnd.getrandbits(32) for _ in range(words)]
        if colour:
            while blk[cw + 1] in SOLID_INDICES:
                blk[cw + 1] = rnd.getrandbits(32)
        if rnd.randrange(10) == 0:  # stretches of one kind: runs of every length up to 18 and past
            kind = rnd.randrange(4)
        if kind == 0 and fourcc == "DXT1":
            blk = [0xFFFFFFFE, 0xFFFFFFFF]
        elif kind == 0 and fourcc in ("DXT2", "DXT3"):
            blk[0] = blk[1] = rnd.choice((3, 3, 12)) * 0x11111111
        elif kind == 0 and fourcc in ("DXT4", "DXT5", "DXTA", "DXTL"):
            blk[0], blk[1] = rnd.choice((0x5050, 0x5050, 0xEEEE)), 0
        elif kind == 1 and alpha:
            blk[0] = blk[1] = 0
        blocks.append(blk)
    return blocks


def make_cases(folder):
    rnd = random.Random(SEED)
    cases = []
    for fourcc in FOURCCS:
        w, h = 64, 36
        levels = [content(fourcc, block_count(*level_dims(w, h, n)), rnd) for n in range(max_levels(w, h))]
        cases.append((f"{fourcc.lower()}-chain", fourcc, w, h, levels, False))
    for fourcc in ("DXT2", "DXT3"):
        blocks = content(fourcc, 4096, rnd)
        mirror(blocks)
        cases.append((f"{fourcc.lower()}-gutters", fourcc, 256, 256, [blocks], True))
    index = []
    for name, fourcc, w, h, levels, qttx in cases:
        with open(os.path.join(folder, name + ".blocks"), "wb") as f:
            for blocks in levels:
                for blk in blocks:
                    f.write(struct.pack(f"<{len(blk)}I", *blk))
        for mode in ("greedy", "odd"):
            data = encode_container(levels, fourcc, w, h, qttx, mode == "odd", random.Random(rnd.getrandbits(32)))
            with open(os.path.join(folder, f"py-{mode}-{name}.qtex"), "wb") as f:
                f.write(data)
        index.append(f"case {name} {FOURCCS.index(fourcc)} {w} {h} {len(levels)} {int(qttx)}")
    with open(os.path.join(folder, "cases.txt"), "w") as f:
        f.write("\n".join(index) + "\n")
    return cases


def check_program_output(folder, cases):
    for name, fourcc, w, h, levels, qttx in cases:
        path = os.path.join(folder, f"cpp-{name}.qtex")
        if not check(os.path.exists(path), f"{name}: the program wrote no container"):
            continue
        with open(path, "rb") as f:
            data = f.read()
        with open(os.path.join(folder, f"py-greedy-{name}.qtex"), "rb") as f:
            ours = f.read()
        check(data[:4] == (b"QTTX" if qttx else b"QTEX"), f"{name}: magic")
        got = decode_container(data)
        check(got[0] == fourcc and got[1:3] == (w, h), f"{name}: header")
        check(got[3] == levels, f"{name}: this reader decodes the program's container to its blocks")
        check(data == ours, f"{name}: the program's container equals this writer's byte for byte")
        if qttx:
            # Gutter blocks are absent: other contents in them give the same container.
            scrambled = [list(b) for b in levels[0]]
            gutters = gutter_blocks()
            for b in gutters:
                scrambled[b] = [x ^ 0x5A5A5A5A for x in scrambled[b]]
            check(len(gutters) == 960 and encode_container([scrambled], fourcc, w, h, qttx=True) == data,
                  f"{name}: the 960 gutter blocks are absent from the container")


def self_check():
    rnd = random.Random(1)
    for fourcc in FOURCCS:
        levels = [content(fourcc, 20, rnd)]
        for odd in (False, True):
            data = encode_container(levels, fourcc, 80, 4, odd=odd, rnd=random.Random(2))
            check(decode_container(data)[3] == levels, f"{fourcc}: this writer and reader agree (odd={odd})")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--run", nargs="+", metavar="COMMAND", required=True)
    args = parser.parse_args()
    self_check()
    with tempfile.TemporaryDirectory() as tmp:
        cases = make_cases(tmp)
        print(f"{len(cases)} cases, seed {SEED:#x}")
        env = dict(os.environ, OV_QTEX_DIR=windows_path(tmp))
        code = subprocess.run(args.run + ["--gtest_filter=ImgQtexInterop.*", "--gtest_brief=1"], env=env).returncode
        check(code == 0, "the program's interop tests passed")
        check_program_output(tmp, cases)
    return summary("qtex interop")


if __name__ == "__main__":
    sys.exit(main())
