#!/usr/bin/env python3
"""Direct3D 9 shader bytecode for vs_1_1, ps_1_1 and ps_1_4: an assembler, a disassembler and a
validator of the shader-model rules Wine's runtime does not enforce. Encoding follows the public
token-format documentation (version token, instruction tokens, destination and source parameter
tokens, dcl usage tokens, def literals, the end token).

  shasm.py FILE.vsh|FILE.psh [-o OUT.bin]      assemble (little-endian tokens)
  shasm.py --hex FILE                          assemble, print the tokens in hex
  shasm.py --dis FILE.bin                      disassemble
  shasm.py --validate FILE...                  assemble (or read .bin) and check the model's rules
  shasm.py --cpp SYMBOL FILE -o OUT.cpp        assemble and validate into a C++ token array
"""
import argparse
import os
import re
import struct
import sys

END = 0x0000FFFF
PHASE = 0x0000FFFD
COISSUE = 0x40000000

# Register types.
TEMP, INPUT, CONST, ADDR, RASTOUT, ATTROUT, TEXCRDOUT = 0, 1, 2, 3, 4, 5, 6
TEXTURE = ADDR  # pixel shaders: t registers share the address register's type

# name: (opcode, destination?, source count, texture instruction?)
OPS = {
    "nop": (0, False, 0, False), "mov": (1, True, 1, False), "add": (2, True, 2, False),
    "sub": (3, True, 2, False), "mad": (4, True, 3, False), "mul": (5, True, 2, False),
    "rcp": (6, True, 1, False), "rsq": (7, True, 1, False), "dp3": (8, True, 2, False),
    "dp4": (9, True, 2, False), "min": (10, True, 2, False), "max": (11, True, 2, False),
    "slt": (12, True, 2, False), "sge": (13, True, 2, False), "exp": (14, True, 1, False),
    "log": (15, True, 1, False), "lit": (16, True, 1, False), "dst": (17, True, 2, False),
    "lrp": (18, True, 3, False), "frc": (19, True, 1, False), "m4x4": (20, True, 2, False),
    "m4x3": (21, True, 2, False), "m3x4": (22, True, 2, False), "m3x3": (23, True, 2, False),
    "m3x2": (24, True, 2, False), "texcoord": (64, True, 0, True), "texkill": (65, True, 0, True),
    "tex": (66, True, 0, True), "texbem": (67, True, 1, True), "texbeml": (68, True, 1, True),
    "texreg2ar": (69, True, 1, True), "texreg2gb": (70, True, 1, True), "texm3x2pad": (71, True, 1, True),
    "texm3x2tex": (72, True, 1, True), "texm3x3pad": (73, True, 1, True), "texm3x3tex": (74, True, 1, True),
    "texm3x3spec": (76, True, 2, True), "texm3x3vspec": (77, True, 1, True), "expp": (78, True, 1, False),
    "logp": (79, True, 1, False), "cnd": (80, True, 3, False), "texdepth": (87, True, 0, True),
    "cmp": (88, True, 3, False), "bem": (89, True, 2, False),
}
# ps_1_4 spellings of the texture instructions.
OPS14 = {"texld": (66, True, 1, True), "texcrd": (64, True, 1, True)}
OPNAMES = {v[0]: k for k, v in OPS.items()}
DCL, DEF = 31, 81
USAGES = {"position": 0, "blendweight": 1, "blendindices": 2, "normal": 3, "psize": 4, "texcoord": 5,
          "tangent": 6, "binormal": 7, "positiont": 9, "color": 10, "fog": 11, "depth": 12}
USAGE_NAMES = {v: k for k, v in USAGES.items()}
SRCMODS = {"neg": 1, "bias": 2, "biasneg": 3, "bx2": 4, "bx2neg": 5, "comp": 6, "x2": 7, "x2neg": 8,
           "dz": 9, "dw": 10}
SHIFTS = {"x2": 1, "x4": 2, "x8": 3, "d2": 15, "d4": 14, "d8": 13}
SHIFT_NAMES = {v: k for k, v in SHIFTS.items()}
COMP = "xyzw"
RGBA = "rgba"
VS_OUT = {"opos": (RASTOUT, 0), "ofog": (RASTOUT, 1), "opts": (RASTOUT, 2)}


class AsmError(Exception):
    pass


def version_token(kind, major, minor):
    return (0xFFFE0000 if kind == "vs" else 0xFFFF0000) | (major << 8) | minor


def reg_bits(rtype, num):
    return 0x80000000 | ((rtype & 7) << 28) | ((rtype & 0x18) << 8) | (num & 0x7FF)


