#!/usr/bin/env python3
"""The generator's map files: a stored map (chunk container type 3) whose chunks are the section
bodies the client bloats, each with its dependency list (UTF-16 names) beside it. Every chunk is
in the stripped variant (1), the one the conversion reads: Header, Map Parameters (the map
rectangle from the origin, the size the terrain section gives), Mission and, when given, the
terrain's, the zones' and the environment's bodies (their own formats, terrain.py,
terrain_zones.py and environment.py) and the Props section (below); the generator's map also has
a VisData section (raised tops over two blocks) and an Occluders section (four upright walls).
Sections a map leaves out are made by the client's defaults.
"""
import json
import math
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from formats import chunks as riff  # noqa: E402
from files import write_if_changed  # noqa: E402
import pathmaps  # noqa: E402

SECTION_HEADER, SECTION_TERRAIN, SECTION_ZONES, SECTION_PROPS, SECTION_MISSION, SECTION_PARAMS = 0, 2, 3, 4, 7, 12
SECTION_ENVIRONMENT = 9
SECTION_VISDATA, SECTION_OCCLUDERS = 20, 21
VARIANT_STORED = 1
DEPENDENCIES = 0x01000000
HEADER_SIGNATURE, HEADER_VERSION = 0x39871124, 3
PARAMS_SIGNATURE, PARAMS_VERSION = 0x5943EEEF, 2
MISSION_SIGNATURE, MISSION_VERSION = 0x40010020, 10
NAMES_SIGNATURE, NAMES_VERSION = 0x29939830, 1
MAP_CONTAINER_TYPE = 3
OCCLUDERS_SIGNATURE, OCCLUDERS_VERSION = 0x46554342, 1
VISDATA_SIGNATURE, VISDATA_VERSION = 0x44534956, 0
VISDATA_BIAS = 60.0
BLOCK_UNITS = 3072.0
NO_RECORD = 0xFFFFFFFF
# (value, centre x, y, half width, top z, along x): upright walls from below the ground up to `top`.
OCCLUDERS = [
    (1, 12288.0, 9000.0, 600.0, -800.0, True),
    (2, 10000.0, 11000.0, 400.0, -600.0, False),
    (3, 15000.0, 8000.0, 500.0, -700.0, True),
    (4, 22000.0, 17000.0, 300.0, -500.0, False),
]
# (block column, row, base, step, 256 cell bytes): raised tops over two blocks under the loading view.
VISDATA_BLOCKS = [
    (4, 3, -300.0, -20.0, [0] * 128 + [60] * 16 + [0] * 112),
    (3, 3, -100.0, -10.0, [(r + 1) * 8 if 4 <= c < 8 else 0 for r in range(16) for c in range(16)]),
]
GUID = (0x6B3A90C1, 0x1F2E4D5C, 0x0A0B0C0D, 0x55AA33CC)
CHUNK_UNITS = 32 * 96.0                # a terrain chunk: 32 cells of 96 units
TERRAIN_PACKED_AT = 9                  # signature, version, tag 0


PROPS_SIGNATURE, PROPS_VERSION = 0x39583392, 18   # the conversion writes 17
PROP_MODELS = ("prop_sign", "zone_pine", "zone_boulder")
PROP_GLOBAL, PROP_KEYED_FADES, PROP_CUBE_MAP, PROP_MARKED = 0x02, 0x04, 0x20, 0x80
TURN = 6.2831855
SCALE_MIN, SCALE_MAX = 1 / 128, 2.0
# (model, x, y, z, angle bytes a b c, scale byte, flags, outline offsets): a dozen props along the
# loading camera's view and over the map, one of them global.
PROPS = [
    (0, 12288.0, 4000.0, 0.0, (0, 0, 0), 128, 0, []),
    (0, 12800.0, 4400.0, -20.0, (64, 0, 0), 160, PROP_MARKED, [(-30, -30), (30, -30), (30, 30)]),
    (1, 11500.0, 5200.0, 0.0, (0, 0, 32), 100, 0, []),
    (2, 13300.0, 3600.0, 0.0, (0, 16, 200), 128, PROP_KEYED_FADES, [(10, 0)]),
    (0, 3000.0, 3000.0, 0.0, (17, 43, 99), 255, 0, []),
    (1, 20000.0, 15000.0, 0.0, (128, 0, 0), 0, 0, []),
    (2, 6000.0, 12000.0, 5.0, (250, 251, 252), 128, PROP_CUBE_MAP, []),
    (0, 18000.0, 9000.0, 0.0, (0, 128, 64), 90, 0, [(-100, 200)]),
    (1, 9000.0, 16000.0, 0.0, (5, 6, 7), 140, PROP_MARKED, []),
    (2, 15000.0, 2500.0, 0.0, (0, 0, 128), 128, 0, []),
    (0, 12288.0, 6000.0, 0.0, (0, 0, 0), 128, PROP_GLOBAL, []),
    (1, 24000.0, 600.0, 0.0, (192, 64, 16), 200, 0, []),
]
PROP_KEYS = [(5, 1), (7, 0), (9, 3), (11, 10)]        # (key, prop index)
PROP_OVERRIDE = 7                                       # the prop with the texture override


