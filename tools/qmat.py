#!/usr/bin/env python3
"""Compiled material images ("QMAT" version 4): an independent writer and reader of the chunks
"GRMT", "GRSN" and "DX9S" (self-relative offsets throughout), damage modes, and the check that
drives the graphics core's tests with them.

  qmat.py --run LAUNCHER TEST_EXE     write images, run the core on them, compare
  qmat.py --dump FILE                 print what the reader finds in an image
"""
import argparse
import os
import random
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import check, summary, windows_path  # noqa: E402

SEED = 4511
MUTANTS = 5000
FILE_EVERY = 50  # every 50th damaged image is also loaded as a file

SORT_TABLE = [1, 2, 3, 4, 7, 5, 6, 10, 11, 15, 16, 9]
GRMT_FLAGS = [0x4000, 0x80000, 0x80000, 0x300000, 0x40000000, 0x20000, 0x100000, 0x4000000, 0x400000]


class Blob:
    """Bytes with self-relative offset fields resolved once every label is placed."""

    def __init__(self):
        self.data = bytearray()
        self.labels = {}
        self.fixups = []

    def u32(self, value):
        self.data += struct.pack("<I", value & 0xFFFFFFFF)

    def u16(self, value):
        self.data += struct.pack("<H", value)

    def off(self, label):
        self.fixups.append((len(self.data), label))
        self.u32(0)

    def label(self, name):
        self.labels[name] = len(self.data)

    def raw(self, data):
        self.data += data

    def align(self):
        while len(self.data) % 4:
            self.data.append(0)

    def done(self):
        for pos, label in self.fixups:
            struct.pack_into("<i", self.data, pos, self.labels[label] - pos)
        return bytes(self.data)


def grmt(coord_sets=1, textures=1, transforms=0, sort_index=1, flags=0, types=0, masks=(1, 1, 1, 1)):
    return struct.pack("<BBBBHH4I", coord_sets, textures, transforms, sort_index, flags, types, *masks)


def grsn(stages):
    """stages: dicts of op, coord, transform, flags, texture (file encoding)."""
    b = Blob()
    b.u32(len(stages))
    for name in ("ops", "coords", "transforms", "flags", "textures"):
        b.off(name)
    for name, key in (("ops", "op"), ("coords", "coord"), ("transforms", "transform"), ("flags", "flags"),
                      ("textures", "texture")):
        b.label(name)
        for stage in stages:
            b.u32(stage.get(key, 0))
    return b.done()


def dx9s(names=("grModelColor", "waterAbsorption"), samplers=2):
    """One input entry, a pixel shader with named constants, two techniques of one pass."""
    b = Blob()
    b.u32(1)
    b.off("inputs")
    b.u32(1)
    b.off("shaders")
    b.u32(2)
    b.off("techs")
    b.label("inputs")
    b.off("input0")
    b.label("input0")
    b.u32(7)
    b.u32(3)
    b.off("input0values")
    b.label("input0values")
    for v in (0xE0, 1, 2):
        b.u32(v)
    b.label("shaders")
    b.off("shad0")
    b.label("shad0")
    b.raw(b"SHAD")
    b.u32(0)  # size, patched below
    start = len(b.data)
    b.u32(1)
    b.off("tokens")
    b.u32(len(names))
    b.off("regs")
    b.off("nameoffs")
    b.label("tokens")
    for t in (0xFFFF0101, 0x00000001, 0x0000FFFF):
        b.u32(t)
    b.label("regs")
    for i, _ in enumerate(names):
        b.u32(0x10000 | i)
    b.label("nameoffs")
    for i, _ in enumerate(names):
        b.off(f"name{i}")
    for i, name in enumerate(names):
        b.label(f"name{i}")
        b.raw(name.encode() + b"\0")
    b.align()
    struct.pack_into("<I", b.data, start - 4, len(b.data) - start)
    b.label("techs")
    b.off("tech0")
    b.off("tech1")
    for t, (tname, ps) in enumerate((("high", 0x0101), ("low", 0))):
        b.label(f"tech{t}")
        b.raw(b"TECH")
        size_at = len(b.data)
        b.u32(0)
        b.off(f"tname{t}")
        b.u32(0)
        b.u32(1)
        b.off(f"passes{t}")
        b.u16(ps)
        b.u16(0)
        b.label(f"passes{t}")
        b.off(f"pass{t}")
        b.label(f"pass{t}")
        b.raw(b"PASS")
        psize_at = len(b.data)
        b.u32(0)
        b.u32(3)
        b.off(f"states{t}")
        b.u32(1)
        b.off(f"inrefs{t}")
        b.u32(0)
        b.u32(0xFFFFFFFF)
        b.u32(samplers)
        b.off(f"samplers{t}")
        b.off(f"bindings{t}")
        b.u32(0)
        b.u32(0x81)
        b.label(f"states{t}")
        b.u32(0x4)
        b.u32(0)
        b.u32(1)
        b.label(f"inrefs{t}")
        b.u32(7)
        b.label(f"samplers{t}")
        for s in range(samplers):
            b.u32(0x100 * (s & 1))
        b.label(f"bindings{t}")
        for s in range(samplers):
            b.u32(s if s else 0xFFFFFFFF)
        struct.pack_into("<I", b.data, psize_at, len(b.data) - psize_at - 4)
        b.label(f"tname{t}")
        b.raw(tname.encode() + b"\0")
        b.align()
        struct.pack_into("<I", b.data, size_at, len(b.data) - size_at - 4)
    return b.done()


