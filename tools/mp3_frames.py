#!/usr/bin/python3
"""A small MPEG audio Layer III frame writer, for what encoders never write.

  mp3_frames.py FOLDER        writes the set into FOLDER (one .mp3 per case), prints the paths
  mp3_frames.py --seeds FOLDER   short files for the fuzzer, also with tables 4 and 14 and window
                                 switching with block type 0

Each frame carries its own main data (main_data_begin 0) at the highest bitrate of its version.
The quantized values and the side information are random within the legal ranges, per case:
mixed blocks (MPEG-1), short blocks in legal window sequences, intensity stereo (MPEG-1 with
is_pos 7, MPEG-2 with both intensity scales), middle/side, scfsi, preflag, count1 table B, every
Huffman table and linbits.
The code tables come from the decoder's table source (they are the standard's data); the rest
follows the standard's bitstream syntax.
"""
import os
import random
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE_SOURCE = os.path.join(HERE, "..", "src", "Engine", "Sound", "Mp3", "Mp3TableData.cpp")

LONG = {
    (1, 0): [0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 52, 62, 74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576],
    (1, 1): [0, 4, 8, 12, 16, 20, 24, 30, 36, 42, 50, 60, 72, 88, 106, 128, 156, 190, 230, 276, 330, 384, 576],
    (1, 2): [0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 54, 66, 82, 102, 126, 156, 194, 240, 296, 364, 448, 550, 576],
    (2, 0): [0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576],
    (2, 1): [0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 114, 136, 162, 194, 232, 278, 332, 394, 464, 540, 576],
    (2, 2): [0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576],
    (25, 2): [0, 12, 24, 36, 48, 60, 72, 88, 108, 132, 160, 192, 232, 280, 336, 400, 476, 566, 568, 570, 572, 574,
              576],
}
SHORT = {
    (1, 0): [0, 4, 8, 12, 16, 22, 30, 40, 52, 66, 84, 106, 136, 192],
    (1, 1): [0, 4, 8, 12, 16, 22, 28, 38, 50, 64, 80, 100, 126, 192],
    (1, 2): [0, 4, 8, 12, 16, 22, 30, 42, 58, 78, 104, 138, 180, 192],
    (2, 0): [0, 4, 8, 12, 18, 24, 32, 42, 56, 74, 100, 132, 174, 192],
    (2, 1): [0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 136, 180, 192],
    (2, 2): [0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192],
    (25, 2): [0, 8, 16, 24, 36, 52, 72, 96, 124, 160, 162, 164, 166, 192],
}
for f in range(2):
    LONG[(25, f)] = LONG[(2, 2)]
    SHORT[(25, f)] = SHORT[(2, 2)]

SLEN = [(0, 0), (0, 1), (0, 2), (0, 3), (3, 0), (1, 1), (1, 2), (1, 3), (2, 1), (2, 2), (2, 3), (3, 1), (3, 2),
        (3, 3), (4, 2), (4, 3)]
PARTITIONS = [
    [[6, 5, 5, 5], [9, 9, 9, 9], [6, 9, 9, 9]],
    [[6, 5, 7, 3], [9, 9, 12, 6], [6, 9, 12, 6]],
    [[11, 10, 0, 0], [18, 18, 0, 0], [15, 18, 0, 0]],
    [[7, 7, 7, 0], [12, 12, 12, 0], [6, 15, 12, 0]],
    [[6, 6, 6, 3], [12, 9, 9, 6], [6, 12, 9, 6]],
    [[8, 8, 5, 0], [15, 12, 9, 0], [6, 18, 9, 0]],
]
LINBITS = {16: 1, 17: 2, 18: 3, 19: 4, 20: 6, 21: 8, 22: 10, 23: 13,
           24: 4, 25: 5, 26: 6, 27: 7, 28: 8, 29: 9, 30: 11, 31: 13}
SIZES = {1: 2, 2: 3, 3: 3, 5: 4, 6: 4, 7: 6, 8: 6, 9: 6, 10: 8, 11: 8, 12: 8, 13: 16, 15: 16}


