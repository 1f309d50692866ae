#!/usr/bin/env python3
"""The generator's map files: a stored map (chunk container type 3) whose chunks are the section
bodies the client bloats, each with its dependency list (UTF-16 names) beside it. Every chunk is
in the stripped variant (1), the one the conversion reads: Header, Map Parameters (the map
rectangle from the origin, the size the terrain section gives), Mission and, when given, the
terrain's, the zones' and the environment's bodies (their own formats, terrain.py,
terrain_zones.py and environment.py) and the Props section (below). Sections a map leaves out
are made by the client's defaults.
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
VARIANT_STORED = 1
DEPENDENCIES = 0x01000000
HEADER_SIGNATURE, HEADER_VERSION = 0x39871124, 3
PARAMS_SIGNATURE, PARAMS_VERSION = 0x5943EEEF, 2
MISSION_SIGNATURE, MISSION_VERSION = 0x40010020, 10
NAMES_SIGNATURE, NAMES_VERSION = 0x29939830, 1
MAP_CONTAINER_TYPE = 3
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


def map_file(body, names, zones=None, mission=None, props=None, environment=None):
    """A stored map file holding Header, Map Parameters, the terrain section `body` with its name
    list `names`, when given as (body, names) the zones, the props and the environment, and when
    given the mission body."""
    sections = [(SECTION_MISSION, mission, None)] if mission else []
    sections.append((SECTION_TERRAIN, body, names))
    if zones:
        sections.append((SECTION_ZONES, zones[0], zones[1]))
    if props:
        sections.append((SECTION_PROPS, props[0], props[1]))
    if environment:
        sections.append((SECTION_ENVIRONMENT, environment[0], environment[1]))
    return container(terrain_rect(body), sections)


def write(folder, body, names, zones, props=None, environment=None):
    """terrain/map.dat: the generator's map, with the loading screen's mission; with `props` (body,
    names, description) also its Props section, described in terrain/props.json; with
    `environment` (body, names) its Environment section; beside it the bloated Path body that
    stands in for the path build's."""
    section = props[:2] if props else None
    write_if_changed(os.path.join(folder, "map.dat"),
                     map_file(body, names, zones, mission_body(terrain_rect(body)), section, environment))
    if props:
        write_if_changed(os.path.join(folder, "props.json"), json.dumps(props[2], indent=1, sort_keys=True))
    pathmaps.write(folder)
