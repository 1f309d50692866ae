"""Worlds and their map tiles, the credits and the guild-cape parts."""
from formats.cpp import CppFile
from ids import file_name_units
from rng import Rng

WORLDS = 9
TILED_WORLDS = 7          # worlds 7 and 8 have no tiles
CREDIT_KEYS = ((2, 41), (3, 85), (4, 83))


def build(ctx):
    rng = Rng("worlds")
    reg = ctx.registry
    cpp = CppFile("Worlds, credits and guild capes.")
    data = ctx.data

    worlds, tiles, grid_rows = [], [], []
    for w in range(WORLDS):
        width, height = rng.between(4, 12), rng.between(3, 10)
        sizes = [(width, height), ((width + 1) // 2, (height + 1) // 2), ((width + 3) // 4, (height + 3) // 4)]
        left, top = rng.below(4096), rng.below(4096)
        rec = {"group": rng.below(5), "sizes": sizes, "tileSize": 512,
               "rect": [left, top, left + width * 512, top + height * 512]}
        worlds.append(rec)
        levels, names = [], []
        for level, (cols, rows) in enumerate(sizes):
            if w >= TILED_WORLDS:
                levels.append(None)
                names.append(None)
                continue
            ids = [0 if rng.chance(1, 10) else reg.file("world_tile") for _ in range(cols * rows)]
            names.append(ids)
            levels.append(cpp.local("wchar_t * const", [cpp.wide(file_name_units(i)) if i else None for i in ids],
                                    "s_tiles"))
        tiles.append(names)
        grid_rows.append(levels)
    cpp.table("ConstWorld", "WORLDS",
              [[r["group"], r["sizes"][0][0], r["sizes"][0][1], r["sizes"][1][0], r["sizes"][1][1], 512,
                r["sizes"][2][0], r["sizes"][2][1]] + r["rect"] for r in worlds], "CONST_WORLDS")
    cpp.table("TileGrid", "WORLD_TILES", grid_rows, "CONST_WORLDS", "[3]")
    data["worlds"] = worlds
    data["world_tiles"] = tiles

    credits = []
    for key, count in CREDIT_KEYS:
        for _ in range(count):
            credits.append({"key": key, "texts": [reg.text("credits") if k < rng.between(1, 4) else 100298
                                                  for k in range(4)]})
    cpp.table("ConstCredit", "CREDITS", [[c["key"], c["texts"]] for c in credits], "CONST_CREDITS")
    data["credits"] = credits

    data["tabard_emblems"] = reg.files("texture", 174)
    data["tabard_patterns"] = [reg.files("texture", 2) for _ in range(9)]
    data["tabard_shapes"] = reg.files("texture", 32)
    cpp.table("FileId", "TABARD_EMBLEMS", data["tabard_emblems"], "CONST_TABARD_EMBLEMS")
    cpp.table("FileId", "TABARD_PATTERNS", data["tabard_patterns"], "CONST_TABARD_PATTERNS", "[2]")
    cpp.table("FileId", "TABARD_SHAPES", data["tabard_shapes"], "CONST_TABARD_SHAPES")
    return {"ConstDataWorld.cpp": cpp}
