#!/usr/bin/env python3
"""The composite data file (archive file 13290): choice lists per race, profession and list
number, then the composite records, beside a JSON description of its true values (standard
library only).

  composites.py --out DIR                 write composites/13290.bin and 13290.json under DIR
                                          (ids from a fresh registry; generate.py uses its own)
  composites.py --run LAUNCHER PROGRAM CONTENT
                                          the content's file, edge cases and damaged copies
                                          parsed by the test program: its dump against the
                                          descriptions, the damaged ones loading or failing as
                                          this reader says
  composites.py --bench FILE              a file of about 2 MiB for the parse benchmark

Beside it, composites/monsters.txt: the monster classes that tests and the loopback game server's
scripts announce as NPC entries, one a line: name, catalogue model id, skin texture id (0 none)
and appearance word (hue, saturation and value bytes, the scale in percent in the top byte); each
skin texture is composites/ID.dds, drawn by pictures.py. So are the tabards' art (with their mip
levels): each pattern's cloth and finish, the shapes and the emblems, under the ids of the tables.

Layout (little-endian, no padding): u8 race count N; N race blocks of 11 professions x 20 lists,
each a u16 length and that many u16 composite ids; then records to the end: a u32 header (bits
0-10 presence of the file-id fields, 11 dye of the second pair, 14 keep the base piece, 17
development piece, 18-21 profession, 22-31 kind) and one u32 file id per set presence bit.
"""
import argparse
import json
import os
import struct
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.dirname(HERE))

from check_util import check, run_writer, summary  # noqa: E402
from files import write_if_changed  # noqa: E402
import ids  # noqa: E402
from rng import Rng  # noqa: E402

FILE_ID = ids.FILE_COMPOSITE_DATA
PROFESSIONS, LISTS, FIELDS = 11, 20, 11
# The chapter that introduced each profession, as the program's constant table has it.
CHAPTERS = [0, 0, 0, 0, 0, 0, 0, 2, 2, 3, 3]
TEXTURE_FIELDS = {1, 2, 3, 4, 6, 7, 8, 9}
DEVELOPMENT, DYE_SECOND_PAIR, KEEP_BASE = 0x20000, 0x800, 0x4000
FIRST_ITEM_KIND = 14
# The hair styles of race 0, profession 2 and sex 0 (list 13): more than the 16 a picker shows.
MANY_HAIR_STYLES = (0, 2, 13)
MANY_HAIR_STYLE_COUNT = 20
# Body-piece kinds and the lists that offer them.
SKELETON, BODY3, BODY6, BODY4, BODY5, CAPE, FACE, HAIR = 0, 3, 4, 5, 6, 7, 10, 12
BODY_LISTS = {BODY3: 3, BODY6: 4, BODY4: 5, BODY5: 6}
MUTANTS = 5000
# The last records: the preview equipment of parts 0-5 (kinds 14-19) of every profession in two
# variants, campaign c wearing variant (c - 1) mod 2; then per profession the auxiliary model
# record (kind 17 without flags) that the pre-game screens link to a character.
PREVIEW_CAMPAIGNS, PREVIEW_PARTS, PREVIEW_VARIANTS = 5, 6, 2
AUX_KIND = 17
SEED = 0xC0335


def header(kind, profession, presence, flags=0):
    return kind << 22 | profession << 18 | flags | presence


def presence_of(fields):
    return sum(1 << n for n, v in enumerate(fields) if v)


def pack(races, lists, records):
    """lists: {(race, profession, list): [ids]}; records: [(header, [11 fields])] where the
    header's presence mask says which fields are written."""
    out = bytearray([races])
    for r in range(races):
        for p in range(PROFESSIONS):
            for t in range(LISTS):
                ids = lists.get((r, p, t), [])
                out += struct.pack(f"<H{len(ids)}H", len(ids), *ids)
    for head, fields in records:
        out += struct.pack("<I", head)
        out += b"".join(struct.pack("<I", fields[n]) for n in range(FIELDS) if head >> n & 1)
    return bytes(out)


