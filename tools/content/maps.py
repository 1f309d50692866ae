#!/usr/bin/env python3
"""The generator's map files: a stored map (chunk container type 3) whose chunks are the section
bodies the client bloats, each with its dependency list (UTF-16 names) beside it. Every chunk is
in the stripped variant (1), the one the conversion reads: Header, Map Parameters (the map
rectangle from the origin, the size the terrain section gives), Mission and, when given, the
terrain's, the zones' and the environment's bodies (their own formats, terrain.py,
terrain_zones.py and environment.py). Sections a
map leaves out are made by the client's defaults.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from formats import chunks as riff  # noqa: E402
from files import write_if_changed  # noqa: E402

SECTION_HEADER, SECTION_TERRAIN, SECTION_ZONES, SECTION_MISSION, SECTION_PARAMS = 0, 2, 3, 7, 12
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


def map_file(body, names, zones=None, mission=None, environment=None):
    """A stored map file holding Header, Map Parameters, the terrain section `body` with its name
    list `names`, when given as (body, names) the zones and the environment, and when given the
    mission body."""
    sections = [(SECTION_MISSION, mission, None)] if mission else []
    sections.append((SECTION_TERRAIN, body, names))
    if zones:
        sections.append((SECTION_ZONES, zones[0], zones[1]))
    if environment:
        sections.append((SECTION_ENVIRONMENT, environment[0], environment[1]))
    return container(terrain_rect(body), sections)


def write(folder, body, names, zones, environment=None):
    """terrain/map.dat: the generator's map, with the loading screen's mission."""
    write_if_changed(os.path.join(folder, "map.dat"),
                     map_file(body, names, zones, mission_body(terrain_rect(body)), environment))
