#!/usr/bin/env python3
"""Reference cases for the crypt library, computed with Python's integers and hashlib.

Writes one case per line (see the format below). With --run, writes the cases to a
temporary file and runs the given test program on them (through the given launcher,
for example the Wine wrapper), passing the file in OV_CRYPT_VECTORS.

Line formats (numbers are big-endian hex, "0" for zero; byte strings are hex):
  mul A B A*B                  sqr A A*A
  divmod N D Q R               powmod B E M B^E%M
  shl A S A<<S                 shr A S A>>S
  bitrange POS COUNT VALUE
  hash ALG LEN DIGEST          message = Pattern(LEN); SHA-1 words little-endian
  split ALG LEN CUTS DIGEST    CUTS = comma-separated piece lengths
  fold LEN OUT                 material = Pattern(LEN)
  seed BITS SEED RESULT SEED2  SEED = comma-separated 32-bit words, low word first, "-" for none
"""
import hashlib
import random
import sys

import case_file

MASK32 = 0xFFFFFFFF


def pattern(length):
    """The test message: the top bytes of a 32-bit linear congruential sequence."""
    out = bytearray(length)
    x = 1
    for k in range(length):
        x = (x * 1103515245 + 12345) & MASK32
        out[k] = x >> 24
    return bytes(out)


def program_sha1(data):
    """SHA-1 with each 32-bit chaining word stored little-endian."""
    d = hashlib.sha1(data).digest()
    return b"".join(d[i:i + 4][::-1] for i in range(0, 20, 4))


def digest(alg, data):
    return program_sha1(data) if alg == 0 else hashlib.sha256(data).digest()


def rol(x, n):
    return ((x << n) | (x >> (32 - n))) & MASK32


def fold(material):
    """Key folding: repeat or fold into 20 bytes, then SHA-1 steps 0-4 over the words."""
    n = len(material)
    out = bytearray(material[k % n] for k in range(20))
    for k in range(20, n):
        out[k % 20] ^= material[k]
    w = [int.from_bytes(out[4 * i:4 * i + 4], "little") for i in range(5)]
    a, b, c, d, e = 0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0
    for t in range(5):
        f = (b & c) | (~b & d & MASK32)
        temp = (rol(a, 5) + f + e + 0x5A827999 + w[t]) & MASK32
        e, d, c, b, a = d, c, rol(b, 30), a, temp
    mixed = [(w[0] + a) & MASK32, (w[1] + b) & MASK32, (w[2] + c) & MASK32,
             (w[3] + d) & MASK32, (w[4] + e) & MASK32]
    return b"".join(x.to_bytes(4, "little") for x in mixed)


SEED_MIX = 0x9E3779B9


