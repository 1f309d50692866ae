#!/usr/bin/python3
"""The content generator's font module: character ranges of stored glyphs rendered from DejaVu.

A range file is the stored glyphs of its codes back to back, each starting on a byte: the top
offset, width - 1 and height - 1 as small numbers, the mode nibble, then the pixels as runs
(modes 0 and 15, glyphs rendered without anti-aliasing) or as codes of the 16-level table
(mode 1, anti-aliased coverage rounded to the nearest level). Nibbles run low half first.

Beside each range a sidecar of cases holds what a decoder must find:
    glyph CODE TOP WIDTH HEIGHT PIXELS      (pixels row by row as hexadecimal bytes)
    hist C0 C1 ... C255                     (pixel values over the whole range)
    metrics MAX_WIDTH LINE_HEIGHT           (the widest glyph and the line)
    digits X0 ... X19 WIDTH                 (pen positions of DIGITS set as plain boxes,
                                             no kerning and no spacing, and the line's width)
and ranges.txt lists the ranges: range NAME FIRST LAST LINE_HEIGHT (NAME.bin and NAME.txt).

  fonts.py --out DIR                  writes every range
  fonts.py --run LAUNCHER PROGRAM     writes them to a temporary folder and runs PROGRAM's
                                      FntDejaVu tests on them (OV_FONT_DIR names the folder)
  fonts.py --host --run PROGRAM       the same for a program of this machine
  build(ctx, out)                     (generate.py) writes fonts/<id>.bin, the range files the
                                      font table names (tables/font.py's "font_files")
  fonts.py --builtin FILE             writes the built-in font's glyphs (Sans, 21-pixel lines,
                                      codes 33-126, anti-aliased) as a C++ source
Deterministic: the same fonts give the same bytes.
"""
import argparse
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw, ImageFont

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from check_util import windows_path  # noqa: E402
from files import write_if_changed  # noqa: E402

FONT_DIR = "/usr/share/fonts/truetype/dejavu"
FAMILIES = {"sans": "DejaVuSans.ttf", "mono": "DejaVuSansMono.ttf"}
# The faces of the program's font table: the fonts-dejavu-core files.
FACES = {"sans": "DejaVuSans.ttf", "sans-bold": "DejaVuSans-Bold.ttf", "serif": "DejaVuSerif.ttf",
         "serif-bold": "DejaVuSerif-Bold.ttf", "mono": "DejaVuSansMono.ttf"}
LINE_HEIGHTS = (21, 48)
RANGES = ((33, 126), (160, 383))
LEVELS = (0, 102, 121, 141, 151, 165, 175, 189, 198, 206, 214, 222, 231, 239, 247, 255)
MAX_SIDE = 128  # sizes are 7-bit small numbers
DIGITS = "01234567890123456789"  # long enough to need two bands at 48-pixel lines


def small_number(value):
    assert 0 <= value < 128
    return [value] if value < 8 else [8 | (value & 7), value >> 3]


def run_length(length):
    assert length >= 1
    if length - 1 < 15:
        return [length - 1]
    nibbles, rest = [15], length - 16
    while rest >= 15:
        nibbles.append(15)
        rest -= 15
    return nibbles + [rest]


def runs(values):
    out = []
    for v in values:
        if out and out[-1][0] == v:
            out[-1][1] += 1
        else:
            out.append([v, 1])
    return out


def encode(top, width, height, pixels, anti_aliased):
    """The stored glyph as bytes; pixels are values of LEVELS (0 and 255 only without anti-aliasing)."""
    nibbles = small_number(top) + small_number(width - 1) + small_number(height - 1)
    if anti_aliased:
        nibbles.append(1)
        for value, length in runs(pixels):
            index = LEVELS.index(value)
            if index in (0, 15):
                nibbles += [index] + run_length(length)
            else:
                nibbles += [index] * length
    else:
        mode = 15 if pixels[0] == 255 else 0
        nibbles.append(mode)
        for _, length in runs(pixels):
            nibbles += run_length(length)
    if len(nibbles) % 2:
        nibbles.append(0)
    return bytes(nibbles[i] | nibbles[i + 1] << 4 for i in range(0, len(nibbles), 2))


