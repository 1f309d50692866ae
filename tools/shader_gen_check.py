#!/usr/bin/env python3
"""Checks the generated vertex shaders (Dx9ShaderGenerate, through the test program's writer):
the edge cases against listings written here from the generation rules, and 500 seeded random
descriptions through shasm.py's validator; every shader's disassembly is assembled again by
Wine's D3DAssemble (shader_oracle.exe), whose tokens must equal the generator's.

  shader_gen_check.py --run LAUNCHER TEST_EXE ORACLE_EXE [--dump FOLDER] [--device]

With --device (needs a display) Wine's Direct3D 9 device must accept each shader in
CreateVertexShader.
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import shasm  # noqa: E402
from check_util import check, exchange, summary, windows_path  # noqa: E402

SEED = 7921
RANDOM_CASES = 500
BONES = 14  # 53 + 3 x 14 stays inside vs_1_1's 96 constants

HEAD = "vs_1_1\ndcl_position v0\n"
# (flags, code, words, listing after the version and the declarations of v0, or None).
EDGES = [
    # No lights, fog 2, one set, word 0.
    (0x80, 0x102, [0], "dcl_texcoord v7\nm4x4 oPos, v0, c0\nmov oT0.xy, v7\n"),
    # Bits 8 and 9 with three directional lights: light 0 in oD0, lights 1 and 2 in oD1.
    (0x383, 0x112, [], "dcl_normal v2\ndcl_texcoord v7\ndef c14, 0.0, 1.0, 0.0, 0.0\nm4x4 oPos, v0, c0\n"
                       "mov r0, c14.x\nmov r1, c4\nm3x3 r2.xyz, v2, c5\ndp3 r2.w, r2, r2\nrsq r2.w, r2.w\n"
                       "mul r2.xyz, r2, r2.w\ndp3 r3.x, r2, -c8\nmax r3.x, r3.x, c14.x\nmad r0, r3.x, c9, r0\n"
                       "dp3 r3.x, r2, -c10\nmax r3.x, r3.x, c14.x\nmad r1, r3.x, c11, r1\n"
                       "dp3 r3.x, r2, -c12\nmax r3.x, r3.x, c14.x\nmad r1, r3.x, c13, r1\n"
                       "min r3, r1, c14.x\nadd oD0, r0, r3\nmov oD1.xyz, r1\nmov oD1.w, c14.y\n"),
    # Bit 9 alone with one directional light: oD1 is the ambient colour only.
    (0x281, 0x012, [], "dcl_normal v2\ndef c5, 1.0, 0.0, 0.0, 0.0\nm4x4 oPos, v0, c0\nmov r0, c4\n"
                       "mov oD1.xyz, r0\nmov oD1.w, c5.x\n"),
    # Exactly one light with both outputs: oD0 = A0 with its own alpha.
    (0x381, 0x012, [], "dcl_normal v2\ndef c10, 0.0, 1.0, 0.0, 0.0\nm4x4 oPos, v0, c0\nmov r0, c10.x\n"
                       "mov r1, c4\nm3x3 r2.xyz, v2, c5\ndp3 r2.w, r2, r2\nrsq r2.w, r2.w\nmul r2.xyz, r2, r2.w\n"
                       "dp3 r3.x, r2, -c8\nmax r3.x, r3.x, c10.x\nmad r0, r3.x, c9, r0\nmov oD0, r0\n"
                       "mov oD1.xyz, r1\nmov oD1.w, c10.y\n"),
    # A skinned vertex: the index register is free again once a0 holds it.
    (0x80, 0x106, [0], "dcl_blendindices v1\ndcl_texcoord v7\ndef c4, 765.01, 1.0, 0.0, 0.0\n"
                       "mul r0.x, v1.z, c4.x\nmov a0.x, r0.x\nm4x3 r0.xyz, v0, c[a0.x + 53]\nmov r0.w, c4.y\n"
                       "m4x4 oPos, r0, c0\nmov oT0.xy, v7\n"),
    # A word naming set 1 on a vertex with one set outputs zeros.
    (0x80, 0x102, [1], "dcl_texcoord v7\ndef c4, 0.0, 0.0, 0.0, 0.0\nm4x4 oPos, v0, c0\nmov oT0.xy, c4.x\n"),
    # Word 0x2028 (stage source -3): the view-space reflection of the eye vector, three components.
    (0x80, 0x112, [0x228 | 0x2000], "dcl_normal v2\ndcl_texcoord v7\ndef c7, 1.0, 0.0, 0.0, 0.0\n"
                                    "m4x4 oPos, v0, c0\nm4x3 r0.xyz, v0, c4\nmov r0.w, c7.x\n"
                                    "dp3 r1.w, r0, r0\nrsq r1.w, r1.w\nmul r1.xyz, -r0, r1.w\n"
                                    "m3x3 r2.xyz, v2, c4\ndp3 r2.w, r2, r2\nrsq r2.w, r2.w\nmul r2.xyz, r2, r2.w\n"
                                    "dp3 r3.x, -r1, r2\nadd r3.x, r3.x, r3.x\nmad r4.xyz, -r3.x, r2, -r1\n"
                                    "mov oT0.xyz, r4\n"),
    # Literals 1.0 and 0.0 together share one def register.
    (0x380, 0x102, [1], "dcl_texcoord v7\ndef c4, 1.0, 0.0, 0.0, 0.0\nm4x4 oPos, v0, c0\nmov oD0, c4.x\n"
                        "mov oD1, c4.x\nmov oT0.xy, c4.y\n"),
]


def random_case(rng):
    flags = rng.randrange(8) | rng.randrange(8) << 3 | rng.randrange(3) << 6 | rng.randrange(32) << 8
    code = rng.choice([0x2, 0x6]) | rng.randrange(5) << 8
    code |= rng.choice([0, 0x10, 0x40, 0x50, 0x40000, 0x10 | 0x10000 | 0x20000, 0x40040])
    words = []
    for _ in range(rng.randrange(8)):
        kind = rng.randrange(10)
        if kind == 0:
            words.append(0xFFFFFFFF)
        elif kind < 4:
            words.append(rng.randrange(8) | rng.choice([0, 0x100, 0x200, 0x8000, 0x10000]))
        elif kind == 4:
            words.append(13)
        else:
            word = rng.randrange(8, 13) | rng.randrange(4) << 4
            word |= rng.choice([0, 0x100, 0x200]) | rng.choice([0, 0x2000]) | rng.choice([0, 0, 0x8000, 0x10000])
            words.append(word)
    return flags, code, words


def canonical(tokens):
    """The generator puts its def instructions before the declarations; assemblers after them."""
    defs, rest, i = [], [tokens[0]], 1
    while i < len(tokens) and tokens[i] == 81:
        defs += tokens[i:i + 6]
        i += 6
    body = tokens[i:]
    j = 0
    while j < len(body) and body[j] == 31:
        j += 3
    return rest + body[:j] + defs + body[j:]


def normal_listing(text):
    return [line.replace(".0,", ",").replace(".0\n", "\n") for line in text.strip().splitlines()]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--run", nargs=3, metavar=("LAUNCHER", "TEST_EXE", "ORACLE_EXE"), required=True)
    parser.add_argument("--dump")
    parser.add_argument("--device", action="store_true")
    args = parser.parse_args()
    launcher, exe, oracle = args.run
    rng = random.Random(SEED)
    print(f"seed {SEED}")
    cases = [(f, c, w) for f, c, w, _ in EDGES] + [random_case(rng) for _ in range(RANDOM_CASES)]
    lines = [" ".join(f"{v:x}" for v in [f, c, BONES, len(w)] + w) for f, c, w in cases]
    out = exchange(launcher, exe, "Dx9ShaderGenForPython.DISABLED_Write", "OV_SHADER_GEN_DIR", "gen", lines)
    if out is None or not check(len(out) == len(cases), f"{len(out or [])} answers for {len(cases)} cases"):
        return summary("shader generation")
    shaders = []
    for n, ((flags, code, words), line) in enumerate(zip(cases, out)):
        fields = line.split()
        nbind = int(fields[1], 16)
        tokens = [int(t, 16) for t in fields[2 + nbind:]]
        name = f"case {n} flags {flags:x} code {code:x} words {[hex(w) for w in words]}"
        if fields[0] != "ok":
            check(n >= len(EDGES), f"{name}: generation failed")
            continue
        faults = shasm.validate(tokens)
        check(not faults, f"{name}: {faults}")
        text = shasm.disassemble(tokens)
        shaders.append((name, tokens, text))
        if n < len(EDGES) and EDGES[n][3] is not None:
            expected = HEAD + EDGES[n][3]
            want = normal_listing(shasm.disassemble(shasm.assemble(expected)))
            got = normal_listing(shasm.disassemble(canonical(tokens)))
            check(got == want, f"{name}: listing\n" + "\n".join(got) + "\nexpected\n" + "\n".join(want))
    check(len(shaders) > RANDOM_CASES * 0.9, f"only {len(shaders)} of {len(cases)} generated")
    if args.dump:
        os.makedirs(args.dump, exist_ok=True)
        for n, (_, tokens, _) in enumerate(shaders):
            with open(os.path.join(args.dump, f"gen{n:03d}.bin"), "wb") as f:
                f.write(b"".join(t.to_bytes(4, "little") for t in tokens))
    if args.device:
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "tokens.txt")
            with open(path, "w") as f:
                f.write("".join(" ".join(f"{t:08x}" for t in tokens) + "\n" for _, tokens, _ in shaders))
            result = subprocess.run(launcher.split() + [oracle, "--create", windows_path(path)], capture_output=True,
                                    text=True, timeout=600)
        answers = [line for line in result.stdout.splitlines() if line.strip()]
        check(len(answers) == len(shaders), f"the device answered {len(answers)} of {len(shaders)} ({result.stderr})")
        for (name, _, _), answer in zip(shaders, answers):
            check(answer == "OK", f"{name}: the device refused it: {answer}")
        return summary("shader generation on the device")
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "gen.txt")
        with open(path, "w", newline="\n") as f:
            f.write("----\n".join(text for _, _, text in shaders))
        result = subprocess.run(launcher.split() + [oracle, windows_path(path)], capture_output=True, text=True,
                                timeout=600)
    answers = [line for line in result.stdout.splitlines() if line.strip()]
    check(len(answers) == len(shaders), f"oracle answered {len(answers)} of {len(shaders)}")
    for (name, tokens, _), answer in zip(shaders, answers):
        if not check(not answer.startswith("ERR"), f"{name}: Wine refused the disassembly: {answer}"):
            continue
        theirs = [int(t, 16) for t in answer.split()]
        check(theirs == canonical(tokens), f"{name}: Wine's tokens differ")
    return summary("shader generation")


if __name__ == "__main__":
    sys.exit(main())
