#!/usr/bin/env python3
"""The model-effects data file ("QMET" version 1): an independent writer and reader (offsets are
self-relative throughout), its damage modes, and the check that drives the model tests with it.

  qmet.py --out DIR                  write effects/<id>.qmet (archive ids) and effects/named.qmet
                                     (names below the art folder) under DIR
  qmet.py --run LAUNCHER TEST_EXE    the files, lookups read back from the test program against
                                     this reader, the art folder, and seeded damaged files whose
                                     verdicts must agree with this reader's
  qmet.py --ov WINE_RUN OV_EXE       Ov.exe with an archive holding the effects file loads it at
                                     start-up without a failure line

Layout (little-endian; "off" fields are self-relative):
  0 "QMET", 4 version 1, 8 size (bytes after the 12-byte head), 12 flags (bit 0: ids, else names),
  16 key count K, 20 off keys (ascending), 24 unused, 28 off K entry offsets, 32 compiled-material
  count C, 36 off C ids or name offsets (ascending), 40 off K offsets to C 32-byte records,
  44 constant-name count, 48 off name offsets (8-bit names), 52 texture count T, 56 off T ids or
  name offsets, 60 colour count N, 64 off N ARGB words, 68 vector count, 72 off vectors (4 floats).
  Entry: flags (1 tint, 2 projected), stage count, off ops, off texture kinds (0 colour, 1 file,
  2 none), off indexes, off stage flags, off coordinate sources.
  Record: material (id or name offset, 0 none), texture source count, off kinds (1 file texture,
  2 stage reference), off indexes, constant count, off name indexes, off kinds (3 fixed, 4 named),
  off values.
"""
import argparse
import os
import random
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.dirname(HERE))

import ids  # noqa: E402
from check_util import check, ov_copy, summary, windows_path  # noqa: E402
from files import write_if_changed  # noqa: E402
from model_expect import TEXTURE_OPS, stage_flags as convert_flags  # noqa: E402  (the loader's tables)
from qmat import Blob  # noqa: E402
from rng import Rng  # noqa: E402

FILE_MAX_ID = 65280 * 65280
HEADER = 76
MAX_STAGES = 16
PROJECTION_SLOT = 5
MUTANTS = 5000
SEED = 107


def convert_op(stored):
    return TEXTURE_OPS[stored] if stored < len(TEXTURE_OPS) else 0


# ---- writing ---------------------------------------------------------------------------------

def utf16(text):
    return text.encode("utf-16-le") + b"\0\0"


class Writer:
    """A Blob that also remembers where its fields lie, for the damage modes."""

    def __init__(self):
        self.b = Blob()
        self.fields = {"offset": [], "count": [], "kind": [], "index": [], "name": [], "key": [], "material": [],
                       "source": []}
        self.n = 0

    def pos(self):
        return len(self.b.data)

    def u32(self, value, role=None, limit=None):
        if role:
            self.fields[role].append((self.pos(), limit))
        self.b.u32(value)

    def off(self, label):
        self.fields["offset"].append((self.pos(), None))
        self.b.off(label)

    def label(self, name=None):
        if name is None:
            self.n += 1
            name = f"l{self.n}"
        self.b.label(name)
        return name

    def words(self, label, values, role=None, limit=None):
        self.b.align()
        self.label(label)
        for v in values:
            self.u32(v, role, limit)


