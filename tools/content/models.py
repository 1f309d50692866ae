#!/usr/bin/env python3
"""Model archive files (stream 0, container types 2 and 5) of a small catalogue, each beside a
JSON description of its true values before packing.

  models.py --out DIR                 write models/<id>.mdl and models/<id>.json under DIR
  models.py --check [DIR]             re-read every file (framing, each chunk consumed exactly,
                                      values as described); without DIR, two fresh runs first,
                                      which must give the same bytes
  models.py --run LAUNCHER PROGRAM    the catalogue's key times and angles for the C++ decoders
  models.py --damage MODEL MODE FILE  a catalogue model with damage for mutation tests (MODE list)
  models.py --bloat LAUNCHER PROGRAM  the catalogue packed into an archive (tools/archive.py pack),
                                      bloated there by the test program, and its streams checked
                                      against the descriptions (rotations against scipy)
  models.py --load LAUNCHER PROGRAM   the same archive loaded by the test program (bloated on first
                                      load), its record dump against model_expect.py, then the
                                      mutation run over the bloated streams

generate.py writes the catalogue into the content output with ids from the model range.

Section meanings beyond their framing (the same table stands in the C++ format header):
  geometry 0x40    light animations {word, light number, a, b, c, d} and their keys
  geometry 0x100   visibility groups: records of k (kind, index) items
  anim 0x20        texture animations          anim 0x40    colour-with-alpha tracks
  anim 0x400       scalar tracks               anim 0x800   framed tracks, kept with no reader
  anim 0x1000      four-float tracks           anim 0x2000  byte tracks
  anim 0x8000      triggers                    (a track record's first word is its key)
  string tables    4005 texture names, 4006 sound names, 4013 compiled-material names,
                   4014 names of spawned models
The bone count of each mesh group is 1-4; a mesh's extra bytes are the slot list of those bones.
"""
import argparse
import bisect
import copy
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

import archive  # noqa: E402
import ids  # noqa: E402
from check_util import check, run_writer, summary, windows_path  # noqa: E402
from files import same_trees, write_if_changed  # noqa: E402
from formats import mdlbloated as B  # noqa: E402
from formats import mdlpack as P  # noqa: E402
from formats import mdlread as R  # noqa: E402
import model_catalogue as C  # noqa: E402
import model_expect  # noqa: E402
from model_catalogue import catalogue  # noqa: E402
from rng import Rng  # noqa: E402


# ---- the agent view's sound keys --------------------------------------------------------------

# The keys under which a model names the agent view's sounds: a pair per hit variant bit (tried
# before the common key), six impact and damage keys and 240 action keys, all distinct.
SOUND_KEY_COMMON = 0x371374D6
SOUND_VARIANT_BITS, SOUND_IMPACT_KEYS, SOUND_ACTION_KEYS = 10, 6, 240


def sound_key_tables():
    rng = Rng("agent sound keys")
    seen = {SOUND_KEY_COMMON}

    def key():
        while True:
            k = 0x30000000 + rng.below(0x10000000)
            if k not in seen:
                seen.add(k)
                return k
    return {"variants": [[key(), key()] for _ in range(SOUND_VARIANT_BITS)],
            "impact": [key() for _ in range(SOUND_IMPACT_KEYS)],
            "actions": [key() for _ in range(SOUND_ACTION_KEYS)]}


# ---- writing ---------------------------------------------------------------------------------

def model_file(file_type, desc):
    chunks = dict(desc.get("raw", {}))
    if "geometry" in desc:
        chunks[3000] = P.geometry(desc["geometry"])
    if "animation" in desc:
        chunks[3001] = P.animation(desc["animation"])
    for cid, names in desc.get("strings", {}).items():
        chunks[cid] = P.string_table(names)
    return P.container(file_type, sorted(chunks.items()))