def load_codes():
    text = open(TABLE_SOURCE).read()
    codes = {}
    for name, body in re.findall(r"MP3_HUFF_CODES_(\w+)\[\d+\] = \{(.*?)\};", text, re.S):
        codes[name] = [(int(c, 16), int(n)) for c, n in re.findall(r"\{0x([0-9a-f]+), (\d+)\}", body)]
    return codes


CODES = load_codes()


def pair_code(table, x, y):
    """The code of the pair (x, y) in a table (values already capped at 15 for linbits tables)."""
    if table >= 24:
        return CODES["24"][x * 16 + y]
    if table >= 16:
        return CODES["16"][x * 16 + y]
    return CODES[str(table)][x * SIZES[table] + y]


class Bits:
    def __init__(self):
        self.bits = []

    def put(self, value, n):
        for i in range(n - 1, -1, -1):
            self.bits.append(value >> i & 1)

    def bytes(self):
        out = bytearray()
        for i in range(0, len(self.bits), 8):
            chunk = self.bits[i:i + 8] + [0] * (8 - len(self.bits[i:i + 8]))
            out.append(int("".join(map(str, chunk)), 2))
        return bytes(out)


def tables_for(peak):
    """Tables that can code a region whose largest magnitude is peak."""
    if peak == 0:
        return [0]
    found = [t for t, size in SIZES.items() if peak < size]
    found += [t for t, bits in LINBITS.items() if peak <= 15 + (1 << bits) - 1]
    return found


def put_pair(bits, table, x, y):
    if table == 0:
        return
    linbits = LINBITS.get(table, 0)
    cx, cy = min(abs(x), 15), min(abs(y), 15)
    code, n = pair_code(table, cx, cy)
    bits.put(code, n)
    for v, c in ((x, cx), (y, cy)):
        if linbits and c == 15:
            bits.put(abs(v) - 15, linbits)
        if v:
            bits.put(1 if v < 0 else 0, 1)


