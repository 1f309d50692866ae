#!/usr/bin/env python3
"""Checks tools/shasm.py against Wine's own shader assembler: every checked-in shader and a table
of one-instruction forms covering each encoding shasm.py emits are assembled by both (Wine's through
tests' shader_oracle.exe) and the tokens compared, comments aside; each form also goes round the
disassembler, and the validator must reject the forms that break the shader model's rules.
With --writer TEST_EXE, the program's run-time token writer (Dx9ShaderToken.h, through the test
program) writes every vertex-shader form the generator can produce, and its tokens must equal
Wine's too; and the generator's shaders of the edge cases, read back by Wine's D3DDisassemble,
must equal the listings written for them in shader_gen_check.py, both in one spelling.

  shasm_check.py --run LAUNCHER ORACLE_EXE [--writer TEST_EXE] [SHADER...]
"""
import argparse
import os
import re
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import shasm  # noqa: E402
from check_util import check, exchange, summary, windows_path  # noqa: E402
from shader_gen_check import BONES, EDGES, HEAD  # noqa: E402

VS = "vs_1_1\ndcl_position v0\ndcl_normal v2\ndcl_texcoord0 v7\ndcl_color v5\ndcl_blendindices v1\n"
# The vertex-shader forms the run-time generator produces: its operations, register kinds,
# masks, replicated and negated sources, relative bone rows, literals and declarations.
GEN_FORMS = [
    "mov r0, v0", "mov oPos, v0", "mov oD0, v5", "mov oD1.xyz, r1", "mov oT0.xy, v7", "mov oT7, r2",
    "mov r0.w, c0.x", "mov r11, r0", "mov a0.x, r0.x", "mov r0, -r1.w", "mov r0.yz, r1.z",
    "add r0, v0, c1", "add r0.xyz, c4, -r1", "add r0.zw, r1, -r2.xyzw", "mad r0, v0, c0.x, c0.y",
    "mad r0.xyz, v2, c1.x, -c1.y", "mul r0.x, v1.z, c2.x", "rcp r0.w, r0.w", "rsq r1.w, r1.w",
    "dp3 r0.x, r1, r2", "dp3 r0.x, r1, -c15", "dp4 r0.z, v0, c6", "min r0, r1, c0.y", "max r0.x, r0.x, c0.y",
    "max oFog, r0.y, r0.w", "slt r0.x, r1.w, c30.w", "m4x4 oPos, v0, c0", "m4x3 r0.xyz, v0, c4",
    "m3x3 r1.xyz, v2, c4", "m4x3 r0.xyz, v0, c[a0.x + 53]", "m3x3 r0.xyz, v2, c[a0.x + 53]",
    "mul r0, r1.x, c[a0.x + 54]", "def c10, 1.0, 0.0, 0.5, -1.0", "def c95, 765.01, 2.0, 0.25, 3.5",
    "dcl_tangent v3", "dcl_binormal v4", "dcl_texcoord1 v8",
]
VS_FORMS = GEN_FORMS + [
    "mov oFog, r0.x", "mov oPts, r0.x", "sub r0, r1, r2", "sge r0, r1, r2", "exp r0, r1.x", "log r0, r1.y",
    "lit r0, r1", "dst r0, r1, r2", "frc r0, r1", "expp r0, r1.z", "logp r0.x, r1.w", "m3x4 r0, v2, c4",
    "m3x2 r0.xy, v2, c4", "mov r0, c[a0.x]", "mov r0, r1.yzwx", "mov r0, r1.wzyx", "mov r0, r1.xxyy",
    "mov r0.xw, r1", "mov r0.xyw, r1", "nop",
]
PS11_FORMS = [
    "tex t0", "tex t3", "texcoord t1", "texkill t0", "mov r0, v0", "mov r0, t0", "mov r1, c7",
    "add r0, t0, v0", "mul r0, t0, c0", "mad r0, t0, v0, c1", "lrp r0, c0, t0, v0", "dp3 r0, t0_bx2, v0_bx2",
    "dp3_sat r0, t0_bx2, v1_bx2", "mul_x2 r0, t0, v0", "mul_x4 r0, t0, v0", "mul_d2 r0, t0, v0",
    "add_sat r0, r0, c2", "mov r0, 1 - t0", "mov r0, -t0", "mov r0, t0_bias", "mov r0, -t0_bias",
    "mov r0, -t0_bx2", "sub r0, t0, v0", "cnd r0, r0.a, t0, v0", "mov r0.rgb, t0", "mov r0.a, t0.b",
    "mov r0.rgb, t0\n+mov r0.a, v0", "mul r0.rgb, t0, v0\n+add r0.a, t0, v0", "dp4 r0, t0, v0",
    "mov r0.a, t0.a", "def c0, 1.0, 0.5, 0.0, 1.0",
    "tex t0\ntexbem t1, t0", "tex t0\ntexbeml t1, t0", "tex t0\ntexreg2ar t1, t0", "tex t0\ntexreg2gb t1, t0",
    "texcoord t0\ntexm3x2pad t1, t0\ntexm3x2tex t2, t0",
    "tex t0\ntexm3x3pad t1, t0_bx2\ntexm3x3pad t2, t0_bx2\ntexm3x3tex t3, t0_bx2",
    "tex t0\ntexm3x3pad t1, t0_bx2\ntexm3x3pad t2, t0_bx2\ntexm3x3vspec t3, t0_bx2",
    "tex t0\ntexm3x3pad t1, t0_bx2\ntexm3x3pad t2, t0_bx2\ntexm3x3spec t3, t0_bx2, c0",
]
PS14_FORMS = [
    "texld r0, t0", "texld r5, t5", "texld r1, t0_dz", "texld r1, t0.xyw", "texcrd r0.xyz, t1",
    "texcrd r0, t1_dw.xyw", "texkill t0", "texkill r0", "texdepth r5", "mov r0, c7", "mov r0, v0",
    "add_x2 r0, r1, r2_bx2", "mul_x8 r0, r1, c0", "mul_d8 r0, r1, c0", "mad_d4 r0, r1, c0, v1",
    "mov r0, r1_x2", "mov r0, -r1_x2", "cmp r0, r1, r2, r3", "cnd r0, r1, r2, r3", "lrp r0, r1, r2, r3",
    "dp3 r0, r1_bx2, r2", "dp4 r0, r1, r2", "bem r0.rg, r1, r2", "mov r0, r1.r", "mov r0, r1.g",
    "mov r0, r1.b", "mov r0, r1.a", "mov r0.rgb, r1\n+mov r0.a, r2", "def c0, 0.25, 0.5, 0.75, 1.0",
    "texld r0, t0\nphase\ntexld r1, r0\nmov r0, r1",
]
# Forms Wine takes that the shader model forbids: the validator must report each.
INVALID = [
    VS + "add r0, c0, c1", VS + "mad r0, v0, v2, c0", VS + "mov r12, v0",
    VS + "mul r0, c[a0.x + 1], c2",
    "ps_1_1\nmov r2, v0", "ps_1_1\nmov r0, c8", "ps_1_1\ntex t4",
    "ps_1_1\ntex t0\ntex t1\ntex t2\ntex t3\ntexcoord t0\nmov r0, t0",
    "ps_1_1\n" + "\n".join(["add r0, r0, v0"] * 9),
    "ps_1_1\nmov r0, v0\ntex t0",
    "ps_1_4\ntexld r6, t0", "ps_1_4\ntexld r0, t0\nphase\ntexld r1, r0\nphase\nmov r0, r1",
]


