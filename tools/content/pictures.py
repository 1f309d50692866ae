#!/usr/bin/env python3
"""The downloader's built-in pictures: drawn here, encoded as BC1 blocks, compressed with the
program's own compressor and written as a C++ source. Also reads that source back and expands
its pictures, for the checks (standard library only; drawing needs PIL under /usr/bin/python3).
Also the agents' round ground shadow, written by generate.py beside the catalogue's models.

  /usr/bin/python3 pictures.py --compressor "scripts/wine-test build/x86_64/tools/OvCmpTool.exe" \
      --out src/Net/Game/Download/DnPictures.cpp
"""
import argparse
import os
import re
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, HERE)

import cmp_decode  # noqa: E402
from check_util import windows_path  # noqa: E402
from files import write_if_changed  # noqa: E402
from formats.cpp import literal_bytes  # noqa: E402

# In the order of the C++ enumeration.
NAMES = ("logo", "logo_chinese", "folder", "banner", "corner")
SIZES = {"logo": (448, 128), "logo_chinese": (448, 128), "folder": (16, 16), "banner": (512, 84),
         "corner": (80, 64)}
BOLD_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
TITLE = "Orvalis"


# ---- BC1 -------------------------------------------------------------------------------------

def expand565(c):
    r, g, b = c >> 11, (c >> 5) & 63, c & 31
    return (r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2)


def pack565(rgb):
    r, g, b = rgb
    return (r * 31 + 127) // 255 << 11 | (g * 63 + 127) // 255 << 5 | (b * 31 + 127) // 255


