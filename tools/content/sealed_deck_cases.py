#!/usr/bin/env python3
"""Decks dealt by the Python dealer, for the client's dealing to match.

  sealed_deck_cases.py CONTENT_DIR --out FILE | --run LAUNCHER PROGRAM

Line format: deck SEED CODE SELECTOR NOELITES COUNT SKILL..., for 1,000 seeds (0 and 2^32-1
among them), selectors 0-11, deck codes 20, 8 and 13, and both no-elites settings.
"""
import os
import random
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, ".."))
import case_file  # noqa: E402
from content_data import ContentData  # noqa: E402
from sealed_deck import SealedPools, deal  # noqa: E402

SEED = 0x5EA1ED


def main():
    pools = SealedPools(ContentData(sys.argv.pop(1)).tables["sealed_decks"])
    rng = random.Random(SEED)
    deck_seeds = [0, 0xFFFFFFFF] + [rng.getrandbits(32) for _ in range(998)]

    def write(path):
        count = 0
        with open(path, "w") as f:
            for seed in deck_seeds:
                for selector in range(12):
                    for code in (20, 8, 13):
                        for no_elites in (0, 1):
                            deck = deal(pools, seed, code, selector, no_elites)
                            f.write(f"deck {seed} {code} {selector} {no_elites} {len(deck)} {' '.join(map(str, deck))}\n")
                            count += 1
        return count

    return case_file.main(__doc__, write, "OV_SEALED_DECK_CASES", "SealedDeckModel", SEED)


if __name__ == "__main__":
    sys.exit(main())
