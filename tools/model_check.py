#!/usr/bin/python3
"""The geometry expansion of the generator's models, checked against what the generator meant:
every catalogue model's geometry chunk is expanded by the test program and read back here. Head
counts, positions, directions (within 0.02 rad of the true vectors), texture coordinates (within
1/65535), matrix indices per group, the seamed sphere's reduced levels (with mesh_check.py's
checks), and the cloth records: renumbering, weights, constraints, and the attachments of the
reduced cloth against the nearest simulation triangle found by brute force in numpy. The
catalogue's damage for the expansion must expand or fail as its table says.

  model_check.py --run LAUNCHER TEST_EXE
  model_check.py --fuzz FUZZER ARGS...     fuzz the expansions from the catalogue's geometry and
                                           animation chunks
  model_check.py --display WINE_RUN OV_EXE ARCHIVE_TOOL
                                           a copy of Ov.exe with the catalogue in its archive shows
                                           the turning arm (-devmodel) at 30 and 60 frames: its
                                           still plate against model_raster.py's render (texture,
                                           light), the clear colour beside it, the shots apart;
                                           the textured box, which its animation moves up and
                                           scales, inside the window after 90 frames
  model_check.py --framing LAUNCHER TEST_EXE CONTENT
                                           the pre-game character's framing of generated bodies
                                           (heights at the lowest and highest body value) against
                                           the bounds of the composite's part files, posed

The bounds of a player composite: the word's part files (tools/composite_check.py's search and
pieces), each part's vertices that lie on one bone, grouped by part and bone; a group's sphere is
its box's centre and its farthest vertex, posed by the skeleton file's bones at time 0 and scaled
by the body value's scale (the character data's height rule). Welded seam vertices lie where parts
join, inside the body; a part the program leaves out for its visibility groups (the gloves) counts
here, inside the height but widening the box. The framing pair is the spheres' height at body
values -8 and 7.
"""
import copy
import json
import math
import os
import subprocess
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))

from check_util import archive_import, check, exchange, ov_copy, run_writer, summary  # noqa: E402
import ids  # noqa: E402
import mesh_check  # noqa: E402
import model_catalogue as C  # noqa: E402
import models as M  # noqa: E402
from formats import mdlbloated as B  # noqa: E402
from formats import mdlread as R  # noqa: E402

DIRECTION_RADIANS = 0.02
UV_TOLERANCE = 1 / 65535
COUNT_KEYS = ("lights", "streaks", "points", None, "cloud_bytes", "clouds", "emitters", "obstacles", "meshes", "vis",
              "collision", "odd", "light_anims", "lightning")


def angle(a, b):
    a, b = np.array(a, dtype=np.float64), np.array(b, dtype=np.float64)
    cos = np.dot(a, b) / (np.linalg.norm(a) * np.linalg.norm(b))
    return math.acos(max(-1.0, min(1.0, cos)))


def f32(values):
    return [tuple(float(np.float32(x)) for x in v) for v in values]


def check_directions(what, got, want):
    if not check(len(got) == len(want), f"{what}: count"):
        return
    worst = max((angle(g, w) for g, w in zip(got, want)), default=0)
    check(worst <= DIRECTION_RADIANS, f"{what}: {worst:.4f} rad from the true vectors")


def check_mesh(what, got, want, matrix_flag):
    n = len(want["positions"])
    check(got["lods"][0] == len(want["indices"]) and got["indices"] == want["indices"], f"{what}: indices")
    check(got["positions"] == f32(want["positions"]), f"{what}: positions")
    check_directions(f"{what} normals", got["normals"], want["normals"])
    check_directions(f"{what} tangents", got.get("tangents", []), want["tangents"])
    check_directions(f"{what} binormals", got.get("binormals", []), want["binormals"])
    check(len(got["uvs"]) == len(want["uvs"]), f"{what}: texture sets")
    for s, (gs, ws) in enumerate(zip(got["uvs"], want["uvs"])):
        check(all(abs(g[k] - w[k]) <= UV_TOLERANCE for g, w in zip(gs, ws) for k in (0, 1)), f"{what}: uv set {s}")
    groups = want["group_sizes"]
    has_matrix = matrix_flag or len(groups) > 1
    check(("matrix" in got) == has_matrix, f"{what}: matrix index present is {'matrix' in got}")
    if has_matrix:
        check(got["matrix"] == [g for g, size in enumerate(groups) for _ in range(size)][:n], f"{what}: matrix indices")
    check(got["bone_counts"] == want["bone_counts"] and got["slots"] == want["slots"], f"{what}: groups and slots")
    check([list(s) for s in got["seams"]] == want["seams"], f"{what}: seams")
    check(got["mark"] == (1 if want["flags"] & 0x20 else 0), f"{what}: mark")