def palette(c0, c1):
    """The four RGBA colours of a block; with c0 <= c1, index 2 is the mean and 3 transparent."""
    a, b = expand565(c0), expand565(c1)
    if c0 > c1:
        return [a + (255,), b + (255,), tuple((2 * x + y) // 3 for x, y in zip(a, b)) + (255,),
                tuple((x + 2 * y) // 3 for x, y in zip(a, b)) + (255,)]
    return [a + (255,), b + (255,), tuple((x + y) // 2 for x, y in zip(a, b)) + (255,), (0, 0, 0, 0)]


def decode_block(block):
    c0, c1 = block[0] | block[1] << 8, block[2] | block[3] << 8
    colours = palette(c0, c1)
    bits = int.from_bytes(block[4:8], "little")
    return [colours[bits >> (2 * i) & 3] for i in range(16)]


def decode(width, height, data):
    """Rows of RGBA tuples."""
    rows = [[None] * width for _ in range(height)]
    per_row = width // 4
    for n in range(len(data) // 8):
        bx, by = n % per_row * 4, n // per_row * 4
        for i, texel in enumerate(decode_block(data[n * 8:n * 8 + 8])):
            rows[by + i // 4][bx + i % 4] = texel
    return rows


def luma(rgb):
    return rgb[0] * 2 + rgb[1] * 5 + rgb[2]


def encode_block(texels):
    """texels: 16 RGBA tuples; alpha below 128 is transparent."""
    opaque = [t[:3] for t in texels if t[3] >= 128]
    if not opaque:
        return bytes([0, 0, 0, 0, 255, 255, 255, 255])
    lo, hi = min(opaque, key=luma), max(opaque, key=luma)
    c_hi, c_lo = pack565(hi), pack565(lo)
    if len(opaque) < 16 or c_hi == c_lo:
        c0, c1 = min(c_hi, c_lo), max(c_hi, c_lo)
        choices = (0, 1, 2)
    else:
        c0, c1 = max(c_hi, c_lo), min(c_hi, c_lo)
        choices = (0, 1, 2, 3)
    colours = palette(c0, c1)
    bits = 0
    for i, t in enumerate(texels):
        if t[3] < 128:
            index = 3
        else:
            index = min(choices, key=lambda k: sum((a - b) ** 2 for a, b in zip(colours[k][:3], t[:3])))
        bits |= index << (2 * i)
    return bytes([c0 & 255, c0 >> 8, c1 & 255, c1 >> 8]) + bits.to_bytes(4, "little")


def encode(image):
    width, height = image.size
    pixels = image.load()
    out = bytearray()
    for by in range(0, height, 4):
        for bx in range(0, width, 4):
            out += encode_block([pixels[bx + i % 4, by + i // 4] for i in range(16)])
    return bytes(out)


# ---- Artwork ---------------------------------------------------------------------------------

def gradient(size, top, bottom):
    from PIL import Image
    width, height = size
    image = Image.new("RGBA", size)
    for y in range(height):
        t = y / max(1, height - 1)
        image.paste(tuple(round(a + (b - a) * t) for a, b in zip(top, bottom)) + (255,), (0, y, width, y + 1))
    return image


def logo(size, top, bottom, outline, ribbon):
    """The product name in a vertical gradient with an outline and a swoosh underneath."""
    from PIL import Image, ImageDraw, ImageFont
    width, height = size
    font = ImageFont.truetype(BOLD_FONT, 84)
    mask = Image.new("L", size, 0)
    draw = ImageDraw.Draw(mask)
    draw.ellipse((60, 96, width - 60, 124), outline=255, width=5)
    draw.rectangle((0, 96, width, 106), fill=0)  # the swoosh keeps its lower arc
    draw.text((width // 2, 56), TITLE, font=font, anchor="mm", fill=255)
    edge = Image.new("L", size, 0)
    ImageDraw.Draw(edge).text((width // 2, 56), TITLE, font=font, anchor="mm", fill=255, stroke_width=3,
                              stroke_fill=255)
    image = Image.new("RGBA", size, (0, 0, 0, 0))
    image.paste(outline + (255,), (0, 0), edge.point(lambda v: 255 if v >= 128 else 0))
    image.paste(gradient(size, top, bottom), (0, 0), mask.point(lambda v: 255 if v >= 128 else 0))
    ImageDraw.Draw(image).rectangle((width // 2 - 30, 112, width // 2 + 30, 115), fill=ribbon + (255,))
    return image


def folder(size):
    from PIL import Image, ImageDraw
    image = Image.new("RGBA", size, (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rectangle((1, 3, 7, 5), fill=(200, 150, 50, 255))
    draw.rectangle((1, 5, 14, 14), fill=(236, 196, 84, 255), outline=(150, 104, 30, 255))
    draw.line((2, 7, 13, 7), fill=(252, 228, 140, 255))
    return image


def banner(size):
    """A shade: full light along the middle, darker to the top and bottom, faint diagonal bands."""
    from PIL import Image
    width, height = size
    image = Image.new("RGBA", size)
    pixels = image.load()
    for y in range(height):
        edge = abs(2 * y - (height - 1)) / (height - 1)
        for x in range(width):
            band = 12 if (x + y) // 24 % 2 else 0
            v = round(255 - 110 * edge * edge) - band
            pixels[x, y] = (v, v, min(255, v + 8), 255)
    return image


def corner(size):
    """A grey emblem in the tones the connecting page's glow brightens."""
    from PIL import Image, ImageDraw
    width, height = size
    image = Image.new("RGBA", size, (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.ellipse((8, 0, 71, 63), fill=(72, 72, 72, 255))
    draw.ellipse((14, 6, 65, 57), fill=(100, 100, 100, 255))
    draw.polygon(((40, 12), (58, 32), (40, 52), (22, 32)), fill=(64, 64, 64, 255))
    draw.polygon(((40, 22), (48, 32), (40, 42), (32, 32)), fill=(88, 88, 88, 255))
    return image


def draw_all():
    return {
        "logo": logo(SIZES["logo"], (250, 214, 110), (196, 112, 36), (48, 34, 20), (196, 112, 36)),
        "logo_chinese": logo(SIZES["logo_chinese"], (252, 208, 90), (200, 36, 30), (60, 16, 10), (250, 214, 110)),
        "folder": folder(SIZES["folder"]),
        "banner": banner(SIZES["banner"]),
        "corner": corner(SIZES["corner"]),
    }


# ---- The agents' blob shadow ------------------------------------------------------------------

# Archive file of the round shadow under agents whose shadow is not projected.
SHADOW_BLOB_FILE = 0x0100247E
SHADOW_BLOB_SIZE = 64


def shadow_blob_value(x, y, size=SHADOW_BLOB_SIZE):
    """How strongly the texel darkens the ground, 0-255: full in the middle, none from the rim of
    the inscribed circle on (so the square's corners and border stay clear)."""
    half = size / 2
    d = ((x + 0.5 - half) ** 2 + (y + 0.5 - half) ** 2) ** 0.5 / (half - 1)
    return round(255 * max(0.0, 1.0 - d * d))


def shadow_blob(size=SHADOW_BLOB_SIZE):
    """An uncompressed 32-bit TGA, rows from the top: grey levels of the darkening, opaque."""
    head = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, size, size, 32, 0x28)
    texels = bytearray()
    for y in range(size):
        for x in range(size):
            v = shadow_blob_value(x, y, size)
            texels += bytes((v, v, v, 255))
    return head + bytes(texels)


def build(ctx, out):
    """generate.py's entry: the blob shadow among the models' files, so archives made of them hold it."""
    folder = os.path.join(out, "models")
    os.makedirs(folder, exist_ok=True)
    write_if_changed(os.path.join(folder, f"{SHADOW_BLOB_FILE}.tga"), shadow_blob())


# ---- The C++ source --------------------------------------------------------------------------

def compress(compressor, blobs):
    with tempfile.TemporaryDirectory() as tmp:
        command = list(compressor)
        for name, data in blobs.items():
            with open(os.path.join(tmp, name + ".bin"), "wb") as f:
                f.write(data)
            command += [windows_path(os.path.join(tmp, name + ".bin")), "-",
                        windows_path(os.path.join(tmp, name + ".cmp"))]
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
        packed = {}
        for name, data in blobs.items():
            with open(os.path.join(tmp, name + ".cmp"), "rb") as f:
                packed[name] = f.read()
            if cmp_decode.decode(packed[name], len(data), None) != data:
                raise SystemExit("the compressed %s does not expand to its blocks" % name)
        return packed


def cpp_source(command, pictures, packed):
    lines = ["// The downloader's built-in pictures: BC1 blocks, compressed. Generated; do not edit.",
             "// Made by: " + command,
             '#include "Net/Game/Download/DnPicture.h"', "",
             "const DnPictureData DN_PICTURE_DATA[DN_PICTURE_COUNT] = {"]
    for name in NAMES:
        width, height = pictures[name].size
        data = packed[name]
        lines.append("    // %s" % name)
        lines.append("    {%d, %d, %d," % (width, height, len(data)))
        for at in range(0, len(data), 48):
            lines.append("     " + literal_bytes(data[at:at + 48]))
        lines.append("    },")
    lines += ["};", ""]
    return "\n".join(lines)


def load(path):
    """{name: (width, height, compressed bytes)} from the C++ source."""
    with open(path) as f:
        text = f.read()
    entries = re.findall(r"// (\w+)\n    \{(\d+), (\d+), (\d+),\n((?:     \"[^\n]*\"\n)+)", text)
    out = {}
    for name, width, height, stored, body in entries:
        literal = "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', body))
        data = literal.encode("latin-1").decode("unicode_escape").encode("latin-1")
        if len(data) != int(stored):
            raise ValueError("%s: %d bytes stored, %s said" % (name, len(data), stored))
        out[name] = (int(width), int(height), data)
    return out


def expand(path):
    """{name: rows of RGBA tuples} of the C++ source's pictures."""
    return {name: decode(w, h, cmp_decode.decode(data, w * h // 2, None))
            for name, (w, h, data) in load(path).items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--compressor", required=True, help="command that runs OvCmpTool (split at spaces)")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    pictures = draw_all()
    blobs = {name: encode(pictures[name]) for name in NAMES}
    packed = compress(args.compressor.split(), blobs)
    command = '/usr/bin/python3 tools/content/pictures.py --compressor "%s" --out %s' % (args.compressor, args.out)
    with open(args.out, "w") as f:
        f.write(cpp_source(command, pictures, packed))
    if {n: decode(*pictures[n].size, blobs[n]) for n in NAMES} != expand(args.out):
        raise SystemExit("the written source does not read back")


if __name__ == "__main__":
    main()