def parse(data):
    """Independent reader: (races, {(r, p, t): ids}, [(header, fields)]) or None when corrupt."""
    if not data:
        return None
    races, pos, lists = data[0], 1, {}
    for r in range(races):
        for p in range(PROFESSIONS):
            for t in range(LISTS):
                if pos + 2 > len(data):
                    return None
                n = struct.unpack_from("<H", data, pos)[0]
                pos += 2
                if pos + 2 * n > len(data):
                    return None
                lists[(r, p, t)] = list(struct.unpack_from(f"<{n}H", data, pos))
                pos += 2 * n
    records = []
    while pos + 4 <= len(data):
        head = struct.unpack_from("<I", data, pos)[0]
        pos += 4
        fields = [0] * FIELDS
        for n in range(FIELDS):
            if head >> n & 1:
                if pos + 4 > len(data):
                    return None
                fields[n] = struct.unpack_from("<I", data, pos)[0]
                pos += 4
        records.append((head, fields))
    return races, lists, records


def get_list(parsed, t, race, profession):
    """The choice list as the program looks it up: the chapter's race when empty, none when an id
    lies beyond the records."""
    races, lists, records = parsed
    if race >= races:
        return []
    ids = lists[(race, profession, t)]
    if not ids:
        fallback = CHAPTERS[profession] - 1 if CHAPTERS[profession] else 0
        ids = lists[(fallback if fallback < races else 0, profession, t)]
    return [] if any(i >= len(records) for i in ids) else ids


def manifest(record, mode):
    head, fields = record
    if head & DEVELOPMENT:
        return []
    return [v + 1 if mode == 1 and n in TEXTURE_FIELDS else v for n, v in enumerate(fields) if v]


def dump_lines(name, data):
    """What the test program's dump of a file must read."""
    parsed = parse(data)
    lines = [f"file {name}", f"parsed {int(parsed is not None)}"]
    if parsed is None:
        return lines
    races, _, records = parsed
    lines.append(f"races {races} records {len(records)}")
    for r in range(races + 1):
        for p in range(PROFESSIONS):
            for t in range(LISTS):
                ids = get_list(parsed, t, r, p)
                if ids:
                    lines.append(f"list {r} {p} {t}: " + " ".join(map(str, ids)))
    for i, (head, fields) in enumerate(records):
        lines.append(f"record {i} {head:#x} " + " ".join(map(str, fields)))
    every = [f for rec in records[1:] for f in manifest(rec, 1)]
    exact = [f for rec in records[1:] for f in manifest(rec, 0)]
    lines.append("manifest1 " + " ".join(map(str, every)))
    lines.append("manifest0 " + " ".join(map(str, exact)))
    return lines


# ---- the content file --------------------------------------------------------------------------

