"""Skills: 3,422 records covering every flag, type, weapon bit, frame style and exclusive kind."""
from formats.cpp import CppFile, F32
from rng import Rng

COUNT = 3422
NONE = 3422
EFFECT_NONE = 2077
FLAGS = (0x1, 0x4, 0x10, 0x80000, 0x400000)
WEAPON_BITS = (0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80)
LISTED_TYPES = (3, 15, 16, 20)
# Skills with an alternative icon (the next skill's), which accounts of territories 5 and 6 see.
ALTERNATIVE_ICON_EVERY = 211
ALTERNATIVE_ICON_FIRST = 7
# Store skills (store flag byte 1) are grouped by their type word (0-4) and recharge word (0-10);
# the early rows stay plain for the tests.
FIRST_STORE = 100
STORE_KEYS = (5, 11)


def build(ctx):
    rng = Rng("skills")
    store = Rng("skill store")
    reg = ctx.registry
    rows, data = [], []
    for n in range(COUNT):
        flags = 0
        for bit in FLAGS:
            if rng.chance(1, 8):
                flags |= bit
        # Every flag alone appears early, so the tests find plain cases.
        if 1 <= n <= len(FLAGS):
            flags = FLAGS[n - 1]
        profession = rng.below(11)
        linked = rng.below(COUNT) if flags & 0x400000 else NONE
        weapon = 0 if rng.chance(1, 2) else rng.choice(WEAPON_BITS) | (rng.choice(WEAPON_BITS) if rng.chance(1, 4) else 0)
        recharge = rng.choice((0, 2147483647, rng.between(1, 60), rng.between(1, 60)))
        low = rng.between(0, 60)
        high = low + rng.between(-20, 80)
        effects = [rng.below(EFFECT_NONE) if k < rng.below(3) else EFFECT_NONE for k in range(6)]
        rec = {
            "id": n, "chapter": rng.below(6),
            "type": rng.choice(LISTED_TYPES) if rng.chance(1, 3) else rng.below(26),
            "flags": flags, "weaponRequirement": weapon,
            "profession": profession, "attribute": rng.below(52), "exclusiveKind": rng.below(7),
            "linkedSkill": linked, "frameStyle": rng.below(4), "usable": int(rng.chance(7, 8)),
            "upkeep": rng.below(4) if flags & 1 else 0, "energyClass": rng.below(19),
            "furtherCost": rng.below(11), "adrenaline": rng.below(11) * 25,
            "activation": rng.choice((0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 5.0)),
            "recharge": recharge, "scaled": [low & 0xFFFFFFFF, high & 0xFFFFFFFF],
            "effects": effects, "icon": reg.file("skill_icon"), "name": reg.text("skill"),
            "descriptions": reg.texts("skill", 2),
        }
        rec["storeFlag"] = int(n >= FIRST_STORE and store.chance(1, 4))
        if rec["storeFlag"]:
            rec["type"], rec["recharge"] = store.below(STORE_KEYS[0]), store.below(STORE_KEYS[1])
        data.append(rec)
    for n, rec in enumerate(data):
        alternative = n % ALTERNATIVE_ICON_EVERY == ALTERNATIVE_ICON_FIRST and n + 1 < COUNT
        rec["alternativeIcon"] = data[n + 1]["icon"] if alternative else 0
        rows.append([rec["id"], rec["chapter"], rec["type"], rec["flags"], rec["weaponRequirement"],
                     rec["profession"], rec["attribute"], rec["exclusiveKind"], rec["storeFlag"], rec["linkedSkill"],
                     rec["frameStyle"], rec["usable"], rec["upkeep"], rec["energyClass"], rec["furtherCost"], 0,
                     rec["adrenaline"], F32(rec["activation"]), rec["recharge"], rec["scaled"], rec["effects"],
                     rec["icon"], rec["alternativeIcon"], rec["name"], rec["descriptions"]])
    cpp = CppFile("Skills.")
    cpp.table("ConstSkill", "SKILLS", rows, "CONST_SKILL_NONE")
    ctx.data["skills"] = data
    return {"ConstDataSkill.cpp": cpp}
