#!/usr/bin/env python3
"""Draw batches on Wine's Direct3D 9 against numpy. The test program's writer draws through the
back end and reads the frames back; this check rasterises the same scene itself:
- a textured box lit by one directional light: at every pixel centre well inside a face and inside
  one colour block of the texture, the colour is max(N . -L, 0) x light x texel within 3/255;
- a skinned quad whose corners use bones 0, 1 and 66 (through the vertex shader's palette, and
  transformed on the processor): it covers exactly the pixels its bones put it on, give or take
  one pixel at its edges.

Usage: draw_check.py <launcher> <test program>
"""
import os
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import check, run_writer, summary  # noqa: E402

TOLERANCE = 3


def read_scene(path):
    scene = {}
    with open(path) as f:
        for line in f:
            name, *values = line.split()
            scene[name] = values
    return scene


def floats(scene, name):
    return np.array([float(v) for v in scene[name]])


def ints(scene, name):
    return np.array([int(v) for v in scene[name]], np.int64)


def matrix(entry):
    """A palette entry (three rows of four: the transform's columns) as a row-vector 4 x 4."""
    m = np.eye(4)
    m[:, :3] = np.asarray(entry).reshape(3, 4).T
    return m


def rgb(words):
    words = np.asarray(words, np.int64)
    return np.stack([(words >> 16) & 255, (words >> 8) & 255, words & 255], axis=-1)


def to_screen(points, projection, size):
    """Row-vector points (n x 4) through the projection to pixel x, y (from the top left) and depth."""
    clip = points @ projection
    ndc = clip[:, :3] / clip[:, 3:4]
    width, height = size
    return np.stack([(ndc[:, 0] + 1) / 2 * width, (1 - ndc[:, 1]) / 2 * height, ndc[:, 2]], axis=1)


def rasterise(screen, triangles, size, attributes):
    """Nearest triangle per pixel centre: (triangle index or -1, interpolated attributes)."""
    width, height = size
    ys, xs = np.mgrid[0:height, 0:width] + 0.5
    owner = np.full((height, width), -1)
    depth = np.full((height, width), np.inf)
    values = np.zeros((height, width, attributes.shape[1]))
    for t, (a, b, c) in enumerate(triangles):
        (x0, y0, z0), (x1, y1, z1), (x2, y2, z2) = screen[a], screen[b], screen[c]
        area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0)
        if abs(area) < 1e-9:
            continue
        w1 = ((xs - x0) * (y2 - y0) - (x2 - x0) * (ys - y0)) / area
        w2 = ((x1 - x0) * (ys - y0) - (xs - x0) * (y1 - y0)) / area
        w0 = 1 - w1 - w2
        z = w0 * z0 + w1 * z1 + w2 * z2
        inside = (w0 >= 0) & (w1 >= 0) & (w2 >= 0) & (z < depth)
        owner[inside] = t
        depth[inside] = z[inside]
        values[inside] = (w0[inside, None] * attributes[a] + w1[inside, None] * attributes[b] +
                          w2[inside, None] * attributes[c])
    return owner, values


def same_around(labels, radius):
    """Pixels whose neighbours within `radius` all carry the same label."""
    same = np.ones(labels.shape, bool)
    for dy in range(-radius, radius + 1):
        for dx in range(-radius, radius + 1):
            same &= np.roll(labels, (dy, dx), axis=(0, 1)) == labels
    same[:radius] = same[-radius:] = False
    same[:, :radius] = same[:, -radius:] = False
    return same