def content(models, textures):
    """(races, lists, records) of the program's file. models: {catalogue name: file id};
    textures(): a fresh texture id whose next id is its low-resolution companion."""
    rng = Rng("composites")
    records = [(0, [0] * FIELDS)]   # id 0: never used

    def add(kind, profession, fields, flags=0):
        records.append((header(kind, profession, presence_of(fields), flags), fields))
        return len(records) - 1

    def tex(count):
        return [textures() for _ in range(count)]

    lists = {}
    body = models["composite_body"]
    parts = {SKELETON: body, FACE: models["composite_head"], HAIR: models["composite_head"],
             BODY3: models["composite_torso"], BODY6: models["composite_legs"], BODY4: models["composite_belly"],
             BODY5: models["composite_gloves"], CAPE: models["composite_cape"]}
    items = [models[n] for n in ("composite_low_legs", "composite_boot", "composite_flares", "composite_stranger")]
    for profession in (1, 2, 3, 7, 9):
        for race in (0, 1):
            # Race 1 leaves some lists to its chapter's race.
            if race == 1 and profession in (2, 9):
                continue
            skeleton = add(SKELETON, profession, [0] * 10 + [parts[SKELETON]])
            lists[(race, profession, 1)] = [skeleton]
            lists[(race, profession, 2)] = [add(SKELETON, profession, [0] * 10 + [parts[SKELETON]])]
            for kind, t in BODY_LISTS.items():
                # One file for either sex, or one per sex with all four layers.
                if rng.chance(1, 2):
                    fields = [0] + tex(2) + [0] * 7 + [parts[kind]]
                else:
                    fields = [parts[kind]] + tex(4) + [parts[kind]] + tex(4) + [0]
                flags = DYE_SECOND_PAIR if rng.chance(1, 3) else 0
                lists[(race, profession, t)] = [add(kind, profession, fields, flags) for _ in range(rng.between(1, 3))]
            lists[(race, profession, 9)] = [add(CAPE, profession, [0] + tex(1) + [0] * 8 + [parts[CAPE]])]
            for sex, (faces, hairs) in enumerate(((11, 13), (10, 12))):
                for kind, t in ((FACE, faces), (HAIR, hairs)):
                    geometry = [0] * FIELDS
                    geometry[5 * sex] = parts[kind]
                    ids = []
                    for _ in range(rng.between(1, 4)):
                        fields = list(geometry)
                        fields[5 * sex + 1] = textures()
                        ids.append(add(kind + 1 - sex, profession, fields))
                    lists[(race, profession, t)] = ids
            # A list the program does not read.
            lists[(race, profession, 17)] = [skeleton]
    # Armour pieces: every presence mask from one field to all eleven.
    for n in range(24):
        kind = FIRST_ITEM_KIND + n % 6
        mask = rng.between(1, 0x7FF) if n > 1 else (0x7FF if n else 0x401)
        fields = [(textures() if f in TEXTURE_FIELDS else rng.choice(items)) if mask >> f & 1 else 0
                  for f in range(FIELDS)]
        add(kind, rng.below(PROFESSIONS), fields, KEEP_BASE if n % 4 == 0 else 0)
    # A record with no fields, and a development piece.
    add(FIRST_ITEM_KIND, 0, [0] * FIELDS)
    add(FIRST_ITEM_KIND + 1, 4, [items[0]] + tex(1) + [0] * 9, DEVELOPMENT)
    # Armour of position 4 for pictures of a player of profession 1: a part that samples the
    # skin texture, every layer of both sexes, the second pair dyed.
    add(FIRST_ITEM_KIND + 2, 1, [0] + tex(4) + [0] + tex(4) + [models["composite_low_legs"]], DYE_SECOND_PAIR)
    preview = [models["composite_low_legs"], models["composite_boot"]]
    for profession in range(PROFESSIONS):
        for part in range(PREVIEW_PARTS):
            for variant in range(PREVIEW_VARIANTS):
                add(FIRST_ITEM_KIND + part, profession, [0] * 10 + [preview[variant]])
    for profession in range(PROFESSIONS):
        add(AUX_KIND, profession, [models["composite_crest"]] + [0] * 10)
    # One combination offers more hair styles than a picker shows. The extra styles repeat the
    # combination's own pieces and come last, so that no other record and no file id moves.
    styles = lists[MANY_HAIR_STYLES]
    own = list(styles)
    for n in range(MANY_HAIR_STYLE_COUNT - len(own)):
        records.append(records[own[n % len(own)]])
        styles.append(len(records) - 1)
    return 2, lists, records


def tail_ids():
    """(preview equipment as [campaign - 1][profession][part], auxiliary record by profession):
    the composite ids of the file's last records."""
    _, lists, records = content(dict.fromkeys(MODEL_NAMES, 1), counter(2))
    styles = set(lists[MANY_HAIR_STYLES])
    extra = 0
    while len(records) - 1 - extra in styles:
        extra += 1
    aux = len(records) - extra - PROFESSIONS
    first = aux - PROFESSIONS * PREVIEW_PARTS * PREVIEW_VARIANTS
    preview = [[[first + (p * PREVIEW_PARTS + part) * PREVIEW_VARIANTS + c % PREVIEW_VARIANTS
                 for part in range(PREVIEW_PARTS)] for p in range(PROFESSIONS)] for c in range(PREVIEW_CAMPAIGNS)]
    return preview, [aux + p for p in range(PROFESSIONS)]


