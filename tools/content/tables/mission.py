"""Maps and mission regions: 877 map records of types 0-20, but for the last, of type 21 (no
character enters it); regions 0-5 hold 362, 15, 168, 183, 123 and 24 maps, two maps lie outside
any region (9). Every 97th map from map 13 has team colours (flag 0x40000)."""
from formats.cpp import CppFile
import ids
from rng import Rng

COUNT = 877
NONE = 877
NO_ENTRY, NO_ENTRY_TYPE = COUNT - 1, 21
REGION_SIZES = (362, 15, 168, 183, 123, 24)
OUTSIDE = 9
TEAM_COLOURS, TEAM_COLOUR_EVERY, TEAM_COLOUR_AT = 0x40000, 97, 13
# The types a redirect reaches without the outpost flag (the mission client's slot table); the
# first map of one is the map the runs play, whose picture is the generated map's minimap.
DIRECT_TYPES = frozenset({0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 19})
# The map the world scene's instances name (tools/netproto/world_scene.py's load notice): the
# generated map there, with the same picture.
WORLD_SCENE_MAP = 200


def build(ctx):
    rng = Rng("missions")
    reg = ctx.registry
    regions = [r for r, size in enumerate(REGION_SIZES) for _ in range(size)] + [OUTSIDE, OUTSIDE]
    rng.shuffle(regions)
    rows, data = [], []
    for n in range(COUNT):
        solo = rng.chance(1, 10)
        rec = {
            "chapter": rng.below(6), "region": regions[n], "picture": rng.below(28), "type": rng.below(21),
            "flags": rng.choice((0, 0x400, 0x10000000, 0x10000400, 0x1, 0)),
            "file": reg.file("map"),
            "limits": [rng.between(1, 12), 1 if solo else rng.choice((2, 4, 6, 8, 12)), rng.between(1, 8), rng.between(1, 8)],
            "uiValues1": [rng.below(8), rng.below(8)],
            "levelLow": 1 if rng.chance(4, 5) else rng.between(1, 20), "levelHigh": 20 if rng.chance(4, 5) else rng.between(1, 20),
            "uiValue2": rng.below(8), "linkedMap": NONE if rng.chance(4, 5) else rng.below(COUNT),
            "x": rng.below(16384), "y": rng.below(16384),
            "rects": [[rng.below(16384) for _ in range(4)] for _ in range(2)],
            "image": 0 if rng.chance(1, 3) else reg.file("texture"),
            "uiValues3": [rng.below(8), rng.below(8)],
            "name": reg.text("map"), "description": reg.text("map"),
        }
        if n == NO_ENTRY:
            rec["type"] = NO_ENTRY_TYPE
        # A few team battles whose characters show their teams' colours; no draw of the generator
        # moves, so every other value stays.
        if n % TEAM_COLOUR_EVERY == TEAM_COLOUR_AT:
            rec["flags"] |= TEAM_COLOURS
        if n == WORLD_SCENE_MAP or rec["type"] in DIRECT_TYPES and not any(m["type"] in DIRECT_TYPES for m in data):
            rec["image"] = ids.MINIMAP_FILE
        data.append(rec)
        rows.append([rec[k] for k in ("chapter", "region", "picture", "type", "flags", "file", "limits", "uiValues1",
                                      "levelLow", "levelHigh", "uiValue2", "linkedMap", "x", "y", "rects",
                                      "image", "uiValues3", "name", "description")])
    cpp = CppFile("Maps and mission regions.")
    cpp.table("ConstMission", "MISSIONS", rows, "CONST_MAP_NONE")
    region_rows, map_rows, region_data = [], [], []
    for r in range(len(REGION_SIZES)):
        maps = [n for n in range(COUNT) if regions[n] == r]
        numbers = [rng.below(40) for _ in range(rng.between(1, 5))]
        three = [rng.choice(maps) if k < 2 else NONE for k in range(3)]
        region_rows.append([three, len(numbers), cpp.local("uint32_t", numbers)])
        map_rows.append([len(maps), cpp.local("uint32_t", maps)])
        region_data.append({"maps": three, "regions": numbers, "regionMaps": maps})
    cpp.table("ConstMissionRegion", "MISSION_REGIONS", region_rows, "CONST_MISSION_REGIONS")
    cpp.table("RegionMaps", "REGION_MAPS", map_rows, "CONST_MISSION_REGIONS")
    ctx.data["missions"] = data
    ctx.data["mission_regions"] = region_data
    return {"ConstDataMission.cpp": cpp}
