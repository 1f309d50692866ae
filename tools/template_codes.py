#!/usr/bin/env python3
"""Template codes written and read by an independent bit-stream model, for the client's codes.

  template_codes.py CONTENT_DIR --run LAUNCHER PROGRAM   (CONTENT_DIR: the generator's output)

Line formats (CODE: the code's bytes as comma-separated hex, "-" for none):
  skill CODE VALID 35 words      a code the model wrote from the template (VALID: whether it reads back)
  equip CODE VALID 50 words
  read CODE SKILL EQUIPMENT ANY  any bytes: what the three readers answer (1/0, 1/0, 0/1/2)
"""
import json
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import case_file  # noqa: E402

SEED = 0x35116
CASES = 10000
ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
SKILL_NONE, PVP_ITEMS, PVP_UPGRADES = 3422, 340, 390


class Writer:
    def __init__(self):
        self.bits = []

    def write(self, width, value):
        assert 0 <= value < (1 << width), (width, value)
        self.bits += [(value >> i) & 1 for i in range(width)]

    def data(self):
        bits = self.bits + [0] * (-len(self.bits) % 8)
        return bytes(sum(bits[i + k] << k for k in range(8)) for i in range(0, len(bits), 8))


class Reader:
    def __init__(self, data):
        self.bits = [(b >> k) & 1 for b in data for k in range(8)]
        self.pos = 0
        self.error = False

    def read(self, width):
        value = 0
        for k in range(width):
            if self.pos < len(self.bits):
                value |= self.bits[self.pos] << k
            else:
                self.error = True
            self.pos += 1
        return value


def to_text(data):
    r = Reader(data)
    out = []
    while r.pos < len(r.bits):
        out.append(ALPHABET[r.read(6)])
    return "".join(out)


def to_bits(text):
    w = Writer()
    for ch in text:
        if ch not in ALPHABET:
            break
        w.write(6, ALPHABET.index(ch))
    return w.data()


def high_bit(v):
    return max(v, 1).bit_length() - 1


def write_skill(t, widths=None, first=14):
    """t: [primary, secondary, count, ids(12), ranks(12), skills(8)]; widths overrides (p, a, s)."""
    w = Writer()
    w.write(4, first)
    if first == 14:
        w.write(4, 0)
    e = high_bit(max(t[0], t[1]))
    p = 0 if e + 1 < 5 else (e - 2) // 2
    e = high_bit(max([1] + t[3:3 + t[2]]))
    a = 0 if e + 1 < 5 else e - 3
    e = high_bit(max(t[27:35]))
    s = 0 if e + 1 < 9 else e - 7
    if widths:
        p, a, s = widths
    w.write(2, p)
    w.write(2 * p + 4, t[0])
    w.write(2 * p + 4, t[1])
    w.write(4, t[2])
    w.write(4, a)
    for i in range(t[2]):
        w.write(a + 4, t[3 + i])
        w.write(4, t[15 + i])
    w.write(4, s)
    for skill in t[27:35]:
        w.write(s + 8, skill)
    return w.data()


def write_equipment(t, widths=(9, 9), first=15):
    w = Writer()
    w.write(4, first)
    if first == 15:
        w.write(4, 0)
    w.write(4, widths[0])
    w.write(4, widths[1])
    w.write(3, t[0])
    for i in range(t[0]):
        slot, item, count, u1, u2, u3, dye = t[1 + 7 * i:8 + 7 * i]
        w.write(3, slot)
        w.write(widths[0], item)
        w.write(2, count)
        w.write(4, dye)
        for u in (u1, u2, u3)[:count]:
            w.write(widths[1], u)
    return w.data()


