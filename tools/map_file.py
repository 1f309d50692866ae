#!/usr/bin/env python3
"""Reads a map file apart from the client: its container type, every chunk with the section,
variant and kind of chunk its id names, and the file names of its dependency lists.

  map_file.py FILE    prints one line per chunk in file order:
                        <id hex> <section name> <variant name> data|dependencies <size>
                      and after a dependency list, one line per name ("  name <text>", an archive
                      file's encoded name as "#<id>"); a chunk id outside the map's ids prints
                      "<id hex> unknown <size>"
  map_file.py --put FILE ID BODY OUT
                      writes OUT, FILE with the body of its chunk ID (hex) replaced by the bytes
                      of BODY (appended as the last chunk when FILE has none), the other chunks as
                      they are; exit code 1 when FILE is not a container or has ID twice

As a module: chunks(data) -> (container type, [Chunk]), names(body) -> [str] or None and
put(data, chunk id, body) -> bytes or None.
"""
import struct
import sys
from collections import namedtuple

MAGIC = b"zkvw"
SECTIONS = ["Header", "Editor (old)", "Terrain", "Zones", "Props", "Obsolete (1)", "Water", "Mission", "Path",
            "Environment", "Locations", "Obsolete (2)", "Map Parameters", "Editor", "Collision", "Light", "Shore",
            "Sight", "Sound", "CubeMap", "VisData", "Occluders", "NavMesh"]
VARIANTS = ["Raw", "Stripped", "Bloated"]
DEPENDENCIES = 0x01000000
NAMES_SIGNATURES = (0x29939830, 0x76981124)
MAX_NAME = 259
# An archive file's encoded name: the id - 1 in two digits of base 65,280 from 256 up, low first,
# and optionally a stream character.
ENCODED_BASE = 0x100
ENCODED_DIGITS = 0xFF00

Chunk = namedtuple("Chunk", "id section variant dependencies body")


def chunks(data):
    """(container type, chunks in file order); a chunk id outside the map's ids has section None.
    None for a bad header or a chunk running past the end."""
    if len(data) < 5 or data[:4] != MAGIC:
        return None
    found, at = [], 5
    while at < len(data):
        if len(data) - at < 8:
            return None
        chunk_id, size = struct.unpack_from("<II", data, at)
        at += 8
        if size > len(data) - at:
            return None
        section, variant = chunk_id & 0xFFFFFF, chunk_id >> 28
        known = not chunk_id & 0x0E000000 and section < len(SECTIONS) and variant < len(VARIANTS)
        found.append(Chunk(chunk_id, section if known else None, variant, bool(chunk_id & DEPENDENCIES),
                           bytes(data[at:at + size])))
        at += size
    return data[4], found


def put(data, chunk_id, body):
    """The container with the body of its chunk `chunk_id` replaced, or that chunk appended when it
    has none (readers find chunks by id); None when it is not a container or has the id twice."""
    read = chunks(data)
    if read is None or sum(c.id == chunk_id for c in read[1]) > 1:
        return None
    out = bytearray(data[:5])
    for c in read[1]:
        kept = body if c.id == chunk_id else c.body
        out += struct.pack("<II", c.id, len(kept)) + kept
    if all(c.id != chunk_id for c in read[1]):
        out += struct.pack("<II", chunk_id, len(body)) + body
    return bytes(out)


def decode_name(units):
    """The text of a name, an encoded archive name as "#<id>"."""
    if 2 <= len(units) <= 3 and all(u >= ENCODED_BASE for u in units):
        return f"#{(units[1] - ENCODED_BASE) * ENCODED_DIGITS + units[0] - ENCODED_BASE + 1}"
    return "".join(chr(u) for u in units)


def names(body):
    """The names of a dependency-list body, or None when it is not one (bad header, an empty or
    over-long name); unterminated trailing bytes are ignored."""
    if len(body) < 5:
        return None
    signature, version = struct.unpack_from("<IB", body)
    if signature not in NAMES_SIGNATURES or version != 1:
        return None
    found, name = [], []
    for at in range(5, len(body) - 1, 2):
        unit, = struct.unpack_from("<H", body, at)
        if unit:
            name.append(unit)
            continue
        if not 1 <= len(name) <= MAX_NAME:
            return None
        found.append(decode_name(name))
        name = []
    return found


def main():
    if len(sys.argv) == 6 and sys.argv[1] == "--put":
        with open(sys.argv[2], "rb") as f, open(sys.argv[4], "rb") as g:
            out = put(f.read(), int(sys.argv[3], 16), g.read())
        if out is None:
            print(f"not a chunk container, or chunk {sys.argv[3]} twice")
            return 1
        with open(sys.argv[5], "wb") as f:
            f.write(out)
        return 0
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    with open(sys.argv[1], "rb") as f:
        read = chunks(f.read())
    if read is None:
        print("not a chunk container")
        return 1
    file_type, found = read
    print(f"type {file_type}")
    for c in found:
        if c.section is None:
            print(f"{c.id:08x} unknown {len(c.body)}")
            continue
        kind = "dependencies" if c.dependencies else "data"
        print(f"{c.id:08x} {SECTIONS[c.section]} {VARIANTS[c.variant]} {kind} {len(c.body)}")
        if c.dependencies:
            listed = names(c.body)
            for name in listed if listed is not None else ["(unreadable)"]:
                print(f"  name {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
