#!/usr/bin/python3
"""Model pictures and mip tinting against ImageMagick.

  model_pictures.py --run [LAUNCHER] TEST_EXE

Makes in a temporary folder, with ImageMagick: picture.tga (rose:, 32 x 16) and picture.dds
(logo:, 64 x 32, DXT1), each with NAME.rgba, ImageMagick's decode of it; and tint.dds, a 64 x 64
DXT1 texture with its full mip chain. The test program's MdlUiTexForPython tests load the
pictures of a type-5 model made of the two files (their pixels must equal the decodes), and
write every level of the tinted tint.dds as tint-N.dds. Here ImageMagick decodes those: level 0
as the original, levels 1-4 in red, green, blue and blue hues, and the blocks of the 2 x 2 and 1 x 1
levels as the original's.
"""
import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import check, run_arguments, run_writer, summary  # noqa: E402

CONVERT = "/usr/bin/convert"
SIDE = 64
LEVELS = 7
# Level -> the channel (R, G, B) its colours lie in.
TINTS = {1: 0, 2: 1, 3: 2, 4: 2}


def convert(*args):
    return subprocess.run([CONVERT, *args], check=True, stdout=subprocess.PIPE).stdout


def decode(path):
    """ImageMagick's RGBA decode of the file's first image."""
    return convert(path + "[0]", "-auto-orient", "-depth", "8", "rgba:-")


def make_files(folder):
    pictures = [("picture.tga", ["rose:", "-resize", "32x16!"]),
                ("picture.dds", ["logo:", "-resize", "64x32!", "-define", "dds:compression=dxt1",
                                 "-define", "dds:mipmaps=0"])]
    for name, args in pictures:
        path = os.path.join(folder, name)
        convert(*args, path)
        with open(path + ".rgba", "wb") as f:
            f.write(decode(path))
    convert("rose:", "-resize", f"{SIDE}x{SIDE}!", "-define", "dds:compression=dxt1",
            "-define", f"dds:mipmaps={LEVELS - 1}", os.path.join(folder, "tint.dds"))


def level_blocks(path, level):
    """The DXT1 blocks of a level of a DDS file with a 128-byte head."""
    with open(path, "rb") as f:
        data = f.read()
    at = 128
    for n in range(level):
        side = max(SIDE >> n, 1)
        at += max(side // 4, 1) ** 2 * 8
    side = max(SIDE >> level, 1)
    return data[at:at + max(side // 4, 1) ** 2 * 8]


def check_tint(folder):
    original = os.path.join(folder, "tint.dds")
    check(struct.unpack("<I", open(original, "rb").read()[28:32])[0] == LEVELS, "ImageMagick made 7 levels")
    for n in range(LEVELS):
        path = os.path.join(folder, f"tint-{n}.dds")
        if not check(os.path.exists(path), f"level {n} written"):
            continue
        if n == 0:
            check(decode(path) == decode(original), "level 0 decodes as the original")
        elif n in TINTS:
            pixels = decode(path)
            channel = TINTS[n]
            opaque = [pixels[i:i + 4] for i in range(0, len(pixels), 4) if pixels[i + 3]]
            check(len(opaque) == (SIDE >> n) ** 2, f"level {n}: every pixel opaque")
            # The green pair's second endpoint 0x07D0 carries some blue: the hue, not a pure channel.
            bad = [p for p in opaque
                   if p[channel] < 230 or any(p[c] > 0.6 * p[channel] for c in range(3) if c != channel)]
            check(not bad, f"level {n}: all {'RGB'[channel]}, not {bad[:3]}")
        else:
            with open(path, "rb") as f:
                written = f.read()
            check(written.endswith(level_blocks(original, n)), f"level {n}: its block unchanged")


def main():
    arguments = run_arguments(sys.argv, __doc__)
    if not arguments:
        return 2
    launcher, exe = arguments
    with tempfile.TemporaryDirectory() as folder:
        make_files(folder)
        if check(run_writer(launcher, exe, "MdlUiTexForPython.*", "OV_MODEL_DIR", folder), "the test program failed"):
            check_tint(folder)
    return summary("model pictures")


if __name__ == "__main__":
    sys.exit(main())