def effects_file(desc):
    """desc: flags, keys [(key, entry)], materials (ids or names), records {key: [record]},
    constant_names, textures (ids or names), colours, vectors. An entry: flags and stages
    [(op, kind, index, stage flags, source)]; a record: material, texture sources [(kind, index)],
    constants [(name index, kind, value)]."""
    by_id = desc["flags"] & 1
    w = Writer()
    keys = [k for k, _ in desc["keys"]]
    K, C = len(keys), len(desc["materials"])
    T, N = len(desc["textures"]), len(desc["colours"])
    w.b.raw(b"QMET")
    w.u32(1)
    w.u32(0)  # size, patched
    w.u32(desc["flags"])
    w.u32(K, "count")
    w.off("keys")
    w.u32(0)
    w.off("entries")
    w.u32(C, "count")
    w.off("materials")
    w.off("records")
    w.u32(len(desc["constant_names"]), "count")
    w.off("cnames")
    w.u32(T, "count")
    w.off("textures")
    w.u32(N, "count")
    w.off("colours")
    w.u32(len(desc["vectors"]), "count")
    w.off("vectors")
    assert w.pos() == HEADER
    w.words("keys", keys, "key")
    w.label("entries")
    for i in range(K):
        w.off(f"entry{i}")
    w.b.align()
    w.label("materials")
    for i, m in enumerate(desc["materials"]):
        if by_id:
            w.u32(m, "material")
        else:
            w.off(f"mname{i}")
    w.label("records")
    for i in range(K):
        w.off(f"rtable{i}")
    w.label("cnames")
    for i in range(len(desc["constant_names"])):
        w.off(f"cname{i}")
    w.label("textures")
    for i, t in enumerate(desc["textures"]):
        if by_id:
            w.u32(t)
        else:
            w.off(f"tname{i}")
    w.words("colours", desc["colours"])
    w.label("vectors")
    for v in desc["vectors"]:
        w.b.raw(struct.pack("<4f", *v))
    for i, (key, entry) in enumerate(desc["keys"]):
        stages = entry["stages"]
        w.b.align()
        w.label(f"entry{i}")
        w.u32(entry["flags"])
        w.u32(len(stages), "count")
        for name in ("ops", "kinds", "indexes", "flags", "sources"):
            w.off(f"e{i}{name}")
        w.words(f"e{i}ops", [s[0] for s in stages])
        w.words(f"e{i}kinds", [s[1] for s in stages], "kind", 2)
        w.b.align()
        w.label(f"e{i}indexes")
        for _, kind, index, _, _ in stages:
            w.u32(index, "index" if kind < 2 else None, N if kind == 0 else T)
        w.words(f"e{i}flags", [s[3] for s in stages])
        w.words(f"e{i}sources", [s[4] & 0xFFFFFFFF for s in stages], "source")
    for i, key in enumerate(keys):
        records = desc["records"][key]
        w.b.align()
        w.label(f"rtable{i}")
        for j, r in enumerate(records):
            if by_id or not r["material"]:
                w.u32(r["material"] or 0, "material" if by_id else None)
            else:
                w.off(f"r{i}_{j}name")
            w.u32(len(r["textures"]), "count")
            w.off(f"r{i}_{j}tk")
            w.off(f"r{i}_{j}ti")
            w.u32(len(r["constants"]), "count")
            for name in ("cn", "ck", "cv"):
                w.off(f"r{i}_{j}{name}")
        for j, r in enumerate(records):
            w.words(f"r{i}_{j}tk", [k for k, _ in r["textures"]], "kind", 2)
            w.label(f"r{i}_{j}ti")
            for kind, index in r["textures"]:
                w.u32(index, "index" if kind == 1 else None, T)
            w.label(f"r{i}_{j}cn")
            for name, kind, _ in r["constants"]:
                w.u32(name, "index" if kind == 3 else None, len(desc["constant_names"]))
            w.words(f"r{i}_{j}ck", [k for _, k, _ in r["constants"]], "kind", 4)
            w.label(f"r{i}_{j}cv")
            for _, kind, value in r["constants"]:
                w.u32(value, "index" if kind == 3 else None, len(desc["vectors"]))
    for i, name in enumerate(desc["constant_names"]):
        w.label(f"cname{i}")
        w.fields["name"].append((w.pos(), 1))
        w.b.raw(name.encode() + b"\0")
    w.b.align()
    names = []
    if not by_id:
        names += [(f"mname{i}", m) for i, m in enumerate(desc["materials"])]
        names += [(f"tname{i}", t) for i, t in enumerate(desc["textures"])]
        for i, key in enumerate(keys):
            names += [(f"r{i}_{j}name", r["material"]) for j, r in enumerate(desc["records"][key]) if r["material"]]
    for label, text in names:
        w.label(label)
        w.fields["name"].append((w.pos(), 2))
        w.b.raw(utf16(text))
    data = bytearray(w.b.done())
    struct.pack_into("<I", data, 8, len(data) - 12)
    return bytes(data), w.fields


