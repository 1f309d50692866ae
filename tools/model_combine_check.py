#!/usr/bin/python3
"""Combining on generated content: the catalogue's composite bodies dressed with their part files
through the part-file road (ModelLoadPartFiles) in the model test program, and the combined
records it dumps checked against what the catalogue's descriptions give, case by case. In the
same run, seeded sets of the generator's damaged parts and bodies (one damage mode per rule of
combining, packed into the archive beside the catalogue): each part that breaks a rule left out
with word 0 and its log line, each result past the format's limits the placeholder with its line.

  model_combine_check.py --run LAUNCHER TEST_EXE
  model_combine_check.py --display WINE_RUN OV_EXE ARCHIVE_TOOL

The display check (Wine and a display): the body dressed with head, torso and legs by -devmodel,
its head bent at the neck, where the two sides of the seam are on different bones. Welded, the
seam's vertices move with both bones and no pixel of the clear colour lies along the projected
seam line; the same frame without welding (-devnoweld) opens a crack there.
"""
import os
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))
from check_util import check, run_arguments, run_writer, summary  # noqa: E402
import ids  # noqa: E402
import model_catalogue as C  # noqa: E402
from rng import Rng  # noqa: E402
import models  # noqa: E402
import model_anim_check  # noqa: E402
import model_check  # noqa: E402
import model_raster  # noqa: E402

PARTS_FILE = 0x1  # creation flag: the instance's part files drop what samples an empty slot
PART_WORD = 0x1000  # the geometry flag word of every catalogue part (geometry_base)
NO_SLOT, LINK_SHIFT = 0x10000000, 8
CLEAR = (0x1E, 0x3A, 0x5F)  # the -devmodel view's clear colour


def read_dump(lines):
    """{(case, dressing): {tag: [word lists]}}."""
    out, current = {}, None
    for line in lines:
        words = line.split()
        if not words:
            continue
        if words[0] == "case":
            current = out.setdefault((words[1], int(words[2])), {})
        elif current is not None:
            current.setdefault(words[0], []).append(words[1:])
    return out


def ints(rows):
    return [[int(w, 0) for w in r] for r in rows]


def skeleton(used, links):
    """The pruned skeleton of the body: bones used by the parts deform (numbered in walk order),
    their ancestors and bones holding link locations are kept without deforming; each kept
    bone's flags are the stack entries popped until its parent is on top, its link-location
    count and 0x10000000 when it writes no slot. (kept [(bone, flags)], {bone: deforming
    number}, final stack size)."""
    parents = C.COMPOSITE_PARENTS
    state = [1 if b in used else 2 if links.get(b) else 0 for b in range(len(parents))]
    for b in reversed(range(len(parents))):
        if state[b] and parents[b] and not state[parents[b] - 1]:
            state[parents[b] - 1] = 2
    kept, deform, stack = [], {}, []
    for b, parent in enumerate(parents):
        if not state[b]:
            continue
        if state[b] == 1:
            deform[b] = len(deform)
        pops = 0
        while stack and (not parent or stack[-1] != parent - 1):
            stack.pop()
            pops += 1
        kept.append((b, pops | links.get(b, 0) << LINK_SHIFT | (NO_SLOT if state[b] == 2 else 0)))
        stack.append(b)
    return kept, deform, len(stack)


# The link locations (key, bone, visibility group) and deformer records of each body and of its
# animation files.
BODIES = {"composite_body": (C.COMPOSITE_LINKS, [], []),
          "composite_rigged": (C.RIGGED_LINKS, C.RIGGED_DEFORMERS, C.RIGGED_MOVES_DEFORMERS)}


def floats(rows):
    return [tuple(float(w) for w in r) for r in rows]


