"""The generated map's props in the loading gallery's rendered view (-devctls loading -devmap ID
-devsceneshot FILE): the view read from the back buffer with the map as the generator wrote it,
its props' models and skins imported, against the same view of the map without its Props
section. The two images differ inside each visible prop's projected bounds and nowhere else.

The bounds are the props' model vertices (read with tools/model_raster.py's model reader) placed
by the generator's records (terrain/props.json: position, forward and up vectors, scale) and
projected with the camera the program traces ("trace loading scene camera"): a look from the
eye at the target with world up -z and a diagonal field of view over the image.
"""
import glob
import json
import math
import os
import re

import numpy as np

import ctl_screen_check as base
from check_util import check, ov_content, ov_map_files
from first_frame_check import as_rgb
from frame_input_check import read, wait_for
from model_raster import R
from formats import chunks as riff  # noqa: E402  (model_raster puts tools/content on the path)

SECTION_PROPS = 4
SCENE_SHOT = "scene.tga"
CAMERA = re.compile(r"trace loading scene camera eye (\S+) (\S+) (\S+) target (\S+) (\S+) (\S+) field (\S+) "
                    r"size (\d+) (\d+)")
MAP_OPEN = re.compile(r"UiCtlGallery: loading map file (\d+) open (\d+)")
# Pixels around a prop's bounds that its edges' filtering may touch; a visible prop shows at
# least this many differing pixels.
MARGIN, SEEN_PIXELS = 2, 4


def without_props(path, folder):
    """A copy of the map file without its Props section (the body and its dependency list)."""
    with open(path, "rb") as f:
        kind, found = riff.read(f.read())
    kept = [(i, body) for i, body in found.items() if i & 0xFF != SECTION_PROPS]
    out = os.path.join(folder, "map-without-props.dat")
    with open(out, "wb") as f:
        f.write(riff.container(kind, kept))
    return out


def prop_files(content):
    """(id, path) pairs of the catalogue's models and skins that the props name."""
    with open(os.path.join(content, "terrain", "props.json")) as f:
        files = json.load(f)["files"]
    models = os.path.join(content, "models")
    pairs = [(i, os.path.join(models, f"{i}.mdl")) for i in files if os.path.exists(os.path.join(models, f"{i}.mdl"))]
    pairs += [(int(os.path.basename(p)[:-4]), p) for p in sorted(glob.glob(os.path.join(models, "*.tga")))]
    return pairs


def model_vertices(content, name):
    for path in glob.glob(os.path.join(content, "models", "*.json")):
        with open(path) as f:
            if json.load(f).get("name") == name:
                with open(path[:-5] + ".mdl", "rb") as m:
                    _, found = R.chunks(m.read())
                meshes = R.geometry(dict(found)[3000])["meshes"]
                return np.array([p for mesh in meshes for p in mesh["positions"]], dtype=np.float64)
    raise KeyError(name)


def projector(camera):
    """World points to (pixel x, pixel y from the top, depth) under the traced camera."""
    eye, target = np.array(camera[0:3]), np.array(camera[3:6])
    field, width, height = camera[6], int(camera[7]), int(camera[8])
    forward = (target - eye) / np.linalg.norm(target - eye)
    side = np.cross([0.0, 0.0, -1.0], forward)
    side /= np.linalg.norm(side)
    up = np.cross(forward, side)
    aspect = width / height
    # The diagonal field of view: the half tangents across and up.
    t = math.tan(field / 2) / math.sqrt(min(aspect, 1.777778) ** 2 + 1)
    tx, ty = t * aspect, t

    def project(points):
        rel = points - eye
        depth = rel @ forward
        x = (rel @ side) / depth / tx
        y = (rel @ up) / depth / ty
        return (x + 1) / 2 * width, (1 - y) / 2 * height, depth
    return project


