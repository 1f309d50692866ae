"""Sealed-deck pools: per profession a main and an elite pool drawn from the skill table.

The main pool takes usable skills of the profession without the elite flag, the elite pool
usable elite ones; where a profession has too few, usable elite skills of no profession fill
it. Fixed skills, extra-pool skills and the common skills stay out of every pool.
"""
from formats.cpp import CppFile
from rng import Rng

NONE = 3422
ELITE = 0x4
COMMON = (0, 2)
FIXED = {1: [1], 2: [446, 3068], 3: [NONE], 4: [115], 5: [40], 6: [180], 7: [814], 8: [NONE], 9: [1584],
         10: [1506]}
EXTRAS = {
    4: [[84, 83, 85, 1351, 805]],
    7: [[779, 1024, 948, 1025, 1637, 1026, 782, 1023, 783], [780, 1988, 1021, 1987, 1022]],
    8: [[2205, 1745, 1253, 920, 923, 1249, 921, 1252, 1747, 1251, 1247, 1748, 981, 2204, 963, 871, 982, 1266, 911]],
}
MAIN_SIZES = (0, 102, 102, 104, 100, 101, 107, 69, 65, 68, 67)
ELITE_SIZES = (0, 36, 35, 35, 34, 32, 35, 24, 25, 15, 15)


def build(ctx):
    rng = Rng("sealed decks")
    skills = ctx.data["skills"]
    reserved = set(COMMON) | {s for f in FIXED.values() for s in f} | {
        s for pools in EXTRAS.values() for pool in pools for s in pool}

    def usable(profession, elite):
        return [s["id"] for s in skills if s["profession"] == profession and s["usable"]
                and bool(s["flags"] & ELITE) == elite and s["id"] not in reserved]

    spare = rng.shuffle(usable(0, True))
    main, elite = [[]], [[]]
    for p in range(1, 11):
        main.append(rng.sample(usable(p, False), MAIN_SIZES[p]))
        own = usable(p, True)
        picked = rng.sample(own, min(ELITE_SIZES[p], len(own)))
        while len(picked) < ELITE_SIZES[p]:
            picked.append(spare.pop())
        elite.append(picked)

    cpp = CppFile("Sealed-deck pools.")
    for name, pools in (("SEALED_MAIN_POOLS", main), ("SEALED_ELITE_POOLS", elite)):
        rows = [[len(pool), cpp.local("uint32_t", pool) if pool else None] for pool in pools]
        cpp.table("SkillList", name, rows, "CONST_PROFESSIONS")
    ctx.data["sealed_decks"] = {"fixed": FIXED, "extras": EXTRAS, "main": main, "elite": elite}
    return {"ConstDataSealedDeck.cpp": cpp}