def check_links(what, got, body, want):
    """The body's own link locations with the wanted keys and one per emitter, listed in bone
    order; each emitter's key names the location made from its own bone and offset."""
    own = [(key, bone, vis, C.composite_link_offset(key)) for key, bone, vis in BODIES[body][0] if key in want["links"]]
    emitters = want.get("emitters", [])
    entries = own + [(0, bone, 0, offset) for cloud in emitters for bone, offset in cloud]
    rows = [(int(r[1], 0), int(r[2]), int(r[3]), tuple(float(w) for w in r[4:7])) for r in got.get("K", [])]
    check(sorted(rows) == sorted(entries) and [r[1] for r in rows] == sorted(r[1] for r in rows),
          f"{what}: link locations {rows}, expected {entries} in bone order")
    # E rows: emitter, link key, cloud, ordinal among its cloud's emitters by key, bone, offset.
    made = [(int(r[1]), int(r[2]), int(r[3]), int(r[4]), tuple(float(w) for w in r[5:8])) for r in got.get("E", [])]
    for c, cloud in enumerate(emitters):
        own = [m for m in made if m[1] == c]
        check(sorted((b, o) for _, _, _, b, o in own) == sorted(cloud) and [m[2] for m in own] == list(range(len(own))),
              f"{what}: cloud {c} keeps its own emitters {own}, expected {cloud}")
    check(len(made) == sum(len(cloud) for cloud in emitters), f"{what}: emitters {made}")
    for key, cloud, ordinal, bone, offset in made:
        check(key < len(rows) and rows[key] == (0, bone, 0, offset),
              f"{what}: emitter {ordinal} of cloud {cloud} on link location {key}, not its own")
    counts = {}
    for _, bone, _, _ in entries:
        counts[bone] = counts.get(bone, 0) + 1
    return counts


def renumbered(records, kept):
    """Deformer records with each 1-based bone number b made one more than the new number of
    bone b - 1 (0 when that bone is dropped)."""
    new = {b: i for i, (b, _) in enumerate(kept)}
    return [[seq] + [new[b - 1] + 1 if b - 1 in new else 0 for b in bones] for seq, _, bones in records]


def check_case(what, got, body, want):
    """One dressing's dump against its expectations (see cases())."""
    check(ints(got.get("W", [])) == [want["words"]], f"{what}: part words {got['W']}, expected {want['words']}")
    check(got.get("G", [["1"]])[0][0] == "0", f"{what}: the placeholder instead of the composite")
    check([r[1] for r in got.get("N", [])] == want["names"], f"{what}: texture names {got.get('N')}")
    meshes = ints(got.get("M", []))
    check([m[1:3] for m in meshes] == want["meshes"], f"{what}: meshes (entry, vertices) {meshes}")
    used = set(want["used"])
    kept, deform, depth = skeleton(used, check_links(what, got, body, want))
    if "kept" in want:
        check([b for b, _ in kept] == want["kept"], f"{what}: kept bones {kept}, expected {want['kept']}")
    pivots = [-C.COMPOSITE_NECK if b == C.COMPOSITE_HEAD else 0.0 for b, _ in kept]
    for tag in ["B"] + ["A"] * bool(BODIES[body][2]):
        bones = got.get(tag, [])
        check([int(r[2], 0) for r in bones] == [f for _, f in kept],
              f"{what}: {tag} bone flags {[r[2] for r in bones]}, expected {[hex(f) for _, f in kept]}")
        check([float(r[1]) for r in bones] == pivots, f"{what}: {tag} bone records of the kept bones")
    for tag, records in (("DB", BODIES[body][1]), ("DA", BODIES[body][2])):
        check(ints(got.get(tag, [])) == renumbered(records, kept),
              f"{what}: {tag} deformers {got.get(tag)}, expected {renumbered(records, kept)}")
    check(ints(got.get("P", [])) == [[depth]], f"{what}: final pop count {got['P']}, expected {depth}")
    check(ints(got.get("C", [])) == [[c, deform[b] if b > 0 else b, want["cloud_entry"]]
                                     for c, b in enumerate(want.get("clouds", []))], f"{what}: clouds {got.get('C')}")
    check(ints(got.get("Y", [])) == [[c, e] + [deform[b] for b in bs] for c, (e, bs) in enumerate(want.get("cloth", []))],
          f"{what}: cloth {got.get('Y')}")
    if "vis" in want:
        check(ints(got.get("O", [])) == want["vis"], f"{what}: visibility objects {got.get('O')}, expected {want['vis']}")
    # Every vertex on the bones of its part, a seam's vertices on the bones of both sides and at
    # the first part's position and normal (the low legs' top corners at the torso's).
    sets = {(int(r[0]), int(r[1])): sorted(int(v) for v in r[2:]) for r in got.get("S", [])}
    heights, facing = {}, {}
    for part in want["present"]:
        bone, rows, normal = PART_ROWS[part]
        for h in rows:
            heights.setdefault(h, []).append(bone)
            facing.setdefault(h, normal)
    for mesh, _, x, y, z, s, *normal in got.get("V", []):
        h = -float(z)
        ok = h in heights and abs(float(x)) == 1.0 and float(y) == 0.0
        check(ok and sets.get((int(mesh), int(s))) == sorted(deform[b] for b in set(heights[h])),
              f"{what}: vertex at ({x}, {y}, {z}) on set {sets.get((int(mesh), int(s)))}")
        check(ok and round(float(normal[1])) == facing[h], f"{what}: vertex at ({x}, {y}, {z}) with normal {normal}")
    check(len(got.get("V", [])) == sum(m[1] for m in want["meshes"]), f"{what}: vertex count")