def parse_mask(text):
    if not text:
        return 0xF
    mask, last = 0, -1
    for ch in text:
        i = COMP.find(ch) if ch in COMP else RGBA.find(ch)
        if i < 0 or i <= last:
            raise AsmError(f"bad write mask .{text}")
        mask |= 1 << i
        last = i
    return mask


def parse_swizzle(text):
    if not text:
        return 0xE4
    idx = [COMP.find(ch) if ch in COMP else RGBA.find(ch) for ch in text]
    if any(i < 0 for i in idx) or len(idx) > 4:
        raise AsmError(f"bad swizzle .{text}")
    idx += [idx[-1]] * (4 - len(idx))
    return idx[0] | idx[1] << 2 | idx[2] << 4 | idx[3] << 6


def float_bits(text):
    return struct.unpack("<I", struct.pack("<f", float(text)))[0]


class Assembler:
    def __init__(self, text):
        self.lines = []
        for raw in text.splitlines():
            line = re.split(r"//|;", raw, maxsplit=1)[0].strip()
            if line:
                self.lines.append(line)
        if not self.lines:
            raise AsmError("empty shader")
        m = re.fullmatch(r"(vs|ps)[._](\d)[._](\d)", self.lines[0].lower())
        if not m:
            raise AsmError(f"bad version line {self.lines[0]!r}")
        self.kind, self.major, self.minor = m.group(1), int(m.group(2)), int(m.group(3))
        if (self.kind, self.major, self.minor) not in (("vs", 1, 1), ("ps", 1, 1), ("ps", 1, 4)):
            raise AsmError("only vs_1_1, ps_1_1 and ps_1_4")

    def register(self, text):
        """(type, number, relative?) of a register name."""
        low = text.lower()
        if self.kind == "vs" and low in VS_OUT:
            return VS_OUT[low] + (False,)
        m = re.fullmatch(r"c\[\s*a0\.x\s*(?:\+\s*(\d+))?\s*\]|c(\d+)\[\s*a0\.x\s*\]", low)
        if m:
            return CONST, int(m.group(1) or m.group(2) or 0), True
        m = re.fullmatch(r"(od|ot|r|v|c|a|t)(\d+)", low)
        if not m:
            raise AsmError(f"bad register {text!r}")
        prefix, num = m.group(1), int(m.group(2))
        types = {"r": TEMP, "v": INPUT, "c": CONST, "a": ADDR, "t": TEXTURE}
        if self.kind == "vs":
            types.update({"od": ATTROUT, "ot": TEXCRDOUT})
            types.pop("t")
        else:
            types.pop("a")
        if prefix not in types:
            raise AsmError(f"register {text!r} in a {self.kind} shader")
        return types[prefix], num, False

    def dest(self, text, shift, sat):
        m = re.fullmatch(r"(.+?)(?:\.([xyzwrgba]+))?", text.strip())
        rtype, num, rel = self.register(m.group(1))
        if rel:
            raise AsmError("relative destination")
        token = reg_bits(rtype, num) | parse_mask(m.group(2)) << 16 | shift << 24
        return token | (0x100000 if sat else 0)

    def source(self, text):
        s = text.strip()
        mod = 0
        neg = s.startswith("-")
        if neg:
            s = s[1:].strip()
        comp = re.fullmatch(r"1\s*-\s*(.+)", s)
        if comp:
            if neg:
                raise AsmError("negated complement")
            s, mod = comp.group(1).strip(), SRCMODS["comp"]
        m = re.fullmatch(r"(c\[[^\]]*\]|c\d+\[[^\]]*\]|[a-zA-Z]+\d*)((?:_[a-z0-9]+)*)(?:\.([xyzwrgba]+))?", s)
        if not m:
            raise AsmError(f"bad source {text!r}")
        rtype, num, rel = self.register(m.group(1))
        suffix = m.group(2)[1:] if m.group(2) else ""
        if suffix:
            if mod:
                raise AsmError("two source modifiers")
            if suffix not in ("bias", "bx2", "x2", "dz", "db", "dw", "da"):
                raise AsmError(f"bad source modifier _{suffix}")
            suffix = {"db": "dz", "da": "dw"}.get(suffix, suffix)
            mod = SRCMODS[suffix + "neg"] if neg and suffix in ("bias", "bx2", "x2") else SRCMODS[suffix]
            if neg and suffix in ("dz", "dw"):
                raise AsmError("negated _dz/_dw")
        elif neg:
            mod = SRCMODS["neg"]
        token = reg_bits(rtype, num) | parse_swizzle(m.group(3)) << 16 | mod << 24
        return token | (0x2000 if rel else 0)

    def assemble(self):
        dcls, defs, body = [], [], []
        for line in self.lines[1:]:
            coissue = line.startswith("+")
            if coissue:
                line = line[1:].strip()
            parts = line.split(None, 1)
            word = parts[0].lower()
            args = [a.strip() for a in split_args(parts[1])] if len(parts) > 1 else []
            if word.startswith("dcl_"):
                dcls.extend(self.dcl(word[4:], args))
                continue
            if word == "def":
                if len(args) != 5:
                    raise AsmError("def needs a register and four values")
                rtype, num, _ = self.register(args[0])
                if rtype != CONST:
                    raise AsmError("def of a non-constant register")
                defs += [DEF, reg_bits(CONST, num) | 0xF0000] + [float_bits(a) for a in args[1:]]
                continue
            if word == "phase":
                if (self.kind, self.minor) != ("ps", 4):
                    raise AsmError("phase outside ps_1_4")
                body.append(PHASE)
                continue
            name, *mods = word.split("_")
            table = dict(OPS)
            if self.kind == "ps" and self.minor == 4:
                table.update(OPS14)
                for old in ("tex", "texcoord"):
                    table.pop(old)
            if name not in table:
                raise AsmError(f"unknown instruction {word!r}")
            op, has_dest, nsrc, _ = table[name]
            shift, sat = 0, False
            for mod in mods:
                if mod == "sat":
                    sat = True
                elif mod in SHIFTS and not shift:
                    shift = SHIFTS[mod]
                else:
                    raise AsmError(f"bad instruction modifier _{mod}")
            if len(args) != int(has_dest) + nsrc:
                raise AsmError(f"{name} takes {int(has_dest) + nsrc} operands")
            body.append(op | (COISSUE if coissue else 0))
            if has_dest:
                body.append(self.dest(args[0], shift, sat))
            body += [self.source(a) for a in args[int(has_dest):]]
        # Declarations first, then literals, then the code.
        return [version_token(self.kind, self.major, self.minor)] + dcls + defs + body + [END]

    def dcl(self, usage_text, args):
        if self.kind != "vs":
            raise AsmError("dcl in a pixel shader")
        m = re.fullmatch(r"([a-z]+?)(\d*)", usage_text)
        if not m or m.group(1) not in USAGES or len(args) != 1:
            raise AsmError(f"bad declaration dcl_{usage_text}")
        index = int(m.group(2) or 0)
        rtype, num, _ = self.register(args[0].split(".")[0])
        if rtype != INPUT:
            raise AsmError("dcl of a non-input register")
        mask = parse_mask(args[0].split(".")[1] if "." in args[0] else "")
        return [DCL, 0x80000000 | USAGES[m.group(1)] | index << 16, reg_bits(INPUT, num) | mask << 16]


