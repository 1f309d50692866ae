#!/usr/bin/env python3
"""Model archive files (stream 0, container types 2 and 5) of a small catalogue, each beside a
JSON description of its true values before packing.

  models.py --out DIR                 write models/<id>.mdl and models/<id>.json under DIR
  models.py --check [DIR]             re-read every file (framing, each chunk consumed exactly,
                                      values as described); without DIR, two fresh runs first,
                                      which must give the same bytes
  models.py --run LAUNCHER PROGRAM    the catalogue's key times and angles for the C++ decoders

generate.py writes the catalogue into the content output with ids from the model range.
"""
import argparse
import json
import math
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.dirname(HERE))

import ids  # noqa: E402
from check_util import check, summary, windows_path  # noqa: E402
from files import same_trees, write_if_changed  # noqa: E402
from formats import mdlpack as P  # noqa: E402
from formats import mdlread as R  # noqa: E402
from rng import Rng  # noqa: E402

TYPE_MODEL, TYPE_UI_MODEL = 2, 5
TIME_UNITS = 100000  # key times in 1e-5 s


def quantise(value):
    """A float as (integer part, fraction in 1/65535), the packed texture-coordinate form."""
    whole = math.floor(value)
    return whole, round((value - whole) * 65535)


def unit(v):
    length = math.sqrt(sum(c * c for c in v))
    return tuple(c / length for c in v)


# ---- shared pieces ---------------------------------------------------------------------------

def one_texture(reference, name_index):
    stage = {"flags": 1, "source": 0, "value": 0, "op": 2, "name": name_index, "slot": 1}
    return {"flags": 0, "sort": 3, "reference": reference, "kind": 1, "stages": [stage]}


def one_material(name_index, constant_names=("Tint",)):
    return {"flags": 1, "name": name_index, "value": 0,
            "refs": [{"flags": 3, "texture": 0, "slot": 1}],
            "constants": [{"first": 7 + i, "second": 0x3F800000, "name": n} for i, n in enumerate(constant_names)],
            "vectors": [{"first": 1, "second": 2}]}


def geometry_base(textures, materials, meshes, slot_flag=1, reduce=(0.0, 0.0)):
    return {"word4": 0, "value1": 0x11, "value2": 0x22, "word20": 0, "slot_flag": slot_flag, "flags": 0x1000,
            "reduce": list(reduce), "textures": textures, "materials": materials, "meshes": meshes}


def track(rng, keys, spread, head):
    """A bone track with keys at increasing times; gaps and angle jumps of every code length."""
    def times(n):
        t, out = 0, []
        for _ in range(n):
            out.append(t)
            t += rng.choice((0, 1, 63, 64, 8191, 8192, spread, 1 << 20, 1 << 28))
        return out
    angles = [(rng.below(65536), rng.choice((0, 1, 32767, 32768, 65535)), rng.below(65536)) for _ in range(keys)]
    return {"head": head, "pos_times": times(keys), "positions": [(float(i), 0.5, -1.0) for i in range(keys)],
            "rot_times": times(keys + 1), "angles": angles + [(0, 0, 0)],
            "scale_times": times(2), "scales": [(1.0, 1.0, 1.0), (2.0, 2.0, 2.0)]}


def animation_base(tracks, sequences, events=(), sounds=None):
    return {"word4": 0, "model_sig": 0x5EED0001, "vis_sig": 0x5EED0002, "flags": 0x4, "fade": 0.0,
            "value36": 1, "value40": 2, "sizes": [(0, (1.0, 1.0, 1.0)), (2, (0.5, 0.5, 2.0))],
            "bone_value": 0, "tracks": tracks, "events": list(events), "sequences": sequences, "sounds": sounds}


def sequence(seq_id, start, end, first=0, end_event=0):
    return {"id": seq_id, "start": start, "end": end, "first": first, "end_event": end_event, "c": 0xC, "d": 0xD}


# ---- the catalogue ---------------------------------------------------------------------------