def nearest_level(coverage):
    return min(LEVELS, key=lambda level: (abs(level - coverage), level))


def font_for(path, line_height):
    """The largest size whose ascent and descent fit the line."""
    size = line_height
    while True:
        font = ImageFont.truetype(path, size)
        ascent, descent = font.getmetrics()
        if ascent + descent <= line_height or size == 1:
            return font
        size -= 1


def render(font, line_height, code, anti_aliased):
    """(top, width, height, pixels) of one character in a cell of the line's height."""
    char = chr(code)
    left, _, right, _ = font.getbbox(char, anchor="la")
    width = min(MAX_SIDE, right - left)
    if width <= 0:
        advance = max(1, min(MAX_SIDE, round(font.getlength(char))))
        return 0, advance, 1, [0] * advance
    image = Image.new("L", (width, line_height), 0)
    draw = ImageDraw.Draw(image)
    draw.fontmode = "L" if anti_aliased else "1"
    draw.text((-left, 0), char, font=font, fill=255, anchor="la")
    data = list(image.getdata())
    rows = [data[y * width:(y + 1) * width] for y in range(line_height)]
    used = [y for y, row in enumerate(rows) if any(row)]
    if not used:
        return 0, width, 1, [0] * width
    top, bottom = used[0], min(used[-1], used[0] + MAX_SIDE - 1)
    pixels = [v for row in rows[top:bottom + 1] for v in row]
    if anti_aliased:
        pixels = [nearest_level(v) for v in pixels]
    else:
        pixels = [255 if v else 0 for v in pixels]
    return top, width, bottom - top + 1, pixels


def box_pen(widths):
    """Pen positions and line width of glyphs set as plain boxes: each starts where the last ended."""
    pen, right, positions = 0, 0, []
    for width in widths:
        pen = max(pen, right)
        positions.append(pen)
        right = max(pen + width, right)
    return positions, right