def check_box(scene, size, frame):
    vertices = floats(scene, "box_vertices").reshape(-1, 8)
    indices = ints(scene, "box_indices").reshape(-1, 3)
    world = matrix(floats(scene, "box_palette"))
    projection = floats(scene, "projection").reshape(4, 4)
    light = floats(scene, "light")
    direction, colour = light[:3], light[3:6]
    texels = rgb(ints(scene, "texture"))
    side = int(round(np.sqrt(len(texels))))
    texels = texels.reshape(side, side, 3) / 255.0
    points = np.hstack([vertices[:, :3], np.ones((len(vertices), 1))]) @ world
    screen = to_screen(points, projection, size)
    owner, uv = rasterise(screen, indices, size, vertices[:, 6:8])
    face = np.where(owner >= 0, owner // 2, -1)
    # The colour block of each texel footprint: the same on both sides of the bilinear step.
    block = np.zeros(face.shape, np.int64)
    ok = np.ones(face.shape, bool)
    for axis in range(2):
        coordinate = uv[..., axis] * side - 0.5
        low = np.floor(coordinate - 0.1).astype(np.int64) % side // (side // 2)
        high = (np.floor(coordinate + 0.1).astype(np.int64) + 1) % side // (side // 2)
        ok &= low == high
        block = block * 2 + low
    samples = same_around(face, 2) & ok & (face >= 0)
    normals = vertices[::4, 3:6] @ world[:3, :3]
    lit = np.clip(np.maximum(normals @ -direction, 0)[:, None] * colour, 0, 1)
    # Texel of the block: rows from v = 0 at the top of the texture.
    quadrant_texel = texels[(block & 1) * (side // 2), (block >> 1) * (side // 2)]
    expected = np.round(lit[face] * quadrant_texel * 255)
    got = rgb(frame)
    error = np.abs(got - expected).max(axis=-1)
    faces = sorted(set(face[samples].tolist()))
    print(f"box: {int(samples.sum())} sampled pixel centres on faces {faces}, largest error "
          f"{int(error[samples].max()) if samples.any() else '-'}")
    check(len(faces) == 3 and all((face[samples] == f).sum() > 100 for f in faces),
          "the box does not show three faces with enough samples")
    bad = samples & (error > TOLERANCE)
    if bad.any():
        y, x = np.argwhere(bad)[0]
        print(f"  e.g. ({x}, {y}) face {face[y, x]}: {got[y, x]} against {expected[y, x]}")
    check(not bad.any(), f"{int(bad.sum())} pixels off the lit texel by more than {TOLERANCE}/255")
    outside = (owner < 0) & same_around(owner, 1)
    clear = rgb(int(scene["size"][2]))
    check(np.all(got[outside] == clear), "colour outside the box")


def check_quad(scene, size, frame, name):
    vertices = floats(scene, "quad_vertices").reshape(-1, 6)
    indices = ints(scene, "quad_indices").reshape(-1, 3)
    palette = floats(scene, "quad_palette").reshape(-1, 12)
    projection = floats(scene, "projection").reshape(4, 4)
    points = np.array([np.append(v[:3], 1) @ matrix(palette[int(v[3])]) for v in vertices])
    screen = to_screen(points, projection, size)
    owner, _ = rasterise(screen, indices, size, np.zeros((len(vertices), 1)))
    expected = owner >= 0
    covered = np.any(rgb(frame) != rgb(int(scene["size"][2])), axis=-1)
    edge = ~same_around(expected.astype(np.int64), 1)
    wrong = (covered != expected) & ~edge
    print(f"{name}: corners at {np.round(screen[:, :2], 1).tolist()}; {int(expected.sum())} pixels expected, "
          f"{int(covered.sum())} drawn, {int(wrong.sum())} wrong away from the edges")
    check(expected.sum() > 1000 and not wrong.any(), f"{name}: the quad is not where its bones put it")


def main():
    launcher, exe = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        if not check(run_writer(launcher, exe, "Dx9DrawWine.DISABLED_Write", "OV_DRAW_CHECK_DIR", folder),
                     "the test program failed"):
            return summary("draw check")
        scene = read_scene(os.path.join(folder, "draw.txt"))
    width, height = (int(v) for v in scene["size"][:2])
    size = (width, height)
    frames = {name: ints(scene, name).reshape(height, width) for name in scene if name.startswith("frame_")}
    check_box(scene, size, frames["frame_box"])
    for name in ("frame_quad_shader", "frame_quad_processor"):
        check_quad(scene, size, frames[name], name)
    return summary("draw check")


if __name__ == "__main__":
    sys.exit(main())