# The bone, the row heights and the normal's y of each part's plates (the low legs' top row
# welded to the waist; the belly's bottom row, facing back, welded to the legs' top row).
PART_ROWS = {"torso": (C.COMPOSITE_CHEST, [C.COMPOSITE_WAIST, C.COMPOSITE_CHEST_ROW, C.COMPOSITE_NECK], -1),
             "head": (C.COMPOSITE_HEAD, [C.COMPOSITE_NECK, C.COMPOSITE_TOP], -1),
             "legs": (C.COMPOSITE_LEG, [0.0, C.COMPOSITE_WAIST], -1),
             "low_legs": (C.COMPOSITE_LEG, [0.0, C.COMPOSITE_WAIST], -1),
             "belly": (C.COMPOSITE_CHEST, [C.COMPOSITE_WAIST, C.COMPOSITE_CHEST_ROW], 1),
             "gloves": (C.COMPOSITE_HAND, sorted(set(sum(C.GLOVE_ROWS, []))), -1),
             "boot": (C.COMPOSITE_FOOT, C.BOOT_ROWS, -1)}


def cases():
    """(name, creation flags, body, dressings [(part names, expectations)]): the edge cases of
    combining over the catalogue's parts."""
    head, chest, hand, leg, foot = C.COMPOSITE_HEAD, C.COMPOSITE_CHEST, C.COMPOSITE_HAND, C.COMPOSITE_LEG, C.COMPOSITE_FOOT
    own = [k for k, _, _ in C.COMPOSITE_LINKS]
    rigged = [k for k, _, _ in C.RIGGED_LINKS]
    everything = list(range(len(C.COMPOSITE_PARENTS)))
    origin = (0.0, 0.0, 0.0)
    return [
        # Another skeleton's part left out; head and legs share an entry (one mesh); the low
        # legs' corners welded to the torso's (walked first); the sparks' cloud on the hand
        # bone's number. The tail holds the body's two link locations 0x61 and 0x62 alone: kept,
        # with 2 in its link count, deforming nothing.
        ("dressed", 0, "composite_body", [(["torso", "head", "low_legs", "sparks", "stranger"],
                         {"words": [PART_WORD] * 4 + [0], "names": ["CompositeCloth", "CompositeSkin", "CompositeSpark"],
                          "meshes": [[0, 6], [1, 8]], "used": [chest, head, hand, leg], "links": own,
                          "present": ["torso", "head", "low_legs"],
                          "emitters": [[(0, origin)]], "clouds": [hand], "cloud_entry": 2})]),
        # Slot 0 empty under the parts-file flag: head and legs (and the head's cloud) dropped,
        # the body's own link locations left out.
        ("empty_slot", PARTS_FILE, "composite_body", [(["torso", "head", "legs"],
                                     {"words": [PART_WORD] * 3, "names": ["CompositeCloth"], "meshes": [[0, 6]],
                                      "used": [chest], "links": [], "present": ["torso"]})]),
        # Cloth on every bone: the whole skeleton deforms.
        ("cape", 0, "composite_body", [(["torso", "cape"], {"words": [PART_WORD] * 2, "names": ["CompositeCloth"],
                                         "meshes": [[0, 6]], "used": everything, "links": own,
                                         "cloth": [(0, everything)], "present": ["torso"]})]),
        # Dressed twice: the second combine starts from the body as loaded.
        ("redressed", 0, "composite_body", [
            (["head", "sparks"], {"words": [PART_WORD] * 2, "names": ["CompositeSkin", "CompositeSpark"],
                                  "meshes": [[0, 4]], "used": [head, hand], "links": own,
                                  "emitters": [[(0, origin)]], "clouds": [hand], "cloud_entry": 1, "present": ["head"]}),
            (["legs", "torso"], {"words": [PART_WORD] * 2, "names": ["CompositeSkin", "CompositeCloth"],
                                 "meshes": [[0, 4], [1, 6]], "used": [leg, chest], "links": own,
                                 "present": ["legs", "torso"]})]),
        # A seam in two parts of one entry with equal texture coordinates: written once, at the
        # legs' position and normal, on the bones of both sides.
        ("one_seam_vertex", 0, "composite_body", [(["legs", "belly"], {
            "words": [PART_WORD] * 2, "names": ["CompositeSkin"], "meshes": [[0, 6]], "used": [leg, chest],
            "links": own, "present": ["legs", "belly"]})]),
        # One entry in visibility groups 1 and 2: two material groups, two meshes (each with its
        # own entry), each listed in its group after the body's link location of that group.
        ("two_groups", 0, "composite_rigged", [(["gloves"], {
            "words": [PART_WORD], "names": ["CompositeSkin"], "meshes": [[0, 4], [1, 4]], "used": [hand],
            "links": rigged, "present": ["gloves"], "vis": [[1, 3, 0], [1, 0, 0], [2, 3, 1], [2, 0, 1]]})]),
        # Only the foot (child of the leg, child of the hips) used: hips, leg and foot kept, the
        # foot deforming, the others kept as ancestors writing no slot; the hips pop everything,
        # leg and foot nothing; the body's and its animation file's bone and deformer records
        # rebuilt alike.
        ("foot_alone", PARTS_FILE, "composite_rigged", [(["boot"], {
            "words": [PART_WORD], "names": ["CompositeBoot"], "meshes": [[0, 4]], "used": [foot], "links": [],
            "present": ["boot"], "kept": [0, leg, foot], "vis": []})]),
        # Clouds on bone 0 and -1 keep them, the one on the foot takes its deforming number; the
        # first two clouds' emitters interleave in key order and each keeps its own.
        ("clouds", 0, "composite_body", [(["torso", "flares"], {
            "words": [PART_WORD] * 2, "names": ["CompositeCloth", "CompositeFlare"], "meshes": [[0, 6]],
            "used": [chest, foot], "links": own, "present": ["torso"],
            "emitters": [[(b, o) for _, b, o in e] for _, e in C.FLARE_CLOUDS],
            "clouds": [b for b, _ in C.FLARE_CLOUDS], "cloud_entry": 1})]),
    ]


