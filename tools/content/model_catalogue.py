"""The catalogue of generated models: plain descriptions that formats/mdlpack.py packs.

Later models are added at the end, so earlier ones keep their file ids.
"""
import copy
import math
import struct

import char_models
from formats import mdlpack as P
import ids
import qmat
from rng import Rng

TYPE_MODEL, TYPE_UI_MODEL = 2, 5


def quantise(value):
    """A float as (integer part, fraction in 1/65535), the packed texture-coordinate form."""
    whole = math.floor(value)
    return whole, round((value - whole) * 65535)


def unit(v):
    length = math.sqrt(sum(c * c for c in v))
    return tuple(c / length for c in v)


# ---- shared pieces ---------------------------------------------------------------------------

def one_texture(reference, name_index):
    # The stage blends additively, so the entry takes a translucent sort order (stored 8).
    stage = {"flags": 1, "source": 0, "value": 0, "op": 2, "name": name_index, "slot": 1}
    return {"flags": 0, "sort": 8, "reference": reference, "kind": 1, "stages": [stage]}


def opaque_texture(reference, name_index):
    """One_texture's stage drawn opaque (stored op 0), so the entry takes the opaque sort order
    (stored 0): a character's figure, whose shadow silhouette the white fog whitens."""
    stage = {"flags": 1, "source": 0, "value": 0, "op": 0, "name": name_index, "slot": 1}
    return {"flags": 0, "sort": 0, "reference": reference, "kind": 1, "stages": [stage]}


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
            t += max(1, rng.choice((0, 1, 63, 64, 8191, 8192, spread, 1 << 20, 1 << 28)))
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


# ---- skins: textures and compiled materials as archive files -----------------------------------

SKIN_SIZE = 8
# The skin's quarters, as (red, green, blue): top left, top right, bottom left, bottom right
# (top = texture coordinate v 0).
SKIN_QUARTERS = [(230, 60, 40), (40, 200, 60), (50, 80, 230), (240, 220, 60)]
TGA_HEAD = struct.Struct("<BBBHHBHHHHBB")
TGA_TOP_LEFT = 0x28  # eight alpha bits, rows from the top


def skin_pixels(quarters=SKIN_QUARTERS):
    """Rows of (red, green, blue) of the skin texture, top row first."""
    half = SKIN_SIZE // 2
    return [[quarters[2 * (y >= half) + (x >= half)] for x in range(SKIN_SIZE)] for y in range(SKIN_SIZE)]


def skin_texture(quarters=SKIN_QUARTERS):
    """An uncompressed 32-bit TGA of the skin."""
    head = TGA_HEAD.pack(0, 0, 2, 0, 0, 0, 0, 0, SKIN_SIZE, SKIN_SIZE, 32, TGA_TOP_LEFT)
    return head + b"".join(bytes((b, g, r, 255)) for row in skin_pixels(quarters) for r, g, b in row)


# The solid material: lit (material flag 0x2), the texture times the lit vertex colour (stage
# flags, in the file's bits: blend kind 13, colour and alpha from source B, the lit colour).
SOLID_LIT = 0x2
SOLID_STAGE = {"op": 6, "coord": 0, "transform": 0xFFFFFFFF, "flags": 0b110010, "texture": 0}


def solid_material():
    return qmat.image([(b"GRMT", qmat.grmt(flags=SOLID_LIT)), (b"GRSN", qmat.grsn([SOLID_STAGE]))])


def skinned(registry, desc, quarters=SKIN_QUARTERS):
    """The model's texture names and compiled-material names become archive files of their own:
    the skin texture and the solid material. Their bytes go to desc["files"] by file id."""
    strings = dict(desc["strings"])
    files = {}
    for cid, make in ((3003, lambda: skin_texture(quarters)), (3008, solid_material)):
        file_ids = [registry.file("texture") for _ in strings.get(cid, [])]
        if file_ids:
            strings[cid] = anim_file_names(file_ids)
            files.update({n: make() for n in file_ids})
    return dict(desc, strings=strings, files=files,
                truth=dict(desc.get("truth", {}), skin=[list(row) for row in skin_pixels(quarters)]))


# The character model that names agent sounds under the agent view's sound keys: variant bit
# 0x1 under its first key, 0x4 under its second, two sounds under the common key, the impact key
# 0 and the action entry 3.
AGENT_SOUND_MODEL = "char_anim_armed"


def agent_sounds(registry, desc):
    import models
    keys = models.sound_key_tables()
    names = ["Creak", "Rattle", "Hum", "Ping"]
    keyed = [(keys["variants"][0][0], 0), (keys["variants"][2][1], 1), (models.SOUND_KEY_COMMON, 2),
             (models.SOUND_KEY_COMMON, 3), (keys["impact"][0], 3), (keys["actions"][3], 1)]
    extras = [struct.pack("<III", name, 0, key) for key, name in sorted(keyed)]
    anim = dict(desc["animation"], sounds={"wide": False, "extras": extras, "records": []})
    truth = {"agent_sound_keys": [[key, names[name]] for key, name in sorted(keyed)]}
    return voiced(registry, dict(desc, animation=anim, strings={**desc["strings"], 3004: names},
                                 truth=dict(desc.get("truth", {}), **truth)))


def voiced(registry, desc):
    """The model's sound names become archive files of their own, MP3 sounds of the generator's
    sound module; truth["sound_files"] keeps each name's file id."""
    import sounds
    strings = dict(desc["strings"])
    names = strings.get(3004, [])
    file_ids = [registry.file("sound") for _ in names]
    strings[3004] = anim_file_names(file_ids)
    files = dict(desc.get("files", {}))
    files.update({n: sounds.model_sound(name) for n, name in zip(file_ids, names)})
    truth = dict(desc.get("truth", {}), sound_files=dict(zip(names, file_ids)))
    return dict(desc, strings=strings, files=files, truth=truth)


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
    positions, normals, uvs, tangents, binormals, indices = [], [], [], [], [], []
    columns = 6
    for c in range(columns):
        for r in range(2):
            positions.append((float(c), float(r), 0.0))
            normals.append(unit((0.1 * c - 0.25, 0.2, -1.0)))
            tangents.append((1.0, 0.0, 0.0))
            binormals.append(unit((0.0, 1.0, 0.05 * c)))
            uvs.append((quantise(c / (columns - 1)), quantise(r * 0.5)))
    for c in range(columns - 1):
        a = 2 * c
        indices += [a, a + 2, a + 1, a + 1, a + 2, a + 3]
    return {"flags": 0, "value": 2, "indices": indices, "positions": positions,
            "normals": [P.pack_direction(n) for n in normals], "true_normals": normals,
            "tangents": [P.pack_direction(t) for t in tangents], "true_tangents": tangents,
            "binormals": [P.pack_direction(b) for b in binormals], "true_binormals": binormals,
            "uvs": [uvs, [(quantise(-0.25), quantise(3.5))] * 12],
            "group_sizes": [4, 4, 4], "bone_counts": [1, 2, 1], "slots": [0, 0, 1, 2],
            "seams": [(0, 1, 0, 0), (11, 0, 1, 0)]}


def collision_records(count):
    return struct.pack("<II", 2, count) + b"".join(struct.pack("<4I", i, 1, 2, 3) for i in range(count))


def sphere_mesh(rings=8, segments=12):
    """A UV sphere whose seam column is doubled: the copies are locked by seam items."""
    positions, normals, uvs, indices = [], [], [], []
    for r in range(rings + 1):
        theta = math.pi * r / rings
        for s in range(segments + 1):  # column `segments` repeats column 0 with u = 1
            phi = 2 * math.pi * s / segments
            n = (math.sin(theta) * math.cos(phi), math.sin(theta) * math.sin(phi), math.cos(theta))
            positions.append(n)
            normals.append(n)
            uvs.append((quantise(s / segments), quantise(r / rings)))
    row = segments + 1
    for r in range(rings):
        for s in range(segments):
            a, b = r * row + s, (r + 1) * row + s
            indices += [a, b, a + 1, a + 1, b, b + 1]
    seams = [(r * row + segments, r * row, 0, 1) for r in range(rings + 1)]
    return {"flags": P.MESH_MARK, "value": 1, "indices": indices, "positions": positions,
            "normals": [P.pack_direction(n) for n in normals], "true_normals": normals, "uvs": [uvs],
            "group_sizes": [len(positions)], "bone_counts": [1], "slots": [0], "seams": seams}


def cloth_grid():
    """Four columns by three rows hanging from the top row (pinned vertices first), sagging."""
    positions = [(float(c), 0.125 * r * (c - 1.5) ** 2, float(-r)) for r in range(3) for c in range(4)]
    indices = []
    for r in range(2):
        for c in range(3):
            a = r * 4 + c
            indices += [a, a + 4, a + 1, a + 1, a + 4, a + 5]
    # A group of one slot per vertex, the binding of vertex v being v (the renumbering shows in
    # them); a sphere collider on slot 1.
    return {"flags": 0x40, "bend": 1, "words1": [1] * 12, "words2": list(range(12)), "pinned": 4,
            "bindings": list(range(12)), "positions": positions,
            "uvs": [[(c / 4, r / 2)] for r in range(3) for c in range(4)], "indices": indices,
            "colliders": [struct.pack("<II7f", 1, 2, 0.5, 0.0, -1.0, 0.0, 0.0, 1.0, 0.75)],
            "weights": [(4, 200), (11, 17)]}