def describe(name, file_id, file_type, desc, chunk_ids):
    """The JSON description: the values as the model means them, before packing."""
    def mesh(m):
        out = {k: m[k] for k in ("flags", "value", "indices", "positions", "group_sizes", "bone_counts", "slots",
                                 "seams")}
        out["normals"] = m["true_normals"]
        out["tangents"] = m.get("true_tangents", [])
        out["binormals"] = m.get("true_binormals", [])
        out["uvs"] = [[(u[0] + u[1] / 65535, v[0] + v[1] / 65535) for u, v in s] for s in m["uvs"]]
        return out
    anim = desc.get("animation") or {"tracks": [], "sequences": [], "events": [], "sounds": None}
    out = {"name": name, "id": file_id, "type": file_type,
           "meshes": [mesh(m) for m in desc.get("geometry", {"meshes": []})["meshes"]],
           "tracks": [{k: t[k] for k in ("head", "pos_times", "rot_times", "angles", "scale_times")}
                      for t in anim["tracks"]],
           "sequences": anim["sequences"], "events": anim["events"],
           "sounds": (anim["sounds"] or {}).get("records", []),
           "sizes": [[kind, list(v)] for kind, v in anim.get("sizes", [])],
           "strings": {str(k): v for k, v in desc.get("strings", {}).items()}, "chunks": chunk_ids}
    out.update(desc.get("truth", {}))
    return out


def file_extension(data):
    """The extension of a file the catalogue's models name: compiled material, MP3 sound or skin."""
    if data[:4] == b"QMAT":
        return "qmat"
    if data[:3] == b"ID3" or data[:2] in (b"\xff\xfb", b"\xff\xf3"):
        return "mp3"
    return "tga"


def write(out, registry=None, descs=None):
    """Writes the catalogue under out/models; returns the (name, id) list. `descs` collects
    (file id, type, description) by name."""
    registry = registry or ids.Registry()
    folder = os.path.join(out, "models")
    os.makedirs(folder, exist_ok=True)
    written = []
    for name, file_id, file_type, desc in catalogue(registry):
        data = model_file(file_type, desc)
        chunk_ids = [cid for cid, _ in R.chunks(data)[1]]
        text = json.dumps(describe(name, file_id, file_type, desc, chunk_ids), sort_keys=True)
        write_if_changed(os.path.join(folder, f"{file_id}.mdl"), data)
        write_if_changed(os.path.join(folder, f"{file_id}.json"), text)
        for skin_id, data in desc.get("files", {}).items():
            write_if_changed(os.path.join(folder, f"{skin_id}.{file_extension(data)}"), data)
        written.append((name, file_id))
        if descs is not None:
            descs[name] = (file_id, file_type, desc)
    return written


def build(ctx, out):
    """generate.py's entry: the catalogue with ids from the shared registry, after the tables'.
    Returns {name: file id}. The play profile's skins of the pre-game scene and its composite
    figure (figure_models.py) go under play/models at the test files' ids."""
    import figure_models
    import scene_art_play  # needs numpy, as the generator's other drawings do
    descs = {}
    written = dict(write(out, ctx.registry, descs))
    folder = os.path.join(out, "play", "models")
    os.makedirs(folder, exist_ok=True)
    for name in scene_art_play.SKINS:
        for skin_id, data in descs[name][2]["files"].items():
            if file_extension(data) == "tga":
                write_if_changed(os.path.join(folder, f"{skin_id}.tga"), scene_art_play.skin(name))
    for skin_id, data in descs["stand_in_character"][2]["files"].items():
        if file_extension(data) == "tga":
            write_if_changed(os.path.join(folder, f"{skin_id}.tga"), scene_art_play.tga(scene_art_play.figure()))
    for name, desc in figure_models.play_models({n: d for n, (_, _, d) in descs.items()}):
        file_id, file_type, _ = descs[name]
        write_if_changed(os.path.join(folder, f"{file_id}.mdl"), model_file(file_type, desc))
    return written


# ---- reading back ----------------------------------------------------------------------------

