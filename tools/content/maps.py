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
SECTION_LOCATIONS, SECTION_COLLISION, SECTION_LIGHT, SECTION_SOUND = 10, 14, 15, 18
SECTION_WATER, SECTION_CUBEMAP = 6, 19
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
# Props of the models with collision outlines, their paths after the override's texture: the
# bridge over the path data's deck (path map 1, centred on (4900, 1000), the ground there at 8408.1),
# a fence turned and scaled, and a post without outline.
OUTLINE_MODELS = ("prop_bridge", "prop_fence", "prop_post")
BRIDGE_PROP = len(PROPS)
PROPS += [
    (4, 4900.0, 1000.0, 8408.0, (0, 0, 0), 128, 0, []),
    (5, 7000.0, 3000.0, 0.0, (0, 0, 40), 200, 0, [(0, 40), (-40, 0)]),
    (6, 7600.0, 3000.0, 0.0, (0, 0, 0), 128, 0, []),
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
    with one texture override, tag 255. The files are the three models', the texture's, then the
    outline models'."""
    files = [model_ids[m] for m in PROP_MODELS] + [texture_id] + [model_ids[m] for m in OUTLINE_MODELS]
    body = struct.pack("<IB", PROPS_SIGNATURE, PROPS_VERSION) + struct.pack("<BH", 0, len(PROPS))
    described = []
    for model, x, y, z, angles, scale, flags, offsets in PROPS:
        body += struct.pack("<H3f4BBB", model, x, y, z, *angles, scale, flags, len(offsets))
        body += b"".join(struct.pack("<hh", dx, dy) for dx, dy in offsets)
        forward, up = prop_vectors(angles)
        described.append({"model": (PROP_MODELS + ("",) + OUTLINE_MODELS)[model], "position": [x, y, z], "forward": forward, "up": up,
                          "scale": dequantise(scale, SCALE_MIN, SCALE_MAX), "flags": flags,
                          "extra": [[x + dx, y + dy] for dx, dy in offsets]})
    body += struct.pack("<BH", 4, len(PROP_KEYS)) + b"".join(struct.pack("<HH", k, p) for k, p in PROP_KEYS)
    body += struct.pack("<BBH", 6, 0, 1) + struct.pack("<HH", PROP_OVERRIDE, len(PROP_MODELS))
    body += struct.pack("<B", 255)
    return body, files, {"props": described, "keys": PROP_KEYS, "override": [PROP_OVERRIDE, texture_id],
                         "files": files}


# The "Light" section: (x, y, z, near, far, colour bytes blue green red, intensity code); the
# intensity is code * 0.234375 - 30, so 128 is none and 0 the darkest.
# In the map's northern corners, away from the props and the views the checks judge.
LIGHTS = [
    (2000, 17000, -300, 100, 900, (40, 160, 255), 200),
    (3000, 16500, -250, 0, 800, (255, 255, 255), 128),
    (22500, 17800, -500, 50, 600, (0, 0, 200), 0),
]
LIGHT_CODE_STEP, LIGHT_CODE_BASE = 0.234375, -30.0
# The "Collision" section: polylines of (x, y, flags); flags bits 0 and 1 start a portal at the
# point, which the next point ends. The last polyline ends on a flagged point that has no partner.
COLLISION_SIGNATURE, COLLISION_VERSION = 0xFA9A8550, 0
COLLISION = [
    [(1000, 1000, 0), (2000, 1000, 1), (2000, 2000, 0), (1000, 2000, 2), (1000, 1500, 0)],
    [(5000, 5000, 3), (5600, 5000, 0)],
    [(8000, 8000, 0), (8400, 8000, 1)],
]
# The "Locations" section, stored stripped: (x, y, angle code in 2 pi / 256 steps, value code).
LOCATIONS_SIGNATURE, LOCATIONS_VERSION = 0x090923F8, 0
LOCATIONS = [[(12288.0, 4000.0, 64, 1000), (20000.5, 15000.25, 0, 65535)], [(6000.0, 12000.0, 192, 7)]]
LOCATION_ANGLE_STEP, LOCATION_VALUE_STEP = 0.024543693, 0.99998474
# The "Sound" section ("dnsm", tag-only sub-chunks): the two sounds of MAP_SOUNDS are the
# dependency list in this order; the default background is the second, no default ambient.
SOUND_SIGNATURE, SOUND_VERSION = 0x6D736E64, 2
NO_NAME = 0xFFFF
# A warbling noise for the sources' ambient sound, a slow chord for the background. Both short,
# so the correlation of a recording finds each start once.
MAP_SOUNDS = [
    (44100, 1, ["synth", "1.5", "pinknoise", "tremolo", "7", "70", "bandpass", "900", "1q", "fade", "0.02", "1.5",
                "0.2", "vol", "0.8"], ["-b", "128", "-m", "m"]),
    (44100, 1, ["synth", "2", "sine", "220", "sine", "277", "fade", "0.2", "2", "0.5", "vol", "0.3"],
     ["-b", "128", "-m", "m"]),
]
SOUND_DEFAULTS = (NO_NAME, 1)
# (ambient name, background name, x, y, inner, outer, background radius): the first around the
# loading camera's target, the second east of it without background, the third skipped at load
# (its background radius beyond the outer one).
SOUND_SOURCES = [
    (0, 1, 12288, 6144, 600, 1500, 900),
    (0, NO_NAME, 16288, 6144, 400, 1200, 400),
    (0, 1, 4000, 4000, 100, 200, 300),
]


def light_body():
    body = b"LITE" + struct.pack("<BH", 2, len(LIGHTS))
    for x, y, z, near, far, colour, code in LIGHTS:
        body += struct.pack("<iiiII3BB", x, y, z, near, far, *colour, code)
    return body


def collision_body():
    total = sum(len(line) for line in COLLISION)
    body = struct.pack("<IBHH", COLLISION_SIGNATURE, COLLISION_VERSION, len(COLLISION), total)
    for line in COLLISION:
        body += struct.pack("<B", len(line)) + b"".join(struct.pack("<iiB", *point) for point in line)
    return body


def locations_body():
    body = struct.pack("<II", LOCATIONS_SIGNATURE, LOCATIONS_VERSION)
    for tag, records in enumerate(LOCATIONS):
        body += struct.pack("<BH", tag, len(records))
        body += b"".join(struct.pack("<ffBH", x, y, angle, value) for x, y, angle, value in records)
    return body + struct.pack("<B", 255)


def sound_body():
    body = struct.pack("<II", SOUND_SIGNATURE, SOUND_VERSION) + struct.pack("<BHH", 0, *SOUND_DEFAULTS)
    body += struct.pack("<BH", 1, len(SOUND_SOURCES))
    return body + b"".join(struct.pack("<HHiiIII", *source) for source in SOUND_SOURCES)


def small_sections(sound_ids, name_list):
    """(section, body, names or None) of Locations, Collision, Light and Sound, the sound
    section naming the files `sound_ids`; `name_list` makes a dependency list of file ids."""
    return [(SECTION_LOCATIONS, locations_body(), None), (SECTION_COLLISION, collision_body(), None),
            (SECTION_LIGHT, light_body(), None), (SECTION_SOUND, sound_body(), name_list(sound_ids))]


def small_sections_description(sound_ids):
    """What the four sections hold as the client reads them, for the checks."""
    def square(r):
        return float(r) * float(r)
    return {
        "lights": [{"position": [x, y, z], "colour": list(colour), "intensity": code * LIGHT_CODE_STEP + LIGHT_CODE_BASE,
                    "near": near, "far": far} for x, y, z, near, far, colour, code in LIGHTS],
        "collision": COLLISION,
        "locations": [[[x, y, angle * LOCATION_ANGLE_STEP, value * LOCATION_VALUE_STEP] for x, y, angle, value in records]
                      for records in LOCATIONS],
        "sound_files": sound_ids,
        "sound_defaults": [None if i == NO_NAME else sound_ids[i] for i in SOUND_DEFAULTS],
        "sound_sources": [{"ambient": None if a == NO_NAME else sound_ids[a],
                           "background": None if b == NO_NAME else sound_ids[b], "x": x, "y": y,
                           "inner2": square(inner), "background2": square(back), "outer2": square(outer)}
                          for a, b, x, y, inner, outer, back in SOUND_SOURCES if 0 < inner <= back <= outer],
    }


def write_sounds(out, sound_ids):
    """The map's sounds into the generator's sound folder, by file id."""
    import sounds
    folder = os.path.join(out, "sounds")
    os.makedirs(folder, exist_ok=True)
    for file_id, shape in zip(sound_ids, MAP_SOUNDS):
        write_if_changed(os.path.join(folder, f"{file_id}.mp3"), sounds.mp3_bytes(*shape))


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


def map_file(body, names, zones=None, mission=None, props=None, environment=None, small=(), water=None, cube=None,
             visibility=False):
    """A stored map file holding Header, Map Parameters, the terrain section `body` with its name
    list `names`, when given as (body, names) the zones, the props, the environment and the water,
    when given the mission body and the cube-map body, and the (section, body, names) of `small`;
    with `visibility` the VisData and Occluders sections."""
    sections = [(SECTION_MISSION, mission, None)] if mission else []
    sections.append((SECTION_TERRAIN, body, names))
    if zones:
        sections.append((SECTION_ZONES, zones[0], zones[1]))
    if props:
        sections.append((SECTION_PROPS, props[0], props[1]))
    if environment:
        sections.append((SECTION_ENVIRONMENT, environment[0], environment[1]))
    sections += small
    if water:
        sections.append((SECTION_WATER, water[0], water[1]))
    if cube:
        sections.append((SECTION_CUBEMAP, cube, None))
    if visibility:
        sections.append((SECTION_VISDATA, visdata_body(terrain_rect(body)), None))
        sections.append((SECTION_OCCLUDERS, occluders_body(), None))
    return container(terrain_rect(body), sections)


def write(folder, body, names, zones, props=None, environment=None, small=(), water=None, cube=None):
    """terrain/map.dat: the generator's map, with the loading screen's mission; with `props` (body,
    names, description) also its Props section, described in terrain/props.json; with
    `environment` and `water` (body, names) its Environment and Water sections, with `small` the
    sections of small_sections, with `cube` its CubeMap body, always its VisData and Occluders;
    beside it the bloated Path body that stands in for the path build's."""
    section = props[:2] if props else None
    write_if_changed(os.path.join(folder, "map.dat"),
                     map_file(body, names, zones, mission_body(terrain_rect(body)), section, environment, small,
                              water, cube, True))
    if props:
        write_if_changed(os.path.join(folder, "props.json"), json.dumps(props[2], indent=1, sort_keys=True))
    pathmaps.write(folder)
