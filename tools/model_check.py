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
                                           light), the clear colour beside it, the shots apart
"""
import copy
import math
import os
import subprocess
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))

from check_util import check, ov_copy, run_writer, summary  # noqa: E402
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
    run = subprocess.run([wine_run, tool, os.path.join(folder, "Ov.dat"), "import"] + pairs, capture_output=True,
                         text=True, timeout=300)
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


def display(wine_run, exe, tool):
    """The turning arm's plate (bone slot 0, still) against model_raster.py's render of it, at
    30 and 60 frames: every texture quarter of its upper half with its lit colour, and the clear
    colour around. The upper half is above the turning arm at every angle."""
    import model_raster
    arm = [(file_id, desc) for name, file_id, _, desc in C.catalogue(ids.Registry()) if name == "turning_arm"]
    file_id, desc = arm[0]
    with tempfile.TemporaryDirectory() as folder:
        M.write(folder)
        model = model_raster.Model(os.path.join(folder, "models", f"{file_id}.mdl"))
    shots = model_shots(wine_run, exe, tool, [(["-devmodel", str(file_id)], 30), (["-devmodel", str(file_id)], 60)])
    if shots is None:
        return summary("model display")
    for name, image in zip(("a", "b"), shots):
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


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "--display":
        return display(*sys.argv[2:])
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
