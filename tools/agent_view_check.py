#!/usr/bin/env python3
"""The agent view's Python models: what a character view's animation slots resolve to, from the
tables of slots, weapon stances and sequence fallbacks, for the generated character models.

  agent_view_check.py --run LAUNCHER PROGRAM CONTENT
      every generated character model's answer for each weapon stance (0-11) and slot (0-62),
      as the test program dumps them, against this model's: every mismatch is printed; then
      2,000 character models with damaged sequence tables (a fixed seed, printed; --seed N
      another) driven by the test program with random stances, slots and speeds
"""
import copy
import json
import os
import random
import struct
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))

from check_util import check, run_writer, summary  # noqa: E402

STANCES = 12
SLOTS = 63
NO_ID = 0xFFFFFFFF
ID_BASE = 0x20000000

# Slot: (key 1, key 2, priority, whether the first alias tries only the own stance); None for
# no key and for the slots whose sequence is always given explicitly.
SLOT_TABLE = (
    (0x33E48DF5, None, 0, False), (0x33E48D3C, None, 0, False), (0x33E46F23, None, 0, False),
    (0x3712868A, None, 1, False), (0x372F7BDC, None, 16, False), (0x370D234D, 0x33E3FEA7, 16, False),
    (0x33E46E31, None, 16, False), (0x37128598, None, 17, False), (0x31B7057B, None, 24, False),
    (0x372F7CCE, None, 24, False), (0x300025FB, None, 24, False), (0x370D243F, None, 24, False),
    (None, None, 32, False), (None, None, 32, False), (0x3001CE8E, None, 48, False),
    (0x30022D0D, None, 48, False), (0x33BBD495, None, 48, False), (0x365BE353, None, 64, False),
    (0x337428C9, None, 64, False), (0x3712C1C2, None, 64, False), (0x372C6088, None, 64, False),
    (0x365BD0E4, None, 64, False), (0x37136D6F, None, 64, False), (0x372D0C35, None, 64, False),
    (0x365BEA51, None, 64, False), (0x304ED229, None, 64, False), (0x304FEF53, None, 64, False),
    (0x371386DC, None, 64, False), (0x372D25A2, None, 64, False), (0x35A3BF31, 0, 64, False),
    (0x365BF223, 0x37316AC3, 64, False), (0x36FF1A97, None, 64, False), (0x304FEF10, None, 64, False),
    (0x35B1C59C, None, 80, False), (0x33D7112B, 0x300F0B66, 80, False), (0x3712868A, None, 272, False),
    (0x30321B82, None, 272, False), (0x3158BD67, None, 272, False), (0x36557AF2, None, 272, False),
    (0x3719E6E0, None, 272, False), (0x305EA15B, None, 272, False), (0x337C96C1, None, 288, False),
    (0x3001DCFE, None, 288, False), (0x3011E7B1, None, 288, False), (0x34D2901F, None, 288, True),
    (None, None, 288, False), (0x34249693, None, 288, False), (0x35621277, None, 288, False),
    (0x30398267, None, 288, False), (0x3160244C, None, 288, False), (0x305009BE, None, 288, False),
    (0x3176ABA3, None, 288, False), (0x37306E37, 0x30500FF1, 288, False), (0x338019B5, None, 384, False),
    (0x36738A6D, None, 384, False), (0x338019B5, 0x36D2D133, 512, False), (0x3001EFF5, None, 513, False),
    (0x33E47BF0, None, 512, False), (0x33D7112B, 0x300F0B66, 513, False), (None, None, 768, False),
    (None, None, 768, False), (0x30213BC4, None, 1280, False), (0x30213BC4, None, 1280, False),
)

# Weapon stance: (letter, fallback order whose first is the stance itself).
STANCE_TABLE = (
    ("u", (0, 1, 9, 5, 3, 4, 8, 7)), ("s", (1, 9, 5, 0, 3, 4, 8, 7)), ("w", (2, 1, 9, 5, 0, 3, 4, 7)),
    ("h", (3, 4, 2, 1, 9, 0, 8, 7)), ("b", (4, 1, 2, 9, 0, 3, 8, 7)), ("t", (5, 1, 7, 8, 0, 4, 3, 9)),
    ("p", (6, 3, 4, 0, 1, 8, 7, 9)), ("r", (7, 1, 2, 8, 9, 0, 4, 3)), ("c", (8, 7, 1, 2, 9, 0, 3, 4)),
    ("d", (9, 1, 2, 5, 0, 3, 8, 4)), ("y", (10, 3, 8, 2, 1, 0, 7, 9)), ("a", (11, 5, 1, 8, 2, 7, 3, 9)),
)


