#!/usr/bin/env python3
"""The generator's terrain module: the stored "Terrain" section body of one small map of 8 x 6
chunks, and beside it the arrays it must decode to.

  terrain.py --out DIR    writes DIR/terrain/map.trn (the body), map.names (its texture-name list,
                          UTF-16), map.heights (the 256 x 192 heights, f32 in tile order),
                          map.shadows (each chunk's 272 x 272 shadow bitmap, 9,248 bytes) and
                          map.json (header values, lists, blend bits and block facts), and
                          map.dat, a stored map file (maps.py) of a file id of the map range
                          (map.json's "map_file") holding the section with the texture-name
                          list as its dependency list, the zones with their model-name list and
                          the loading screen's mission; textures/<id>.qttx are the texture files
                          the list names (terrain_textures.py); zones.raw, zones.names and
                          zones.json are the zones chunk, its names and its description
                          (terrain_zones.py); environment.env, environment.names and
                          environment.expect are the map's Environment section, its names and
                          the groups a reader of its own finds in it (environment.py);
                          minimap/<id>.dds is the map's ground from above (minimap.py)

Heights are chosen as coefficients: every 4 x 4 sub-block of a target surface (hills, a 200-unit
cliff, flat ground, slopes near 30 and 60 degrees, needles) is transformed forward, rounded, and
the heights are what the integer inverse transform makes of those coefficients, so each block
decodes exactly. Each block has its own canonical Huffman table from code lengths limited to 18
(some deepened on purpose, some listed out of symbol order), some blocks escape coefficients the
table could hold, and the count-width fields of the blocks take every value from 1 to 31. The
shadow bitmaps come from a sun sweep across the heights and are run-length coded.
"""
import argparse
import heapq
import json
import math
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import environment  # noqa: E402
import pictures  # noqa: E402
import ids  # noqa: E402
import maps  # noqa: E402
import minimap  # noqa: E402
import model_catalogue  # noqa: E402
import terrain_textures  # noqa: E402
import terrain_zones  # noqa: E402
import water  # noqa: E402
from files import write_if_changed  # noqa: E402
from rng import Rng  # noqa: E402

SIGNATURE, VERSION = 0x87821134, 17
CHUNKS_X, CHUNKS_Y = 8, 6
WIDTH, HEIGHT = CHUNKS_X * 32, CHUNKS_Y * 32
VIEW_CHUNKS = 12
ELEVATION = 25                  # x pi / 508 radians
SHADOW_COLOUR = 0x3186          # RGB 565
AMBIENT, DIFFUSE = 70, 160      # / 127.5
TEXTURES = 6
SHINE = (0.5, 120.0, 2.0, 0.75)  # normal scale, height, scale, strength
ESCAPE = 1023
MAX_LENGTH = 18
SHADOW_SIDE, SHADOW_PITCH = 272, 34
CELL = 96.0


class BitWriter:
    """Most significant bit first."""

    def __init__(self):
        self.out = bytearray()
        self.bits = 0

    def put(self, width, value):
        assert 0 <= value < (1 << width), (width, value)
        for i in range(width - 1, -1, -1):
            if self.bits % 8 == 0:
                self.out.append(0)
            if value >> i & 1:
                self.out[-1] |= 0x80 >> (self.bits % 8)
            self.bits += 1

    def align(self):
        self.bits = (self.bits + 7) // 8 * 8


# ---- heights ------------------------------------------------------------------------------------

def target_surface(rng):
    """The surface the heights approximate: f(x, y) over sample coordinates, in world units."""
    hills = [(rng.between(0, WIDTH), rng.between(0, HEIGHT), rng.between(12, 40), rng.between(-600, 1500))
             for _ in range(9)]
    cliff_x = rng.between(150, 170)
    tan30, tan60 = math.tan(math.radians(30)), math.tan(math.radians(60))

    def f(x, y):
        h = 0.0
        for hx, hy, r, a in hills:
            d2 = ((x - hx) ** 2 + (y - hy) ** 2) / (r * r)
            h += a * math.exp(-d2)
        if y < 64 and x < 64:
            return 250.0                                    # flat ground
        if 64 <= y < 96 and x < 96:
            return 300.0 + (x - 0) * CELL * tan30           # slope near 30 degrees
        if 128 <= y and x < 64:
            return -500.0 + (y - 128) * CELL * tan60        # slope near 60 degrees
        if x >= cliff_x and y < 128:
            h += 200.0                                      # the cliff
        if (x * 7 + y * 13) % 97 == 0 and y >= 128:
            h += 2500.0                                     # needles: large coefficients
        return h
    return f