def from_seed(bits, seed):
    """Seed expansion; returns (number, new seed words)."""
    seed = list(seed) or [0]
    count = (bits + 31) // 32
    words = []
    i = 0
    for k in range(count):
        state = seed[i] ^ SEED_MIX if i == k else seed[i]
        halves = []
        for _ in range(2):
            state = (state // 44488 + state * 48271) & 0x7FFFFFFF
            halves.append(state & 0xFFFF)
        words.append(halves[0] | halves[1] << 16)
        seed[i] = state
        i = (i + 1) % len(seed)
    value = sum(w << (32 * k) for k, w in enumerate(words)) & ((1 << bits) - 1)
    return value, seed[i:] + seed[:i]


def hx(value):
    return format(value, "x")


def words(ws):
    return ",".join(format(w, "08x") for w in ws) if ws else "-"


def special_number(rng, max_words):
    """Numbers built from edge words; they drive the division's corrections."""
    picks = [0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF]
    n = rng.randint(1, max_words)
    return sum(rng.choice(picks) << (32 * k) for k in range(n))


def random_bits(rng, bits):
    """A number of exactly `bits` bits (0 for 0)."""
    return rng.getrandbits(bits) | (1 << (bits - 1)) if bits else 0


def bignum_cases(rng, out):
    # Division examples that need the estimate corrections and the add-back step.
    knuth = [
        ([0, 0xFFFFFFFE, 0x80000000], [0xFFFFFFFF, 0x80000000]),
        ([3, 0, 0x80000000], [1, 0, 0x20000000]),
        ([0, 0, 0x80000000, 0], [1, 0, 0x40000000]),
        ([0, 0, 0x8000, 0x7FFF], [1, 0, 0x8000]),
        ([0, 0xFFFE, 0, 0x8000], [0xFFFF, 0, 0x8000]),
    ]
    for u, v in knuth:
        n = sum(x << (32 * i) for i, x in enumerate(u))
        d = sum(x << (32 * i) for i, x in enumerate(v))
        out.append(f"divmod {hx(n)} {hx(d)} {hx(n // d)} {hx(n % d)}")

    for _ in range(3000):
        a = random_bits(rng, rng.choice([512, 512, rng.randint(1, 512)]))
        b = random_bits(rng, rng.choice([512, 512, rng.randint(1, 512)]))
        out.append(f"mul {hx(a)} {hx(b)} {hx(a * b)}")
    for a in [0, 1, MASK32, 1 << 32, (1 << 512) - 1]:
        out.append(f"mul {hx(a)} {hx(a)} {hx(a * a)}")
        out.append(f"mul {hx(a)} 0 0")
        out.append(f"sqr {hx(a)} {hx(a * a)}")
    for _ in range(1000):
        a = random_bits(rng, rng.randint(0, 544))
        out.append(f"sqr {hx(a)} {hx(a * a)}")

    for _ in range(3000):
        n = random_bits(rng, rng.choice([512, 1024, rng.randint(0, 1024)]))
        d = random_bits(rng, rng.choice([512, 256, rng.randint(1, 512)]))
        out.append(f"divmod {hx(n)} {hx(d)} {hx(n // d)} {hx(n % d)}")
    for _ in range(2000):
        n = special_number(rng, 34)
        d = special_number(rng, 17) or 1
        out.append(f"divmod {hx(n)} {hx(d)} {hx(n // d)} {hx(n % d)}")

    for _ in range(2000):
        m = random_bits(rng, rng.choice([512, 512, rng.randint(1, 512)]))
        b = random_bits(rng, rng.choice([511, 512, rng.randint(0, 600)]))
        e = random_bits(rng, rng.choice([512, 512, rng.randint(0, 512)]))
        out.append(f"powmod {hx(b)} {hx(e)} {hx(m)} {hx(pow(b, e, m))}")
    for b, e, m in [(4, 13, 497), (0, 0, 7), (5, 0, 7), (5, 0, 1), (5, 3, 1), (0, 5, 7),
                    (3, 1, 1 << 32), (MASK32, MASK32, MASK32), (2, (1 << 512) - 1, (1 << 511) + 1),
                    ((1 << 1000) + 12345, 65537, (1 << 512) - 569)]:
        out.append(f"powmod {hx(b)} {hx(e)} {hx(m)} {hx(pow(b, e, m))}")

    for _ in range(500):
        a = random_bits(rng, rng.randint(0, 600))
        s = rng.randint(0, 31)
        out.append(f"shl {hx(a)} {s} {hx(a << s)}")
        out.append(f"shr {hx(a)} {s} {hx(a >> s)}")
    for pos, count in [(0, 0), (3, 2), (0, 1), (0, 31), (0, 32), (0, 33), (31, 1), (31, 2), (32, 0),
                       (32, 32), (1, 63), (5, 1000), (1023, 1), (1000, 0), (63, 65)]:
        out.append(f"bitrange {pos} {count} {hx(((1 << count) - 1) << pos)}")


def hash_cases(rng, out):
    message = pattern(1000)
    for alg in (0, 1):
        for length in range(1001):
            out.append(f"hash {alg} {length} {digest(alg, message[:length]).hex()}")
        for _ in range(300):
            length = rng.randint(0, 1000)
            cuts = sorted(rng.randint(0, length) for _ in range(rng.randint(1, 6)))
            pieces = [b - a for a, b in zip([0] + cuts, cuts + [length])]
            out.append(f"split {alg} {length} {','.join(map(str, pieces))} {digest(alg, message[:length]).hex()}")


def key_cases(rng, out):
    message = pattern(1000)
    for length in list(range(1, 101)) + [255, 256, 999, 1000]:
        out.append(f"fold {length} {fold(message[:length]).hex()}")
    seeds = [[], [0], [5], [0x12345678, 0x9ABCDEF0, 0x0FEDCBA9, 0x87654321, 0x11111111]]
    seeds += [[rng.getrandbits(32) for _ in range(rng.randint(1, 8))] for _ in range(60)]
    for seed in seeds:
        for bits in (0, 1, 31, 32, 33, 100, 160, 512, rng.randint(1, 700)):
            value, after = from_seed(bits, seed)
            out.append(f"seed {bits} {words(seed)} {hx(value)} {words(after)}")


def write_cases(path):
    rng = random.Random(0xC0FFEE)
    lines = []
    bignum_cases(rng, lines)
    hash_cases(rng, lines)
    key_cases(rng, lines)
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return len(lines)


if __name__ == "__main__":
    sys.exit(case_file.main(__doc__.splitlines()[0], write_cases, "OV_CRYPT_VECTORS", "CryptVectors", 0xC0FFEE))