class Model:
    def __init__(self, tables):
        self.attr = {a["id"]: a for a in tables["attributes"]}
        self.skills = {s["id"]: s for s in tables["skills"]}

    def skill_body(self, r):
        t = [0] * 35
        pw = 2 * r.read(2) + 4
        t[0], t[1] = r.read(pw), r.read(pw)
        count = r.read(4)
        t[2] = min(count, 12)
        aw = r.read(4) + 4
        for i in range(t[2]):
            t[3 + i], t[15 + i] = r.read(aw), r.read(4)
        sw = r.read(4) + 8
        for i in range(8):
            t[27 + i] = r.read(sw)
        ok = not r.error and 1 <= t[0] <= 10 and t[1] <= 10 and count < 12
        profs = (t[0], t[1])
        for i in range(t[2]):
            aid, rank = t[3 + i], t[15 + i]
            if aid > 50 or rank > 12:
                ok = False
                continue
            prof = self.attr[aid]["profession"]
            if prof == 11 or prof not in profs or (self.attr[aid]["flags"] == 1 and prof != t[0]):
                ok = False
        for skill in t[27:35]:
            if skill and (skill >= SKILL_NONE or self.skills[skill]["usable"] != 1
                          or self.skills[skill]["profession"] not in (0,) + profs):
                ok = False
        return ok, t

    @staticmethod
    def equipment_body(r):
        t = [0] * 50
        iw, uw = r.read(4), r.read(4)
        t[0] = r.read(3)
        ok = True
        for i in range(t[0]):
            base = 1 + 7 * i
            t[base] = r.read(3)
            t[base + 1] = r.read(iw)
            t[base + 2] = r.read(2)
            t[base + 6] = r.read(4)
            for k in range(t[base + 2]):
                t[base + 3 + k] = r.read(uw)
                ok = ok and t[base + 3 + k] < PVP_UPGRADES
            ok = ok and t[base] <= 8 and t[base + 1] < PVP_ITEMS and t[base + 6] <= 13 and t[base + 6] != 1
        return ok and not r.error, t

    def kind(self, r):
        first = r.read(4)
        if first not in (14, 15):
            return first, "older"
        return first, "current" if r.read(4) == 0 else "invalid"

    def read(self, data, want):
        r = Reader(data)
        first, form = self.kind(r)
        if form == "invalid":
            return False if want != "any" else 2
        if form == "current":
            kind = "skill" if first == 14 else "equipment"
        else:
            kind = want if want != "any" else ("equipment" if first == 1 else "skill")
        if want != "any" and kind != want:
            return False
        ok = (self.skill_body(r) if kind == "skill" else self.equipment_body(r))[0]
        if want != "any":
            return ok
        return 2 if not ok else (0 if kind == "skill" else 1)


def random_skill(rng, model, valid):
    primary = rng.randint(1, 10)
    secondary = rng.choice([0, rng.randint(1, 10)])
    profs = (primary, secondary)
    attrs = [a for a, rec in model.attr.items() if rec["profession"] in profs
             and (rec["flags"] != 1 or rec["profession"] == primary)]
    if not valid:
        attrs = list(range(51))
    attrs = rng.sample(attrs, min(len(attrs), rng.randint(0, 11)))
    pool = [s for s, rec in model.skills.items() if rec["usable"] == 1 and rec["profession"] in (0,) + profs]
    if not valid:
        pool = list(range(SKILL_NONE))
    skills = [rng.choice([0] + pool) if rng.random() < 0.85 else 0 for _ in range(8)]
    if rng.random() < 0.1:
        skills = [rng.choice([255, 256, 3421]) if rng.random() < 0.5 else 0 for _ in range(8)]
    t = [primary, secondary, len(attrs)] + attrs + [0] * (12 - len(attrs))
    t += [rng.randint(0, 12) for _ in attrs] + [0] * (12 - len(attrs)) + skills
    return t