def dequantise(q, low, high):
    return q * ((high - low) / 256) + low


def prop_vectors(angles):
    """(forward, up) from the three angle bytes, as the conversion computes them."""
    a, b, c = (dequantise(q, 0.0, TURN) for q in angles)
    forward = (math.sin(c) * math.cos(b) - math.sin(a) * math.sin(b) * math.cos(c), math.cos(a) * math.cos(c),
               -math.sin(b) * math.sin(c) - math.sin(a) * math.cos(b) * math.cos(c))
    up = (-math.cos(a) * math.sin(b), -math.sin(a), -math.cos(a) * math.cos(b))
    return forward, up


def props_section(model_ids, texture_id):
    """(stored "Props" body, dependency file ids, description): tag 0 records, tag 4 keys, tag 6
    with one texture override, tag 255. The files are the three models', then the texture's."""
    files = [model_ids[m] for m in PROP_MODELS] + [texture_id]
    body = struct.pack("<IB", PROPS_SIGNATURE, PROPS_VERSION) + struct.pack("<BH", 0, len(PROPS))
    described = []
    for model, x, y, z, angles, scale, flags, offsets in PROPS:
        body += struct.pack("<H3f4BBB", model, x, y, z, *angles, scale, flags, len(offsets))
        body += b"".join(struct.pack("<hh", dx, dy) for dx, dy in offsets)
        forward, up = prop_vectors(angles)
        described.append({"model": PROP_MODELS[model], "position": [x, y, z], "forward": forward, "up": up,
                          "scale": dequantise(scale, SCALE_MIN, SCALE_MAX), "flags": flags,
                          "extra": [[x + dx, y + dy] for dx, dy in offsets]})
    body += struct.pack("<BH", 4, len(PROP_KEYS)) + b"".join(struct.pack("<HH", k, p) for k, p in PROP_KEYS)
    body += struct.pack("<BBH", 6, 0, 1) + struct.pack("<HH", PROP_OVERRIDE, len(PROP_MODELS))
    body += struct.pack("<B", 255)
    return body, files, {"props": described, "keys": PROP_KEYS, "override": [PROP_OVERRIDE, texture_id],
                         "files": files}


def chunk_id(section, dependencies=False):
    return section | VARIANT_STORED << 28 | (DEPENDENCIES if dependencies else 0)


def terrain_rect(body):
    """(x min, y min, x max, y max): the terrain section's size from the origin."""
    bits, = struct.unpack_from("<I", body, TERRAIN_PACKED_AT)
    return (0.0, 0.0, ((bits >> 24) + 1) * CHUNK_UNITS, ((bits >> 16 & 0xFF) + 1) * CHUNK_UNITS)


def header_body():
    return struct.pack("<II", HEADER_SIGNATURE, HEADER_VERSION)


def params_body(rect, flags=0):
    """Flags 0: material level 0, which the client reads as 1. The guid is stored as it is."""
    return struct.pack("<IB4fI4I", PARAMS_SIGNATURE, PARAMS_VERSION, *rect, flags, *GUID)


def mission_body(rect):
    """The "Mission" section: the loading screen's camera looking over the map from south of it
    (z points down), two angled points and one plain point."""
    width, height = rect[2] - rect[0], rect[3] - rect[1]
    eye = (width / 2, -3000.0, -9000.0)
    target = (width / 2, height * 0.4, 0.0)
    body = struct.pack("<IB6f", MISSION_SIGNATURE, MISSION_VERSION, *eye, *target)
    body += struct.pack("<H", 2) + struct.pack("<iibI", 3000, 15500, 64, 7) + struct.pack("<iibI", 4000, 15000, -127, 9)
    body += struct.pack("<H", 0)
    body += struct.pack("<H", 1) + struct.pack("<ff", 5000.0, 5000.0)
    return body