def split_args(text):
    out, depth, cur = [], 0, ""
    for ch in text:
        if ch == "[":
            depth += 1
        elif ch == "]":
            depth -= 1
        if ch == "," and depth == 0:
            out.append(cur)
            cur = ""
        else:
            cur += ch
    out.append(cur)
    return out


def assemble(text):
    return Assembler(text).assemble()


# --- Disassembler -----------------------------------------------------------------------------


def reg_name(kind, token):
    rtype = ((token >> 28) & 7) | ((token >> 8) & 0x18)
    num = token & 0x7FF
    if kind == "vs":
        if rtype == RASTOUT:
            return ["oPos", "oFog", "oPts"][num] if num < 3 else f"?rast{num}"
        names = {TEMP: "r", INPUT: "v", CONST: "c", ADDR: "a", ATTROUT: "oD", TEXCRDOUT: "oT"}
    else:
        names = {TEMP: "r", INPUT: "v", CONST: "c", TEXTURE: "t"}
    if rtype not in names:
        raise AsmError(f"register type {rtype}")
    if token & 0x2000:
        return f"c[a0.x + {num}]"
    return f"{names[rtype]}{num}"


def mask_text(token):
    mask = (token >> 16) & 0xF
    return "" if mask == 0xF else "." + "".join(COMP[i] for i in range(4) if mask >> i & 1)


def swizzle_text(token):
    sw = (token >> 16) & 0xFF
    if sw == 0xE4:
        return ""
    idx = [(sw >> (2 * i)) & 3 for i in range(4)]
    while len(idx) > 1 and idx[-1] == idx[-2]:
        idx.pop()
    if len(idx) == 1 or idx != [0, 1, 2, 3][:len(idx)]:
        return "." + "".join(COMP[i] for i in idx)
    return "." + "".join(COMP[i] for i in idx)


