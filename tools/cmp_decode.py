#!/usr/bin/env python3
"""An independent decoder of the program's compressed stream format, written from its
description with the standard library only, and a checker that compares it with the program.

The checker reads a dump written by the compression tests (OV_CMP_DUMP): cases.txt lists one
case per line, "name out_size ok|fail ref|noref|null", with the files name.cmp (the stream),
name.ref (the reference) and, for cases that decode, name.out (the expected output).

  cmp_decode.py --dir DUMP                 check a dump
  cmp_decode.py --run LAUNCHER TEST_EXE    write a dump with the test program, then check it
"""
import argparse
import os
import struct
import subprocess
import sys
import tempfile

MASK32 = 0xFFFFFFFF


class Corrupt(Exception):
    pass


class BitReader:
    """32-bit little-endian words read from their top bit; zero bits past the last whole word."""

    def __init__(self, data):
        count = len(data) // 4
        self.words = struct.unpack("<%dI" % count, data[:4 * count])
        self.next = 0
        self.acc = 0
        self.acc_bits = 0
        self.consumed = 0
        self.available = 32 * count

    def bit(self):
        return self.read(1)

    def read(self, n):
        while self.acc_bits < n:
            word = self.words[self.next] if self.next < len(self.words) else 0
            self.next += 1
            self.acc = (self.acc << 32) | word
            self.acc_bits += 32
        self.acc_bits -= n
        value = self.acc >> self.acc_bits
        self.acc &= (1 << self.acc_bits) - 1
        self.consumed += n
        if self.consumed > self.available + 4096:
            raise Corrupt("ran far past the end")
        return value


def length_codes():
    """Base (from 0) and extra bits of the 29 length codes (deflate's 257-285 less 3)."""
    bases, extras = [], []
    base = 0
    for k in range(28):
        extra = 0 if k < 8 else (k - 4) // 4
        bases.append(base)
        extras.append(extra)
        base += 1 << extra
    bases.append(255)
    extras.append(0)
    return bases, extras


def offset_classes():
    """Base and extra bits of the 62 magnitude classes; the first 30 are deflate's distances less 1."""
    bases, extras = [], []
    for k in range(62):
        if k < 4:
            bases.append(k)
            extras.append(0)
        else:
            extra = k // 2 - 1
            bases.append((2 + (k % 2)) << extra)
            extras.append(extra)
    return bases, extras


LEN_BASE, LEN_EXTRA = length_codes()
OFF_BASE, OFF_EXTRA = offset_classes()
assert LEN_BASE[8] == 8 and LEN_BASE[27] == 224 and LEN_EXTRA[27] == 5
assert OFF_BASE[29] == 24576 and OFF_EXTRA[29] == 13 and OFF_BASE[30] == 32768


class Code:
    """A prefix code given by lengths under the descending canonical rule: deflate's canonical
    codes with every bit inverted. Symbols here are indexes into `symbols` order."""

    def __init__(self, lengths, symbols=None):
        self.single = None
        n = len(lengths)
        if n == 1 or (n >= 1 and not any(lengths)):
            self.single = n - 1 if symbols is None else symbols[n - 1]
            return
        self.counts = [0] * 32
        for length in lengths:
            self.counts[length] += 1
        self.counts[0] = 0
        left = 1
        for length in range(1, 32):
            left = (left << 1) - self.counts[length]
            if left < 0:
                raise Corrupt("over-subscribed code")
        order = sorted((lengths[s], s) for s in range(n) if lengths[s])
        self.sorted = [s if symbols is None else symbols[s] for _, s in order]

    def decode(self, reader):
        if self.single is not None:
            return self.single
        code = first = index = 0
        for length in range(1, 32):
            code |= reader.bit() ^ 1
            count = self.counts[length]
            if code - first < count:
                return self.sorted[index + code - first]
            index += count
            first = (first + count) << 1
            code <<= 1
        raise Corrupt("no such code")


def fixed_run_code():
    """The fixed code of run bytes: listed bytes by length 3-15, every other byte at 16."""
    listed = [
        (3, "08 09 0A"), (4, "00 07 0B 0C"), (5, "06 29 2A E0"), (6, "04 05 20 28 2B 2C 40 4A"),
        (7, "03 0D 25 26 27 48 49"), (8, "24 47 4B 4C 69 6A"),
        (9, "23 46 60 63 67 68 88 89 A0 E8"),
        (10, "01 02 2D 43 44 45 65 66 80 87 8A A8 A9 C0 C9 E9"),
        (11, "0E 4D 64 6B 6C 84 85 8B A4 A5 AA C8 E5"), (12, "83 86 A6 A7 C7 CA E7"),
        (13, "22 2E 8C C4 E4 E6"), (14, "4E 6D C6 EC"), (15, "0F 10 11 8D AB AC CC EA"),
    ]
    order, lengths = [], []
    for length, text in listed:
        for byte in text.split():
            order.append(int(byte, 16))
            lengths.append(length)
    for byte in range(256):
        if byte not in order:
            order.append(byte)
            lengths.append(16)
    assert len(order) == 256 and sum(2 ** (16 - x) for x in lengths) == 2 ** 16
    return Code(lengths, order)