def box_mesh():
    """A unit box of 24 vertices (four per face, so each face has its own normal and UVs)."""
    faces = [((1, 0, 0), (0, 1, 0), (0, 0, 1)), ((-1, 0, 0), (0, 0, 1), (0, 1, 0)),
             ((0, 1, 0), (0, 0, 1), (1, 0, 0)), ((0, -1, 0), (1, 0, 0), (0, 0, 1)),
             ((0, 0, 1), (1, 0, 0), (0, 1, 0)), ((0, 0, -1), (0, 1, 0), (1, 0, 0))]
    positions, normals, uvs, indices = [], [], [], []
    for f, (n, a, b) in enumerate(faces):
        base = len(positions)
        for i, (s, t) in enumerate(((-1, -1), (1, -1), (1, 1), (-1, 1))):
            positions.append(tuple(0.5 * (n[k] + s * a[k] + t * b[k]) for k in range(3)))
            normals.append(n)
            # Faces side by side in U: integer parts change every face, so runs of four.
            uvs.append((quantise(f + (s + 1) / 2 * 0.75), quantise((t + 1) / 2 - 1.0)))
        indices += [base, base + 1, base + 2, base, base + 2, base + 3]
    return {"flags": P.MESH_NO_LOD1 | P.MESH_NO_LOD2, "value": 1, "indices": indices, "positions": positions,
            "normals": [P.pack_direction(n) for n in normals], "true_normals": normals, "uvs": [uvs],
            "group_sizes": [24], "bone_counts": [1], "slots": [0], "seams": []}


def strip_mesh():
    """A strip of quads along x over three bones: groups of one, two and one bones."""
    positions, normals, uvs, tangents, indices = [], [], [], [], []
    columns = 6
    for c in range(columns):
        for r in range(2):
            positions.append((float(c), float(r), 0.0))
            normals.append(unit((0.1 * c - 0.25, 0.2, -1.0)))
            tangents.append((1.0, 0.0, 0.0))
            uvs.append((quantise(c / (columns - 1)), quantise(r * 0.5)))
    for c in range(columns - 1):
        a = 2 * c
        indices += [a, a + 2, a + 1, a + 1, a + 2, a + 3]
    return {"flags": 0, "value": 2, "indices": indices, "positions": positions,
            "normals": [P.pack_direction(n) for n in normals], "true_normals": normals,
            "tangents": [P.pack_direction(t) for t in tangents], "uvs": [uvs, [(quantise(-0.25), quantise(3.5))] * 12],
            "group_sizes": [4, 4, 4], "bone_counts": [1, 2, 1], "slots": [0, 0, 1, 2],
            "seams": [(0, 1, 0, 0), (11, 0, 1, 0)]}


def catalogue(registry):
    """(name, file id, container type, description) of every model, in file-id order."""
    models = []
    rng = Rng("models")

    box = {"geometry": geometry_base([one_texture(0x40001, 0)], [one_material(0)], [box_mesh()]),
           "animation": animation_base([track(rng, 3, 5000, [0, 0xFFFFFFFF, 0, 0])],
                                       [sequence(0x100, 0, 100000), sequence(0x200, 100000, 250000)]),
           "strings": {3003: ["BoxSkin"], 3008: ["BoxSolid"]}}
    models.append(("textured_box", registry.file("model"), TYPE_MODEL, box))

    strip_tracks = [track(rng, 5 + i, 20000 * (i + 1), [i, i - 1 if i else 0xFFFFFFFF, 0, i]) for i in range(3)]
    strip_sounds = {"wide": True, "extras": [bytes(range(12))], "records": [
        {"a": 10, "sequence": 0x300, "occurrence": 0, "b": 1, "c": 0, "d": 1, "e": 2, "f": 3},
        {"a": 5, "sequence": 0x300, "occurrence": 1, "b": 1, "c": 0, "d": 1, "e": 2, "f": 3},
        {"a": 0, "sequence": 0xd3bdf2c9, "occurrence": 0, "b": 2, "c": 9, "d": 0, "e": 0, "f": 0}]}
    strip = {"geometry": geometry_base([one_texture(0x40002, 0), one_texture(0x40003, 1)],
                                       [one_material(0, ("Tint", "Wave"))], [strip_mesh()]),
             "animation": animation_base(strip_tracks,
                                         [sequence(0x300, 0, 50000, 0, 2), sequence(0x300, 50000, 90000, 2, 3),
                                          sequence(0x301, 0, 10, 3, 3)],
                                         events=[(0, 1), (25000, 2), (60000, 3)], sounds=strip_sounds),
             "strings": {3003: ["StripSkin", "StripDetail"], 3004: ["Creak"], 3008: ["StripCloth"]}}
    strip["geometry"]["matrix_index"] = 1
    models.append(("skinned_strip", registry.file("model"), TYPE_MODEL, strip))

    ui_box = dict(box, pictures={4003: bytes(range(64)), 4010: bytes(range(64, 160))})
    ui_box["animation"] = dict(box["animation"], sounds={"wide": False, "extras": [], "records": [
        {"a": 1, "sequence": 0x200, "occurrence": 0, "b": 0, "c": 0, "d": 0, "e": 0, "f": 0}]})
    models.append(("picture_box", registry.file("model"), TYPE_UI_MODEL, ui_box))
    return models


