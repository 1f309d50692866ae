"""The play profile's composite character: the test body's skeleton, sequences and link locations
at a person's size (the pre-game scene frames a character of about 70 units), its head upright,
and part files shaped as a figure: head, torso with arms, hips and two legs, a belt, hands and
boots. Each piece is a front plate crossed by a side plate, so that the figure keeps its shape
as it turns. Same part names, bones and seam keys as the test parts
(model_catalogue.composite_models); every part takes the stand-in character's opaque skin, drawn
as clothes (the test parts sample the composite record's instance texture or name a texture no
file holds, which left them unseen or translucent).
The stand-in character (the NPC classes' model) becomes the same figure in one piece on its
root bone, in its own skin. Written by models.build under OUT/play/models at the test files' ids.
"""
import copy
import struct

import model_catalogue as C
from formats import mdlpack as P

# The test parts are 5 units tall; the pre-game camera frames about 70.
SCALE = 14.0
DEPTH = 0.6  # the side plate's half width against the front's


def strip(rows, centre=0.0, depth_offset=0.0):
    """A crossed strip through rows of (height, half width): the front plate's vertices (each row's
    left, then right) first, so that seam indices count as in the test plates, then the side
    plate's; both windings. Positions scaled; texture coordinates as the test plates'."""
    positions, normals, uvs = [], [], []
    for h, w in rows:
        for x in (centre - w, centre + w):
            positions.append((x * SCALE, depth_offset * SCALE, -h * SCALE))
            normals.append((0.0, -1.0, 0.0))
            uvs.append((C.quantise((x + 1) / 2), C.quantise(h / C.COMPOSITE_TOP)))
    for h, w in rows:
        for y in (-w * DEPTH, w * DEPTH):
            positions.append((centre * SCALE, (y + depth_offset) * SCALE, -h * SCALE))
            normals.append((-1.0, 0.0, 0.0))
            uvs.append((C.quantise((centre + 1) / 2 + y / 4), C.quantise(h / C.COMPOSITE_TOP)))
    indices = []
    for plate in (0, 2 * len(rows)):
        for r in range(len(rows) - 1):
            a = plate + 2 * r
            indices += [a, a + 1, a + 3, a, a + 3, a + 2, a, a + 3, a + 1, a, a + 2, a + 3]
    return positions, normals, uvs, indices


def mesh(strips, bone, seams=None):
    """One mesh of the strips on one bone; `seams` maps a vertex of the first strip to its key."""
    positions, normals, uvs, indices = [], [], [], []
    for rows, centre, offset in strips:
        p, n, u, i = strip(rows, centre, offset)
        indices += [len(positions) + k for k in i]
        positions += p
        normals += n
        uvs += u
    seams = seams or {}
    return {"flags": P.MESH_NO_LOD1 | P.MESH_NO_LOD2, "value": 0, "indices": indices, "positions": positions,
            "normals": [P.pack_direction(v) for v in normals], "true_normals": normals, "uvs": [uvs],
            "group_sizes": [len(positions)], "bone_counts": [1], "slots": [bone],
            "seams": [(v, 0, seams[v], 0) for v in sorted(seams)]}


# The figure's outline, in the test parts' units (5 tall): rows of (height, half width).
HEAD = [(4.0, 0.16), (4.12, 0.3), (4.4, 0.4), (4.7, 0.38), (4.92, 0.26), (5.0, 0.1)]
TORSO = [(2.0, 0.42), (3.0, 0.5), (3.7, 0.74), (3.85, 0.5), (4.0, 0.16)]
ARM = [(3.75, 0.12), (2.95, 0.1), (2.2, 0.09)]
ARM_CENTRE = 0.84
HIPS = [(1.7, 0.44), (2.0, 0.42)]
LEG = [(0.1, 0.15), (1.0, 0.17), (1.8, 0.2)]
LEG_CENTRE = 0.22
BELT = [(1.875, 0.45), (2.15, 0.44)]
HAND = [(1.95, 0.1), (2.25, 0.1)]
BOOT = [(0.0, 0.17), (0.45, 0.16)]


def legs(top):
    hips = [(HIPS[0][0], HIPS[0][1]), (top, HIPS[1][1])]
    return mesh([(hips, 0.0, 0.0), (LEG, -LEG_CENTRE, 0.0), (LEG, LEG_CENTRE, 0.0)], C.COMPOSITE_LEG,
                {2: C.SEAM_WAIST_L, 3: C.SEAM_WAIST_R})


