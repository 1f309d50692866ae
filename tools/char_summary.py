#!/usr/bin/env python3
"""The character summary record in Python's struct: writers of versions 3-6, the version-6
reader with the upgrade of older versions, and random cases for the C++ codec; in summary mode,
cases of the screens' summary (the data forms by length) for the C++ UiChSummarySet.

  char_summary.py [--summary] --out FILE | --run LAUNCHER PROGRAM

Case lines (hexadecimal bytes, "-" for none; values in decimal):
  decode HEX ok UPGRADED S0 ... S27   the record decodes to these values
  decode HEX fail                     the record fails
  encode S0 ... S27 HEX               the summary encodes to these bytes
With --run the program also writes "encoded INDEX HEX" lines for every encode case to the file
named in OV_CHAR_SUMMARY_OUT; each must read back here to the case's summary.

Summary mode: the first line "prior HEX" is a version-6 record every case starts from (so the
fields a form keeps show), then
  summary HEX ok CONVERTED FIELDS     the data is readable and leaves these fields
  summary HEX fail FIELDS             it is not, and leaves these (the reset ones and those kept)
FIELDS: appearance campaign location0-3 level map code group secondary extra count, then id value
extra of each component.
"""
import argparse
import os
import random
import struct
import subprocess
import sys
import tempfile
from collections import Counter

SEED = 0x5C0120
SUMMARY_SEED = 0x5C0199
SUMMARY_CASES_PER_KIND = 300
NO_CODE = 0x6E657762  # "bwen" in memory order
RANDOM_SUMMARIES = 10000
VALUES = 28
HEADER = 37
# (value index, width in bits) of the fields narrower than 32 bits.
WIDTHS = [(1, 4), (22, 5), (25, 1), (26, 4), (27, 1), (23, 16)] + \
    [(7 + i, 16) for i in range(5)] + [(12 + i, 16) for i in range(5)] + [(17 + i, 8) for i in range(5)]


def limited(s):
    """The values as a record keeps them: each cut to its width, entries past n zero."""
    s = list(s)
    for index, bits in WIDTHS:
        s[index] &= (1 << bits) - 1
    n = s[6]
    for i in range(n, 5):
        s[7 + i] = s[12 + i] = s[17 + i] = 0
    return s


def packed(s):
    return (s[1] & 0xF) | (s[22] & 0x1F) << 4 | (s[25] & 1) << 9 | (s[26] & 0xF) << 10 | (s[27] & 1) << 14


def header(version, s, packed_word, n):
    return struct.pack("<HHIIIIIIIB4x", version, s[23] & 0xFFFF, s[24], s[0], s[2], s[3], s[4], s[5],
                       packed_word, n)


def write6(s):
    n = s[6]
    out = header(6, s, packed(s), n)
    for i in range(n):
        out += struct.pack("<HHB", s[7 + i] & 0xFFFF, s[12 + i] & 0xFFFF, s[17 + i] & 0xFF)
    return out


def write5(s, version=5, noise=0):
    """Version 4 or 5; noise fills the packed word's bits that the version leaves undefined."""
    n = s[6]
    kept = 0x3FFF if version == 4 else 0x7FFF
    out = header(version, s, (packed(s) & kept) | (noise & ~kept & 0xFFFFFFFF), n)
    for i in range(n):
        out += struct.pack("<HH", s[7 + i] & 0xFFFF, s[12 + i] & 0xFFFF)
    return out


def write3(s, word12):
    n = s[6]
    out = struct.pack("<HHIIIIIIIB", 3, s[23] & 0xFFFF, s[24], s[0], word12, s[2], s[3], s[4], s[5], n)
    for i in range(n):
        out += struct.pack("<HH", s[7 + i] & 0xFFFF, s[12 + i] & 0xFFFF)
    return out.ljust(HEADER, b"\0")


def upgrade3(data):
    if len(data) <= 36:
        return None
    n = data[32]
    if n >= 6 or len(data) < 33 + 4 * n:
        return None
    _, w2, w4, w8, _, w16, w20, w24, w28 = struct.unpack_from("<HHIIIIIII", data)
    word = 0x2 if (w8 >> 20) & 0xF in (7, 8) else 0x1
    return struct.pack("<HHIIIIIIIB4x", 4, w2, w4, w8, w16, w20, w24, w28, word, n) + data[33:33 + 4 * n]


def upgrade45(data, version):
    if len(data) < 33:
        return None
    n = data[32]
    if n > 5 or len(data) < HEADER + 4 * n:
        return None
    word = struct.unpack_from("<I", data, 28)[0]
    if version == 4:
        word = (word & 0x3FFF) | 0x4000
        return struct.pack("<H", 5) + data[2:28] + struct.pack("<I", word) + data[32:HEADER + 4 * n]
    out = struct.pack("<H", 6) + data[2:28] + struct.pack("<I", word & 0x7FFF) + data[32:HEADER]
    for i in range(n):
        out += data[HEADER + 4 * i:HEADER + 4 * i + 4] + b"\0"
    return out