def listing(folder):
    return sorted(int(n[:-4]) for n in os.listdir(folder) if n.endswith(".mdl"))


def archive_files(folder):
    """(file id, path) of every file the catalogue puts into an archive: the models and the
    textures, compiled materials and sounds they name."""
    names = (n for n in os.listdir(folder) if n.rsplit(".", 1)[-1] in ("mdl", "tga", "qmat", "mp3"))
    return sorted((int(n.rsplit(".", 1)[0]), os.path.join(folder, n)) for n in names)


def load(folder, file_id):
    with open(os.path.join(folder, f"{file_id}.mdl"), "rb") as f:
        data = f.read()
    with open(os.path.join(folder, f"{file_id}.json"), encoding="utf-8") as f:
        return data, json.load(f)


def close(a, b, tolerance):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b)) and len(a) == len(b)


def check_meshes(what, meshes, want_meshes):
    check(len(meshes) == len(want_meshes), f"{what}: mesh count")
    for i, (got, want) in enumerate(zip(meshes, want_meshes)):
        for key in ("flags", "value", "indices", "group_sizes", "bone_counts", "slots"):
            if key == "flags":
                ok = got[key] & ~(P.MESH_TANGENTS | P.MESH_BINORMALS) == want[key]
            elif key == "value":
                ok = got[key] == want[key]
            else:
                ok = list(got[key]) == list(want[key])
            check(ok, f"{what}: mesh {i} {key}")
        check([list(s) for s in got["seams"]] == want["seams"], f"{what}: mesh {i} seams")
        check(all(s[0] < len(got["positions"]) for s in got["seams"]), f"{what}: mesh {i} seam vertices")
        check(all(close(g, w, 1e-6) for g, w in zip(got["positions"], want["positions"])), f"{what}: positions")
        # z is derived from x and y: near z = 0 it is the least exact component.
        normals = [P.unpack_direction(w) for w in got["normals"]]
        check(all(close(g, w, 2e-2) for g, w in zip(normals, want["normals"])), f"{what}: mesh {i} normals")
        uvs = [[(u[0] + u[1] / 65535, v[0] + v[1] / 65535) for u, v in s] for s in got["uvs"]]
        check(len(uvs) == len(want["uvs"]) and all(close(g, w, 1e-9) for gs, ws in zip(uvs, want["uvs"])
                                                   for g, w in zip(gs, ws)), f"{what}: mesh {i} uvs")
        check(sum(got["group_sizes"]) == len(got["positions"]), f"{what}: groups cover the vertices")
        check(sum(got["bone_counts"]) == len(got["slots"]) and all(1 <= b <= 4 for b in got["bone_counts"]),
              f"{what}: slot list")
        check(max(got["indices"]) < len(got["positions"]), f"{what}: mesh {i} indices")


def check_animation(what, anim, desc):
    check(len(anim["tracks"]) == len(desc["tracks"]), f"{what}: track count")
    for i, (got, want) in enumerate(zip(anim["tracks"], desc["tracks"])):
        for key in ("head", "pos_times", "rot_times", "scale_times"):
            check(list(got[key]) == want[key], f"{what}: track {i} {key}")
        check([list(a) for a in got["angles"]] == want["angles"], f"{what}: track {i} angles")
    seqs = [[s["id"], s["start"], s["end"], s["first"], s["end_event"], s["c"], s["d"]] for s in desc["sequences"]]
    check([list(s) for s in anim["sequences"]] == seqs, f"{what}: sequences")
    check([s[0] for s in seqs] == sorted(s[0] for s in seqs), f"{what}: sequences in order of id")
    check([list(e) for e in anim["events"]] == desc["events"], f"{what}: events")
    sounds = [[s[k] for k in ("a", "sequence", "occurrence", "b", "c", "d", "e", "f")] for s in desc["sounds"]]
    check([list(s) for s in anim.get("sounds", [])] == sounds, f"{what}: sounds")
    if "tex_anims" in desc:
        check([[list(a), list(b)] for a, b in anim.get("tex_anims", [])] == desc["tex_anims"], f"{what}: 0x20 times")


