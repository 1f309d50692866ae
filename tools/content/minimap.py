"""The generated map's minimap (terrain.py writes it): its ground from above at 96 units a pixel,
row 0 at the map's top, in the upper-left corner of a 512 x 512 DXT1 DDS that ImageMagick writes
(one level). A pixel is the base colour of the terrain texture its height picks, lit from the
west by the slope; outside the map's 256 x 192 pixels the picture is dark grey.
It is the played map's mission picture too (tables/mission.py), file ids.MINIMAP_FILE, written
as OUT/terrain/minimap/<id>.dds; the play profile's, in its ground's colours, as
OUT/play/terrain/minimap/<id>.dds.
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from files import write_if_changed  # noqa: E402
import ids  # noqa: E402
import terrain_textures  # noqa: E402

SIDE = 512
OUTSIDE = (40, 40, 40)
SLOPE_LIGHT = 1 / 400.0


def pixels(heights, width, height, texture_of, bases=terrain_textures.BASES):
    """RGB rows of the whole picture; heights(x, y) of the map's cells, texture_of(h) its texture,
    bases its colour by texture."""
    rows = []
    for y in range(SIDE):
        row = bytearray()
        for x in range(SIDE):
            if x >= width or y >= height:
                row += bytes(OUTSIDE)
                continue
            h = heights(x, y)
            base = bases[texture_of(h) % len(bases)]
            slope = heights(max(x - 1, 0), y) - heights(min(x + 1, width - 1), y)
            light = min(1.3, max(0.6, 1 + slope * SLOPE_LIGHT))
            row += bytes(min(255, max(0, int(round(c * light)))) for c in base)
        rows.append(bytes(row))
    return rows


def dds(rows):
    """The rows as DXT1 by ImageMagick."""
    with tempfile.TemporaryDirectory() as folder:
        source, target = os.path.join(folder, "minimap.ppm"), os.path.join(folder, "minimap.dds")
        with open(source, "wb") as f:
            f.write(b"P6 %d %d 255\n" % (SIDE, SIDE) + b"".join(rows))
        subprocess.run(["convert", source, "-define", "dds:compression=dxt1", "-define", "dds:mipmaps=0", target],
                       check=True, capture_output=True)
        with open(target, "rb") as f:
            return f.read()


def write(out, heights, width, height, texture_of):
    """The test picture under OUT/terrain/minimap, the play profile's in the drawn ground's
    colours under OUT/play/terrain/minimap."""
    play = [tuple((a + b) // 2 for a, b in zip(dark, light)) for dark, light, _ in terrain_textures.GROUNDS]
    for folder, bases in ((os.path.join(out, "terrain", "minimap"), terrain_textures.BASES),
                          (os.path.join(out, "play", "terrain", "minimap"), play)):
        os.makedirs(folder, exist_ok=True)
        data = dds(pixels(heights, width, height, texture_of, bases))
        if data[:4] != b"DDS " or data[84:88] != b"DXT1":
            raise RuntimeError("ImageMagick wrote no DXT1 DDS for the minimap")
        write_if_changed(os.path.join(folder, f"{ids.MINIMAP_FILE}.dds"), data)