def check_levels(what, got, want):
    """Both reduced lists of a mesh with reduction errors: shorter than 0.9 x I and sound."""
    indices = want["indices"]
    positions = np.array(want["positions"], dtype=np.float32)
    point_of, _ = mesh_check.weld(positions)
    locked = sorted({s[0] for s in want["seams"]})
    # mesh_check skips the edges of a fin's apex; a point no vertex has stands in for it.
    apex = len(point_of)
    print(f"{what}: levels of {len(indices)}, {len(got['lod1'])} and {len(got['lod2'])} indices")
    for level, out in (("first", got["lod1"]), ("second", got["lod2"])):
        check(len(out) < 0.9 * len(indices), f"{what}: {level} level has {len(out)} of {len(indices)} indices")
        mesh_check.check_reduced(f"{what} {level} level", indices, out, len(positions), locked, point_of + [-1], apex)


def nearest_triangles(p, positions, sim_indices):
    """(distance, weights) of p for every simulation triangle, in float64."""
    tri = np.array(sim_indices, dtype=np.int64).reshape(-1, 3)
    a, b, c = (positions[tri[:, k]] for k in range(3))

    def area(x, y, z):
        return np.linalg.norm(np.cross(y - x, z - x), axis=1) / 2
    wa, wb, wc = area(p, b, c), area(p, c, a), area(p, a, b)
    s = wa + wb + wc
    w = np.stack([wa / s, wb / s, wc / s], axis=1)
    q = w[:, :1] * a + w[:, 1:2] * b + w[:, 2:] * c
    return np.linalg.norm(p - q, axis=1), w, tri


def check_cloth(what, got, want):
    n, pinned = len(want["positions"]), want["pinned"]
    full = n == pinned
    check(bool(got["flags"] & 0x2) == full and got["flags"] & ~0x2 == want["flags"] & ~0x2,
          f"{what}: flags {got['flags']:#x}")
    check(got["pinned"] == pinned and len(got["positions"]) == n, f"{what}: counts")
    # With bindings for every vertex the catalogue's binding of vertex v is v: the old numbers.
    old = got["bindings"] if want["flags"] & 0x40 else list(range(n))
    check(sorted(old) == list(range(n)) and old[:pinned] == list(range(pinned)), f"{what}: renumbering")
    check(got["positions"] == [f32(want["positions"])[o] for o in old], f"{what}: positions move with the numbers")
    check(got["uvs"] == [[tuple(float(np.float32(x)) for x in uv) for uv in want["uvs"][o]] for o in old],
          f"{what}: texture coordinates move with the numbers")
    check([old[i] for i in got["indices"]] == want["indices"], f"{what}: full mesh renumbered")
    # New numbers follow first appearance: the simulation mesh, then the full mesh.
    order = list(range(pinned))
    for i in got["sim_indices"] + got["indices"]:
        if i not in order:
            order.append(i)
    check(order == list(range(len(order))), f"{what}: numbers in order of first appearance")
    weights = {v: w / 255 for v, w in want["weights"]}
    want_weights = [float(np.float32(weights.get(o, 0.0))) for o in old[pinned:]] if want["weights"] else []
    check(got["weights"] == want_weights, f"{what}: weights")
    positions = np.array(got["positions"], dtype=np.float64)
    for key in ("full_constraints", "sim_constraints"):
        for a, b, length in got[key]:
            check(max(a, b) >= pinned, f"{what}: {key} between pinned vertices {a} and {b}")
            check(abs(length - np.linalg.norm(positions[a] - positions[b])) <= 1e-5 * max(1, length),
                  f"{what}: {key} length of ({a}, {b})")
    edges = {tuple(sorted((t[k], t[(k + 1) % 3]))) for t in zip(*[iter(got["indices"])] * 3) for k in range(3)}
    pairs = {tuple(sorted(c[:2])) for c in got["full_constraints"]}
    check({e for e in edges if e[1] >= pinned} <= pairs, f"{what}: a mesh edge without its constraint")
    if full:
        check(got["sim_vertices"] == 0 and not got["sim_indices"] and not got["attached"], f"{what}: simulation data")
        return False
    sim = got["sim_indices"]
    check(got["sim_vertices"] == max(sim) + 1, f"{what}: simulation vertex count")
    check(len(got["attached"]) == n - got["sim_vertices"], f"{what}: attached count")
    for k, (weights3, triangle) in enumerate(got["attached"]):
        v = got["sim_vertices"] + k
        distances, w, tri = nearest_triangles(positions[v], positions, sim)
        best = float(distances.min())
        tied = [t for t in range(len(tri)) if distances[t] <= best + 1e-5]
        ours = [t for t in range(len(tri)) if tuple(tri[t]) == tuple(triangle)]
        if not check(ours and ours[0] in tied, f"{what}: vertex {v} attached to {triangle}, nearest {tri[tied[0]]}"):
            continue
        if len(tied) == 1:
            check(ours[0] == tied[0], f"{what}: vertex {v} on another triangle")
        check(np.allclose(w[ours[0]], weights3, atol=1e-5), f"{what}: vertex {v} weights {weights3}, numpy {w[ours[0]]}")
    return True


