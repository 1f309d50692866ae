"""Tables of the world view and the downloader: effects, auras, NPC markers, streaks, region
music, manifests, costumes, composite layouts and the text fix-up index."""
from formats.cpp import CppFile, F32
import ids
from rng import Rng
from strhash import str_hash_iw

EFFECTS = 2077
EMPTY_EFFECT = 2036
MODEL_WORD = 0x64000000
MANIFEST_SIZES = (4711, 3649, 109)
# Part 0 side 0 region 1: nine rectangles; column c spans offsets c..c+1.
EXAMPLE_OFFSETS = (0, 1, 2, 4, 6, 7, 8, 9, 9)
EXAMPLE_RECTS = ((384, 448, 512, 512), (256, 448, 384, 512), (256, 256, 512, 384))
REGION_SIZES = ((512, 256), (512, 512), (256, 128), (0, 0), (0, 0), (0, 0))
ANY, AFTER, NOT_AFTER, EITHER = 18, 0, 1, 2
# The fix-up tags: (name, languages, rule, position).
FIXUPS = [
    ("b", [ANY], 0, EITHER), ("lbracket", [ANY], 1, EITHER), ("rbracket", [ANY], 1, EITHER),
    ("sep", [ANY], 1, EITHER), ("null", [ANY], 1, EITHER), ('f:"', [ANY], 2, AFTER), ('"', [ANY], 3, AFTER),
    ('pl:"', [ANY], 3, AFTER),
    ("m", [ANY], 4, NOT_AFTER), ("f", [ANY], 4, NOT_AFTER), ("n", [ANY], 4, NOT_AFTER),
    ("pm", [ANY], 4, NOT_AFTER), ("pf", [ANY], 4, NOT_AFTER), ("pn", [ANY], 4, NOT_AFTER),
    ("p", [ANY], 4, NOT_AFTER), ("plur", [ANY], 4, EITHER), ("sing", [ANY], 4, EITHER),
    ("nosep", [ANY], 4, NOT_AFTER), ("u", [ANY], 4, NOT_AFTER), ("proper", [ANY], 4, NOT_AFTER),
    ("male", [ANY], 4, NOT_AFTER), ("female", [ANY], 4, NOT_AFTER),
    ("an", [0], 5, EITHER), ("the", [0], 5, EITHER), ("s", [0, 2, 3, 5], 3, AFTER),
    ("un", [2], 5, EITHER), ("le", [2], 5, EITHER), ("x", [2], 3, AFTER), ("al", [2], 3, AFTER),
    ("der", [3], 5, EITHER), ("den", [3], 5, EITHER), ("dem", [3], 5, EITHER), ("des", [3], 5, EITHER),
    ("ein", [3], 5, EITHER), ("einen", [3], 5, EITHER), ("einem", [3], 5, EITHER), ("eines", [3], 5, EITHER),
    ("e", [3, 4], 3, AFTER), ("en", [3], 3, AFTER), ("er", [3], 3, AFTER), ("n", [3], 3, AFTER),
    ("un", [4], 5, EITHER), ("il", [4], 5, EITHER),
    ("a", [4], 3, AFTER), ("i", [4], 3, AFTER), ("hi", [4], 3, AFTER), ("_", [4], 3, AFTER),
    ("un", [5], 5, EITHER), ("el", [5], 5, EITHER), ("es", [5], 3, AFTER),
    ("이가", [1], 6, EITHER), ("은는", [1], 6, EITHER), ("을를", [1], 6, EITHER), ("과와", [1], 6, EITHER),
    ("으로로", [1], 6, EITHER),
]


def fixup_rows():
    rows = [{"name": name, "language": lang, "rule": rule, "hash": str_hash_iw(name), "position": pos}
            for name, langs, rule, pos in FIXUPS for lang in langs]
    rows.sort(key=lambda r: (r["hash"], r["language"], r["position"]))
    return rows


def composite_layouts(rng):
    cells = []
    for part in range(11):
        sides = []
        for side in range(2):
            regions = []
            for region in range(6):
                if (part, side, region) == (0, 0, 1):
                    rects = [list(r) for r in EXAMPLE_RECTS]
                    rects += [[rng.below(256), rng.below(256), 256 + rng.below(256), 256 + rng.below(256)]
                              for _ in range(6)]
                    offsets = list(EXAMPLE_OFFSETS)
                elif region >= 2:
                    w, h = REGION_SIZES[region] if REGION_SIZES[region] != (0, 0) else (64, 64)
                    rects = [[0, 0, w, h]]
                    offsets = [0] * 8 + [1]
                else:
                    counts = [rng.below(3) for _ in range(8)]
                    offsets = [sum(counts[:c]) for c in range(9)]
                    w, h = REGION_SIZES[region]
                    rects = [[x, y, x + rng.between(1, w - x), y + rng.between(1, h - y)]
                             for x, y in ((rng.below(w), rng.below(h)) for _ in range(offsets[8]))]
                regions.append({"offsets": offsets, "rects": rects})
            sides.append(regions)
        cells.append(sides)
    return cells


