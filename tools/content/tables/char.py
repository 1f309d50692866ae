"""Titles, heroes, feats, skin and hair colours."""
from formats.cpp import CppFile
from rng import Rng

HERO_COSTS = (3000, 6000, 7777, 10000, 999999)
# Per race, the rows (profession: first entry, count) of the colour lists.
SKIN_ROWS = [
    {1: (0, 8), 2: (8, 7), 3: (15, 7), 4: (22, 7), 5: (29, 6), 6: (35, 9)},
    {1: (44, 7), 2: (51, 7), 3: (58, 6), 4: (64, 6), 5: (70, 6), 6: (76, 6), 7: (82, 6), 8: (88, 7)},
    {1: (95, 8), 2: (103, 8), 3: (111, 8), 4: (119, 8), 5: (127, 8), 6: (135, 8), 9: (143, 8), 10: (151, 8)},
    {1: (159, 2)},
]
HAIR_ROWS = [
    {1: (0, 8), 2: (8, 7), 3: (15, 5), 4: (20, 11), 5: (31, 8), 6: (39, 10)},
    {1: (49, 8), 2: (57, 8), 3: (65, 5), 4: (70, 11), 5: (81, 8), 6: (89, 10), 7: (99, 7), 8: (106, 7)},
    {1: (113, 16), 2: (129, 16), 3: (145, 16), 4: (161, 16), 5: (177, 16), 6: (193, 16), 9: (209, 16), 10: (225, 16)},
    {1: (241, 2)},
]


def random_flags(rng, rows, total, marked):
    """Bit 0 on `marked` entries, the first of every row among them; other bits random."""
    firsts = sorted({first for race in rows for first, _ in race.values()})
    others = [n for n in range(total) if n not in firsts]
    chosen = set(firsts) | set(rng.sample(others, marked - len(firsts)))
    return [(1 if n in chosen else 0) | (rng.below(4) << 1) for n in range(total)]


def build(ctx):
    rng = Rng("characters")
    reg = ctx.registry
    cpp = CppFile("Titles, heroes, feats and colours.")
    data = ctx.data

    data["titles"] = [{"id": n, "name": reg.text("char")} for n in range(48)]
    cpp.table("ConstTitle", "TITLES", [[t["id"], t["name"]] for t in data["titles"]], "CONST_TITLES")

    hero_file = reg.file("model")
    heroes = [{"id": 0, "unlockCost": 0, "file": hero_file, "name": 100298, "text": 100298, "description": 100298}]
    for n in range(1, 38):
        heroes.append({"id": n, "unlockCost": rng.choice(HERO_COSTS), "file": hero_file, "name": reg.text("char"),
                       "text": reg.text("char"), "description": reg.text("char")})
    cpp.table("ConstHero", "HEROES", [list(h.values()) for h in heroes], "CONST_HEROES")
    data["heroes"] = heroes

    data["feats"] = [{"id": n, "map": rng.below(877), "name": reg.text("char"), "points": rng.choice((10, 50, 100))}
                     for n in range(13)]
    cpp.table("ConstFeat", "FEATS", [list(f.values()) for f in data["feats"]], "CONST_FEATS")

    for kind, rows, total, marked in (("skin", SKIN_ROWS, 161, 41), ("hair", HAIR_ROWS, 243, 62)):
        colors = [[[rng.below(256) for _ in range(5)] for _ in range(total)] for _ in range(2)]
        flags = random_flags(rng, rows, total, marked)
        upper = kind.upper()
        cpp.table("uint8_t", f"{upper}_COLORS", colors, None, f"[CONST_{upper}_COLORS][CONST_COLOR_TRANSFORM_BYTES]")
        cpp.lines.append(f"static_assert(std::size({upper}_COLORS) == 2);")
        cpp.table("uint32_t", f"{upper}_COLOR_FLAGS", flags, f"CONST_{upper}_COLORS")
        data[f"{kind}_colors"] = {"rows": [{str(p): list(v) for p, v in race.items()} for race in rows],
                                  "colors": colors, "flags": flags}
    return {"ConstDataChar.cpp": cpp}
