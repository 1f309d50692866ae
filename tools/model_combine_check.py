#!/usr/bin/python3
"""Combining on generated content: the catalogue's composite body dressed with its part files
through the part-file road (ModelLoadPartFiles) in the model test program, and the combined
records it dumps checked against what the catalogue's descriptions give, case by case.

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
import models  # noqa: E402
import model_anim_check  # noqa: E402
import model_check  # noqa: E402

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


def link_counts(keys):
    """Link locations per bone of the body's own records with these keys, and the emitters'."""
    counts = {}
    for key, bone, _ in C.COMPOSITE_LINKS:
        if key in keys:
            counts[bone] = counts.get(bone, 0) + 1
    return counts


def check_case(what, got, want):
    """One dressing's dump against its expectations (see CASES)."""
    check(ints(got.get("W", [])) == [want["words"]], f"{what}: part words {got['W']}, expected {want['words']}")
    check(got.get("G", [["1"]])[0][0] == "0", f"{what}: the placeholder instead of the composite")
    check([r[1] for r in got.get("N", [])] == want["names"], f"{what}: texture names {got.get('N')}")
    meshes = ints(got.get("M", []))
    check([m[1:3] for m in meshes] == want["meshes"], f"{what}: meshes (entry, vertices) {meshes}")
    emitters = [0] if want["emitter"] else []
    used = set(want["used"])
    links = link_counts(want["links"])
    if want["emitter"]:
        links[0] = links.get(0, 0) + 1  # the cloud's emitter sits on bone 0
    kept, deform, depth = skeleton(used, links)
    bones = got.get("B", [])
    check([int(r[2], 0) for r in bones] == [f for _, f in kept],
          f"{what}: bone flags {[r[2] for r in bones]}, expected {[hex(f) for _, f in kept]}")
    pivots = [-C.COMPOSITE_NECK if b == C.COMPOSITE_HEAD else 0.0 for b, _ in kept]
    check([float(r[1]) for r in bones] == pivots, f"{what}: bone records of the kept bones")
    check(ints(got.get("P", [])) == [[depth]], f"{what}: final pop count {got['P']}, expected {depth}")
    keys = [int(r[1], 0) for r in got.get("K", [])]
    by_bone = sorted([(b, k) for k, b, _ in C.COMPOSITE_LINKS if k in want["links"]] + [(0, 0)] * len(emitters))
    check(sorted(keys) == sorted(k for _, k in by_bone) and [dict((k, b) for b, k in by_bone)[k] for k in keys] ==
          sorted(b for b, _ in by_bone), f"{what}: link locations {keys} in bone order")
    check([int(r[1]) for r in got.get("E", [])] == [keys.index(0)] * len(emitters) if emitters else not got.get("E"),
          f"{what}: emitter keys {got.get('E')}")
    check(ints(got.get("C", [])) == [[0, deform[b], want["cloud_entry"]] for b in want.get("clouds", [])],
          f"{what}: clouds {got.get('C')}")
    check(ints(got.get("Y", [])) == [[c, e] + [deform[b] for b in bs] for c, (e, bs) in enumerate(want.get("cloth", []))],
          f"{what}: cloth {got.get('Y')}")
    # Every vertex on the bones of its part, a seam's vertices on the bones of both sides and at
    # the first part's position (the low legs' top corners at the torso's).
    sets = {(int(r[0]), int(r[1])): sorted(int(v) for v in r[2:]) for r in got.get("S", [])}
    heights = {}
    for part in want["present"]:
        bone, rows = PART_ROWS[part]
        for h in rows:
            heights.setdefault(h, []).append(bone)
    for mesh, _, x, y, z, s in got.get("V", []):
        h = -float(z)
        ok = h in heights and abs(float(x)) == 1.0 and float(y) == 0.0
        check(ok and sets.get((int(mesh), int(s))) == sorted(deform[b] for b in heights[h]),
              f"{what}: vertex at ({x}, {y}, {z}) on set {sets.get((int(mesh), int(s)))}")
    check(len(got.get("V", [])) == sum(m[1] for m in want["meshes"]), f"{what}: vertex count")


