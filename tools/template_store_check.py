#!/usr/bin/env python3
"""Runs the template store of the account client on a folder this script fills: template codes
written by the independent model of tools/template_codes.py (current and older forms, valid and
not) must load back as the model reads them, and damaged files (bytes outside the alphabet,
over-long codes, odd names, deep nesting) must load without harm. Names that would leave the
root are refused; a walk of the whole temporary folder before and after shows what was written.

  template_store_check.py CONTENT_DIR LAUNCHER PROGRAM
"""
import json
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import template_codes as tc  # noqa: E402
from check_util import check, summary, windows_path  # noqa: E402

SEED = 0x71108
CASES = 60


def decode(model, data, kind):
    """(valid, words) as the store's loader sees a file of the kind."""
    r = tc.Reader(data)
    first, form = model.kind(r)
    if form == "invalid" or (form == "current" and (first == 14) != (kind == "skill")):
        return False, None
    if form == "older":
        r = tc.Reader(data)
        r.read(4)
    ok, words = model.skill_body(r) if kind == "skill" else model.equipment_body(r)
    return ok, words


def walk(folder):
    out = set()
    for root, dirs, files in os.walk(folder):
        for name in files + dirs:
            out.add(os.path.relpath(os.path.join(root, name), folder))
    return out


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    content, launcher, program = sys.argv[1:4]
    with open(os.path.join(content, "data", "tables.json"), encoding="utf-8") as f:
        model = tc.Model(json.load(f))
    rng = random.Random(SEED)
    print("seed %#x" % SEED)
    with tempfile.TemporaryDirectory() as tmp:
        docs = os.path.join(tmp, "docs")
        roots = {"skill": os.path.join(docs, "Templates", "Skills"),
                 "equip": os.path.join(docs, "Templates", "Equipment")}
        write(os.path.join(tmp, "outside.txt"), b"keep")
        want = {}
        for n in range(CASES):
            kind = "skill" if n % 2 == 0 else "equip"
            valid = rng.random() < 0.7
            if kind == "skill":
                t = tc.random_skill(rng, model, valid)
                data = tc.write_skill(t, None, 14 if n % 6 else rng.choice([0, 3, 9]))
            else:
                t = tc.random_equipment(rng, valid)
                data = tc.write_equipment(t, (9, 9), 15 if n % 6 else rng.choice([0, 1, 7]))
            name = "%s%03d" % (kind[0], n)
            folder = "sub" if n % 3 == 0 else ""
            write(os.path.join(roots[kind], folder, name + ".txt"), tc.to_text(data).encode())
            ok, words = decode(model, data, kind)
            want[(kind, name)] = "3 " + " ".join(map(str, words)) if ok else "0"
        # Damaged files: only that they load without harm.
        odd = ["m bytes", "m long", "m-\u00e9t\u00e9", " m.lead", "m.trail.", "m  spaced  "]
        for i, name in enumerate(odd):
            body = bytes(rng.randrange(256) for _ in range(rng.randint(0, 60)))
            if name == "m long":
                body = tc.to_text(bytes(rng.randrange(256) for _ in range(3500))).encode()
            write(os.path.join(roots["skill" if i % 2 else "equip"], name + ".txt"), body)
        write(os.path.join(roots["skill"], "m over.txt"), b"A" * 5000)
        write(os.path.join(roots["equip"], *(["n"] * 20), "m deep.txt"), b"+/+/")
        before = walk(tmp)

        out = os.path.join(tmp, "out.txt")
        env = dict(os.environ, OV_TEMPLATE_DOCS=windows_path(docs), OV_TEMPLATE_OUT=windows_path(out))
        command = ([launcher] if launcher else []) + [program, "--gtest_filter=AcctCliTemplateFiles.*",
                                                       "--gtest_brief=1"]
        status = subprocess.run(command, env=env).returncode
        check(status == 0, "the test program failed (%d)" % status)
        lines = open(out, encoding="utf-8").read().splitlines() if os.path.exists(out) else []
        after = walk(tmp)

    got, saves = {}, {}
    for line in lines:
        kind, name, result = line.split("\t")
        if kind == "save":
            saves[name] = result
        else:
            got[("skill" if kind == "0" else "equip", name)] = result
    for key, result in sorted(want.items()):
        check(got.get(key) == result, "%s %s: loaded %s, the model reads %s" % (key[0], key[1], got.get(key), result))
    check(got.get(("skill", "m over")) == "2", "an over-long file: %s" % got.get(("skill", "m over")))
    print("%d model templates, %d valid" % (len(want), sum(v != "0" for v in want.values())))
    check(len(got) == len(want) + 7, "%d templates listed, %d expected" % (len(got), len(want) + 7))
    check(saves == {"\\x": "1", "..\\x": "1", "\\\\host\\share\\x": "1", "C:x": "3", "a\\..\\..\\y": "3"},
          "saves %s" % saves)
    skills = os.path.join("docs", "Templates", "Skills")
    new = after - before - {"out.txt"}
    check(new == {os.path.join(skills, "Cx.txt"), os.path.join(skills, "a"), os.path.join(skills, "a", "y.txt")},
          "written: %s" % sorted(new))
    check(before <= after, "removed: %s" % sorted(before - after))
    return summary("template store")


if __name__ == "__main__":
    sys.exit(main())
