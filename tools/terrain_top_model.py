"""A numpy rendering of the terrain's still top view (Ov.exe -devmap ID -devterraintop) from the
generator's map, on its own: near chunks blend their cells' ground layers from the atlas, far
chunks show their CPU-blended colour textures, both lit by their light textures and the view's
fixed light, with the shine of the solid stand-in cube map added.

Near cells: the layers follow the corner order (the order table's values sorted by the exchange
network), the base at the rotation drawn from a minimal-standard generator seeded per chunk, and
each run of another priority at its mask patterns; a layer's four vertices take its atlas tile (the
transparent one first, the textures in list order, tiles 256 texels, columns and rows from the
tile count) at the pattern's quadrant, 8.5 texels in, half a tile less 17 texels across, turned by
180 degrees when mirrored. The texture coordinates are affine over the cell. Layers 1 and 2 lie
over layer 0 by their alpha; the light texture (the chunk's level-0 light map as DXT5) at the
chunk's coordinates gives the darkness.

Far chunks: tools/terrain_far.py's colour image of the chunk's texture level L and the light
texture of level L, both at the chunk's texture coordinates (half a texel of 1024 inset).

Pixel = lerp(T x lit, T x shadowed, darkness) + cube x shine x strength: lit = min(1, diffuse x
sin(elevation) + ambient), shadowed = ambient (a white light of the section's intensities), shine
1 where the ground lies below 0.944 shiny heights. Textures are decoded by Pillow and sampled as
the device does: bilinear within a mip level, linear between the two levels around the level of
detail (log2 of the texels a pixel spans), clamped at the edges.
"""
import io
import math
import os
import struct
import sys

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))

import qtex  # noqa: E402
import terrain_far  # noqa: E402
import terrain_light  # noqa: E402
from terrain_codec import intensities, to_linear  # noqa: E402
from terrain_texture import SolidBlocks, dds_file, words_to_bytes  # noqa: E402

CELL = 96.0
CHUNK = 3072.0
TILE = 256
ATLAS_LEVELS = 6
INSET_TEXELS = 17.0
QUADRANT_TEXELS = 8.5
CLEAR_RGB = (132, 130, 132)  # 0x8410 expanded
MIRRORED = 0x8000
NO_LAYER = None
# By the corners a layer covers (bit 0 north-west, 1 north-east, 2 south-west, 3 south-east):
# its first and second mask patterns.
PATTERNS = ((32768, 0), (32771, -1), (1, -1), (32768, -1), (32769, -1), (2, -1), (32769, 1), (2, 1),
            (3, -1), (32771, 3), (32770, -1), (32768, 3), (0, -1), (0, 32771), (0, 1), (32770, 2))
T0, T32 = 1 / 2048, 2047 / 2048  # the chunk's texture coordinates at its west and east edges
CUBE = 128 / 255  # the stand-in cube map's grey
SHINE_FULL = 0.944  # of the shiny height: full shine at this altitude and below


# ---- Images -------------------------------------------------------------------------------------

def pillow(fourcc, side, payload):
    """(side, side, 4) RGBA floats in 0..1 of a level of blocks, decoded by Pillow; levels under four
    texels are the first texels of their single block."""
    block_side = max(side, 4)
    with Image.open(io.BytesIO(dds_file(bytes(payload), block_side, fourcc=fourcc))) as image:
        pixels = np.asarray(image.convert("RGBA"), dtype=np.float64) / 255
    return pixels[:side, :side]


def bilinear(image, u, v):
    """The image at texture coordinates (u, v) with bilinear filtering, clamped at its edges."""
    h, w = image.shape[:2]
    x, y = u * w - 0.5, v * h - 0.5
    x0, y0 = np.floor(x), np.floor(y)
    fx, fy = (x - x0)[:, None], (y - y0)[:, None]
    xs = [np.clip(x0 + k, 0, w - 1).astype(np.int64) for k in (0, 1)]
    ys = [np.clip(y0 + k, 0, h - 1).astype(np.int64) for k in (0, 1)]
    top = image[ys[0], xs[0]] * (1 - fx) + image[ys[0], xs[1]] * fx
    bottom = image[ys[1], xs[0]] * (1 - fx) + image[ys[1], xs[1]] * fx
    return top * (1 - fy) + bottom * fy


def trilinear(levels, u, v, lod):
    """Linear between the two mip levels around the level of detail."""
    lod = min(max(lod, 0.0), len(levels) - 1.0)
    k = int(math.floor(lod))
    f = lod - k
    out = bilinear(levels[k], u, v)
    if f > 0:
        out = out * (1 - f) + bilinear(levels[k + 1], u, v) * f
    return out