def read(data):
    """(values, upgraded) or None for a record that fails."""
    if len(data) < 2:
        return None
    version = struct.unpack_from("<H", data)[0]
    if version > 6 or version < 3:
        return None
    upgraded = version < 6
    if version == 3:
        data = upgrade3(data)
        version = 4
    for step in (4, 5):
        if data is not None and version == step:
            data = upgrade45(data, step)
            version = step + 1
    if data is None or len(data) < 33:
        return None
    n = data[32]
    if n > 5 or len(data) < HEADER + 5 * n:
        return None
    s = [0] * VALUES
    _, s[23], s[24], s[0], s[2], s[3], s[4], s[5], word = struct.unpack_from("<HHIIIIIII", data)
    s[1], s[22], s[25], s[26], s[27] = word & 0xF, (word >> 4) & 0x1F, (word >> 9) & 1, (word >> 10) & 0xF, \
        (word >> 14) & 1
    s[6] = n
    for i in range(n):
        s[7 + i], s[12 + i], s[17 + i] = struct.unpack_from("<HHB", data, HEADER + 5 * i)
    return s, upgraded


def random_summary(rng):
    s = [rng.choice((0, 0xFFFFFFFF, rng.getrandbits(32))) for _ in range(VALUES)]
    s[6] = rng.randrange(6)
    return s


def hexa(data):
    return data.hex() if data else "-"


def decode_line(data):
    result = read(data)
    if result is None:
        return f"decode {hexa(data)} fail"
    values, upgraded = result
    return f"decode {hexa(data)} ok {int(upgraded)} " + " ".join(map(str, values))


def self_check():
    """Hand-made records against the answers worked out for them."""
    zero = [0] * VALUES
    assert len(write6(zero)) == 37 and read(write6(zero)) == (zero, False)
    v3 = list(zero)
    v3[6] = 2
    assert read(write3(v3, 0)[:36]) is None
    record = write3(v3, 0)[:41]
    assert len(record) == 41 and read(record)[1] and read(record)[0][17:19] == [0, 0]
    assert read(struct.pack("<H", 7) + bytes(40)) is None
    six = bytearray(write6(zero) + bytes(30))
    six[32] = 6
    assert read(bytes(six)) is None


def write(path, encode_cases):
    self_check()
    rng = random.Random(SEED)
    lines = []
    for _ in range(RANDOM_SUMMARIES):
        s = random_summary(rng)
        version = rng.randrange(3, 7)
        if version == 6:
            data = write6(s)
        elif version == 3:
            data = write3(s, rng.getrandbits(32) & ~0xF00000 | rng.choice((7, 8, 0, 15)) << 20)
        else:
            data = write5(s, version, rng.getrandbits(32))
        # Some records are cut short, lengthened, or carry another count or version.
        damage = rng.randrange(8)
        if damage == 0:
            data = data[:rng.randrange(len(data) + 1)]
        elif damage == 1:
            data += bytes(rng.randrange(1, 8))
        elif damage == 2 and len(data) > 32:
            data = data[:32] + bytes([rng.randrange(256)]) + data[33:]
        elif damage == 3:
            data = struct.pack("<H", rng.choice((0, 1, 2, 7, 0xFFFF))) + data[2:]
        lines.append(decode_line(data))
        encode = random_summary(rng)
        encode_cases.append(limited(encode))
        lines.append("encode " + " ".join(map(str, encode)) + " " + hexa(write6(encode)))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return len(lines)


# ---- summary mode ---------------------------------------------------------------------------------

def summary_of(s):
    """The screen's fields of decoded values."""
    n = s[6]
    return {"appearance": s[0], "campaign": s[1], "location": s[2:6], "level": s[22], "map": s[23],
            "code": s[24], "group": s[25], "secondary": s[26], "extra": s[27],
            "components": [(s[7 + i], s[12 + i], s[17 + i]) for i in range(n)]}


def summary_set(prior, data):
    """(readable, converted, fields) of data given to a summary holding `prior`, by the form its
    length selects: 8 bytes the appearance word alone, one zero byte none, else the record."""
    f = dict(prior)
    if len(data) == 8:
        f.update(appearance=struct.unpack_from("<I", data)[0], map=0, code=NO_CODE, location=[0] * 4)
        return True, False, f
    if data == b"\0":
        f.update(appearance=0, map=0, code=NO_CODE, location=[0] * 4)
        return True, False, f
    result = read(data)
    if result is None:
        # The reset keeps the components, the group and the extra flag.
        f.update(appearance=0, campaign=1, level=0, map=0, code=NO_CODE, secondary=0, location=[0] * 4)
        return False, False, f
    values, upgraded = result
    return True, upgraded, summary_of(values)