def as_lists(value):
    """Tuples read back compare with the JSON's lists."""
    if isinstance(value, (list, tuple)):
        return [as_lists(v) for v in value]
    if isinstance(value, dict):
        return {k: as_lists(v) for k, v in value.items()}
    return value


def check_model(data, desc):
    what = f"model {desc['name']} ({desc['id']})"
    file_type, chunk_list = R.chunks(data)
    check(file_type == desc["type"], f"{what}: type {file_type}")
    by_id = dict(chunk_list)
    check([cid for cid, _ in chunk_list] == desc["chunks"] and len(by_id) == len(chunk_list), f"{what}: chunk ids")
    for cid, names in desc["strings"].items():
        check(R.string_table(by_id[int(cid)], True, cid) == names, f"{what}: string table {cid}")
    if 3000 in by_id:
        geo = R.geometry(by_id[3000])
        check_meshes(what, geo["meshes"], desc["meshes"])
        for i, (sort, stages) in enumerate(geo["textures"]):
            check(model_expect.sort_order_fits(sort, stages),
                  f"{what}: texture {i}: sort order code {sort} does not suit its stages {stages}")
        for key in ("lights", "light_anims", "cloths", "clouds", "vis_groups"):
            if key in desc:
                check(as_lists(geo.get(key)) == desc[key], f"{what}: {key}")
    if 3001 in by_id:
        check_animation(what, R.animation(by_id[3001]), desc)
    if 3005 in by_id:
        check(R.string_table(by_id[3005], True, "3005") == desc["anim_files"], f"{what}: animation files")
    for cid in (3002, 3007):
        if cid in by_id:
            r = R.Reader(by_id[cid], str(cid))
            version, count = r.unpack("II")
            check(version == (2 if cid == 3002 else 1) and count, f"{what}: {cid} head")
            for _ in range(count):
                if cid == 3002:
                    r.take(16)
                else:
                    r.u32()
                    r.take(16 * r.u32())
            r.end()
    if 3006 in by_id:
        check(by_id[3006][:4] == struct.pack("<I", 1), f"{what}: 3006 version")


def damaged(name, mode):
    """The packed file of catalogue model `name` with damage `mode` (see model_catalogue)."""
    for model_name, _, file_type, desc in catalogue(ids.Registry()):
        if model_name == name:
            break
    else:
        raise KeyError(name)
    desc = copy.deepcopy(desc)
    damage = {**C.DAMAGE_VALID, **C.DAMAGE_INVALID}.get(mode)
    if damage:
        damage(desc)
        return model_file(file_type, desc)
    _, chunk_list = R.chunks(model_file(file_type, desc))
    chunks = dict(chunk_list)
    if mode in C.DAMAGE_COUNTS:
        cid, offset, delta = C.DAMAGE_COUNTS[mode]
        data = bytearray(chunks[cid])
        value = (struct.unpack_from("<I", data, offset)[0] + delta) % (1 << 32)
        struct.pack_into("<I", data, offset, value)
        chunks[cid] = bytes(data)
    else:
        cid, cut = C.DAMAGE_TRUNCATE[mode]
        chunks[cid] = chunks[cid][:-cut]
    return P.container(file_type, [(cid, chunks[cid]) for cid, _ in chunk_list])


def damage_modes():
    return sorted({**C.DAMAGE_VALID, **C.DAMAGE_INVALID, **C.DAMAGE_COUNTS, **C.DAMAGE_TRUNCATE})


