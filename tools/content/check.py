#!/usr/bin/env python3
"""Checks the generator: two runs give the same bytes, the tables have their sizes, the mask its
bits, and every string file its 1,024 records, which decipher and render to the expected texts.

  check.py [--keep DIR]
"""
import argparse
import os
import re
import resource
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, ".."))

import english  # noqa: E402
import named_ids  # noqa: E402
from check_util import check, summary  # noqa: E402
from content_data import ContentData  # noqa: E402
from files import same_trees  # noqa: E402
from formats import strrec  # noqa: E402

LANGUAGES = (0, 3)
TABLE_SIZES = {
    "skills": 3422, "missions": 877, "fonts": 120, "text_styles": 15, "eula_pages": 7, "dye_values": 14,
    "item_name_texts": 549, "item_name_texts2": 354, "craft_recipes": 1498, "item_types": 41, "books": 33,
    "preview_equipment": 5, "pvp_items": 340, "pvp_upgrades": 390, "store_items": 100, "attributes": 51,
    "titles": 48, "heroes": 38, "feats": 13, "worlds": 9, "credits": 209, "tabard_emblems": 174,
    "tabard_patterns": 9, "tabard_shapes": 32, "effects": 2077, "auras": 44, "npc_bangs": 8, "streaks": 12,
    "region_music": 23, "costume_pieces": 23, "costume_models2": 59, "composite_layouts": 11, "fixups": 59,
    "mission_regions": 6,
}


def generate(out):
    subprocess.run([sys.executable, "-B", os.path.join(here, "generate.py"), "--out", out,
                    "--languages", ",".join(map(str, LANGUAGES))], check=True)


def check_tables(data):
    t = data.tables
    for name, size in TABLE_SIZES.items():
        check(len(t[name]) == size, f"table {name} has {len(t[name])} rows, not {size}")
    check([len(m) for m in t["manifests"]] == [4711, 3649, 109], "manifest sizes")
    check([len(r["regionMaps"]) for r in t["mission_regions"]] == [362, 15, 168, 183, 123, 24], "region sizes")
    check(sum(1 for m in t["missions"] if m["region"] == 9) == 2, "two maps outside every region")
    check([n for n, m in enumerate(t["missions"]) if m["type"] == 21] == [876], "map 876 alone is of type 21")
    check([c["key"] for c in t["credits"]] == sorted(c["key"] for c in t["credits"]), "credits sorted by key")
    check([f["hash"] for f in t["fixups"]] == sorted(f["hash"] for f in t["fixups"]), "fix-ups sorted by hash")
    check(t["effects"][2036][0] == 2077, "effect 2036 is empty")
    check(sum(1 for e in t["effects"] if e[2]) == 6, "six effects have an alternative model")
    flags = 0
    for skill in t["skills"]:
        flags |= skill["flags"]
    check(flags == 0x1 | 0x4 | 0x10 | 0x80000 | 0x400000, "every skill flag is used")
    groups = {(s["type"], s["recharge"]) for s in t["skills"] if s["storeFlag"]}
    check(groups == {(a, i) for a in range(5) for i in range(11)}, "every store group has skills")
    kinds = {s["exclusiveKind"] for s in t["skills"]}
    check({5, 6} <= kinds, "exclusive kinds 5 and 6 are used")
    check(sum(1 for c in t["skin_colors"]["flags"] if c & 1) == 41, "41 skin colours chosen at random")
    check(sum(1 for c in t["hair_colors"]["flags"] if c & 1) == 62, "62 hair colours chosen at random")
    check(all(r == [128, 64, 0, 64, 128] for d in (0, 1) for r in t["dye_values"][d]), "dyes 0 and 1 are the identity")
    decks = t["sealed_decks"]
    check([len(p) for p in decks["main"]] == [0, 102, 102, 104, 100, 101, 107, 69, 65, 68, 67], "main pool sizes")
    check([len(p) for p in decks["elite"]] == [0, 36, 35, 35, 34, 32, 35, 24, 25, 15, 15], "elite pool sizes")
    pooled = [s for pools in (decks["main"], decks["elite"]) for p in pools for s in p]
    check(len(pooled) == len(set(pooled)), "no skill in two pools")
    skills = t["skills"]
    check(all(skills[s]["usable"] and skills[s]["flags"] & 4 for p in decks["elite"] for s in p), "elite pools elite")
    check(all(skills[s]["usable"] and skills[s]["profession"] == p and not skills[s]["flags"] & 4
              for p, pool in enumerate(decks["main"]) for s in pool), "main pools of their profession")