FIXED = fixed_run_code()


def read_table(reader, max_symbols):
    n = reader.read(16)
    if n > max_symbols:
        raise Corrupt("too many symbols")
    lengths = [0] * n
    s = n
    while s > 0:
        b = FIXED.decode(reader)
        run = (b >> 5) + 1
        if run > s:
            raise Corrupt("run below symbol 0")
        for _ in range(run):
            s -= 1
            lengths[s] = b & 31
    return Code(lengths)


def decode(stream, out_size, reference):
    """The output of `out_size` bytes; raises Corrupt."""
    if len(stream) == out_size:
        return bytes(stream)
    if len(stream) > out_size:
        raise Corrupt("stream longer than its output")
    ref = reference if reference is not None else b""
    r = BitReader(stream)
    mode = r.read(4)
    if mode not in (0, 1):
        raise Corrupt("mode")
    delta = mode == 1
    out_min = r.read(4) + 1
    ref_min = r.read(4) + 1 if delta else 0
    out = bytearray()
    cursor = previous = 0
    while len(out) < out_size:
        lit = read_table(r, 314 if delta else 285)
        dist = read_table(r, 32)
        off = read_table(r, 124) if delta else None
        symbols = (r.read(4) + 1) * 4096
        while symbols and len(out) < out_size:
            symbols -= 1
            s = lit.decode(r)
            if s < 256:
                out.append(s)
                cursor = (cursor + 1) & MASK32
            elif s < 285:
                k = s - 256
                length = LEN_BASE[k] + r.read(LEN_EXTRA[k]) + out_min
                d = dist.decode(r)
                if d >= 30:
                    raise Corrupt("distance symbol %d" % d)
                back = OFF_BASE[d] + r.read(OFF_EXTRA[d]) + 1
                if length > out_size - len(out) or back > len(out):
                    raise Corrupt("output match out of range")
                for _ in range(length):
                    out.append(out[-back])
                cursor = (cursor + length) & MASK32
            else:
                k = s - 285
                length = LEN_BASE[k] + r.read(LEN_EXTRA[k]) + ref_min
                v = off.decode(r)
                cls, negative = v // 2, v % 2
                magnitude = OFF_BASE[cls] + r.read(OFF_EXTRA[cls])
                at = (cursor - magnitude if negative else cursor + magnitude) & MASK32
                if length > out_size - len(out) or at + length > len(ref):
                    raise Corrupt("reference match out of range")
                out += ref[at:at + length]
                far = ref_min + 255
                if (at - previous) & MASK32 > far and (previous - at) & MASK32 > far:
                    cursor = (cursor + length) & MASK32
                else:
                    cursor = (at + length) & MASK32
                previous = at
    if r.consumed > r.available:
        raise Corrupt("truncated")
    return bytes(out)


def check(folder):
    failures = 0
    count = 0
    with open(os.path.join(folder, "cases.txt")) as manifest:
        for line in manifest:
            name, size, outcome, ref_kind = line.split()
            count += 1
            with open(os.path.join(folder, name + ".cmp"), "rb") as f:
                stream = f.read()
            reference = None
            if ref_kind == "ref":
                with open(os.path.join(folder, name + ".ref"), "rb") as f:
                    reference = f.read()
            elif ref_kind == "noref":
                reference = b""
            try:
                got = decode(stream, int(size), reference)
            except Corrupt as error:
                got = None
                why = str(error)
            if outcome == "ok":
                with open(os.path.join(folder, name + ".out"), "rb") as f:
                    expected = f.read()
                if got != expected:
                    failures += 1
                    print("DIFFER %s: %s" % (name, "corrupt: " + why if got is None else "other output"))
            elif got is not None:
                failures += 1
                print("DIFFER %s: decoded, the program refused it" % name)
    print("%d cases, %d disagreements" % (count, failures))
    return failures == 0 and count > 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--dir")
    parser.add_argument("--run", nargs=2, metavar=("LAUNCHER", "TEST_EXE"))
    args = parser.parse_args()
    if args.dir:
        return 0 if check(args.dir) else 1
    if args.run:
        launcher, exe = args.run
        with tempfile.TemporaryDirectory() as folder:
            env = dict(os.environ)
            # Windows programs under Wine see the Linux root as drive Z:.
            env["OV_CMP_DUMP"] = "Z:" + folder.replace("/", "\\")
            subprocess.run([launcher, exe, "--gtest_filter=CmpDump.*"], env=env, check=True,
                           stdout=subprocess.DEVNULL)
            return 0 if check(folder) else 1
    parser.print_help()
    return 2


if __name__ == "__main__":
    sys.exit(main())