def check_damage():
    """Edge cases still read; every structural damage is refused by the reader."""
    for name in ("textured_box", "effects"):
        for mode in damage_modes():
            data = damaged(name, mode)
            try:
                _, chunk_list = R.chunks(data)
                for cid, chunk in chunk_list:
                    if cid == 3000:
                        R.geometry(chunk)
                    elif cid == 3001:
                        R.animation(chunk)
                refused = False
            except ValueError:
                refused = True
            check(refused == (mode not in C.DAMAGE_VALID), f"{name} damaged by {mode}: refused is {refused}")


def check_bloated_reader():
    """The bloated-stream reader on a small archive made by hand: one mesh, one bone track."""
    geo = struct.pack("<IIIIIIBBHBBHIIff", P.FORMAT_VERSION, 0, P.GEO_MESHES, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0x1000,
                      0, 0)
    geo += struct.pack("<BBBBIIIIIIHHHH", 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0)
    geo += struct.pack("<HHIIIIIIII", 5, 1, 3, 3, 3, 3, 0x15, 1, 1, 0) + struct.pack("<3H", 0, 1, 2)
    geo += bytes(3 * 32) + struct.pack("<II", 1, 0)
    anim = struct.pack("<IIIIIIIIfII", P.FORMAT_VERSION, 0, P.ANIM_BONES, 1, 2, 0, 1, 4, 0.0, 0, 0)
    anim += struct.pack("<IIIIHHIIIIHHBBBB", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)
    anim += struct.pack("<4I", 9, 8, 7, 6) + struct.pack("<HHH", 1, 1, 0) + struct.pack("<I3f", 40, 1, 2, 3)
    anim += struct.pack("<I4f", 50, 0, 0, 0, 1) + struct.pack("<BIIIBBII", 0, 0x10, 0, 100, 0, 0, 0xD, 0xC)
    bloated = P.container(2, [(4000, geo), (4001, anim), (4005, P.string_table(["Skin"], versioned=False))])
    collision = P.container(2, [(4012, struct.pack("<III", 1, 0x1000, 4)), (4004, struct.pack("<II", 2, 0))])
    b = archive.Builder()
    b.header(b.generation({120000: {0: b"packed", 2: bloated, 11: collision, 1: b"picture"}}, 1))
    streams = B.read_model_streams(b.bytes(), 120000)
    model = streams[2]
    check(model[4000]["meshes"][0]["indices"] == [0, 1, 2] and model[4000]["meshes"][0]["slots"] == [0],
          "bloated mesh read back")
    track = model[4001]["tracks"][0]
    check(track["pos_times"] == [40] and track["rot_times"] == [50] and track["rotations"] == [0, 0, 0, 1],
          "bloated bone track read back")
    check(model[4005] == ["Skin"] and streams[11][4012] == (1, 0x1000, 4) and streams[1] == b"picture",
          "string table, flag words and raw stream read back")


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
    """model <file> <tracks>; then per track: track P R S, times/angles lines in the file's order;
    texanims <file> <offset of the 0x20 section in 3001> <tracks>, then a and b times per track."""
    lines = []
    for file_id in listing(folder):
        data, desc = load(folder, file_id)
        mdl_path = windows_path(os.path.join(folder, f"{file_id}.mdl"))
        if "tex_anims" in desc:
            offset = R.animation(dict(R.chunks(data)[1])[3001])["tex_anim_offset"]
            lines.append(f"texanims {mdl_path} {offset} {len(desc['tex_anims'])}")
            for a, b in desc["tex_anims"]:
                lines.append(" ".join(["times"] + [str(v) for v in a]))
                lines.append(" ".join(["times"] + [str(v) for v in b]))
        if not desc["tracks"]:
            continue
        lines.append(f"model {mdl_path} {len(desc['tracks'])}")
        for t in desc["tracks"]:
            lines.append(f"track {len(t['pos_times'])} {len(t['rot_times'])} {len(t['scale_times'])}")
            lines.append(" ".join(["times"] + [str(v) for v in t["pos_times"]]))
            lines.append(" ".join(["times"] + [str(v) for v in t["rot_times"]]))
            lines.append(" ".join(["angles"] + [str(c) for a in t["angles"] for c in a]))
            lines.append(" ".join(["times"] + [str(v) for v in t["scale_times"]]))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return len(lines)


