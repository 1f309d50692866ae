#!/usr/bin/env python3
"""Sound scripts against the program: random byte code run by the program's interpreter (its
development trace) and by the reference interpreter of tools/content/formats/sndscript.py, damaged
script files played through the sound cache, and a generated script played end to end.

  sndscript_check.py --run LAUNCHER... PROGRAM   writes the files and runs SndScriptFiles.* of
                                                 test_Engine_Sound over them, then compares the
                                                 traces (one FNV-1a digest per program)
"""
import argparse
import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "content"))

from check_util import windows_path  # noqa: E402
from rng import Rng  # noqa: E402
from formats import chunks  # noqa: E402
from formats import sndscript as S  # noqa: E402
import sounds  # noqa: E402

SEED = 0x5C4109
PROGRAMS = 20000
MUTANTS = 5000
MAX_RUNS = 4
END_TO_END_KEY = 0x7E57
IMMEDIATES = [0, 1, -1, 2, 3, 4, 5, 31, 32, 33, 100, 150, -150, 200, 500, 1000, -10000, -10001, 20, 300000,
              300001, 0x7FFFFFFF, -0x80000000, 3500, 3501, S.VAR_MUSIC_STATE, S.VAR_MUSIC_STATE2]
FLAGS = [0, 0x80000000, 0x2000, 0x10000, 0x8000, 0xFFFFFFFF, 0x1C10]


def category_keys():
    return [sounds.name_key(name) for name, _ in sounds.CATEGORIES] + [0, 0x12345678]


def random_strings(r):
    strings = []
    for _ in range(r.below(6)):
        size = r.choice([0, 1, 5, 12, 300]) if r.chance(1, 8) else r.between(1, 10)
        strings.append("".join(chr(r.between(0x61, 0x7A)) for _ in range(size)))
    return strings


def random_code(r, keys):
    """Mostly instructions with telling operands; some raw bytes; jumps anywhere near the code."""
    count = r.between(1, 40)
    size_guess = count * 3
    code = bytearray()
    for _ in range(count):
        roll = r.below(100)
        if roll < 3:
            code.append(r.below(256))
            continue
        if roll < 40:
            value = r.choice(IMMEDIATES + keys) if r.chance(2, 3) else r.below(1 << 32)
            code += bytes([2]) + struct.pack("<I", value & S.MASK)
            continue
        op = r.below(48)
        if op == 9 and r.chance(3, 4):
            op = 7   # unconditional jumps back make loops: keep most of them conditional
        code.append(op)
        if op in (0, 1):
            code.append(r.below(40))
        elif op == 2:
            code += struct.pack("<I", r.below(1 << 32))
        elif op in (7, 8, 9):
            target = r.below(size_guess + 8) if r.chance(1, 4) else min(len(code) + r.below(12), 0xFFFF)
            code += struct.pack("<H", target)
    if r.chance(1, 20):
        code = code[:len(code) - r.below(3)]   # an operand cut by the end
    return bytes(code)


def programs(r, keys):
    out = []
    for _ in range(PROGRAMS):
        table = b"".join(S.wide(s) for s in random_strings(r))
        if r.chance(1, 10):
            table += bytes([r.below(256)])   # an odd last byte
        parts = [] if r.chance(1, 10) else [(S.CHUNK_STRINGS, table)]
        if not r.chance(1, 50):
            parts.append((S.CHUNK_CODE, random_code(r, keys)))
        out.append((r.choice(FLAGS), chunks.container(S.SCRIPT_TYPE, parts)))
    return out