def pinned_cloth():
    """A triangle whose vertices are all pinned: simulated on its full mesh."""
    return {"flags": 0, "bend": 0, "words1": [1] * 8, "words2": list(range(8)), "pinned": 3,
            "bindings": [5, 6, 7],
            "positions": [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, 0.0, -1.0)],
            "uvs": [[(0.0, 0.0)], [(1.0, 0.0)], [(0.0, 1.0)]],
            "indices": [0, 2, 1], "colliders": [], "weights": []}


def flat_mesh():
    """Two triangles without texture coordinates over two groups."""
    positions = [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (1.0, 1.0, 0.0), (0.0, 1.0, 0.0)]
    normals = [(0.0, 0.0, 1.0), unit((0.3, 0.0, 1.0)), unit((0.0, -0.4, 1.0)), unit((0.6, 0.79, 0.1))]
    return {"flags": 0, "value": 4, "indices": [0, 1, 2, 0, 2, 3], "positions": positions,
            "normals": [P.pack_direction(n) for n in normals], "true_normals": normals, "uvs": [],
            "group_sizes": [3, 1], "bone_counts": [2, 1], "slots": [0, 1, 2], "seams": [(3, 0, 0, 0)]}


def tuft_mesh():
    """A blade of grass: an upright quad standing on the origin (the world's up is -z), textured
    over the whole texture, its four vertices in one bone group on the first texture entry."""
    h = TUFT_SIZE / 2
    positions = [(-h, 0.0, 0.0), (h, 0.0, 0.0), (h, 0.0, -TUFT_SIZE), (-h, 0.0, -TUFT_SIZE)]
    normals = [(0.0, -1.0, 0.0)] * 4
    uvs = [(quantise(u), quantise(v)) for u, v in ((0.0, 1.0), (1.0, 1.0), (1.0, 0.0), (0.0, 0.0))]
    return {"flags": P.MESH_NO_LOD1 | P.MESH_NO_LOD2, "value": 0, "indices": [0, 1, 2, 0, 2, 3],
            "positions": positions, "normals": [P.pack_direction(n) for n in normals], "true_normals": normals,
            "uvs": [uvs], "group_sizes": [4], "bone_counts": [1], "slots": [0],
            "seams": []}


def picture(image):
    """A user-interface picture chunk: version 1, a word, count 1, the image offset, the image."""
    return struct.pack("<4I", 1, 0, 1, 16) + image


def anim_file_names(file_ids):
    return ["".join(chr(u) for u in ids.file_name_units(n)) for n in file_ids]