def fields_text(f):
    words = [f["appearance"], f["campaign"], *f["location"], f["level"], f["map"], f["code"], f["group"],
             f["secondary"], f["extra"], len(f["components"])]
    for component in f["components"]:
        words += list(component)
    return " ".join(map(str, words))


def summary_cases(rng):
    """Data of every form the screens meet, with random values."""
    def record(n, version=6):
        s = random_summary(rng)
        s[6] = n
        data = write6(s) if version == 6 else write5(s, version, rng.getrandbits(32))
        return data
    kinds = {
        "eight bytes": lambda: bytes(rng.getrandbits(8) for _ in range(8)),
        "one zero byte": lambda: b"\0",
        "one non-zero byte": lambda: bytes([rng.randrange(1, 256)]),
        "length 0": lambda: b"",
        "version 6": lambda: record(rng.randrange(6)),
        "six components": lambda: (lambda d: d[:32] + b"\x06" + d[33:] + bytes(5))(record(5)),
        "version 7": lambda: b"\x07\0" + record(rng.randrange(6))[2:],
        "length 36": lambda: record(rng.randrange(6))[:36],
        "a byte short": lambda: (lambda n: record(n)[:37 + 5 * n - 1])(rng.randrange(6)),
        "length 62": lambda: record(5),
        "length 64": lambda: record(rng.randrange(6)).ljust(64, bytes([rng.getrandbits(8)])),
        "older versions": lambda: record(rng.randrange(6), rng.randrange(4, 6)),
    }
    for name, make in kinds.items():
        for _ in range(SUMMARY_CASES_PER_KIND):
            yield name, make()


def write_summary(path):
    rng = random.Random(SUMMARY_SEED)
    prior_values = random_summary(rng)
    prior_values[6] = 3
    prior_data = write6(prior_values)
    prior = summary_of(read(prior_data)[0])
    lines = [f"prior {hexa(prior_data)}"]
    seen = Counter()
    for name, data in summary_cases(rng):
        readable, converted, f = summary_set(prior, data)
        seen[(name, readable, converted)] += 1
        state = f"ok {int(converted)}" if readable else "fail"
        lines.append(f"summary {hexa(data)} {state} {fields_text(f)}")
    # Every kind answers as its form says.
    expected_readable = {"eight bytes", "one zero byte", "version 6", "length 62", "length 64", "older versions"}
    for (name, readable, converted), count in sorted(seen.items()):
        assert readable == (name in expected_readable), (name, readable)
        assert converted == (name == "older versions"), (name, converted)
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return len(lines) - 1


def run_summary(command):
    with tempfile.TemporaryDirectory() as tmp:
        cases = os.path.join(tmp, "summary.txt")
        print(f"{write_summary(cases)} summary cases, seed {SUMMARY_SEED:#x}")
        env = dict(os.environ)
        env["OV_UI_CH_SUMMARY_CASES"] = "Z:" + cases.replace("/", "\\")
        return subprocess.run(command + ["--gtest_filter=UiChSummaryModel.*", "--gtest_brief=1"],
                              env=env).returncode


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", help="write the cases to this file")
    parser.add_argument("--run", nargs="+", metavar="COMMAND", help="launcher and test program")
    parser.add_argument("--summary", action="store_true", help="the screens' summary cases instead")
    args = parser.parse_args()
    if not args.out and not args.run:
        parser.error("give --out or --run")
    if args.summary:
        if args.out:
            print(f"{write_summary(args.out)} summary cases written to {args.out}")
        return run_summary(args.run) if args.run else 0
    if args.out:
        print(f"{write(args.out, [])} cases written to {args.out}")
    if not args.run:
        return 0
    with tempfile.TemporaryDirectory() as tmp:
        cases, out = os.path.join(tmp, "cases.txt"), os.path.join(tmp, "encoded.txt")
        encode_cases = []
        print(f"{write(cases, encode_cases)} cases, seed {SEED:#x}")
        env = dict(os.environ)
        # Windows programs under Wine see the Linux root as drive Z:.
        env["OV_CHAR_SUMMARY_CASES"] = "Z:" + cases.replace("/", "\\")
        env["OV_CHAR_SUMMARY_OUT"] = "Z:" + out.replace("/", "\\")
        code = subprocess.run(args.run + ["--gtest_filter=CharSummaryModel.*", "--gtest_brief=1"],
                              env=env).returncode
        if code:
            return code
        checked = 0
        with open(out) as f:
            for line in f:
                kind, index, data = line.split()
                values = read(bytes.fromhex(data))
                want = encode_cases[int(index)]
                if values is None or values[0] != want or values[1]:
                    print(f"record {index} written by the program reads {values}, not {want}")
                    return 1
                checked += 1
        if checked != len(encode_cases):
            print(f"{checked} records written by the program, {len(encode_cases)} expected")
            return 1
        print(f"{checked} records written by the program read back here")
    return 0


if __name__ == "__main__":
    sys.exit(main())
