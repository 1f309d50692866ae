"""Attributes: 51, of professions 1-10 (one primary each) and of no profession (11)."""
from formats.cpp import CppFile
from rng import Rng

ATTRIBUTES_PER_PROFESSION = (4, 4, 4, 5, 4, 4, 4, 4, 4, 4)   # professions 1-10; the rest have none


def build(ctx):
    rng = Rng("attributes")
    reg = ctx.registry
    cpp = CppFile("Attributes.")
    data = ctx.data
    professions = [p + 1 for p, count in enumerate(ATTRIBUTES_PER_PROFESSION) for _ in range(count)]
    professions += [11] * (51 - len(professions))
    rng.shuffle(professions)
    primary = {}
    attributes = []
    for n in range(51):
        p = professions[n]
        flags = 1 if p != 11 and p not in primary else 0
        primary.setdefault(p, n)
        attributes.append({"profession": p, "id": n, "name": reg.text("char"), "description": reg.text("char"),
                           "flags": flags})
    cpp.table("ConstAttribute", "ATTRIBUTES",
              [[a["profession"], a["id"], a["name"], a["description"], a["flags"]] for a in attributes],
              "CONST_ATTRIBUTE_NONE")
    data["attributes"] = attributes
    return {"ConstDataAttrib.cpp": cpp}
