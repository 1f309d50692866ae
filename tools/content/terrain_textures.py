"""The generator's terrain texture files (terrain.py writes them): one 256 x 256 DXT3 image per
texture of the terrain's name list, as a QTTX container holding level 0 (tools/qtex.py's writer),
named terrain/textures/<id>.qttx.

Each texture is a smooth colour field of its own (a base colour with waves that wrap around the
image, so the texture tiles) and an alpha mask of its own per 128 x 128 quadrant: a horizontal
ramp, a vertical ramp, a disc and a checker, in an order that turns with the texture. Every block
has two distinct end points and at least two index values, so no block is a solid colour.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.dirname(HERE))

from files import write_if_changed  # noqa: E402
import qtex  # noqa: E402

SIDE = 256
BASES = [(150, 110, 60), (70, 140, 50), (120, 120, 125), (210, 200, 160), (90, 70, 50), (200, 210, 220)]
AMPLITUDE = 40


def colour_field(index):
    base = BASES[index % len(BASES)]
    waves = [(1 + (index + c) % 3, 2 + (index * 2 + c) % 3, index * 0.7 + c * 2.1) for c in range(3)]

    def at(x, y):
        return tuple(max(0, min(255, int(round(base[c] + AMPLITUDE * math.sin(
            2 * math.pi * (x * waves[c][0] + y * waves[c][1]) / SIDE + waves[c][2]))))) for c in range(3))
    return at


def alpha_mask(index):
    def pattern(kind, x, y):
        if kind == 0:
            return x * 16 // 128
        if kind == 1:
            return y * 16 // 128
        if kind == 2:
            return max(0, 15 - int(math.hypot(x - 63.5, y - 63.5) / 5))
        return 15 if (x // 16 + y // 16) % 2 else 3

    def at(x, y):
        quadrant = (x // 128) + 2 * (y // 128)
        return pattern((quadrant + index) % 4, x % 128, y % 128)
    return at


def to565(rgb):
    r, g, b = rgb
    return (r * 31 + 127) // 255 << 11 | (g * 63 + 127) // 255 << 5 | (b * 31 + 127) // 255


def from565(c):
    r, g, b = c >> 11, c >> 5 & 63, c & 31
    return (r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2)


def colour_block(pixels):
    """(end point word, index word) of 16 pixels: end points from the darkest and brightest."""
    luma = [r * 3 + g * 6 + b for r, g, b in pixels]
    c0, c1 = to565(pixels[luma.index(max(luma))]), to565(pixels[luma.index(min(luma))])
    if c0 == c1:
        c1 = c0 - 1 if c0 else 1
    if c0 < c1:
        c0, c1 = c1, c0
    e0, e1 = from565(c0), from565(c1)
    palette = [e0, e1, tuple((2 * a + b) // 3 for a, b in zip(e0, e1)), tuple((a + 2 * b) // 3 for a, b in zip(e0, e1))]
    indices = [min(range(4), key=lambda k: sum((p[c] - palette[k][c]) ** 2 for c in range(3))) for p in pixels]
    if len(set(indices)) == 1:
        indices[15] ^= 1
    return c0 | c1 << 16, sum(k << (2 * p) for p, k in enumerate(indices))


def texture_blocks(index):
    colour, alpha = colour_field(index), alpha_mask(index)
    blocks = []
    for by in range(SIDE // 4):
        for bx in range(SIDE // 4):
            points = [(bx * 4 + p % 4, by * 4 + p // 4) for p in range(16)]
            a = sum(alpha(x, y) << (4 * p) for p, (x, y) in enumerate(points))
            e, ix = colour_block([colour(x, y) for x, y in points])
            blocks.append([a & 0xFFFFFFFF, a >> 32, e, ix])
    return blocks


def texture_file(index):
    return qtex.encode_container([texture_blocks(index)], "DXT3", SIDE, SIDE, qttx=True)


def write(out, file_ids):
    folder = os.path.join(out, "terrain", "textures")
    os.makedirs(folder, exist_ok=True)
    for index, file_id in enumerate(file_ids):
        write_if_changed(os.path.join(folder, f"{file_id}.qttx"), texture_file(index))


# ---- the play profile: drawn ground ------------------------------------------------------------

# Per texture of the list: (dark colour, light colour, grain); the test bases' roles kept: earth,
# grass, rock, sand, dark soil, snow.
GROUNDS = [((92, 60, 40), (150, 102, 70), 0.5), ((48, 92, 30), (104, 150, 56), 0.8),
           ((92, 92, 96), (156, 154, 150), 0.3), ((182, 166, 132), (224, 212, 176), 0.6),
           ((54, 40, 28), (98, 76, 52), 0.5), ((196, 204, 214), (240, 244, 250), 0.2)]
GRAIN = 8  # a pixel's own brightness step either way


def ground_noise(seed):
    """Tiling noise in 0..1 over the image: sums of waves of whole periods, coarse to fine."""
    import numpy as np
    from rng import Rng
    rng = Rng(f"play ground {seed}")
    y, x = np.mgrid[0:SIDE, 0:SIDE] * (2 * np.pi / SIDE)
    total = np.zeros((SIDE, SIDE))
    for octave, weight in ((2, 1.0), (5, 0.6), (11, 0.4), (23, 0.3), (47, 0.2)):
        for _ in range(3):
            fx, fy = rng.between(-octave, octave), rng.between(1, octave)
            total += weight * np.sin(fx * x + fy * y + rng.below(628) / 100)
    return (total - total.min()) / (total.max() - total.min())


def ground_pixels(index):
    """RGB rows of ground index: a mottled blend of its two colours with fine grain."""
    import numpy as np
    dark, light, grain = GROUNDS[index % len(GROUNDS)]
    mottle = ground_noise(2 * index)
    fine = ground_noise(2 * index + 1)
    mix = np.clip(mottle * (1 - 0.5 * grain) + fine * 0.5 * grain, 0, 1)[..., None]
    speckle = np.random.default_rng(index).integers(-GRAIN, GRAIN + 1, (SIDE, SIDE, 1))
    return np.clip(np.round(np.array(dark) * (1 - mix) + np.array(light) * mix) + speckle, 0, 255).astype(int)


def play_blocks(index):
    """DXT3 blocks of the drawn ground, its alpha full: nothing of the test's masks shows."""
    image = ground_pixels(index)
    full = (1 << 64) - 1
    blocks = []
    for by in range(SIDE // 4):
        for bx in range(SIDE // 4):
            pixels = [tuple(image[by * 4 + p // 4, bx * 4 + p % 4]) for p in range(16)]
            e, ix = colour_block(pixels)
            blocks.append([full & 0xFFFFFFFF, full >> 32, e, ix])
    return blocks


def write_play(out, file_ids):
    """The drawn ground at the same ids, under OUT/play/terrain/textures."""
    folder = os.path.join(out, "play", "terrain", "textures")
    os.makedirs(folder, exist_ok=True)
    for index, file_id in enumerate(file_ids):
        data = qtex.encode_container([play_blocks(index)], "DXT3", SIDE, SIDE, qttx=True)
        write_if_changed(os.path.join(folder, f"{file_id}.qttx"), data)