# The bone and the row heights of each part's plate (the low legs' top row welded to the waist).
PART_ROWS = {"torso": (C.COMPOSITE_CHEST, [C.COMPOSITE_WAIST, C.COMPOSITE_CHEST_ROW, C.COMPOSITE_NECK]),
             "head": (C.COMPOSITE_HEAD, [C.COMPOSITE_NECK, C.COMPOSITE_TOP]),
             "legs": (C.COMPOSITE_LEG, [0.0, C.COMPOSITE_WAIST]), "low_legs": (C.COMPOSITE_LEG, [0.0, C.COMPOSITE_WAIST])}


def cases():
    """(name, creation flags, dressings [(part names, expectations)])."""
    head, chest, hand, leg = C.COMPOSITE_HEAD, C.COMPOSITE_CHEST, C.COMPOSITE_HAND, C.COMPOSITE_LEG
    own = [k for k, _, _ in C.COMPOSITE_LINKS]
    everything = list(range(len(C.COMPOSITE_PARENTS)))
    return [
        # Another skeleton's part left out; head and legs share an entry; the low legs' corners
        # welded to the torso's (walked first); the sparks' cloud on the hand bone's number.
        ("dressed", 0, [(["torso", "head", "low_legs", "sparks", "stranger"],
                         {"words": [PART_WORD] * 4 + [0], "names": ["CompositeCloth", "CompositeSkin", "CompositeSpark"],
                          "meshes": [[0, 6], [1, 8]], "used": [chest, head, hand, leg], "links": own,
                          "present": ["torso", "head", "low_legs"],
                          "emitter": True, "clouds": [hand], "cloud_entry": 2})]),
        # Slot 0 empty under the parts-file flag: head and legs (and the head's cloud) dropped,
        # the body's own link locations left out.
        ("empty_slot", PARTS_FILE, [(["torso", "head", "legs"],
                                     {"words": [PART_WORD] * 3, "names": ["CompositeCloth"], "meshes": [[0, 6]],
                                      "used": [chest], "links": [], "emitter": False, "present": ["torso"]})]),
        # Cloth on every bone: the whole skeleton deforms.
        ("cape", 0, [(["torso", "cape"], {"words": [PART_WORD] * 2, "names": ["CompositeCloth"], "meshes": [[0, 6]],
                                         "used": everything, "links": own, "emitter": False,
                                         "cloth": [(0, everything)], "present": ["torso"]})]),
        # Dressed twice: the second combine starts from the body as loaded.
        ("redressed", 0, [(["head", "sparks"], {"words": [PART_WORD] * 2, "names": ["CompositeSkin", "CompositeSpark"],
                                                "meshes": [[0, 4]],
                                      "used": [head, hand], "links": own, "emitter": True, "clouds": [hand],
                                      "cloud_entry": 1, "present": ["head"]}),
                          (["legs", "torso"], {"words": [PART_WORD] * 2, "names": ["CompositeSkin", "CompositeCloth"],
                                               "meshes": [[0, 4], [1, 6]], "used": [leg, chest], "links": own,
                                               "emitter": False, "present": ["legs", "torso"]})]),
    ]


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
    a, b = (np.array(model_check.project(p, C.COMPOSITE_SIZE, w, h)) for p in neck_line())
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
    lines = [" ".join([name, str(flags), str(by_name["composite_body"])] +
                      [" ; ".join(" ".join(str(by_name["composite_" + p]) for p in parts) for parts, _ in dressings)])
             for name, flags, dressings in table]
    with tempfile.TemporaryDirectory() as tmp:
        models.pack_archive(tmp, "load")
        with open(os.path.join(tmp, "combine.txt"), "w") as f:
            f.write("\n".join(lines) + "\n")
        if not check(run_writer(launcher, exe, "MdlPartsForCheck.*", "OV_MODEL_DIR", tmp), "the test program failed"):
            return summary("combined composites")
        with open(os.path.join(tmp, "combine_out.txt")) as f:
            dump = read_dump(f.read().splitlines())
    for name, _, dressings in table:
        for d, (_, want) in enumerate(dressings):
            got = dump.get((name, d))
            if check(got is not None, f"{name} {d}: not dumped"):
                check_case(f"{name} {d}", got, want)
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
