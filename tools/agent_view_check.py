#!/usr/bin/env python3
"""The agent view's Python models: what a character view's animation slots resolve to, from the
tables of slots, weapon stances and sequence fallbacks, for the generated character models; the
hit sounds with their window and crowd; the combat music; which shadows hold the pool's textures.

  agent_view_check.py --run LAUNCHER PROGRAM CONTENT
      every generated character model's answer for each weapon stance (0-11) and slot (0-62),
      as the test program dumps them, against this model's: every mismatch is printed; then
      2,000 character models with damaged sequence tables (a fixed seed, printed; --seed N
      another) driven by the test program with random stances, slots and speeds

  agent_view_check.py --sounds --run LAUNCHER PROGRAM
      10,000 seeded hit sequences (random kinds, variant masks and pauses): the test program's
      crowd sound, hit sound and window total for each hit against this model's, fed the random
      draws the program records beside the hit; then a scripted fight (allies engaging, enemies
      dying, a boss arriving) and 200 seeded random fights: the music state and the three sound
      variables of each frame against this model's, each change within one frame

  agent_view_check.py --bar --run LAUNCHER PROGRAM
      the overhead health bar's 16 vertices (positions and both texture coordinate pairs) that
      the test program reads back from a drawn character's bar at fractions 1, 0.5, 0.01 and 0,
      unselected and targeted, against this model's quads
  agent_view_check.py --picks --run LAUNCHER PROGRAM
      10,000 seeded screen points over seeded scenes of 30 views (one camera looking straight
      down): the agent the test program picks at each against this model's ray (unprojected
      from the program's matrices), terrain clip, near limit and cylinders
  agent_view_check.py --shadows --run LAUNCHER PROGRAM
      200 seeded scenes of 40 casters at quality levels 2-4, some with the player's own caster:
      the casters the test program's shadows give a pool texture once the switches have settled,
      and again after every caster moved, against this model's ranking
  agent_view_check.py --streaks --run LAUNCHER PROGRAM CONTENT
      1,000 seeded sample paths of the generated sword (random streak kinds of the content's
      table, durations, frame times and moves): the streak's vertices after each path's last
      frame against this model's segments, fades and interpolation weights (numpy float32),
      positions within 1e-4 and alphas exactly
"""
import copy
import json
import math
import os
import random
import struct
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))

from check_util import check, exchange, run_writer, summary  # noqa: E402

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


# ---- agent sounds: the hit window and its crowd ------------------------------------------------

# The agent sound table as the first units by kind 1-7 and variant bit index; the second unit of
# each name beside it.
HIT_TABLE = {
    1: "39C6/0101 56E4/0101 39CD/0101 39D3/0101 AF5D/0102 6080/0101 39DE/0101 39DF/0101 AF63/0102 39DE/0101",
    2: "33E5/0101 B6EE/0101 33FB/0101 3406/0101 AF69/0102 B6EE/0101 3411/0101 34B9/0101 AF6D/0102 3411/0101",
    3: "366E/0101 3679/0101 3684/0101 3689/0101 AF73/0102 B6EF/0101 369F/0101 36AA/0101 AF74/0102 369F/0101",
    4: "AF85/0102 AF90/0102 AF9B/0102 AFA6/0102 AFA7/0102 AFB2/0102 AFBD/0102 AFC3/0102 AFCE/0102 AFBD/0102",
    5: "26F3/0103 26FE/0103 2709/0103 2714/0103 2715/0103 2720/0103 272B/0103 2736/0103 2741/0103 272B/0103",
    6: "274C/0103 2757/0103 2762/0103 276D/0103 276E/0103 2779/0103 2784/0103 278F/0103 279A/0103 2784/0103",
    7: "3C14/0101 36C0/0101 36C9/0101 388F/0101 AFD3/0102 B6F0/0101 36EC/0101 36F7/0101 AFD7/0102 36EC/0101",
}
HIT_NAMES = {(kind, 1 << i): name.lower() for kind, row in HIT_TABLE.items() for i, name in enumerate(row.split())}
CROWD_KINDS = {2, 3, 4, 5, 7}
FALLBACKS = {8: "b6f1/0101", 9: "a6e1/0101", 10: "b6f2/0101", 11: "a6d9/0101", 12: "b6f4/0101",
             13: "a6dd/0101", 14: "b6f3/0101"}
HIT_SEQUENCES = 10000
HIT_SEED = 1905


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


