#!/usr/bin/python3
"""The post-processing passes recomputed in numpy from their formulas, with Direct3D 9's
bilinear sampling (texel centres at half-integers, clamped addresses), and compared with what
Wine's Direct3D 9 drew: each pass from the images the test program read back before it.

  postproc_ref.py --run LAUNCHER TEST_EXE
"""
import os
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import check, run_arguments, run_writer, summary  # noqa: E402

SIZE, QUARTER = 64, 16
TOLERANCE = 3.0 / 255
BORDER = {SIZE: 4, QUARTER: 2}  # pixels left out at the edges
LUMA = np.array([0.2125, 0.7154, 0.0721])
BLUR_OFFSETS = [-2.24766, -0.444672, 1.33924, 3.0]
BLUR_WEIGHTS = [0.147914, 0.487427, 0.328026, 0.0366328]


def load(folder, name, size):
    """RGB in 0..1, rows top down, from "ARGB 8888" words."""
    words = np.fromfile(os.path.join(folder, name + ".raw"), dtype="<u4").reshape(size, size)
    return np.stack([(words >> s) & 0xFF for s in (16, 8, 0)], axis=-1).astype(np.float64) / 255


def colour(argb):
    return np.array([(argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF]) / 255


def sample(image, u, v):
    """Bilinear samples at texture coordinates (arrays of one shape), addresses clamped."""
    h, w = image.shape[:2]
    x, y = u * w - 0.5, v * h - 0.5
    x0, y0 = np.floor(x), np.floor(y)
    fx, fy = (x - x0)[..., None], (y - y0)[..., None]

    def at(xi, yi):
        return image[np.clip(yi, 0, h - 1).astype(int), np.clip(xi, 0, w - 1).astype(int)]

    top = at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx
    bottom = at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx
    return top * (1 - fy) + bottom * fy


def positions(size):
    """p of every pixel: pixel i's centre lies at i / size."""
    j, i = np.mgrid[0:size, 0:size].astype(np.float64)
    return i / size, j / size


def luma(c):
    return (c * LUMA).sum(axis=-1, keepdims=True)


def amount(value):
    return 0.98 * value + 0.008


def downsample(scene):
    u, v = positions(QUARTER)
    inv = 1.0 / SIZE
    taps = [sample(scene, u + inv * a, v + inv * b) for a, b in ((1, 1), (3, 1), (1, 3), (3, 3))]
    a = sum(taps) / 4
    return a * luma(a)


def blur(image, vertical, scale=1.0):
    size = image.shape[0]
    u, v = positions(size)
    inv = 1.0 / size
    u, v = u + inv / 2, v + inv / 2
    s = scale * inv
    out = 0
    for offset, weight in zip(BLUR_OFFSETS, BLUR_WEIGHTS):
        out = out + weight * (sample(image, u, v + offset * s) if vertical else sample(image, u + offset * s, v))
    return out


def grade_outputs(scene, values):
    s = min(max(amount(values["saturation"][0]), 0.0), 1.0)
    lum = luma(scene)
    g = s * scene + (1 - s) * lum
    tint = np.array(values["tint"])
    m = g * tint
    sc = 1 - (1 - g) * (1 - tint)
    t = lum ** 2 * sc + (1 - lum ** 2) * m
    ta = values["tintAmount"][0]
    return g, ta * t + (1 - ta) * g


def composites(scene_image, blurred_image, values, tex0, tex1):
    """Every composite at the given texture coordinates (undisplaced: the pixel's own)."""
    scene = sample(scene_image, *tex0)
    glow = 2 * amount(values["bloom"][0]) * sample(blurred_image, *tex1)
    g, tinted = grade_outputs(scene, values)
    return {
        "additive": scene + glow,
        "saturation": g + glow,
        "tinted": tinted + glow,
        "screen": 1 - (1 - glow) * (1 - scene),
    }


def displaced_grid(values):
    """The grid's vertices (40 x 40, rows) moved by the three waves, faded at the edges."""
    j, i = np.mgrid[0:40, 0:40].astype(np.float64)
    px, py = i / 39, j / 39
    a = values["distortion"][0]
    f = values["distortion"][1] * 3.1415927
    t = values["distortion"][2]
    dx, dy = px - 0.5, py - 0.5
    r = np.hypot(dx, dy)
    s1 = a * np.sin(r * f + t)
    s2 = a * np.sin(1.41421 * (dx + dy) * f + t)
    s3 = a * np.sin(1.41421 * (dy - dx) * f + t)
    ex = np.minimum(10 * np.minimum(px, 1 - px), 1)
    ey = np.minimum(10 * np.minimum(py, 1 - py), 1)
    fade = ex * ey
    fade = np.where(fade < 0.001, 0, fade)
    qx = px + (dx / r * s1 + 1.41421 * (s2 - s3)) * fade / 3
    qy = py + (dy / r * s1 + 1.41421 * (s2 + s3)) * fade / 3
    return px, py, qx, qy


def distorted(scene_image, blurred_image, values):
    """Rasterises the displaced grid at the pixel centres; the texture coordinates of a pixel
    interpolate the undisplaced positions. Pixels no triangle covers stay NaN."""
    px, py, qx, qy = displaced_grid(values)
    u, v = positions(SIZE)
    src_u = np.full((SIZE, SIZE), np.nan)
    src_v = np.full((SIZE, SIZE), np.nan)
    for row in range(39):
        for col in range(39):
            corners = [(row, col), (row, col + 1), (row + 1, col), (row + 1, col + 1)]
            for tri in ((0, 1, 2), (2, 1, 3)):
                idx = [corners[k] for k in tri]
                xs = np.array([qx[c] for c in idx])
                ys = np.array([qy[c] for c in idx])
                det = (xs[1] - xs[0]) * (ys[2] - ys[0]) - (xs[2] - xs[0]) * (ys[1] - ys[0])
                if abs(det) < 1e-12:
                    continue
                lo_i = max(int(np.floor(xs.min() * SIZE)), 0)
                hi_i = min(int(np.ceil(xs.max() * SIZE)), SIZE - 1)
                lo_j = max(int(np.floor(ys.min() * SIZE)), 0)
                hi_j = min(int(np.ceil(ys.max() * SIZE)), SIZE - 1)
                if lo_i > hi_i or lo_j > hi_j:
                    continue
                bu = u[lo_j:hi_j + 1, lo_i:hi_i + 1]
                bv = v[lo_j:hi_j + 1, lo_i:hi_i + 1]
                w1 = ((bu - xs[0]) * (ys[2] - ys[0]) - (xs[2] - xs[0]) * (bv - ys[0])) / det
                w2 = ((xs[1] - xs[0]) * (bv - ys[0]) - (bu - xs[0]) * (ys[1] - ys[0])) / det
                w0 = 1 - w1 - w2
                inside = (w0 >= -1e-9) & (w1 >= -1e-9) & (w2 >= -1e-9)
                us = [px[c] for c in idx]
                vs = [py[c] for c in idx]
                su = w0 * us[0] + w1 * us[1] + w2 * us[2]
                sv = w0 * vs[0] + w1 * vs[1] + w2 * vs[2]
                src_u[lo_j:hi_j + 1, lo_i:hi_i + 1] = np.where(inside, su, src_u[lo_j:hi_j + 1, lo_i:hi_i + 1])
                src_v[lo_j:hi_j + 1, lo_i:hi_i + 1] = np.where(inside, sv, src_v[lo_j:hi_j + 1, lo_i:hi_i + 1])
    inv = 1.0 / SIZE
    out = composites(scene_image, blurred_image, values, (src_u + inv / 2, src_v + inv / 2),
                     (src_u + inv / 8, src_v + inv / 8))["tinted"]
    return np.where(np.isnan(src_u)[..., None], np.nan, out)


def compare(name, got, expected):
    size = got.shape[0]
    b = BORDER[size]
    diff = np.abs(np.clip(expected, 0, 1) - got)[b:size - b, b:size - b]
    diff = np.where(np.isnan(diff), 0, diff)
    worst = diff.max()
    y, x, _ = np.unravel_index(diff.argmax(), diff.shape)
    check(worst <= TOLERANCE, f"{name}: off by {worst * 255:.1f}/255 at ({x + b}, {y + b})")
    print(f"{name}: largest difference {worst * 255:.2f}/255")


def read_values(folder):
    values = {}
    with open(os.path.join(folder, "values.txt")) as f:
        for line in f:
            key, *numbers = line.split()
            values[key] = [float(n) if not n.startswith("0x") else int(n, 16) for n in numbers]
    return values


def main():
    arguments = run_arguments(sys.argv, __doc__)
    if not arguments:
        return 2
    launcher, exe = arguments
    with tempfile.TemporaryDirectory() as folder:
        if not check(run_writer(launcher, exe, "PostProcWine.*", "OV_POSTPROC_OUT", folder),
                     "the test program failed"):
            return summary("post-processing reference")
        values = read_values(folder)
        scene = load(folder, "scene", SIZE)
        down = load(folder, "down", QUARTER)
        blur_h = load(folder, "blurh", QUARTER)
        blurred = load(folder, "blurv", QUARTER)
        compare("downsample", down, downsample(scene))
        compare("horizontal blur", blur_h, blur(down, False))
        compare("vertical blur", blurred, blur(blur_h, True))
        u, v = positions(SIZE)
        inv = 1.0 / SIZE
        expected = composites(scene, blurred, values, (u + inv / 2, v + inv / 2), (u + inv / 8, v + inv / 8))
        for name, image in expected.items():
            compare(f"{name} composite", load(folder, name, SIZE), image)
        compare("distorted composite", load(folder, "distorted", SIZE), distorted(scene, blurred, values))
        # The manager's road: the chain from the scene, twice blurred each way, then the additive composite.
        chain = downsample(scene)
        for _ in range(2):
            chain = blur(blur(chain, False), True)
        road = dict(values, bloom=values["roadBloom"])
        compare("road (additive bloom)", load(folder, "road", SIZE),
                composites(scene, chain, road, (u + inv / 2, v + inv / 2), (u + inv / 8, v + inv / 8))["additive"])
        opacity, zoom, background = values["motion"]
        scale = 2 - zoom
        previous = sample(scene, scale * (u + inv / 2) + (zoom - 1) / 2, scale * (v + inv / 2) + (zoom - 1) / 2)
        compare("motion blur", load(folder, "motion", SIZE),
                opacity * previous + (1 - opacity) * colour(int(background)))
    return summary("post-processing reference")


if __name__ == "__main__":
    sys.exit(main())
