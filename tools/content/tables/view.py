"""Tables of the world view and the downloader: effects, auras, NPC markers, streaks, region
music, the model keys of the agent sounds, manifests, costumes, composite layouts and the text
fix-up index."""
from formats.cpp import CppFile, F32
import ids
import models
from rng import Rng
from strhash import str_hash_iw

EFFECTS = 2077
# (maximum segments, fade seconds, texture file, colour shift, start alpha) of streak kinds 0-11.
STREAKS = [
    (0, 0.0, 0, (0, 0, 0), 0), (128, 0.1, 0, (0, -100, 100), 32), (128, 0.1, 0, (0, -100, 100), 64),
    (128, 0.3, 0, (19, 0, -10), 128), (128, 0.3, 0, (6, 50, 10), 128), (128, 0.2, 0x23E8, (35, 10, 30), 192),
    (128, 0.2, 0x23E8, (0, 0, 0), 192), (128, 0.2, 0x14C16, (91, 4, -7), 192),
    (128, 0.2, 0x14C16, (39, 98, 0), 192), (128, 1.5, 0x23E8, (-120, -120, -120), 200),
    (128, 0.5, 0, (46, 20, 125), 100), (128, 1.0, 0x23E8, (-2, 120, 120), 128),
]
EMPTY_EFFECT = 2036
MODEL_WORD = 0x64000000
MANIFEST_SIZES = (4711, 3649, 109)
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


# Animation sequences with fallbacks: ids in table order, the rows whose columns are fixed, and
# the alias class that 37 of the rows carry.
SEQ_IDS = (
    0x337C96C1, 0x34D2901F, 0x30213BC4, 0x3001DCFE, 0x33E47BF0, 0x3001EFF5, 0x37128598, 0x33E46E31,
    0x370D234D, 0x372F7BDC, 0x30022D0D, 0x3001CE8E, 0x3011E7B1, 0x35B1C59C, 0x365BD0E4, 0x37136D6F,
    0x372D0C35, 0x35A3BF31, 0x365BEA51, 0x371386DC, 0x372D25A2, 0x304ED229, 0x304FEF53, 0x37316AC3,
    0x300025FB, 0x33E48D3C, 0x305EA15B, 0x34249693, 0x30398267, 0x3160244C, 0x305009BE, 0x3176ABA3,
    0x3869A0D8, 0x37306E37, 0x30500FF1, 0x35621277, 0x30321B82, 0x3158BD67, 0x36557AF2, 0x3719E6E0,
    0x300F0B66, 0x3712868A, 0x33D7112B, 0x33E46F23, 0x370D243F, 0x372F7CCE, 0x338019B5, 0x36FF1A97,
    0x304FEF10, 0x33E48DF5, 0x36738A6D, 0x31B7057B, 0x33BBD495, 0x337428C9, 0x3712C1C2, 0x372C6088,
    0x365BE353)
SEQ_NONE = 0xFFFFFFFF
SEQ_ALIAS_CLASS = 0x9F04883F
SEQ_ALIASED_ROWS = 37
SEQ_FIXED = {
    0x337C96C1: (0x3712868A, SEQ_NONE, SEQ_ALIAS_CLASS),
    0x34D2901F: (0x337C96C1, 0x3712868A, SEQ_ALIAS_CLASS),
    0x33E47BF0: (SEQ_NONE, SEQ_NONE, SEQ_NONE),
    0x365BD0E4: (0x365BEA51, 0x365BE353, SEQ_ALIAS_CLASS),
    0x365BE353: (0x365BEA51, 0x337428C9, SEQ_ALIAS_CLASS),
}