def huffman(rnd, q, gc, long_edges, short_edges, odd=False):
    """Codes 576 values (coded order) into bits; fills the region fields of gc. Odd streams name
    tables 4 and 14, which decode as 3 and 13."""
    n = max([i + 1 for i, v in enumerate(q) if v] or [0])
    n += n & 1
    start = n
    while start >= 4 and max(abs(v) for v in q[start - 4:start]) <= 1:
        start -= 4
    while start + 4 * ((n - start + 3) // 4) > 576:
        start += 2
    gc["big_values"] = start // 2
    if gc["window_switching"]:
        r1 = 3 * short_edges[3] if gc["block_type"] == 2 and not gc["mixed"] else long_edges[8]
        bounds = [min(r1, start), start]
    else:
        r0 = rnd.randrange(16)
        r1 = rnd.randrange(min(8, 21 - r0))
        gc["region0_count"], gc["region1_count"] = r0, r1
        b1 = min(long_edges[r0 + 1], start)
        b2 = min(max(long_edges[r0 + r1 + 2], b1), start)
        bounds = [b1, b2, start]
    bits = Bits()
    lo = 0
    gc["table_select"] = [0, 0, 0]
    for region, hi in enumerate(bounds):
        peak = max([abs(v) for v in q[lo:hi]] or [0])
        table = rnd.choice(tables_for(peak))
        gc["table_select"][region] = table
        if odd and table in (3, 13) and rnd.random() < 0.5:
            gc["table_select"][region] = table + 1
        for i in range(lo, hi, 2):
            put_pair(bits, table, q[i], q[i + 1])
        lo = hi
    gc["count1table_select"] = rnd.randrange(2)
    quads = CODES["B" if gc["count1table_select"] else "A"]
    i = start
    while i < n:
        v = q[i:i + 4] + [0] * (4 - len(q[i:i + 4]))
        index = sum((1 if v[k] else 0) << (3 - k) for k in range(4))
        code, length = quads[index]
        bits.put(code, length)
        for k in range(4):
            if v[k]:
                bits.put(1 if v[k] < 0 else 0, 1)
        i += 4
    return bits.bits


def random_values(rnd, count, peak):
    q = [0] * 576
    for i in range(count):
        r = rnd.random()
        if r < 0.35:
            v = 0
        elif r < 0.8:
            v = 1
        elif r < 0.97:
            v = rnd.randrange(2, 16)
        else:
            v = rnd.randrange(16, peak + 1) if peak >= 16 else 2
        q[i] = -v if rnd.random() < 0.5 else v
    return q


class Case:
    def __init__(self, name, version, freq, mode, frames=12, **kw):
        self.name, self.version, self.freq, self.mode, self.frames = name, version, freq, mode, frames
        self.blocks = kw.get("blocks", "random")          # long, short, mixed, random
        self.mode_ext = kw.get("mode_ext", [0])
        self.seed = kw.get("seed", 1)
        self.previous = "long"
        # Fuzzing seeds only: tables 4 and 14, window switching with block type 0.
        self.odd = kw.get("odd", False)


HZ = {1: [44100, 48000, 32000], 2: [22050, 24000, 16000], 25: [11025, 12000, 8000]}


def header_bytes(case, mode_ext, bitrate_index, padding):
    bits = Bits()
    bits.put(0x7FF, 11)
    bits.put(0 if case.version == 25 else 1, 1)
    bits.put(1 if case.version == 1 else 0, 1)
    bits.put(1, 2)                       # Layer III
    bits.put(1, 1)                       # no CRC
    bits.put(bitrate_index, 4)
    bits.put(case.freq, 2)
    bits.put(padding, 1)
    bits.put(0, 1)
    bits.put(case.mode, 2)
    bits.put(mode_ext, 2)
    bits.put(0, 4)
    return bits


# The window sequences of the standard: short blocks are entered through a start block and left
# through a stop block.
NEXT = {"long": ["long", "start"], "start": ["short", "mixed"], "short": ["short", "stop"],
        "mixed": ["mixed", "stop"], "stop": ["long", "start"]}


def choose_block(rnd, case):
    if case.blocks == "random":
        # The references read MPEG-2 mixed blocks each their own way: MPEG-1 only.
        choices = [k for k in NEXT[case.previous] if case.version == 1 or k != "mixed"]
        case.previous = rnd.choice(choices)
        kind = case.previous
    else:
        kind = case.blocks
    gc = {"window_switching": 0, "block_type": 0, "mixed": 0, "subblock_gain": [0, 0, 0]}
    if kind == "long":
        return gc
    gc["window_switching"] = 1
    gc["block_type"] = {"start": 1, "short": 2, "mixed": 2, "stop": 3}[kind]
    if case.odd and kind in ("start", "stop") and rnd.random() < 0.5:
        gc["block_type"] = 0
    gc["mixed"] = 1 if kind == "mixed" else 0
    if gc["block_type"] == 2:
        gc["subblock_gain"] = [rnd.randrange(3) for _ in range(3)]
    return gc


def intensity_cut(rnd, q, gc, long_edges, short_edges, mpeg1):
    """Zeros the right channel above random bands (per window for short blocks)."""
    if gc["block_type"] == 2 and gc["window_switching"]:
        first = 3 if gc["mixed"] else 0
        if gc["mixed"]:
            for i in range(3 * short_edges[3]):
                q[i] = q[i] if rnd.random() < 0.5 else 0
        for w in range(3):
            cut = rnd.randrange(first, 13)
            for sfb in range(cut, 13):
                width = short_edges[sfb + 1] - short_edges[sfb]
                base = 3 * short_edges[sfb] + w * width
                for i in range(base, base + width):
                    q[i] = 0
    else:
        cut = long_edges[rnd.randrange(0, 21)]
        for i in range(cut, 576):
            q[i] = 0


def scalefactors_mpeg1(rnd, bits, gc, gr, scfsi, intensity_right):
    compress = rnd.randrange(16)
    gc["scalefac_compress"] = compress
    slen1, slen2 = SLEN[compress]
    if gc["window_switching"] and gc["block_type"] == 2:
        if gc["mixed"]:
            for _ in range(8):
                bits.put(rnd.randrange(1 << slen1), slen1)
            bands = [(3, 6, slen1), (6, 12, slen2)]
        else:
            bands = [(0, 6, slen1), (6, 12, slen2)]
        for lo, hi, n in bands:
            for _ in range((hi - lo) * 3):
                bits.put(rnd.randrange(min(1 << n, 8) if intensity_right else 1 << n), n)
        return
    groups = [(6, slen1), (5, slen1), (5, slen2), (5, slen2)]
    for g, (count, n) in enumerate(groups):
        if gr == 1 and scfsi >> (3 - g) & 1:
            continue
        for _ in range(count):
            # Intensity positions 0..7 (7 is the illegal one) when the right channel codes them.
            value = rnd.randrange(1 << n)
            if intensity_right and n >= 3:
                value = rnd.randrange(8)
            bits.put(value, n)


def scalefactors_mpeg2(rnd, bits, gc, intensity_right):
    short = gc["window_switching"] and gc["block_type"] == 2
    kind = (2 if gc["mixed"] else 1) if short else 0
    while True:
        sfc = rnd.randrange(512)
        if not intensity_right:
            if sfc < 400:
                slen, table = [(sfc >> 4) // 5, (sfc >> 4) % 5, (sfc & 15) >> 2, sfc & 3], 0
            elif sfc < 500:
                s = sfc - 400
                slen, table = [(s >> 2) // 5, (s >> 2) % 5, s & 3, 0], 1
            else:
                s = sfc - 500
                slen, table = [s // 3, s % 3, 0, 0], 2
        else:
            s = sfc >> 1
            if s < 180:
                slen, table = [s // 36, s % 36 // 6, s % 36 % 6, 0], 3
            elif s < 244:
                s -= 180
                slen, table = [(s & 63) >> 4, (s & 15) >> 2, s & 3, 0], 4
            else:
                s -= 244
                slen, table = [s // 3, s % 3, 0, 0], 5
        # Partitions of no bits make intensity positions the references read differently.
        counts = PARTITIONS[table][kind]
        if max(slen) <= 4 and not (intensity_right and any(c and not n for c, n in zip(counts, slen))):
            break
    gc["scalefac_compress"] = sfc
    for part, count in enumerate(PARTITIONS[table][kind]):
        for _ in range(count):
            value = rnd.randrange(1 << slen[part])
            # One reference takes intensity position 7 as illegal here as in MPEG-1, the other
            # takes every position as legal.
            if intensity_right and value == 7:
                value = 6
            bits.put(value, slen[part])


def granule(rnd, case, gr, ch, gc, q, scfsi, intensity_right, long_edges, short_edges):  # noqa: PLR0913
    part2 = Bits()
    if case.version == 1:
        scalefactors_mpeg1(rnd, part2, gc, gr, scfsi, intensity_right)
    else:
        scalefactors_mpeg2(rnd, part2, gc, intensity_right)
    gc["global_gain"] = rnd.randrange(135, 165)
    gc["preflag"] = rnd.randrange(2) if case.version == 1 else 0
    gc["scalefac_scale"] = rnd.randrange(2)
    part3 = huffman(rnd, q, gc, long_edges, short_edges, case.odd)
    gc["part2_3_length"] = len(part2.bits) + len(part3)
    return part2.bits + part3


def side_info(case, channels, scfsi, grs):
    bits = Bits()
    mpeg1 = case.version == 1
    bits.put(0, 9 if mpeg1 else 8)                       # main_data_begin
    bits.put(0, (5 if channels == 1 else 3) if mpeg1 else (1 if channels == 1 else 2))
    if mpeg1:
        for ch in range(channels):
            bits.put(scfsi[ch], 4)
    for gcs in grs:
        for gc in gcs:
            bits.put(gc["part2_3_length"], 12)
            bits.put(gc["big_values"], 9)
            bits.put(gc["global_gain"], 8)
            bits.put(gc["scalefac_compress"], 4 if mpeg1 else 9)
            bits.put(gc["window_switching"], 1)
            if gc["window_switching"]:
                bits.put(gc["block_type"], 2)
                bits.put(gc["mixed"], 1)
                bits.put(gc["table_select"][0], 5)
                bits.put(gc["table_select"][1], 5)
                for g in gc["subblock_gain"]:
                    bits.put(g, 3)
            else:
                for t in gc["table_select"]:
                    bits.put(t, 5)
                bits.put(gc["region0_count"], 4)
                bits.put(gc["region1_count"], 3)
            if mpeg1:
                bits.put(gc["preflag"], 1)
            bits.put(gc["scalefac_scale"], 1)
            bits.put(gc["count1table_select"], 1)
    return bits


def frame(rnd, case):
    mpeg1 = case.version == 1
    channels = 1 if case.mode == 3 else 2
    granules = 2 if mpeg1 else 1
    hz = HZ[case.version][case.freq]
    bitrate_index = 14
    kbps = 320 if mpeg1 else 160
    length = kbps * 1000 * (144 if mpeg1 else 72) // hz
    side_len = (17 if channels == 1 else 32) if mpeg1 else (9 if channels == 1 else 17)
    room = (length - 4 - side_len) * 8
    mode_ext = rnd.choice(case.mode_ext) if case.mode == 1 else 0
    long_edges = LONG[(case.version, case.freq)]
    short_edges = SHORT[(case.version, case.freq)]
    count = rnd.randrange(40, 420)
    blocks = [choose_block(rnd, case) for _ in range(granules)]
    scfsi = [0, 0]
    if mpeg1 and all(b["block_type"] != 2 for b in blocks):
        scfsi = [rnd.randrange(16), rnd.randrange(16)]
    while True:
        grs = []
        payload = []
        for gr in range(granules):
            gcs = []
            for ch in range(channels):
                gc = dict(blocks[gr])
                q = random_values(rnd, count, 300)
                intensity_right = ch == 1 and mode_ext & 1
                if intensity_right:
                    intensity_cut(rnd, q, gc, long_edges, short_edges, mpeg1)
                payload += granule(rnd, case, gr, ch, gc, q, scfsi[ch], intensity_right, long_edges, short_edges)
                gcs.append(gc)
            grs.append(gcs)
        if len(payload) <= room and all(gc["part2_3_length"] < 4096 for gcs in grs for gc in gcs):
            break
        count = count * 2 // 3
    out = header_bytes(case, mode_ext, bitrate_index, 0).bytes()
    out += side_info(case, channels, scfsi, grs).bytes()
    main = Bits()
    main.bits = payload
    data = main.bytes()
    return out + data + bytes(length - len(out) - len(data))


CASES = [
    Case("frames_mpeg1_mixed", 1, 0, 1, blocks="mixed", mode_ext=[0, 2], seed=11),
    Case("frames_mpeg1_short", 1, 1, 0, blocks="short", seed=12),
    Case("frames_mpeg1_intensity", 1, 0, 1, mode_ext=[1, 3], seed=13),
    Case("frames_mpeg1_random", 1, 2, 1, mode_ext=[0, 1, 2, 3], seed=14),
    Case("frames_mpeg1_mono", 1, 0, 3, seed=15),
    Case("frames_mpeg2_intensity", 2, 0, 1, mode_ext=[1, 3], seed=21),
    Case("frames_mpeg2_short", 2, 1, 1, blocks="short", mode_ext=[0, 2], seed=22),
    Case("frames_mpeg25_8000", 25, 2, 1, mode_ext=[0, 1, 2, 3], seed=31),
    Case("frames_mpeg25_11025_short", 25, 0, 0, blocks="short", seed=32),
]


SEEDS = [
    Case("seed_mpeg1_odd", 1, 0, 1, frames=3, mode_ext=[1, 3], odd=True, seed=41),
    Case("seed_mpeg2_odd", 2, 1, 1, frames=3, mode_ext=[1, 3], odd=True, seed=42),
]


def write_set(folder, cases=None):
    """Writes every case (or the given ones) into folder; returns the paths by name."""
    paths = {}
    for case in CASES if cases is None else cases:
        rnd = random.Random(case.seed)
        path = os.path.join(folder, case.name + ".mp3")
        with open(path, "wb") as f:
            for _ in range(case.frames):
                f.write(frame(rnd, case))
        paths[case.name] = path
    return paths


def main():
    args = sys.argv[1:]
    seeds = args[:1] == ["--seeds"]
    if seeds:
        args = args[1:]
    if len(args) != 1 or args[0].startswith("-"):
        sys.stderr.write(__doc__)
        return 2
    os.makedirs(args[0], exist_ok=True)
    for path in write_set(args[0], SEEDS if seeds else None).values():
        print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