# ---- writing ---------------------------------------------------------------------------------

def model_file(file_type, desc):
    chunks = [(3000, P.geometry(desc["geometry"])), (3001, P.animation(desc["animation"]))]
    chunks.append((3002, struct.pack("<II", 2, 1) + bytes(16)))
    for cid, names in sorted(desc["strings"].items()):
        chunks.append((cid, P.string_table(names)))
    for cid, data in sorted(desc.get("pictures", {}).items()):
        chunks.append((cid, data))
    return P.container(file_type, chunks)


def describe(name, file_id, file_type, desc):
    """The JSON description: the values as the model means them, before packing."""
    def mesh(m):
        out = {k: m[k] for k in ("flags", "value", "indices", "positions", "group_sizes", "bone_counts", "slots",
                                 "seams")}
        out["normals"] = m["true_normals"]
        out["uvs"] = [[(u[0] + u[1] / 65535, v[0] + v[1] / 65535) for u, v in s] for s in m["uvs"]]
        return out
    anim = desc["animation"]
    return {"name": name, "id": file_id, "type": file_type,
            "meshes": [mesh(m) for m in desc["geometry"]["meshes"]],
            "tracks": [{k: t[k] for k in ("head", "pos_times", "rot_times", "angles", "scale_times")}
                       for t in anim["tracks"]],
            "sequences": anim["sequences"], "events": anim["events"],
            "sounds": (anim["sounds"] or {}).get("records", []),
            "strings": {str(k): v for k, v in desc["strings"].items()},
            "chunks": sorted([3000, 3001, 3002] + list(desc["strings"]) + list(desc.get("pictures", {})))}


def write(out, registry=None):
    """Writes the catalogue under out/models; returns the (name, id) list."""
    registry = registry or ids.Registry()
    folder = os.path.join(out, "models")
    os.makedirs(folder, exist_ok=True)
    written = []
    for name, file_id, file_type, desc in catalogue(registry):
        data = model_file(file_type, desc)
        text = json.dumps(describe(name, file_id, file_type, desc), sort_keys=True)
        write_if_changed(os.path.join(folder, f"{file_id}.mdl"), data)
        write_if_changed(os.path.join(folder, f"{file_id}.json"), text)
        written.append((name, file_id))
    return written


def build(ctx, out):
    """generate.py's entry: the catalogue with ids from the shared registry, after the tables'."""
    write(out, ctx.registry)


# ---- reading back ----------------------------------------------------------------------------

def listing(folder):
    return sorted(int(n[:-4]) for n in os.listdir(folder) if n.endswith(".mdl"))


def load(folder, file_id):
    with open(os.path.join(folder, f"{file_id}.mdl"), "rb") as f:
        data = f.read()
    with open(os.path.join(folder, f"{file_id}.json"), encoding="utf-8") as f:
        return data, json.load(f)


def close(a, b, tolerance):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b)) and len(a) == len(b)