def prop_bounds(content, project, width, height):
    """(index, model, pixel box (top, bottom, left, right) clipped to the image or None) per prop."""
    with open(os.path.join(content, "terrain", "props.json")) as f:
        props = json.load(f)["props"]
    vertices = {}
    out = []
    for index, prop in enumerate(props):
        if prop["model"] not in vertices:
            vertices[prop["model"]] = model_vertices(content, prop["model"])
        forward, up = np.array(prop["forward"]), np.array(prop["up"])
        # Model y along the forward vector, model -z along the up vector.
        axes = np.array([np.cross(forward, -up), forward, -up])
        world = np.array(prop["position"]) + prop["scale"] * (vertices[prop["model"]] @ axes)
        x, y, depth = project(world)
        box = None
        if (depth > 0).all():
            top, bottom = int(math.floor(y.min())) - MARGIN, int(math.ceil(y.max())) + MARGIN
            left, right = int(math.floor(x.min())) - MARGIN, int(math.ceil(x.max())) + MARGIN
            top, left, bottom, right = max(top, 0), max(left, 0), min(bottom, height), min(right, width)
            if top < bottom and left < right:
                box = (top, bottom, left, right)
        out.append((index, prop["model"], box))
    return out


def run(exe, wine_run, tool, shots):
    content = ov_content(exe)
    map_id, pairs = ov_map_files(exe)
    props = prop_files(content)
    scenes = {}

    def keep(key):
        def play(window, trace_path, _shots):
            base.settle(window, trace_path, f"props scene ({key})")
            trace = read(trace_path)
            opened = MAP_OPEN.search(trace)
            path = os.path.join(os.path.dirname(trace_path), SCENE_SHOT)
            if not check(opened and opened[2] == "1", f"props scene ({key}): the map did not open"):
                return
            image = []

            # The file may exist before the program has written all of it.
            def whole():
                if not (os.path.exists(path) and CAMERA.search(read(trace_path))):
                    return False
                with open(path, "rb") as f:
                    image[:] = [as_rgb(f.read(), "tga")]
                return image[0] is not None

            if not check(wait_for(whole, 10),
                         f"props scene ({key}): no image read from the back buffer, or no camera traced"):
                return
            scenes[key] = (image[0], [float(v) for v in CAMERA.search(read(trace_path)).groups()])
        return play

    options = ["-devmap", str(map_id), "-devsceneshot", SCENE_SHOT]
    for key in ("props", "bare"):
        def prepare(folder, key=key):
            files = list(pairs)
            if key == "bare":
                # The program bloats the copy itself: the prepared cache stream still holds the props.
                files = [(map_id, without_props(pairs[0][1], folder))] + [
                    pair for pair in files[1:] if pair[0] != f"{map_id}.1"]
            return base.import_art(exe, wine_run, tool, folder, files + props)
        base.run_in_copy(exe, wine_run, "loading", prepare,
                         lambda trace: MAP_OPEN.search(trace) is not None, "the loading screen", keep(key), shots, options)
    if not check(set(scenes) == {"props", "bare"}, "props scene: a rendered view is missing"):
        return
    (with_props, camera), (bare, bare_camera) = scenes["props"], scenes["bare"]
    check(camera == bare_camera, f"props scene: the two runs' cameras differ: {camera} {bare_camera}")
    height, width = with_props.shape[:2]
    if not check(bare.shape == with_props.shape and (width, height) == (int(camera[7]), int(camera[8])),
                 f"props scene: images {with_props.shape} {bare.shape}, camera size {camera[7:]}"):
        return
    differ = (with_props.astype(int) != bare.astype(int)).any(axis=2)
    inside = np.zeros_like(differ)
    seen = 0
    for index, model, box in prop_bounds(content, projector(camera), width, height):
        if box is None:
            print(f"props scene: prop {index} ({model}) is out of the view")
            continue
        top, bottom, left, right = box
        inside[top:bottom, left:right] = True
        changed = int(differ[top:bottom, left:right].sum())
        area = (bottom - top) * (right - left)
        print(f"props scene: prop {index} ({model}) bounds rows {top}-{bottom} columns {left}-{right}, "
              f"{changed} of {area} pixels differ")
        # Props of a few pixels may fall between pixel centres; the larger ones must show.
        if area > (2 * MARGIN + SEEN_PIXELS) ** 2:
            seen += 1
            check(changed >= SEEN_PIXELS, f"props scene: prop {index} ({model}) does not show in its bounds")
    outside = int((differ & ~inside).sum())
    print(f"props scene: {int(differ.sum())} pixels differ, {outside} outside every prop's bounds; "
          f"{seen} props large enough to be seen")
    check(seen > 0, "props scene: no prop large enough to be seen in the view")
    check(outside == 0, f"props scene: {outside} pixels differ outside the props' bounds")