# ---- the bloated streams ---------------------------------------------------------------------

ANY_SEQUENCE_ID, ANY_SEQUENCE = 0xd3bdf2c9, 0x10000
STREAM_CHUNKS = {3000: (2, 4000), 3001: (2, 4001), 3003: (2, 4005), 3004: (2, 4006), 3006: (2, 4009),
                 3008: (2, 4013), 3009: (2, 4014), 3007: (11, 4011)}


def expected_chunks(desc, combined):
    """{stream: chunk id set} the bloat step writes for a model's archive chunks."""
    out = {2: set(), 11: {4012}}
    for cid in desc["chunks"]:
        if cid in STREAM_CHUNKS:
            stream, bloated = STREAM_CHUNKS[cid]
            out[stream].add(bloated)
    if 3002 in desc["chunks"]:
        out[11].add(4004)
    if 3001 in desc["chunks"] and desc["sizes"]:
        out[11].add(4007)
    if combined:
        out[2].add(4008)
    return out


def combine(sources):
    """The combined (sequences, events) of sources [(sequences as dicts, events)], the model
    first: sorted by id, the earliest source of an id kept, events following their sequences."""
    candidates = sorted(((s["id"], n, s) for n, (seqs, _) in enumerate(sources) for s in seqs), key=lambda c: c[:2])
    sequences, events, owner = [], [], {}
    for seq_id, n, s in candidates:
        if owner.setdefault(seq_id, n) != n:
            continue
        first = len(events)
        events += sources[n][1][s["first"]:s["end_event"]]
        sequences.append([n, seq_id, s["start"], s["end"], first, len(events), s["d"], s["c"]])
    return sequences, events


def resolve_sounds(sounds, sequences):
    """(sequence index, A) of the kept sound effects, sorted as the bloated chunk holds them."""
    ids = [s[1] for s in sequences]
    kept = []
    for r in sounds:
        at = bisect.bisect_left(ids, r["sequence"]) + r["occurrence"]
        if at < len(ids) and ids[at] == r["sequence"]:
            kept.append((at, r["a"]))
        elif r["sequence"] == ANY_SEQUENCE_ID:
            kept.append((ANY_SEQUENCE, r["a"]))
    signed = [(i, a - (1 << 32) if a >= 1 << 31 else a) for i, a in kept]
    return [(i, a % (1 << 32)) for i, a in sorted(signed)]


def rotation_keys(angles):
    """The stored quaternions (x, y, z, w) of angle codes, through scipy; each key on the side of
    the one before, the first with w >= 0."""
    from scipy.spatial.transform import Rotation
    out = []
    for x, y, z in angles:
        radians = [v * 2 * math.pi / 65535 - math.pi for v in (z, y, x)]
        q = Rotation.from_euler("ZYX", radians).as_quat()
        if (q[3] < 0) if not out else (sum(a * b for a, b in zip(q, out[-1])) < 0):
            q = -q
        out.append(list(q))
    return out


