#!/usr/bin/env python3
"""Player composites of the generated composite data file against an independent model of the
asset search and the piece layouts (standard library only).

  composite_check.py --run LAUNCHER PROGRAM CONTENT

The test program builds a player composite for every race 0-2, sex and profession 0-10 with the
rest of the appearance word 0 and writes, for each, the race, sex and profession it was built as
(or that it was refused), its part files in order and the file and layout rectangles of every
texture layer it places. This model computes the same from content/composites/13290.bin and the
layout table of content/data/tables.json:

- search: the word's own race, sex and profession first; then race + 1 mod 3, the sex toggled
  when the race comes round, the profession + 1 mod 11 when the sex comes round; refused when the
  profession comes round too. A triple is usable with a skeleton (list 1, its geometry for the
  sex), faces (list 11, or 10 for sex 1), hair (13, or 12), skin and hair colours for the race and
  profession, and lists 3-6 whose first records have geometry for the sex;
- pieces: the face and hair entry 0 of the option set that holds value 0 of the profession (race
  0 for professions 1-6, race 1 for 7 and 8, race 2 for 9 and 10), the first ids of lists 3, 5, 6
  and 4 for positions 3-6; part files in position order, each piece's geometry (field 10, else
  field 0 or 5 by sex);
- places: texture layer 2 to blit id 0 and layer 0 to blit id 1 at the layout of (profession,
  sex, blit id, position).
"""
import json
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))

from check_util import check, run_writer, summary  # noqa: E402
import composites  # noqa: E402

RACES, SEXES, PROFESSIONS = 3, 2, 11
SKELETON, FACES, HAIRS = 1, {0: 11, 1: 10}, {0: 13, 1: 12}
CHECKED_BODY_LISTS = (3, 4, 5, 6)
BODY = {3: 3, 4: 5, 5: 6, 6: 4}   # position: list
# Races whose skin and hair colour rows of a profession are not empty (the program's colour
# tables; the same for both sexes).
COLOURED = {0: set(range(1, 7)), 1: set(range(1, 9)), 2: set(range(1, 7)) | {9, 10}}
# The option set (race) that holds value 0 of the face, hair style and colours of a profession.
OPTION_SET = [0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2]
# (texture layer, blit id) of the placed layers, in the program's order.
PLACED = ((2, 0), (0, 1))


def geometry(record, sex):
    _, fields = record
    return fields[10] or fields[5 * sex]


def usable(parsed, race, sex, profession):
    records = parsed[2]

    def first(t, r=race):
        ids = composites.get_list(parsed, t, r, profession)
        return records[ids[0]] if ids else None

    skeleton = first(SKELETON)
    if not skeleton or not geometry(skeleton, sex):
        return False
    if not first(FACES[sex]) or not first(HAIRS[sex]):
        return False
    if profession not in COLOURED[race]:
        return False
    return all(first(t) and geometry(first(t), sex) for t in CHECKED_BODY_LISTS)


def search(parsed, race, sex, profession):
    start = (race, sex, profession)
    if usable(parsed, race, sex, profession):
        return start
    while True:
        race = (race + 1) % RACES
        if race == start[0]:
            sex = (sex + 1) % SEXES
            if sex == start[1]:
                profession = (profession + 1) % PROFESSIONS
                if profession == start[2]:
                    return None
        if usable(parsed, race, sex, profession):
            return race, sex, profession


def model(parsed, layouts, race, sex, profession):
    """The lines the program writes for one word."""
    head = f"word {race} {sex} {profession}"
    found = search(parsed, race, sex, profession)
    if not found:
        return [head + " refused"]
    r, s, p = found
    records = parsed[2]
    option = OPTION_SET[p]
    face = composites.get_list(parsed, FACES[s], option, p)
    hair = composites.get_list(parsed, HAIRS[s], option, p)
    if not face or not hair:
        return [head + " refused"]
    pieces = {0: face[0], 2: hair[0]}
    for position, t in BODY.items():
        ids = composites.get_list(parsed, t, r, p)
        if ids:
            pieces[position] = ids[0]
    lines = [f"{head} as {r} {s} {p}"]
    parts = [geometry(records[pieces[n]], s) for n in sorted(pieces) if geometry(records[pieces[n]], s)]
    lines.append("parts" + "".join(f" {g}" for g in parts))
    for position in sorted(pieces):
        _, fields = records[pieces[position]]
        for layer, blit in PLACED:
            texture = fields[5 * s + 1 + layer]
            if not texture:
                continue
            cell = layouts[p][s][blit]
            rects = cell["rects"][cell["offsets"][position]:cell["offsets"][position + 1]]
            lines.append(f"place {position} base {blit} {texture}" + "".join(
                f" {x0},{y0},{x1},{y1}" for x0, y0, x1, y1 in rects))
    return lines


def run(launcher, program, content):
    with open(os.path.join(content, "composites", f"{composites.FILE_ID}.bin"), "rb") as f:
        parsed = composites.parse(f.read())
    with open(os.path.join(content, "data", "tables.json"), encoding="utf-8") as f:
        layouts = json.load(f)["composite_layouts"]
    want = [line for r in range(RACES) for s in range(SEXES) for p in range(PROFESSIONS)
            for line in model(parsed, layouts, r, s, p)]
    with tempfile.TemporaryDirectory() as folder:
        if not check(run_writer(launcher, program, "CpsPlayerForPython.*", "OV_CPS_PLAYER_DIR", folder),
                     "the test program failed"):
            return summary("composite players")
        with open(os.path.join(folder, "player.txt"), encoding="utf-8") as f:
            got = f.read().splitlines()
    check(len(got) == len(want), f"{len(got)} lines for {len(want)}")
    for n, (g, w) in enumerate(zip(got, want)):
        if not check(g == w, f"line {n + 1}: got\n  {g}\nwant\n  {w}"):
            break
    built = sum(1 for line in want if " as " in line)
    substituted = sum(1 for line in want if " as " in line and line.split()[1:4] != line.split()[5:8])
    print(f"composite players: {built} built ({substituted} substituted), {RACES * SEXES * PROFESSIONS - built} refused")
    return summary("composite players")


def main():
    if len(sys.argv) != 5 or sys.argv[1] != "--run":
        print(__doc__)
        return 2
    return run(*sys.argv[2:])


if __name__ == "__main__":
    sys.exit(main())
