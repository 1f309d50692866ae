#!/usr/bin/python3
"""The compass's map texture against ImageMagick's DXT1 files and Pillow's decoder.

  compass_map_check.py --run [LAUNCHER] EXE

Makes three pictures of distinct 4 x 4 blocks and has ImageMagick write them as one-level DXT1
DDS files: a 512 x 512 minimap, a 512 x 512 world-map tile and a 64 x 64 fallback pattern. The
test program (CompassFilesTest.DISABLED_MinimapTilesAndFallback) puts them into an archive as a
map's minimap, as every tile of a tiled world and as file 9153, enters maps and writes the
compass's 128 x 128 block buffer with the map pixels it holds. Here, from the generator's tables
alone, every block of that region must be ImageMagick's block of the source it comes from (map
pixel (x, y) at texture pixel (x mod 128, y mod 128)): the minimap's pixel (x mod 512, y mod 512),
the tile's pixel of world-map pixel (x + region left, y + region top) (the corner taken down to a
multiple of 4) where the world has that tile, else, and outside the map, the fallback's pixel
(x mod 64, y mod 64). The buffer wrapped in a DDS header must decode with Pillow to the pixels
Pillow decodes from those source files.

Damaged minimaps (CompassFilesTest.DISABLED_DamagedMinimaps): ImageMagick's file cut short and a
256 x 256 one leave the fallback; an uncompressed 512 x 512 one (converted to DXT1 as it loads)
decodes within 12 per channel of the minimap's pixels.
"""
import io
import json
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from check_util import check, ov_content, run_arguments, run_writer, summary  # noqa: E402

SIZE, BLOCKS, BLOCK = 128, 32, 8
HEADER = 128
TILE = 512
WORLDS_TILED = 7


