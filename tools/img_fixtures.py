#!/usr/bin/python3
"""Image fixtures made by standard tools, for the image library's tests.

  img_fixtures.py FOLDER                  write the fixtures and cases.txt into FOLDER
  img_fixtures.py --run LAUNCHER EXE      fixtures into a temporary folder, then the test program on them
  img_fixtures.py --bench FOLDER          the benchmark's images (raw RGBA) and their list images.txt
  img_fixtures.py --frame LAUNCHER EXE    the frame image lists' picture, then the frame test program on it

DDS files in DXT1 and DXT5 come from ImageMagick's built-in images with alpha; ImageMagick
writes no DXT3, so DXT3 files are the DXT5 ones with each alpha half rewritten as explicit
nibbles. Every file is decoded by ImageMagick and by Pillow into raw RGBA references.
cases.txt lines: dds NAME FOURCC WIDTH HEIGHT (the references are NAME.im.rgba, NAME.pil.rgba);
blocksize lines likewise, for images of 1 x 1, 2 x 3, 30 x 17 and 64 x 64 pixels.
The other way round, each source image is also given raw (encode NAME WIDTH HEIGHT, NAME.rgba):
the test program writes NAME-ours-dxt1.dds and NAME-ours-dxt5.dds with its own decode of them
beside (.rgba), and both other decoders must agree with that decode.
The frame image lists' picture is a 256 x 128 TGA of 8 x 4 cells of 32 x 32 pixels: blue
numbers the cell, red follows the row and green the column within it, and the alpha ramps up
each cell from left to right in 16 steps of 17, where the image library's blend weights are
exact. ImageMagick stores its top row first under the format's lower-left origin, so readers
that follow the format, Pillow as the program, see the picture upside down; what counts is
that they agree. The test program copies cells 9 and 22 into the two layers of a list and composes them;
its copies must equal Pillow's cells, and the composition cell 22's colours blended over cell
9's by cell 22's alpha (within 1 of 255), with the larger of the two alphas.
Needs Debian's interpreter (Pillow) and ImageMagick's /usr/bin/convert.
"""
import os
import struct
import subprocess
import sys
import tempfile

from PIL import Image

CONVERT = "/usr/bin/convert"
HEADER = 128
FOURCC_AT = 84

# Built-in images with an alpha channel: a cut-out, alpha gradients and a soft mask of noise.
SOURCES = {
    "logo": ["logo:", "-resize", "25%", "-transparent", "white"],
    "rose": ["rose:", "(", "-size", "70x46", "gradient:white-black", ")", "-alpha", "off",
             "-compose", "CopyOpacity", "-composite"],
    "plasma": ["-seed", "36", "-size", "61x45", "plasma:fractal", "(", "+clone", "-colorspace", "gray", ")",
               "-alpha", "off", "-compose", "CopyOpacity", "-composite"],
    "wizard": ["wizard:", "-resize", "15%", "-fuzz", "10%", "-transparent", "white"],
}


def convert(*args):
    subprocess.run([CONVERT, *args], check=True)


