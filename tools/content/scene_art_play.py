"""The play profile's skins of the pre-game scene's models: the same skin files as the test
profile's flat colours, drawn as a place: earth with grass on the ground, flagstones under the
character, planks on the floor, a dusk sky with clouds, hedges, a stone block and crates. Each
skin tiles (a box face shows three quarters of it across and all of it down, repeating), so
every pattern is periodic over the texture. Written by models.write into OUT/play/models/.
"""
import math
import struct

import numpy as np

from rng import Rng

SIZE = 128


def noise(name, octaves=((4, 1.0), (8, 0.5), (16, 0.25))):
    """Periodic value noise over the texture, 0..1: sums of sine waves of whole periods."""
    rng = Rng(f"scene-play-{name}")
    ys, xs = np.mgrid[0:SIZE, 0:SIZE] * (2 * math.pi / SIZE)
    total = np.zeros((SIZE, SIZE))
    weight = 0.0
    for frequency, amplitude in octaves:
        for _ in range(3):
            fx, fy = rng.between(1, frequency), rng.between(-frequency, frequency)
            phase = rng.below(1000) / 1000 * 2 * math.pi
            total += amplitude * np.sin(fx * xs + fy * ys + phase)
            weight += amplitude
    return (total / weight + 1) / 2


def mix(a, b, t):
    t = np.clip(t, 0, 1)[..., None]
    return np.array(a, float) * (1 - t) + np.array(b, float) * t


def ground():
    n = noise("ground")
    grass = np.clip((n - 0.5) * 6, 0, 1)
    rgb = mix((104, 84, 58), (60, 80, 40), grass)
    return rgb * (0.85 + 0.3 * noise("ground-grain", ((32, 1.0), (64, 0.5)))[..., None])


def tiles(rows, columns, base, seam, name, stagger=False):
    """Stones or planks in a grid of `rows` x `columns` (offset by half every other row when
    staggered), each with its own shade, parted by seams."""
    rng = Rng(f"scene-play-{name}")
    ys, xs = np.mgrid[0:SIZE, 0:SIZE]
    height, width = SIZE // rows, SIZE // columns
    row = ys // height
    shift = np.where(stagger & (row % 2 == 1), width // 2, 0)
    column = ((xs + shift) % SIZE) // width
    shades = np.array([[0.82 + rng.below(36) / 100 for _ in range(columns)] for _ in range(rows)])
    rgb = np.array(base, float) * shades[row, column][..., None]
    rgb *= (0.9 + 0.2 * noise(name + "-grain", ((16, 1.0), (32, 0.5))))[..., None]
    edge = ((ys % height) == 0) | (((xs + shift) % width) == 0)
    rgb[edge] = seam
    return rgb


def sky():
    n = noise("sky", ((2, 1.0), (4, 0.6), (8, 0.3)))
    clouds = np.clip((n - 0.55) * 4, 0, 1)
    # Dusk: the screens' light labels stand over the sky, and the scene's light brightens it.
    return mix((34, 52, 88), (74, 88, 114), clouds)


def hedge():
    n = noise("hedge", ((8, 1.0), (16, 0.7), (32, 0.5)))
    return mix((30, 64, 28), (88, 136, 58), n ** 1.5)


def crate(base):
    rgb = tiles(4, 1, base, tuple(int(c * 0.45) for c in base), "crate")
    ys, xs = np.mgrid[0:SIZE, 0:SIZE]
    border = (xs < 10) | (xs >= SIZE - 10) | (ys < 10) | (ys >= SIZE - 10)
    rgb[border] = np.array(base, float) * 0.7
    return rgb


# Model name: drawing.
SKINS = {
    "scene_setting": ground,
    "scene_stand": lambda: tiles(4, 4, (112, 106, 94), (58, 54, 48), "stand", stagger=True),
    "scene_floor": lambda: tiles(8, 1, (150, 104, 62), (70, 46, 26), "floor"),
    "scene_sky": sky,
    "scene_scenery_1": hedge,
    "scene_scenery_2": lambda: tiles(4, 2, (100, 96, 90), (52, 50, 46), "block", stagger=True),
    "scene_variant_a": lambda: crate((150, 108, 64)),
    "scene_variant_b": lambda: crate((120, 96, 70)),
    "scene_marker": lambda: mix((196, 150, 60), (250, 214, 120), noise("marker", ((4, 1.0), (8, 0.5)))),
}


def figure():
    """The figures' clothes by height (row 0 at the feet, as the parts' texture coordinates run):
    boots, trousers, a tunic with a belt, the skin of neck and face, hair on top."""
    bands = [(0.09, (62, 44, 30)), (0.38, (64, 70, 92)), (0.40, (96, 70, 40)), (0.78, (58, 108, 84)),
             (0.93, (214, 170, 136)), (1.01, (92, 60, 36))]
    n = noise("figure", ((8, 1.0), (16, 0.5)))
    rows = np.arange(SIZE)[:, None] / SIZE
    rgb = np.zeros((SIZE, SIZE, 3))
    for top, colour in reversed(bands):
        rgb[np.broadcast_to(rows < top, (SIZE, SIZE))] = colour
    return rgb * (0.85 + 0.3 * n[..., None])


def skin(name):
    """An uncompressed 32-bit TGA, rows from the top, as the test profile's skins are."""
    return tga(SKINS[name]())


def tga(picture):
    rgb = np.clip(np.round(picture), 0, 255).astype(np.uint8)
    head = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, SIZE, SIZE, 32, 0x28)
    bgra = np.concatenate([rgb[..., ::-1], np.full((SIZE, SIZE, 1), 255, np.uint8)], axis=2)
    return head + bgra.tobytes()
