#!/usr/bin/env python3
"""Encoded text strings built and checked by tools/content/formats/textenc.py, for the client's encoder and validator.

Writes one case per line. With --run, writes the cases to a temporary file and runs the given
test program on them (through the given launcher), passing the file in OV_TEXT_VECTORS.

Line formats (words are comma-separated hex):
  enc WORDS RECIPE   the string the recipe builds; RECIPE := COUNT SEGMENT*COUNT
                     SEGMENT := i ID N PARAM*N | x IDWORDS N PARAM*N  (x: id words with an extra value)
                     PARAM := n KIND VALUE | t KIND UNITS ("-" for no text) | s KIND RECIPE
  valid WORDS 0|1    a zero-terminated word array and whether a text from outside may be it
"""
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "content", "formats"))
import case_file  # noqa: E402
import textenc  # noqa: E402

SEED = 0x7E47
ENCODE_CASES = 10000
MUTATION_CASES = 100000

# Words that sit on the edges of the format's word classes.
EDGE_WORDS = [0, 1, 2, 3, 4, 5, 9, 10, 0x5C, 0xFF, 0x100, 0x101, 0x106, 0x107, 0x109, 0x10A, 0x10C, 0x10D,
              0x10F, 0x110, 0x7FFF, 0x8000, 0x80FF, 0x8100, 0x8101, 0x8104, 0x8908, 0xFFFF]
LITERAL_CHARS = "ab Z09%[]\\\n\u00e9\u4e2d\U0001F600"


def hexwords(words):
    return ",".join(format(w, "x") for w in words)


def random_id(rng):
    return rng.choice([rng.randint(0, 300), rng.randint(32400, 32600), rng.randint(0, textenc.TEXT_ID_NONE - 1),
                       textenc.TEXT_ID_NONE - 1, 32511, 32512])


def random_number(rng):
    return rng.choice([rng.randint(0, 40000), rng.getrandbits(32), 0, 1, 32511, 32512, 32512 ** 2 - 1,
                       32512 ** 2, 2 ** 32 - 1])


def random_text(rng):
    return "".join(rng.choice(LITERAL_CHARS) for _ in range(rng.choice([0, 1, 3, 8, 20])))


def random_string(rng, depth):
    """(words, recipe tokens) of a string of segments with up to `depth` more nested levels."""
    segments, recipe = [], []
    count = rng.choice([1, 1, 1, 2, 3]) if depth else 1
    recipe.append(str(count))
    for _ in range(count):
        params, tokens = [], []
        for _ in range(rng.choice([0, 0, 1, 2, 3, 4])):
            kind = rng.randint(1, 15)
            if kind in textenc.NESTED_KINDS and depth == 0:
                kind = 1
            if kind in textenc.NUMERIC_KINDS:
                value = random_number(rng)
                tokens += ["n", str(kind), str(value)]
            elif kind in textenc.LITERAL_KINDS:
                value = random_text(rng)
                tokens += ["t", str(kind), hexwords(textenc.units(value)) or "-"]
            else:
                value, nested = ([0], ["0"]) if rng.random() < 0.05 else random_string(rng, depth - 1)
                tokens += ["s", str(kind)] + nested
            params.append((kind, value))
        text_id = random_id(rng)
        if rng.random() < 0.2:
            extra = rng.choice([0, 5, 32511, 2 ** 64 - 1, rng.getrandbits(64), rng.getrandbits(20)])
            words = textenc.segment(text_id, params, extra)
            id_words = textenc.number(text_id) + textenc.number(extra, 2)
            recipe += ["x", hexwords(id_words)]
        else:
            words = textenc.segment(text_id, params)
            recipe += ["i", str(text_id)]
        recipe.append(str(len(params)))
        recipe += tokens
        segments.append(words)
    if recipe == ["0"]:
        return [0], recipe
    return textenc.concat(*segments), recipe


def mutate(rng, words):
    words = list(words)
    for _ in range(rng.randint(1, 4)):
        at = rng.randrange(len(words))
        word = rng.choice(EDGE_WORDS) if rng.random() < 0.8 else rng.getrandbits(16)
        action = rng.randrange(5)
        if action == 0:
            words[at] = word
        elif action == 1:
            words.insert(at, word)
        elif action == 2 and len(words) > 1:
            del words[at]
        elif action == 3:
            end = min(len(words), at + rng.randint(1, 6))
            words[at:at] = words[at:end]
        else:
            words[at] ^= 1 << rng.randrange(16)
    # What a reader of a zero-terminated string sees.
    if 0 in words:
        words = words[:words.index(0) + 1]
    else:
        words.append(0)
    return words


def fixed_mutations():
    """Inputs that must not drive the validator deep or past the end."""
    deep = [0x101, 0x10A] * 100000 + [0x101] + [1] * 100000 + [0]
    nested = [0]
    for _ in range(textenc.MAX_DEPTH + 1):
        nested = textenc.encode(1, (10, nested))
    return [deep, [0x8100] * 100000 + [0], [0x105] + [0x8100] * 100000 + [0], nested,
            textenc.encode(1, (10, textenc.encode(2, (11, [0]))))]


def check_model():
    """The model itself against the documented vectors, so that agreement means correctness."""
    documented = [
        (textenc.encode(32511), [0x7FFF, 0]),
        (textenc.encode(32512), [0x8101, 0x0100, 0]),
        (textenc.encode(100297), [0x8103, 0x0BC9, 0]),
        (textenc.number(32512 ** 2), [0x8101, 0x8100, 0x0100]),
        (textenc.number(2 ** 32 - 1), [0x8104, 0x8908, 0x08FF]),
        (textenc.literal("a[b]"), [ord("a"), 0x5C, ord("["), ord("b"), 0x5C, ord("]"), 1]),
        (textenc.concat(textenc.segment(7), textenc.segment(5)), [0x0107, 2, 0x0105, 0]),
    ]
    for got, expected in documented:
        assert got == expected, (got, expected)
    for words in ([0x0105, 2, 0], [0x0105, 3, 0], [0x0105, 4, 0], [0x0105, 0x0110, 0x0101, 0],
                  [0x0105, 3, 0x61, 5, 1, 0], [2, 0x0105, 0], [3, 0x61, 1, 0x0105, 0], [0x0105, 1, 0x0106, 0]):
        assert not textenc.is_valid(words), words


def write_cases(path):
    check_model()
    rng = random.Random(SEED)
    lines = []
    strings = []
    for _ in range(ENCODE_CASES):
        words, recipe = random_string(rng, rng.choice([0, 1, 2, 3, 4]))
        assert textenc.is_valid(words), words
        strings.append(words)
        lines.append(f"enc {hexwords(words)} {' '.join(recipe)}")
    valid = 0
    cases = fixed_mutations() + [mutate(rng, rng.choice(strings)) for _ in range(MUTATION_CASES)]
    for words in cases:
        ok = textenc.is_valid(words)
        valid += ok
        lines.append(f"valid {hexwords(words)} {int(ok)}")
    print(f"{len(cases)} word arrays, {valid} of them valid")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return len(lines)


if __name__ == "__main__":
    sys.exit(case_file.main(__doc__.splitlines()[0], write_cases, "OV_TEXT_VECTORS", "TextVectors", SEED))
