#!/usr/bin/env python3
"""Censors a corpus with an independent matcher of the chat word filter, for the client's filter.

  filter_check.py CONTENT_DIR --run LAUNCHER PROGRAM   (CONTENT_DIR: the generator's output)

Line format (texts as comma-separated hex UTF-16 units, "-" for none):
  filter LEVEL TEXT CENSORED
"""
import json
import os
import random
import sys
import unicodedata

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import case_file  # noqa: E402

SEED = 0x35107
CURSORS = 17


def normalize(ch):
    c = ord(ch)
    if 0xFF01 <= c <= 0xFF5E:
        c -= 0xFEE0
    if ord("A") <= c <= ord("Z"):
        return chr(c + 32)
    if (32 <= c <= 47 or 58 <= c <= 64 or 91 <= c <= 96 or 123 <= c <= 191 or 0x3000 <= c <= 0x301F
            or 0x2010 <= c <= 0x2670 or 0xFF61 <= c <= 0xFF65):
        return " "
    if 0x30A1 <= c <= 0x30F6:
        return chr(c - 0x60)
    if 0xFF66 <= c <= 0xFF9F:
        if c == 0xFF9E:
            return "\u309b"
        if c == 0xFF9F:
            return "\u309c"
        kana = ord(unicodedata.normalize("NFKC", chr(c)))
        return chr(kana - 0x60) if 0x30A1 <= kana <= 0x30F6 else chr(kana)
    return chr(c)


class Matcher:
    def __init__(self, nodes):
        # node index -> {char: node index}; the root is None
        self.nodes = nodes
        self.kids = {None: {chr(nodes[i][0]): i for i in range(172)}}
        for i, n in enumerate(nodes):
            self.kids[i] = {chr(nodes[k][0]): k for k in range(n[1], n[1] + n[2])}

    def censor(self, text, level):
        if level not in (1, 2, 3):
            return text
        norm = [normalize(c) for c in text] + ["\0"]
        out = list(text)
        ring = [None] * CURSORS  # [start, match end, node, word start, spaced]
        slot = 0
        for pos, ch in enumerate(norm):
            if ch == " ":
                for cur in ring:
                    if cur:
                        cur[4] = True
                continue
            ring[slot] = [pos, None, None, pos == 0 or norm[pos - 1] == " ", False]
            slot = (slot + 1) % CURSORS
            for k, cur in enumerate(ring):
                if not cur:
                    continue
                node = self.kids[cur[2]].get(ch)
                if node is None:
                    if cur[1] is not None:
                        for i in range(cur[0], cur[1]):
                            if norm[i] != " ":
                                out[i] = "-"
                    ring[k] = None
                    continue
                cur[2] = node
                action = self.nodes[node][2 + level]
                unspaced = not cur[4]
                ends_word = norm[pos + 1] in (" ", "\0")
                if (action == 1 and unspaced or action == 2 or action == 3 and cur[3] and unspaced
                        or action == 4 and cur[3] and unspaced and ends_word):
                    cur[1] = pos + 1
        return "".join(out)


def hexunits(text):
    data = text.encode("utf-16-le")
    return ",".join(format(data[i] | data[i + 1] << 8, "x") for i in range(0, len(data), 2)) or "-"


def corpus(rng, filt):
    letters = "abcdefghijklmnopqrstuvwxyz"
    fillers = ["", " ", "x", "ab", "Qz ", ". ", "\u3042", "\uff21", "\u30a2"]
    for entry in filt["words"]:
        for spelling in entry["spellings"]:
            yield spelling
            yield f"{rng.choice(fillers)}{spelling}{rng.choice(fillers)}"
            yield rng.choice(letters) + spelling + rng.choice(letters)
            yield rng.choice([" ", ".", "-", " * ", "\u3000"]).join(spelling)
            yield spelling + "".join(rng.choice(letters) for _ in range(rng.randint(1, 3)))
            yield f"{spelling}, {spelling}!"
    long_word = filt["long_word"]
    yield long_word
    yield f"a {long_word} b"
    yield " ".join(long_word)
    words = [s for e in filt["words"] for s in e["spellings"]]
    pieces = words + list(letters) + [" ", "  ", ",", "!", "\u3001", "\uff01", "\u00e9", "7", "\u4e2d"]
    for _ in range(3000):
        yield "".join(rng.choice(pieces) for _ in range(rng.randint(1, 12)))


def write_cases(path):
    content = sys.argv_content
    with open(os.path.join(content, "data", "tables.json"), encoding="utf-8") as f:
        filt = json.load(f)["chat_filter"]
    matcher = Matcher(filt["nodes"])
    # The matcher itself on cases worked out by hand from the word list.
    check_model(matcher, filt)
    rng = random.Random(SEED)
    lines, changed = [], 0
    for text in corpus(rng, filt):
        for level in (0, 1, 2, 3, 4):
            if level in (0, 4) and rng.random() > 0.05:
                continue
            out = matcher.censor(text, level)
            changed += out != text
            lines.append(f"filter {level} {hexunits(text)} {hexunits(out)}")
    print(f"{len(lines)} texts, {changed} of them censored")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return len(lines)


def check_model(matcher, filt):
    by_action = {}
    for entry in filt["words"]:
        w = entry["word"]
        if w.isascii() and w.isalpha() and not any(o["word"] != w and (w.startswith(o["word"]) or o["word"] in w)
                                                   for o in filt["words"]):
            by_action.setdefault(entry["actions"][2], w)
    w1, w2, w3, w4 = (by_action[a] for a in (1, 2, 3, 4))
    dash = lambda w: "-" * len(w)  # noqa: E731
    cases = [
        (f"{w1}", dash(w1)), (f"x{w1}x", "x" + dash(w1) + "x"), (" ".join(w1), " ".join(w1)),
        (".".join(w2), ".".join(dash(w2))), (f"x{w3}", f"x{w3}"), (f"{w3}x", dash(w3) + "x"),
        (f"{w4}x", f"{w4}x"), (f"{w4}!", dash(w4) + "!"), (w1.upper(), dash(w1)),
        (filt["long_word"], filt["long_word"]),
    ]
    for text, expected in cases:
        got = matcher.censor(text, 3)
        assert got == expected, (text, got, expected)
        assert matcher.censor(text, 0) == text and matcher.censor(text, 4) == text


if __name__ == "__main__":
    sys.argv_content = sys.argv.pop(1)
    sys.exit(case_file.main(__doc__.splitlines()[0], write_cases, "OV_FILTER_CASES", "FilterCases", SEED))