def describe(races, lists, records):
    data = pack(races, lists, records)
    parsed = parse(data)
    assert parsed is not None
    return data, {"races": races, "records": [[h] + f for h, f in records],
                  "lists": {f"{r} {p} {t}": ids for (r, p, t), ids in sorted(lists.items())},
                  "manifest_all": [f for rec in records[1:] for f in manifest(rec, 1)],
                  "manifest_exact": [f for rec in records[1:] for f in manifest(rec, 0)],
                  "dump": dump_lines("13290", data)}


def write(out, models, textures):
    folder = os.path.join(out, "composites")
    os.makedirs(folder, exist_ok=True)
    data, truth = describe(*content(models, textures))
    write_if_changed(os.path.join(folder, f"{FILE_ID}.bin"), data)
    write_if_changed(os.path.join(folder, f"{FILE_ID}.json"), json.dumps(truth, sort_keys=True))
    return data


def build(ctx, out, models):
    """generate.py's entry: model ids of the catalogue, texture ids from the shared registry."""
    write(out, models, lambda: ctx.registry.files("texture", 2)[0])


# name, catalogue model, (hue, saturation, value) bytes, scale percent, with a skin texture.
MONSTER_CLASSES = (
    ("plain", "stand_in_character", (0, 0, 0), 100, False),
    ("tinted", "stand_in_character", (40, -20, 10), 100, True),
    ("large", "stand_in_character", (0, 0, 0), 150, True),
)
MONSTER_SKIN_SIZE = (64, 64)


def monster_word(shift, scale):
    return sum((v & 0xFF) << (8 * n) for n, v in enumerate(shift)) | scale << 24


def build_monsters(ctx, out, models):
    """generate.py's entry, after every other product: the skins take the next texture ids, so no
    id handed out before moves."""
    import pictures
    folder = os.path.join(out, "composites")
    os.makedirs(folder, exist_ok=True)
    lines = []
    for n, (name, model, shift, scale, skinned) in enumerate(MONSTER_CLASSES):
        skin = ctx.registry.file("texture") if skinned else 0
        if skin:
            write_if_changed(os.path.join(folder, f"{skin}.dds"),
                             pictures.dds(pictures.piece(MONSTER_SKIN_SIZE, n + 1), "DXT1"))
        lines.append(f"{name} {models[model]} {skin} {monster_word(shift, scale)}")
    write_if_changed(os.path.join(folder, "monsters.txt"), "\n".join(lines) + "\n")


def build_tabards(ctx, out):
    """generate.py's entry: the tabard art under the ids the world tables gave it."""
    import pictures
    folder = os.path.join(out, "composites")
    os.makedirs(folder, exist_ok=True)
    art = [(file_id, draw(n)) for n, (base, finish) in enumerate(ctx.data["tabard_patterns"])
           for file_id, draw in ((base, pictures.tabard_base), (finish, pictures.tabard_finish))]
    art += [(file_id, pictures.tabard_shape(n)) for n, file_id in enumerate(ctx.data["tabard_shapes"])]
    art += [(file_id, pictures.tabard_emblem(n)) for n, file_id in enumerate(ctx.data["tabard_emblems"])]
    for file_id, image in art:
        write_if_changed(os.path.join(folder, f"{file_id}.dds"), pictures.dds(image, "DXT5", mips=True))


def monster_classes(content_dir):
    """[(name, model, skin, appearance word)] of the generated monster classes."""
    with open(os.path.join(content_dir, "composites", "monsters.txt"), encoding="utf-8") as f:
        return [(w[0], int(w[1]), int(w[2]), int(w[3])) for w in (line.split() for line in f) if w]


def counter(first):
    state = [first]

    def take():
        state[0] += 2
        return state[0] - 2
    return take


