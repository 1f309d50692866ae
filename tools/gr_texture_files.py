#!/usr/bin/python3
"""Texture files made by ImageMagick, for the graphics core's loading tests.

  gr_texture_files.py FOLDER    writes the files, ImageMagick's decodes of them and cases.txt

Power-of-two resizes of ImageMagick's built-in logo: (with a transparent background) and rose:
as TGA (also in grey), BMP3 and DDS (DXT1, DXT5 or uncompressed, with mip levels). NAME.rgba holds ImageMagick's
decode of level 0 as RGBA bytes, top row first (ImageMagick writes TGA files bottom-up and
leaves their rows so unless asked to orient them). cases.txt lines: file NAME WIDTH HEIGHT LEVELS TOLERANCE, where
LEVELS is the level count the file holds (read from the DDS header, 1 otherwise) and TOLERANCE
the difference per channel allowed (2 for DXT1 and DXT5, whose decoders may round differently).
"""
import os
import struct
import subprocess
import sys

CONVERT = "/usr/bin/convert"

SOURCES = {"logo": ["logo:", "-transparent", "white"], "rose": ["rose:"]}

# Name, source, size, output prefix, extra options.
FILES = [
    ("logo-256x128.tga", "logo", "256x128", "", []),
    ("rose-64x32.tga", "rose", "64x32", "", []),
    ("rose-32x16-grey.tga", "rose", "32x16", "", ["-colorspace", "gray"]),
    ("logo-128x64.bmp", "logo", "128x64", "BMP3:", ["-alpha", "off"]),
    ("rose-32x32.bmp", "rose", "32x32", "BMP3:", []),
    ("logo-128x64-dxt1.dds", "logo", "128x64", "", ["-define", "dds:compression=dxt1", "-define", "dds:mipmaps=3"]),
    ("rose-64x64-dxt1.dds", "rose", "64x64", "", ["-define", "dds:compression=dxt1", "-define", "dds:mipmaps=6"]),
    ("logo-64x64-dxt5.dds", "logo", "64x64", "", ["-define", "dds:compression=dxt5", "-define", "dds:mipmaps=6"]),
    ("logo-64x32.dds", "logo", "64x32", "", ["-define", "dds:compression=none", "-define", "dds:mipmaps=2"]),
    ("rose-32x32.dds", "rose", "32x32", "", ["-define", "dds:compression=none", "-define", "dds:mipmaps=5"]),
]


def convert(*args):
    subprocess.run([CONVERT, *args], check=True)


def level_count(path):
    with open(path, "rb") as f:
        header = f.read(32)
    if header[:4] != b"DDS ":
        return 1
    flags, mips = struct.unpack("<I", header[8:12])[0], struct.unpack("<I", header[28:32])[0]
    return max(mips, 1) if flags & 0x20000 else 1


def fixtures(folder):
    cases = []
    for name, source, size, prefix, options in FILES:
        path = os.path.join(folder, name)
        convert(*SOURCES[source], "-resize", size + "!", *options, prefix + path)
        convert(path + "[0]", "-auto-orient", "-depth", "8", "rgba:" + path + ".rgba")
        width, height = size.split("x")
        tolerance = 2 if "dxt" in name else 0
        cases.append(f"file {name} {width} {height} {level_count(path)} {tolerance}")
    with open(os.path.join(folder, "cases.txt"), "w") as f:
        f.write("\n".join(cases) + "\n")
    return cases


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    os.makedirs(sys.argv[1], exist_ok=True)
    print(f"{len(fixtures(sys.argv[1]))} texture files")
    return 0


if __name__ == "__main__":
    sys.exit(main())