DAMAGE_SEED, DAMAGE_SETS = 0xC0B1, 2000
# Parts of the body's skeleton that combine as they are, and the one of another skeleton.
SOUND_PARTS = ["torso", "head", "legs", "low_legs", "cape", "sparks", "belly", "boot", "flares"]


def damaged_files():
    """The generator's damaged composite files with ids after the catalogue's: ({id: bytes},
    [(mode, damaged part or None for a body, id, outcome)])."""
    registry = ids.Registry()
    C.catalogue(registry)
    files, damaged = {}, []
    for mode, part, desc, outcome in C.damaged_composites():
        file_id = registry.file("model")
        files[file_id] = models.model_file(C.TYPE_MODEL, desc)
        damaged.append((mode, part, file_id, outcome))
    return files, damaged


def damage_sets(by_name, damaged):
    """Seeded sets: (body id, [(part id, outcome)]), outcome "sound", "stranger", "left" or
    "placeholder" (a damaged body's parts are all "sound" or worse)."""
    rng = Rng("combine damage", DAMAGE_SEED)
    parts = [(by_name["composite_" + p], "sound") for p in SOUND_PARTS]
    parts.append((by_name["composite_stranger"], "stranger"))
    damaged_parts = [(file_id, outcome) for _, part, file_id, outcome in damaged if part]
    bodies = [file_id for _, part, file_id, _ in damaged if not part]
    sets = []
    for _ in range(DAMAGE_SETS):
        body = rng.choice(bodies) if rng.chance(1, 16) else by_name[rng.choice(list(BODIES))]
        chosen = [rng.choice(damaged_parts) if rng.chance(1, 2) else rng.choice(parts)
                  for _ in range(1 + rng.below(4))]
        sets.append((body, chosen))
    return sets


def check_damage(sets, bodies, results):
    """Each set: parts left out get word 0 and a line each; a result past the limits (a damaged
    part kept, or a damaged body) the placeholder with its line and every word 0; otherwise the
    sound parts' geometry flag words, and the placeholder only when no part is left."""
    check(len(results) == len(sets), f"{len(results)} damaged sets dressed, expected {len(sets)}")
    outcomes = {}
    for n, ((body, chosen), line) in enumerate(zip(sets, results)):
        head, *logged = line.split(" |")
        words = [int(w) for w in head.split()]
        kinds = [outcome for _, outcome in chosen]
        refused = body in bodies or "placeholder" in kinds
        want = [0 if refused or k != "sound" else PART_WORD for k in kinds]
        placeholder = int(refused or "sound" not in kinds)
        left = sum(1 for entry in logged if "left out" in entry)
        past = sum(1 for entry in logged if "placeholder" in entry)
        ok = words == [placeholder] + want and left == kinds.count("left") and past == int(refused)
        check(ok, f"damaged set {n} (body {body}, parts {chosen}): got {line!r}")
        for k in set(kinds) | ({"body"} if body in bodies else set()):
            outcomes[k] = outcomes.get(k, 0) + 1
    print(f"damaged part sets (seed {DAMAGE_SEED:#x}): {len(results)} dressed; sets with "
          + ", ".join(f"{k} {v}" for k, v in sorted(outcomes.items())))


