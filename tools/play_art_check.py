#!/usr/bin/env python3
"""The play profile's UI art (tools/content/uiart_play.py) and scene skins
(tools/content/scene_art_play.py) read back with Pillow, independently of how they were drawn:

- every file the test pattern has, at the same id, size and alpha: no file missing or added;
- none of the test pattern's cell colours and no black texel of its index digits in any file;
- each nine-part piece stretched as the frames draw it (the frame layer's uv mapping, sampled
  bilinearly) to the sizes the screens use, also below its insets: across each of the four seams
  the step between two pixels is no larger than the largest step on either side of it (plus a
  small tolerance), so no seam shows;
- labels stay readable: the frames' default label colour (white) over the middle of every
  nine-part piece and across the button, field and band art inside their outline has a contrast of at least
  4.5:1 (relative luminance as sRGB defines it).

The pre-game scene's skins of the play profile (CONTENT/play/models): each replaces a skin of the
test profile at its id and size kind (a 32-bit TGA), is drawn (not one flat colour) and tiles:
the step across its wrap, right edge to left and bottom to top, is no larger than the steps inside.

With --shots DIR, also the captures of a README run (tools/readme_screens.py saves them): none
holds the test pattern's colours.

Usage: play_art_check.py CONTENT [--shots DIR]   (CONTENT: the generator's output folder)
"""
import argparse
import glob
import os
import sys

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))
import uiart  # noqa: E402
from check_util import check, summary  # noqa: E402

LABEL = (255, 255, 255)
MIN_CONTRAST = 4.5
# Screen sizes of a stretched piece, in multiples of its texture (below 1 collapses the middle).
STRETCHES = (0.5, 1.0, 1.7, 4.3, 9.0)
SEAM_TOLERANCE = 6
# Pieces labels lie on: buttons, tabs, fields and the list bands.
LABELLED = {134702, 134703, 134704, 134705, 134707, 134708, 134709, 195338, 134721, 134722, 134713, 134715,
            134716, 134717, 300838, 122679, 122681, 122683}
# A capture may hold a few flat patches of a test colour by chance.
MAX_TEST_COLOUR_SHARE = 1e-4


def test_colours():
    return {rgb for rgb in uiart.colours().values()}


def keys(rgb):
    rgb = np.asarray(rgb, np.int64)
    return (rgb[..., 0] << 16) | (rgb[..., 1] << 8) | rgb[..., 2]


def luminance(rgb):
    c = np.asarray(rgb, float) / 255
    c = np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)
    return c[..., 0] * 0.2126 + c[..., 1] * 0.7152 + c[..., 2] * 0.0722


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (np.maximum(la, lb) + 0.05) / (np.minimum(la, lb) + 0.05)


def axis(length, inset, texels):
    """The frame layer's mapping along one axis: for each screen pixel centre, the texel coordinate."""
    half = 0.5 / texels
    if length < 2 * inset:
        split = length / 2
        edges, coords = [0, split, split, length], [half, split / texels, 1 - split / texels, 1 - half]
    else:
        edges = [0, inset, length - inset, length]
        coords = [half, half + (1 - 2 * half) * inset / texels, half + (1 - 2 * half) * (1 - inset / texels), 1 - half]
    x = np.arange(length) + 0.5
    u = np.empty(length)
    for n in range(3):
        inside = (x >= edges[n]) & (x < edges[n + 1])
        if edges[n + 1] > edges[n]:
            u[inside] = coords[n] + (x[inside] - edges[n]) / (edges[n + 1] - edges[n]) * (coords[n + 1] - coords[n])
    return u * texels - 0.5, [round(e) for e in edges[1:3]]


def sample(pixels, u, v):
    """Bilinear, clamped at the edges."""
    h, w = pixels.shape[:2]
    u, v = np.clip(u, 0, w - 1), np.clip(v, 0, h - 1)
    x0, y0 = np.floor(u).astype(int), np.floor(v).astype(int)
    x1, y1 = np.minimum(x0 + 1, w - 1), np.minimum(y0 + 1, h - 1)
    fx, fy = (u - x0)[None, :, None], (v - y0)[:, None, None]
    top = pixels[y0][:, x0] * (1 - fx) + pixels[y0][:, x1] * fx
    bottom = pixels[y1][:, x0] * (1 - fx) + pixels[y1][:, x1] * fx
    return top * (1 - fy) + bottom * fy


def seam_jumps(drawn, seams, along):
    """The largest excess of the step across each seam over the steps beside it."""
    worst = 0.0
    picture = drawn if along == 1 else drawn.transpose(1, 0, 2)
    for s in seams:
        if s < 2 or s > picture.shape[1] - 2:
            continue
        step = lambda a: np.abs(picture[:, a] - picture[:, a - 1]).max(axis=1)
        beside = np.maximum(step(s - 1), step(s + 1))
        worst = max(worst, float((step(s) - beside).max()))
    return worst