def damaged_models():
    """(file name, bytes, expands) of the catalogue's damage for the expansion."""
    by_name = {name: (file_type, desc) for name, _, file_type, desc in C.catalogue(ids.Registry())}
    out = []
    for mode, (name, damage, expands) in sorted(C.DAMAGE_EXPAND.items()):
        file_type, desc = by_name[name]
        desc = copy.deepcopy(desc)
        damage(desc)
        out.append((f"damaged_{mode}.dmg", M.model_file(file_type, desc), expands))
    return out


def check_catalogue(folder, results):
    reduced_cloths = 0
    for file_id in M.listing(folder):
        data, desc = M.load(folder, file_id)
        chunks = dict(R.chunks(data)[1])
        name = f"{file_id}.mdl"
        if 3000 not in chunks:
            continue
        what = f"model {desc['name']}"
        if not check(results.get(name) == "1", f"{what}: expansion failed"):
            continue
        with open(os.path.join(folder, name + ".4000"), "rb") as f:
            bloated = f.read()
        packed = R.geometry(chunks[3000])
        try:
            geo = B.geometry(bloated)
        except ValueError as e:
            check(False, f"{what}: 4000 unreadable: {e}")
            continue
        header = geo["header"]
        check(bloated[:48] == chunks[3000][:48], f"{what}: header copied")
        for key, got in zip(COUNT_KEYS, header[16:]):
            if key:
                check(got == packed["counts"].get(key, 0), f"{what}: head count {key} is {got}")
        for i, (got, want) in enumerate(zip(geo["meshes"], desc["meshes"])):
            check_mesh(f"{what} mesh {i}", got, want, header[2] & 1)
            reduce = [x for x in header[14:16]]
            if reduce != [0.0, 0.0] and not want["flags"] & 6:
                check_levels(f"{what} mesh {i}", got, want)
            else:
                check(got["lods"][1:] == (got["lods"][0],) * 2, f"{what} mesh {i}: levels without reduction")
        for i, (got, want) in enumerate(zip(geo.get("cloths", []), desc.get("cloths", []))):
            reduced_cloths += check_cloth(f"{what} cloth {i}", got, want)
    check(reduced_cloths >= 1, "no reduced cloth in the catalogue")


# Per channel, between the program's shot and the independent render at the samples: room for
# filtering and rounding, far less than what black or untextured output is away.
COLOUR_TOLERANCE = 12
# Samples lie this many pixels inside a region of one expected colour: past the half texel
# (about 12 pixels) where the program's filtering blends neighbouring texels.
FLAT = 16


def catalogue_copy(wine_run, exe, tool, folder):
    """The catalogue written into folder/models and imported into the archive of a copy of
    Ov.exe in the folder; the copy's path, None on a failure."""
    M.write(folder)
    models = os.path.join(folder, "models")
    pairs = [x for i, path in M.archive_files(models) for x in (str(i), path)]
    copy = ov_copy(exe, folder)
    run = archive_import(wine_run, tool, os.path.join(folder, "Ov.dat"), pairs)
    return copy if check(run.returncode == 0, f"importing the catalogue: {run.stderr[-400:]}") else None