class RateWindow:
    """Four buckets of a quarter window; 8 bucket lengths of silence start it anew."""

    def __init__(self, seconds):
        self.counts = [0, 0, 0, 0]
        self.bucket = f32(seconds / 4)
        self.inverse = f32(1.0 / self.bucket)
        self.start, self.oldest, self.total = 0.0, 0, 0

    def tick(self, now):
        since = now - self.start
        if not since < 8.0 * self.bucket:
            self.start, self.total, self.counts = now, 0, [0, 0, 0, 0]
            self.counts[self.oldest] += 1
        else:
            n = int(since * self.inverse) if since > 0 else 0
            while n >= 4:
                self.start += self.bucket
                self.total -= self.counts[self.oldest]
                self.counts[self.oldest] = 0
                self.oldest = (self.oldest + 1) % 4
                n -= 1
            self.counts[(self.oldest + n) % 4] += 1
        self.total += 1


def random_bit(mask, draw):
    bits = [1 << i for i in range(32) if mask >> i & 1]
    return bits[draw % len(bits) if len(bits) >= 2 else 0]


def model_hit(window, now, kind, mask, draws):
    """(crowd asked for, hit sound, window total) of a hit without a model."""
    window.tick(now)
    draws = list(draws)
    crowd = False
    if window.total >= 16 and kind in CROWD_KINDS:
        crowd = draws.pop(0) % 6 == 0
    bit = random_bit(mask, draws[0])
    kind = 3 if kind == 0 else kind
    return crowd, HIT_NAMES.get((kind, bit), FALLBACKS.get(kind, "none")), window.total


def hit_sequences(seed):
    rng = random.Random(seed)
    pauses = (0.0, 0.0, 0.05, 0.3, 1.5, 5.9, 6.0, 11.9, 12.0, 12.5)
    lines = []
    for _ in range(HIT_SEQUENCES):
        lines.append("seq")
        for _ in range(rng.randint(1, 60)):
            r = rng.random()
            dt = round(rng.uniform(0, 0.4), 3) if r < 0.6 else rng.choice(pauses) if r < 0.8 else round(
                rng.uniform(0, 3), 3)
            lines.append(f"hit {dt} {rng.randint(0, 14)} {rng.randint(1, 0x3FF)} {rng.getrandbits(32)} "
                         f"{rng.getrandbits(32)}")
    return lines


def check_hits(launcher, program):
    import sounds
    made = {name.lower() for names in sounds.AGENT_SOUND_NAMES.values() for name in names}
    missing = sorted(set(HIT_NAMES.values()) - made | set(FALLBACKS.values()) - made)
    check(not missing, f"the generator makes every hit sound; missing {missing}")
    print(f"hit sequences: seed {HIT_SEED}")
    lines = hit_sequences(HIT_SEED)
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "hits.txt"), "w") as f:
            f.write("\n".join(lines) + "\n")
        if not check(run_writer(launcher, program, "*AvSoundForPython.DISABLED_Hits", "OV_AV_SOUND_DIR", folder),
                     "the test program plays the hits"):
            return
        with open(os.path.join(folder, "hits_out.txt")) as f:
            answers = [line.split() for line in f]
    hits = [line.split() for line in lines if line != "seq"]
    if not check(len(answers) == len(hits), f"{len(answers)} answers for {len(hits)} hits"):
        return
    window, at, crowds, mismatches = None, 0, 0, 0
    for line in lines:
        if line == "seq":
            window = RateWindow(6.0)
            continue
        _, _, kind, mask, _, _ = hits[at]
        clock, d0, d1, crowd, name, total = answers[at]
        want = model_hit(window, float(clock), int(kind), int(mask), (int(d0), int(d1)))
        got = (crowd == "1", name, int(total))
        crowds += want[0]
        if want != got and mismatches < 10:
            check(False, f"hit {at} ({' '.join(hits[at])}): program {got}, model {want}")
        mismatches += want != got
        at += 1
    check(mismatches == 0, f"{mismatches} of {len(hits)} hits differ ({crowds} crowd sounds in the model)")


# ---- combat music -----------------------------------------------------------------------------

ALLY, BOSS = 0x20000, 0x800


def level(view):
    """A character's level; 255 (never reported) counts nothing."""
    return 0 if view["level"] == 255 else view["level"]


