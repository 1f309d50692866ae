#!/usr/bin/env python3
"""The built-in pointer as its source table has it: 64 DXT1 code words, one per 4 x 4 block,
rows of blocks from the top, texel (x, y) of a block in bits 2 (4y + x) and up. Both colours are
black and white, so the codes mean black (0), white (1), grey (2) and transparent (3).

Usage: cursor_arrow.py  (prints the arrow)
"""
import os
import re

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "Engine", "Frame",
                      "FrCursorArrow.cpp")
SIZE = 32
BLACK, WHITE, GREY, CLEAR = range(4)


def arrow(source=SOURCE):
    """The 32 x 32 codes, rows from the top."""
    with open(source, encoding="utf-8") as f:
        text = f.read()
    table = text[text.index("ARROW[BLOCKS * BLOCKS] = {"):]
    words = [int(w, 16) for w in re.findall(r"0x([0-9A-Fa-f]+)u", table[:table.index("};")])]
    assert len(words) == (SIZE // 4) ** 2, len(words)
    codes = [[CLEAR] * SIZE for _ in range(SIZE)]
    for block, word in enumerate(words):
        by, bx = divmod(block, SIZE // 4)
        for texel in range(16):
            y, x = divmod(texel, 4)
            codes[by * 4 + y][bx * 4 + x] = (word >> (2 * texel)) & 3
    return codes


if __name__ == "__main__":
    for row in arrow():
        print("".join("#.: "[code] for code in row).rstrip())