def picture(side, colour):
    """PPM bytes of a square whose block (bx, by) has colour(bx, by)."""
    rows = bytearray()
    for y in range(side):
        for x in range(side):
            rows += bytes(colour(x // 4, y // 4))
    return b"P6 %d %d 255\n" % (side, side) + bytes(rows)


SOURCES = {
    "minimap": (512, lambda bx, by: ((bx * 37) % 256, (by * 53) % 256, ((bx ^ by) * 29) % 256)),
    "tile": (512, lambda bx, by: ((bx * 53) % 256, 200, (by * 37) % 256)),
    "fallback": (64, lambda bx, by: (230, bx * 16, by * 16)),
}


def damaged_files(folder):
    """The damaged minimaps beside the sources."""
    with open(os.path.join(folder, "minimap.dds"), "rb") as f:
        whole = f.read()
    with open(os.path.join(folder, "truncated.dds"), "wb") as f:
        f.write(whole[:HEADER + 1000])
    source = os.path.join(folder, "minimap.ppm")
    for name, options in (("small.dds", ["-resize", "256x256", "-define", "dds:compression=dxt1"]),
                          ("plain.dds", ["-define", "dds:compression=none"])):
        subprocess.run(["convert", source] + options + ["-define", "dds:mipmaps=0", os.path.join(folder, name)],
                       check=True, capture_output=True)


def make_files(folder):
    """{name: (side, blocks bytes)} after ImageMagick wrote each as DXT1."""
    out = {}
    for name, (side, colour) in SOURCES.items():
        source, target = os.path.join(folder, name + ".ppm"), os.path.join(folder, name + ".dds")
        with open(source, "wb") as f:
            f.write(picture(side, colour))
        subprocess.run(["convert", source, "-define", "dds:compression=dxt1", "-define", "dds:mipmaps=0", target],
                       check=True, capture_output=True)
        with open(target, "rb") as f:
            data = f.read()
        check(data[:4] == b"DDS " and data[84:88] == b"DXT1" and len(data) == HEADER + side * side // 2,
              f"{name}: ImageMagick wrote no one-level DXT1 DDS of {side} x {side}")
        out[name] = (side, data[HEADER:])
    return out


def block(source, bx, by):
    """The source's block (bx, by), the source repeating; its position in the source."""
    side, data = source
    n = side // 4
    bx, by = bx % n, by % n
    at = (by * n + bx) * BLOCK
    return data[at:at + BLOCK], (bx, by)


def expected(tables, region, bounds, map_id):
    """{(texture bx, by): (source name, source bx, by)} of the region, from the tables."""
    missions, worlds, tiles = tables["missions"], tables["worlds"], tables["world_tiles"]
    mission = missions[map_id] if map_id < len(missions) else None
    x0, y0, x1, y1 = region
    out = {}
    for by in range(y0 // 4, y1 // 4):
        for bx in range(x0 // 4, x1 // 4):
            inside = 0 <= bx * 4 < bounds[0] and 0 <= by * 4 < bounds[1]
            source = ("fallback", bx, by)
            if inside and mission and mission["image"]:
                source = ("minimap", bx, by)
            elif inside and mission and mission["rects"][0][0] != mission["rects"][0][2]:
                world = mission["region"]
                wx, wy = bx * 4 + (mission["rects"][0][0] & ~3), by * 4 + (mission["rects"][0][1] & ~3)
                tx, ty = wx // TILE, wy // TILE
                width, height = worlds[world]["sizes"][0] if world < len(worlds) else (0, 0)
                if world < WORLDS_TILED and tx < width and ty < height and tiles[world][0][ty * width + tx]:
                    source = ("tile", wx // 4, wy // 4)
            out[(bx % BLOCKS, by % BLOCKS)] = source
    return out


def dds_header(side):
    """A DDS header of one DXT1 level."""
    flags = 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000
    head = struct.pack("<4sIIIIIII", b"DDS ", 124, flags, side, side, side * side // 2, 0, 1) + b"\0" * 44
    pixel = struct.pack("<II4sIIIII", 32, 0x4, b"DXT1", 0, 0, 0, 0, 0)
    return head + pixel + struct.pack("<IIIII", 0x1000, 0, 0, 0, 0)


def decoded(side, blocks):
    from PIL import Image
    with Image.open(io.BytesIO(dds_header(side) + blocks)) as im:
        return im.convert("RGBA").load()


def compare_damaged(files, tables, folder):
    for name, kind in (("truncated", "fallback"), ("small", "fallback"), ("plain", "minimap")):
        with open(os.path.join(folder, name + ".txt")) as f:
            values = [int(v) for v in f.read().split()]
        with open(os.path.join(folder, name + ".bin"), "rb") as f:
            buffer = f.read()
        want = expected(tables, values[:4], values[4:6], values[6])
        ours = decoded(SIZE, buffer)
        sources = {n: decoded(side, data) for n, (side, data) in files.items()}
        worst = 0
        for (tbx, tby), (_, bx, by) in want.items():
            _, (sbx, sby) = block(files[kind], bx, by)
            for dy in range(4):
                for dx in range(4):
                    a, b = ours[tbx * 4 + dx, tby * 4 + dy], sources[kind][sbx * 4 + dx, sby * 4 + dy]
                    worst = max(worst, max(abs(x - y) for x, y in zip(a, b)))
        print(f"{name}: against the {kind}, at most {worst} per channel")
        check(worst <= (0 if kind == "fallback" else 12), f"{name}: the buffer is not the {kind} ({worst} off)")


def compare(files, tables, folder, name):
    with open(os.path.join(folder, name + ".txt")) as f:
        values = [int(v) for v in f.read().split()]
    region, bounds, map_id = values[:4], values[4:6], values[6]
    with open(os.path.join(folder, name + ".bin"), "rb") as f:
        buffer = f.read()
    if not check(len(buffer) == SIZE * SIZE // 2, f"{name}: {len(buffer)} bytes, not {SIZE * SIZE // 2}"):
        return
    want = expected(tables, region, bounds, map_id)
    kinds = sorted({source for source, _, _ in want.values()})
    print(f"{name}: map {map_id}, region {region}, bounds {bounds}, {len(want)} blocks from {kinds}")
    check(region[2] - region[0] <= SIZE and region[3] - region[1] <= SIZE and want,
          f"{name}: the region {region} does not fit the texture")
    wrong = [k for k, (source, bx, by) in want.items()
             if buffer[(k[1] * BLOCKS + k[0]) * BLOCK:][:BLOCK] != block(files[source], bx, by)[0]]
    check(not wrong, f"{name}: {len(wrong)} blocks differ from ImageMagick's, first at texture block {wrong[:1]}")
    # Pillow: the buffer as a DDS, pixel by pixel against the pixels Pillow decodes from the sources.
    ours = decoded(SIZE, buffer)
    sources = {n: decoded(side, data) for n, (side, data) in files.items()}
    mismatched = 0
    for (tbx, tby), (source, bx, by) in want.items():
        _, (sbx, sby) = block(files[source], bx, by)
        for dy in range(4):
            for dx in range(4):
                mismatched += ours[tbx * 4 + dx, tby * 4 + dy] != sources[source][sbx * 4 + dx, sby * 4 + dy]
    check(mismatched == 0, f"{name}: Pillow decodes {mismatched} pixels of the buffer unlike the sources'")


def main():
    arguments = run_arguments(sys.argv, __doc__)
    if not arguments:
        return 2
    with open(os.path.join(ov_content(arguments[1]), "data", "tables.json")) as f:
        tables = json.load(f)
    with tempfile.TemporaryDirectory() as folder:
        files = make_files(folder)
        damaged_files(folder)
        if check(run_writer(*arguments, "CompassFilesTest.*", "OV_COMPASS_FILES", folder), "the test program failed"):
            for name in ("minimap", "minimap-corner", "tiles", "none"):
                compare(files, tables, folder, name)
            compare_damaged(files, tables, folder)
    return summary("compass_map_check")


if __name__ == "__main__":
    sys.exit(main())