def names_chunk(units):
    """A dependency-list body from a name list that ends with the empty name."""
    return struct.pack("<IB", NAMES_SIGNATURE, NAMES_VERSION) + units[:-2]


def container(rect, sections):
    """A stored map of Header, Map Parameters for `rect` and the (section, body, names or None)
    of `sections`, each body followed by its dependency list."""
    chunks = [(chunk_id(SECTION_HEADER), header_body()), (chunk_id(SECTION_PARAMS), params_body(rect))]
    for section, body, names in sections:
        chunks.append((chunk_id(section), body))
        if names is not None:
            chunks.append((chunk_id(section, True), names_chunk(names)))
    return riff.container(MAP_CONTAINER_TYPE, chunks)


def occluders_body():
    """The "Occluders" section in its stripped form: header, tag 0, count, four-point records."""
    body = struct.pack("<IIBH", OCCLUDERS_SIGNATURE, OCCLUDERS_VERSION, 0, len(OCCLUDERS))
    for value, x, y, half, top, along_x in OCCLUDERS:
        dx, dy = (half, 0.0) if along_x else (0.0, half)
        corners = [(x - dx, y - dy, 100.0), (x + dx, y + dy, 100.0), (x + dx, y + dy, top), (x - dx, y - dy, top)]
        body += struct.pack("<BI", 4, value) + b"".join(struct.pack("<3f", *c) for c in corners)
    return body


def visdata_runs(cells):
    """The run code of 256 cell bytes: a single byte a cell; n >= 2 equal bytes as the byte twice
    and n - 2 (a run forgets the byte before it)."""
    out, k = b"", 0
    while k < len(cells):
        n = 1
        while k + n < len(cells) and cells[k + n] == cells[k] and n < 257:
            n += 1
        out += bytes([cells[k]]) if n == 1 else bytes([cells[k], cells[k], n - 2])
        k += n
    return out


def visdata_body(rect):
    """The "VisData" section for the map rectangle: the bias, the offset table of its blocks and
    the records of VISDATA_BLOCKS."""
    columns = math.ceil((rect[2] - rect[0]) / BLOCK_UNITS)
    rows = math.ceil((rect[3] - rect[1]) / BLOCK_UNITS)
    table = [NO_RECORD] * (columns * rows)
    records = b""
    for column, row, base, step, cells in VISDATA_BLOCKS:
        table[column + columns * row] = 4 * len(table) + len(records)
        records += struct.pack("<ff", base, step) + visdata_runs(cells)
    block = struct.pack("<%dI" % len(table), *table) + records
    return struct.pack("<IIfI", VISDATA_SIGNATURE, VISDATA_VERSION, VISDATA_BIAS, len(block)) + block


def map_file(body, names, zones=None, mission=None, props=None, environment=None, visibility=False):
    """A stored map file holding Header, Map Parameters, the terrain section `body` with its name
    list `names`, when given as (body, names) the zones, the props and the environment, and when
    given the mission body; with `visibility` the VisData and Occluders sections."""
    sections = [(SECTION_MISSION, mission, None)] if mission else []
    sections.append((SECTION_TERRAIN, body, names))
    if zones:
        sections.append((SECTION_ZONES, zones[0], zones[1]))
    if props:
        sections.append((SECTION_PROPS, props[0], props[1]))
    if environment:
        sections.append((SECTION_ENVIRONMENT, environment[0], environment[1]))
    if visibility:
        sections.append((SECTION_VISDATA, visdata_body(terrain_rect(body)), None))
        sections.append((SECTION_OCCLUDERS, occluders_body(), None))
    return container(terrain_rect(body), sections)


def write(folder, body, names, zones, props=None, environment=None):
    """terrain/map.dat: the generator's map, with the loading screen's mission; with `props` (body,
    names, description) also its Props section, described in terrain/props.json; with
    `environment` (body, names) its Environment section; always its VisData and Occluders; beside it the bloated Path body that
    stands in for the path build's."""
    section = props[:2] if props else None
    write_if_changed(os.path.join(folder, "map.dat"),
                     map_file(body, names, zones, mission_body(terrain_rect(body)), section, environment, True))
    if props:
        write_if_changed(os.path.join(folder, "props.json"), json.dumps(props[2], indent=1, sort_keys=True))
    pathmaps.write(folder)