# ---- edge cases and damage ---------------------------------------------------------------------

def edge_files():
    """{name: bytes} of the edge cases the test program's table names."""
    blank = (0, [0] * FIELDS)
    piece = (header(3, 0, 0x1), [500] + [0] * 10)
    edges = {}
    edges["no_races"] = pack(0, {}, [blank, piece, piece])
    # Profession 0 (chapter 0) in race 0 only; profession 9 (chapter 3) in race 0, race 2 empty.
    edges["fallback"] = pack(3, {(0, 0, 3): [1], (0, 9, 3): [2]}, [blank, piece, piece])
    edges["mask_401"] = pack(0, {}, [blank, (header(15, 2, 0x401), [700] + [0] * 9 + [710])])
    for cut in (1, 2, 3):
        edges[f"partial_header_{cut}"] = pack(0, {}, [blank, piece]) + b"\x01\x02\x03"[:cut]
    edges["missing_fields"] = pack(0, {}, [blank]) + struct.pack("<II", header(3, 0, 0x3), 500)
    edges["texture_1000"] = pack(0, {}, [blank, (header(16, 1, 0x2), [0, 1000] + [0] * 9)])
    return edges


def boundaries(data):
    """Offsets where a part of the file begins (count, list lengths and ids, headers, fields)."""
    parsed = parse(data)
    marks, pos = {0, 1}, 1
    races, lists, records = parsed
    for r in range(races):
        for p in range(PROFESSIONS):
            for t in range(LISTS):
                marks.update((pos, pos + 1, pos + 2))
                pos += 2 + 2 * len(lists[(r, p, t)])
    for head, _ in records:
        marks.update(range(pos, pos + 4))
        pos += 4
        for _ in range(bin(head & 0x7FF).count("1")):
            marks.add(pos)
            pos += 4
    marks.add(len(data))
    return sorted(m for m in marks if m <= len(data))


def mutants(data, rng):
    """(mode, bytes) damaged copies: truncations at every boundary first, then random modes."""
    races, lists, records = parse(data)
    out = [("truncate", data[:cut]) for cut in boundaries(data)]
    record_start = len(pack(races, lists, []))
    while len(out) < MUTANTS:
        mode = rng.below(5)
        b = bytearray(data)
        if mode == 0:
            b[0] = 255
            out.append(("races255", bytes(b[:rng.between(1, len(b))])))
        elif mode == 1:
            # A list id beyond the record count.
            spots = [(k, i) for k, ids in lists.items() if ids for i in range(len(ids))]
            k, i = rng.choice(spots)
            changed = dict(lists)
            changed[k] = list(lists[k])
            changed[k][i] = rng.between(len(records), 0xFFFF)
            out.append(("list_beyond", pack(races, changed, records)))
        elif mode == 2:
            # A record header with all eleven presence bits: reads the following words as fields.
            n = rng.below(len(records))
            pos = record_start + sum(4 + 4 * bin(h & 0x7FF).count("1") for h, _ in records[:n])
            struct.pack_into("<I", b, pos, struct.unpack_from("<I", b, pos)[0] | 0x7FF)
            out.append(("mask_all", bytes(b)))
        elif mode == 3:
            out.append(("header_cut", pack(races, lists, records) + bytes(rng.between(1, 3))))
        else:
            # Random bytes over a random spot, then cut at random.
            pos = rng.below(len(b))
            for k in range(rng.between(1, 8)):
                if pos + k < len(b):
                    b[pos + k] = rng.below(256)
            out.append(("bytes", bytes(b[:rng.between(1, len(b))])))
    return out[:MUTANTS]


def bench_file(size=2 << 20):
    """About `size` bytes: 4 races of full lists and records of every mask."""
    rng = Rng("composites bench")
    records = [(0, [0] * FIELDS)]
    lists = {}
    for r in range(4):
        for p in range(PROFESSIONS):
            for t in range(LISTS):
                lists[(r, p, t)] = [rng.between(1, 60000) for _ in range(rng.between(0, 40))]
    total = len(pack(4, lists, records))
    while total < size:
        mask = rng.between(0, 0x7FF)
        fields = [rng.between(1, 0x7FFFFFFF) if mask >> f & 1 else 0 for f in range(FIELDS)]
        records.append((header(rng.below(20), rng.below(11), mask), fields))
        total += 4 + 4 * bin(mask).count("1")
    return pack(4, lists, records)