def check_bloated(what, streams, desc, files):
    """One model's streams against its description; `files` are the descriptions of the animation
    files it names, in the order they are combined."""
    combined = bool(files)
    for stream, chunk_ids in expected_chunks(desc, combined).items():
        got = set(streams.get(stream, {})) - {"type"}
        check(got == chunk_ids, f"{what}: stream {stream} chunks {sorted(got)}, expected {sorted(chunk_ids)}")
    for stream, image in zip((1, 12), desc.get("ui_images", [])):
        check(streams.get(stream) == bytes.fromhex(image), f"{what}: stream {stream} is the picture")
    if desc["type"] != 5:
        check(1 not in streams and 12 not in streams, f"{what}: no picture streams")
    bloated = streams.get(2, {})
    if 4001 not in bloated:
        return
    anim = bloated[4001]
    own = (desc["sequences"], [tuple(e) for e in desc["events"]])
    if combined:
        sequences, events = combine([own] + [(f["sequences"], [tuple(e) for e in f["events"]]) for f in files])
        check(bloated.get(4008) == desc["anim_files"], f"{what}: 4008 names")
    else:
        sequences = [[0, s["id"], s["start"], s["end"], s["first"], s["end_event"], s["d"], s["c"]]
                     for s in desc["sequences"]]
        events = own[1]
    check([list(s) for s in anim["sequences"]] == sequences, f"{what}: sequence table")
    check([(t, k) for t, k in anim["events"]] == events, f"{what}: events")
    header = anim["header"]
    check(header[6] == len(sequences) and header[11] == len(desc["tracks"]) and header[15] == len(events),
          f"{what}: count words")
    check(len(anim["tracks"]) == len(desc["tracks"]), f"{what}: track count")
    for i, (got, want) in enumerate(zip(anim["tracks"], desc["tracks"])):
        for key in ("pos_times", "rot_times", "scale_times"):
            check(list(got[key]) == want[key], f"{what}: track {i} {key}")
        keys = [got["rotations"][4 * k:4 * k + 4] for k in range(len(got["rot_times"]))]
        ref = rotation_keys(want["angles"])
        check(len(keys) == len(ref) and all(close(g, r, 1e-5) for g, r in zip(keys, ref)),
              f"{what}: track {i} rotations against scipy")
    sounds = resolve_sounds(desc["sounds"], sequences)
    check(list(zip(anim["sound_sequences"], [s[0] for s in anim["sounds"]])) == sounds, f"{what}: sound effects")
    if 4007 in streams.get(11, {}):
        check([[r[0], list(r[1:])] for r in streams[11][4007]] == desc["sizes"], f"{what}: size records")


def bloat_run(launcher, exe):
    with tempfile.TemporaryDirectory() as tmp:
        file_ids, descs = pack_archive(tmp, "bloat")
        archive_path = os.path.join(tmp, "models.dat")
        if not check(run_writer(launcher, exe, "MdlBloatForCheck.*", "OV_MODEL_DIR", tmp), "the test program failed"):
            return summary("bloated models")
        with open(os.path.join(tmp, "bloat_out.txt")) as f:
            results = dict(line.split() for line in f if line.strip())
        with open(archive_path, "rb") as f:
            data = f.read()
        by_name = {"".join(chr(u) for u in ids.file_name_units(i)): i for i in file_ids}
        for file_id in file_ids:
            desc = descs[file_id]
            what = f"model {desc['name']} ({file_id})"
            check(results.get(str(file_id)) == "1", f"{what}: bloating failed")
            try:
                streams = B.read_model_streams(data, file_id)
            except ValueError as e:
                check(False, f"{what}: streams unreadable: {e}")
                continue
            files = [descs[by_name[n]] for n in desc.get("anim_files", [])]
            check_bloated(what, streams, desc, files)
        print(f"{len(file_ids)} models bloated and read back")
    return summary("bloated models")


def pack_archive(tmp, list_name, extra=None, unlisted=None):
    """The catalogue written and packed into tmp/models.dat, its ids listed in tmp/LIST_NAME.txt
    with the animation files before the models that name them (those read their bloated streams);
    (file ids in that order, JSON descriptions). tmp/names.txt holds "id name" lines. `extra`
    ({id: file bytes}) are packed beside, unlisted, and so are the models whose names start with
    `unlisted`."""
    written = write(tmp)
    with open(os.path.join(tmp, "names.txt"), "w") as f:
        f.write("".join(f"{file_id} {name}\n" for name, file_id in written))
    folder = os.path.join(tmp, "models")
    file_ids = listing(folder)
    descs = {i: load(folder, i)[1] for i in file_ids}
    for file_id, data in (extra or {}).items():
        with open(os.path.join(folder, f"{file_id}.mdl"), "wb") as f:
            f.write(data)
    subprocess.run([sys.executable, os.path.join(os.path.dirname(HERE), "archive.py"), "pack",
                    os.path.join(tmp, "models.dat")] + [os.path.join(folder, f"{i}.mdl")
                                                        for i in file_ids + sorted(extra or {})],
                   check=True, stdout=subprocess.DEVNULL)
    order = sorted((i for i in file_ids if not (unlisted and descs[i]["name"].startswith(unlisted))),
                   key=lambda i: "anim_files" in descs[i])
    with open(os.path.join(tmp, f"{list_name}.txt"), "w") as f:
        f.write("\n".join(str(i) for i in order) + "\n")
    return order, descs