class Music:
    """The music logic of one frame after another, with the sound variables it writes."""

    def __init__(self):
        self.since, self.timer, self.ratio, self.combat = f32(30.0), 0.0, 0.0, False
        self.state, self.vars = (0, 0), {}
        self.views, self.engaged = {}, 0

    def strengths(self):
        friendly = sum(level(v) for v in self.views.values() if v["class"] in (1, 6) and v["flags"] & ALLY)
        enemy, boss = 0, False
        for v in self.views.values():
            distance = abs(v["distance"])
            if v["class"] != 3 or not distance < 2400:
                continue
            s = level(v)
            if v["flags"] & BOSS:
                s, boss = s * 4, True
            enemy += s // 3 if distance > 1200 else s
        return max(friendly, 1), enemy, boss

    def frame(self, dt):
        dt = f32(dt)
        self.timer = f32(self.timer + dt)
        boss = False
        if self.timer >= 1.0:
            self.timer = 0.0
            friendly, enemy, boss = self.strengths()
            self.ratio = f32(f32(enemy) / f32(friendly))
        self.since = f32(self.since + dt)
        if self.combat:
            if (not self.engaged and self.since >= 30) or (self.ratio <= f32(0.1) and self.since >= 5):
                self.combat = False
        elif self.engaged and self.since < 30 and self.ratio >= 0.5:
            self.combat = True
        if self.combat and self.state[0] == 0:
            self.vars.update({"boss": 0, "out": 0})
            self.state = (2, 0)
        elif not self.combat and self.state[0] == 2:
            self.vars.update({"boss": int(boss), "out": int(self.ratio >= 1.5)})
            self.state = (0, 0)
        self.vars["combat"] = int(self.combat)

    def script(self):
        if self.combat and self.state[0] == 2 and self.ratio <= f32(0.2):
            self.combat, self.state = False, (0, 0)

    def record(self):
        return (self.state[0], self.state[1], self.vars.get("boss", 99), self.vars.get("out", 99),
                self.vars.get("combat", 99))


def play_fight(script):
    """The model's record of each frame of a fight script."""
    m, out = Music(), []
    for line in script:
        w = line.split()
        if w[0] == "add":
            m.views[w[1]] = {"class": int(w[2]), "level": int(w[3]) % 256, "distance": float(w[4]), "flags": int(w[5])}
        elif w[0] == "del":
            del m.views[w[1]]
        elif w[0] == "level":
            m.views[w[1]]["level"] = int(w[2])
        elif w[0] == "move":
            m.views[w[1]]["distance"] = float(w[2])
        elif w[0] in ("engage", "disengage"):
            m.engaged += 1 if w[0] == "engage" else -1
        elif w[0] == "exchange":
            m.since = 0.0
        elif w[0] == "state":
            m.state = (int(w[1]), int(w[2]))
        elif w[0] == "script":
            m.script()
        else:
            m.frame(float(w[1]))
            out.append(m.record())
    return out


def scripted_fight():
    """Two allies engage two enemies that fall one by one, a boss arrives from afar, and the fight
    fades out."""
    s = [f"add 1 1 20 50 {ALLY}", f"add 2 1 15 80 {ALLY}", "add 3 1 40 300 0", "add 10 3 12 700 0",
         "add 11 3 10 900 0"]
    frames = lambda n, dt=0.1: [f"frame {dt}"] * n  # noqa: E731
    s += frames(20) + ["engage", "exchange"] + frames(15) + ["engage", "exchange"] + frames(30)
    s += ["del 10", "exchange"] + frames(25, 0.2) + ["del 11"] + frames(12, 0.25)
    s += [f"add 20 3 30 2300 {BOSS}", "exchange"] + frames(20) + ["move 20 1500", "exchange"] + frames(20)
    s += ["move 20 600", "exchange"] + frames(30) + ["level 20 2"] + frames(40, 0.1) + ["disengage"]
    s += ["del 20", "exchange"] + frames(70, 0.1) + ["disengage"] + frames(320, 0.1)
    s += ["state 1 0", "add 21 3 60 400 0", "engage", "exchange"] + frames(20) + ["state 0 0"] + frames(20)
    s += ["del 21", "script"] + frames(10) + ["disengage"] + frames(60, 0.5)
    return s


def random_fight(rng):
    s, agents, engaged = [], set(), 0
    for _ in range(rng.randint(50, 400)):
        r = rng.random()
        agent = rng.randint(1, 12)
        if r < 0.08 and agent not in agents:
            flags = (ALLY if rng.random() < 0.5 else 0) | (BOSS if rng.random() < 0.2 else 0)
            s.append(f"add {agent} {rng.choice((1, 1, 3, 3, 3, 6, 2))} {rng.randint(0, 255)} "
                     f"{rng.choice((0, 100, 1199, 1200, 1201, 1500, 2399, 2400, 2401, 3000, -1800))} {flags}")
            agents.add(agent)
        elif r < 0.12 and agent in agents:
            s.append(f"del {agent}")
            agents.discard(agent)
        elif r < 0.15 and agent in agents:
            s.append(f"level {agent} {rng.randint(0, 255)}")
        elif r < 0.18 and agent in agents:
            s.append(f"move {agent} {rng.randint(-3000, 3000)}")
        elif r < 0.21:
            s.append("engage")
            engaged += 1
        elif r < 0.24 and engaged:
            s.append("disengage")
            engaged -= 1
        elif r < 0.30:
            s.append("exchange")
        elif r < 0.32:
            s.append(f"state {rng.choice((0, 1, 2, 3, 4))} {rng.randint(0, 1)}")
        elif r < 0.34:
            s.append("script")
        else:
            s.append(f"frame {rng.choice((0.016, 0.033, 0.1, 0.25, 0.5, 1.0, 2.5))}")
    return s + ["disengage"] * engaged


