#!/usr/bin/env python3
"""Folding constants of the carry-less-multiply CRC-32 paths, and a model of those paths.

Polynomials are Python ints, bit d the coefficient of x^d. In the reflected byte order the
first bit of a 128-bit block is its highest coefficient, so a block loaded little-endian keeps
x^(127-p) in bit p: its low quadword H holds x^127..x^64, its high quadword L x^63..x^0.
Folding a block forward by n bits is H*x^(n+64) + L*x^n mod P. A constant C stored reflected in
the top half of a quadword (x^d in bit 63-d) multiplies a reflected quadword into a product whose
bit s holds x^(126-s) of H*C; read as a block that is H*C*x, hence C = x^(n+63) mod P for H and
x^(n-1) mod P for L. The folded block is congruent to the data it replaces, so the program ends
with the ordinary table CRC over it from a zero register.

The 128-bit path keeps four registers of one block, the wide path four registers of four blocks
(each block of a 512-bit register folds on its own, by 2048 bits per round); the wide path folds
its last register's blocks into one by 384, 256 and 128 bits and goes on like the 128-bit path.

Run it to print the constants and check the model against zlib.crc32; with --check FILE it also
checks that the program's source holds these constants, and with --objdump and --objects that
the compiled wide path never moves a 256- or 512-bit register to or from the stack.
"""
import argparse
import random
import re
import subprocess
import sys

import zlib

from check_util import check, failures

P = (1 << 32) | 0x04C11DB7  # the unreflected polynomial of 0xEDB88320
DISTANCES = (2048, 512, 384, 256, 128)  # the FOLD_<n>_LOW/HIGH constants of the source


def xpow_mod(n):
    r = 1
    for _ in range(n):
        r <<= 1
        if r >> 32:
            r ^= P
    return r


def reflect(v, bits):
    return int(f"{v:0{bits}b}"[::-1], 2)


def stored(c):
    """The constant as its quadword operand: reflected into the top half."""
    return reflect(c, 32) << 32


def constants(n):
    """(operand for the low quadword, operand for the high quadword) folding n bits forward."""
    return stored(xpow_mod(n + 63)), stored(xpow_mod(n - 1))


def clmul(a, b):
    r = 0
    while b:
        if b & 1:
            r ^= a
        a <<= 1
        b >>= 1
    return r


def fold(block, k):
    lo, hi = block & (2**64 - 1), block >> 64
    return clmul(lo, k[0]) ^ clmul(hi, k[1])


def load(data, at):
    return int.from_bytes(data[at:at + 16], "little")


def model(previous, data, blocks):
    """The program's path with registers of `blocks` 16-byte blocks (1 or 4), for data of at
    least four registers: four registers per round, then single registers, then single blocks."""
    size = 16 * blocks

    def read(at):
        return [load(data, at + 16 * i) for i in range(blocks)]

    def fold_into(x, n, y):
        k = constants(n)
        return [fold(a, k) ^ b for a, b in zip(x, y)]

    x = [read(size * i) for i in range(4)]
    x[0][0] ^= previous ^ 0xFFFFFFFF
    at = 4 * size
    while len(data) - at >= 4 * size:
        x = [fold_into(x[i], 4 * 8 * size, read(at + size * i)) for i in range(4)]
        at += 4 * size
    r = x[0]
    for i in range(1, 4):
        r = fold_into(r, 8 * size, x[i])
    while len(data) - at >= size:
        r = fold_into(r, 8 * size, read(at))
        at += size
    block = r[-1]
    for i, earlier in enumerate(r[:-1]):
        block ^= fold(earlier, constants(128 * (blocks - 1 - i)))
    while len(data) - at >= 16:
        block = fold(block, constants(128)) ^ load(data, at)
        at += 16
    # Register 0 is the complement of a previous CRC of 0xFFFFFFFF.
    c = zlib.crc32(block.to_bytes(16, "little"), 0xFFFFFFFF)
    return zlib.crc32(data[at:], c)


def check_source(path):
    source = open(path, encoding="utf-8").read()
    for n in DISTANCES:
        for name, value in zip(("LOW", "HIGH"), constants(n)):
            found = re.search(rf"FOLD_{n}_{name}\s*=\s*(0x[0-9A-Fa-f]+)", source)
            check(found and int(found.group(1), 16) == value, f"FOLD_{n}_{name} differs in {path}")


def check_no_wide_spills(objdump, objects):
    """The x86_64 Windows compiler assumes a 16-byte aligned stack and does not realign it for
    wider registers, so an aligned spill of one faults: the wide path must keep them in registers."""
    crc = [o for o in objects if o.endswith("Crc.cpp.obj") or o.endswith("Crc.cpp.o")]
    if not check(len(crc) == 1, f"one CRC object among {objects}"):
        return
    listing = subprocess.run([objdump, "-d", "--no-show-raw-insn", crc[0]], check=True,
                             capture_output=True, text=True).stdout
    wide = [line for line in listing.splitlines() if re.search(r"%[yz]mm\d", line)]
    if "file format pe-i386" in listing:
        check(not wide, "the 32-bit build has no wide path")
    else:
        check(any(re.search(r"vpclmul\w*qdq .*%zmm", line) for line in wide), "the object holds the wide path")
    for line in wide:
        check(not re.search(r"\(%[re]?(sp|bp)\b", line), f"wide register on the stack: {line.strip()}")
    if not failures:
        print(f"{len(wide)} wide-register instructions, none on the stack")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--check", help="source file whose FOLD_<n>_LOW/HIGH constants must match")
    parser.add_argument("--objdump", help="objdump of the target, for --objects")
    parser.add_argument("--objects", nargs="*", default=[], help="objects of the library holding Crc.cpp")
    args = parser.parse_args()
    for n in DISTANCES:
        lo, hi = constants(n)
        print(f"fold {n} bits: low 0x{lo:016X} high 0x{hi:016X}")
    if args.check:
        check_source(args.check)
    if args.objdump:
        check_no_wide_spills(args.objdump, args.objects)
    rng = random.Random(1)
    for blocks, shortest in ((1, 64), (4, 256)):
        lengths = list(range(shortest, shortest + 400)) + [rng.randrange(shortest, 5000) for _ in range(100)]
        for length in lengths:
            data = bytes(rng.randrange(256) for _ in range(length))
            previous = rng.randrange(2**32)
            check(model(previous, data, blocks) == zlib.crc32(data, previous), f"{blocks} blocks, length {length}")
    if failures:
        sys.exit(1)
    print("models match zlib.crc32")


if __name__ == "__main__":
    main()
