#!/usr/bin/python3
"""Image files against standard tools, through imgtool (tests/Engine/Image/Tool) under Wine.

  image_interop.py --run LAUNCHER IMGTOOL [--keep FOLDER]

Reading: files made by ImageMagick (at -depth 8), netpbm and Pillow are decoded by imgtool and
compared with ImageMagick's or Pillow's decode of the same file, or with the netpbm source.
Writing: imgtool writes every format from PAM sources; its own decode of each file must give
the source (lossless formats), and ImageMagick, Pillow and, for TGA, PCX and BMP, the netpbm
*topnm tools must read the same pixels (block formats within 2, 16-bit formats within 2).
JPEG: djpeg and Pillow decode imgtool's file at the right size, PSNR at least 35 dB.
Cube maps: a hand-built six-face DDS. Mutation: imgtool's fixed-seed mutation over every file.
Needs Debian's interpreter (Pillow), ImageMagick, netpbm and djpeg (libjpeg-turbo-progs).
"""
import math
import os
import struct
import subprocess
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import check, summary, windows_path  # noqa: E402

CONVERT = "/usr/bin/convert"
SEED = 41


def run(*args, stdout=None):
    subprocess.run(args, check=True, stdout=stdout, stderr=subprocess.DEVNULL)


def parse_pnm(data):
    """P5, P6 or P7 (depth 1-4, one byte a sample) as (width, height, RGBA bytes), scaled to 255."""
    magic = data[:2]
    if magic == b"P7":
        end = data.index(b"ENDHDR\n") + 7
        fields = dict(line.split(None, 1) for line in data[3:end - 7].decode().splitlines() if " " in line)
        width, height, depth = int(fields["WIDTH"]), int(fields["HEIGHT"]), int(fields["DEPTH"])
        maxval = int(fields["MAXVAL"])
    else:
        tokens, at = [], 2
        while len(tokens) < 3:
            while data[at:at + 1].isspace():
                at += 1
            if data[at:at + 1] == b"#":
                at = data.index(b"\n", at)
                continue
            start = at
            while not data[at:at + 1].isspace():
                at += 1
            tokens.append(int(data[start:at]))
        width, height, maxval = tokens
        end = at + 1
        depth = 1 if magic == b"P5" else 3
    assert maxval < 256
    pixels = data[end:end + width * height * depth]
    if maxval != 255:
        pixels = bytes((v * 255 + maxval // 2) // maxval for v in pixels)
    out = bytearray(width * height * 4)
    for i in range(width * height):
        p = pixels[i * depth:(i + 1) * depth]
        if depth >= 3:
            r, g, b = p[0], p[1], p[2]
        else:
            r = g = b = p[0]
        a = p[3] if depth == 4 else p[1] if depth == 2 else 255
        out[4 * i:4 * i + 4] = bytes((r, g, b, a))
    return width, height, bytes(out)


def write_pam(path, width, height, rgba):
    with open(path, "wb") as f:
        f.write(f"P7\nWIDTH {width}\nHEIGHT {height}\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n".encode())
        f.write(rgba)


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


def magick_decode(path, page=0):
    # ImageMagick takes ".rle" for another format: the BMP writer's "rle" files are named for it.
    prefix = "bmp:" if path.endswith(".rle") else ""
    out = subprocess.run([CONVERT, f"{prefix}{path}[{page}]", "-auto-orient", "-depth", "8", "pam:-"], check=True,
                         capture_output=True)
    return parse_pnm(out.stdout)


def pillow_decode(path):
    with Image.open(path) as image:
        rgba = image.convert("RGBA")
        return rgba.size[0], rgba.size[1], rgba.tobytes()


def netpbm_decode(tool, path):
    out = subprocess.run([tool, path], check=True, capture_output=True)
    return parse_pnm(out.stdout)


def max_difference(a, b, alpha=True):
    """The largest channel difference; the colour of pixels both hold transparent is not compared."""
    worst = 0
    for i in range(0, min(len(a), len(b)), 4):
        if alpha and a[i + 3] == 0 and b[i + 3] == 0:
            continue
        for c in range(4 if alpha else 3):
            worst = max(worst, abs(a[i + c] - b[i + c]))
    return worst if len(a) == len(b) else 999


def psnr(a, b):
    total, count = 0, 0
    for i in range(0, len(a), 4):
        for c in range(3):
            total += (a[i + c] - b[i + c]) ** 2
            count += 1
    return 99.0 if total == 0 else 10 * math.log10(255 * 255 * count / total)


class Tool:
    """imgtool commands gathered and run in one Wine process."""

    def __init__(self, launcher, exe, folder):
        self.launcher, self.exe, self.folder = launcher, exe, folder
        self.lines = []

    def add(self, *words):
        self.lines.append("\t".join(windows_path(w) if w.startswith("/") else w for w in words))
        return len(self.lines) - 1

    def run(self):
        listing = os.path.join(self.folder, "commands.txt")
        with open(listing, "w") as f:
            f.write("\n".join(self.lines) + "\n")
        command = ([self.launcher] if self.launcher else []) + [self.exe, "batch", windows_path(listing)]
        out = subprocess.run(command, capture_output=True, text=True, timeout=540).stdout
        results, text = [], []
        for line in out.splitlines():
            if line.startswith("= "):
                results.append((int(line[2:]), " ".join(text)))
                text = []
            else:
                text.append(line.strip())
        self.lines = []
        return results


def make_sources(folder):
    """Source images as PAM: RGB, RGBA, 200-colour, grey, flat, smooth."""
    sources = {
        "rgb": ["rose:"],
        "rgba": ["rose:", "(", "-size", "70x46", "gradient:white-black", ")", "-alpha", "off",
                 "-compose", "CopyOpacity", "-composite"],
        "pal": ["rose:", "-colors", "200"],
        "grey": ["rose:", "-colorspace", "gray"],
        # Flat areas across rows: run-length packets must still end with each row.
        "flat": ["-size", "70x46", "xc:navy", "-fill", "orange", "-draw", "rectangle 10,10 40,30"],
        # Wine's encoder leaves out the quality setting (its files come out near quality 75), so
        # the JPEG check uses a smooth image.
        "smooth": ["-seed", "41", "-size", "96x64", "plasma:fractal", "-blur", "0x3"],
    }
    out = {}
    for name, args in sources.items():
        path = os.path.join(folder, f"src-{name}.pam")
        run(CONVERT, *args, "-depth", "8", "-type", "TrueColorAlpha", "pam:" + path)
        out[name] = (path, *parse_pnm(read_file(path)))
    return out


def reading_cases(folder, sources):
    """(file, reference (width, height, RGBA), tolerance, compare alpha) of files others made."""
    cases = []
    rgb, rgba, pal, grey = (sources[k][0] for k in ("rgb", "rgba", "pal", "grey"))

    def magick(name, src, *args):
        path = os.path.join(folder, name)
        run(CONVERT, src, "-depth", "8", *args, path if ":" in name else path)
        return path

    im = [
        ("im-raw.tga", rgb, ["-compress", "None"]),
        ("im-rle.tga", rgb, ["-compress", "RLE"]),
        ("im-alpha.tga", rgba, ["-compress", "RLE"]),
        ("im-pal.tga", pal, ["-type", "Palette", "-compress", "None"]),
        ("im-grey.tga", grey, ["-type", "Grayscale", "-compress", "None"]),
        ("im-grey-raw.psd", grey, ["-type", "Grayscale", "-compress", "None"]),
        ("im-grey-rle.psd", grey, ["-type", "Grayscale", "-compress", "RLE"]),
        ("im-pal-raw.psd", pal, ["-type", "Palette", "-compress", "None"]),
        ("im-pal-rle.psd", pal, ["-type", "Palette", "-compress", "RLE"]),
        ("im-rgb-raw.psd", rgb, ["-compress", "None"]),
        ("im-rgb-rle.psd", rgb, ["-compress", "RLE"]),
        ("im-rgba-raw.psd", rgba, ["-compress", "None"]),
        ("im-rgba-rle.psd", rgba, ["-compress", "RLE"]),
        ("im-24.pcx", rgb, ["-type", "TrueColor"]),
        ("im-pal.pcx", pal, ["-type", "Palette"]),
        ("im-8.bmp", pal, ["-type", "Palette", "-compress", "None"]),
        ("im-24.bmp", rgb, ["-type", "TrueColor"]),
        ("im-rle8.bmp", pal, ["-type", "Palette", "-compress", "RLE"]),
        ("im-565.bmp", rgb, ["-define", "bmp:subtype=RGB565"]),
        ("im-dxt1.dds", rgba, ["-resize", "64x32!", "-define", "dds:compression=dxt1", "-define", "dds:mipmaps=3"]),
        ("im-dxt5.dds", rgba, ["-resize", "64x32!", "-define", "dds:compression=dxt5", "-define", "dds:mipmaps=3"]),
        ("im-none.dds", rgba, ["-resize", "64x32!", "-define", "dds:compression=none", "-define", "dds:mipmaps=3"]),
    ]
    for name, src, args in im:
        prefix = "BMP3:" if name.endswith(".bmp") and "565" not in name else ""
        path = os.path.join(folder, name)
        opaque_source = [] if src == rgba else ["-alpha", "off"]
        run(CONVERT, src, *opaque_source, "-depth", "8", *args, prefix + path)
        tolerance = 2 if "dxt" in name else 0
        # ImageMagick reads its PSD files from their layers, not their merged image (and cannot
        # read its indexed ones): Pillow's decode of the merged image is the reference there.
        reference = pillow_decode(path) if name.endswith(".psd") else magick_decode(path)
        cases.append((path, reference, tolerance, True))
    # A DCX of halving pages: 64 x 32 down to 1 x 1.
    dcx = os.path.join(folder, "im-pages.dcx")
    pages = ["(", "rose:", "-resize", "64x32!", ")"]
    for n in range(1, 7):
        w, h = max(1, 64 >> n), max(1, 32 >> n)
        pages += ["(", "rose:", "-resize", f"{w}x{h}!", ")"]
    run(CONVERT, *pages, "-depth", "8", "-type", "TrueColor", dcx)
    cases.append((dcx, magick_decode(dcx), 0, True))
    # netpbm from PPM sources.
    for name, src, tool, args in [
        ("pbm-rgb.tga", rgb, "pamtotga", []), ("pbm-rgb-norle.tga", rgb, "pamtotga", ["-norle"]),
        ("pbm-rgb.pcx", rgb, "ppmtopcx", []), ("pbm-pal.pcx", pal, "ppmtopcx", ["-8bit"]),
        ("pbm-rgb.bmp", rgb, "ppmtobmp", []), ("pbm-pal.bmp", pal, "ppmtobmp", ["-bpp=8"]),
    ]:
        ppm = src[:-4] + ".ppm"
        run(CONVERT, src, "-alpha", "off", "-depth", "8", "ppm:" + ppm)
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            subprocess.run([tool, *args, ppm], check=True, stdout=f, stderr=subprocess.DEVNULL)
        cases.append((path, parse_pnm(read_file(ppm)), 0, True))
    # Pillow (which reads no PAM: the sources go in as raw RGBA).
    def pillow_image(name):
        width, height, pixels = sources[name][1:]
        return Image.frombytes("RGBA", (width, height), pixels)

    image = pillow_image("rgb").convert("RGB")
    saved = [("pil-raw.tga", image, {}), ("pil-rle.tga", image, {"compression": "tga_rle"}),
             ("pil-rgb.bmp", image, {}), ("pil-rgb.pcx", image, {}),
             ("pil-pal.pcx", image.convert("P"), {}), ("pil-pal.bmp", image.convert("P"), {}),
             ("pil-grey.pcx", image.convert("L"), {}), ("pil-grey.tga", image.convert("L"), {}),
             ("pil-rgba.dds", pillow_image("rgba"), {}),
             ("pil-rgba.tga", pillow_image("rgba"), {"compression": "tga_rle"})]
    for name, image, options in saved:
        path = os.path.join(folder, name)
        image.save(path, **options)
        cases.append((path, pillow_decode(path), 0, True))
    return cases


# What imgtool writes: (source, format, extension, tolerance, lossless, netpbm reader, alpha kept).
# Readers left out: netpbm's bmptopnm ignores the masks that follow a 40-byte header (565);
# Pillow reads palettised DCX pages from the wrong offset; ImageMagick reads no indexed PSD and
# takes a merged image's fourth channel for an extra channel, not alpha.
WRITES = [
    ("rgba", "ARGB_8888", "tga", 0, True, "tgatoppm", True),
    ("rgb", "RGB_888", "tga", 0, True, "tgatoppm", False),
    ("grey", "L_8", "tga", 0, True, "tgatoppm", False),
    ("pal", "P_8", "tga", 0, True, "tgatoppm", False),
    ("rgb", "RGB_555", "tga", 2, False, "tgatoppm", False),
    ("flat", "RGB_888", "tga", 0, True, "tgatoppm", False),
    ("flat", "ARGB_8888", "tga", 0, True, "tgatoppm", True),
    ("rgb", "RGB_888", "bmp", 0, True, "bmptopnm", False),
    ("rgb", "XRGB_8888", "bmp", 0, True, "bmptopnm", False),
    ("rgb", "RGB_565", "bmp", 2, False, None, False),
    ("rgb", "RGB_555", "bmp", 2, False, "bmptopnm", False),
    ("pal", "P_8", "bmp", 0, True, "bmptopnm", False),
    ("pal", "P_8", "rle", 0, True, "bmptopnm", False),
    ("rgb", "RGB_888", "pcx", 0, True, "pcxtoppm", False),
    ("grey", "L_8", "pcx", 0, True, "pcxtoppm", False),
    ("pal", "P_8", "pcx", 0, True, "pcxtoppm", False),
    ("pal", "P_8", "dcx", 0, True, None, False),
    ("rgb", "RGB_888", "dcx", 0, True, None, False),
    ("rgba", "ARGB_8888", "psd", 0, True, None, True),
    ("rgb", "RGB_888", "psd", 0, True, None, False),
    ("grey", "L_8", "psd", 0, True, None, False),
    ("pal", "P_8", "psd", 0, True, None, False),
    ("rgba", "ARGB_8888", "dds", 0, True, None, True),
    ("rgba", "DXT1", "dds", 2, False, None, True),
    ("rgba", "DXT5", "dds", 2, False, None, True),
]


def opaque(rgba):
    out = bytearray(rgba)
    out[3::4] = b"\xff" * (len(out) // 4)
    return bytes(out)


def main():
    args = sys.argv[1:]
    if len(args) < 3 or args[0] != "--run":
        print(__doc__)
        return 2
    launcher, exe = args[1], args[2]
    keep = args[4] if len(args) == 5 and args[3] == "--keep" else None
    with tempfile.TemporaryDirectory() as scratch:
        folder = keep or scratch
        os.makedirs(folder, exist_ok=True)
        tool = Tool(launcher, exe, folder)
        sources = make_sources(folder)
        files = []

        # Reading.
        cases = reading_cases(folder, sources)
        for path, _, _, _ in cases:
            tool.add("decode", path, path + ".pam")
        for (path, reference, tolerance, _), (code, text) in zip(cases, tool.run()):
            name = os.path.basename(path)
            files.append(path)
            if not check(code == 0, f"{name}: imgtool refused it ({text})"):
                continue
            ours = parse_pnm(read_file(path + ".pam"))
            check(ours[:2] == reference[:2], f"{name}: size {ours[:2]}, expected {reference[:2]}")
            worst = max_difference(ours[2], reference[2])
            check(worst <= tolerance, f"{name}: pixels differ by up to {worst} ({text})")
            if name.startswith("im-") and name.endswith(".dds"):
                check(text.endswith("levels 4"), f"{name}: mip levels ({text})")
            print(f"read {name}: {text}, difference {worst}")

        # Writing.
        written = []
        for source, format_name, extension, tolerance, lossless, netpbm, alpha in WRITES:
            out = os.path.join(folder, f"ours-{source}-{format_name.lower()}.{extension}")
            written.append((out, source, format_name, tolerance, lossless, netpbm, alpha))
            tool.add("encode", sources[source][0], format_name, out)
            tool.add("decode", out, out + ".pam")
        raw = os.path.join(folder, "ours.raw")
        tool.add("encode", sources["rgb"][0], "RGB_888", raw)
        jpeg = os.path.join(folder, "ours.jpg")
        tool.add("encode", sources["smooth"][0], "XRGB_8888", jpeg)
        jpeg_refused = os.path.join(folder, "refused.jpg")
        tool.add("encode", sources["rgb"][0], "RGB_888", jpeg_refused)
        results = tool.run()
        for n, (out, source, format_name, tolerance, lossless, netpbm, alpha) in enumerate(written):
            extension = out.rsplit(".", 1)[1]
            name = os.path.basename(out)
            (code, text), (decode_code, decode_text) = results[2 * n], results[2 * n + 1]
            if not check(code == 0 and decode_code == 0, f"{name}: {text} / {decode_text}"):
                continue
            files.append(out)
            ours = parse_pnm(read_file(out + ".pam"))
            src = sources[source][3]
            expected = src if alpha else opaque(src)
            if lossless:
                check(ours[2] == expected, f"{name}: imgtool's own decode is not the source")
            readers = [("ImageMagick", lambda p: magick_decode(p)), ("Pillow", pillow_decode)]
            if netpbm:
                readers.append((netpbm, lambda p, t=netpbm: netpbm_decode(t, p)))
            if extension == "dcx" and format_name == "P_8":
                readers = readers[:1]
            if extension == "psd":
                readers = readers[1:] if format_name == "P_8" else readers
            for reader, decode in readers:
                try:
                    theirs = decode(out)
                except Exception as error:  # a reader that fails is a finding
                    check(False, f"{name}: {reader} could not read it: {error}")
                    continue
                check(theirs[:2] == ours[:2], f"{name}: {reader} size {theirs[:2]}")
                keep_alpha = alpha and reader != netpbm and not (reader == "ImageMagick" and extension == "psd")
                worst = max_difference(theirs[2], ours[2], keep_alpha)
                check(worst <= tolerance, f"{name}: {reader} differs by up to {worst}")
                print(f"wrote {name}: {reader} difference {worst}")
        base = 2 * len(written)
        width, height, rgb = sources["rgb"][1:]
        check(results[base][0] == 0 and len(read_file(raw)) == width * height * 3, "raw: 3 bytes a pixel")
        bgr = bytearray(read_file(raw))
        check(bytes(bgr[2::3]) == rgb[0::4] and bytes(bgr[0::3]) == rgb[2::4], "raw: blue, green, red bytes")
        width, height, smooth = sources["smooth"][1:]
        if check(results[base + 1][0] == 0, f"jpg: {results[base + 1][1]}"):
            decoded = [("djpeg", parse_pnm(subprocess.run(["djpeg", "-pnm", jpeg], check=True,
                                                          capture_output=True).stdout)),
                       ("Pillow", pillow_decode(jpeg))]
            for reader, (w, h, pixels) in decoded:
                check((w, h) == (width, height), f"jpg: {reader} size {(w, h)}")
                quality = psnr(pixels, smooth)
                check(quality >= 35, f"jpg: {reader} PSNR {quality:.1f} dB")
                print(f"wrote ours.jpg: {reader} PSNR {quality:.1f} dB")
        check(results[base + 2][0] == 1 and not os.path.exists(jpeg_refused), "jpg: RGB 888 refused")

        # A hand-built cube map: 8 x 8 "ARGB 8888", two levels, faces of distinct colours.
        cube = os.path.join(folder, "cube.dds")
        header = bytearray(128)
        header[0:4] = b"DDS "
        struct.pack_into("<7I", header, 4, 124, 0x21007, 8, 8, 32, 0, 2)
        struct.pack_into("<2I4s5I", header, 76, 32, 0x41, b"\0\0\0\0", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000)
        struct.pack_into("<2I", header, 108, 0x401008, 0xFE00)
        faces = []
        for f in range(6):
            level0 = bytes((f * 40 + i) & 255 for i in range(8 * 8 * 4))
            faces.append(level0)
            header += level0 + bytes([f]) * (4 * 4 * 4)
        with open(cube, "wb") as out:
            out.write(header)
        files.append(cube)
        tool.add("cube", cube, os.path.join(folder, "cube"))
        tool.add("decode", cube, cube + ".pam")
        (code, text), (plain_code, plain_text) = tool.run()
        if check(code == 0 and "levels 2" in text, f"cube: {text}"):
            for f in range(6):
                w, h, pixels = parse_pnm(read_file(os.path.join(folder, f"cube-{f}.pam")))
                bgra = faces[f]
                rgba_expected = bytearray(bgra)
                rgba_expected[0::4], rgba_expected[2::4] = bgra[2::4], bgra[0::4]
                check((w, h) == (8, 8) and pixels == bytes(rgba_expected), f"cube: face {f}")
            plain = parse_pnm(read_file(cube + ".pam"))
            check(plain_code == 0 and plain[2] == parse_pnm(read_file(os.path.join(folder, "cube-0.pam")))[2],
                  "cube: the plain reader gives face +X")

        # Every reader over mutations of every file.
        tool.add("mutate", str(SEED), "150", *files)
        code, text = tool.run()[0]
        check(code == 0, f"mutation: {text}")
        print(text)
    return summary("image interop")


if __name__ == "__main__":
    sys.exit(main())