def build(ctx):
    rng = Rng("view")
    reg = ctx.registry
    cpp = CppFile("View and layout tables.")
    data = ctx.data

    alternatives = set(rng.sample([n for n in range(EFFECTS) if n != EMPTY_EFFECT], 6))
    effects = []
    for n in range(EFFECTS):
        if n == EMPTY_EFFECT:
            effects.append([EFFECTS, 0, 0, MODEL_WORD])
        else:
            effects.append([n, reg.file("model"), reg.file("model") if n in alternatives else 0, MODEL_WORD])
    cpp.table("ConstEffect", "EFFECTS", effects, "CONST_EFFECT_NONE")
    data["effects"] = effects

    data["auras"] = [[n, reg.file("model"), MODEL_WORD] for n in range(44)]
    cpp.table("ConstAura", "AURAS", data["auras"], "CONST_AURAS")

    bangs = [[n, reg.files("texture", 3)] for n in range(8)]
    bangs[5][1] = list(bangs[0][1])
    bangs[4][1] = list(bangs[3][1])
    cpp.table("ConstNpcBang", "NPC_BANGS", bangs, "CONST_NPC_BANGS")
    data["npc_bangs"] = bangs

    streaks = [[0, F32(0), 0, [0, 0, 0], 0]]
    for n in range(1, 12):
        streaks.append([128, F32(rng.between(1, 15) / 10), 0 if rng.chance(1, 4) else reg.file("texture"),
                        [rng.below(256) for _ in range(3)], rng.between(32, 200)])
    cpp.table("ConstStreak", "STREAKS", streaks, "CONST_STREAKS")
    data["streaks"] = [[s[0], float(s[1]), s[2], s[3], s[4]] for s in streaks]

    data["region_music"] = [[4, rng.below(8)] for _ in range(23)]
    cpp.table("ConstRegionMusic", "REGION_MUSIC", data["region_music"], "CONST_MUSIC_REGIONS")

    pool = reg.files("content", max(MANIFEST_SIZES) + 200)
    manifests = [sorted(rng.sample(pool, size)) for size in MANIFEST_SIZES]
    # The start-up set fetches what start-up then reads from the archive: without the current
    # version of the composite data file there, a loaded manifest leaves it an old version only.
    manifests[0] = sorted(manifests[0][:-1] + [ids.FILE_COMPOSITE_DATA])
    cpp.table("ManifestList", "MANIFESTS", [[len(m), cpp.local("uint32_t", m)] for m in manifests],
              "CONST_MANIFEST_KINDS")
    data["manifests"] = manifests

    # Costumes: part 0 models are distinct so a model finds exactly one costume.
    pieces = [[[reg.file("model") for _ in range(10)] for _ in range(4)] for _ in range(23)]
    models2 = [[reg.file("model") for _ in range(10)] for _ in range(59)]
    cpp.table("FileId", "COSTUME_PIECES", pieces, "CONST_COSTUMES", "[CONST_COSTUME_PARTS][CONST_COSTUME_COLUMNS]")
    cpp.table("FileId", "COSTUME_MODELS2", models2, "CONST_COSTUMES2", "[CONST_COSTUME_COLUMNS]")
    data["costume_pieces"] = pieces
    data["costume_models2"] = models2

    cells = composite_layouts(rng)
    rows = [[[[cell["offsets"], cpp.local("ConstCompositeRect", cell["rects"]) if cell["rects"] else None]
              for cell in side] for side in part] for part in cells]
    cpp.table("CompositeCell", "COMPOSITE_LAYOUTS", rows, "CONST_COMPOSITE_PARTS",
              "[CONST_COMPOSITE_SIDES][CONST_COMPOSITE_REGIONS]")
    data["composite_layouts"] = cells

    fixups = fixup_rows()
    cpp.table("ConstFixup", "FIXUPS", [[f["language"], f["rule"], f["hash"], f["position"]] for f in fixups],
              "CONST_FIXUPS")
    data["fixups"] = fixups
    return {"ConstDataView.cpp": cpp}
