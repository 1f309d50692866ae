#!/usr/bin/env python3
"""The chat filter benchmark's input, and GNU grep's speed over it as the reference.

  filter_bench_input.py CONTENT_DIR OUT_DIR   writes OUT_DIR/text.txt (ASCII chat lines) and
                                              OUT_DIR/words.txt (the filter's Latin words); prints
                                              the MB/s of `grep -F -i -f words.txt text.txt`
"""
import json
import os
import random
import statistics
import subprocess
import sys
import time

SEED = 0xF117
TEXT_BYTES = 8 << 20


def main():
    content, out = sys.argv[1:3]
    with open(os.path.join(content, "data", "tables.json"), encoding="utf-8") as f:
        words = [w["word"] for w in json.load(f)["chat_filter"]["words"] if w["word"].isascii()]
    rng = random.Random(SEED)
    filler = ["the", "and", "party", "trade", "quest", "anyone", "looking", "for", "group", "lol", "ok", "thanks"]
    lines, size = [], 0
    while size < TEXT_BYTES:
        line = " ".join(rng.choice(words) if rng.random() < 0.1 else rng.choice(filler)
                        for _ in range(rng.randint(3, 15)))
        lines.append(line)
        size += len(line) + 1
    os.makedirs(out, exist_ok=True)
    text_path, words_path = os.path.join(out, "text.txt"), os.path.join(out, "words.txt")
    with open(text_path, "w") as f:
        f.write("\n".join(lines) + "\n")
    with open(words_path, "w") as f:
        f.write("\n".join(words) + "\n")
    times = []
    for _ in range(5):
        start = time.perf_counter()
        subprocess.run(["grep", "-F", "-i", "-c", "-f", words_path, text_path], stdout=subprocess.DEVNULL,
                       check=False)
        times.append(time.perf_counter() - start)
    print(f"{os.path.getsize(text_path) / 1e6 / statistics.median(times):.1f}")


if __name__ == "__main__":
    main()