def catalogue(registry):
    """(name, file id, container type, description) of every model: those of the model range in
    file-id order, the pre-game scene's at their fixed ids among them."""
    models = []
    rng = Rng("models")

    # One root bone at the origin (a pivot of three floats, no pops) left pushed at the end: its
    # slot carries the instance's placement.
    box_anim = animation_base([track(rng, 3, 5000, ROOT_BONE_HEAD)],
                              [sequence(0x100, 0, 100000), sequence(0x200, 100000, 250000)])
    box_anim["bone_value"] = 1
    box = skinned(registry, {"geometry": geometry_base([one_texture(0x40001, 0)], [one_material(0)], [box_mesh()]),
                             "animation": box_anim,
                             "strings": {3003: ["BoxSkin"], 3008: ["BoxSolid"]}, "raw": {3002: collision_records(2)}})
    models.append(("textured_box", registry.file("model"), TYPE_MODEL, box))

    # Heads start with the pivot's three floats: the first bone's pivot words are numbers too.
    strip_tracks = [track(rng, 5 + i, 20000 * (i + 1), [i, max(i - 1, 0), 0, i]) for i in range(3)]
    strip_sounds = {"wide": True, "extras": [struct.pack("<III", 2, 0x55, 7)], "records": [
        {"a": 10, "sequence": 0x300, "occurrence": 0, "b": 1, "c": 0, "d": 1, "e": 2, "f": 3},
        {"a": 5, "sequence": 0x300, "occurrence": 1, "b": 1, "c": 0, "d": 1, "e": 2, "f": 3},
        # The ambient hum's range factor is a float: nine times the default distance scale.
        {"a": 0, "sequence": 0xd3bdf2c9, "occurrence": 0, "b": 2, "c": float_word(9.0), "d": 0, "e": 0, "f": 0}]}
    strip = {"geometry": geometry_base([one_texture(0x40002, 0), one_texture(0x40003, 1)],
                                       [one_material(0, ("Tint", "Wave"))], [strip_mesh()]),
             "animation": animation_base(strip_tracks,
                                         [sequence(0x300, 0, 50000, 0, 2), sequence(0x300, 50000, 90000, 2, 3),
                                          sequence(0x301, 0, 10, 3, 3)],
                                         events=[(0, 1), (25000, 2), (60000, 3)], sounds=strip_sounds),
             "strings": {3003: ["StripSkin", "StripDetail"], 3004: ["Creak", "Rattle", "Hum"], 3008: ["StripCloth"]}}
    strip["geometry"]["matrix_index"] = 1
    models.append(("skinned_strip", registry.file("model"), TYPE_MODEL, voiced(registry, strip)))

    pictures = [bytes(range(64)), bytes(range(64, 160))]
    ui_box = dict(box, raw={3002: collision_records(1), 4003: picture(pictures[0]), 4010: picture(pictures[1])},
                  truth={"ui_images": [p.hex() for p in pictures]}, strings={**box["strings"], 3004: ["Ping"]})
    # The ping belongs to the first sequence, the one the model view plays.
    ui_box["animation"] = dict(box["animation"], sounds={"wide": False, "extras": [], "records": [
        {"a": 1, "sequence": 0x100, "occurrence": 0, "b": 0, "c": 0, "d": 0, "e": 0, "f": 0}]})
    models.append(("picture_box", registry.file("model"), TYPE_UI_MODEL, voiced(registry, ui_box)))

    sphere = {"geometry": geometry_base([one_texture(0x40004, 0)], [one_material(0)], [sphere_mesh()],
                                        slot_flag=0, reduce=(0.1, 0.3)),
              "animation": animation_base([track(rng, 2, 100, ROOT_BONE_HEAD)], [sequence(0x10, 0, 1000)]),
              "strings": {3003: ["Globe"], 3008: ["GlobeSolid"]}}
    # One root bone at the origin left pushed, like the box's: its slot carries the placement.
    sphere["animation"]["bone_value"] = 1
    models.append(("seamed_sphere", registry.file("model"), TYPE_MODEL, skinned(registry, sphere)))

    # Every effect section, and every animation section beside the bone tracks.
    cloth, pinned = cloth_grid(), pinned_cloth()
    effects_geo = geometry_base([one_texture(0x40005, 0)], [one_material(0)], [box_mesh()])
    effects_geo["sections"] = {
        P.GEO_LIGHTS: P.lights([(0, (10, 20, 30), 1.5, 0.0, 0.0), (1, (40, 50, 60), 2.0, 5.0, 7.0),
                                (0, (70, 80, 90), 0.5, 10.0, 300.0), (3, (1, 2, 3), 1.0, 0.0, 50.0)]),
        P.GEO_LIGHT_ANIMS: P.light_anims([(1, [(0.0, (255, 0, 0)), (0.5, (0, 255, 0))], [(0.25, 7), (0.75, 8)], [],
                                           [(1.0, 9), (1.5, 10)])]),
        P.GEO_CLOTH: P.cloth_list([cloth, pinned]),
        P.GEO_LIGHTNING: P.lightning([(2, 3), (1, 1)]),
        P.GEO_COLLISION: P.collision_meshes([([0, 1, 2], [(0, 0, 0), (1, 0, 0), (0, 1, 0)])]),
        P.GEO_STREAKS: P.streaks([0, -1], 3),
        P.GEO_VIS_GROUPS: P.vis_groups([[(0, 0), (1, 0)], [(2, 1)]]),
        P.GEO_CLOUDS: P.clouds([0, -1], [[5, 2], [7]], [0, 3]),
    }
    tex_times = [([0, 100, 250], [0, 40]), ([], [10, 11, 1 << 30])]
    effects_anim = animation_base([track(rng, 4, 3000, [0, 0xFFFFFFFF, 2, 0])],
                                  [sequence(0x40, 0, 100000, 0, 1), sequence(0x41, 0, 50000, 1, 1)],
                                  events=[(500, 4)])
    effects_anim["sections"] = {
        P.ANIM_LINKS: P.links([3, 1]),
        0x4000: P.deformers([(0x40, 1, [1]), (0x41, 2, [1, 1])]),
        0x40: P.track_records([(1, [struct.pack("<II", 0, 0xFF00FF00), struct.pack("<II", 500, 0x80FFFFFF)])], 8),
        0x20: P.tex_anims(tex_times, 5),
        0x800: P.track_records([(2, [bytes(8)])], 8),
        0x2000: P.track_records([(3, [struct.pack("<IB", 0, 1), struct.pack("<IB", 10, 0)])], 5),
        0x1000: P.track_records([(4, [struct.pack("<I4f", 0, 1, 2, 3, 4), struct.pack("<I4f", 9, 4, 3, 2, 1)])], 20),
        0x8000: P.triggers([(100, 1, 2), (200, 3, 4)]),
        0x80: P.vis_tracks([(0, [0, 5000]), (1, [])]),
        0x400: P.track_records([(5, [struct.pack("<If", 0, 0.5), struct.pack("<If", 30, 1.5)])], 8),
    }
    effects = {"geometry": effects_geo, "animation": effects_anim,
               "strings": {3003: ["Spark"], 3008: ["SparkSolid"], 3009: ["Ember"]},
               "raw": {3002: collision_records(1), 3006: struct.pack("<I", 1) + b"payload!",
                       3007: struct.pack("<IIII", 1, 1, 9, 2) + bytes(32)},
               "truth": {"lights": [0, 1, 0, 3], "light_anims": [[1, [0.0, 0.5, 0.25, 0.75, 1.0, 1.5]]],
                         "cloths": [{k: c[k] for k in ("flags", "bend", "pinned", "bindings", "positions",
                                                       "uvs", "indices", "weights")} for c in (cloth, pinned)],
                         "clouds": {"bones": [0, 0xFFFFFFFF], "keys": [5, 2, 7], "obstacles": [0, 3]},
                         "vis_groups": [[[0, 0], [1, 0]], [[2, 1]]],
                         "tex_anims": [[list(a), list(b)] for a, b in tex_times]}}
    models.append(("effects", registry.file("model"), TYPE_MODEL, effects))

    # Geometry 0x400 only in a model of its own: the loader refuses it.
    odd_geo = geometry_base([], [], [box_mesh()], slot_flag=0)
    odd_geo["sections"] = {P.GEO_0X400: P.geo_0x400([(3, 2)])}
    models.append(("geometry_0x400", registry.file("model"), TYPE_MODEL, {"geometry": odd_geo}))

    # Animation files combined into a walker: same signatures and bone count, own sequences.
    walker_id = registry.file("model")
    anim_ids = [registry.file("model"), registry.file("model")]
    # Track heads start with the pivot's three floats: words that are numbers (no NaN) keep the
    # drawn bones finite. Its box has one transform slot: the second bone, beside the first on
    # the stack (one level left pushed), writes none.
    def walker_anim(tracks, sequences, **more):
        return dict(animation_base(tracks, sequences, **more), bone_value=1)

    walker_tracks = [track(rng, 3, 700, [i, 0, 0, ARM_POP_ONE | ARM_NO_SLOT if i else 0]) for i in range(2)]
    walker = {"geometry": geometry_base([one_texture(0x40006, 0)], [one_material(0)], [box_mesh()]),
              "animation": walker_anim(walker_tracks, [sequence(7, 0, 1000), sequence(9, 0, 2000)]),
              "strings": {3003: ["Walker"], 3008: ["WalkerSolid"]},
              "raw": {3005: P.string_table(anim_file_names(anim_ids))},
              "truth": {"anim_files": anim_file_names(anim_ids)}}
    models.append(("walker", walker_id, TYPE_MODEL, skinned(registry, walker)))
    for n, file_id in enumerate(anim_ids):
        tracks = [track(rng, 2 + n, 900, [i, 0, 0, ARM_POP_ONE | ARM_NO_SLOT if i else 0]) for i in range(2)]
        seqs = [sequence(7, 0, 500, 0, 1), sequence(11 + n, 0, 800, 1, 1)]
        models.append((f"walker_anims_{n}", file_id, TYPE_MODEL,
                       {"animation": walker_anim(tracks, seqs, events=[(100, 1)])}))

    panel = {"geometry": geometry_base([], [], [flat_mesh()], slot_flag=0)}
    models.append(("flat_panel", registry.file("model"), TYPE_MODEL, panel))

    # The box without texture slots: its instances share their material sets (the instance
    # benchmark's model).
    plain_box = {"geometry": geometry_base([one_texture(0x40007, 0)], [one_material(0)], [box_mesh()], slot_flag=0),
                 "animation": box["animation"], "strings": box["strings"]}
    models.append(("plain_box", registry.file("model"), TYPE_MODEL, plain_box))

    # Shown by -devmodel: a plate on bone 0 and an arm on bone 1 turning about the vertical axis
    # once in 1.3 s, inside its size record's box; 38 more turning bones write no slot.
    arm_bones = [{"head": [0, 0, 0, 0], "pos_times": [], "positions": [], "rot_times": [], "angles": [],
                  "scale_times": [], "scales": []}]
    turn = {"head": [0, 0, 0, ARM_POP_ONE], "pos_times": [], "positions": [],
            "rot_times": [0, 32500, 65000, 97500, 130000],
            "angles": [(32768, 32768, z) for z in (32768, 49151, 65535, 16384, 32768)],
            "scale_times": [], "scales": []}
    arm_bones += [turn] + [dict(turn, head=[0, 0, 0, ARM_POP_ONE | ARM_NO_SLOT]) for _ in range(38)]
    arm_anim = animation_base(arm_bones, [sequence(0x500, 0, 130000)])
    arm_anim["sizes"] = [(0, ARM_SIZE)]
    arm_anim["bone_value"] = 1
    arm_geo = geometry_base([one_texture(0x40008, 0)], [one_material(0)], [arm_mesh()], slot_flag=0)
    arm_geo["matrix_index"] = 1
    arm = {"geometry": arm_geo, "animation": arm_anim, "strings": {3003: ["ArmSkin"], 3008: ["ArmSolid"]},
           "truth": {"size": list(ARM_SIZE)}}
    models.append(("turning_arm", registry.file("model"), TYPE_MODEL, skinned(registry, arm)))
    # Animated values of every kind on a three-level skeleton, and a 40-bone chain of the same
    # build for the bone-pass benchmark.
    models.append(("animated_rig", registry.file("model"), TYPE_MODEL, animated_rig(3)))
    models.append(("long_rig", registry.file("model"), TYPE_MODEL, animated_rig(40)))

    # Cluster models (ground cover): one upright geoset of one bone group and one plain texture
    # each; the two tufts name the same texture, the pair has two geosets and fails the cluster rules.
    tuft = {"strings": {3003: anim_file_names([CLUSTER_TEXTURE_ID])},
            "files": {CLUSTER_TEXTURE_ID: skin_texture(CLUSTER_QUARTERS)}}
    for n in range(2):
        models.append((f"cluster_tuft_{n}", registry.file("model"), TYPE_MODEL,
                       dict(tuft, geometry=geometry_base([cluster_texture()], [], [tuft_mesh()], slot_flag=0))))
    models.append(("cluster_pair", registry.file("model"), TYPE_MODEL,
                   dict(tuft, geometry=geometry_base([cluster_texture()], [], [tuft_mesh(), tuft_mesh()],
                                                     slot_flag=0))))

    # A prop to stand on: collision meshes, collision records, size records and volume groups.
    prop_geo = geometry_base([one_texture(0x40008, 0)], [one_material(0)], [box_mesh()], slot_flag=0)
    prop_geo["sections"] = {P.GEO_COLLISION: P.collision_meshes(collision_prop_meshes())}
    prop = {"geometry": prop_geo,
            "animation": animation_base([track(rng, 2, 100, [0, 0xFFFFFFFF, 0, 0])], [sequence(0x10, 0, 1000)]),
            "strings": {3003: ["Crate"], 3008: ["CrateSolid"]},
            "raw": {3002: collision_records(3), 3007: volume_groups(PROP_VOLUME_GROUPS)},
            "truth": {"collision_meshes": collision_prop_meshes(), "volume_groups": PROP_VOLUME_GROUPS}}
    models.append(("collision_prop", registry.file("model"), TYPE_MODEL, prop))

    # A still box: one texture and no material, one sequence over a bone without keys, so its
    # instances settle and cost only their appending (the frame benchmark's static model).
    still_mesh = dict(box_mesh(), value=0)
    still_bone = {"head": ROOT_BONE_HEAD, "pos_times": [], "positions": [], "rot_times": [], "angles": [],
                  "scale_times": [], "scales": []}
    still_anim = animation_base([still_bone], [sequence(0x10, 0, 1000)])
    still_anim["bone_value"] = 1
    still = {"geometry": geometry_base([one_texture(0x40007, 0)], [], [still_mesh], slot_flag=0),
             "animation": still_anim, "strings": {3003: ["StillSkin"]}}
    models.append(("still_box", registry.file("model"), TYPE_MODEL, still))
    # A composite body and the part files it is dressed from.
    for name, desc in composite_models():
        models.append((name, registry.file("model"), TYPE_MODEL, desc))
    models.append(("billboard_rig", registry.file("model"), TYPE_MODEL, billboard_rig()))
    # The rig with link locations away from its bones' origins, where children are linked.
    models.append(("linked_rig", registry.file("model"), TYPE_MODEL, animated_rig(3, LINKED_RIG_LINKS)))
    # A still sphere of 2,000 triangles on the still box's build: a crowd of far instances of a
    # model of some weight (the impostor benchmark's model). It is of a person's size, standing on
    # its origin, so that its size record gives pictures of 64 x 64 and a far crowd covers pixels.
    # Not marked: a marked mesh is hidden at the farthest detail level, where the crowd stands.
    globe_mesh = dict(sphere_mesh(25, 40), value=0, flags=0)
    # Held as the file's floats: the read-back compares them exactly.
    globe_mesh["positions"] = [struct.unpack("<3f", struct.pack("<3f", GLOBE_RADIUS * x, GLOBE_RADIUS * y,
                                                                GLOBE_RADIUS * (z - 1)))
                               for x, y, z in globe_mesh["positions"]]
    globe_anim = animation_base([dict(still_bone, head=[0, 0, 0, 0])], [sequence(0x10, 0, 1000)])
    globe_anim["bone_value"] = 1
    globe_anim["sizes"] = [(0, GLOBE_SIZE)]
    globe_geo = geometry_base([one_texture(0x40004, 0)], [], [globe_mesh], slot_flag=0)
    globe_geo["matrix_index"] = 1
    globe = {"geometry": globe_geo, "animation": globe_anim, "strings": {3003: ["DenseGlobe"]}}
    models.append(("dense_globe", registry.file("model"), TYPE_MODEL, globe))
    # More composite cases: a body with visibility groups, deformer records and an animation
    # file; parts welding within one entry, in two visibility groups, on the foot alone, and
    # clouds on bones 0, -1 and the foot with interleaved emitters.
    rigged_id, moves_id = registry.file("model"), registry.file("model")
    rigged, moves = composite_rigged(anim_file_names([moves_id]))
    models.append(("composite_rigged", rigged_id, TYPE_MODEL, rigged))
    models.append(("composite_rigged_moves", moves_id, TYPE_MODEL, moves))
    for name, desc in composite_extra_parts():
        models.append((name, registry.file("model"), TYPE_MODEL, desc))
    # Held items for the composite body's attach points: a weapon held in both hands (item type
    # 32), and a shield that a coloured item names although it has no armour texture.
    for name, skin in (("held_weapon", "HeldWeaponSkin"), ("held_shield", "HeldShieldSkin")):
        held = {"geometry": geometry_base([one_texture(0x40007, 0)], [], [still_mesh], slot_flag=0),
                "animation": still_anim, "strings": {3003: [skin]}}
        models.append((name, registry.file("model"), TYPE_MODEL, held))
    # The pre-game scene's set at the file ids the program names, and the character the
    # pre-game stand-ins show.
    models += scene_models(registry)
    models.append(("stand_in_character", registry.file("model"), TYPE_MODEL, stand_in_character(registry)))
    # Still boxes with the sequence sets of the character animation slots.
    def char_model(sequences):
        return {"geometry": geometry_base([one_texture(0x40007, 0)], [], [still_mesh], slot_flag=0),
                "animation": char_models.animation(sequences(), still_anim), "strings": {3003: ["StillSkin"]}}
    for name, sequences in char_models.MODELS:
        desc = char_model(sequences)
        if name == AGENT_SOUND_MODEL:
            desc = agent_sounds(registry, desc)
        models.append((name, registry.file("model"), TYPE_MODEL, desc))
    # Ground-cover models that the generated map's zones name: still boxes whose size records
    # give their radii and fade distances.
    for name, sizes, flags in ZONE_MODELS:
        geo = dict(geometry_base([one_texture(0x40007, 0)], [], [still_mesh], slot_flag=0), flags=flags)
        models.append((name, registry.file("model"), TYPE_MODEL,
                       {"geometry": geo, "animation": dict(still_anim, sizes=sizes), "strings": {3003: ["StillSkin"]}}))
    # The pre-game character's auxiliary model: a still box linked at the body's head key point.
    crest_anim = dict(still_anim, value36=COMPOSITE_KEY_POINT)
    crest = {"geometry": geometry_base([one_texture(0x40007, 0)], [], [still_mesh], slot_flag=0),
             "animation": crest_anim, "strings": {3003: ["CrestSkin"]}}
    models.append(("composite_crest", registry.file("model"), TYPE_MODEL, crest))
    for name, sequences in char_models.LATE_MODELS:
        models.append((name, registry.file("model"), TYPE_MODEL, char_model(sequences)))
    # Gadgets, an item, its glow and its drop carrier, in the stand-in character's skin.
    import object_models
    stand_in = next(desc for name, _, _, desc in models if name == "stand_in_character")
    models += [(name, file_id, TYPE_MODEL, desc) for name, file_id, desc in object_models.object_models(registry, stand_in)]
    # What characters carry: fighters with attach points, a sword, sheathed weapons and bundles.
    import link_models
    models += [(name, file_id, TYPE_MODEL, desc) for name, file_id, desc in link_models.link_models(registry, stand_in)]
    # What the selection stands on the ground: its marker and the eight flags.
    import marker_models
    models += [(name, file_id, TYPE_MODEL, desc) for name, file_id, desc in marker_models.marker_models(stand_in)]
    # The generated map's tall prop, its texture in slot 1.
    import prop_models
    models += [(name, file_id, TYPE_MODEL, desc) for name, file_id, desc in prop_models.prop_models(stand_in)]
    return models