def description(by_id, rng, textures, materials):
    """The generator's effects: keys 1, 2, 7 (no stages), 0x00050709 and a four-effect key;
    tint and projected entries; records of both texture-source and both constant kinds."""
    colours = [0xFFFF0000, 0x8000FF00, 0x000000FF, 0xFF808080]
    shapes = {1: (1, [0, 2]), 2: (2, [1, 1, 0, 2, 0]), 7: (0, []), 0x00050709: (3, [0, 1, 2]),
              0x0305090B: (0, [1, 0, 2, 1, 0, 2, 1, 0, 1, 0, 1, 0, 2, 1, 0, 1, 2])}
    keys = []
    for key in sorted(shapes):
        flags, kinds = shapes[key]
        stages = []
        for kind in kinds:
            index = rng.below(len(colours)) if kind == 0 else rng.below(len(textures)) if kind == 1 else 0
            stages.append((rng.below(14), kind, index, rng.below(0x20000), rng.between(-3, 3)))
        keys.append((key, {"flags": flags, "stages": stages}))
    records = {}
    for key, _ in keys:
        records[key] = []
        for m in range(len(materials)):
            has = key != 7 and (m + key) % 3 != 0
            replacement = materials[(m + 1) % len(materials)] if has else 0
            if not by_id and has:
                replacement = f"effects\\{key:x}_{m}.qmat"
            tex = [(1, rng.below(len(textures))), (2, rng.below(4))][:rng.below(3)]
            consts = [(rng.below(3), 3, rng.below(3)), (0, 4, rng.below(4))][:rng.below(3)]
            records[key].append({"material": replacement, "textures": tex, "constants": consts})
    return {"flags": 1 if by_id else 0, "keys": keys, "materials": materials, "records": records,
            "constant_names": ["tintColour", "glowScale", "fadeRange"], "textures": textures, "colours": colours,
            "vectors": [(1, 0, 0, 1), (0.5, 0.25, 2, 0), (0, 0, 0, 0)]}


def archive_form(registry):
    textures = registry.files("texture", 3)
    materials = sorted(registry.files("texture", 3))
    return effects_file(description(True, Rng("qmet-archive"), textures, materials))


def named_form(textures=None):
    textures = textures or ["effects\\glow.tga", "effects\\shimmer.tga", "effects\\frost.tga"]
    materials = sorted(["effects\\metal.qmat", "effects\\stone.qmat", "effects\\wood.qmat"])
    return effects_file(description(False, Rng("qmet-named"), textures, materials))


def write(out, registry=None):
    registry = registry or ids.Registry()
    folder = os.path.join(out, "effects")
    os.makedirs(folder, exist_ok=True)
    write_if_changed(os.path.join(folder, f"{ids.FILE_MODEL_EFFECTS}.qmet"), archive_form(registry)[0])
    write_if_changed(os.path.join(folder, "named.qmet"), named_form()[0])


def build(ctx, out):
    """generate.py's entry: archive file ids from the shared registry."""
    write(out, ctx.registry)


# ---- reading ---------------------------------------------------------------------------------

class Refused(Exception):
    pass


def read(data, by_id_only):
    """{key: (entry flags, [(op, kind, index, flags, source)])} with codes as stored, or None when
    the effects code must refuse the file."""
    try:
        keys = Reader(data, by_id_only).keys
        Reader(convert(data), by_id_only, head=False)  # the head is not read again
        return keys
    except Refused:
        return None