def changes(records):
    """Per field, the (frame, value) of each change, the first frame's value included."""
    out = []
    for field in range(5):
        seen = []
        for frame, r in enumerate(records):
            if not seen or seen[-1][1] != r[field]:
                seen.append((frame, r[field]))
        out.append(seen)
    return out


def same_within_a_frame(got, want):
    for g, w in zip(changes(got), changes(want)):
        if len(g) != len(w) or any(a[1] != b[1] or abs(a[0] - b[0]) > 1 for a, b in zip(g, w)):
            return False
    return len(got) == len(want)


FIGHTS = 200
FIGHT_SEED = 1906


def check_fights(launcher, program):
    print(f"random fights: seed {FIGHT_SEED}")
    rng = random.Random(FIGHT_SEED)
    fights = [("scripted fight", scripted_fight())] + [(f"random fight {n}", random_fight(rng)) for n in range(FIGHTS)]
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "fight.txt"), "w") as f:
            f.write("".join("fight\n" + "\n".join(script) + "\n" for _, script in fights))
        if not check(run_writer(launcher, program, "*AvSoundForPython.DISABLED_Fight", "OV_AV_SOUND_DIR", folder),
                     "the test program plays the fights"):
            return
        with open(os.path.join(folder, "fight_out.txt")) as f:
            answers = f.read().split("fight\n")[1:]
    if not check(len(answers) == len(fights), f"{len(answers)} of {len(fights)} fights answered"):
        return
    for (name, script), answer in zip(fights, answers):
        got = [tuple(int(x) for x in line.split()) for line in answer.splitlines()]
        want = play_fight(script)
        if not check(same_within_a_frame(got, want), f"{name}: program and model differ"):
            for frame, (g, w) in enumerate(zip(got, want)):
                if g != w:
                    print(f"  frame {frame}: program {g}, model {w}")
                    break
    combat = changes(play_fight(scripted_fight()))[4]
    check(len(combat) >= 4, f"the scripted fight enters and leaves combat: {combat}")


def run_sounds(launcher, program):
    check_hits(launcher, program)
    check_fights(launcher, program)


# ---- the health bar --------------------------------------------------------------------------

BAR_LENGTH, BAR_HALF_HEIGHT = 27.0, 1.5
BAR_TOLERANCE = 1e-5


def bar_quads(f, mode):
    """The bar's four quads at fraction f in a mode: each the set of its corners as (x, y, z, u, v,
    u2, v2). Ends of 1/63 (half the fill each below 2/63), the middle between them, the empty part
    after the fill; the fill's picture in texture row 2, the empty part's in row 3, the second
    coordinates in the mode's row, across the bar as far as the quad reaches."""
    e = 1.0 / 63.0 if f >= 2.0 / 63.0 else f / 2.0
    quads = []
    for a, b, c, row in ((0.0, 0.0, e, 2), (e, e, f - 2 * e, 2), (f - e, 1.0 - e, e, 2), (f, f, 1.0 - f, 3)):
        y = (a * BAR_LENGTH - BAR_LENGTH / 2, (a + c) * BAR_LENGTH - BAR_LENGTH / 2)
        u = ((b * 252 + 2) / 256, (b * 252 + 2) / 256 + c * 252 / 256)
        s = ((a * 252 + 2) / 256, (a * 252 + 2) / 256 + c * 252 / 256)
        v = ((32 * row + 2) / 128, (32 * row + 2) / 128 + 28 / 128)
        t = ((32 * mode + 2) / 128, (32 * mode + 2) / 128 + 28 / 128)
        corners = []
        for across in (0, 1):
            for down in (0, 1):
                z = BAR_HALF_HEIGHT if down == 0 else -BAR_HALF_HEIGHT
                corners.append((0.0, y[across], z, u[across], v[down], s[across], t[down]))
        quads.append(sorted(corners))
    return quads


def close_corners(got, want):
    return len(got) == len(want) and all(
        abs(g - w) <= BAR_TOLERANCE for gc, wc in zip(got, want) for g, w in zip(gc, wc))