def write_range(out_dir, family, line_height, first, last, anti_aliased):
    font = font_for(os.path.join(FONT_DIR, FAMILIES[family]), line_height)
    name = f"dejavu-{family}-{line_height}-{'aa' if anti_aliased else 'bw'}-{first:04x}-{last:04x}"
    data = bytearray()
    lines = []
    hist = [0] * 256
    widths = {}
    for code in range(first, last + 1):
        top, width, height, pixels = render(font, line_height, code, anti_aliased)
        data += encode(top, width, height, pixels, anti_aliased)
        lines.append(f"glyph {code} {top} {width} {height} {bytes(pixels).hex()}")
        widths[code] = width
        for v in pixels:
            hist[v] += 1
    lines.append("hist " + " ".join(map(str, hist)))
    lines.append(f"metrics {max(widths.values())} {line_height}")
    if first <= ord("0") and ord("9") <= last:
        positions, width = box_pen([widths[ord(c)] for c in DIGITS])
        lines.append("digits " + " ".join(map(str, positions + [width])))
    with open(os.path.join(out_dir, name + ".bin"), "wb") as f:
        f.write(data)
    with open(os.path.join(out_dir, name + ".txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    return name


def write_all(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    index = []
    for family in FAMILIES:
        for line_height in LINE_HEIGHTS:
            for first, last in RANGES:
                for anti_aliased in (True, False):
                    name = write_range(out_dir, family, line_height, first, last, anti_aliased)
                    index.append(f"range {name} {first} {last} {line_height}")
    with open(os.path.join(out_dir, "ranges.txt"), "w") as f:
        f.write("\n".join(index) + "\n")
    return len(index)


def range_bytes(face, line_height, first, last):
    font = font_for(os.path.join(FONT_DIR, FACES[face]), line_height)
    return b"".join(encode(*render(font, line_height, code, True), True) for code in range(first, last + 1))


def build(ctx, out):
    """The font table's range files, anti-aliased as the built-in font is. Rendering takes a while,
    so each file's bytes are kept under a key of this source, the face file and the range; a key
    that matches is not rendered again."""
    import hashlib
    folder = os.path.join(out, "fonts")
    cache = os.path.join(out, "fonts-cache")
    os.makedirs(folder, exist_ok=True)
    os.makedirs(cache, exist_ok=True)
    with open(os.path.abspath(__file__), "rb") as f:
        source = f.read()
    keys = {}
    for entry in ctx.data["font_files"]:
        face_path = os.path.join(FONT_DIR, FACES[entry["face"]])
        keys[entry["id"]] = hashlib.sha256(source + f"|{face_path}|{os.path.getsize(face_path)}|{entry['lineHeight']}"
                                           f"|{entry['first']}|{entry['last']}".encode()).hexdigest()[:32]
    missing = {keys[e["id"]]: e for e in ctx.data["font_files"]
               if not os.path.exists(os.path.join(cache, keys[e["id"]] + ".bin"))}
    if missing:
        from concurrent.futures import ProcessPoolExecutor
        jobs = [(e["face"], e["lineHeight"], e["first"], e["last"]) for e in missing.values()]
        with ProcessPoolExecutor(max_workers=min(8, os.cpu_count() or 1)) as pool:
            for key, data in zip(missing, pool.map(range_bytes, *zip(*jobs))):
                with open(os.path.join(cache, key + ".part"), "wb") as f:
                    f.write(data)
                os.replace(os.path.join(cache, key + ".part"), os.path.join(cache, key + ".bin"))
    for entry in ctx.data["font_files"]:
        with open(os.path.join(cache, keys[entry["id"]] + ".bin"), "rb") as f:
            write_if_changed(os.path.join(folder, f"{entry['id']}.bin"), f.read())
    wanted = {key + ".bin" for key in keys.values()}
    names = {f"{entry['id']}.bin" for entry in ctx.data["font_files"]}
    for folder_, keep in ((folder, names), (cache, wanted)):
        for name in os.listdir(folder_):
            if name not in keep:
                os.remove(os.path.join(folder_, name))


def write_builtin(path):
    """The program's own font: glyph bytes as a C++ array, with the command that made them."""
    font = font_for(os.path.join(FONT_DIR, FAMILIES["sans"]), 21)
    data = bytearray()
    for code in range(33, 127):
        data += encode(*render(font, 21, code, True), True)
    rows = [", ".join(f"0x{b:02x}" for b in data[i:i + 16]) for i in range(0, len(data), 16)]
    with open(path, "w") as f:
        f.write("// The built-in font's glyphs, codes from 33, for 21-pixel lines. Generated; do not edit.\n"
                f"// Made by: /usr/bin/python3 tools/content/fonts.py --builtin {path}\n"
                '#include "Engine/Gr/GrFontInt.h"\n\n'
                f"const uint8_t GR_FONT_BUILTIN_GLYPHS[{len(data)}] = {{\n")
        f.write("".join(f"    {row},\n" for row in rows))
        f.write("};\n\nconst uint32_t GR_FONT_BUILTIN_BYTES = sizeof(GR_FONT_BUILTIN_GLYPHS);\n")
    return len(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", help="write the ranges into this folder")
    parser.add_argument("--run", nargs="+", metavar="COMMAND", help="launcher and test program")
    parser.add_argument("--host", action="store_true", help="the test program runs natively, not under Wine")
    parser.add_argument("--builtin", help="write the built-in font's glyphs into this C++ source")
    args = parser.parse_args()
    if not args.out and not args.run and not args.builtin:
        parser.error("give --out, --run or --builtin")
    if args.builtin:
        print(f"{write_builtin(args.builtin)} bytes written to {args.builtin}")
    if args.out:
        print(f"{write_all(args.out)} ranges written to {args.out}")
    if args.run:
        with tempfile.TemporaryDirectory() as tmp:
            print(f"{write_all(tmp)} ranges")
            env = dict(os.environ, OV_FONT_DIR=tmp if args.host else windows_path(tmp))
            return subprocess.run(args.run + ["--gtest_filter=FntDejaVu*", "--gtest_brief=1"], env=env).returncode
    return 0


if __name__ == "__main__":
    sys.exit(main())