def body(test_body):
    """The test body at the figure's size, its head upright."""
    anim = copy.deepcopy(test_body["animation"])
    for n, track in enumerate(anim["tracks"]):
        if n == C.COMPOSITE_HEAD:
            track["head"] = [*(C.float_word(v * SCALE) for v in (0.0, 0.0, -C.COMPOSITE_NECK)), track["head"][3]]
            track["angles"] = [(32768, 32768, 32768)] * len(track["angles"])
    anim["sizes"] = [(kind, tuple(v * SCALE for v in size)) for kind, size in anim["sizes"]]
    offsets = {key: tuple(v * SCALE for v in offset) for key, offset in C.COMPOSITE_LINK_OFFSETS.items()}
    links = struct.pack("<I", len(C.COMPOSITE_LINKS)) + b"".join(
        struct.pack("<I3fII", key, *offsets.get(key, (0.0, 0.0, 0.0)), bone, vis) for key, bone, vis in C.COMPOSITE_LINKS)
    anim["sections"][P.ANIM_LINKS] = links
    return dict(test_body, animation=anim)


def stand_in(test):
    """The stand-in character as a whole figure in its own skin (a texture named by a file id; the
    parts' named textures open no file): its sequences and link locations kept, its size records
    at the figure's height."""
    desc = copy.deepcopy(test["stand_in_character"])
    root = 0
    desc["geometry"]["meshes"] = [
        mesh([(HEAD, 0.0, 0.0), (TORSO, 0.0, 0.0), (HIPS, 0.0, 0.0), (LEG, -LEG_CENTRE, 0.0),
              (LEG, LEG_CENTRE, 0.0), (BOOT, -LEG_CENTRE, -0.02), (BOOT, LEG_CENTRE, -0.02)], root),
        mesh([(ARM, -ARM_CENTRE, 0.0), (ARM, ARM_CENTRE, 0.0), (HAND, -ARM_CENTRE, 0.0), (HAND, ARM_CENTRE, 0.0)],
             root)]
    radius, height = TORSO[2][1] * SCALE, HEAD[-1][0] * SCALE
    desc["animation"]["sizes"] = [(kind, (radius, height, 0.0)) for kind, _ in desc["animation"]["sizes"]]
    return desc


def play_models(test):
    """(name, description) of the figure's files; `test` gives the test descriptions by name, whose
    textures and strings the figure keeps."""
    def part(name, meshes):
        desc = copy.deepcopy(test[name])
        desc["geometry"]["meshes"] = meshes
        # The stand-in's opaque skin, a file of the archive: no instance slot, no blending.
        textures = copy.deepcopy(test["stand_in_character"]["geometry"]["textures"])
        for texture in textures:
            texture["stages"] = [dict(stage, slot=0) for stage in texture["stages"]]
        desc["geometry"]["textures"] = textures
        desc["strings"] = {**desc["strings"], 3003: test["stand_in_character"]["strings"][3003]}
        return name, desc
    return [("composite_body", body(test["composite_body"])),
            part("composite_head", [mesh([(HEAD, 0.0, 0.0)], C.COMPOSITE_HEAD, {0: C.SEAM_NECK_L, 1: C.SEAM_NECK_R})]),
            part("composite_torso", [mesh([(TORSO, 0.0, 0.0)], C.COMPOSITE_CHEST,
                                          {0: C.SEAM_WAIST_L, 1: C.SEAM_WAIST_R, 8: C.SEAM_NECK_L, 9: C.SEAM_NECK_R}),
                                     mesh([(ARM, -ARM_CENTRE, 0.0), (ARM, ARM_CENTRE, 0.0)], C.COMPOSITE_CHEST)]),
            part("composite_legs", [legs(C.COMPOSITE_WAIST)]),
            # The creation scene's preview outfit dresses every body part in these: a whole
            # figure below the head, so that a dressed character keeps its torso and arms.
            part("composite_low_legs", [legs(C.COMPOSITE_LOW_WAIST),
                                        mesh([(TORSO, 0.0, -0.03)], C.COMPOSITE_LEG),
                                        mesh([(ARM, -ARM_CENTRE, 0.0), (ARM, ARM_CENTRE, 0.0)], C.COMPOSITE_LEG)]),
            part("composite_belly", [mesh([(BELT, 0.0, -0.05)], C.COMPOSITE_CHEST, {0: C.SEAM_WAIST_L, 1: C.SEAM_WAIST_R})]),
            part("composite_gloves", [mesh([(HAND, -ARM_CENTRE, 0.0)], C.COMPOSITE_HAND),
                                      mesh([(HAND, ARM_CENTRE, 0.0)], C.COMPOSITE_HAND)]),
            part("composite_boot", [mesh([(BOOT, -LEG_CENTRE, -0.02), (BOOT, LEG_CENTRE, -0.02)], C.COMPOSITE_FOOT)]),
            ("stand_in_character", stand_in(test))]
