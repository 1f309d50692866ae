#!/usr/bin/env python3
"""Compares the constant tables compiled into the program with the generator's JSON: the test
program writes each fixed-layout row's bytes under Wine, and each row is packed here by its own
struct format, so a field order or layout that differs between the two sides fails.

  table_check.py CONTENT_DIR WINE_RUN TEST_EXE
"""
import json
import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from check_util import check, summary  # noqa: E402


def flat(*values):
    out = []
    for v in values:
        if isinstance(v, (list, tuple)):
            out.extend(flat(*v))
        else:
            out.append(v)
    return out


def skill(s):
    return struct.pack("<5I4BI6BHfI2I6I5I", s["id"], s["chapter"], s["type"], s["flags"], s["weaponRequirement"],
                       s["profession"], s["attribute"], s["exclusiveKind"], s["storeFlag"], s["linkedSkill"], s["frameStyle"],
                       s["usable"], s["upkeep"], s["energyClass"], s["furtherCost"], 0, s["adrenaline"],
                       s["activation"], s["recharge"], *s["scaled"], *s["effects"], s["icon"], s["alternativeIcon"],
                       s["name"], *s["descriptions"])


def mission(m):
    return struct.pack("<31I", *flat(m["chapter"], m["region"], m["picture"], m["type"], m["flags"], m["file"],
                                     m["limits"], m["uiValues1"], m["levelLow"], m["levelHigh"], m["uiValue2"],
                                     m["linkedMap"], m["x"], m["y"], m["rects"], m["image"], m["uiValues3"],
                                     m["name"], m["description"]))


def store(s):
    return struct.pack("<11I", *flat(s["index"], s["category"], s["order"], s["texts"], s["kind"], s["text3"],
                                     s["images"]))


def world(w):
    return struct.pack("<8I4i", w["group"], *w["sizes"][0], *w["sizes"][1], w["tileSize"], *w["sizes"][2], *w["rect"])


def words(fields):
    return lambda row: struct.pack(f"<{len(fields)}I", *[row[f] for f in fields])


PACKERS = {
    "skills": skill, "missions": mission, "store_items": store, "worlds": world,
    "heroes": words(["id", "unlockCost", "file", "name", "text", "description"]),
    "titles": words(["id", "name"]), "feats": words(["id", "map", "name", "points"]),
    "item_types": words(["name", "classByte", "order"]),
    "effects": lambda e: struct.pack("<4I", *e), "auras": lambda a: struct.pack("<3I", *a),
    "npc_bangs": lambda b: struct.pack("<4I", b[0], *b[1]),
    "streaks": lambda s: struct.pack("<IfI4B", s[0], s[1], s[2], *s[3], s[4]),
    "region_music": lambda m: struct.pack("<2I", *m),
    "agent_sound_keys": lambda k: struct.pack("<266I", *[w for pair in k["variants"] for w in pair], *k["impact"],
                                              *k["actions"]),
}


def expected_lines(tables):
    lines = []
    for name, pack in PACKERS.items():
        lines += [f"{name} {i} {pack(row).hex()}" for i, row in enumerate(tables[name])]
    lines += [f"attributes {i} {a['profession']} {a['name']} {a['description']} {a['flags']}"
              for i, a in enumerate(tables["attributes"])]
    lines += [f"credits {c['key']} " + " ".join(map(str, c["texts"])) for c in tables["credits"]]
    for i, r in enumerate(tables["craft_recipes"]):
        parts = [f"craft_recipes {i} {r['value'].hex()} {r['gold']} {r['points']}"]
        parts += [f"{g['material']} {g['quantity']} {g['unitValue'].hex()} {g['weight'].hex()}" for g in r["ingredients"]]
        lines.append(" ".join(parts))
    for i, p in enumerate(tables["pvp_items"]):
        lines.append(" ".join(map(str, [f"pvp_items {i}", p["model"], p["name"], p["itemType"], p["number1"],
                                        p["profession"], p["number2"], p["itemFlags"], *p["modifiers"]])))
    for i, p in enumerate(tables["pvp_upgrades"]):
        lines.append(" ".join(map(str, [f"pvp_upgrades {i}", p["file"], p["name"], p["itemType"], p["number"],
                                        p["flags"], p["profession"], p["value"], *p["modifiers"]])))
    return lines


def normal_float(line):
    """C's %a and Python's float.hex() write the same value differently: compare values."""
    out = []
    for token in line.split():
        if token.startswith(("0x", "-0x")) and "p" in token:
            token = repr(float.fromhex(token))
        out.append(token)
    return " ".join(out)


def main():
    content, wine_run, test_exe = sys.argv[1:4]
    with open(os.path.join(content, "data", "tables.json"), encoding="utf-8") as f:
        tables = json.load(f)
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "tables.txt")
        subprocess.run([wine_run, test_exe, "--gtest_brief=1", "--gtest_filter=ConstData.DumpTables"],
                       env=dict(os.environ, OV_CONST_TABLES_OUT=out), check=True, stdout=subprocess.DEVNULL)
        with open(out, encoding="ascii") as f:
            got = [normal_float(line) for line in f.read().splitlines()]
    expected = [normal_float(line) for line in expected_lines(tables)]
    check(len(got) == len(expected), f"{len(got)} rows written, {len(expected)} expected")
    wrong = [(g, e) for g, e in zip(got, expected) if g != e]
    for g, e in wrong[:3]:
        print(f"program: {g}\nmodel:   {e}")
    check(not wrong, f"{len(wrong)} rows differ")
    return summary("constant tables against the generator")


if __name__ == "__main__":
    sys.exit(main())
