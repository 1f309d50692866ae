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


def texel_blocks(image):
    """The 16 RGBA texels of each 4 x 4 block, row by row of blocks."""
    width, height = image.size
    pixels = image.load()
    for by in range(0, height, 4):
        for bx in range(0, width, 4):
            yield [pixels[bx + i % 4, by + i // 4] for i in range(16)]


def encode(image):
    return b"".join(encode_block(texels) for texels in texel_blocks(image))


def encode_blocks(image, fourcc):
    """The "DXT1" (opaque) or "DXT5" blocks of an RGBA image whose sides are multiples of 4, for
    whole images at once (numpy): colours as encode_block() picks them for opaque blocks, alpha
    between the block's extremes in eight levels."""
    import numpy as np
    width, height = image.size
    texels = np.asarray(image.convert("RGBA"), np.int64).reshape(height // 4, 4, width // 4, 4, 4)
    texels = texels.transpose(0, 2, 1, 3, 4).reshape(-1, 16, 4)
    rows = np.arange(len(texels))
    rgb = texels[..., :3]
    luma = rgb @ np.array([2, 5, 1])
    lo, hi = rgb[rows, luma.argmin(1)], rgb[rows, luma.argmax(1)]

    def pack(c):
        return (c[:, 0] * 31 + 127) // 255 << 11 | (c[:, 1] * 63 + 127) // 255 << 5 | (c[:, 2] * 31 + 127) // 255

    def expand(c):
        r, g, b = c >> 11, (c >> 5) & 63, c & 31
        return np.stack([r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2], 1)

    c0, c1 = np.maximum(pack(hi), pack(lo)), np.minimum(pack(hi), pack(lo))
    e0, e1 = expand(c0), expand(c1)
    colours = np.stack([e0, e1, (2 * e0 + e1) // 3, (e0 + 2 * e1) // 3], 1)
    index = ((rgb[:, :, None, :] - colours[:, None, :, :]) ** 2).sum(3).argmin(2)
    index[c0 == c1] = 0
    colour = c0 | c1 << 16 | (index << (2 * np.arange(16))).sum(1) << 32
    if fourcc == "DXT1":
        return colour.astype("<u8").tobytes()
    alpha = texels[..., 3]
    a0, a1 = alpha.max(1), alpha.min(1)
    k = np.arange(1, 7)
    levels = np.concatenate([a0[:, None], a1[:, None], ((7 - k) * a0[:, None] + k * a1[:, None]) // 7], 1)
    steps = np.abs(alpha[:, :, None] - levels[:, None, :]).argmin(2)
    steps[a0 == a1] = 0
    alpha_word = a0 | a1 << 8 | (steps << (3 * np.arange(16))).sum(1) << 16
    return np.stack([alpha_word, colour], 1).astype("<u8").tobytes()


def dds(image, fourcc, mips=False):
    """A DDS file of the image encoded as "DXT1" or "DXT5": one level, or with `mips` every level
    down to 4 texels on the shorter side, each the one above halved by box filtering."""
    import struct
    from PIL import Image
    width, height = image.size
    levels = [image]
    while mips and min(levels[-1].size) > 4:
        levels.append(levels[-1].resize((levels[-1].width // 2, levels[-1].height // 2), Image.BOX))
    blocks = [encode_blocks(level, fourcc) for level in levels]
    flags = 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000 | (0x20000 if mips else 0)
    header = struct.pack("<4sIIIIIII44s", b"DDS ", 124, flags, height, width, len(blocks[0]), 0, len(levels),
                         bytes(44))
    header += struct.pack("<II4sIIIII", 32, 0x4, fourcc.encode(), 0, 0, 0, 0, 0)
    header += struct.pack("<IIIII", 0x1000 | (0x400008 if mips else 0), 0, 0, 0, 0)
    return header + b"".join(blocks)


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


def piece(size, seed):
    """A composite piece: a diagonal gradient in the seed's colours under a few bars and a disc,
    its alpha falling off towards the right edge."""
    from PIL import Image, ImageDraw
    width, height = size
    hue = [(seed * k * 67) % 200 + 40 for k in (1, 3, 5)]
    image = gradient(size, tuple(hue), tuple(255 - v for v in hue))
    draw = ImageDraw.Draw(image)
    for n in range(4):
        x = (n * 2 + 1) * width // 9
        draw.rectangle((x, 0, x + width // 12, height - 1), fill=(hue[n % 3], 255 - hue[(n + 1) % 3], 90, 255))
    draw.ellipse((width // 4, height // 4, width * 3 // 4, height * 3 // 4), fill=(250, 240, hue[0], 255))
    alpha = Image.linear_gradient("L").rotate(90).resize(size).point(lambda v: 255 - v // 2)
    image.putalpha(alpha)
    return image


TABARD_SIZE, EMBLEM_SIZE = (256, 128), (128, 128)
# The banner's outline on the tabard texture.
BANNER = ((16, 0), (239, 0), (239, 100), (128, 127), (16, 100))


def tabard_base(n):
    """Pattern n's cloth: light grey inside the banner's outline (its alpha), the pattern's folds
    in a darker grey: vertical, horizontal or diagonal, more of them with n."""
    from PIL import Image, ImageDraw
    image = Image.new("RGBA", TABARD_SIZE, (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.polygon(BANNER, fill=(210, 210, 210, 255))
    folds, kind = n // 3 + 2, n % 3
    for k in range(1, folds):
        if kind == 0:
            x = 16 + k * 224 // folds
            draw.line((x, 0, x, 127), fill=(150, 150, 150, 255), width=6)
        elif kind == 1:
            y = k * 100 // folds
            draw.line((16, y, 239, y), fill=(150, 150, 150, 255), width=6)
        else:
            x = k * 256 // folds
            draw.line((x - 64, 0, x + 64, 127), fill=(150, 150, 150, 255), width=6)
    mask = Image.new("L", TABARD_SIZE, 0)
    ImageDraw.Draw(mask).polygon(BANNER, fill=255)
    image.putalpha(Image.composite(image.getchannel("A"), mask, mask))
    return image


def tabard_finish(n):
    """Pattern n's finish: a grey sheen across the banner, its alpha the first packed ramp (0-127)
    rising towards the banner's middle, clear outside the banner."""
    from PIL import Image, ImageChops, ImageDraw
    sheen = Image.linear_gradient("L").rotate(45 + 30 * n).resize(TABARD_SIZE)
    ramp = Image.radial_gradient("L").resize(TABARD_SIZE).point(lambda v: 127 - v // 2)
    mask = Image.new("L", TABARD_SIZE, 0)
    ImageDraw.Draw(mask).polygon(BANNER, fill=255)
    return Image.merge("RGBA", (sheen, sheen, sheen, ImageChops.multiply(ramp, mask)))


def tabard_shape(n):
    """Shape n: an opaque figure on the banner (its alpha): a cross, a chevron, a band or a disc,
    placed and sized by n; shape 0 is empty."""
    from PIL import Image, ImageDraw
    image = Image.new("RGBA", TABARD_SIZE, (255, 255, 255, 0))
    if not n:
        return image
    draw = ImageDraw.Draw(image)
    w = 8 + n % 5 * 6
    kind = n % 4
    if kind == 0:
        draw.rectangle((128 - w, 0, 128 + w, 127), fill=(255, 255, 255, 255))
        draw.rectangle((16, 50 - w, 239, 50 + w), fill=(255, 255, 255, 255))
    elif kind == 1:
        draw.line((16, 20 + n, 128, 90 + n // 2, 239, 20 + n), fill=(255, 255, 255, 255), width=w)
    elif kind == 2:
        draw.line((16, n * 3 % 100, 239, 100 - n * 3 % 100), fill=(255, 255, 255, 255), width=w)
    else:
        r = 20 + n % 7 * 5
        draw.ellipse((128 - r, 55 - r, 128 + r, 55 + r), fill=(255, 255, 255, 255))
    return image


def tabard_emblem(n):
    """Emblem n: a white star of 3 to 9 points turned by n, its alpha the first packed ramp
    (127 inside); emblem 0 is empty."""
    import math
    from PIL import Image, ImageDraw
    image = Image.new("RGBA", EMBLEM_SIZE, (255, 255, 255, 0))
    if not n:
        return image
    points, turn = n % 7 + 3, n * 7 * math.pi / 180
    outer, inner = 60, 24 + n % 5 * 6
    corners = [(64 + (outer if k % 2 == 0 else inner) * math.cos(turn + k * math.pi / points),
                64 + (outer if k % 2 == 0 else inner) * math.sin(turn + k * math.pi / points))
               for k in range(2 * points)]
    ImageDraw.Draw(image).polygon(corners, fill=(255, 255, 255, 127))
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


def tga(width, height, texel):
    """An uncompressed 32-bit TGA, rows from the top, of texel(x, y) -> (r, g, b, a)."""
    head = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 0x28)
    texels = bytearray()
    for y in range(height):
        for x in range(width):
            r, g, b, a = texel(x, y)
            texels += bytes((b, g, r, a))
    return head + bytes(texels)


SKY_SIZE, CLOUD_SIZE, SUN_SIZE = (32, 64), (64, 64), (32, 32)
SKY_HORIZON, SKY_ZENITH = (200, 215, 235), (40, 90, 190)


def sky_texture():
    """The sky dome's layer 0: pale at the horizon (the last row, v = 1) to deep blue overhead;
    opaque, the same all round."""
    w, h = SKY_SIZE

    def texel(x, y):
        t = y / (h - 1)
        return tuple(round(z + (hz - z) * t) for z, hz in zip(SKY_ZENITH, SKY_HORIZON)) + (255,)
    return tga(w, h, texel)


def cloud_texture():
    """The dome's cloud layer: white, its alpha soft blobs that tile (sums of whole waves)."""
    import math
    w, h = CLOUD_SIZE

    def texel(x, y):
        u, v = 2 * math.pi * x / w, 2 * math.pi * y / h
        d = (math.sin(u) * math.cos(2 * v) + math.sin(3 * u + 1.3) * math.sin(v + 0.4) * 0.6
             + math.cos(2 * u - v) * 0.5)
        return (255, 255, 255, max(0, min(255, round((d - 0.2) * 160))))
    return tga(w, h, texel)


def sun_texture():
    """The sun billboard: a bright disc fading out to its rim, transparent beyond."""
    w, h = SUN_SIZE

    def texel(x, y):
        d = ((x + 0.5 - w / 2) ** 2 + (y + 0.5 - h / 2) ** 2) ** 0.5 / (w / 2)
        return (255, 250, 220, round(255 * max(0.0, min(1.0, (1.0 - d) * 3))))
    return tga(w, h, texel)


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