# (name, size records, geometry flags): kind 0 is (extent, footprint radius), kind 1 (collision
# radius, footprint radius), each a value a float holds exactly; a fade distance of max(2 extent, footprint) x 6.7876 comes to 2,000
# for the fern and 20,000 for the pine; flag 0x40 keeps the boulder from see-through fading.
ZONE_MODELS = [
    ("zone_fern", [(0, (147.328125, 100.0, 0.0))], 0x1000),
    ("zone_pine", [(0, (1473.28125, 400.0, 0.0))], 0x1000),
    ("zone_rock", [(1, (12.0, 30.0, 0.0))], 0x1000),
    ("zone_boulder", [(0, (200.0, 80.0, 0.0)), (1, (60.0, 90.0, 0.0))], 0x1040),
]
ARM_POP_ONE, ARM_NO_SLOT = 0x1, 0x10000000
ROOT_BONE_HEAD = [0, 0, 0, 0]  # pivot (0.0, 0.0, 0.0), flags 0
ARM_SIZE = (2.0, 1.0, -1.0)  # half width, top, bottom
GLOBE_RADIUS = 50.0
GLOBE_SIZE = (GLOBE_RADIUS, 2 * GLOBE_RADIUS, 0.0)  # radius, top, bottom (heights along -z)


def arm_mesh():
    """Two upright plates, both windings: x from -2 to 0 and z from -1 to 0 on bone 0, x from 0
    to 2 and z from -0.5 to 0.5 on bone 1. Half the arm stands beyond the plate's edge, so that it
    shows at every angle but edge-on, even turned behind the plate."""
    positions = [(-2.0, 0.0, -1.0), (0.0, 0.0, -1.0), (0.0, 0.0, 0.0), (-2.0, 0.0, 0.0),
                 (0.0, 0.0, -0.5), (2.0, 0.0, -0.5), (2.0, 0.0, 0.5), (0.0, 0.0, 0.5)]
    normals = [(0.0, -1.0, 0.0)] * 8
    uvs = [(quantise(u), quantise(v)) for u, v in ((0, 0), (1, 0), (1, 1), (0, 1))] * 2
    indices = []
    for base in (0, 4):
        indices += [base, base + 1, base + 2, base, base + 2, base + 3]
        indices += [base, base + 2, base + 1, base, base + 3, base + 2]
    return {"flags": P.MESH_NO_LOD1 | P.MESH_NO_LOD2, "value": 1, "indices": indices, "positions": positions,
            "normals": [P.pack_direction(n) for n in normals], "true_normals": normals, "uvs": [uvs],
            "group_sizes": [4, 4], "bone_counts": [1, 1], "slots": [0, 1], "seams": []}


# The rig's texture animations (head: key, base offset, flags; then offset and scale keys): the
# first keyed, the second looping on the clock and named by the projected stage.
RIG_TEX_ANIMS = [
    (struct.pack("<I3fI", 0x31, 0.125, -0.25, 0.0, 0),
     [(0, (0.0, 0.0, 0.0)), (100000, (1.0, 0.5, 0.0)), (200000, (0.0, 2.0, 0.0))],
     [(0, (1.0, 1.0, 1.0)), (200000, (3.0, 0.5, 1.0))]),
    (struct.pack("<I3fI", 0x32, 0.0, 0.5, 0.0, 0x8000000), [(0, (0.0, 0.0, 0.0)), (30000, (2.0, -1.0, 0.0))], []),
]
RIG_VISIBLE_TIMES = [30000, 60000]


def float_word(value):
    return struct.unpack("<I", struct.pack("<f", value))[0]


def rig_pops(i):
    """Chains of four bones side by side: every fourth bone climbs back to the root."""
    return 4 if i and i % 4 == 0 else 0


def rig_track(i, links=0):
    """Bone i of the rig carrying `links` link locations; keys over 0-200000."""
    pivot = (0.0, float(i % 4), 0.25 * i)
    times = [0, 40000 + 1000 * i, 100000, 200000]
    return {"head": [*(float_word(v) for v in pivot), rig_pops(i) | links << 8],
            "pos_times": times, "positions": [(0.0, 0.0, 0.0), (0.5, 0.25 * (i + 1), 0.0), (1.0, 0.0, -0.5),
                                              (0.0, 1.0, 0.5)],
            "rot_times": times, "angles": [(32768, 32768, 32768), (32768 + 4000 + 100 * i, 30000, 36000),
                                           (20000, 32768 - 2000 * (i % 3), 40000), (36000, 34000, 28000 + 37 * i)],
            "scale_times": [0, 100000, 200000] if i % 3 != 1 else [],
            "scales": [(1.0, 1.0, 1.0), (1.5, 0.75, 1.25), (1.0, 2.0, 1.0)] if i % 3 != 1 else []}


# (bone, key, offset) of the linked rig's link locations.
LINKED_RIG_LINKS = [(1, 0x7B, (0.5, 0.0, 0.25)), (2, 0x7C, (0.0, 0.75, -0.5))]