def source_text(kind, token):
    mod = (token >> 24) & 0xF
    base = reg_name(kind, token)
    sw = swizzle_text(token)
    forms = {0: "{r}{s}", 1: "-{r}{s}", 2: "{r}_bias{s}", 3: "-{r}_bias{s}", 4: "{r}_bx2{s}", 5: "-{r}_bx2{s}",
             6: "1 - {r}{s}", 7: "{r}_x2{s}", 8: "-{r}_x2{s}", 9: "{r}_dz{s}", 10: "{r}_dw{s}"}
    if mod not in forms:
        raise AsmError(f"source modifier {mod}")
    return forms[mod].format(r=base, s=sw)


def disassemble(tokens):
    """Text that assembles back to the same tokens."""
    if not tokens:
        raise AsmError("no tokens")
    ver = tokens[0]
    kind = "vs" if ver >> 16 == 0xFFFE else "ps" if ver >> 16 == 0xFFFF else None
    if kind is None:
        raise AsmError(f"bad version token {ver:08x}")
    minor = ver & 0xFF
    lines = [f"{kind}_{(ver >> 8) & 0xFF}_{minor}"]
    names = dict(OPNAMES)
    if kind == "ps" and minor == 4:
        names[66], names[64] = "texld", "texcrd"
    i = 1
    while i < len(tokens):
        tok = tokens[i]
        op = tok & 0xFFFF
        i += 1
        if tok == END:
            if i != len(tokens):
                raise AsmError("tokens after the end token")
            return "\n".join(lines) + "\n"
        if op == 0xFFFE:
            i += (tok >> 16) & 0x7FFF
            continue
        if tok == PHASE:
            lines.append("phase")
            continue
        if op == DCL:
            usage, dst = tokens[i], tokens[i + 1]
            i += 2
            index = (usage >> 16) & 0xF
            lines.append(f"dcl_{USAGE_NAMES[usage & 0x1F]}{index if index else ''} {reg_name(kind, dst)}{mask_text(dst)}")
            continue
        if op == DEF:
            vals = [struct.unpack("<f", struct.pack("<I", t))[0] for t in tokens[i + 1:i + 5]]
            lines.append(f"def {reg_name(kind, tokens[i])}, " + ", ".join(repr(v) for v in vals))
            i += 5
            continue
        if op not in names:
            raise AsmError(f"unknown opcode {op}")
        name = names[op]
        table = dict(OPS, **OPS14)
        _, has_dest, nsrc, _ = table[name]
        text = ("+" if tok & COISSUE else "") + name
        ops = []
        if has_dest:
            dst = tokens[i]
            i += 1
            shift = (dst >> 24) & 0xF
            if shift:
                text += "_" + SHIFT_NAMES[shift]
            if dst & 0x100000:
                text += "_sat"
            ops.append(reg_name(kind, dst) + mask_text(dst))
        for _ in range(nsrc):
            ops.append(source_text(kind, tokens[i]))
            i += 1
        lines.append(text + (" " + ", ".join(ops) if ops else ""))
    raise AsmError("no end token")


# --- Validator --------------------------------------------------------------------------------


def instructions(tokens):
    """(opcode, co-issued, destination token or None, source tokens) of each instruction."""
    ver = tokens[0]
    minor = ver & 0xFF
    kind = "vs" if ver >> 16 == 0xFFFE else "ps"
    table = dict(OPS)
    if kind == "ps" and minor == 4:
        table.update(OPS14)
    by_op = {}
    for name, v in table.items():
        by_op.setdefault(v[0], v)
    if kind == "ps" and minor == 4:
        by_op[66], by_op[64] = OPS14["texld"], OPS14["texcrd"]
    out, i = [], 1
    while i < len(tokens) and tokens[i] != END:
        tok = tokens[i]
        op = tok & 0xFFFF
        i += 1
        if op == 0xFFFE:
            i += (tok >> 16) & 0x7FFF
        elif tok == PHASE:
            out.append((PHASE, False, None, []))
        elif op == DCL:
            i += 2
        elif op == DEF:
            out.append((DEF, False, tokens[i], []))
            i += 5
        else:
            if op not in by_op:
                raise AsmError(f"unknown opcode {op}")
            _, has_dest, nsrc, _ = by_op[op]
            dst = tokens[i] if has_dest else None
            i += int(has_dest)
            out.append((op, bool(tok & COISSUE), dst, tokens[i:i + nsrc]))
            i += nsrc
    return kind, minor, out


def rtype_of(token):
    return ((token >> 28) & 7) | ((token >> 8) & 0x18), token & 0x7FF