def forward_step(y0, y1, y2, y3):
    return (y0 + y1 + y2 + y3) / 4, (y2 + y3 - y0 - y1) / 4, (y1 - y0) / 2, (y3 - y2) / 2


def inverse_step(a, b, c, d):
    return a - b - c, a - b + c, a + b - d, a + b + d


def inverse(k):
    t = [0] * 16
    for j in range(4):
        col = inverse_step(k[j], k[4 + j], k[8 + j], k[12 + j])
        for r in range(4):
            t[4 * r + j] = col[r]
    out = []
    for r in range(4):
        out.extend(inverse_step(*t[4 * r:4 * r + 4]))
    return out


def coefficients(samples):
    """Rounded coefficients of 16 samples (rows of 4): the inverse transform undone in reals."""
    rows = [forward_step(*samples[4 * r:4 * r + 4]) for r in range(4)]
    k = [0] * 16
    for j in range(4):
        col = forward_step(rows[0][j], rows[1][j], rows[2][j], rows[3][j])
        for r in range(4):
            k[4 * r + j] = int(round(col[r]))
    return k


def huffman_lengths(freq):
    """Code lengths of {symbol: frequency}, at most MAX_LENGTH."""
    if len(freq) == 1:
        return {next(iter(freq)): 1}
    heap = [(f, i, [s]) for i, (s, f) in enumerate(sorted(freq.items()))]
    heapq.heapify(heap)
    depth = {s: 0 for s in freq}
    n = len(heap)
    while len(heap) > 1:
        f1, _, s1 = heapq.heappop(heap)
        f2, _, s2 = heapq.heappop(heap)
        for s in s1 + s2:
            depth[s] += 1
        heapq.heappush(heap, (f1 + f2, n, s1 + s2))
        n += 1
    # Over-long codes (not reached with blocks this small) are cut and the sum put right.
    for s in depth:
        depth[s] = min(depth[s], MAX_LENGTH)
    while sum(2.0 ** -l for l in depth.values()) > 1:
        s = max((l, s) for s, l in depth.items() if l < MAX_LENGTH)[1]
        depth[s] += 1
    return depth


def deepen(lengths, rng):
    """Moves one rarely used symbol down to 18 bits, the code kept complete by unused symbols on
    every length on the way."""
    symbol = max(lengths, key=lambda s: (lengths[s], s))
    unused = [s for s in range(1023) if s not in lengths]
    level = lengths[symbol]
    for length in range(level + 1, MAX_LENGTH + 1):
        lengths[unused.pop(rng.below(len(unused)))] = length
    lengths[symbol] = MAX_LENGTH


def bits_for(span):
    """Bits to hold 0..span (at least 1)."""
    return max(1, span.bit_length())


def encode_block(rng, subs, plan):
    """One block's bytes from its 64 coefficient lists; plan: escape threshold, deepening, list
    order and count width."""
    threshold = plan["escape_over"]
    escaped = []
    symbols = []
    for k in subs:
        row = []
        for v in k[1:]:
            if v < -512 or v > 510 or (threshold is not None and abs(v) > threshold):
                escaped.append(v)
                row.append(ESCAPE)
            else:
                row.append(v + 512)
        symbols.append(row)
    freq = {}
    for row in symbols:
        for s in row:
            freq[s] = freq.get(s, 0) + 1
    lengths = huffman_lengths(freq)
    if plan["deepen"] and len(lengths) > 1:
        deepen(lengths, rng)
    counts = [0] * (MAX_LENGTH + 1)
    for length in lengths.values():
        counts[length] += 1
    width = max(plan["count_width"], bits_for(max(counts)))
    listed = []
    for length in range(1, MAX_LENGTH + 1):
        group = sorted(s for s, l in lengths.items() if l == length)
        if plan["shuffle"]:
            rng.shuffle(group)
        listed.extend(group)
    codes, code, at = {}, 0, 0
    for length in range(1, MAX_LENGTH + 1):
        for s in listed[at:at + counts[length]]:
            codes[s] = (code, length)
            code += 1
        at += counts[length]
        code *= 2
    dcs = [k[0] for k in subs]
    dc_base = min(dcs)
    dc_width = bits_for(max(dcs) - dc_base)
    esc_base = min(escaped) if escaped else -rng.between(0, 9)
    esc_width = bits_for(max(escaped) - esc_base) if escaped else rng.between(1, 16)
    assert -32768 <= dc_base <= 32767 and dc_width <= 16 and -32768 <= esc_base <= 32767 and esc_width <= 16
    w = BitWriter()
    w.put(16, dc_base & 0xFFFF)
    w.put(4, dc_width - 1)
    w.put(16, esc_base & 0xFFFF)
    w.put(4, esc_width - 1)
    w.align()
    w.put(8, width - 1)
    for length in range(1, MAX_LENGTH + 1):
        w.put(width, counts[length])
    for s in listed:
        w.put(10, s)
    escapes = iter(escaped)
    for k, row in zip(subs, symbols):
        w.put(dc_width, k[0] - dc_base)
        for s in row:
            w.put(codes[s][1], codes[s][0])
            if s == ESCAPE:
                w.put(esc_width, next(escapes) - esc_base)
    w.align()
    facts = {"count_width": width, "escapes": len(escaped), "longest": max(lengths.values()),
             "symbols": len(lengths), "shuffled": plan["shuffle"]}
    return bytes(w.out), facts