def animated_rig(bones, links=None):
    """A strip skinned to a chain of bones with position, rotation and scale tracks; sequences
    0x700 (0-100000) and 0x701 (100000-200000), 0x702 layered onto the last bone; a texture with a
    keyed and a projected texture animation; material constants on a scalar, a colour, a
    four-float and a byte track; the material's own colour track (its value word names the
    colour track's key); a visibility track showing the strip between 30000 and 60000; the
    link locations (bone, key, offset) in bone order, by default one at the last bone's origin."""
    links = links or [(bones - 1, 0x7A, (0.0, 0.0, 0.0))]
    # Both stages blend additively: a translucent sort order (stored 8), as the shared entry's.
    texture = {"flags": 0, "sort": 8, "reference": 0x40008, "kind": 1, "stages": [
        {"flags": 1, "source": 0, "value": 0x31, "op": 2, "name": 0, "slot": 1},
        {"flags": 0x41, "source": -1, "value": 0x32, "op": 2, "name": 0, "slot": 1}]}
    material = {"flags": 1, "name": 0, "value": 0x52, "refs": [{"flags": 3, "texture": 0, "slot": 1}],
                "constants": [{"first": 0x2, "second": 0x51, "name": "Glow"},
                              {"first": 0x4 | 0x1, "second": 0x52, "name": "Hue"},
                              {"first": 0x0, "second": 0x53, "name": "Wave"},
                              {"first": 0x6 | 0x1, "second": 0x54, "name": "Fade"}],
                "vectors": [{"first": 1, "second": 2}]}
    mesh = dict(strip_mesh(), value=1)
    geometry = geometry_base([texture], [material], [mesh])
    geometry["matrix_index"] = 1
    geometry["sections"] = {P.GEO_VIS_GROUPS: P.vis_groups([[(0, 0)]])}
    anim = animation_base([rig_track(i, sum(1 for bone, _, _ in links if bone == i)) for i in range(bones)],
                          [sequence(0x700, 0, 100000), sequence(0x701, 100000, 200000),
                           sequence(0x702, 150000, 200000)])
    depth = 0
    for i in range(bones):
        depth = depth + 1 - rig_pops(i)
    anim["bone_value"] = depth
    anim["sections"] = {
        P.ANIM_LINKS: P.counted([struct.pack("<I3f", key, *offset) + bytes(8) for _, key, offset in links]),
        0x4000: P.deformers([(0x702, 0, [bones])]),
        0x20: P.tex_anim_records(RIG_TEX_ANIMS),
        0x40: P.track_records([(0x52, [struct.pack("<II", 0, 0x20406080), struct.pack("<II", 200000, 0xFFC08040)])], 8),
        0x2000: P.track_records([(0x54, [struct.pack("<IB", 0, 10), struct.pack("<IB", 200000, 250)])], 5),
        0x1000: P.track_records([(0x53, [struct.pack("<I4f", 0, 0, 1, 2, 3), struct.pack("<I4f", 7000, 4, 3, 2, 1)])], 20),
        0x80: P.vis_tracks([(0, RIG_VISIBLE_TIMES)]),
        0x400: P.track_records([(0x51, [struct.pack("<If", 0, 0.5), struct.pack("<If", 9000, 2.5)])], 8),
    }
    return {"geometry": geometry, "animation": anim,
            "strings": {3003: ["RigSkin"], 3008: ["RigSolid"]}}


BONE_FACE_CAMERA, BONE_VERTICAL_AXIS = 0x40000000, 0x80000000
# Billboard bits of the billboard rig's bones: bone 1 faces the camera, bone 2 turns about the
# vertical axis only, bone 3 has both (the vertical axis wins).
BILLBOARD_BITS = [0, BONE_FACE_CAMERA, BONE_VERTICAL_AXIS, BONE_FACE_CAMERA | BONE_VERTICAL_AXIS]


def billboard_rig():
    """The animated rig's build on a chain of four bones, three of them billboards."""
    desc = animated_rig(len(BILLBOARD_BITS))
    tracks = desc["animation"]["tracks"]
    for track, bits in zip(tracks, BILLBOARD_BITS):
        track["head"][3] |= bits
        # Scaled after their turn: the axes their children start from are of no round length.
        if bits and not track["scale_times"]:
            track.update(scale_times=tracks[0]["scale_times"], scales=tracks[0]["scales"])
    desc["geometry"]["meshes"][0]["slots"] = list(range(len(BILLBOARD_BITS)))  # every bone moves a vertex group
    return desc


# ---- cluster models and the collision prop -----------------------------------------------------

CLUSTER_TEXTURE_ID = 159999  # a fixed id: the tufts' texture came after the registry's ids were handed out
CLUSTER_QUARTERS = [(70, 140, 50), (90, 170, 60), (60, 120, 40), (110, 180, 70)]
TUFT_SIZE = 20.0  # width and height of a tuft's blade, a fifth of a fern's height
# (stored kind, record count) of the prop's volume groups: every kind the builders count.
PROP_VOLUME_GROUPS = [(0, 2), (1, 1), (2, 0), (3, 3), (4, 1)]


def cluster_texture():
    """Culling disabled (stored 0x01), one stage of stored flag 0x20 and stored op 4."""
    stage = {"flags": 0x20, "source": 0, "value": 0, "op": 4, "name": 0, "slot": 0}
    return {"flags": 0x01, "sort": 3, "reference": 0x40009, "kind": 1, "stages": [stage]}


def volume_groups(groups):
    """Chunk 3007: version 1, the group count, then {kind, n, n records of 16 bytes} each."""
    out = struct.pack("<II", 1, len(groups))
    for g, (kind, n) in enumerate(groups):
        out += struct.pack("<II", kind, n) + b"".join(struct.pack("<4I", g, r, kind, 0xC0DE) for r in range(n))
    return out


def _grid(x0, y0, x1, y1, steps, height):
    """A height field (the world's up is -z) wound so that it faces a ray coming down."""
    positions = [(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * j / steps, 0.0)
                 for j in range(steps + 1) for i in range(steps + 1)]
    positions = [(x, y, -height(x, y)) for x, y, _ in positions]
    indices, row = [], steps + 1
    for j in range(steps):
        for i in range(steps):
            a = j * row + i
            indices += [a, a + row, a + 1, a + 1, a + row, a + row + 1]
    return indices, positions


def collision_prop_meshes():
    """(indices, positions) of the prop's three collision meshes: rolling ground, a raised
    block top and a ramp over part of the ground."""
    return [_grid(-10.0, -10.0, 10.0, 10.0, 8, lambda x, y: 0.5 * math.sin(0.4 * x) + 0.3 * math.cos(0.5 * y)),
            _grid(-3.0, -2.0, 3.0, 2.0, 2, lambda x, y: 3.0 + 0.1 * x),
            _grid(4.0, -8.0, 9.0, -3.0, 3, lambda x, y: 0.8 * (x - 4.0))]


# ---- damage for mutation tests ----------------------------------------------------------------

def _first_track(desc):
    return desc["animation"]["tracks"][0]


def _keys(count):
    def damage(desc):
        t = _first_track(desc)
        t["pos_times"], t["positions"] = t["pos_times"][:count], t["positions"][:count]
    return damage


def _equal_times(desc):
    t = _first_track(desc)
    t["rot_times"] = [t["rot_times"][0]] * len(t["rot_times"])


def _index_at_size(desc):
    m = desc["geometry"]["meshes"][0]
    m["indices"] = [len(m["positions"])] + m["indices"][1:]


def _seam_at_size(desc):
    m = desc["geometry"]["meshes"][0]
    m["seams"] = [(len(m["positions"]), 0, 0, 0)] + list(m["seams"])


def _texture_kind(desc):
    desc["geometry"]["textures"][0]["kind"] = 8


def _size_kind(desc):
    desc["animation"]["sizes"] = [(3, (1.0, 1.0, 1.0))]


# Damage applied to a model's description before packing; the first group still packs into a
# well-formed file (edge cases a reader must take), the second must be refused.
DAMAGE_VALID = {"keys_0": _keys(0), "keys_1": _keys(1), "equal_key_times": _equal_times}
DAMAGE_INVALID = {"index_at_size": _index_at_size, "seam_at_size": _seam_at_size,
                  "texture_kind_8": _texture_kind, "size_kind_3": _size_kind}
# Damage to the packed bytes: (chunk id, byte offset in the chunk, added to the uint32 there);
# truncation cuts bytes off a chunk's end.
DAMAGE_COUNTS = {"sequences_plus_1": (3001, 24, 1), "sequences_minus_1": (3001, 24, -1),
                 "size_records_plus_1": (3001, 20, 1), "sections_minus_mesh": (3000, 8, -0x8)}
DAMAGE_TRUNCATE = {"geometry_cut_1": (3000, 1), "animation_cut_1": (3001, 1), "animation_cut_9": (3001, 9)}


def _box_mesh(desc):
    return desc["geometry"]["meshes"][0]


def _cloths(change):
    """Re-packs the effects model's cloth list after `change` to its first cloth."""
    def damage(desc):
        cloth = cloth_grid()
        change(cloth)
        desc["geometry"]["sections"][P.GEO_CLOTH] = P.cloth_list([cloth, pinned_cloth()])
    return damage


def _set(key, value):
    def change(target):
        target[key] = value
    return change


def _mesh(change):
    def damage(desc):
        change(_box_mesh(desc))
    return damage


def _coincident(cloth):
    cloth["positions"][6] = cloth["positions"][5]


def _cloth_index(cloth):
    cloth["indices"][0] = len(cloth["positions"])


def _normal_outside(m):
    m["normals"] = [0x7FFFFFFF] + m["normals"][1:]


def _indices_65535(m):
    m["indices"] = (m["indices"] * 2000)[:65535]


