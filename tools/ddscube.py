#!/usr/bin/python3
"""An uncompressed DDS cube map from ImageMagick's built-in images, for the cube texture tests.

  ddscube.py FOLDER    writes FOLDER/cube.dds and FOLDER/face-F-L.bgra

Six 64 x 64 faces (+X, -X, +Y, -Y, +Z, -Z), each resized by ImageMagick's convert to 64 x 64,
32 x 32 and 16 x 16: the cube holds these three levels of every face as "ARGB 8888" (bytes
blue, green, red, alpha). face-F-L.bgra holds level L of face F exactly as stored, so a reader
can compare what it decoded with what convert made. The header is written here from the
published layout of the format, not by ImageMagick, which writes no cube maps.
"""
import os
import struct
import subprocess
import sys

CONVERT = "/usr/bin/convert"
SIZE = 64
LEVELS = 3

# One source per face; the gradient and plasma are seeded so that every run makes the same bytes.
FACES = [
    ["rose:"],
    ["logo:"],
    ["granite:"],
    ["netscape:"],
    ["-size", "64x64", "gradient:red-blue"],
    ["-seed", "7", "-size", "64x64", "plasma:green-yellow"],
]


def face_level(source, size):
    """Level bytes of one face: opaque BGRA, top row first."""
    result = subprocess.run(
        [CONVERT, *source, "-resize", f"{size}x{size}!", "-alpha", "off", "-alpha", "opaque", "-depth", "8", "bgra:-"],
        check=True,
        stdout=subprocess.PIPE,
    )
    if len(result.stdout) != size * size * 4:
        raise SystemExit(f"convert gave {len(result.stdout)} bytes for a {size} x {size} level")
    return result.stdout


def header(size, levels):
    """The 128 bytes before the data: magic and the 124-byte header."""
    flags = 0x1 | 0x2 | 0x4 | 0x8 | 0x1000 | 0x20000  # caps, height, width, pitch, pixel format, mip count
    pixel_format = struct.pack("<8I", 32, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000)
    caps = 0x8 | 0x1000 | 0x400000  # complex, texture, mip map
    caps2 = 0x200 | 0xFC00  # cube map with all six faces
    body = struct.pack("<7I", 124, flags, size, size, size * 4, 0, levels) + bytes(44) + pixel_format
    body += struct.pack("<5I", caps, caps2, 0, 0, 0)
    assert len(body) == 124
    return b"DDS " + body


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    data = bytearray(header(SIZE, LEVELS))
    for face, source in enumerate(FACES):
        for level in range(LEVELS):
            pixels = face_level(source, SIZE >> level)
            with open(os.path.join(folder, f"face-{face}-{level}.bgra"), "wb") as f:
                f.write(pixels)
            data += pixels
    with open(os.path.join(folder, "cube.dds"), "wb") as f:
        f.write(data)
    print(f"cube.dds: {len(FACES)} faces of {SIZE} x {SIZE}, {LEVELS} levels, {len(data)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