def model_shots(wine_run, exe, tool, runs):
    """The catalogue imported into the archive of a copy of Ov.exe in a fresh folder, and one
    -devshot image (RGB array) per run of the copy with (options, frames); None on a failure."""
    from first_frame_check import as_rgb
    with tempfile.TemporaryDirectory() as folder:
        copy = catalogue_copy(wine_run, exe, tool, folder)
        if copy is None:
            return None
        shots = []
        for n, (options, frames) in enumerate(runs):
            shot = f"shot{n}.tga"
            code = subprocess.run([wine_run, copy, "-nosound", "-windowed", "-devnodownload"] + options +
                                  ["-devquitframes", str(frames), "-devshot", shot], cwd=folder, timeout=180,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
            check(code == 0, f"{' '.join(options)}, {frames} frames: exit code {code}")
            path = os.path.join(folder, shot)
            if not check(os.path.exists(path), f"no shot after {frames} frames"):
                return None
            with open(path, "rb") as f:
                shots.append(as_rgb(f.read(), "tga"))
    return shots


def samples(expected, covered, top_limit):
    """Pixels of the expected image at least FLAT pixels inside a region of one colour, above the
    row top_limit; on the model and off it."""
    from scipy import ndimage
    key = (expected[:, :, 0] * 65536 + expected[:, :, 1] * 256 + expected[:, :, 2]).astype(np.int64)
    size = 2 * FLAT + 1
    same = ndimage.maximum_filter(key, size, mode="nearest") == ndimage.minimum_filter(key, size, mode="nearest")
    same[int(top_limit):] = False
    return same & covered, same & ~covered


# Pixels along the window's edges that the framing keeps clear of the model.
EDGE = 4


def display(wine_run, exe, tool):
    """The turning arm's plate (bone slot 0, still) against model_raster.py's render of it, at
    30 and 60 frames: every texture quarter of its upper half with its lit colour, and the clear
    colour around. The upper half is above the turning arm at every angle. The textured box
    moved and grown by its animation beyond its size record: framed, off the window's edges."""
    import model_raster
    found = {name: file_id for name, file_id, _, _ in C.catalogue(ids.Registry())}
    file_id, box_id = found["turning_arm"], found["textured_box"]
    with tempfile.TemporaryDirectory() as folder:
        M.write(folder)
        model = model_raster.Model(os.path.join(folder, "models", f"{file_id}.mdl"))
    shots = model_shots(wine_run, exe, tool, [(["-devmodel", str(file_id)], 30), (["-devmodel", str(file_id)], 60),
                                              (["-devmodel", str(box_id)], 90)])
    if shots is None:
        return summary("model display")
    box = np.abs(shots[2].astype(np.int32) - np.array(model_raster.CLEAR)).max(axis=2) > COLOUR_TOLERANCE
    edges = box.copy()
    edges[EDGE:-EDGE, EDGE:-EDGE] = False
    print(f"box: {int(box.sum())} pixels off the clear colour, {int(edges.sum())} of them at the edges")
    check(box.sum() > 1000, "the box is not on the screen")
    check(not edges.any(), "the box reaches the window's edges")
    for name, image in zip(("a", "b"), shots[:2]):
        h, w = image.shape[:2]
        expected, covered = model_raster.render(model, {0}, w, h)
        # The arm's highest point when nearest the camera: the samples stay above it.
        _, arm_top, _ = model_raster.project([(0.0, -2.0, -0.5)], model.size, w, h)
        on, off = samples(expected.round(), covered, arm_top[0] - 2)
        diff = np.abs(image.astype(np.int32) - expected.round().astype(np.int32)).max(axis=2)
        colours = {tuple(c) for c in expected.round()[on].astype(int)}
        print(f"shot {name}: {w} x {h}, {int(on.sum())} samples on the plate in {len(colours)} colours "
              f"{sorted(colours)}, {int(off.sum())} off it; worst {int(diff[on].max(initial=0))} on, "
              f"{int(diff[off].max(initial=0))} off")
        check(len(colours) == 2 and on.sum() > 100, f"shot {name}: too few samples on the plate")
        check(diff[on].max(initial=0) <= COLOUR_TOLERANCE, f"shot {name}: the plate's colours differ from the render")
        check(diff[off].max(initial=0) <= COLOUR_TOLERANCE, f"shot {name}: off the clear colour beside the model")
    changed = int(np.any(shots[0] != shots[1], axis=2).sum())
    print(f"{changed} pixels differ between the shots")
    check(changed > 0, "the arm did not move between the shots")
    return summary("model display")


# ---- the pre-game character's bounds ------------------------------------------------------------

BASE_SCALES = [1.0, 1.05, 1.0, 0.95, 1.03, 1.05, 1.05, 1.0, 1.03, 1.0, 1.0]
HEIGHT_RANGE, SEX_SHRINK = 0.08, 0.06
BODY_LOWEST, BODY_HIGHEST = -8, 7
FRAMING_TOLERANCE = 0.01


def word_fields(word):
    """(race, sex, profession, body value) of an appearance word."""
    body = word >> 1 & 0xF
    return word >> 30, word & 1, word >> 20 & 0xF, body - 16 if body & 8 else body


def with_body(word, body):
    return word & ~0x1E | (body & 0xF) << 1


def body_scale(profession, sex, body):
    low, high = BASE_SCALES[profession] - HEIGHT_RANGE, BASE_SCALES[profession] + HEIGHT_RANGE
    if sex:
        low, high = low - SEX_SHRINK, high - SEX_SHRINK
    return low + (body + 8) * (high - low) / 15


def description(content, file_id):
    with open(os.path.join(content, "models", f"{file_id}.json"), encoding="utf-8") as f:
        return json.load(f)


def bone_poses(tracks, t=0):
    """Each bone's matrix at time t: its parent's (the head's fourth word, counted from 1), its
    pose, its pivot undone."""
    import model_anim_check as A
    poses = []
    for track in tracks:
        # The descriptions leave out the values of empty key lists.
        bone = A.Bone({"positions": [], "angles": [], "scales": [], **track})
        parent = track["head"][3]
        poses.append((poses[parent - 1] if parent else np.identity(4)) @ bone.single(t) @ A.translate(-bone.pivot))
    return poses


def head_point(scale):
    """The generated body's head point (key 0x9A20: its offset from the head bone's pivot) posed
    and scaled: where the portraits and the dolls aim. The head's bend is the same in every pose."""
    import model_anim_check as A
    tracks = dict(C.composite_models())["composite_body"]["animation"]["tracks"]
    pose = bone_poses(tracks)[C.COMPOSITE_HEAD]
    pivot = A.Bone({"positions": [], "angles": [], "scales": [], **tracks[C.COMPOSITE_HEAD]}).pivot
    return scale * (pose @ np.array([*(pivot + C.COMPOSITE_HEAD_POINT), 1.0]))[:3]


def body_spheres(content, word):
    """(centres, radii) of the word's composite model, unscaled and posed; None when the word is
    refused."""
    import composite_check
    import composites
    with open(os.path.join(content, "composites", f"{composites.FILE_ID}.bin"), "rb") as f:
        parsed = composites.parse(f.read())
    race, sex, profession, _ = word_fields(word)
    built = composite_check.pieces(parsed, race, sex, profession)
    if not built:
        return None
    (r, s, p), _, parts = built
    skeleton = composites.get_list(parsed, composite_check.SKELETON, r, p)[0]
    poses = bone_poses(description(content, composite_check.geometry(parsed[2][skeleton], s))["tracks"])
    centres, radii = [], []
    for part in sorted(set(parts)):
        groups = {}
        for mesh in description(content, part)["meshes"]:
            seams = {seam[0] for seam in mesh["seams"]}
            first_vertex, first_slot = 0, 0
            for size, count in zip(mesh["group_sizes"], mesh["bone_counts"]):
                bones = mesh["slots"][first_slot:first_slot + count]
                for v in range(first_vertex, first_vertex + size):
                    if count == 1 and v not in seams:
                        groups.setdefault(bones[0], []).append(mesh["positions"][v])
                first_vertex, first_slot = first_vertex + size, first_slot + count
        for bone, points in groups.items():
            points = np.array(points, dtype=np.float64)
            centre = (points.min(axis=0) + points.max(axis=0)) / 2
            centres.append((poses[bone] @ np.append(centre, 1.0))[:3])
            radii.append(float(np.linalg.norm(points - centre, axis=1).max()))
    return np.array(centres), np.array(radii)


def body_height(spheres, scale):
    centres, radii = spheres
    return scale * float((centres[:, 2] + radii).max() - (centres[:, 2] - radii).min())


def body_framing(content, word):
    """The framing pair (heights at body values -8 and 7) of the word's body, or None."""
    spheres = body_spheres(content, word)
    if spheres is None:
        return None
    _, sex, profession, _ = word_fields(word)
    return tuple(body_height(spheres, body_scale(profession, sex, b)) for b in (BODY_LOWEST, BODY_HIGHEST))


def body_box(content, word, position, forward):
    """The world box (low, high corners) of the word's body placed at `position` facing the
    horizontal `forward` (the model's +y), scaled by its body value; None when refused."""
    spheres = body_spheres(content, word)
    if spheres is None:
        return None
    centres, radii = spheres
    _, sex, profession, body = word_fields(word)
    scale = body_scale(profession, sex, body)
    fx, fy = forward[0], forward[1]
    turn = np.array([[fy, fx, 0.0], [-fx, fy, 0.0], [0.0, 0.0, 1.0]])
    placed = np.asarray(position, float) + scale * centres @ turn.T
    reach = scale * radii[:, None]
    return (placed - reach).min(axis=0), (placed + reach).max(axis=0)


def framing_words(content):
    """Words of every race, sex and profession the composites build as themselves, at body
    values -8, 0 and 7."""
    import composite_check
    import composites
    with open(os.path.join(content, "composites", f"{composites.FILE_ID}.bin"), "rb") as f:
        parsed = composites.parse(f.read())
    words = []
    for race in range(composite_check.RACES):
        for sex in range(composite_check.SEXES):
            for profession in range(composite_check.PROFESSIONS):
                if composite_check.search(parsed, race, sex, profession) == (race, sex, profession):
                    base = race << 30 | profession << 20 | sex
                    words += [with_body(base, b) for b in (BODY_LOWEST, 0, BODY_HIGHEST)]
    return words


def framing(launcher, exe, content):
    words = framing_words(content)
    results = exchange(launcher, exe, "UiChModelFixture.DISABLED_WriteFraming", "OV_CHMODEL_DIR", "framing",
                       [str(w) for w in words])
    if results is None:
        return summary("character framing")
    check(len(results) == len(words), f"{len(results)} results for {len(words)} words")
    worst = 0.0
    for word, line in zip(words, results):
        got = [float(v) for v in line.split()]
        want = body_framing(content, word)
        if not check(want is not None and len(got) == 2, f"word {word:#x}: framing {got}, model {want}"):
            continue
        error = max(abs(g - w) / w for g, w in zip(got, want))
        worst = max(worst, error)
        check(error <= FRAMING_TOLERANCE, f"word {word:#x}: framing {got}, bounds give {want}")
    print(f"character framing: {len(words)} words, worst {100 * worst:.3f} % from the bounds")
    return summary("character framing")


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "--display":
        return display(*sys.argv[2:])
    if len(sys.argv) == 5 and sys.argv[1] == "--framing":
        return framing(*sys.argv[2:])
    if len(sys.argv) >= 3 and sys.argv[1] == "--fuzz":
        with tempfile.TemporaryDirectory() as corpus:
            seeds = [(f"{n}", d) for n, (_, _, _, d) in enumerate(C.catalogue(ids.Registry()))]
            count = 0
            for name, data, _ in damaged_models() + [(f"{n}.mdl", M.model_file(t, d), True)
                                                     for n, (_, _, t, d) in enumerate(C.catalogue(ids.Registry()))]:
                for cid, chunk in R.chunks(data)[1]:
                    if cid in (3000, 3001):
                        with open(os.path.join(corpus, f"{name}.{cid}"), "wb") as f:
                            f.write(chunk)
                        count += 1
            del seeds
            print(f"{count} seed chunks")
            return subprocess.run(sys.argv[2:] + [corpus]).returncode
    if len(sys.argv) not in (3, 4) or sys.argv[1] != "--run":
        print(__doc__)
        return 2
    launcher, exe = (sys.argv[2], sys.argv[3]) if len(sys.argv) == 4 else ("", sys.argv[2])
    with tempfile.TemporaryDirectory() as tmp:
        M.write(tmp)
        folder = os.path.join(tmp, "models")
        names = [f"{i}.mdl" for i in M.listing(folder)]
        damaged = damaged_models()
        for name, data, _ in damaged:
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        with open(os.path.join(folder, "expand.txt"), "w") as f:
            f.write("\n".join(names + [d[0] for d in damaged]) + "\n")
        if not check(run_writer(launcher, exe, "MdlExpandForCheck.*", "OV_MODEL_DIR", folder),
                     "the test program failed"):
            return summary("model expansion")
        with open(os.path.join(folder, "expand_out.txt")) as f:
            results = dict(line.split() for line in f if line.strip())
        check(len(results) == len(names) + len(damaged), f"{len(results)} results")
        check_catalogue(folder, results)
        for name, _, expands in damaged:
            check(results.get(name) == ("1" if expands else "0"), f"{name}: expanded is {results.get(name)}")
        print(f"{len(names)} catalogue models and {len(damaged)} damaged ones expanded")
    return summary("model expansion")


if __name__ == "__main__":
    sys.exit(main())
