#!/usr/bin/env python3
"""Folding constants of the carry-less-multiply CRC-32 path, and a model of that path.

Polynomials are Python ints, bit d the coefficient of x^d. In the reflected byte order the
first bit of a 128-bit block is its highest coefficient, so a block loaded little-endian keeps
x^(127-p) in bit p: its low quadword H holds x^127..x^64, its high quadword L x^63..x^0.
Folding a block forward by n bits is H*x^(n+64) + L*x^n mod P. A constant C stored reflected in
the top half of a quadword (x^d in bit 63-d) multiplies a reflected quadword into a product whose
bit s holds x^(126-s) of H*C; read as a block that is H*C*x, hence C = x^(n+63) mod P for H and
x^(n-1) mod P for L. The folded block is congruent to the data it replaces, so the program ends
with the ordinary table CRC over it from a zero register.

Run it to print the constants and check the model against zlib.crc32; with --check FILE it also
checks that the program's source holds these constants.
"""
import argparse
import random
import re
import zlib

P = (1 << 32) | 0x04C11DB7  # the unreflected polynomial of 0xEDB88320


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


def model(previous, data):
    """The program's path for len(data) >= 64: four lanes of 64 bytes, then single blocks."""
    k512, k128 = constants(512), constants(128)
    x = [load(data, 16 * i) for i in range(4)]
    x[0] ^= previous ^ 0xFFFFFFFF
    at = 64
    while len(data) - at >= 64:
        x = [fold(x[i], k512) ^ load(data, at + 16 * i) for i in range(4)]
        at += 64
    r = x[0]
    for i in range(1, 4):
        r = fold(r, k128) ^ x[i]
    while len(data) - at >= 16:
        r = fold(r, k128) ^ load(data, at)
        at += 16
    # Register 0 is the complement of a previous CRC of 0xFFFFFFFF.
    c = zlib.crc32(r.to_bytes(16, "little"), 0xFFFFFFFF)
    return zlib.crc32(data[at:], c)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--check", help="source file whose FOLD_<n>_LOW/HIGH constants must match")
    args = parser.parse_args()
    source = open(args.check, encoding="utf-8").read() if args.check else None
    for n in (512, 128):
        lo, hi = constants(n)
        print(f"fold {n} bits: low 0x{lo:016X} high 0x{hi:016X}")
        if source is not None:
            for name, value in (("LOW", lo), ("HIGH", hi)):
                found = re.search(rf"FOLD_{n}_{name}\s*=\s*(0x[0-9A-Fa-f]+)", source)
                assert found and int(found.group(1), 16) == value, f"FOLD_{n}_{name} differs in {args.check}"
    rng = random.Random(1)
    for length in list(range(64, 400)) + [rng.randrange(64, 5000) for _ in range(200)]:
        data = bytes(rng.randrange(256) for _ in range(length))
        previous = rng.randrange(2**32)
        assert model(previous, data) == zlib.crc32(data, previous), length
    print("model matches zlib.crc32")


if __name__ == "__main__":
    main()