# ---- The map --------------------------------------------------------------------------------------

class Map:
    """The generator's map as the model needs it (gen: the folder of tools/content/terrain.py's
    output; bloated: the texture files in list order as the program wrote them back; extent: the
    map's west, south, east and north edges)."""

    def __init__(self, terrain, gen, bloated, extent):
        import json
        self.terrain, self.extent = terrain, extent
        folder = os.path.join(gen, "terrain")
        self.facts = json.load(open(os.path.join(folder, "map.json")))
        self.index, self.codes, self.order, self.blend_crc = terrain_far.generated_map(terrain)
        w, h = terrain.WIDTH, terrain.HEIGHT
        tiles = np.frombuffer(open(os.path.join(folder, "map.heights"), "rb").read(), dtype=np.float32)
        heights = to_linear(tiles, w, h)
        self.heights = np.pad(heights, ((0, 1), (0, 1)), mode="edge")
        f32 = np.float32
        elevation = f32(terrain.ELEVATION) * f32(282.74335) * f32(0.000021872265)
        self.intensity = np.pad(intensities(heights, elevation), ((0, 1), (0, 1)), mode="edge")
        self.shadows, self.blocks = terrain_light.generated_shadows(gen)
        ambient, diffuse = terrain.AMBIENT / 127.5, terrain.DIFFUSE / 127.5
        self.lit = min(1.0, diffuse * math.sin(float(elevation)) + ambient)
        self.shadowed = ambient
        self.shine_height, self.shine_strength = terrain.SHINE[1], terrain.SHINE[3]
        self.light_colour = terrain.SHADOW_COLOUR | terrain.SHADOW_COLOUR << 16
        self.variations = [terrain_far.variation_levels(b) for b in bloated]
        self.atlas = atlas_levels([high_levels(b) for b in bloated])
        self.columns, self.rows = atlas_shape(len(bloated))

    def chunk_vertices(self, cx, cy):
        return slice(32 * cy, 32 * cy + 33), slice(32 * cx, 32 * cx + 33)

    def fully_shiny(self, cx, cy):
        """Whether every vertex of the chunk lies low enough for full shine."""
        return bool((-self.heights[self.chunk_vertices(cx, cy)] <= SHINE_FULL * self.shine_height - 1).all())

    def light_levels(self, cx, cy, level):
        """The chunk's light texture of that texture level, each mip level's alpha (darkness)."""
        rows, cols = self.chunk_vertices(cx, cy)
        c = cy * (self.terrain.WIDTH // 32) + cx
        light = terrain_light.light_map(self.intensity[rows, cols], self.shadows[c], self.blocks[c], level)
        out = []
        for texels in terrain_light.mip_chain(light):
            blocks, _ = terrain_light.encode_level(texels, self.light_colour)
            out.append(pillow(b"DXT5", texels.shape[0], blocks)[:, :, 3:4])
        return out

    def far_levels(self, cx, cy, level):
        cells = terrain_far.chunk_cells(self.index, self.codes, self.order, cx, cy)
        side = terrain_far.FAR_SIDE >> level
        return [pillow(b"DXT1", max(side >> m, 1), blocks)
                for m, blocks in enumerate(terrain_far.model_image(cells, self.variations, level))]


def high_levels(bloated):
    """The bloated file's full-size image: (256 >> k)-square RGBA levels k = 0-5."""
    offset = struct.unpack_from("<I", bloated, len(bloated) - 12)[0]
    fourcc, w, h, levels = qtex.decode_container(bloated[:offset], solid=SolidBlocks())
    assert (fourcc, w, h) == ("DXT3", TILE, TILE), (fourcc, w, h)
    return [pillow(b"DXT3", TILE >> k, words_to_bytes(levels[k])) for k in range(ATLAS_LEVELS)]


def atlas_shape(n):
    """(columns, rows) of the atlas of n textures and the transparent tile."""
    c = n.bit_length()  # log2 of n + 1 rounded up to a power of two
    return 1 << (c - c // 2), 1 << (c // 2)


def atlas_levels(textures):
    """The atlas's mip levels: the transparent tile, then the textures in list order."""
    columns, rows = atlas_shape(len(textures))
    out = []
    for k in range(ATLAS_LEVELS):
        side = TILE >> k
        level = np.zeros((rows * side, columns * side, 4))
        level[:side, :side, :3] = np.array(CLEAR_RGB) / 255
        for i, t in enumerate(textures):
            column, row = (i + 1) % columns, (i + 1) // columns
            level[row * side:(row + 1) * side, column * side:(column + 1) * side] = t[k]
        out.append(level)
    return out


# ---- Near cells -------------------------------------------------------------------------------------

def near_codes(m, cx, cy):
    """Per cell of a near chunk, row by row: three (layer, pattern) codes or None."""
    rand = terrain_far.MinStd((cy ^ cx << 16) & 0xFFFFFFFF)
    out = []
    for r in range(32):
        for x in range(32):
            gx, gy = cx * 32 + x, cy * 32 + r
            types = [m.index[gy, gx], m.index[gy, gx + 1], m.index[gy + 1, gx], m.index[gy + 1, gx + 1]]
            base, runs = terrain_far.cell_layers(types, m.order)
            drawn = rand.next()
            code = m.codes[gy, gx]
            codes = [(base, code if code else drawn & 3)]
            for layer, mask in runs:
                codes += [(layer, p) for p in PATTERNS[mask] if p >= 0]
            out.append((codes + [NO_LAYER, NO_LAYER])[:3])
    return out


def layer_uv(m, code, fx, fy):
    """The atlas coordinates of a cell layer at the cell position (fx east, fy south, 0-1)."""
    cu, cv = 1 / m.columns, 1 / m.rows
    tu, tv = cu / TILE, cv / TILE
    if code is NO_LAYER:
        return cu / 2 + fx * tu, cv / 2 + fy * tv
    layer, pattern = code
    column, row = (layer + 1) % m.columns, (layer + 1) // m.columns
    p = pattern & ~MIRRORED
    u = column * cu + (p & 1) * cu / 2 + QUADRANT_TEXELS * tu
    v = row * cv + (p >> 1) * cv / 2 + QUADRANT_TEXELS * tv
    hu, hv = cu / 2 - INSET_TEXELS * tu, cv / 2 - INSET_TEXELS * tv
    if pattern & MIRRORED:
        fx, fy = 1 - fx, 1 - fy
    return u + fx * hu, v + fy * hv


# ---- The picture --------------------------------------------------------------------------------------

def lod(texels_per_unit, units_per_pixel):
    return math.log2(texels_per_unit * units_per_pixel)


def render(m, points, chunk_levels, units_per_pixel):
    """RGB (0-255 floats) at world points (N, 2) of a view of units_per_pixel; chunk_levels
    {(cx, cy): texture level, 0 near}."""
    min_x, max_y = m.extent[0], m.extent[3]
    out = np.zeros((len(points), 3))
    gx = (points[:, 0] - min_x) / CELL
    gy = (max_y - points[:, 1]) / CELL
    cx, cy = (gx // 32).astype(int), (gy // 32).astype(int)
    for (x, y), level in chunk_levels.items():
        at = np.nonzero((cx == x) & (cy == y))[0]
        if not at.size:
            continue
        cu, cv = gx[at] / 32 - x, gy[at] / 32 - y  # 0-1 across the chunk
        if level == 0:
            colour = near_colours(m, x, y, gx[at], gy[at], units_per_pixel)
            dark = trilinear(m.light_levels(x, y, 0), cu, cv, lod(256 / CHUNK, units_per_pixel))
        else:
            u, v = T0 + cu * (T32 - T0), T0 + cv * (T32 - T0)
            side = terrain_far.FAR_SIDE >> level
            colour = trilinear(m.far_levels(x, y, level), u, v, lod(side * (T32 - T0) / CHUNK, units_per_pixel))[:, :3]
            dark = trilinear(m.light_levels(x, y, level), u, v, lod(side / 4 * (T32 - T0) / CHUNK, units_per_pixel))
        lit = colour * m.lit * (1 - dark) + colour * m.shadowed * dark
        out[at] = np.clip(lit + CUBE * m.shine_strength, 0, 1) * 255
    return out


def near_colours(m, x, y, gx, gy, units_per_pixel):
    """The blended layers of near chunk (x, y) at the cell grid's points (gx, gy)."""
    codes = near_codes(m, x, y)
    cell = ((gy - 32 * y).astype(int) * 32 + (gx - 32 * x).astype(int))
    fx, fy = gx - np.floor(gx), gy - np.floor(gy)
    hu_texels = (TILE / 2 - INSET_TEXELS)
    level = lod(hu_texels / CELL, units_per_pixel)
    colour = np.zeros((len(gx), 3))
    for i in range(len(gx)):
        layers = []
        for code in codes[cell[i]]:
            u, v = layer_uv(m, code, fx[i:i + 1], fy[i:i + 1])
            layers.append(trilinear(m.atlas, u, v, level)[0])
        t = layers[0][:3]
        for over in layers[1:]:
            t = t + over[3] * (over[:3] - t)
        colour[i] = t
    return colour