def image(chunks, version=4, magic=b"QMAT"):
    out = bytearray(magic + struct.pack("<I", version))
    for cid, data in chunks:
        out += cid + struct.pack("<I", len(data)) + data
    return bytes(out)


# The reader: what the core's rules make of an image.

def find_chunk(img, cid):
    """(offset of the data, size) of the first chunk `cid` whose head and data lie inside."""
    if len(img) <= 15:
        return None
    pos = 8
    while pos < len(img) and len(img) - pos >= 8:
        ident, size = struct.unpack_from("<4sI", img, pos)
        if size > len(img) - pos - 8:
            return None
        if ident == cid:
            return pos + 8, size
        pos += 8 + size
    return None


def read_grmt(img):
    found = find_chunk(img, b"GRMT")
    if not found or found[1] < 24:
        return None
    coord, tex, trans, sort_index, flags, types = struct.unpack_from("<BBBBHH", img, found[0])
    if coord > 8 or trans > 8:
        return None
    oflags = 0
    for bit, value in enumerate(GRMT_FLAGS):
        if flags & (1 << bit):
            oflags |= value
    return {"coord": coord, "textures": tex, "transforms": trans,
            "sort": SORT_TABLE[sort_index] if sort_index < 12 else 2, "flags": oflags, "types": types,
            "masks": struct.unpack_from("<4I", img, found[0] + 8)}


def read_grsn(img):
    """None without the chunk, "bad" when damaged, else the stages (file encoding)."""
    found = find_chunk(img, b"GRSN")
    if not found:
        return None
    start, size = found
    if size < 24:
        return "bad"
    n = struct.unpack_from("<I", img, start)[0]
    if n == 0 or n > size // 4:
        return "bad"
    arrays = []
    for a in range(5):
        field = 4 + 4 * a
        at = field + struct.unpack_from("<i", img, start + field)[0]
        if at < 0 or at + 4 * n > size:
            return "bad"
        arrays.append([struct.unpack_from("<I", img, start + at + 4 * i)[0] for i in range(n)])
    return [dict(zip(("op", "coord", "transform", "flags", "texture"), values)) for values in zip(*arrays)]


def expected(img, textures, transforms):
    """('valid', sort, flags) or ('invalid', reason) as the core's rules decide."""
    if len(img) < 8 or img[:4] != b"QMAT" or struct.unpack_from("<I", img, 4)[0] != 4:
        return ("invalid", "header")
    params = read_grmt(img)
    if params is None:
        return ("invalid", "grmt")
    if textures < params["textures"] or len(transforms) < params["transforms"]:
        return ("invalid", "counts")
    stages = read_grsn(img)
    if stages == "bad":
        return ("invalid", "grsn")
    if stages and any(s["texture"] >= textures for s in stages):  # negative as u32 is huge
        return ("invalid", "texture")
    return ("valid", params["sort"], params["flags"])