def cases(shaders):
    out = [(f"vs {f!r}", VS + f + "\n") for f in VS_FORMS]
    out += [(f"ps_1_1 {f!r}", "ps_1_1\n" + f + "\n") for f in PS11_FORMS]
    out += [(f"ps_1_4 {f!r}", "ps_1_4\n" + f + "\n") for f in PS14_FORMS]
    for path in shaders:
        with open(path) as f:
            out.append((os.path.basename(path), f.read()))
    return out


def strip_comments(tokens):
    out, i = [], 0
    while i < len(tokens):
        if i > 0 and tokens[i] & 0xFFFF == 0xFFFE:
            i += 1 + ((tokens[i] >> 16) & 0x7FFF)
            continue
        out.append(tokens[i])
        i += 1
    return out


def check_writer(launcher, exe, wine):
    """The run-time writer's tokens of each generator form against Wine's of the same text."""
    out = exchange(launcher, exe, "Dx9ShaderTokenForPython.DISABLED_Write", "OV_SHADER_TOKEN_DIR", "forms", GEN_FORMS)
    if out is None or not check(len(out) == len(GEN_FORMS), f"the writer answered {len(out or [])} forms"):
        return
    for form, line in zip(GEN_FORMS, out):
        theirs = wine.get(VS + form + "\n")
        if not check(theirs is not None and line != "missing", f"writer {form!r}: {line}, Wine's {theirs}"):
            continue
        ours = [int(t, 16) for t in line.split()]
        check(ours == theirs, f"writer {form!r}: ours {' '.join(f'{t:08x}' for t in ours)} "
                              f"Wine's {' '.join(f'{t:08x}' for t in theirs)}")


# The disassembler's usage names where they differ from the assembler's.
DCL_NAMES = {"dcl_texture": "dcl_texcoord", "dcl_blend": "dcl_blendindices", "dcl_weight": "dcl_blendweight"}