def random_equipment(rng, valid):
    count = rng.randint(0, 7)
    t = [count]
    for _ in range(7):
        if len(t) >= 1 + 7 * count:
            t += [0] * 7
            continue
        n = rng.randint(0, 3)
        ups = [rng.randrange(PVP_UPGRADES if valid else 512) for _ in range(n)] + [0] * (3 - n)
        dye = rng.choice([0] + list(range(2, 14))) if valid else rng.randrange(16)
        t += [rng.randrange(8), rng.randrange(PVP_ITEMS if valid else 512), n] + ups + [dye]
    return t


def hexbytes(data):
    return ",".join(format(b, "x") for b in data) or "-"


def mutate(rng, code):
    kind = rng.randrange(4)
    if kind == 0:
        return code[:rng.randrange(len(code) + 1)]
    if kind == 1:
        chars = ALPHABET + " =?\x80\xff"
        return "".join(rng.choice(chars) for _ in range(rng.randint(0, 40)))
    if kind == 2 and code:
        at = rng.randrange(len(code))
        return code[:at] + rng.choice(ALPHABET) + code[at + 1:]
    return code + rng.choice(["", " ", "=", "AAAA", "/"]) + code[:3]


def check_model():
    """The writer on the documented layouts, so that agreement means correctness."""
    empty = [3, 0, 0] + [0] * 32
    r = Reader(write_skill(empty))
    assert [r.read(4), r.read(4), r.read(2)] == [14, 0, 0]
    assert to_text(bytes([0b11111110])) == "+D"  # 6 low bits 62, then 3 and padding
    t = [1, 0, 2, 50, 3] + [0] * 10 + [5, 6] + [0] * 10 + [3421] + [0] * 7
    r = Reader(write_skill(t))
    r.read(8 + 2 + 8 + 4)
    assert r.read(4) == 2
    assert to_bits(to_text(b"\x01\x02\x03")) == b"\x01\x02\x03"
    assert to_bits("QQ AAAA") == to_bits("QQ")


def write_cases(path):
    check_model()
    with open(os.path.join(sys.argv_content, "data", "tables.json"), encoding="utf-8") as f:
        model = Model(json.load(f))
    rng = random.Random(SEED)
    lines, valid_count, codes = [], 0, []
    for n in range(CASES):
        want_valid = rng.random() < 0.8
        if n % 2 == 0:
            t = random_skill(rng, model, want_valid)
            data = write_skill(t)
            ok, back = model.skill_body(_after_kind(data))
            assert back == t
            lines.append(f"skill {hexbytes(to_text(data).encode())} {int(ok)} {' '.join(map(str, t))}")
        else:
            t = random_equipment(rng, want_valid)
            data = write_equipment(t)
            ok, back = model.equipment_body(_after_kind(data))
            assert back == t
            lines.append(f"equip {hexbytes(to_text(data).encode())} {int(ok)} {' '.join(map(str, t))}")
        valid_count += ok
        codes.append(to_text(data))
        # The same template in other widths and in the older form.
        if n % 10 == 0:
            if n % 2 == 0:
                other = write_skill(t, (3, 15, 15), 14) if rng.random() < 0.5 else write_skill(t, None, rng.randrange(14))
            else:
                other = write_equipment(t, (15, 15), 15) if rng.random() < 0.5 else \
                    write_equipment(t, (9, 9), rng.choice([1, 0, 7]))
            codes.append(to_text(other))
    reads = 0
    for code in codes + [mutate(rng, rng.choice(codes)) for _ in range(CASES)]:
        data = to_bits(code)
        lines.append(f"read {hexbytes(code.encode('latin-1'))} {int(model.read(data, 'skill'))} "
                     f"{int(model.read(data, 'equipment'))} {model.read(data, 'any')}")
        reads += 1
    print(f"{CASES} templates, {valid_count} valid; {reads} codes read")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return len(lines)


def _after_kind(data):
    r = Reader(data)
    r.read(8)
    return r


if __name__ == "__main__":
    sys.argv_content = sys.argv.pop(1)
    sys.exit(case_file.main(__doc__.splitlines()[0], write_cases, "OV_TEMPLATE_CASES", "TemplateCases", SEED))
