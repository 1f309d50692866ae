#!/usr/bin/env python3
"""The generator's "Water" and "CubeMap" sections for the generated map.

water_body() -> the Water body: version 1, full quality.
frame_files(textures) -> the Water section's dependency list: 32 animation frames, the ground
textures in turn.
cube_body(width, height) -> the CubeMap body: "CUBE" version 2, three samples over the map (the
first marked as the one the map hands out), each an uncompressed DDS cube map whose header is
tools/ddscube.py's; a face is one colour per face and sample with a darker diagonal.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import ddscube  # noqa: E402

WATER_VERSION, WATER_FULL = 1, 1
FRAMES = 32
CUBE_SIGNATURE, CUBE_VERSION = 0x45425543, 2
CUBE_SIDE, CUBE_LEVELS = 16, 1
RETURNABLE = 0x1
# (x, y as fractions of the map, z, flags, face colours blue, green, red)
SAMPLES = [
    (0.5, 0.5, -300.0, RETURNABLE, (200, 120, 40)),
    (0.2, 0.7, -200.0, 0, (40, 160, 220)),
    (0.8, 0.2, -500.0, 0, (90, 200, 90)),
]


def water_body():
    return struct.pack("<IB", WATER_VERSION, WATER_FULL)


def frame_files(textures):
    return [textures[i % len(textures)] for i in range(FRAMES)]


def cube_file(colour):
    """Six faces of CUBE_SIDE texels, face f a step darker than face f - 1, its diagonal darker still."""
    data = bytearray(ddscube.header(CUBE_SIDE, CUBE_LEVELS))
    for face in range(6):
        shade = 255 - 24 * face
        for row in range(CUBE_SIDE):
            for column in range(CUBE_SIDE):
                k = shade // 2 if row == column else shade
                data += bytes(c * k // 255 for c in colour) + b"\xff"
    return bytes(data)


def cube_body(width, height):
    body = struct.pack("<II", CUBE_SIGNATURE, CUBE_VERSION) + struct.pack("<BH", 0, len(SAMPLES))
    for fx, fy, z, flags, colour in SAMPLES:
        data = cube_file(colour)
        body += struct.pack("<I3fI", len(data), fx * width, fy * height, z, flags) + data
    return body + b"\xff"