def mutant(r, good):
    """Odd, short and overlong chunk sizes, missing chunks, huge string tables, flipped bytes."""
    _, found = chunks.read(good)
    parts = list(found.items())
    kind = r.below(6)
    if kind == 0 and parts:
        parts.pop(r.below(len(parts)))
    elif kind == 1:
        parts.append((1, b"ab" * (r.between(20000, 200000) if r.chance(1, 20) else r.between(1, 2000))))
    data = bytearray(chunks.container(8, parts))
    if kind == 2 and len(data) > 9:
        at = 5 + 4
        struct.pack_into("<I", data, at, r.choice([0, 1, 3, len(data), 0xFFFFFFFF, r.below(64)]))
    elif kind == 3:
        data = data[:r.below(len(data) + 1)]
    elif kind == 4:
        for _ in range(r.between(1, 8)):
            if len(data) > 5:
                data[r.between(5, len(data) - 1)] = r.below(256)
    return bytes(data)


END_TO_END = """
    push "one.wav"
    play
    push "two.wav"
    play
    waitsounds
    push 5
    push 0x7E57
    setvar
    end
"""


def write_files(tmp, r, keys, cases):
    with open(os.path.join(tmp, "categories.ini"), "wb") as f:
        f.write(sounds.profile_text(sounds.CATEGORIES))
    with open(os.path.join(tmp, "keys.txt"), "w") as f:
        f.write("".join(f"{k:x}\n" for k in keys))
    with open(os.path.join(tmp, "programs.bin"), "wb") as f:
        f.write(struct.pack("<II", len(cases), SEED))
        for flags, data in cases:
            f.write(struct.pack("<III", flags, MAX_RUNS, len(data)) + data)
    os.makedirs(os.path.join(tmp, "mutants"))
    for i in range(MUTANTS):
        good = S.script_file(*S.assemble(END_TO_END)) if i % 2 else cases[i][1]
        with open(os.path.join(tmp, "mutants", f"m{i:04d}.snd"), "wb") as f:
            f.write(mutant(r, good))
    with open(os.path.join(tmp, "e2e.snd"), "wb") as f:
        f.write(S.script_file(*S.assemble(END_TO_END)))


def reference(cases, categories):
    random = S.MinStd(SEED)
    variables = {}
    traces = []
    for flags, data in cases:
        m = S.Machine(data, flags, random, categories, variables)
        for _ in range(MAX_RUNS):
            if not m.run():
                break
        traces.append(m.trace)
    return traces


def read_categories(path):
    table = {}
    with open(path) as f:
        for line in f:
            key, sound_type, mode = line.split()
            table[None if key == "default" else int(key, 16)] = (int(sound_type, 16), int(mode))
    return table


def run(command, tmp, dump=None):
    env = dict(os.environ, OV_SND_SCRIPT_FILES=windows_path(tmp))
    test = "SndScriptFiles.*"
    if dump is not None:
        env["OV_SND_SCRIPT_DUMP"] = str(dump)
        test = "SndScriptFiles.TracesMatchTheReference"
    return subprocess.run(command + [f"--gtest_filter={test}", "--gtest_brief=1"], env=env).returncode


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--run", nargs="+", required=True, metavar="COMMAND")
    args = parser.parse_args()
    print(f"seed {SEED:#x}")
    r = Rng("sndscript", SEED)
    keys = category_keys()
    cases = programs(r, keys)
    with tempfile.TemporaryDirectory() as tmp:
        write_files(tmp, r, keys, cases)
        if run(args.run, tmp):
            return 1
        categories = read_categories(os.path.join(tmp, "categories.txt"))
        with open(os.path.join(tmp, "digests.txt")) as f:
            digests = [int(line, 16) for line in f]
        traces = reference(cases, categories)
        for i, trace in enumerate(traces):
            if i >= len(digests) or S.digest(trace) != digests[i]:
                print(f"program {i} differs (flags {cases[i][0]:#x}, file {cases[i][1].hex()})")
                print("reference trace:")
                for record in trace:
                    print(" ", " ".join(f"{w:x}" for w in record))
                run(args.run, tmp, dump=i)
                with open(os.path.join(tmp, "dump.txt")) as f:
                    print("program trace:\n" + f.read())
                return 1
        print(f"{len(traces)} programs: traces equal")
    return 0


if __name__ == "__main__":
    sys.exit(main())