# Catalogue models whose bone heads are not a skeleton under the format (word 1 read as a
# parent, a pivot of no float), kept for what they cover: their bone slots do not carry a
# placement, so the placement check passes them by.
NOT_PLACED = ("skinned_strip", "effects", "walker", "collision_prop")


# The character animation models are sequence sets on the still box, loaded by the agent view's
# checks: the loader's dump and its mutation run (whose damage streams follow the list) keep to
# the models of the formats.
AGENT_VIEW_MODELS = "char_anim_"


def load_run(launcher, exe):
    with tempfile.TemporaryDirectory() as tmp:
        order, descs = pack_archive(tmp, "load", unlisted=AGENT_VIEW_MODELS)
        with open(os.path.join(tmp, "placed.txt"), "w") as f:
            f.write("".join(f"{i}\n" for i in order if descs[i]["name"] not in NOT_PLACED))
        raw = {file_id: desc for _, file_id, _, desc in catalogue(ids.Registry())}
        if not check(run_writer(launcher, exe, "CMdlLoadForCheck.*", "OV_MODEL_DIR", tmp), "the test program failed"):
            return summary("loaded models")
        with open(os.path.join(tmp, "load_out.txt")) as f:
            got = [line.strip() for line in f if line.strip()]
        by_name = {"".join(chr(u) for u in ids.file_name_units(i)): i for i in order}
        want = []
        for file_id in order:
            desc = descs[file_id]
            own = (desc["sequences"], [tuple(e) for e in desc["events"]])
            files = [descs[by_name[n]] for n in desc.get("anim_files", [])]
            sequences, events = combine([own] + [(f["sequences"], [tuple(e) for e in f["events"]]) for f in files])
            packed = P.geometry(raw[file_id]["geometry"]) if "geometry" in raw[file_id] else None
            want += model_expect.expect(file_id, raw[file_id], packed, sequences, events)
        for line in sorted(set(got) ^ set(want)):
            check(False, f"{'unexpected' if line in got else 'missing'} dump line: {line}")
        check(len(got) == len(want), f"{len(got)} dump lines, expected {len(want)}")
        print(f"{len(order)} models loaded, {len(got)} dump lines compared")
    return summary("loaded models")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out")
    parser.add_argument("--check", nargs="?", const="", metavar="DIR")
    parser.add_argument("--run", nargs="+", metavar="COMMAND")
    parser.add_argument("--bloat", nargs=2, metavar=("LAUNCHER", "PROGRAM"))
    parser.add_argument("--load", nargs=2, metavar=("LAUNCHER", "PROGRAM"))
    parser.add_argument("--damage", nargs=3, metavar=("MODEL", "MODE", "FILE"),
                        help="write a damaged copy of a catalogue model; MODE 'list' lists the modes")
    args = parser.parse_args()
    if args.damage:
        name, mode, path = args.damage
        if mode == "list":
            print(" ".join(damage_modes()))
            return 0
        with open(path, "wb") as f:
            f.write(damaged(name, mode))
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
            check_damage()
            check_bloated_reader()
        return summary("model files")
    if args.bloat:
        return bloat_run(*args.bloat)
    if args.load:
        return load_run(*args.load)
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