def check_model(data, desc):
    what = f"model {desc['name']} ({desc['id']})"
    file_type, chunk_list = R.chunks(data)
    check(file_type == desc["type"], f"{what}: type {file_type}")
    by_id = dict(chunk_list)
    check(sorted(by_id) == desc["chunks"] and len(by_id) == len(chunk_list), f"{what}: chunk ids")
    geo, anim = R.geometry(by_id[3000]), R.animation(by_id[3001])
    for cid, names in desc["strings"].items():
        check(R.string_table(by_id[int(cid)], True, cid) == names, f"{what}: string table {cid}")
    check(len(geo["meshes"]) == len(desc["meshes"]), f"{what}: mesh count")
    for i, (got, want) in enumerate(zip(geo["meshes"], desc["meshes"])):
        for key in ("flags", "value", "indices", "group_sizes", "bone_counts", "slots"):
            if key == "flags":
                ok = got[key] & ~(P.MESH_TANGENTS | P.MESH_BINORMALS) == want[key]
            elif key == "value":
                ok = got[key] == want[key]
            else:
                ok = list(got[key]) == list(want[key])
            check(ok, f"{what}: mesh {i} {key}")
        check([list(s) for s in got["seams"]] == want["seams"], f"{what}: mesh {i} seams")
        check(all(close(g, w, 1e-6) for g, w in zip(got["positions"], want["positions"])), f"{what}: positions")
        normals = [P.unpack_direction(w) for w in got["normals"]]
        check(all(close(g, w, 2e-3) for g, w in zip(normals, want["normals"])), f"{what}: mesh {i} normals")
        uvs = [[(u[0] + u[1] / 65535, v[0] + v[1] / 65535) for u, v in s] for s in got["uvs"]]
        check(len(uvs) == len(want["uvs"]) and all(close(g, w, 1e-9) for gs, ws in zip(uvs, want["uvs"])
                                                   for g, w in zip(gs, ws)), f"{what}: mesh {i} uvs")
        check(sum(got["group_sizes"]) == len(got["positions"]), f"{what}: groups cover the vertices")
        check(sum(got["bone_counts"]) == len(got["slots"]) and all(1 <= b <= 4 for b in got["bone_counts"]),
              f"{what}: slot list")
    check(len(anim["tracks"]) == len(desc["tracks"]), f"{what}: track count")
    for i, (got, want) in enumerate(zip(anim["tracks"], desc["tracks"])):
        for key in ("head", "pos_times", "rot_times", "scale_times"):
            check(list(got[key]) == want[key], f"{what}: track {i} {key}")
        check([list(a) for a in got["angles"]] == want["angles"], f"{what}: track {i} angles")
    seqs = [[s["id"], s["start"], s["end"], s["first"], s["end_event"], s["c"], s["d"]] for s in desc["sequences"]]
    check([list(s) for s in anim["sequences"]] == seqs, f"{what}: sequences")
    check([list(e) for e in anim["events"]] == desc["events"], f"{what}: events")
    sounds = [[s[k] for k in ("a", "sequence", "occurrence", "b", "c", "d", "e", "f")] for s in desc["sounds"]]
    check([list(s) for s in anim.get("sounds", [])] == sounds, f"{what}: sounds")


def check_folder(folder):
    file_ids = listing(folder)
    check(len(file_ids) >= 3, "the catalogue has its models")
    for file_id in file_ids:
        data, desc = load(folder, file_id)
        try:
            check_model(data, desc)
        except ValueError as e:
            check(False, f"model {file_id}: {e}")
    return len(file_ids)


# ---- cases for the C++ decoders ---------------------------------------------------------------

def write_cases(folder, path):
    """model <file>; then per track: track P R S, times/angles lines in the file's order."""
    lines = []
    for file_id in listing(folder):
        _, desc = load(folder, file_id)
        lines.append(f"model {windows_path(os.path.join(folder, f'{file_id}.mdl'))} {len(desc['tracks'])}")
        for t in desc["tracks"]:
            lines.append(f"track {len(t['pos_times'])} {len(t['rot_times'])} {len(t['scale_times'])}")
            lines.append(" ".join(["times"] + [str(v) for v in t["pos_times"]]))
            lines.append(" ".join(["times"] + [str(v) for v in t["rot_times"]]))
            lines.append(" ".join(["angles"] + [str(c) for a in t["angles"] for c in a]))
            lines.append(" ".join(["times"] + [str(v) for v in t["scale_times"]]))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return len(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out")
    parser.add_argument("--check", nargs="?", const="", metavar="DIR")
    parser.add_argument("--run", nargs="+", metavar="COMMAND")
    args = parser.parse_args()
    if args.out:
        for name, file_id in write(args.out):
            print(f"{file_id} {name}")
    if args.check is not None:
        with tempfile.TemporaryDirectory() as tmp:
            out = args.check
            if not out:
                out, again = os.path.join(tmp, "a"), os.path.join(tmp, "b")
                write(out)
                write(again)
                check(same_trees(os.path.join(out, "models"), os.path.join(again, "models")),
                      "two runs give the same bytes")
            print(f"{check_folder(os.path.join(out, 'models'))} model files read back")
        return summary("model files")
    if args.run:
        with tempfile.TemporaryDirectory() as tmp:
            write(tmp)
            path = os.path.join(tmp, "cases.txt")
            print(f"{write_cases(os.path.join(tmp, 'models'), path)} case lines")
            env = dict(os.environ, OV_MODEL_CASES=windows_path(path))
            return subprocess.run(args.run + ["--gtest_filter=MdlCatalogue.*", "--gtest_brief=1"],
                                  env=env).returncode
    return 0


if __name__ == "__main__":
    sys.exit(main())