def read_dx9s(data):
    """Follows every offset of a "DX9S" chunk; raises on one that leaves it."""
    def at(pos, count=1):
        if pos < 0 or pos + 4 * count > len(data):
            raise ValueError(f"offset {pos} outside")
        return pos

    def rel(pos):
        return at(pos) + struct.unpack_from("<i", data, at(pos))[0]

    def table(count_pos):
        count = struct.unpack_from("<I", data, at(count_pos))[0]
        base = rel(count_pos + 4)
        return [rel(at(base + 4 * i)) for i in range(count)]

    out = {"inputs": [], "shaders": [], "techniques": []}
    for entry in table(0):
        number, count = struct.unpack_from("<II", data, at(entry, 2))
        values = rel(entry + 8)
        out["inputs"].append((number, list(struct.unpack_from(f"<{count}I", data, at(values, count)))))
    for shad in table(8):
        assert data[shad:shad + 4] == b"SHAD"
        count = struct.unpack_from("<I", data, at(shad + 16))[0]
        names = []
        offs = rel(shad + 24)
        for i in range(count):
            p = rel(offs + 4 * i)
            names.append(data[p:data.index(b"\0", p)].decode())
        out["shaders"].append(names)
    for tech in table(16):
        assert data[tech:tech + 4] == b"TECH"
        p = rel(tech + 8)
        out["techniques"].append(data[p:data.index(b"\0", p)].decode())
    return out