def run_bar(launcher, program):
    with tempfile.TemporaryDirectory() as folder:
        if not check(run_writer(launcher, program, "*AvCharHealthBar.DISABLED_Vertices", "OV_AV_BAR_DIR", folder),
                     "the test program dumps the bar"):
            return
        with open(os.path.join(folder, "bar.txt"), encoding="ascii") as f:
            rows = [line.split() for line in f if line.strip()]
    seen = set()
    for row in rows:
        fraction, mode = float(row[0]), int(row[1])
        values = [float.fromhex(v) for v in row[2:]]
        check(len(values) == 16 * 7, f"fraction {fraction} mode {mode}: {len(values)} values")
        got = [sorted(tuple(values[(4 * q + i) * 7:(4 * q + i + 1) * 7]) for i in range(4)) for q in range(4)]
        want = bar_quads(fraction, mode)
        for q in range(4):
            if not check(close_corners(got[q], want[q]), f"fraction {fraction} mode {mode} quad {q}"):
                print(f"  program {got[q]}\n  model   {want[q]}")
        seen.add((fraction, mode))
    print(f"health bar: {len(rows)} bars compared, {sorted(seen)}")
    check({(f, m) for f in (0.0, 0.01, 0.5, 1.0) for m in (0, 1)} - {(1.0, 0)} <= seen,
          f"the dump lacks fractions or modes: {sorted(seen)}")


# ---- Picking -----------------------------------------------------------------------------------

PICK_SEED = 189103
# A point whose answer changes when every cylinder grows or shrinks by this fraction grazes an
# edge, where single-precision rounding decides: it is left out (and counted).
PICK_EDGE = 1e-4
PICK_SCENES = 20
PICK_VIEWS = 30
PICKS_PER_SCENE = 500
PICK_LENGTH, PICK_STEPS, NEAR_DEPTH = 5000.0, 512, 1.0 / 1024.0


def pick_matrix(words):
    """A 4x4 float64 matrix of the 12 hex floats of a 4x3 row matrix."""
    import numpy as np
    m = np.eye(4)
    m[:3, :] = np.array([float.fromhex(w) for w in words], dtype=np.float32).reshape(3, 4)
    return m


def pick_ray(view, projection, x, y):
    """Origin and unit direction (float32) through projection point (x, y): the near and far plane
    points unprojected, as the program's view-to-world."""
    import numpy as np
    inverse = np.linalg.inv(view) @ np.linalg.inv(projection)
    near = (inverse @ np.array([NEAR_DEPTH * x, NEAR_DEPTH * y, NEAR_DEPTH, 1.0]))[:3]
    far = (inverse @ np.array([x, y, 1.0, 1.0]))[:3]
    d = (far - near).astype(np.float32)
    return near.astype(np.float32), d / np.float32(np.linalg.norm(d))


def ray_hits_cylinder(centre, origin, radius, top, bottom, d, limit):
    """The entry distance of the ray into the upright cylinder, or None."""
    import numpy as np
    f32 = np.float32
    if d[0] == 0 and d[1] == 0:
        dx, dy = origin[0] - centre[0], origin[1] - centre[1]
        if dx * dx + dy * dy > radius * radius or d[2] == 0:
            return None
        t1, t2 = sorted(((top - origin[2]) / d[2], (bottom - origin[2]) / d[2]))
        t1 = max(t1, f32(0))
        return None if t2 < 0 or t1 > limit else t1
    fx, fy = origin[0] - centre[0], origin[1] - centre[1]
    a = d[0] * d[0] + d[1] * d[1]
    b = f32(2) * (fx * d[0] + fy * d[1])
    c = fx * fx + fy * fy - radius * radius
    disc = b * b - f32(4) * a * c
    if disc < 0:
        return None
    root = np.sqrt(disc)
    t1, t2 = (-b - root) / (f32(2) * a), (-b + root) / (f32(2) * a)
    if t1 > limit and t2 > limit:
        return None
    z1, z2 = origin[2] + t1 * d[2], origin[2] + t2 * d[2]
    if (z1 <= top and z2 <= top) or (z1 >= bottom and z2 >= bottom):
        return None
    return min(t1, t2)


def model_pick(view, projection, views, player, x, y, explain=False, grow=0.0):
    """The agent (1-based) this model picks at (x, y), 0 for none; `explain` prints the ray's
    length, the near limit and each hit; `grow` widens (or narrows) every cylinder by that fraction
    of its radius and height."""
    import numpy as np
    f32 = np.float32
    origin, d = pick_ray(view, projection, x, y)
    length = f32(PICK_LENGTH)
    # The terrain is flat at height 0, walked in steps as the map's query does.
    for i in range(1, PICK_STEPS + 1):
        t = f32(PICK_LENGTH) * f32(i) / f32(PICK_STEPS)
        if origin[2] + t * d[2] >= 0:
            length = t
            break
    near = f32(500.0)
    if player >= 0:
        near = f32(0.9) * f32(np.linalg.norm(np.array(views[player - 1][:3], dtype=np.float32) - origin))
    best, chosen = length, 0
    for agent, (px, py, pz, radius, height) in enumerate(views, 1):
        centre = np.array([px, py, pz], dtype=np.float32)
        radius, height = radius * (1 + grow), height * (1 + grow)
        hit = ray_hits_cylinder(centre, origin, f32(radius), f32(pz - height), f32(pz + grow * height), d, length)
        if hit is None:
            continue
        value = min(length, hit)
        if explain:
            print(f"    agent {agent}: value {value!r} (length {length!r}, near {near!r})")
        if value > near and value <= best:
            best, chosen = value, agent
    return chosen


