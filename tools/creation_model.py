#!/usr/bin/env python3
"""The random looks of a new character, computed independently of the program.

A character being created draws, from the thread's random generator (the multiply-with-carry
pair of the runtime library), first its sex (bit 0 of a value), then one look for every
campaign index 0-2, sex 0-1 and profession 0-10 (in that nesting), then one dye choice of eight.
A look counts the faces (composite lists 11 and 10 for sex 0 and 1) and hair styles (lists 13
and 12) of the composite data file, at most as many as the option set offers, and the hair and
skin colours of the colour rows whose flags have bit 0 set; any count of 0 gives the word 0 and
draws nothing. Otherwise five values choose face, hair style, hair colour, skin colour and the
body scale ((v & 15) - 8); the choices are stored as the option set's values.

  creation_model.py --content DIR --source DIR [--print SEED_A SEED_B]
  creation_model.py --content DIR --source DIR --run LAUNCHER PROGRAM

--content is the generator's output folder (composites/13290.json, data/tables.json); --source
the program's source folder, whose appearance option tables are read as data. With --run the
program creates contexts with the cases' seeds (OV_CR_APPEARANCE_CASES) and compares.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

DEFAULT_A, DEFAULT_B = 0x1F123BB5, 0x159A55E5
# The appearance word: field -> (shift, width).
FIELDS = {0: (15, 5), 1: (10, 5), 2: (24, 6), 3: (20, 4), 4: (30, 2), 5: (1, 4), 6: (0, 1), 7: (5, 5)}
FACE, HAIR_COLOR, HAIR_STYLE, PROFESSION, OPTION_SET, BODY_SCALE, SEX, SKIN_COLOR = 0, 1, 2, 3, 4, 5, 6, 7
LIST_FACES, LIST_HAIR_STYLES = (11, 10), (13, 12)
CHAPTERS = (0, 0, 0, 0, 0, 0, 0, 2, 2, 3, 3)
SEEDS = [(11, 22), (1, 2), (0, 0), (0x12345678, 0x9ABCDEF0), (77, 5), (0xFFFFFFFF, 1), (203, 141)]


class Rand:
    def __init__(self, a, b):
        self.w = a or DEFAULT_A
        self.z = b or DEFAULT_B

    def next(self):
        self.z = (36969 * (self.z & 0xFFFF) + (self.z >> 16)) & 0xFFFFFFFF or DEFAULT_B
        self.w = (18000 * (self.w & 0xFFFF) + (self.w >> 16)) & 0xFFFFFFFF or DEFAULT_A
        return ((self.z << 16) + self.w) & 0xFFFFFFFF


def parse_table(text, name):
    """The nested brace initialiser of a C++ table, as nested lists of ints."""
    start = re.search(r"\b%s\b[^=;]*=\s*\{" % name, text)
    pos = start.end() - 1
    stack, number = [], ""
    while True:
        c = text[pos]
        if c.isdigit():
            number += c
        elif number:
            stack[-1].append(int(number))
            number = ""
        if c == "{":
            stack.append([])
        elif c == "}":
            done = stack.pop()
            if not stack:
                return done
            stack[-1].append(done)
        pos += 1


class Tables:
    def __init__(self, content, source):
        with open(os.path.join(content, "composites", "13290.json")) as f:
            composites = json.load(f)
        self.lists = {tuple(int(n) for n in key.split()): ids for key, ids in composites["lists"].items()}
        self.races = composites["races"]
        self.records = len(composites["records"])
        with open(os.path.join(content, "data", "tables.json")) as f:
            tables = json.load(f)
        self.colors = {kind: tables[kind + "_colors"] for kind in ("hair", "skin")}
        with open(os.path.join(source, "Const", "ConstCharAppearance.cpp")) as f:
            text = f.read()
        self.counts = parse_table(text, "COUNTS")
        self.values = {HAIR_COLOR: [parse_table(text, "HAIR_COLOR_VALUES")] * 2,
                       HAIR_STYLE: [parse_table(text, "HAIRSTYLE_VALUES_SEX0"), parse_table(text, "HAIRSTYLE_VALUES_SEX1")],
                       SKIN_COLOR: [parse_table(text, "SKIN_COLOR_VALUES")] * 2}

    def list_count(self, number, race, profession):
        """A choice list's length; an empty list falls back to the race of the profession's chapter."""
        if race >= self.races:
            return 0
        ids = self.lists.get((race, profession, number), [])
        if not ids:
            chapter = CHAPTERS[profession]
            fallback = chapter - 1 if chapter else 0
            ids = self.lists.get((fallback if fallback < self.races else 0, profession, number), [])
        return 0 if any(i >= self.records for i in ids) else len(ids)

    def option_count(self, field, race, profession, sex):
        return self.counts[{FACE: 0, HAIR_COLOR: 1, HAIR_STYLE: 2, SKIN_COLOR: 3}[field]][race][sex][profession]

    def to_value(self, field, choice, race, sex, profession):
        if race == 0 or profession == 0:
            return choice
        if field == FACE:
            return choice + sum(self.option_count(FACE, r, profession, sex) for r in range(race))
        row = self.values[field][sex][race - 1][profession]
        return row[1][choice]

    def offered_colors(self, kind, race, profession):
        rows = self.colors[kind]["rows"][race]
        first, count = rows.get(str(profession), (0, 0))
        return [n for n in range(count) if self.colors[kind]["flags"][first + n] & 1]


def pack(field, value):
    shift, width = FIELDS[field]
    return (value & ((1 << width) - 1)) << shift


def random_look(t, rand, race, sex, profession):
    if profession == 0:
        return 0
    faces = min(t.list_count(LIST_FACES[sex], race, profession), t.option_count(FACE, race, profession, sex))
    styles = min(t.list_count(LIST_HAIR_STYLES[sex], race, profession), t.option_count(HAIR_STYLE, race, profession, sex))
    hairs, skins = t.offered_colors("hair", race, profession), t.offered_colors("skin", race, profession)
    if not faces or not styles or not hairs or not skins:
        return 0
    face = rand.next() % faces
    style = rand.next() % styles
    hair = hairs[rand.next() % len(hairs)]
    skin = skins[rand.next() % len(skins)]
    scale = (rand.next() & 15) - 8
    return (pack(BODY_SCALE, scale) | pack(SKIN_COLOR, t.to_value(SKIN_COLOR, skin, race, sex, profession)) |
            pack(HAIR_COLOR, t.to_value(HAIR_COLOR, hair, race, sex, profession)) |
            pack(HAIR_STYLE, t.to_value(HAIR_STYLE, style, race, sex, profession)) |
            pack(FACE, t.to_value(FACE, face, race, sex, profession)) |
            pack(OPTION_SET, race) | pack(PROFESSION, profession) | pack(SEX, sex))


def create(t, a, b):
    """The sex, the 66 looks and the dye choice a context created with the seeds draws."""
    rand = Rand(a, b)
    sex = rand.next() & 1
    looks = [random_look(t, rand, i, j, k) for i in range(3) for j in range(2) for k in range(11)]
    return sex, looks, rand.next() % 8


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--content", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--print", nargs=2, type=lambda v: int(v, 0), metavar=("A", "B"))
    parser.add_argument("--run", nargs="+", metavar="COMMAND")
    args = parser.parse_args()
    t = Tables(args.content, args.source)
    if args.print:
        sex, looks, dye = create(t, *args.print)
        print(sex, dye, " ".join(f"{w:#x}" for w in looks))
        return 0
    if not args.run:
        parser.error("give --print or --run")
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "looks.txt")
        nonzero = 0
        with open(path, "w") as f:
            for a, b in SEEDS:
                sex, looks, dye = create(t, a, b)
                nonzero += sum(1 for w in looks if w)
                f.write(f"look {a} {b} {sex} {dye} " + " ".join(str(w) for w in looks) + "\n")
        print(f"{len(SEEDS)} seeds, {nonzero} looks that are not 0")
        if nonzero < len(SEEDS) * 5:
            print("too few looks to compare")
            return 1
        env = dict(os.environ)
        # Windows programs under Wine see the Linux root as drive Z:.
        env["OV_CR_APPEARANCE_CASES"] = "Z:" + path.replace("/", "\\")
        return subprocess.run(args.run + ["--gtest_filter=CrContextModel.*", "--gtest_brief=1"], env=env).returncode


if __name__ == "__main__":
    sys.exit(main())