def letter_code(c):
    """a-j 0-9, l-u 10-19, w-y 20-22 (k, v and z are not used)."""
    n = ord(c) - ord("a")
    return n if c <= "j" else n - 1 if c <= "u" else n - 2


def stance_id(key, stance):
    return (23 * key + letter_code(STANCE_TABLE[stance][0]) - ID_BASE) % (1 << 32)


def fallbacks(rows):
    """{id: (first fallback, second fallback)} of the sequence fallback table's rows."""
    return {row[0]: (row[1], row[2]) for row in rows}


def runs(sequence_ids):
    """[(id, first index, count)]: consecutive sequences of one id."""
    out = []
    for i, sid in enumerate(sequence_ids):
        if out and out[-1][0] == sid:
            out[-1][2] += 1
        else:
            out.append([sid, i, 1])
    return out


def resolve(run_ids, table, stance, slot):
    """(id, run index) of the run the slot resolves to in the stance, or None."""
    index = {sid: i for i, sid in reversed(list(enumerate(run_ids)))}
    key1, key2, _, own_first = SLOT_TABLE[slot]
    order = STANCE_TABLE[stance][1]
    for key in (key1, key2):
        if key is None:
            continue
        for alias in range(3):
            family = key if alias == 0 else table.get(key, (NO_ID, NO_ID))[alias - 1]
            if family == NO_ID:
                continue
            tries = 1 if alias == 0 and own_first else 8
            tried = order[:tries]
            rest = [g for g in range(STANCES) if g not in tried] if tries == 8 else []
            for g in list(tried) + rest:
                sid = stance_id(family, g)
                if sid in index:
                    return sid, index[sid]
    return None


def expected_grid(sequence_ids, table):
    run_ids = [r[0] for r in runs(sequence_ids)]
    return {(s, n): resolve(run_ids, table, s, n) for s in range(STANCES) for n in range(SLOTS)}


def character_models(content):
    """{name: sequence ids in file order} of the generator's character models."""
    folder = os.path.join(content, "models")
    out = {}
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".json"):
            continue
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            desc = json.load(f)
        if desc["name"].startswith("char_anim_"):
            out[desc["name"]] = [s["id"] for s in desc["sequences"]]
    return out


def read_dump(path):
    """{(model, stance, slot): (id, run) or None} of the test program's lines."""
    out = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            name, stance, slot, sid, run = line.split()
            out[(name, int(stance), int(slot))] = None if int(run) < 0 else (int(sid), int(run))
    return out


MUTANTS = 2000
MUTATION_SEED = 184


def _shuffle(rng, seqs, events):
    rng.shuffle(seqs)


def _split_run(rng, seqs, events):
    seqs.append(copy.deepcopy(rng.choice(seqs)))


def _zero_length(rng, seqs, events):
    s = rng.choice(seqs)
    s["end"] = s["start"]


def _reversed(rng, seqs, events):
    s = rng.choice(seqs)
    s["start"], s["end"] = (s["end"] + 1) % (1 << 32), s["start"]