def run_picks(launcher, program, seed=PICK_SEED):
    print(f"picking: seed {seed}, {PICK_SCENES} scenes of {PICK_VIEWS} views, {PICK_SCENES * PICKS_PER_SCENE} points")
    rng = random.Random(seed)
    lines, scenes = [], []
    for n in range(PICK_SCENES):
        cx, cy = rng.randint(2500, 5500), rng.randint(2500, 5500)
        if n == 0:
            # Straight down onto the scene.
            eye, at, up = (cx, cy, -1200.0), (cx, cy, 0.0), (0.0, 1.0, 0.0)
        else:
            angle = rng.uniform(0, 2 * math.pi)
            back, high = rng.uniform(500, 1200), rng.uniform(-40, -900)
            eye = (cx - back * math.cos(angle), cy - back * math.sin(angle), high)
            at, up = (cx, cy, rng.uniform(-60, 0)), (0.0, 0.0, -1.0)
        views = [(cx + rng.randint(-300, 300), cy + rng.randint(-300, 300), -1.0,
                  rng.choice((20, 35, 60)), rng.choice((60, 120, 250))) for _ in range(PICK_VIEWS)]
        player = rng.randint(1, PICK_VIEWS) if rng.random() < 0.6 else -1
        words = " ".join(f"{x} {y} {z} {r} {h}" for x, y, z, r, h in views)
        lines.append(f"scene {' '.join(map(str, eye + at + up))} {player} {len(views)} {words}")
        points = [(0.0, 0.0)] + [(rng.uniform(-1, 1), rng.uniform(-1, 1)) for _ in range(PICKS_PER_SCENE - 1)]
        lines += [f"pick {x!r} {y!r}" for x, y in points]
        scenes.append((views, player, points))
    got = exchange(launcher, program, "*AvPickForPython.DISABLED_Picks", "OV_AV_PICK_DIR", "picks", lines)
    if got is None:
        return
    at, wrong, hits, edges = 0, 0, 0, 0
    for n, (views, player, points) in enumerate(scenes):
        if not check(got[at].startswith("view ") and got[at + 1].startswith("projection "), f"scene {n}: matrices"):
            return
        view, projection = pick_matrix(got[at].split()[1:]), pick_matrix(got[at + 1].split()[1:])
        answers = got[at + 2:at + 2 + len(points)]
        at += 2 + len(points)
        for (x, y), answer in zip(points, answers):
            want = model_pick(view, projection, views, player, x, y)
            if any(model_pick(view, projection, views, player, x, y, grow=g) != want for g in (PICK_EDGE, -PICK_EDGE)):
                edges += 1
                continue
            hits += want != 0
            if int(answer) != want:
                wrong += 1
                if wrong <= 10:
                    print(f"  scene {n} point ({x}, {y}): program {answer}, model {want}")
                    model_pick(view, projection, views, player, x, y, explain=True)
    total = sum(len(p) for _, _, p in scenes)
    print(f"picking: {total} points, {hits} on a view by the model, {edges} on an edge left out, {wrong} differ")
    check(wrong == 0 and total == PICK_SCENES * PICKS_PER_SCENE, f"{wrong} picks differ from the model")
    check(edges <= total // 100, f"{edges} points on an edge")
    check(hits > total // 10, "too few points meet a view to tell anything")


# ---- Shadow ranking ---------------------------------------------------------------------------

# Pool textures per quality level (one class each); levels 0 and 1 have none.
SHADOW_TEXTURES = {0: 0, 1: 0, 2: 1, 3: 9, 4: 32}
SHADOW_SEED = 191114
SHADOW_SCENES = 200
SHADOW_CASTERS = 40
PLACE_RANGE = 2000  # whole units: the squared distances are exact in single precision


def shadow_holders(level, player, places):
    """The casters holding a texture once ranking and switches settle: sorted by key (0 for the
    player's own, else the squared distance from the ranking point, here the origin, plus
    0.0001), the first as many as the level's pool has textures."""
    keys = [0.0 if i == player else x * x + y * y + 0.0001 for i, (x, y) in enumerate(places)]
    order = sorted(range(len(places)), key=lambda i: keys[i])
    return sorted(order[:SHADOW_TEXTURES[level]])


def distinct_places(rng):
    """Places whose distances from the origin all differ, so that no tie decides a texture."""
    while True:
        places = [(rng.randint(-PLACE_RANGE, PLACE_RANGE), rng.randint(-PLACE_RANGE, PLACE_RANGE))
                  for _ in range(SHADOW_CASTERS)]
        if len({x * x + y * y for x, y in places}) == len(places):
            return places


def run_shadows(launcher, program, seed=SHADOW_SEED):
    print(f"shadow ranking: seed {seed}, {SHADOW_SCENES} scenes of {SHADOW_CASTERS} casters")
    rng = random.Random(seed)
    lines, want = [], []
    for _ in range(SHADOW_SCENES):
        level = rng.randint(2, 4)
        player = rng.randrange(SHADOW_CASTERS) if rng.random() < 0.5 else -1
        first, moved = distinct_places(rng), distinct_places(rng)
        words = lambda places: " ".join(f"{x} {y}" for x, y in places)  # noqa: E731
        lines.append(f"scene {level} {player} {len(first)} {words(first)}")
        lines.append(f"move {len(moved)} {words(moved)}")
        want += [shadow_holders(level, player, first), shadow_holders(level, player, moved)]
    got = exchange(launcher, program, "*AvShadowForPython.DISABLED_Ranking", "OV_AV_SHADOW_DIR", "scenes", lines)
    if got is None:
        return
    check(len(got) == len(want), f"answers for every scene and move: {len(got)} of {len(want)}")
    for n, (line, holders) in enumerate(zip(got, want)):
        held = sorted(int(w) for w in line.split())
        check(held == holders, f"scene {n // 2} {'moved' if n % 2 else 'placed'}: program {held}, model {holders}")


# The streaks: the generated sword's edge points above its origin (up is -z), and the weights of
# a segment's new edge at parameter t.
STREAK_EDGE = (-10.0, -55.0)
STREAK_SEED = 118
STREAK_PATHS = 1000


class StreakModel:
    """A streak as the agent view keeps it: slots of six vertices (x, y, z, alpha, u, v)."""

    def __init__(self, row, duration, edge):
        import numpy as np
        self.np = np
        f = np.float32
        points, fade_time, _texture, _shift, alpha = row
        self.points, self.start = points, alpha
        self.rate = f(points) / f(duration)
        self.fade_rate = f(alpha) / f(fade_time)
        self.age = f(0)
        self.slots = []
        self.emitted = 0
        self.last_segment = -1
        self.prev = self.last = edge
        self.running = True

    def weights(self, t):
        f = self.np.float32
        t2 = t * t
        t3 = t2 * t
        a = f(0.5) * t + f(0.75) * t2 - f(0.25) * t3
        b = f(1.0) - f(1.5) * t2 + f(0.5) * t3
        c = f(-0.5) * t + f(0.75) * t2 - f(0.25) * t3
        return a, b, c

    def alpha_at(self, t, previous):
        f = self.np.float32
        value = t * (f(self.start) - f(previous)) + f(previous)
        return int(min(max(self.np.rint(value), 0), 255))

    def segment(self, slot, t, sample):
        f = self.np.float32
        if self.last_segment >= 0:
            old = self.slots[self.last_segment]
            e1, a1 = old[2][:3], old[2][3]
            e2, a2 = old[5][:3], old[5][3]
        else:
            e1, e2 = self.last
            a1 = a2 = self.start
        if t == f(1):
            n1, n2 = sample
            b1 = b2 = self.start
        else:
            a, b, c = self.weights(t)
            n1, n2 = [tuple(c * p + b * q + a * s for p, q, s in zip(self.prev[i], self.last[i], sample[i]))
                      for i in (0, 1)]
            b1, b2 = self.alpha_at(t, a1), self.alpha_at(t, a2)
        u = f(self.emitted) * f(0.1)
        v0 = (*e2, a2, u, 0.0)
        v2 = (*n1, b1, u + f(0.1), 1.0)
        self.slots[slot] = [list(v0), [*e1, a1, u, 1.0], list(v2), list(v0), list(v2), [*n2, b2, u + f(0.1), 0.0]]

    def frame(self, dt, sample):
        np, f = self.np, self.np.float32
        if not self.running:
            return False
        fade = int(min(np.rint(f(dt) * self.fade_rate), 255))
        free = []
        for n, slot in enumerate(self.slots):
            for i in (0, 1, 2, 5):
                slot[i][3] = max(slot[i][3] - fade, 0)
            slot[3][3], slot[4][3] = slot[0][3], slot[2][3]
            if slot[2][3] == 0 and slot[5][3] == 0:
                free.append(n)
                if self.last_segment == n:
                    self.last_segment = -1
        self.running = self.emitted == 0 or len(free) < len(self.slots)
        self.age = f(self.age + f(dt))
        due = int(np.floor(min(f(self.points), f(self.rate * self.age))))
        if self.running and due > self.emitted:
            m = due - self.emitted
            for k in range(1, m + 1):
                if free:
                    slot = free.pop()
                else:
                    slot = len(self.slots)
                    self.slots.append(None)
                self.segment(slot, f(k) / f(m), sample)
                self.last_segment = slot
                self.emitted += 1
            self.prev, self.last = self.last, sample
        return self.running


def streak_edge(position):
    import numpy as np
    f = np.float32
    x, y, z = (f(c) for c in position)
    return tuple((x, y, z + f(d)) for d in STREAK_EDGE)


def streak_paths(rows, seed):
    """(kind, duration, [(dt, position)]) of the sample paths, every kind with segments."""
    rng = random.Random(seed)
    kinds = [k for k, row in enumerate(rows) if row[0] > 0]
    paths = []
    for _ in range(STREAK_PATHS):
        kind = rng.choice(kinds)
        duration = round(rng.uniform(0.05, 3.0), 3)
        start = [round(rng.uniform(-500, 500), 2) for _ in range(3)]
        at = start
        frames = []
        for _ in range(rng.randint(1, 30)):
            dt = rng.choice((0.0, 0.004, 0.016, 0.025, 0.05, round(rng.uniform(0.001, 0.3), 4)))
            at = [round(c + rng.uniform(-40, 40), 2) for c in at]
            frames.append((dt, tuple(at)))
        paths.append((kind, duration, tuple(start), frames))
    return paths


def check_streaks(launcher, program, content):
    with open(os.path.join(content, "data", "tables.json"), encoding="utf-8") as f:
        rows = json.load(f)["streaks"]
    print(f"streak paths: seed {STREAK_SEED}")
    paths = streak_paths(rows, STREAK_SEED)
    lines = []
    for kind, duration, (x, y, z), frames in paths:
        lines.append(f"path {kind} {duration} {x} {y} {z}")
        lines += [f"frame {dt} {x} {y} {z}" for dt, (x, y, z) in frames]
        lines.append("end")
    out = exchange(launcher, program, "*AvStreakForPython.DISABLED_Paths", "OV_AV_STREAK_DIR", "paths", lines)
    if out is None:
        return
    at, mismatches, segments = 0, 0, 0
    for n, (kind, duration, start, frames) in enumerate(paths):
        model = StreakModel(rows[kind], duration, streak_edge(start))
        drawn = 0
        for dt, position in frames:
            drawn = 1 if model.frame(dt, streak_edge(position)) else 0
        head = out[at].split()
        at += 1
        slots = int(head[1])
        got = [[float(w) for w in out[at + i].split()] for i in range(slots * 6)]
        at += slots * 6
        segments += model.emitted
        ok = slots == len(model.slots) and int(head[2]) == drawn
        if ok:
            want = [v for slot in model.slots for v in slot]
            for g, w in zip(got, want):
                if any(abs(a - float(b)) > 1e-4 for a, b in zip(g[:3], w[:3])) or int(g[3]) != w[3] or \
                        any(abs(a - float(b)) > 1e-5 for a, b in zip(g[4:], w[4:])):
                    ok = False
                    break
        if not ok:
            mismatches += 1
            if mismatches <= 5:
                print(f"path {n} (kind {kind}, {duration} s, {len(frames)} frames): program {slots} slots "
                      f"drawn {head[2]}, model {len(model.slots)} drawn {drawn}")
    check(mismatches == 0, f"{mismatches} of {len(paths)} streak paths differ from the model")
    print(f"streaks: {len(paths)} paths, {segments} segments")


def main(argv):
    if argv[1:2] == ["--bar"]:
        if len(argv) != 5 or argv[2] != "--run":
            print(__doc__)
            return 2
        run_bar(argv[3], argv[4])
        return summary("health bar")
    if argv[1:2] == ["--picks"]:
        if len(argv) != 5 or argv[2] != "--run":
            print(__doc__)
            return 2
        run_picks(argv[3], argv[4])
        return summary("agent view picks")
    if argv[1:2] == ["--shadows"]:
        if len(argv) != 5 or argv[2] != "--run":
            print(__doc__)
            return 2
        run_shadows(argv[3], argv[4])
        return summary("agent shadow ranking")
    if argv[1:2] == ["--streaks"]:
        if len(argv) != 6 or argv[2] != "--run":
            print(__doc__)
            return 2
        check_streaks(argv[3], argv[4], argv[5])
        return summary("agent view streaks")
    if argv[1:2] == ["--sounds"]:
        if len(argv) != 5 or argv[2] != "--run":
            print(__doc__)
            return 2
        run_sounds(argv[3], argv[4])
        return summary("agent sounds and music")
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