def block_plans(rng, blocks, single_symbol):
    """Per block: count width (every value 1..31 somewhere), escapes, deepening, list order."""
    plans = [{"count_width": rng.between(1, 12), "escape_over": None, "deepen": False, "shuffle": False}
             for _ in range(blocks)]
    order = rng.shuffle(list(range(blocks)))
    flat = [b for b in order if single_symbol[b]]
    others = [b for b in order if not single_symbol[b]]
    assert flat, "no block with a single-symbol table"
    plans[flat[0]]["count_width"] = 1
    for width, b in zip(range(2, 32), others + flat[1:]):
        plans[b]["count_width"] = width
    for b in others[::3]:
        plans[b]["escape_over"] = rng.between(20, 200)
    for b in others[1::3]:
        plans[b]["deepen"] = True
    for b in others[::2]:
        plans[b]["shuffle"] = True
    return plans


def make_heights(rng):
    """(stored height bytes, heights in tile order, block facts)."""
    f = target_surface(rng)
    blocks = []
    for ty in range(HEIGHT // 32):
        for tx in range(WIDTH // 32):
            subs = []
            for by in range(8):
                for bx in range(8):
                    x0, y0 = tx * 32 + bx * 4, ty * 32 + by * 4
                    subs.append(coefficients([f(x0 + c, y0 + r) for r in range(4) for c in range(4)]))
            blocks.append(subs)
    single = [all(v == 0 for k in subs for v in k[1:]) for subs in blocks]
    plans = block_plans(rng, len(blocks), single)
    stream = bytearray()
    tiles = []
    facts = []
    for subs, plan in zip(blocks, plans):
        data, fact = encode_block(rng, subs, plan)
        fact["offset"], fact["size"] = len(stream), len(data)
        stream += data
        facts.append(fact)
        tile = [0] * 1024
        for i, k in enumerate(subs):
            bx, by = i % 8, i // 8
            out = inverse(k)
            for r in range(4):
                for c in range(4):
                    tile[(4 * by + r) * 32 + 4 * bx + c] = out[4 * r + c]
        tiles.extend(tile)
    widths = sorted({fact["count_width"] for fact in facts})
    assert widths == list(range(1, 32)), widths
    assert any(fact["escapes"] for fact in facts) and any(fact["longest"] == MAX_LENGTH for fact in facts)
    return bytes(stream), tiles, facts


def sample(tiles, x, y):
    x, y = min(max(x, 0), WIDTH - 1), min(max(y, 0), HEIGHT - 1)
    t = (y // 32) * (WIDTH // 32) + x // 32
    return tiles[t * 1024 + (y % 32) * 32 + x % 32]


# ---- shadows ------------------------------------------------------------------------------------

def shadow_rows(tiles):
    """Texel rows of the whole map with an 8-texel border: True where the sun does not reach. The
    sun stands toward +x at ELEVATION; each row is swept from that side keeping the horizon."""
    drop = CELL / 8 * math.tan(ELEVATION * math.pi / 508)
    texels = WIDTH * 8 + 16
    rows = []
    for gy in range(-8, HEIGHT * 8 + 8):
        y = gy // 8
        heights = [sample(tiles, x, y) for x in range(-1, WIDTH + 2)]
        shade = [False] * texels
        horizon = -1e30
        for i in range(texels - 1, -1, -1):
            gx = i - 8
            x, frac = divmod(gx, 8)
            h = heights[x + 1] + (heights[x + 2] - heights[x + 1]) * frac / 8
            horizon -= drop
            if h < horizon - 0.5:
                shade[i] = True
            else:
                horizon = max(horizon, h)
        rows.append(shade)
    return rows


def pack_row(bits):
    out = bytearray(SHADOW_PITCH)
    for x, b in enumerate(bits):
        if b:
            out[x // 8] |= 0x80 >> (x % 8)
    return bytes(out)


def code_row(bits):
    """The run bytes of one row of booleans."""
    out = bytearray()
    value, run = False, 0
    if bits[0]:
        out.append(0)
        value = True
    for b in bits:
        if b == value:
            run += 1
            continue
        out += b"\xff" * ((run - 1) // 254) + bytes([run - (run - 1) // 254 * 254])
        value, run = b, 1
    out += b"\xff" * ((run - 1) // 254) + bytes([run - (run - 1) // 254 * 254])
    return bytes(out)


def make_shadows(tiles):
    """Per chunk row-major: (coded bitmap, bitmap bytes, 128-byte block)."""
    rows = shadow_rows(tiles)
    chunks = []
    for cy in range(CHUNKS_Y):
        for cx in range(CHUNKS_X):
            part = [rows[cy * 256 + r][cx * 256:cx * 256 + SHADOW_SIDE] for r in range(SHADOW_SIDE)]
            coded = b"".join(code_row(r) for r in part)
            bitmap = b"".join(pack_row(r) for r in part)
            block = bytearray(128)
            for y in range(32):
                for x in range(32):
                    if all(part[8 + 8 * y + j][8 + 8 * x + i] for j in range(8) for i in range(8)):
                        block[y * 4 + x // 8] |= 0x80 >> (x % 8)
            chunks.append((coded, bitmap, bytes(block)))
    return chunks


# ---- the section --------------------------------------------------------------------------------

def bit_list(values, width):
    w = BitWriter()
    w.put(8, len(values))
    if values:
        w.put(3, width)
        for v in values:
            w.put(width, v)
    w.align()
    return bytes(w.out)


def tile_order(grid_of, width, height, per_tile_row):
    """Bytes of a per-cell function in tile order: per tile 32 rows of per_tile_row bytes."""
    out = bytearray()
    for ty in range(height // 32):
        for tx in range(width // 32):
            for r in range(32):
                for c in range(per_tile_row):
                    out.append(grid_of(tx, ty, r, c))
    return bytes(out)


def texture_index(h):
    """The texture a cell of that height shows."""
    return min(TEXTURES - 1, max(0, int(h + 600) // 300))


def build_section(rng):
    stream, tiles, facts = make_heights(rng)
    indices = tile_order(lambda tx, ty, r, c: texture_index(sample(tiles, tx * 32 + c, ty * 32 + r)), WIDTH, HEIGHT, 32)
    blend = bytes(rng.below(256) for _ in range(WIDTH * HEIGHT // 4))
    order = rng.shuffle(list(range(TEXTURES)))
    ground = [rng.between(0, 127) for _ in range(TEXTURES)]
    ground[0] = 127
    # Surfaces that take no footprints (codes 8, 12, 28 and 40 of the bits 0x3C) become the default
    # ground, 4: characters walking anywhere on the map leave footprints for the checks to find.
    ground = [(g & ~0x3C) | 4 if (g & 0x3C) in (8, 12, 28, 40) else g for g in ground]
    chunks = make_shadows(tiles)
    header = (VIEW_CHUNKS | 2 << 6 | 96 << 8 | (CHUNKS_Y - 1) << 16 | (CHUNKS_X - 1) << 24)
    body = bytearray(struct.pack("<II", SIGNATURE, VERSION))
    body += b"\x00" + struct.pack("<IBHBB", header, ELEVATION, SHADOW_COLOUR, AMBIENT, DIFFUSE)
    body += b"\x01" + stream
    body += b"\x02" + indices
    body += b"\x04" + bit_list(order, 3)
    body += b"\x05" + bit_list(ground, 7)
    body += b"\x03" + blend
    body += b"\x07"
    for coded, _, block in chunks:
        body += struct.pack("<I", len(coded)) + coded + block
    body += b"\x03" + struct.pack("<Bffff", 0, *SHINE)
    body += b"\xff"
    expected = {
        "width": WIDTH, "height": HEIGHT, "view_chunks": VIEW_CHUNKS, "elevation": ELEVATION,
        "shadow_colour": SHADOW_COLOUR, "ambient": AMBIENT, "diffuse": DIFFUSE, "texture_order": order,
        "ground_types": ground, "shine": list(SHINE), "blocks": facts,
        "shadow_sizes": [len(c[0]) for c in chunks], "shadow_blocks": [c[2].hex() for c in chunks],
        "texture_indices_crc": _crc(indices), "blend_crc": _crc(blend),
    }
    heights = struct.pack(f"<{len(tiles)}f", *tiles)
    shadows = b"".join(c[1] for c in chunks)
    return bytes(body), heights, shadows, expected


def _crc(data):
    import zlib
    return zlib.crc32(data)


def name_list(file_ids):
    units = []
    for file_id in file_ids:
        units += ids.file_name_units(file_id) + [0]
    units.append(0)
    return struct.pack(f"<{len(units)}H", *units)


def write(out, registry, model_ids):
    """model_ids: the catalogue's {name: file id}, whose models the zones name."""
    rng = Rng("terrain")
    body, heights, shadows, expected = build_section(rng)
    textures = registry.files("terrain_texture", TEXTURES)
    expected["textures"] = textures
    expected["map_file"] = registry.file("map")
    folder = os.path.join(out, "terrain")
    os.makedirs(folder, exist_ok=True)
    write_if_changed(os.path.join(folder, "map.trn"), body)
    write_if_changed(os.path.join(folder, "map.names"), name_list(textures))
    write_if_changed(os.path.join(folder, "map.heights"), heights)
    write_if_changed(os.path.join(folder, "map.shadows"), shadows)
    zones_body, zone_models, zones_description = terrain_zones.build(model_ids, WIDTH * CELL, HEIGHT * CELL)
    write_if_changed(os.path.join(folder, "zones.raw"), zones_body)
    write_if_changed(os.path.join(folder, "zones.names"), name_list(zone_models))
    write_if_changed(os.path.join(folder, "zones.json"), json.dumps(zones_description, indent=1, sort_keys=True))
    props_body, prop_files, props_description = maps.props_section(model_ids, textures[0])
    sky_files = registry.files("terrain_texture", 3)  # the sky's, after the ground's
    env_body, env_names = environment.build(WIDTH * CELL, HEIGHT * CELL), textures[:4] + sky_files
    sky_folder = os.path.join(folder, "sky")
    os.makedirs(sky_folder, exist_ok=True)
    for file_id, picture in zip(sky_files, (pictures.sky_texture(), pictures.cloud_texture(), pictures.sun_texture())):
        write_if_changed(os.path.join(sky_folder, f"{file_id}.tga"), picture)
    write_if_changed(os.path.join(folder, "environment.env"), env_body)
    write_if_changed(os.path.join(folder, "environment.names"), name_list(env_names))
    names = ["".join(map(chr, ids.file_name_units(t))) for t in env_names]
    write_if_changed(os.path.join(folder, "environment.expect"), environment.expected_lines(env_body, names).encode())
    map_sounds = registry.files("sound", len(maps.MAP_SOUNDS))
    maps.write_sounds(out, map_sounds)
    maps.write(folder, body, name_list(textures), (zones_body, name_list(zone_models)),
               (props_body, name_list(prop_files), props_description), (env_body, name_list(env_names)),
               maps.small_sections(map_sounds, name_list),
               (water.water_body(), name_list(water.frame_files(textures))), water.cube_body(WIDTH * CELL, HEIGHT * CELL))
    write_if_changed(os.path.join(folder, "sections.json"),
                     json.dumps(maps.small_sections_description(map_sounds), indent=1, sort_keys=True))
    write_if_changed(os.path.join(folder, "map.json"), json.dumps(expected, indent=1, sort_keys=True))
    terrain_textures.write(out, textures)
    terrain_textures.write_play(out, textures)
    tiles = struct.unpack(f"<{WIDTH * HEIGHT}f", heights)
    minimap.write(out, lambda x, y: sample(tiles, x, y), WIDTH, HEIGHT, texture_index)


def build(ctx, out, model_ids):
    """generate.py's entry, after the model catalogue's."""
    write(out, ctx.registry, model_ids)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    registry = ids.Registry()
    write(args.out, registry, {name: file_id for name, file_id, _, _ in model_catalogue.catalogue(registry)})
    return 0


if __name__ == "__main__":
    sys.exit(main())