def damage(img, rng):
    """One damaged copy of an image and the name of the damage."""
    mode = rng.choice(["truncate", "chunk_size", "grsn_count", "grsn_offset", "grsn_transform", "bytes"])
    out = bytearray(img)
    grsn_at = find_chunk(img, b"GRSN")
    if mode == "truncate":
        return mode, bytes(out[:rng.randrange(len(out))])
    if mode == "chunk_size":
        pos = 8
        chunks = []
        while pos + 8 <= len(out):
            chunks.append(pos)
            pos += 8 + struct.unpack_from("<I", out, pos + 4)[0]
        pos = rng.choice(chunks)
        room = len(out) - pos - 8
        size = rng.choice([room + 1, room + 4, 0xFFFFFFF8, 0xFFFFFFFF, 0x80000000, room - 1 if room else 0])
        struct.pack_into("<I", out, pos + 4, size & 0xFFFFFFFF)
        return mode, bytes(out)
    if grsn_at is None or mode == "bytes":
        for _ in range(rng.randint(1, 6)):
            out[rng.randrange(8, len(out))] = rng.randrange(256)
        return "bytes", bytes(out)
    start, size = grsn_at
    if mode == "grsn_count":
        struct.pack_into("<I", out, start, rng.choice([0, 0xFFFFFFFF, 0x40000000, size // 4 + 1, 2, 3]))
    elif mode == "grsn_offset":
        field = 4 + 4 * rng.randrange(5)
        struct.pack_into("<i", out, start + field,
                         rng.choice([-field - 4, -0x7FFFFFFF - 1, 0x7FFFFFFF, size, size - field - 3, -8]))
    else:
        n = struct.unpack_from("<I", out, start)[0]
        tpos = start + 12 + struct.unpack_from("<i", out, start + 12)[0]
        struct.pack_into("<I", out, tpos + 4 * rng.randrange(n), rng.choice([3, 8, 0xFF, 0x1FF, 0xFFFFFFFE]))
    return mode, bytes(out)


def cases():
    """Named images with the textures and transform list the core is given."""
    water = [{"op": 15, "coord": 0, "transform": 0, "flags": 0, "texture": 0},
             {"op": 6, "coord": 1, "transform": 0xFFFFFFFF, "flags": 0, "texture": 1}]
    two = [{"op": 16, "coord": 0xFFFFFFFE, "transform": 1, "flags": 0b11 | (1 << 2), "texture": 0}]
    return [
        ("plain", image([(b"GRMT", grmt()), (b"DX9S", dx9s())]), 1, [0]),
        ("network", image([(b"GRMT", grmt(2, 2, 1, 8)), (b"GRSN", grsn(water)), (b"DX9S", dx9s())]), 2, [5]),
        ("network2", image([(b"GRMT", grmt(1, 1, 2, 12, 0x81)), (b"GRSN", grsn(two)), (b"DX9S", dx9s())]), 1, [4, 9]),
        ("extra_texture", image([(b"GRMT", grmt()), (b"DX9S", dx9s())]), 2, [0]),
        ("missing_texture", image([(b"GRMT", grmt(1, 2)), (b"DX9S", dx9s())]), 1, [0]),
        ("range8", image([(b"GRMT", grmt(8, 1, 0)), (b"DX9S", dx9s())]), 1, []),
        ("range9", image([(b"GRMT", grmt(9, 1, 0)), (b"DX9S", dx9s())]), 1, []),
        ("short_grmt", image([(b"GRMT", grmt()[:20]), (b"DX9S", dx9s())]), 1, [0]),
        ("twice", image([(b"GRMT", grmt(1, 1, 0, 4)), (b"GRMT", grmt(1, 1, 0, 0)), (b"DX9S", dx9s())]), 1, []),
        ("version3", image([(b"GRMT", grmt())], version=3), 1, [0]),
    ]


def write_cases(folder):
    with open(os.path.join(folder, "cases.txt"), "w") as listing:
        for name, img, textures, transforms in cases():
            with open(os.path.join(folder, name + ".qmat"), "wb") as f:
                f.write(img)
            listing.write(f"{name} {textures} {len(transforms)} {' '.join(map(str, transforms))}\n")
    rng = random.Random(SEED)
    print(f"qmat: {MUTANTS} damaged images, seed {SEED}")
    bases = [c for c in cases() if c[0] in ("plain", "network", "network2")]
    with open(os.path.join(folder, "mutants.bin"), "wb") as f, \
            open(os.path.join(folder, "mutants.txt"), "w") as listing:
        f.write(struct.pack("<I", MUTANTS))
        for i in range(MUTANTS):
            name, img, textures, transforms = rng.choice(bases)
            mode, bad = damage(img, rng)
            f.write(struct.pack("<III", len(bad), textures, len(transforms)) + struct.pack(f"<{len(transforms)}I", *transforms) + bad)
            listing.write(f"{i} {name} {mode}\n")


def compare(folder):
    results = {}
    with open(os.path.join(folder, "out.txt")) as f:
        for line in f:
            fields = line.split()
            results[fields[0]] = fields[1:]
    for name, img, textures, transforms in cases():
        want = expected(img, textures, transforms)
        got = results.get(name)
        if not check(got is not None, f"{name}: no result"):
            continue
        if want[0] == "valid":
            check(got[:2] == ["valid", str(want[1])], f"{name}: {got} want {want}")
            check(int(got[2], 16) & want[2] == want[2], f"{name}: flags {got[2]} lack {want[2]:#x}")
            dx9s_at = find_chunk(img, b"DX9S")
            chunk_file = os.path.join(folder, name + ".dx9s")
            if dx9s_at and check(os.path.exists(chunk_file), f"{name}: no DX9S read back"):
                read = open(chunk_file, "rb").read()
                check(read == img[dx9s_at[0] - 8:dx9s_at[0] + dx9s_at[1]], f"{name}: DX9S differs")
                parsed = read_dx9s(read[8:])
                check(parsed["techniques"] == ["high", "low"], f"{name}: techniques {parsed['techniques']}")
        else:
            check(got[0] == "invalid", f"{name}: {got} want {want}")
    # Damaged images: valid exactly where the rules say so; every invalid one logged.
    with open(os.path.join(folder, "mutants.bin"), "rb") as f:
        data = f.read()
    count = struct.unpack_from("<I", data, 0)[0]
    pos = 4
    mismatches = 0
    for i in range(count):
        size, textures, ntrans = struct.unpack_from("<III", data, pos)
        transforms = list(struct.unpack_from(f"<{ntrans}I", data, pos + 12))
        pos += 12 + 4 * ntrans
        img = data[pos:pos + size]
        pos += size
        want = expected(img, textures, transforms)
        got = results.get(f"m{i}")
        if got is None or got[0] != want[0]:
            mismatches += 1
            if mismatches <= 10:
                check(False, f"mutant {i}: {got} want {want}")
    check(mismatches == 0, f"{mismatches} damaged images judged otherwise")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--run", nargs=2, metavar=("LAUNCHER", "EXE"))
    parser.add_argument("--dump")
    args = parser.parse_args()
    if args.dump:
        img = open(args.dump, "rb").read()
        print(read_grmt(img), read_grsn(img))
        found = find_chunk(img, b"DX9S")
        if found:
            print(read_dx9s(img[found[0]:found[0] + found[1]]))
        return 0
    launcher, exe = args.run
    with tempfile.TemporaryDirectory() as folder:
        write_cases(folder)
        env = dict(os.environ)
        env["OV_QMAT_DIR"] = windows_path(folder)
        command = ([launcher] if launcher else []) + [exe, "--gtest_also_run_disabled_tests", "--gtest_brief=1",
                                                      "--gtest_filter=GrQmatForPython.*"]
        if check(subprocess.run(command, env=env).returncode == 0, "the test program failed"):
            compare(folder)
    return summary("qmat")


if __name__ == "__main__":
    sys.exit(main())