# Damage for the geometry expansion: mode -> (model, damage to its description, whether the
# chunk still expands).
DAMAGE_EXPAND = {
    "mesh_index_at_size": ("textured_box", _index_at_size, False),
    "seam_at_size": ("skinned_strip", _seam_at_size, False),
    "normal_outside": ("textured_box", _mesh(_normal_outside), False),
    "uv_runs_short": ("textured_box", _mesh(_set("uv_damage", "short")), False),
    "uv_run_zero": ("textured_box", _mesh(_set("uv_damage", "zero")), False),
    "indices_65535": ("textured_box", _mesh(_indices_65535), False),
    "cloth_index_at_size": ("effects", _cloths(_cloth_index), False),
    "cloth_pinned_above_count": ("effects", _cloths(_set("pinned", 13)), False),
    "cloth_weight_on_pinned": ("effects", _cloths(_set("weights", [(2, 9)])), False),
    "cloth_weight_at_size": ("effects", _cloths(_set("weights", [(12, 9)])), False),
    "cloth_coincident": ("effects", _cloths(_coincident), True),
}


# ---- the composite body and its part files ------------------------------------------------------

# The body's skeleton in walk order (children after their parents, depth first), each bone's
# parent counted from 1 (0 for a root): hips; chest, head and a hand on the head; a leg with a
# foot; a tail holding two link locations only; a spare root.
COMPOSITE_PARENTS = [0, 1, 2, 3, 1, 5, 1, 0]
COMPOSITE_HEAD, COMPOSITE_CHEST, COMPOSITE_HAND, COMPOSITE_LEG = 2, 1, 3, 4
COMPOSITE_SIGNATURE, COMPOSITE_VIS_SIGNATURE = 0x11, 0x22  # those of geometry_base
# (key, bone, visibility group) of the body's link locations; the last four are the attach
# points of held items (two on the hand, one on the head, one on the chest).
COMPOSITE_ATTACH_KEYS = [0x0932B878, 0x5F19EA9B, 0x00009A20, 0x002AE38F]
# The character screens look for key points 39456 (the third attach point's key: the head point,
# in the middle of the head, which the portraits and the pickers' figures aim at and the
# pre-game marker floats above) and 36543.
COMPOSITE_KEY_POINT = 36543
# Link offsets count from their bone's pivot: the head point lies halfway from the neck (4) to
# the top (5).
COMPOSITE_HEAD_POINT = (0.0, 0.0, -0.5)
COMPOSITE_LINK_OFFSETS = {COMPOSITE_ATTACH_KEYS[2]: COMPOSITE_HEAD_POINT}
COMPOSITE_LINKS = [(0x61, 6, 0), (0x21, 2, 0), (0x62, 6, 0), (COMPOSITE_ATTACH_KEYS[0], 3, 0),
                   (COMPOSITE_ATTACH_KEYS[1], 3, 0), (COMPOSITE_ATTACH_KEYS[2], COMPOSITE_HEAD, 0),
                   (COMPOSITE_ATTACH_KEYS[3], 1, 0), (COMPOSITE_KEY_POINT, COMPOSITE_HEAD, 0)]
# The idle key of the character screens: three sequences of 1, 1.5 and 2 s.
COMPOSITE_IDLE_KEY = 0x8985FC38
COMPOSITE_IDLE_ENDS = [100000, 150000, 200000]
# Heights (up is -z) where the parts meet: legs 0-2, torso 2-4, head 4-5; the head is bent at
# the neck, 60 degrees about y, in every pose; the size record's box holds the body.
COMPOSITE_WAIST, COMPOSITE_CHEST_ROW, COMPOSITE_NECK, COMPOSITE_TOP = 2.0, 3.0, 4.0, 5.0
COMPOSITE_LOW_WAIST = 1.875
COMPOSITE_BEND = 43690  # the angle code of +60 degrees (32768 is no turn)
COMPOSITE_SIZE = (2.0, 5.0, 0.0)
# Seam keys: the waist's and the neck's left and right corners.
SEAM_WAIST_L, SEAM_WAIST_R, SEAM_NECK_L, SEAM_NECK_R = 0xA1, 0xA2, 0xB1, 0xB2


def composite_plate(heights, bone, seams):
    """An upright plate (x from -1 to 1, y = 0) through rows at the heights, on one bone, both
    windings; each row's left vertex, then its right one. `seams` maps a vertex to its seam key."""
    corners = [(x, h) for h in heights for x in (-1.0, 1.0)]
    positions = [(x, 0.0, -h) for x, h in corners]
    normals = [(0.0, -1.0, 0.0)] * len(corners)
    uvs = [(quantise((x + 1) / 2), quantise(h / COMPOSITE_TOP)) for x, h in corners]
    indices = []
    for r in range(len(heights) - 1):
        a = 2 * r
        indices += [a, a + 1, a + 3, a, a + 3, a + 2, a, a + 3, a + 1, a, a + 2, a + 3]
    return {"flags": P.MESH_NO_LOD1 | P.MESH_NO_LOD2, "value": 0, "indices": indices, "positions": positions,
            "normals": [P.pack_direction(n) for n in normals], "true_normals": normals, "uvs": [uvs],
            "group_sizes": [len(corners)], "bone_counts": [1], "slots": [bone],
            "seams": [(v, 0, seams[v], 0) for v in sorted(seams)]}


def composite_part(meshes, textures, sections=None, signature=COMPOSITE_SIGNATURE):
    geometry = geometry_base(textures, [], meshes)
    geometry["value1"] = signature
    geometry["matrix_index"] = 1
    if sections:
        geometry["sections"] = sections
    return {"geometry": geometry}


def composite_bone(i, parent):
    """Pivots on the body's centre line at the bone's joint; the head turns about y at the neck."""
    pivot = (0.0, 0.0, -COMPOSITE_NECK if i == COMPOSITE_HEAD else 0.0)
    bone = {"head": [*(float_word(v) for v in pivot), parent], "pos_times": [], "positions": [],
            "rot_times": [], "angles": [], "scale_times": [], "scales": []}
    if i == COMPOSITE_HEAD:
        bone.update(rot_times=[0, 200000], angles=[(32768, COMPOSITE_BEND, 32768)] * 2)
    return bone


def composite_link_offset(key):
    return COMPOSITE_LINK_OFFSETS.get(key, (0.0, 0.0, 0.0))


def composite_links(links):
    """Link-location records: key, offset, bone, visibility group."""
    return struct.pack("<I", len(links)) + b"".join(struct.pack("<I3fII", key, *composite_link_offset(key), bone, vis)
                                                    for key, bone, vis in links)


def composite_models():
    """(name, description) of the composite body and its parts: head, torso and legs sharing
    seams (each side of a seam on its own bone), a part made for another skeleton, a cape of
    cloth, and sparks: a cloud on the head's hand bone. The head and legs sample instance texture slot 0;
    the torso and cape use their own textures."""
    skin = one_texture(0x4000A, 0)  # stage slot code 1: instance slot 0
    cloth = dict(one_texture(0x4000B, 0), stages=[dict(skin["stages"][0], slot=0)])  # no instance slot
    bones = [composite_bone(i, parent) for i, parent in enumerate(COMPOSITE_PARENTS)]
    # Walking forward, unarmed, with both footsteps: the own character leaves footprints.
    walk = sequence(char_models.sid(char_models.WALK, char_models.UNARMED), 0, char_models.SECOND, 0,
                    len(char_models.WALK_EVENTS))
    body = animation_base(bones, sorted([sequence(0x900, 0, 200000), walk] +
                                        [sequence(COMPOSITE_IDLE_KEY, 0, end) for end in COMPOSITE_IDLE_ENDS],
                                        key=lambda s: s["id"]), events=char_models.WALK_EVENTS)
    # The file scale is 1: held items are scaled to the body's height.
    body.update(model_sig=COMPOSITE_SIGNATURE, vis_sig=COMPOSITE_VIS_SIGNATURE, sizes=[(0, COMPOSITE_SIZE)],
                value40=float_word(1.0))
    body["sections"] = {0x1: b"", P.ANIM_LINKS: composite_links(COMPOSITE_LINKS)}
    head = composite_part([composite_plate([COMPOSITE_NECK, COMPOSITE_TOP], COMPOSITE_HEAD,
                                           {0: SEAM_NECK_L, 1: SEAM_NECK_R})],
                          [skin])
    head["strings"] = {3003: ["CompositeSkin"]}
    # The torso's middle row is on its own bone alone: the chest is used beside the seams.
    torso = composite_part([composite_plate([COMPOSITE_WAIST, COMPOSITE_CHEST_ROW, COMPOSITE_NECK], COMPOSITE_CHEST,
                                            {0: SEAM_WAIST_L, 1: SEAM_WAIST_R, 4: SEAM_NECK_L, 5: SEAM_NECK_R})],
                           [cloth])
    torso["strings"] = {3003: ["CompositeCloth"]}
    legs = composite_part([composite_plate([0.0, COMPOSITE_WAIST], COMPOSITE_LEG, {2: SEAM_WAIST_L, 3: SEAM_WAIST_R})],
                          [skin])
    legs["strings"] = {3003: ["CompositeSkin"]}
    # The legs again with their top corners a little lower: welded to the torso's corners.
    low_legs = composite_part([composite_plate([0.0, COMPOSITE_LOW_WAIST], COMPOSITE_LEG,
                                               {2: SEAM_WAIST_L, 3: SEAM_WAIST_R})], [skin])
    low_legs["strings"] = legs["strings"]
    stranger = composite_part([composite_plate([0.0, 1.0], COMPOSITE_CHEST, {})], [skin], signature=0x99)
    stranger["strings"] = legs["strings"]
    cape = composite_part([], [cloth], {P.GEO_CLOTH: P.cloth_list([pinned_cloth()])})
    cape["strings"] = torso["strings"]
    # A cloud on the hand bone, in a part of its own: a cloud's entry is marked as named by it.
    sparks = composite_part([], [dict(cloth, reference=0x4000C)], {P.GEO_CLOUDS: P.clouds([COMPOSITE_HAND], [[0]], [])})
    sparks["strings"] = {3003: ["CompositeSpark"]}
    return [("composite_body", {"animation": body}),
            ("composite_head", head), ("composite_torso", torso), ("composite_legs", legs),
            ("composite_low_legs", low_legs), ("composite_stranger", stranger), ("composite_cape", cape),
            ("composite_sparks", sparks)]