def convert(data):
    """The stage codes converted in place as the loader does: every array located first."""
    out = bytearray(data)
    count = struct.unpack_from("<I", out, 16)[0]
    entries = 28 + struct.unpack_from("<i", out, 28)[0]
    located = []
    for k in range(count):
        at = entries + 4 * k + struct.unpack_from("<i", out, entries + 4 * k)[0]
        located.append([at + p + struct.unpack_from("<i", out, at + p)[0] for p in (8, 20, 24)] +
                       [struct.unpack_from("<I", out, at + 4)[0]])
    for ops, flags, sources, n in located:
        for i in range(n):
            op = convert_op(struct.unpack_from("<I", out, ops + 4 * i)[0])
            flag = convert_flags(struct.unpack_from("<I", out, flags + 4 * i)[0])
            source = out[sources + 4 * i:sources + 4 * i + 4]
            struct.pack_into("<I", out, ops + 4 * i, op)
            struct.pack_into("<I", out, flags + 4 * i, flag)
            out[sources + 4 * i:sources + 4 * i + 4] = source
    return bytes(out)


class Reader:
    def __init__(self, data, by_id_only, head=True):
        self.d, self.size = data, len(data)
        if head and (self.size <= 12 or data[:4] != b"QMET" or self.u(4) != 1 or self.u(8) >= self.size):
            raise Refused
        if self.size < HEADER:
            raise Refused
        flags, K, C, names, T, N, V = (self.u(p) for p in (12, 16, 32, 44, 52, 60, 68))
        self.by_id = flags & 1
        if by_id_only and not self.by_id:
            raise Refused
        keys = self.array(20, K, 4)
        key_values = [self.u(keys + 4 * i) for i in range(K)]
        self.need(key_values == sorted(key_values))
        entries = self.array(28, K, 4)
        materials = self.array(36, C, 4)
        records = self.array(40, K, 4)
        cnames = self.array(48, names, 4)
        textures = self.array(56, T, 4)
        self.array(64, N, 4)
        self.array(72, V, 16)
        for i in range(names):
            self.name(cnames + 4 * i, 1)
        for i in range(T):
            self.reference(textures + 4 * i, False)
        refs = [self.reference(materials + 4 * i, False) for i in range(C)]
        self.need(refs == sorted(refs))
        self.T, self.N, self.names, self.V = T, N, names, V
        self.keys, self.records, self.materials = {}, {}, refs
        for k in range(K):
            self.keys[key_values[k]] = self.entry(self.target(entries + 4 * k))
            table = self.array(records + 4 * k, C, 32)
            self.records[key_values[k]] = [self.record(table + 32 * m) for m in range(C)]

    def u(self, pos):
        return struct.unpack_from("<I", self.d, pos)[0]

    def i(self, pos):
        return struct.unpack_from("<i", self.d, pos)[0]

    def target(self, pos):
        return pos + self.i(pos)

    def need(self, condition):
        if not condition:
            raise Refused

    def array(self, pos, count, size):
        at = self.target(pos)
        self.need(0 <= at <= self.size and at + count * size <= self.size)
        return at

    def name(self, pos, unit):
        at = self.array(pos, 0, 1)
        units = []
        while at + unit <= self.size:
            value = int.from_bytes(self.d[at:at + unit], "little")
            if value == 0:
                return units
            units.append(value)
            at += unit
        raise Refused

    def reference(self, pos, optional):
        value = self.u(pos)
        if optional and value == 0:
            return 0
        if self.by_id:
            self.need(1 <= value <= FILE_MAX_ID)
            return value
        return self.name(pos, 2)

    def words(self, at, count):
        return [self.u(at + 4 * i) for i in range(count)]

    def entry(self, at):
        self.need(0 <= at and at + 28 <= self.size)
        flags, n = self.u(at), self.u(at + 4)
        arrays = [self.words(self.array(at + 8 + 4 * f, n, 4), n) for f in range(5)]
        stages = []
        for op, kind, index, stage_flags, source in zip(*arrays):
            source = source - (1 << 32) if source >= 1 << 31 else source
            self.need(kind <= 2 and not (kind == 0 and index >= self.N) and not (kind == 1 and index >= self.T))
            self.need(source >= -3)
            stages.append((op, kind, index, stage_flags, source))
        return flags, stages

    def record(self, at):
        """The replacement (0 none) and its texture sources."""
        material = self.reference(at, True)
        n = self.u(at + 4)
        kinds, indexes = (self.words(self.array(at + p, n, 4), n) for p in (8, 12))
        for kind, index in zip(kinds, indexes):
            self.need(kind in (1, 2) and not (kind == 1 and index >= self.T))
        sources = [f"{'f' if kind == 1 else 's'}{index}" for kind, index in zip(kinds, indexes)]
        n = self.u(at + 16)
        names, kinds, values = (self.words(self.array(at + p, n, 4), n) for p in (20, 24, 28))
        for name, kind, value in zip(names, kinds, values):
            self.need(kind in (3, 4) and not (kind == 3 and (name >= self.names or value >= self.V)))
        return material, sources