# ---- the run against the test program ----------------------------------------------------------

def run(launcher, program, content_dir):
    with open(os.path.join(content_dir, "composites", f"{FILE_ID}.bin"), "rb") as f:
        data = f.read()
    with open(os.path.join(content_dir, "composites", f"{FILE_ID}.json"), encoding="utf-8") as f:
        truth = json.load(f)
    check(truth["dump"] == dump_lines("13290", data), "the content file and its description differ")
    rng = Rng("composites mutants", SEED)
    damaged = mutants(data, rng)
    print(f"composites: {len(damaged)} damaged files, seed {SEED:#x}")
    with tempfile.TemporaryDirectory() as folder:
        files = {"13290": data, **edge_files()}
        # A small file of every kind beside the content's: fresh ids.
        files["small"] = pack(*content({n: 124000 + k for k, n in enumerate(MODEL_NAMES)}, counter(150000)))
        names = sorted(files)
        for name in names:
            with open(os.path.join(folder, name + ".bin"), "wb") as f:
                f.write(files[name])
        with open(os.path.join(folder, "files.txt"), "w") as f:
            f.write("\n".join(names) + "\n")
        with open(os.path.join(folder, "mutants.bin"), "wb") as f:
            for _, raw in damaged:
                f.write(struct.pack("<I", len(raw)) + raw)
        if not check(run_writer(launcher, program, "CpsDataForPython.*", "OV_CPS_DIR", folder),
                     "the test program failed"):
            return summary("composites")
        with open(os.path.join(folder, "dump.txt"), encoding="utf-8") as f:
            got = f.read().split("\n\n")
        with open(os.path.join(folder, "mutants.txt"), encoding="utf-8") as f:
            outcomes = f.read().split()
    want = ["\n".join(dump_lines(name, files[name])) for name in names]
    for name, g, w in zip(names, got, want):
        check(g.strip("\n") == w, f"{name}: the dump differs\n--- got\n{g[:3000]}\n--- want\n{w[:3000]}")
    check(len(got) >= len(want), f"{len(got)} dumps for {len(want)} files")
    modes = {}
    check(len(outcomes) == len(damaged), f"{len(outcomes)} outcomes for {len(damaged)} damaged files")
    for n, ((mode, raw), outcome) in enumerate(zip(damaged, outcomes)):
        expected = "ok" if parse(raw) is not None else "fail"
        modes.setdefault(mode, [0, 0])[expected == "ok"] += 1
        check(outcome == expected, f"damaged file {n} ({mode}): {outcome}, expected {expected}")
    print("composites: damage modes (failing, loading): " + ", ".join(f"{m} {v}" for m, v in sorted(modes.items())))
    return summary("composites")


MODEL_NAMES = ("composite_body", "composite_head", "composite_torso", "composite_legs", "composite_low_legs",
               "composite_stranger", "composite_cape", "composite_sparks", "composite_belly", "composite_gloves",
               "composite_boot", "composite_flares", "composite_crest")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out")
    parser.add_argument("--run", nargs=3, metavar=("LAUNCHER", "PROGRAM", "CONTENT"))
    parser.add_argument("--bench")
    args = parser.parse_args()
    if args.out:
        import ids
        import model_catalogue
        registry = ids.Registry()
        models = {name: file_id for name, file_id, _, _ in model_catalogue.catalogue(registry)}
        write(args.out, models, lambda: registry.files("texture", 2)[0])
    if args.bench:
        with open(args.bench, "wb") as f:
            f.write(bench_file())
    if args.run:
        return run(*args.run)
    return 0


if __name__ == "__main__":
    sys.exit(main())
