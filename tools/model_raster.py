#!/usr/bin/python3
"""An independent render of a generated model's still parts, for comparing with the program's
-devmodel shots: the model file is read with the tools' own reader, its skin texture from the
catalogue's TGA file, and the meshes of the chosen bone slots are rasterised in numpy with the
model view's camera and light (src/Ui/Shell/ModelViews/UiModelView.cpp states the same values).

  model_raster.py MODEL.mdl WIDTH HEIGHT OUT.png   the render of bone slot 0, for a look
"""
import math
import os
import struct
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "content"))

from formats import mdlread as R  # noqa: E402

# The model view: vertical field of view, the margin over the size record's sphere, the light
# (the direction it travels, its strength) and the ambient term.
FIELD_OF_VIEW, MARGIN = 0.8, 1.25
LIGHT_TRAVELS = np.array([0.4, 0.8, 0.45]) / np.linalg.norm([0.4, 0.8, 0.45])
LIGHT, AMBIENT = 0.7, 0.3
CLEAR = (0x1E, 0x3A, 0x5F)


def camera_distance(size):
    half, tall = abs(size[0]), max(abs(size[1]), abs(size[2]))
    radius = math.sqrt(2 * half * half + tall * tall) or 1.0
    return MARGIN * radius / math.sin(FIELD_OF_VIEW / 2)


def project(points, size, width, height):
    """Pixel x, y (top row 0) and depth of world points: the camera looks along +y from the size
    record's distance, world up is -z."""
    p = np.asarray(points, dtype=np.float64)
    depth = p[:, 1] + camera_distance(size)
    t = math.tan(FIELD_OF_VIEW / 2)
    x = (p[:, 0] / (depth * t * width / height) + 1) / 2 * width
    y = (1 + p[:, 2] / (depth * t)) / 2 * height
    return x, y, depth


def unpack_direction(word):
    p, q = word & 0xFFFF, word >> 16
    x = p * 2 / 65535 - 1
    y = (q & 0x7FFF) * 2 / 32767 - 1
    z = math.sqrt(1 - min(1.0, x * x + y * y))
    return np.array([x, y, -z if q & 0x8000 else z])


def read_tga(data):
    """RGB rows, top first, of an uncompressed 32-bit TGA."""
    id_length, _, kind = data[0], data[1], data[2]
    width, height, bits, descriptor = struct.unpack_from("<HHBB", data, 12)
    if kind != 2 or bits != 32:
        raise ValueError("not an uncompressed 32-bit TGA")
    pixels = np.frombuffer(data, np.uint8, width * height * 4, 18 + id_length).reshape(height, width, 4)
    rows = pixels if descriptor & 0x20 else pixels[::-1]
    return rows[:, :, 2::-1].astype(np.float64)


def file_id_of_name(name):
    units = [ord(c) for c in name]
    return (units[1] - 256) * 65280 + units[0] - 256 + 1


class Model:
    """The meshes, size record 0 and skin of a catalogue model file."""

    def __init__(self, path):
        with open(path, "rb") as f:
            _, chunks = R.chunks(f.read())
        chunks = dict(chunks)
        self.meshes = R.geometry(chunks[3000])["meshes"]
        self.size = next(s[1:] for s in R.animation(chunks[3001])["sizes"] if s[0] == 0)
        skin = R.string_table(chunks[3003], True, "textures")[0]
        with open(os.path.join(os.path.dirname(path), f"{file_id_of_name(skin)}.tga"), "rb") as f:
            self.texture = read_tga(f.read())

    def triangles(self, slots):
        """(positions, uvs, normals) per triangle of the vertex groups on those bone slots."""
        out = []
        for m in self.meshes:
            group_of = np.repeat(np.arange(len(m["group_sizes"])), m["group_sizes"])
            for i in range(0, len(m["indices"]), 3):
                corners = m["indices"][i:i + 3]
                if all(m["slots"][group_of[c]] in slots for c in corners):
                    uv = [(u[0] + u[1] / 65535, v[0] + v[1] / 65535) for u, v in (m["uvs"][0][c] for c in corners)]
                    out.append(([m["positions"][c] for c in corners], uv,
                                [unpack_direction(m["normals"][c]) for c in corners]))
        return out


def render(model, slots, width, height):
    """RGB image of the parts on those slots over the clear colour, and the mask they cover."""
    image = np.tile(np.array(CLEAR, dtype=np.float64), (height, width, 1))
    depth_buffer = np.full((height, width), np.inf)
    covered = np.zeros((height, width), bool)
    ys, xs = np.mgrid[0:height, 0:width] + 0.5
    th, tw = model.texture.shape[:2]
    for positions, uvs, normals in model.triangles(slots):
        x, y, depth = project(positions, model.size, width, height)
        area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0])
        if area == 0:
            continue
        # Barycentric weights of every pixel centre, then perspective-correct ones.
        w1 = ((xs - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (ys - y[0])) / area
        w2 = ((x[1] - x[0]) * (ys - y[0]) - (xs - x[0]) * (y[1] - y[0])) / area
        w0 = 1 - w1 - w2
        inside = (w0 >= 0) & (w1 >= 0) & (w2 >= 0)
        inv = w0 / depth[0] + w1 / depth[1] + w2 / depth[2]
        z = 1 / np.where(inside, inv, 1)
        nearer = inside & (z < depth_buffer)
        if not nearer.any():
            continue
        b = [w / d * z for w, d in zip((w0, w1, w2), depth)]
        u = sum(bi * uv[0] for bi, uv in zip(b, uvs))
        v = sum(bi * uv[1] for bi, uv in zip(b, uvs))
        texel = model.texture[(np.floor(v * th).astype(int) % th), (np.floor(u * tw).astype(int) % tw)]
        # Lit by the stored normal, whichever winding faces the camera (the other is culled).
        normal = sum(normals) / 3
        lit = AMBIENT + LIGHT * max(0.0, float(np.dot(normal, -LIGHT_TRAVELS)))
        image[nearer] = np.minimum(255, texel[nearer] * lit)
        depth_buffer[nearer] = z[nearer]
        covered |= nearer
    return image, covered


def main():
    if len(sys.argv) != 5:
        print(__doc__)
        return 2
    from PIL import Image
    image, _ = render(Model(sys.argv[1]), {0}, int(sys.argv[2]), int(sys.argv[3]))
    Image.fromarray(image.astype(np.uint8)).save(sys.argv[4])
    return 0


if __name__ == "__main__":
    sys.exit(main())
