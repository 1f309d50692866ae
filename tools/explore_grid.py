#!/usr/bin/env python3
"""Writes explored-area grid cases for the character client: random grids coded as the game
server sends them (message 139 with W, H and the byte count, then message 138 blocks of at most
64 words, split at random words) and the grid the client must hold afterwards.

The coding: one block per group of 16 rows, in row order: a little-endian 16-bit length, then runs
that alternate between cleared and set cells, beginning with cleared. A run length is written as
bytes that add up to it, 255 meaning that another byte follows; every run after a block's first
is written one shorter than it is (only the first run can be empty). Rows of an incomplete last
group are not part of the grid the client builds: they read as cleared whatever is sent.

Case lines: "grid W H N CHUNK ... = WORD ...", chunks as comma-separated hexadecimal words.

  explore_grid.py --out FILE | --run LAUNCHER PROGRAM
"""
import random
import struct
import sys

import case_file

SEED = 0x61E9
CASES = 24
GROUP_ROWS = 16
MAX_WORDS = 64


def random_grid(rng, width, height):
    """Rows of cells: rectangles of explored area on a cleared or noisy ground."""
    cells = [[0] * width for _ in range(height)]
    if rng.random() < 0.2:
        for row in cells:
            for x in range(width):
                row[x] = rng.random() < 0.5
    for _ in range(rng.randrange(0, 12)):
        x0, y0 = rng.randrange(width), rng.randrange(height)
        x1, y1 = min(width, x0 + rng.randrange(1, width + 1)), min(height, y0 + rng.randrange(1, 60))
        value = rng.random() < 0.8
        for y in range(y0, y1):
            for x in range(x0, x1):
                cells[y][x] = value
    return cells


def run_bytes(length):
    out = bytearray()
    while length >= 255:
        out.append(255)
        length -= 255
    out.append(length)
    return out


def encode_group(bits):
    runs, value, i = [], 0, 0
    while i < len(bits):
        j = i
        while j < len(bits) and bits[j] == value:
            j += 1
        runs.append(j - i)
        value ^= 1
        i = j
    out = bytearray()
    for k, length in enumerate(runs):
        out += run_bytes(length if k == 0 else length - 1)
    return struct.pack('<H', len(out)) + out


def encode(rng, cells, width, height):
    data = bytearray()
    groups = height // GROUP_ROWS
    # The server may send the incomplete last group too; the client ignores it.
    if height % GROUP_ROWS and rng.random() < 0.5:
        groups += 1
    for g in range(groups):
        bits = []
        for y in range(g * GROUP_ROWS, g * GROUP_ROWS + GROUP_ROWS):
            bits += cells[y] if y < height else [0] * width
        data += encode_group(bits)
    return bytes(data)


def expected_words(cells, width, height):
    words = [0] * (width * height // 32)
    for y in range(height // GROUP_ROWS * GROUP_ROWS):
        for x in range(width):
            if cells[y][x]:
                bit = y * width + x
                words[bit // 32] |= 1 << (bit % 32)
    return words


def chunks(rng, data):
    padded = data + bytes(-len(data) % 4)
    words = list(struct.unpack('<%dI' % (len(padded) // 4), padded))
    out = []
    while words:
        n = rng.randrange(1, MAX_WORDS + 1)
        out.append(words[:n])
        words = words[n:]
    return out


def hex_words(words):
    return ','.join('%x' % w for w in words) if words else '-'


def write_cases(path):
    rng = random.Random(SEED)
    sizes = [(32, 16), (32, 20), (64, 1), (1024, 1000)]
    while len(sizes) < CASES:
        sizes.append((32 * rng.randrange(1, 33), rng.randrange(1, 1001)))
    with open(path, 'w') as f:
        for width, height in sizes:
            cells = random_grid(rng, width, height)
            data = encode(rng, cells, width, height)
            parts = [hex_words(c) for c in chunks(rng, data)]
            words = hex_words(expected_words(cells, width, height))
            f.write('grid %d %d %d %s = %s\n' % (width, height, len(data), ' '.join(parts), words))
    return len(sizes)


if __name__ == '__main__':
    sys.exit(case_file.main(__doc__.splitlines()[0], write_cases, 'OV_EXPLORE_CASES', 'CharCliExploreCases', SEED))