# ---- more composite cases ------------------------------------------------------------------------

COMPOSITE_FOOT = 5  # child of the leg (4), child of the hips (0)
# The rigged body's link locations (key, bone, visibility group) and deformer records (sequence,
# key, bone numbers counted from 1), and those of its animation file.
RIGGED_LINKS = [(0x71, 6, 1), (0x72, 7, 2)]
RIGGED_DEFORMERS = [(0x900, 1, [6, 4])]
RIGGED_MOVES_DEFORMERS = [(0xA00, 1, [6, 1, 8])]
# The flares' clouds: (bone, emitters as (link key, bone, offset)); the first two clouds'
# emitters interleave in key order.
FLARE_CLOUDS = [(0, [(1, 6, (1.0, 0.0, 0.0)), (3, 7, (2.0, 0.0, 0.0))]),
                (-1, [(2, 6, (3.0, 0.0, 0.0)), (4, 2, (4.0, 0.0, 0.0))]),
                (COMPOSITE_FOOT, [(5, COMPOSITE_FOOT, (5.0, 0.0, 0.0))])]
# The gloves' two plates, both on the hand bone, in visibility groups 1 and 2.
GLOVE_ROWS = [[0.5, 1.0], [1.0, 1.5]]
BOOT_ROWS = [0.0, 0.5]


def composite_rigged(anim_files):
    """The composite body's skeleton with two visibility groups, link locations in them,
    deformer records and one animation file of the same skeleton with its own."""
    bones = [composite_bone(i, parent) for i, parent in enumerate(COMPOSITE_PARENTS)]
    body = animation_base(bones, [sequence(0x900, 0, 200000)])
    # The file scale is 1: held items are scaled to the body's height.
    body.update(model_sig=COMPOSITE_SIGNATURE, vis_sig=COMPOSITE_VIS_SIGNATURE, sizes=[(0, COMPOSITE_SIZE)],
                value40=float_word(1.0))
    body["sections"] = {0x1: b"", P.ANIM_LINKS: composite_links(RIGGED_LINKS), 0x4000: P.deformers(RIGGED_DEFORMERS),
                        0x80: P.vis_tracks([(0, []), (1, [])])}
    moves = animation_base([composite_bone(i, parent) for i, parent in enumerate(COMPOSITE_PARENTS)],
                           [sequence(0xA00, 0, 1000)])
    moves.update(model_sig=COMPOSITE_SIGNATURE, vis_sig=COMPOSITE_VIS_SIGNATURE)
    moves["sections"] = {0x4000: P.deformers(RIGGED_MOVES_DEFORMERS)}
    return ({"animation": body, "raw": {3005: P.string_table(anim_files)}, "truth": {"anim_files": anim_files}},
            {"animation": moves})


def composite_extra_parts():
    """(name, description): the belly (the torso's lower half in the legs' entry, its bottom
    corners a little low and facing the other way, welded to the legs' top corners with the same
    texture coordinates), the gloves, the boot and the flares."""
    skin = one_texture(0x4000A, 0)
    own = dict(skin, stages=[dict(skin["stages"][0], slot=0)])  # no instance slot
    belly_plate = composite_plate([COMPOSITE_LOW_WAIST, COMPOSITE_CHEST_ROW], COMPOSITE_CHEST,
                                  {0: SEAM_WAIST_L, 1: SEAM_WAIST_R})
    waist = composite_plate([COMPOSITE_WAIST], COMPOSITE_CHEST, {})
    belly_plate["uvs"][0][:2] = waist["uvs"][0]
    belly_plate["true_normals"] = [(0.0, 1.0, 0.0)] * 4
    belly_plate["normals"] = [P.pack_direction(n) for n in belly_plate["true_normals"]]
    belly = composite_part([belly_plate], [skin])
    belly["strings"] = {3003: ["CompositeSkin"]}
    gloves = composite_part([composite_plate(rows, COMPOSITE_HAND, {}) for rows in GLOVE_ROWS], [skin],
                            {P.GEO_VIS_GROUPS: P.vis_groups([[(0, 0)], [(0, 1)]])})
    gloves["strings"] = belly["strings"]
    boot = composite_part([composite_plate(BOOT_ROWS, COMPOSITE_FOOT, {})], [dict(own, reference=0x4000D)])
    boot["strings"] = {3003: ["CompositeBoot"]}
    flare_section = P.clouds([bone for bone, _ in FLARE_CLOUDS], [[k for k, _, _ in e] for _, e in FLARE_CLOUDS], [],
                             [[(b, offset) for _, b, offset in e] for _, e in FLARE_CLOUDS])
    flares = composite_part([], [dict(own, reference=0x4000E)], {P.GEO_CLOUDS: flare_section})
    flares["strings"] = {3003: ["CompositeFlare"]}
    return [("composite_belly", belly), ("composite_gloves", gloves), ("composite_boot", boot),
            ("composite_flares", flares)]


# ---- damaged part sets for combining ----------------------------------------------------------------

def _geo(change):
    def damage(desc):
        change(desc["geometry"])
    return damage


def _first_mesh(change):
    return _geo(lambda g: change(g["meshes"][0]))


def _no_matrix_index(g):
    g["matrix_index"] = 0


def _codes_differ(g):
    """A second copy of the first plate, with tangents: two vertex codes in one entry."""
    extra = copy.deepcopy(g["meshes"][0])
    extra["tangents"] = [P.pack_direction((1.0, 0.0, 0.0))] * len(extra["positions"])
    g["meshes"].append(extra)


def _extra_slot(m):
    m["slots"] = m["slots"] + [0]  # more bone numbers than the matrix groups count


def _unprojected_value(g):
    g["textures"] = [dict(t, stages=[dict(s, value=5, flags=s["flags"] & ~0x40) for s in t["stages"]])
                     for t in g["textures"]]


def _section(flag, data):
    return _geo(lambda g: g.setdefault("sections", {}).update({flag: data}))


def _seams_reversed(m):
    m["seams"] = list(reversed(m["seams"]))


def _seam_twice(m):
    m["seams"] = [m["seams"][0]] + m["seams"]


def _emitters_on(bones):
    """A cloud on the chest with one emitter on each of `bones`."""
    return _section(P.GEO_CLOUDS, P.clouds([COMPOSITE_CHEST], [list(range(len(bones)))], [],
                                           [[(b, (float(i), 0.0, 0.0)) for i, b in enumerate(bones)]]))


# Damage to a composite part, one per rule of combining that a part from the archive can break
# (rules the loader already keeps, such as at most 4 bones in a matrix group or 15 stages, have
# none): mode -> (part, damage to its description, outcome), outcome "left" when the part is
# left out with a log line, "placeholder" when the composite becomes the placeholder, logged.
DAMAGE_COMBINE = {
    "no_matrix_index": ("composite_torso", _geo(_no_matrix_index), "left"),
    "codes_differ": ("composite_head", _geo(_codes_differ), "left"),
    "extra_bone_number": ("composite_legs", _first_mesh(_extra_slot), "left"),
    "stage_value_unprojected": ("composite_head", _geo(_unprojected_value), "left"),
    "visibility_kind_5": ("composite_legs", _section(P.GEO_VIS_GROUPS, P.vis_groups([[(5, 0)]])), "left"),
    "lights": ("composite_torso", _section(P.GEO_LIGHTS, P.lights([(0, (1, 2, 3), 1.0, 0.0, 0.0)])), "left"),
    "lightning": ("composite_head", _section(P.GEO_LIGHTNING, P.lightning([(1, 1)])), "left"),
    "streaks": ("composite_legs", _section(P.GEO_STREAKS, P.streaks([0], 1)), "left"),
    "seam_walk_reversed": ("composite_torso", _first_mesh(_seams_reversed), "left"),
    "seam_walk_repeated": ("composite_head", _first_mesh(_seam_twice), "left"),
    "link_locations_31": ("composite_sparks", _emitters_on([COMPOSITE_HEAD] * 31), "placeholder"),
    "emitter_keys_256": ("composite_sparks", _emitters_on([b % 8 for b in range(257)]), "placeholder"),
}


def _chain_body(roots, links):
    """The composite body on a chain of 256 bones (each the child of the one before), then
    `roots` more roots, with link locations (key, bone, visibility group)."""
    parents = [0] + list(range(1, 256)) + [0] * roots
    bones = [composite_bone(i, parent) for i, parent in enumerate(parents)]
    body = animation_base(bones, [sequence(0x900, 0, 200000)])
    # The file scale is 1: held items are scaled to the body's height.
    body.update(model_sig=COMPOSITE_SIGNATURE, vis_sig=COMPOSITE_VIS_SIGNATURE, sizes=[(0, COMPOSITE_SIZE)],
                value40=float_word(1.0))
    body["sections"] = {0x1: b"", P.ANIM_LINKS: composite_links(links)}
    return {"animation": body}


# Damaged bodies past the format's limits once combined: mode -> description.
DAMAGE_COMBINE_BODY = {
    "stack_256": _chain_body(0, [(0x81, 255, 0)]),
    "pops_256": _chain_body(1, [(0x81, 255, 0), (0x82, 256, 0)]),
}