def expected_lookup(keys, key, start):
    """The dump line's fields after the key and start: found, count, result flags, stages."""
    if key not in keys:
        return f"0 {start} 0"
    flags, stages = keys[key]
    out = []
    count = start
    for op, kind, index, stage_flags, source in stages:
        if count >= MAX_STAGES:
            break
        texture = f"c{index}" if kind == 0 else f"f{index}" if kind == 1 else "-"
        out.append(f"{texture} {convert_op(op)} {convert_flags(stage_flags)} {source} "
                   f"{PROJECTION_SLOT if flags & 2 else 0}")
        count += 1
    result = (0x1000 if flags & 1 else 0) | (0x800 if flags & 2 else 0)
    return " ".join([f"1 {count} {result}"] + out)


def probe_keys(keys):
    """Every key, and keys between, below and above them."""
    out = set(keys)
    for k in keys:
        out |= {k - 1, k + 1} if 0 < k < 0xFFFFFFFF else set()
    return sorted(out | {0, 0xFFFFFFFF})


# ---- damage ----------------------------------------------------------------------------------

def damage(data, fields, rng):
    """A damaged copy (its size word kept in step with its length) and the mode's name."""
    out = bytearray(data)
    mode = rng.choice(["offset", "count", "keys", "materials", "kind", "index", "name", "source", "header", "bytes",
                       "truncate"])
    if mode == "offset":
        pos, _ = rng.choice(fields["offset"])
        value = rng.choice([-pos - 4, -pos - 1, -pos, len(out) - pos, len(out) - pos + 1, 0x7FFFFFFF, -0x80000000,
                            struct.unpack_from("<i", out, pos)[0] + rng.choice([-8, -4, -1, 1, 4, 8])])
        struct.pack_into("<i", out, pos, value)
    elif mode == "count":
        pos, _ = rng.choice(fields["count"])
        old = struct.unpack_from("<I", out, pos)[0]
        struct.pack_into("<I", out, pos, rng.choice([old + 1, old + 2, 0xFFFFFFFF, 0x40000000, 0x08000000, 0,
                                                     len(out) // 4]) & 0xFFFFFFFF)
    elif mode in ("keys", "materials"):
        spots = fields["key" if mode == "keys" else "material"] or fields["name"]
        a, _ = rng.choice(spots)
        b, _ = rng.choice(spots)
        out[a:a + 4], out[b:b + 4] = out[b:b + 4], out[a:a + 4]
    elif mode in ("kind", "index", "source"):
        if fields[mode]:
            pos, limit = rng.choice(fields[mode])
            if mode == "kind":
                value = rng.choice([5, 0xFFFFFFFF, 0, 2] if limit == 4 else [limit + 1, 3, 4, 0xFFFFFFFF])
            elif mode == "index":
                value = limit
            else:
                value = rng.choice([-4, -5, -0x80000000, 3])
            struct.pack_into("<I", out, pos, value & 0xFFFFFFFF)
    elif mode == "name":
        pos, unit = rng.choice(fields["name"])
        end = pos
        while int.from_bytes(out[end:end + unit], "little"):
            end += unit
        if rng.random() < 0.5:
            del out[end + rng.randrange(unit):]  # the file ends inside the name
        else:
            out[end:end + unit] = b"\x41" * unit  # runs on into what follows
    elif mode == "header":
        pos = rng.choice([0, 4, 8, 12])
        struct.pack_into("<I", out, pos, rng.choice([0, 2, 0xFFFFFFFF, len(out), len(out) - 12, 1]))
        return mode, bytes(out)
    elif mode == "bytes":
        for _ in range(rng.randint(1, 4)):
            out[rng.randrange(12, len(out))] = rng.randrange(256)
    else:
        del out[rng.randrange(len(out)):]
    if len(out) > 12:
        struct.pack_into("<I", out, 8, len(out) - 12)
    return mode, bytes(out)


# ---- the run ---------------------------------------------------------------------------------

TGA_HEAD = struct.Struct("<BBBHHBHHHHBB")


def tga(colour):
    """A 4 x 4 uncompressed 32-bit TGA of one BGRA colour."""
    return TGA_HEAD.pack(0, 0, 2, 0, 0, 0, 0, 0, 4, 4, 32, 8) + struct.pack("<I", colour) * 16


def write_cases(folder):
    registry = ids.Registry()
    effects, _ = archive_form(registry)
    named, _ = named_form()
    sub = f"qmet-{os.getpid()}"
    art, _ = named_form([f"{sub}\\shown.tga", f"{sub}\\missing.tga", f"{sub}\\shown.tga"])
    files = {f"{ids.FILE_MODEL_EFFECTS}.qmet": effects, "named.qmet": named, "art.qmet": art,
             "shown.tga": tga(0xFF20A040)}
    os.makedirs(os.path.join(folder, "root", sub))
    with open(os.path.join(folder, "root", sub, "shown.tga"), "wb") as f:
        f.write(files["shown.tga"])
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    probes = {"A": probe_keys(sorted(read(effects, True))), "N": probe_keys(sorted(read(named, False)))}
    with open(os.path.join(folder, "cases.txt"), "w") as f:
        f.write(f"{ids.FILE_MODEL_EFFECTS} {sub} {PROJECTION_SLOT}\n")
        for table, keys in probes.items():
            f.write(table + " " + " ".join(str(k) for k in keys) + "\n")
    write_compiled(folder, Reader(effects, True))
    rng = random.Random(SEED)
    bases = [(effects, archive_form(ids.Registry())[1], 1), (named, named_form()[1], 0)]
    mutants = []
    with open(os.path.join(folder, "mutants.bin"), "wb") as f:
        f.write(struct.pack("<I", MUTANTS))
        for _ in range(MUTANTS):
            data, fields, by_id = rng.choice(bases)
            mode, bad = damage(data, fields, rng)
            mutants.append((mode, bad, by_id))
            f.write(struct.pack("<II", len(bad), by_id) + bad)
    return probes, {"A": read(effects, True), "N": read(named, False)}, mutants


def write_compiled(folder, reader):
    """compiled.txt: the archive file's materials and one id it lacks, then per key (and one key
    it lacks) and material the replacement a model's compiled material gets: "F" the fallback,
    else the replacement's id and its texture sources (f: the file's textures, s: stage refs)."""
    lacking = max(reader.materials) + 1
    with open(os.path.join(folder, "compiled.txt"), "w") as f:
        f.write(" ".join(str(m) for m in reader.materials + [lacking]) + "\n")
        for key in sorted(reader.keys) + [max(reader.keys) + 1]:
            for m in range(len(reader.materials) + 1):
                records = reader.records.get(key)
                material, sources = records[m] if records and m < len(records) else (0, [])
                f.write(f"{key} {m} " + (f"{material} {' '.join(sources)}" if material else "F") + "\n")


def compare(folder, probes, tables, mutants):
    with open(os.path.join(folder, "out.txt")) as f:
        lines = f.read().splitlines()
    looked = {}
    verdicts = {}
    for line in lines:
        fields = line.split()
        if fields[0] == "L":
            looked[tuple(fields[1:4])] = " ".join(fields[4:])
        elif fields[0] == "M":
            verdicts[int(fields[1])] = int(fields[2])
    count = 0
    for table, keys in probes.items():
        for key in keys:
            for start in (0, 12, 15):
                want = expected_lookup(tables[table], key, start)
                got = looked.get((table, str(key), str(start)))
                count += 1
                check(got == want, f"lookup {table} {key:#x} from {start}: {got} want {want}")
    print(f"qmet: {count} lookups compared")
    modes = {}
    wrong = 0
    for i, (mode, bad, by_id) in enumerate(mutants):
        want = int(read(bad, by_id) is not None)
        modes.setdefault(mode, [0, 0])[want] += 1
        if verdicts.get(i) != want:
            wrong += 1
            if wrong <= 10:
                check(False, f"damaged file {i} ({mode}): verdict {verdicts.get(i)} want {want}")
    check(wrong == 0, f"{wrong} damaged files judged otherwise")
    print("qmet: damage modes (refused, accepted): " +
          ", ".join(f"{m} {r}/{a}" for m, (r, a) in sorted(modes.items())))


def run(launcher, exe):
    registry = ids.Registry()
    registry.next_file["world_tile"] = ids.FILE_MODEL_EFFECTS
    check(registry.file("world_tile") == ids.FILE_MODEL_EFFECTS + 1, "the world tiles take the effects file's id")
    with tempfile.TemporaryDirectory() as folder:
        probes, tables, mutants = write_cases(folder)
        print(f"qmet: {MUTANTS} damaged files, seed {SEED}")
        env = dict(os.environ, OV_QMET_DIR=windows_path(folder), OV_CRASH_HEADLESS="1")
        command = ([launcher] if launcher else []) + [exe, "--gtest_also_run_disabled_tests", "--gtest_brief=1",
                                                      "--gtest_filter=MdlTexForPython.*:MdlMatForPython.*"]
        if check(subprocess.run(command, env=env).returncode == 0, "the test program failed"):
            compare(folder, probes, tables, mutants)
    return summary("qmet")


def ov_run(wine_run, exe):
    """A copy of Ov.exe runs a few frames over an archive holding the effects file."""
    with tempfile.TemporaryDirectory() as folder:
        ov_copy(exe, folder, {ids.FILE_MODEL_EFFECTS: archive_form(ids.Registry())[0]})
        trace = os.path.join(folder, "trace.txt")
        started = time.monotonic()
        code = subprocess.run([wine_run, os.path.join(folder, "Ov.exe"), "-nosound", "-windowed", "-devnodownload",
                               "-devquitframes", "5", "-devtrace", windows_path(trace)], cwd=folder, timeout=120,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
        with open(trace, encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
    failed = [text for text in lines if "ModelEffectsInitialize() failed" in text]
    ui = any("UiCreateRoot()" in text for text in lines)
    print(f"qmet: Ov.exe with the effects file: exit {code} after {time.monotonic() - started:.1f} s, "
          f"user interface started {ui}, failure lines {failed}")
    check(code == 0 and ui, "the run did not start its user interface")
    check(not failed, "the effects file was refused")
    return summary("qmet Ov.exe")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out")
    parser.add_argument("--run", nargs=2, metavar=("LAUNCHER", "EXE"))
    parser.add_argument("--ov", nargs=2, metavar=("WINE_RUN", "OV_EXE"))
    args = parser.parse_args()
    if args.out:
        write(args.out)
    if args.run:
        return run(*args.run)
    if args.ov:
        return ov_run(*args.ov)
    return 0


if __name__ == "__main__":
    sys.exit(main())