def seq_fallback_rows(rng):
    """Rows (id, first fallback, second fallback, alias class); a fallback is another row's id or
    none, and a second fallback only follows a first."""
    fixed_aliased = sum(1 for row in SEQ_FIXED.values() if row[2] != SEQ_NONE)
    open_ids = [i for i in SEQ_IDS if i not in SEQ_FIXED]
    aliased = set(rng.sample(open_ids, SEQ_ALIASED_ROWS - fixed_aliased))
    rows = []
    for sid in SEQ_IDS:
        if sid in SEQ_FIXED:
            rows.append([sid, *SEQ_FIXED[sid]])
            continue
        others = [i for i in SEQ_IDS if i != sid]
        first = rng.choice(others) if rng.chance(1, 2) else SEQ_NONE
        second = rng.choice(others) if first != SEQ_NONE and rng.chance(1, 3) else SEQ_NONE
        rows.append([sid, first, second, SEQ_ALIAS_CLASS if sid in aliased else SEQ_NONE])
    return rows


def fixup_rows():
    rows = [{"name": name, "language": lang, "rule": rule, "hash": str_hash_iw(name), "position": pos}
            for name, langs, rule, pos in FIXUPS for lang in langs]
    rows.sort(key=lambda r: (r["hash"], r["language"], r["position"]))
    return rows


# Composite texture layouts: where the piece of each position goes on the composite textures of
# blit ids 0 (skin), 1 (detail) and 2 (tabard), by profession and sex. Blit ids 3-5 have no
# composite texture; their table keeps one 64 x 64 place for position 7.
HEAD = ((0, 0, 256, 128),)
SKIN_LAYOUTS = {
    "common": [HEAD, HEAD, HEAD, ((256, 128, 512, 256), (384, 0, 512, 128)), ((256, 0, 384, 128),),
               ((128, 128, 256, 256),), ((0, 128, 128, 256),), ()],
    7: [HEAD, HEAD, HEAD, ((256, 128, 512, 256), (384, 0, 512, 128)), ((256, 0, 384, 128),), ((0, 128, 256, 256),),
        (), ()],
    5: [HEAD, HEAD, HEAD, ((256, 0, 512, 256),), (), ((0, 128, 256, 256),), (), ()],
}
SKIN_LAYOUTS[6] = SKIN_LAYOUTS[5]
FACE = (384, 448, 512, 512)
HAIR = ((256, 256, 512, 384), (256, 384, 512, 448))
DETAIL_LAYOUTS = {
    "common": [(FACE,), ((256, 448, 384, 512),), HAIR, ((0, 0, 256, 256), (256, 0, 512, 128)),
               ((256, 128, 512, 256),), ((0, 256, 256, 384),), ((0, 384, 256, 512),), ()],
    3: [(FACE,), ((256, 448, 384, 512),), HAIR, ((0, 0, 256, 256), (384, 0, 512, 128)), ((256, 128, 512, 256),),
        ((0, 256, 256, 512),), ((256, 0, 384, 128),), ()],
    4: [(), ((256, 448, 384, 512),), HAIR + (FACE,), ((0, 0, 256, 256), (256, 0, 512, 128)),
        ((256, 128, 512, 256),), ((0, 256, 256, 384),), ((0, 384, 256, 512),), ()],
    5: [(FACE,), ((256, 384, 384, 512),), ((256, 256, 512, 384), (384, 384, 512, 448)),
        ((0, 0, 256, 256), (256, 0, 384, 128), (256, 128, 512, 256)), ((384, 0, 512, 128),),
        ((0, 256, 256, 384),), ((0, 384, 256, 512),), ()],
    7: [(FACE,), ((256, 384, 384, 512),), ((256, 256, 512, 384), (384, 384, 512, 448)),
        ((0, 0, 256, 256), (256, 0, 384, 128)), ((0, 256, 256, 384),), ((384, 0, 512, 128), (256, 128, 512, 256)),
        ((0, 384, 256, 512),), ()],
    8: [(FACE,), ((256, 448, 384, 512),), HAIR, ((0, 0, 256, 256),), ((256, 0, 512, 128),), ((0, 256, 256, 512),),
        ((256, 128, 512, 256),), ()],
    10: [(FACE,), (), HAIR + ((256, 448, 384, 512),), ((0, 0, 256, 128), (256, 0, 384, 128)),
         ((256, 128, 512, 256),), ((0, 128, 256, 256), (0, 256, 256, 512)), ((384, 0, 512, 128),), ()],
}
TABARD_LAYOUT = [(), (), (), (), (), (), (), ((0, 0, 256, 128),)]
OTHER_LAYOUT = [(), (), (), (), (), (), (), ((0, 0, 64, 64),)]