def damaged_composites():
    """(mode, part name or None for a body, damaged description, outcome) of every combining
    damage mode."""
    by_name = dict(composite_models() + composite_extra_parts())
    out = []
    for mode, (name, damage, outcome) in sorted(DAMAGE_COMBINE.items()):
        desc = copy.deepcopy(by_name[name])
        damage(desc)
        out.append((mode, name, desc, outcome))
    for mode, desc in sorted(DAMAGE_COMBINE_BODY.items()):
        out.append((mode, None, desc, "placeholder"))
    return out


# ---- the pre-game scene ------------------------------------------------------------------------

SCENE_STAND_KEY, SCENE_MARKER_KEY = 36543, 39456
# Where the setting's stand key point lies (up is -z), and the angle codes (x, y, z) of the
# setting's root bone: tilted and turned, so that the key point's direction leans out of the
# horizontal. The setting's boxes are built turned back, so that they stand level.
SCENE_STAND_POINT = (30.0, -40.0, 0.0)
SCENE_SETTING_ANGLES = (32768 + 3650, 32768, 32768 + 6258)
# (name, file id, colour, boxes as (centre, half sizes)); a plane is a thin box. The stand is
# white: the character's lights brighten it, and white stays nearest to itself. It is thin: a
# character of the generated composites (5 units) stands on its point. The marker floats above
# its origin, which the character's head point places.
SCENE_FILES = ids.PREGAME_SCENE_FILES
VARIANT_BOX = [((230.0, -840.0, -75.0), (50.0, 40.0, 75.0))]
SCENE_MODELS = [
    ("scene_setting", SCENE_FILES["setting"], (150, 110, 60), [((30.0, -40.0, 2.0), (700.0, 700.0, 2.0))]),
    ("scene_marker", SCENE_FILES["marker"], (250, 250, 40), [((0.0, 0.0, -10.0), (5.0, 5.0, 5.0))]),
    ("scene_variant_a", SCENE_FILES["variant_a"], (200, 40, 200), VARIANT_BOX),
    ("scene_variant_b", SCENE_FILES["variant_b"], (40, 200, 200), VARIANT_BOX),
    ("scene_floor", SCENE_FILES["floor"], (250, 140, 0), [((-170.0, -240.0, -0.5), (50.0, 50.0, 0.5))]),
    ("scene_stand", SCENE_FILES["stand"], (255, 255, 255), [((0.0, 0.0, -0.5), (150.0, 150.0, 0.5))]),
    ("scene_sky", SCENE_FILES["sky"], (60, 120, 240), [((0.0, 0.0, 0.0), (1000.0, 1000.0, 1000.0))]),
    ("scene_scenery_1", SCENE_FILES["scenery_1"], (40, 160, 40), [((-320.0, -640.0, -100.0), (50.0, 50.0, 100.0)),
                                                              ((-420.0, -300.0, -60.0), (30.0, 30.0, 60.0))]),
    ("scene_scenery_2", SCENE_FILES["scenery_2"], (120, 120, 120), [((320.0, -390.0, -40.0), (40.0, 40.0, 40.0))]),
]
# The stand-in character: a globe of this radius standing on its origin, its marker key point
# on its top.
STAND_IN_RADIUS = 20.0
STAND_IN_MARKER = (0.0, 0.0, -40.0)
STAND_IN_COLOUR = (240, 160, 200)


def angle_matrix(codes):
    """The rotation a bone's angle codes (x, y, z) give its points: the inverse of turning about
    z, then y, then x (the bone pass applies the matrix to row vectors)."""
    ax, ay, az = (v * 2 * math.pi / 65535 - math.pi for v in codes)
    cx, sx, cy, sy, cz, sz = math.cos(ax), math.sin(ax), math.cos(ay), math.sin(ay), math.cos(az), math.sin(az)
    rz = [[cz, -sz, 0], [sz, cz, 0], [0, 0, 1]]
    ry = [[cy, 0, sy], [0, 1, 0], [-sy, 0, cy]]
    rx = [[1, 0, 0], [0, cx, -sx], [0, sx, cx]]

    def mul(a, b):
        return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]
    m = mul(mul(rz, ry), rx)
    return [[m[j][i] for j in range(3)] for i in range(3)]


def apply(m, v, transpose=False):
    return tuple(sum((m[k][i] if transpose else m[i][k]) * v[k] for k in range(3)) for i in range(3))


def scene_boxes(boxes, turn=None, both_sides=False):
    """One mesh of the boxes; `turn` (a rotation) is undone on every vertex and normal. With
    both_sides the faces are also wound inwards: seen from inside too."""
    unit_box = box_mesh()
    positions, normals, uvs, indices = [], [], [], []
    for centre, half in boxes:
        base = len(positions)
        for p, n in zip(unit_box["positions"], unit_box["true_normals"]):
            v = tuple(c + 2 * h * x for c, h, x in zip(centre, half, p))
            positions.append(apply(turn, v, True) if turn else v)
            normals.append(apply(turn, n, True) if turn else n)
        uvs += unit_box["uvs"][0]
        indices += [base + i for i in unit_box["indices"]]
    if both_sides:
        indices += [i for t in range(0, len(indices), 3) for i in (indices[t], indices[t + 2], indices[t + 1])]
    # Held as the file's floats: the read-back compares them exactly.
    positions = [struct.unpack("<3f", struct.pack("<3f", *v)) for v in positions]
    return dict(unit_box, flags=0, value=0, indices=indices, positions=positions, true_normals=normals,
                normals=[P.pack_direction(n) for n in normals], uvs=[uvs], group_sizes=[len(positions)])


def scene_model(registry, colour, mesh, angles=None, links=()):
    """A still model of one flat colour on one root bone (its slot carries the placement); its
    link locations (key, offset) on that bone."""
    bone = {"head": list(ROOT_BONE_HEAD), "pos_times": [], "positions": [], "rot_times": [], "angles": [],
            "scale_times": [], "scales": []}
    if angles:
        # Held over the whole sequence.
        bone.update(rot_times=[0, 1000], angles=[angles, angles])
    anim = animation_base([bone], [sequence(0x10, 0, 1000)])
    anim["bone_value"] = 1
    if links:
        bone["head"][3] |= len(links) << 8
        anim["sections"] = {P.ANIM_LINKS: P.counted([struct.pack("<I3f", key, *offset) + bytes(8)
                                                     for key, offset in links])}
    desc = {"geometry": geometry_base([one_texture(0x4000C, 0)], [], [mesh], slot_flag=0), "animation": anim,
            "strings": {3003: ["SceneSkin"]}}
    return skinned(registry, desc, [colour] * 4)


def scene_models(registry):
    """(name, file id, type, description) of the pre-game scene's nine models: boxes and planes
    of one flat colour each. The setting carries the stand's key point, its direction tilted."""
    out = []
    for name, file_id, colour, boxes in SCENE_MODELS:
        if file_id == SCENE_FILES["setting"]:
            turn = angle_matrix(SCENE_SETTING_ANGLES)
            offset = apply(turn, SCENE_STAND_POINT, True)
            desc = scene_model(registry, colour, scene_boxes(boxes, turn), angles=SCENE_SETTING_ANGLES,
                               links=[(SCENE_STAND_KEY, offset)])
            direction = apply(turn, (0.0, 1.0, 0.0))
            desc["truth"] = dict(desc["truth"], stand_point=list(SCENE_STAND_POINT), stand_direction=list(direction))
        else:
            # The sky is seen from inside.
            desc = scene_model(registry, colour, scene_boxes(boxes, both_sides=file_id == SCENE_FILES["sky"]))
        desc["truth"] = dict(desc["truth"], colour=list(colour))
        out.append((name, file_id, TYPE_MODEL, desc))
    return out


def stand_in_character(registry):
    """A globe standing on its origin with size records of its height (record 1: the radius and
    height a view stands in, its overhead bar above), and the marker's key point above it. Drawn
    opaque, as characters are: an additive figure fogs to black and casts no projected shadow."""
    mesh = dict(sphere_mesh(8, 12), value=0, flags=0)
    mesh["positions"] = [struct.unpack("<3f", struct.pack("<3f", STAND_IN_RADIUS * x, STAND_IN_RADIUS * y,
                                                          STAND_IN_RADIUS * (z - 1)))
                         for x, y, z in mesh["positions"]]
    desc = scene_model(registry, STAND_IN_COLOUR, mesh, links=[(SCENE_MARKER_KEY, STAND_IN_MARKER)])
    desc["geometry"]["textures"] = [opaque_texture(0x4000C, 0)]
    desc["animation"]["sizes"] = [(n, (STAND_IN_RADIUS, 2 * STAND_IN_RADIUS, 0.0)) for n in (0, 1)]
    # Unarmed stance and walks (row E of the movement slots) for the character views' slots, and
    # the attack with its hit events.
    slots = (char_models.STANCE, *char_models.WALK_ROW)
    anim = desc["animation"]
    events = list(anim.get("events", []))
    first = len(events)
    events += char_models.ATTACK_EVENTS
    attack = sequence(char_models.sid(char_models.ATTACK, char_models.UNARMED), 0, char_models.SECOND, first,
                      len(events))
    anim["events"] = events
    anim["sequences"] = sorted(
        anim["sequences"] + [sequence(char_models.sid(n, char_models.UNARMED), 0, 1000) for n in slots] + [attack],
        key=lambda s: s["id"])
    return desc