def dxt5_alpha(block):
    a0, a1 = block[0], block[1]
    if a0 > a1:
        values = [a0, a1] + [((8 - k) * a0 + (k - 1) * a1 + 3) // 7 for k in range(2, 8)]
    else:
        values = [a0, a1] + [((6 - k) * a0 + (k - 1) * a1 + 2) // 5 for k in range(2, 6)] + [0, 255]
    codes = int.from_bytes(block[2:8], "little")
    return [values[codes >> (3 * i) & 7] for i in range(16)]


def dxt5_to_dxt3(data):
    """The same file with explicit 4-bit alpha halves in place of interpolated ones."""
    assert data[FOURCC_AT:FOURCC_AT + 4] == b"DXT5"
    out = bytearray(data)
    out[FOURCC_AT:FOURCC_AT + 4] = b"DXT3"
    for at in range(HEADER, len(data) - 15, 16):
        alphas = dxt5_alpha(data[at:at + 8])
        nibbles = [(15 * a + 128) // 255 for a in alphas]
        out[at:at + 8] = bytes(nibbles[2 * i] | nibbles[2 * i + 1] << 4 for i in range(8))
    return bytes(out)


def references(folder, name):
    path = os.path.join(folder, name)
    convert(path + ".dds", "-depth", "8", "rgba:" + path + ".im.rgba")
    with Image.open(path + ".dds") as image:
        width, height = image.size
        with open(path + ".pil.rgba", "wb") as f:
            f.write(image.convert("RGBA").tobytes())
    return width, height


def fixtures(folder):
    cases = []
    for source, args in SOURCES.items():
        png = os.path.join(folder, source + ".png")
        convert(*args, "PNG32:" + png)
        with Image.open(png) as image:
            with open(os.path.join(folder, source + ".rgba"), "wb") as f:
                f.write(image.convert("RGBA").tobytes())
            cases.append(f"encode {source} {image.size[0]} {image.size[1]}")
        cases += dds_fixtures(folder, source, png, "dds")
    cases += scale_fixtures(folder)
    cases += block_size_fixtures(folder)
    with open(os.path.join(folder, "cases.txt"), "w") as f:
        f.write("\n".join(cases) + "\n")
    return cases


def dds_fixtures(folder, source, png, kind):
    """DXT1 and DXT5 files of the PNG written by ImageMagick, the DXT3 file rewritten from the
    DXT5 one, each with its references. Lines: KIND NAME FOURCC WIDTH HEIGHT."""
    cases = []
    for fourcc in ("DXT1", "DXT5"):
        name = f"{source}-{fourcc.lower()}"
        convert(png, "-define", f"dds:compression={fourcc.lower()}", "-define", "dds:mipmaps=0",
                os.path.join(folder, name + ".dds"))
        width, height = references(folder, name)
        cases.append(f"{kind} {name} {fourcc} {width} {height}")
    name = f"{source}-dxt3"
    with open(os.path.join(folder, f"{source}-dxt5.dds"), "rb") as f:
        dxt3 = dxt5_to_dxt3(f.read())
    with open(os.path.join(folder, name + ".dds"), "wb") as f:
        f.write(dxt3)
    width, height = references(folder, name)
    cases.append(f"{kind} {name} DXT3 {width} {height}")
    return cases


def block_size_fixtures(folder):
    """DDS files of levels smaller than a block, with partial blocks, and whole blocks only, for
    the block converters: a plasma with a grey alpha of its own at each size. Lines: blocksize
    NAME FOURCC WIDTH HEIGHT."""
    cases = []
    for width, height in ((1, 1), (2, 3), (30, 17), (64, 64)):
        source = f"sized-{width}x{height}"
        png = os.path.join(folder, source + ".png")
        convert("-seed", "38", "-size", f"{width}x{height}", "plasma:fractal", "(", "+clone", "-colorspace", "gray",
                ")", "-alpha", "off", "-compose", "CopyOpacity", "-composite", "PNG32:" + png)
        cases += dds_fixtures(folder, source, png, "blocksize")
    return cases


def scale_fixtures(folder):
    """An opaque plasma image, ImageMagick's Keys cubic upscales of it at sharpness 0 and 1, and
    its -scale 50% chain. Its values stay within 20-80%: ImageMagick (without HDRI) clamps between
    its two passes, which the overshoot of sharpness 1 would otherwise reach. Lines: scale NAME SOURCE WIDTH HEIGHT SHARPNESS; mip NAME LEVEL WIDTH HEIGHT."""
    cases = []
    side = 32
    source = os.path.join(folder, "scale-src.rgba")
    convert("-seed", "37", "-size", f"{side}x{side}", "plasma:fractal", "+level", "20%,80%", "-alpha", "opaque",
            "-depth", "8",
            "rgba:" + source)
    for sharpness in (0, 1):
        for out in (64, 80, 96):
            name = f"scale-c{sharpness}-{out}"
            convert("-size", f"{side}x{side}", "-depth", "8", "rgba:" + source, "-filter", "Cubic",
                    "-define", "filter:b=0", "-define", f"filter:c={sharpness}", "-resize", f"{out}x{out}!",
                    "-depth", "8", "rgba:" + os.path.join(folder, name + ".rgba"))
            cases.append(f"scale {name} scale-src {out} {out} {sharpness}")
    previous, level, width = source, 1, side
    while width > 1:
        width //= 2
        name = os.path.join(folder, f"mip-{level}.rgba")
        convert("-size", f"{width * 2}x{width * 2}", "-depth", "8", "rgba:" + previous, "-scale", "50%",
                "-depth", "8", "rgba:" + name)
        cases.append(f"mip mip-{level} {level} {width} {width}")
        previous, level = name, level + 1
    return cases


# ImageMagick's images of the block-codec benchmarks: raw RGBA, sides multiples of 4.
BENCH_IMAGES = {
    "plasma": (["-seed", "36", "-size", "256x256", "plasma:fractal"], 256, 256),
    "logo": (["logo:", "-transparent", "white"], 640, 480),
}


def bench_images(folder):
    os.makedirs(folder, exist_ok=True)
    lines = []
    for name, (args, width, height) in BENCH_IMAGES.items():
        convert(*args, "-alpha", "on", "-depth", "8", "rgba:" + os.path.join(folder, name + ".rgba"))
        lines.append(f"{name} {width} {height}")
    with open(os.path.join(folder, "images.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


def check_ours(folder, cases):
    """The program's DDS files through ImageMagick and Pillow, against the program's own decode."""
    ok = True
    checked = 0
    for case in cases:
        kind, name, width, height = case.split()[:4]
        if kind != "encode":
            continue
        for fourcc in ("dxt1", "dxt5"):
            base = os.path.join(folder, f"{name}-ours-{fourcc}")
            with open(base + ".rgba", "rb") as f:
                ours = f.read()
            width, height = references(folder, f"{name}-ours-{fourcc}")
            for decoder in ("im", "pil"):
                with open(f"{base}.{decoder}.rgba", "rb") as f:
                    theirs = f.read()
                bad = [i for i in range(0, len(ours), 4)
                       if abs(ours[i + 3] - theirs[i + 3]) > 2
                       or (theirs[i + 3] and any(abs(ours[i + c] - theirs[i + c]) > 2 for c in range(3)))]
                checked += 1
                if len(ours) != len(theirs) or bad:
                    ok = False
                    at = bad[0] // 4 if bad else 0
                    print(f"{name}-ours-{fourcc} ({decoder}): {len(bad)} pixels differ, first at "
                          f"({at % width}, {at // width}): ours {ours[4 * at:4 * at + 4].hex()}, "
                          f"theirs {theirs[4 * at:4 * at + 4].hex()}")
    print(f"{checked} decodes of the program's DDS files compared")
    return ok and checked > 0


FRAME_CELL = 32
FRAME_CELLS = ["-size", "256x128", "xc:black", "-alpha", "on",
               "-channel", "R", "-fx", "(floor(i/32)*32+mod(j,32))/255",
               "-channel", "G", "-fx", "(floor(j/32)*64+mod(i,32)*2)/255",
               "-channel", "B", "-fx", "(floor(i/32)+8*floor(j/32))*8/255",
               "-channel", "A", "-fx", "floor(mod(i,32)/2)*17/255", "+channel",
               "-depth", "8", "-compress", "none"]


def frame_cell(picture, index):
    """A cell of the picture as R, G, B, A bytes, row by row from the top."""
    columns = picture.size[0] // FRAME_CELL
    x, y = index % columns * FRAME_CELL, index // columns * FRAME_CELL
    return picture.crop((x, y, x + FRAME_CELL, y + FRAME_CELL)).tobytes()


def frame_fixtures(folder):
    path = os.path.join(folder, "cells.tga")
    convert(*FRAME_CELLS, path)
    with Image.open(path) as image:
        picture = image.convert("RGBA")
    alphas = set(picture.getchannel("A").getdata())
    assert alphas == {17 * k for k in range(16)}, sorted(alphas)
    return picture


def check_frame(folder, picture):
    ok = True

    def read(name):
        with open(os.path.join(folder, name), "rb") as f:
            return f.read()

    for index in (9, 22):
        if read(f"copy-{index}.rgba") != frame_cell(picture, index):
            print(f"the copy of cell {index} differs from Pillow's")
            ok = False
    under, over, ours = frame_cell(picture, 9), frame_cell(picture, 22), read("composed-9-22.rgba")
    bad = []
    for at in range(0, len(ours), 4):
        alpha = over[at + 3]
        expected = [(over[at + c] * alpha + under[at + c] * (255 - alpha)) / 255 for c in range(3)]
        if any(abs(ours[at + c] - expected[c]) > 1 for c in range(3)) or ours[at + 3] != max(alpha, under[at + 3]):
            bad.append(at // 4)
    if bad or len(ours) != len(under):
        at = bad[0] if bad else 0
        print(f"composed: {len(bad)} pixels differ, first ({at % FRAME_CELL}, {at // FRAME_CELL}): "
              f"ours {ours[4 * at:4 * at + 4].hex()}, under {under[4 * at:4 * at + 4].hex()}, "
              f"over {over[4 * at:4 * at + 4].hex()}")
        ok = False
    print("frame image list copies and composition compared")
    return ok


def main():
    args = sys.argv[1:]
    if len(args) == 1 and not args[0].startswith("-"):
        os.makedirs(args[0], exist_ok=True)
        fixtures(args[0])
        return 0
    if len(args) == 2 and args[0] == "--bench":
        bench_images(args[1])
        return 0
    if len(args) >= 2 and args[0] == "--run":
        launcher, exe = (args[1], args[2]) if len(args) == 3 else ("", args[1])
        with tempfile.TemporaryDirectory() as folder:
            cases = fixtures(folder)
            print(f"{len(cases)} image fixture cases")
            env = dict(os.environ)
            # Windows programs under Wine see the Linux root as drive Z:.
            env["OV_IMG_FIXTURES"] = "Z:" + folder.replace("/", "\\")
            command = ([launcher] if launcher else []) + [exe, "--gtest_filter=ImgFixtures.*", "--gtest_brief=1"]
            if subprocess.run(command, env=env).returncode:
                return 1
            return 0 if check_ours(folder, cases) else 1
    if len(args) >= 2 and args[0] == "--frame":
        launcher, exe = (args[1], args[2]) if len(args) == 3 else ("", args[1])
        with tempfile.TemporaryDirectory() as folder:
            picture = frame_fixtures(folder)
            env = dict(os.environ)
            env["OV_FRAME_IMAGES"] = "Z:" + folder.replace("/", "\\")
            command = ([launcher] if launcher else []) + [
                exe, "--gtest_filter=FrameImageList.APictureCopiedAndComposedAsTheDeviceFetchesIt", "--gtest_brief=1"]
            if subprocess.run(command, env=env).returncode:
                return 1
            return 0 if check_frame(folder, picture) else 1
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