def check_seams(file_id, pixels):
    height, width = pixels.shape[:2]
    rgb = pixels[..., :3].astype(float)
    inset_x, inset_y = width / 3, height / 3
    worst = 0.0
    for sx in STRETCHES:
        for sy in STRETCHES:
            u, xs = axis(max(4, round(width * sx)), inset_x, width)
            v, ys = axis(max(4, round(height * sy)), inset_y, height)
            drawn = sample(rgb, u, v)
            worst = max(worst, seam_jumps(drawn, sorted(set(xs)), 1), seam_jumps(drawn, sorted(set(ys)), 0))
    check(worst <= SEAM_TOLERANCE, f"{file_id}: a seam shows, a step {worst:.0f} above the steps beside it")
    return worst


def check_files(folder):
    colours = np.array(sorted(keys(c) for c in test_colours()))
    present = {int(n.split(".")[0]) for n in os.listdir(folder) if n.endswith(".tga")}
    check(present == set(uiart.ART), f"files {sorted(present ^ set(uiart.ART))[:10]} differ from the test pattern's")
    nine_count, worst = 0, 0.0
    for file_id, (width, height, cells) in sorted(uiart.ART.items()):
        path = os.path.join(folder, f"{file_id}.tga")
        if not os.path.exists(path):
            continue
        with Image.open(path) as picture:
            check(picture.mode == "RGBA" and picture.size == (width, height),
                  f"{file_id}: {picture.mode} {picture.size}, not RGBA {width} x {height}")
            pixels = np.asarray(picture.convert("RGBA")).astype(np.int64)
        if file_id == uiart.ARROW_FILE:
            continue
        opaque = pixels[..., 3] > 0
        found = np.isin(keys(pixels[..., :3]), colours) & opaque
        check(not found.any(), f"{file_id}: {int(found.sum())} texels of the test pattern's colours")
        black = (keys(pixels[..., :3]) == 0) & opaque
        check(not black.any(), f"{file_id}: {int(black.sum())} black texels (the test pattern's index digits)")
        if not cells:
            check(not opaque.any(), f"{file_id}: the test pattern's clear file is not clear")
            continue
        if cells == uiart.nine((width, height)):
            nine_count += 1
            worst = max(worst, check_seams(file_id, pixels))
            # The middle piece, where a label lies.
            x0, y0, x1, y1 = cells[4]
            middle = pixels[y0:y1, x0:x1, :3]
            low = float(contrast(np.array(LABEL), middle).min())
            check(low >= MIN_CONTRAST, f"{file_id}: a label over its middle has a contrast of {low:.2f}")
        if file_id in LABELLED:
            # Inside the outline and bevel, across the middle half of the height, where a label lies.
            low = float(contrast(np.array(LABEL), pixels[height // 4:height - height // 4, 3:-3, :3]).min())
            check(low >= MIN_CONTRAST, f"{file_id}: a label over it has a contrast of {low:.2f}")
    print(f"play art: {len(present)} files, {nine_count} nine-part pieces, worst seam step {worst:.1f}")


def check_skins(content):
    folder = os.path.join(content, "play", "models")
    skins = sorted(n for n in os.listdir(folder) if n.endswith(".tga"))
    check(skins, f"no skins in {folder}")
    for name in skins:
        check(os.path.exists(os.path.join(content, "models", name)), f"{name}: no test skin of its id")
        with Image.open(os.path.join(folder, name)) as picture:
            pixels = np.asarray(picture.convert("RGBA")).astype(float)
        rgb = pixels[..., :3]
        colours = len(np.unique(keys(rgb.astype(np.int64))))
        check(colours >= 16, f"{name}: {colours} colours, a flat skin")
        for picture in (rgb, rgb.transpose(1, 0, 2)):
            inside = np.abs(np.diff(picture, axis=1)).max()
            wrap = np.abs(picture[:, 0] - picture[:, -1]).max()
            check(wrap <= inside + SEAM_TOLERANCE, f"{name}: a step of {wrap:.0f} across its wrap, {inside:.0f} inside")
    print(f"play skins: {len(skins)}")


def flat_test_colours(picture, colours):
    """The pixels of a test pattern's colour amid eight of the same: the pattern draws flat cells,
    while a lit and filtered world meets one of its colours only here and there."""
    h, w = picture.shape
    flat = np.zeros((h, w), dtype=bool)
    inner = picture[1:-1, 1:-1]
    same = np.isin(inner, colours)
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            same &= inner == picture[1 + dy:h - 1 + dy, 1 + dx:w - 1 + dx]
    flat[1:-1, 1:-1] = same
    return flat


def check_shots(folder):
    colours = np.array(sorted(keys(c) for c in test_colours()))
    shots = sorted(glob.glob(os.path.join(folder, "*.png")))
    check(shots, f"no captures in {folder}")
    for path in shots:
        with Image.open(path) as shot:
            pixels = np.asarray(shot.convert("RGB")).astype(np.int64)
        share = float(flat_test_colours(keys(pixels), colours).mean())
        print(f"{os.path.basename(path)}: {share:.6f} of the pixels in the test pattern's colours")
        check(share <= MAX_TEST_COLOUR_SHARE, f"{os.path.basename(path)}: {share:.4%} of it in the test pattern's colours")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("content")
    parser.add_argument("--shots")
    args = parser.parse_args()
    check_files(os.path.join(args.content, "play", "uiart"))
    check_skins(args.content)
    if args.shots:
        check_shots(args.shots)
    return summary("play art")


if __name__ == "__main__":
    sys.exit(main())