def _random_ids(rng, seqs, events):
    for s in rng.sample(seqs, max(1, len(seqs) // 3)):
        s["id"] = rng.choice((0, 0xFFFFFFFF, 0x80000000, rng.getrandbits(32)))


def _events_beyond(rng, seqs, events):
    rng.choice(seqs)["end_event"] = len(events) + rng.randint(1, 3)


def _first_after_end(rng, seqs, events):
    s = rng.choice(seqs)
    s["first"] = s["end_event"] + 1


def _event_keys(rng, seqs, events):
    for i in range(len(events)):
        events[i] = (rng.choice((0, 1 << 31, rng.getrandbits(32))), rng.choice((1, 2, 6, 18, 19, 21, 255)))


def _huge_times(rng, seqs, events):
    rng.choice(seqs)["end"] = 0xFFFFFFFF


def _none(rng, seqs, events):
    seqs.clear()


# Damage to a model's sequence table (description level); then, now and then, one of the
# model packer's byte-level modes on the packed file.
SEQUENCE_DAMAGE = (_shuffle, _split_run, _zero_length, _reversed, _random_ids, _events_beyond, _first_after_end,
                   _event_keys, _huge_times, _none)


def mutants(folder, seed):
    """Writes the damaged models; returns their file names."""
    import char_models
    import ids
    import model_catalogue
    import models
    rng = random.Random(seed)
    bases = {name: (file_type, desc) for name, _, file_type, desc in model_catalogue.catalogue(ids.Registry())
             if name.startswith("char_anim_")}
    byte_modes = sorted({**model_catalogue.DAMAGE_COUNTS, **model_catalogue.DAMAGE_TRUNCATE})
    names = []
    for n in range(MUTANTS):
        name = rng.choice(sorted(bases))
        file_type, desc = bases[name]
        desc = copy.deepcopy(desc)
        anim = desc["animation"]
        for damage in rng.sample(SEQUENCE_DAMAGE, rng.randint(1, 3)):
            if anim["sequences"]:
                damage(rng, anim["sequences"], anim["events"])
        data = models.model_file(file_type, desc)
        if rng.random() < 0.2:
            data = byte_damage(data, rng.choice(byte_modes))
        names.append(f"mutant{n}.mdl")
        with open(os.path.join(folder, names[-1]), "wb") as f:
            f.write(data)
    return names


def byte_damage(data, mode):
    import model_catalogue as C
    from formats import mdlpack as P
    from formats import mdlread as R
    file_type, chunk_list = R.chunks(data)
    chunks = dict(chunk_list)
    if mode in C.DAMAGE_COUNTS:
        cid, offset, delta = C.DAMAGE_COUNTS[mode]
        if cid not in chunks or len(chunks[cid]) < offset + 4:
            return data
        b = bytearray(chunks[cid])
        struct.pack_into("<I", b, offset, (struct.unpack_from("<I", b, offset)[0] + delta) % (1 << 32))
        chunks[cid] = bytes(b)
    else:
        cid, cut = C.DAMAGE_TRUNCATE[mode]
        if cid in chunks:
            chunks[cid] = chunks[cid][:-cut]
    return P.container(file_type, [(cid, chunks[cid]) for cid, _ in chunk_list])


def run_mutation(launcher, program, seed):
    print(f"mutation seed {seed}")
    with tempfile.TemporaryDirectory() as folder:
        names = mutants(folder, seed)
        with open(os.path.join(folder, "mutants.txt"), "w", encoding="utf-8") as f:
            f.write(f"{seed}\n" + "\n".join(names) + "\n")
        check(run_writer(launcher, program, "*AvCharAnimForPython.DISABLED_Mutation", "OV_AV_ANIM_DIR", folder),
              f"the damaged models run without an assertion (seed {seed})")


def main(argv):
    seed = None
    if "--seed" in argv:
        at = argv.index("--seed")
        seed = int(argv[at + 1])
        argv = argv[:at] + argv[at + 2:]
    if len(argv) != 5 or argv[1] != "--run":
        print(__doc__)
        return 2
    launcher, program, content = argv[2:5]
    with open(os.path.join(content, "data", "tables.json"), encoding="utf-8") as f:
        table = fallbacks(json.load(f)["seq_fallbacks"])
    models = character_models(content)
    check(len(models) >= 5, f"character models found: {sorted(models)}")
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "models.txt"), "w", encoding="utf-8") as f:
            f.write("\n".join(models) + "\n")
        if not check(run_writer(launcher, program, "*AvCharAnimForPython.DISABLED_Grid", "OV_AV_ANIM_DIR", folder),
                     "the test program dumps the grid"):
            return summary("agent view animation")
        dump = read_dump(os.path.join(folder, "grid.txt"))
    for name, sequence_ids in models.items():
        grid = expected_grid(sequence_ids, table)
        for (stance, slot), want in grid.items():
            got = dump.get((name, stance, slot), "missing")
            check(got == want, f"{name} stance {stance} slot {slot}: program {got}, model {want}")
        found = sum(1 for v in grid.values() if v)
        print(f"{name}: {len(sequence_ids)} sequences, {found} of {len(grid)} stance-slot pairs resolve")
    run_mutation(launcher, program, MUTATION_SEED if seed is None else seed)
    return summary("agent view animation")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