def detail_layout(profession, sex):
    """Blit id 1: the second sex has no face place; its hair takes that area."""
    columns = [list(c) for c in DETAIL_LAYOUTS.get(profession, DETAIL_LAYOUTS["common"])]
    if sex == 1:
        columns[0] = []
        if profession in (5, 7):
            columns[2] = [(256, 256, 512, 384), (384, 384, 512, 512)]
        elif profession == 10:
            columns[2] = [(256, 256, 512, 512)]
        elif FACE not in columns[2]:
            columns[2].append(FACE)
    return columns


def composite_layouts():
    cells = []
    for profession in range(11):
        sides = []
        for sex in range(2):
            regions = []
            for region in range(6):
                if region == 0:
                    columns = SKIN_LAYOUTS.get(profession, SKIN_LAYOUTS["common"])
                elif region == 1:
                    columns = detail_layout(profession, sex)
                elif region == 2:
                    columns = TABARD_LAYOUT
                else:
                    columns = OTHER_LAYOUT
                offsets = [0]
                for column in columns:
                    offsets.append(offsets[-1] + len(column))
                regions.append({"offsets": offsets, "rects": [list(r) for column in columns for r in column]})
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

    # The streak kinds are the program's own rows (colour shifts as signed bytes). The draws that
    # once filled them are still made, so that everything generated after them stays the same.
    for _ in range(1, 12):
        rng.between(1, 15)
        if not rng.chance(1, 4):
            reg.file("texture")
        [rng.below(256) for _ in range(3)]
        rng.between(32, 200)
    streaks = [[points, F32(fade), texture, [b & 0xFF for b in shift], alpha]
               for points, fade, texture, shift, alpha in STREAKS]
    cpp.table("ConstStreak", "STREAKS", streaks, "CONST_STREAKS")
    data["streaks"] = [[s[0], float(s[1]), s[2], s[3], s[4]] for s in streaks]

    data["region_music"] = [[4, rng.below(8)] for _ in range(23)]
    cpp.table("ConstRegionMusic", "REGION_MUSIC", data["region_music"], "CONST_MUSIC_REGIONS")

    keys = models.sound_key_tables()
    cpp.table("ConstAgentSoundKeys", "AGENT_SOUND_KEYS", [[keys["variants"], keys["impact"], keys["actions"]]], "1")
    data["agent_sound_keys"] = [keys]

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

    cells = composite_layouts()
    rows = [[[[cell["offsets"], cpp.local("ConstCompositeRect", cell["rects"]) if cell["rects"] else None]
              for cell in side] for side in part] for part in cells]
    cpp.table("CompositeCell", "COMPOSITE_LAYOUTS", rows, "CONST_COMPOSITE_PARTS",
              "[CONST_COMPOSITE_SIDES][CONST_COMPOSITE_REGIONS]")
    data["composite_layouts"] = cells

    fixups = fixup_rows()
    cpp.table("ConstFixup", "FIXUPS", [[f["language"], f["rule"], f["hash"], f["position"]] for f in fixups],
              "CONST_FIXUPS")
    data["fixups"] = fixups

    data["seq_fallbacks"] = seq_fallback_rows(Rng("seq_fallbacks"))
    cpp.table("ConstSeqFallback", "SEQ_FALLBACKS", data["seq_fallbacks"], "CONST_SEQ_FALLBACKS")
    return {"ConstDataView.cpp": cpp}