def validate(tokens):
    """Faults against the shader model's rules, as a list of texts (empty when valid)."""
    kind, minor, instrs = instructions(tokens)
    faults = []
    if kind == "vs":
        for n, (op, _, dst, srcs) in enumerate(instrs):
            regs = [rtype_of(t) for t in ([dst] if dst is not None and op != DEF else []) + list(srcs)]
            for rtype, num in regs:
                if rtype == TEMP and num > 11:
                    faults.append(f"instruction {n}: r{num} beyond r11")
                if rtype == CONST and num > 95:
                    faults.append(f"instruction {n}: c{num} beyond c95")
            for rtype, what in ((CONST, "constant"), (INPUT, "input")):
                read = {(rtype_of(t)[1], bool(t & 0x2000)) for t in srcs if rtype_of(t)[0] == rtype}
                if len(read) > 1:
                    faults.append(f"instruction {n}: reads {len(read)} {what} registers")
        return faults
    limits = {1: {TEMP: 1, CONST: 7, TEXTURE: 3}, 4: {TEMP: 5, CONST: 7, TEXTURE: 5}}[minor]
    texture_ops = {v[0] for v in list(OPS.values()) + list(OPS14.values()) if v[3]}
    phases, tex, arith, seen_arith = 0, 0, 0, False
    for n, (op, coissue, dst, srcs) in enumerate(instrs):
        if op == PHASE:
            phases += 1
            if minor != 4 or phases > 1:
                faults.append(f"instruction {n}: phase")
            tex, arith, seen_arith = 0, 0, False
            continue
        for tok in ([dst] if dst is not None else []) + list(srcs):
            rtype, num = rtype_of(tok)
            if rtype in limits and num > limits[rtype]:
                faults.append(f"instruction {n}: register {rtype}:{num} beyond the model")
        if op == DEF:
            continue
        if op in texture_ops:
            tex += 1
            if seen_arith:
                faults.append(f"instruction {n}: texture instruction after arithmetic")
        elif not coissue:
            arith += 1
            seen_arith = True
    if minor == 1 and (tex > 4 or arith > 8):
        faults.append(f"{tex} texture and {arith} arithmetic instructions")
    if minor == 4 and (tex > 6 or arith > 8):
        faults.append(f"{tex} texture and {arith} arithmetic instructions in the last phase")
    return faults


def read_tokens(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) % 4:
        raise AsmError(f"{path}: not whole tokens")
    return list(struct.unpack(f"<{len(data) // 4}I", data))


def load(path):
    if path.endswith(".bin"):
        return read_tokens(path)
    with open(path) as f:
        return assemble(f.read())


def write_cpp(out, symbol, source, tokens):
    rows = [", ".join(f"0x{t:08X}" for t in tokens[i:i + 6]) for i in range(0, len(tokens), 6)]
    with open(out, "w", newline="\n") as f:
        f.write(f"// Made by tools/shasm.py from {os.path.basename(source)} at build time.\n")
        f.write("#include <cstdint>\n\n")
        f.write(f"extern const uint32_t {symbol}[];\nextern const uint32_t {symbol}Count;\n")
        f.write(f"const uint32_t {symbol}[] = {{\n    " + ",\n    ".join(rows) + ",\n};\n")
        f.write(f"const uint32_t {symbol}Count = {len(tokens)};\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("files", nargs="+")
    parser.add_argument("-o")
    parser.add_argument("--hex", action="store_true")
    parser.add_argument("--dis", action="store_true")
    parser.add_argument("--validate", action="store_true")
    parser.add_argument("--cpp", metavar="SYMBOL")
    args = parser.parse_args()
    bad = 0
    for path in args.files:
        try:
            tokens = load(path)
            if args.validate:
                faults = validate(tokens)
                for fault in faults:
                    print(f"{path}: {fault}")
                bad += bool(faults)
            elif args.cpp:
                faults = validate(tokens)
                if faults:
                    raise AsmError("; ".join(faults))
                write_cpp(args.o, args.cpp, path, tokens)
            elif args.dis:
                sys.stdout.write(disassemble(tokens))
            elif args.hex:
                print(" ".join(f"{t:08x}" for t in tokens))
            else:
                with open(args.o or path + ".bin", "wb") as f:
                    f.write(struct.pack(f"<{len(tokens)}I", *tokens))
        except (AsmError, OSError, ValueError, IndexError, KeyError) as err:
            print(f"{path}: {err}", file=sys.stderr)
            bad += 1
    if args.validate:
        print(f"validated {len(args.files)} shaders, {bad} with faults")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