def neck_line():
    """The welded neck corners of the posed body: the chest's slot is the identity, the head's
    turns about its pivot; a seam vertex on both takes the average of the two."""
    track = next(d for n, _, _, d in C.catalogue(ids.Registry()) if n == "composite_body")["animation"]["tracks"]
    bone = model_anim_check.Bone(track[C.COMPOSITE_HEAD])
    head = bone.single(0) @ model_anim_check.translate(-bone.pivot)
    corners = [np.array([x, 0.0, -C.COMPOSITE_NECK, 1.0]) for x in (-1.0, 1.0)]
    return [((p + head @ p) / 2)[:3] for p in corners]


def clear_along(image, a, b):
    """Pixels of the clear colour on the segment between a and b (the ends' tenth left out)."""
    count = 0
    for t in np.linspace(0.1, 0.9, 200):
        x, y = a + t * (b - a)
        count += bool(np.all(image[int(y), int(x)] == CLEAR))
    return count


def display(wine_run, exe, tool):
    by_name = {name: file_id for name, file_id, _, _ in C.catalogue(ids.Registry())}
    options = ["-devmodel", str(by_name["composite_body"]), "-devmodelparts",
               ",".join(str(by_name["composite_" + p]) for p in ("head", "torso", "legs"))]
    shots = model_check.model_shots(wine_run, exe, tool, [(options, 30), (options + ["-devnoweld"], 30)])
    if shots is None:
        return summary("composite seams")
    h, w = shots[0].shape[:2]
    x, y, _ = model_raster.project(neck_line(), C.COMPOSITE_SIZE, w, h)
    a, b = np.array([x[0], y[0]]), np.array([x[1], y[1]])
    welded, loose = (clear_along(image, a, b) for image in shots)
    print(f"neck from ({a[0]:.1f}, {a[1]:.1f}) to ({b[0]:.1f}, {b[1]:.1f}): {welded} clear pixels welded, "
          f"{loose} without welding")
    check(np.any(shots[0] != CLEAR), "nothing drawn")
    check(welded == 0, "the welded seam shows the clear colour")
    check(loose > 0, "without welding the bent neck shows no crack")
    return summary("composite seams")


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "--display":
        return display(*sys.argv[2:])
    args = run_arguments(sys.argv, __doc__)
    if not args:
        return 2
    launcher, exe = args
    by_name = {name: file_id for name, file_id, _, _ in C.catalogue(ids.Registry())}
    table = cases()
    lines = [" ".join([name, str(flags), str(by_name[body])] +
                      [" ; ".join(" ".join(str(by_name["composite_" + p]) for p in parts) for parts, _ in dressings)])
             for name, flags, body, dressings in table]
    files, damaged = damaged_files()
    sets = damage_sets(by_name, damaged)
    with tempfile.TemporaryDirectory() as tmp:
        models.pack_archive(tmp, "load", files)
        with open(os.path.join(tmp, "combine.txt"), "w") as f:
            f.write("\n".join(lines) + "\n")
        with open(os.path.join(tmp, "damage.txt"), "w") as f:
            f.write("".join(f"{body} {' '.join(str(p) for p, _ in chosen)}\n" for body, chosen in sets))
        if not check(run_writer(launcher, exe, "MdlPartsForCheck.*", "OV_MODEL_DIR", tmp), "the test program failed"):
            return summary("combined composites")
        with open(os.path.join(tmp, "combine_out.txt")) as f:
            dump = read_dump(f.read().splitlines())
        with open(os.path.join(tmp, "combine_damage.txt")) as f:
            results = f.read().splitlines()
    check_damage(sets, {file_id for _, part, file_id, _ in damaged if not part}, results)
    for name, _, body, dressings in table:
        for d, (_, want) in enumerate(dressings):
            got = dump.get((name, d))
            if check(got is not None, f"{name} {d}: not dumped"):
                check_case(f"{name} {d}", got, body, want)
    print(f"{len(dump)} dressings compared")
    if os.environ.get("OV_SHOW_DUMP"):
        for key, tags in dump.items():
            print(key)
            for tag, rows in tags.items():
                for r in rows:
                    print(" ", tag, *r)
    return summary("combined composites")


if __name__ == "__main__":
    sys.exit(main())