def spelling(text):
    """One spelling of a listing: comments, full masks and swizzles dropped, replicated swizzles
    shortened, declarations without usage index 0 and by the assembler's usage names, def values
    as single-precision numbers, spaces collapsed, vs_1_1's only relative register a0.x named so,
    and the declarations and def instructions (which the generator places first) before the
    instructions."""
    heads, defs, body = [], [], []
    for line in text.splitlines():
        line = re.sub(r"\s+", " ", line.split("//")[0]).strip().replace(" = ", ", ")
        if not line:
            continue
        op, _, rest = line.partition(" ")
        args = [a.strip() for a in rest.split(",")] if rest else []
        if op == "def":
            values = [f"{struct.unpack('<f', struct.pack('<f', float(v)))[0]:.6g}" for v in args[1:]]
            defs.append(" ".join(["def", args[0]] + values))
            continue
        op = re.sub(r"^(dcl_[a-z]+)0$", r"\1", op)
        op = DCL_NAMES.get(op, op)
        args = [re.sub(r"\.([xyzw])\1\1\1$", r".\1", re.sub(r"\.xyzw$", "", a)).replace(" ", "").replace("[a0.xyzw", "[a0.x")
                for a in args]
        (heads if op.startswith(("vs_", "dcl_")) else body).append(" ".join([op] + args))
    return heads + defs + body


def check_disassembly(launcher, exe, oracle):
    """The generator's edge-case shaders through Wine's disassembler against their listings."""
    lines = [" ".join(f"{v:x}" for v in [f, c, BONES, len(w)] + w) for f, c, w, _ in EDGES]
    out = exchange(launcher, exe, "Dx9ShaderGenForPython.DISABLED_Write", "OV_SHADER_GEN_DIR", "gen", lines)
    if out is None or not check(len(out) == len(EDGES), f"{len(out or [])} answers for {len(EDGES)} edge cases"):
        return
    shaders = []
    for line in out:
        fields = line.split()
        shaders.append([int(t, 16) for t in fields[2 + int(fields[1], 16):]] if fields[0] == "ok" else [])
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "edges.txt")
        with open(path, "w", newline="\n") as f:
            f.write("".join(" ".join(f"{t:08x}" for t in tokens) + "\n" for tokens in shaders))
        result = subprocess.run(launcher.split() + [oracle, "--disassemble", windows_path(path)],
                                capture_output=True, text=True, timeout=240)
    listings = result.stdout.split("----\n")[:-1]
    if not check(len(listings) == len(EDGES), f"Wine disassembled {len(listings)} of {len(EDGES)} ({result.stderr})"):
        return
    for (flags, code, words, listing), theirs in zip(EDGES, listings):
        name = f"edge flags {flags:x} code {code:x} words {[hex(w) for w in words]}"
        got, want = spelling(theirs), spelling(HEAD + listing)
        check(got == want, f"{name}: Wine's disassembly\n" + "\n".join(got) + "\nexpected\n" + "\n".join(want))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--run", nargs=2, metavar=("LAUNCHER", "ORACLE"), required=True)
    parser.add_argument("--writer", metavar="TEST_EXE")
    parser.add_argument("shaders", nargs="*")
    args = parser.parse_args()
    table = cases(args.shaders)
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "forms.txt")
        with open(path, "w", newline="\n") as f:
            f.write("----\n".join(text for _, text in table))
        launcher = args.run[0].split()
        out = subprocess.run(launcher + [args.run[1], windows_path(path)], capture_output=True, text=True,
                             timeout=240)
    lines = [line for line in out.stdout.splitlines() if line.strip()]
    check(len(lines) == len(table), f"oracle answered {len(lines)} of {len(table)} texts ({out.stderr.strip()})")
    wine = {}  # Wine's tokens by text
    for (name, text), line in zip(table, lines):
        ours = shasm.assemble(text)
        if line.startswith("ERR"):
            check(False, f"{name}: Wine refused it: {line}")
            continue
        theirs = wine[text] = strip_comments([int(t, 16) for t in line.split()])
        check(ours == theirs, f"{name}: ours {' '.join(f'{t:08x}' for t in ours)} "
                              f"Wine's {' '.join(f'{t:08x}' for t in theirs)}")
        check(shasm.assemble(shasm.disassemble(ours)) == ours, f"{name}: disassembly does not assemble back")
        check(not shasm.validate(ours), f"{name}: validator faults {shasm.validate(ours)}")
    for text in INVALID:
        check(bool(shasm.validate(shasm.assemble(text))), f"validator passes {text!r}")
    if args.writer:
        check_writer(args.run[0], args.writer, wine)
        check_disassembly(args.run[0], args.writer, args.run[1])
    return summary("shasm")


if __name__ == "__main__":
    sys.exit(main())