def check_mask(data):
    mask = data.tables["secure_mask"]
    words = mask["words"]
    check(len(words) == 3135, "mask of 3,135 words")
    bits = sum(bin(w).count("1") for w in words)
    check(bits == 72069, f"mask has {bits} bits set")
    check(words[-1] >> (100298 % 32) == 0, "no bit past id 100,297")
    secured = {n for n in range(100298) if words[n // 32] >> (n % 32) & 1}
    check(secured == set(data.values), "every secured id has a value and only those")
    named = [n for n in named_ids.all_ids() if n < 100298]
    check(not secured.intersection(named), "named ids stay clear")
    table_ids = {s["name"] for s in data.tables["skills"]} | {m["name"] for m in data.tables["missions"]}
    table_ids |= set(data.tables["item_name_texts"])
    check(not secured.intersection(table_ids), "ids of the tables stay clear")


def check_play(out):
    """The play profile: its English texts use only their ids' parameter tokens, and its files render
    them where the test profile's hold the number forms."""
    import strings
    data = ContentData(out, "play")
    play = strings.play_texts(data.tables)
    for text_id, text in sorted(play.items()):
        used = set(re.findall(r"%(?:num|str)\d%", text))
        allowed = set(named_ids.tokens(text_id)) | {named_ids.token(n) for n in english.LOADING_SLOTS.get(text_id, [])}
        check(used <= allowed, f"play text {text_id} {text!r} has tokens {sorted(used)}")
        # A secured id is never encoded by the program: its wording would never show.
        check(text_id not in data.values, f"play text {text_id} is of a secured id")
        check(text and not text.startswith("#"), f"play text {text_id} is {text!r}")
    for language in LANGUAGES:
        bad = 0
        for index in range(99):
            for text_id, size, base, bits, body in data.records(language, index):
                text = strrec.render(data.decipher(text_id, body), base, bits) if size > 6 else ""
                bad += text != strings.text_of(text_id, language, play)
        check(bad == 0, f"play profile, language {language}: {bad} records wrong")
    unworded = sorted(set(named_ids.TABLE_IDS["error"]) - play.keys())
    check(not unworded, f"error texts without wording: {unworded[:20]}")
    check(data.text(2501, 0) == "#2501 %num1% %num2%", "play keeps the number form of an id without wording")
    check(strings.text_of(171, 0, play) == "E-mail" and strings.text_of(171, 3, play) == "L3: E-mail",
          "the login's e-mail label in languages 0 and 3")


def check_strings(data, language):
    samples = {n: form for form, ids in data.strings["samples"].items() for n in ids}
    seen_forms = set()
    bad = 0
    for index in range(99):
        records = data.records(language, index)
        check(len(records) == 1024, f"language {language} file {index}: {len(records)} records")
        for text_id, size, base, bits, body in records:
            if text_id >= 100298 or index == 98:
                if size != 6:
                    bad += 1
                continue
            form = samples.get(text_id)
            if form == "odd_plain":
                seen_forms.add(form)
                ok = base == 0 and bits == 16 and len(body) % 2 == 1
            elif form == "wide_packed":
                seen_forms.add(form)
                ok = base != 0 and bits == 16
            else:
                ok = True
            text = strrec.render(data.decipher(text_id, body), base, bits)
            if not ok or text != data.text(text_id, language):
                bad += 1
                if bad < 5:
                    print(f"record {text_id} of language {language} renders {text!r}")
    check(bad == 0, f"language {language}: {bad} records wrong")
    check(seen_forms == {"odd_plain", "wide_packed"}, "odd forms present")
    check(data.text(2501, 0) == "#2501 %num1% %num2%", "text of 2501")
    check(data.text(2501, 3) == "#2501/3 %num1% %num2%", "text of 2501 in language 3")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--keep")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        first, second = args.keep or os.path.join(tmp, "a"), os.path.join(tmp, "b")
        # Processor time, not wall time: the machine may be busy with other builds.
        start = resource.getrusage(resource.RUSAGE_CHILDREN)
        wall = time.monotonic()
        generate(first)
        generate(second)
        end = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = end.ru_utime + end.ru_stime - start.ru_utime - start.ru_stime
        print(f"two runs: {cpu:.1f} s of processor time, {time.monotonic() - wall:.1f} s elapsed")
        # A bound that keeps the build's content step short: about 30 s a run with the play
        # profile's art, the water, the minimap and the prop models.
        check(cpu < 90, f"two runs took {cpu:.1f} s")
        check(same_trees(first, second), "two runs give the same bytes")
        data = ContentData(first)
        check_tables(data)
        check_mask(data)
        for language in LANGUAGES:
            check_strings(data, language)
        check_play(first)
    return summary("content generator")


if __name__ == "__main__":
    sys.exit(main())
