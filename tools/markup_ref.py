#!/usr/bin/env python3
"""The text mark-up language's tokens, values and log lines, written from its tables: a reference
for the client's parser.

  markup_ref.py --run LAUNCHER... PROGRAM [--seed N] [--count N]
      writes N seeded random tag texts, has markuptool (PROGRAM) print their tokens, and
      compares them with this reference's, token for token; prints the seed
  markup_ref.py --show TEXT   the reference's tokens of one text

Output, per text: "TEXT s" for a run of plain text, "BADTAG" for a "<" no tag name matches,
"TAG code given values..." for a tag, "LOG 2 line" for each log line in order, then "END".
Texts are escaped: printable ASCII but "\\" as it is, every other UTF-16 unit as \\uXXXX.
"""
import argparse
import os
import random
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from check_util import windows_path  # noqa: E402

SEED = 0x4D4C7E57
COUNT = 5000
LOG_UNITS = 1024
TEXT_UNITS = 128
NAME_UNITS = 79
SPACES = " \t\n\v\f\r"

TAGS = [("<brx", 1), ("<br", 0), ("<img", 2), ("<p", 3), ("<quote", 4),
        ("<a", 0x40000005), ("</a", 0xC0000005), ("<b", 0x40000006), ("</b", 0xC0000006),
        ("<c", 0x40000007), ("</c", 0xC0000007), ("<font", 0x40000008), ("</font", 0xC0000008),
        ("<indent", 0x40000009), ("</indent", 0xC0000009), ("<li", 0x4000000A), ("</li", 0xC000000A),
        ("<u", 0x4000000B), ("</u", 0xC000000B), ("<s", 0x4000000C), ("</s", 0xC000000C)]
QUOTE = 4
# Parameter names with their kinds, in table order; the bit of each is its index.
PARAMS = [("halign=", "align"), ("artSize=", "pair"), ("consumeV=", "unsigned"), ("fileId=", "unsigned"),
          ("color=", "color"), ("size=", "pair"), ("hoverColor=", "color"), ("textFlow=", "unsigned"),
          ("viewPos=", "pair"), ("viewSize=", "pair"), ("=", "unsigned"), ("text=", "text")]
PRINTED = ["halign", "artSize", "consumeV", "fileId", "color", "size", "hoverColor", "textFlow", "viewPos",
           "viewSize", "value", "text"]
ALIGNS = [("center", 1), ("left", 2), ("right", 3)]
COLORS = {"CinName": 0xFFFFD373, "ItemCommon": 0xFFFFFFFF, "ItemEnhance": 0xFFA0F5F8,
          "ItemUncommon": 0xFFB38AEC, "ItemRare": 0xFFFFD24F, "ItemUnique": 0xFF00FF00,
          "ItemUniquePvp": 0xFFED1C24, "ItemDull": 0xFFA0A0A0, "ItemBasic": 0xFFFFFFFF,
          "ItemBonus": 0xFFA0F5F8, "ItemAssign": 0xFF6CC16D, "ItemCustom": 0xFFA0A0A0,
          "ItemRestrict": 0xFFF67D4D, "ItemSell": 0xFFFFFF00, "Label": 0xFFFFEAB8, "Quest": 0xFF00FF00,
          "SkillDull": 0xFFA0A0A0, "Warning": 0xFFED0002}
# The text styles markuptool defines.
STYLES = {"Body": 0, "Big": 5, "Title_Small": 9}

SERIES = "CtlTextMl::ConvertParamSeries() "
KIND_MESSAGES = {
    "align": SERIES + 'ERROR: Unknown alignment name detected. Context: "%s".',
    "color": SERIES + 'ERROR: Invalid color detected. Context: "%s".',
    "pair": SERIES + 'ERROR: Invalid coordinate format detected. Context: "%s".',
    "unsigned": SERIES + 'ERROR: Invalid unsigned integer detected. Context: "%s".',
    "text": SERIES + 'ERROR: Invalid text param. Context: "%s".',
}
BAD_NAME = SERIES + 'ERROR: Invalid parameter name detected. Context: "%s".'
REDUNDANT = SERIES + 'WARNING: Redundant tag parameter found and ignored. Full Context: "%s".'
BAD_TAG = 'CtlTextMl::Markup() ERROR: Invalid tag name detected. Context: "%s".'
NON_HEX = ('CtlTextMl::ConvertParamUnsigned() ERROR: A non-hex character was found in some text that should be a '
           'set of six hex digits. Both upper and lower case letters are accepted. Example of a correct number: '
           '"#32F00d". Context: "%s".')
SEPARATOR = ('CtlTextMl::ConvertParamUnsigned() WARNING: An unexpected digit separator was found inside of text for '
             'an unsigned integer. If this is because of a numerical substitution being made during text decoding, '
             'please use "[nosep]" to remove these digit serperators. Context: "%s".')
PAREN = ('CtlTextMl::ConvertParamCoordinateFloat() ERROR: Coordinates must begin with a left parenthesis. '
         'Example: "(200, 100)" Context: "%s".')
TOO_FEW = ('CtlTextMl::ConvertParamCoordinateFloat() ERROR: %u dimensions were expected, but only %u dimension(s) '
           'could be parsed out. Context: "%s".')
TOO_MANY = ('CtlTextMl::ConvertParamCoordinateFloat() ERROR: %u dimensions were expected, but the coordinate\'s end '
            'was not found after %u dimensions were parsed out. Context: "%s".')
DELIMITER = ('CtlTextMl::ConvertParamCoordinateFloat() ERROR: A dimension delimeter was expected, but could not be '
             'found. Context: "%s".')
HEX = "0123456789abcdefABCDEF"


def fold(text):
    """ASCII letters only, as the client compares names."""
    return "".join(chr(ord(c) + 32) if "A" <= c <= "Z" else c for c in text)


def escape(text):
    return "".join(c if 0x20 <= ord(c) < 0x7F and c != "\\" else "\\u%04X" % ord(c) for c in text)


class Parser:
    """One text's walk; `text` ends with a "\\0" terminator, positions index it."""

    def __init__(self, text):
        self.t = text + "\0"
        self.out = []

    def at(self, i):
        return self.t[i]

    def rest(self, i):
        return self.t[i:self.t.index("\0", i)]

    def log(self, template, context, *numbers):
        head, tail = template.split("%s")
        line = (head % numbers if numbers else head) + context + tail
        line = line[:LOG_UNITS - 1]
        close = line.find(">")
        if close >= 0:
            line = line[:close + 1]
        self.out.append("LOG 2 " + escape(line))

    def match(self, table, i):
        """First entry in table order whose text begins the input (ASCII case ignored)."""
        for text, value in table:
            if fold(self.t[i:i + len(text)]) == fold(text):
                return i + len(text), value
        return None, None

    def unsigned(self, i, warn):
        c = self.at(i)
        if c == "#":
            digits = self.t[i + 1:i + 7]
            for d in digits:
                if d not in HEX or d == "\0":
                    self.log(NON_HEX, self.rest(i))
                    return None, None
            return i + 7, 0xFF000000 | int(digits, 16)
        if c in "@$":
            end = i + 1
            while self.at(end) not in " >\0":
                end += 1
            name = fold(self.t[i + 1:end][:NAME_UNITS])
            table = COLORS if c == "@" else STYLES
            for key, value in table.items():
                if fold(key) == name:
                    return end, value
            return None, None
        if c == "0" and self.at(i + 1) == "x":
            end = i + 2
            while end - (i + 2) < 8 and self.at(end) in HEX:
                end += 1
            return end, int(self.t[i + 2:end] or "0", 16)
        if not c.isascii() or not c.isdigit():
            return None, None
        end = i
        while self.at(end).isascii() and self.at(end).isdigit():
            end += 1
        if warn and self.at(end) in ",.":
            self.log(SEPARATOR, self.rest(i))
        return end, int(self.t[i:end]) % (1 << 32)

    def pair(self, i):
        if self.at(i) != "(":
            self.log(PAREN, self.rest(i))
            return None, None
        values = []
        p = i + 1
        for k in range(2):
            while self.at(p) in SPACES and self.at(p) != "\0":
                p += 1
            if self.at(p) in ")>\0":
                self.log(TOO_FEW, self.rest(i), 2, k)
                return None, None
            p, value = self.unsigned(p, False)
            if p is None:
                return None, None
            values.append(struct.unpack("<f", struct.pack("<f", float(value)))[0])
            while self.at(p) in SPACES and self.at(p) != "\0":
                p += 1
            if k == 1:
                break
            if self.at(p) != ",":
                self.log(DELIMITER, self.rest(p))
                return None, None
            p += 1
        if self.at(p) in ")>" and self.at(p) != "\0":
            return p + 1, values
        if self.at(p) == "\0":
            return p, values
        self.log(TOO_MANY, self.rest(i), 2, 2)
        return None, None

    def text_value(self, i):
        end = self.t.find(">", i, self.t.index("\0", i))
        if end < 0:
            return None, None
        return end, self.t[i:end][:TEXT_UNITS - 1]

    def value(self, kind, i):
        if kind == "align":
            return self.match(ALIGNS, i)
        if kind == "pair":
            return self.pair(i)
        if kind == "text":
            return self.text_value(i)
        return self.unsigned(i, True)

    def skip_to_space(self, p):
        while self.at(p) not in ">\0" and self.at(p) not in SPACES:
            p += 1
        return p

    def series(self, start):
        given = {}
        p = start
        while True:
            while self.at(p) in SPACES and self.at(p) != "\0":
                p += 1
            if self.at(p) in ">\0":
                return p, given
            name = p
            p, index = self.match([(text, n) for n, (text, _) in enumerate(PARAMS)], p)
            if p is None:
                self.log(BAD_NAME, self.rest(name))
                p = self.skip_to_space(name)
                continue
            if index in given:
                self.log(REDUNDANT, self.rest(start))
                continue
            kind = PARAMS[index][1]
            end, value = self.value(kind, p)
            if end is None:
                self.log(KIND_MESSAGES[kind], self.rest(name))
                p = self.skip_to_space(p)
                continue
            given[index] = value
            p = end

    def tag_line(self, code, given):
        mask = sum(1 << n for n in given)
        line = "TAG %08X %03X" % (code, mask)
        for n in sorted(given):
            v = given[n]
            if PRINTED[n] in ("artSize", "size", "viewPos", "viewSize"):
                line += " %s=%.9g,%.9g" % (PRINTED[n], v[0], v[1])
            elif PRINTED[n] in ("color", "hoverColor"):
                line += " %s=%08X" % (PRINTED[n], v)
            elif PRINTED[n] == "text":
                line += " text=" + escape(v)
            else:
                line += " %s=%u" % (PRINTED[n], v)
        return line

    def tokens(self):
        p = 0
        skip = 0
        while self.at(p) != "\0":
            if self.at(p) == "<" and not skip:
                end, code = self.match(TAGS, p)
                if end is None:
                    self.log(BAD_TAG, self.rest(p))
                    self.out.append("BADTAG")
                    while self.at(p) not in ">\0":
                        p += 1
                else:
                    p, given = self.series(end)
                    self.out.append(self.tag_line(code, given))
                    if code == QUOTE:
                        skip = given.get(10, 0xFFFFFFFF)
                if self.at(p) != "\0":
                    p += 1
                continue
            end = p
            if skip:
                while end - p < skip and self.at(end) != "\0":
                    end += 1
                skip -= end - p
            else:
                while self.at(end) not in "<\0":
                    end += 1
            self.out.append("TEXT " + escape(self.t[p:end]))
            p = end
        self.out.append("END")
        return self.out


# Random texts: mostly pieces of the language, right and wrong, in random case.
PIECES_PLAIN = ["hello ", "a", " ", "%s", "%n", "%%", ">", ",", ".", "\n", "\t", "\u00e9t\u00e9", "\u4e2d",
                "(", ")", "=", "#", "@", "$", "0x", "x"]
VALUE_PIECES = ["#FF8000", "#ff80", "#12G456", "#ABCDEF1", "@Quest", "@quest", "@ITEMRARE", "@NoSuchName",
                "@Label ", "$Big", "$body", "$Nope", "$Title_Small", "0x1F", "0x123456789", "0x", "0X1F",
                "4294967297", "1,000", "2.5", "12ab", "-5", "", "0", "99999999999999999999", "@", "$"]


def random_case(r, text):
    return "".join(c.upper() if r.random() < 0.3 else (c.lower() if r.random() < 0.3 else c) for c in text)


def random_pair(r):
    forms = ["(%s,%s)", "( %s , %s )", "(%s,%s", "%s,%s", "(%s)", "(%s,)", "(%s,%s,%s)", "()", "(%s %s)"]
    form = r.choice(forms)
    return form % tuple(r.choice(VALUE_PIECES[:20] + ["16", "32", " 8", "0"]) for _ in range(form.count("%s")))


def random_param(r):
    name, kind = r.choice(PARAMS + [("bogus=", "unsigned"), ("size", "pair"), ("halign=", "align")])
    name = random_case(r, name)
    if kind == "align":
        value = r.choice(["center", "LEFT", "right", "rightmost", "middle", ""])
    elif kind == "pair":
        value = random_pair(r)
    elif kind == "text":
        value = r.choice(["Hello there", "", "x" * r.choice([5, 126, 127, 128, 200]), "a%sb"])
    else:
        value = r.choice(VALUE_PIECES)
    return name + value


def random_tag(r):
    roll = r.random()
    if roll < 0.7:
        name = r.choice(TAGS)[0]
    elif roll < 0.85:
        name = r.choice(["<bold", "<pre", "<span", "<i", "</x", "<", "<Br", "<brxx", "<imgs", "</", "<quot"])
    else:
        name = "<" + "".join(r.choice("abcdefghilnpqrstuxz/") for _ in range(r.randint(1, 6)))
    tag = random_case(r, name)
    if r.random() < 0.5:
        tag += "=" + r.choice(VALUE_PIECES)
    for _ in range(r.choice([0, 0, 1, 1, 2, 3, 5])):
        tag += r.choice([" ", " ", "  ", "\t"]) + random_param(r)
    if r.random() < 0.92:
        tag += ">"
    return tag


def random_text(r):
    parts = []
    for _ in range(r.randint(1, 12)):
        parts.append(random_tag(r) if r.random() < 0.6 else r.choice(PIECES_PLAIN))
    return "".join(parts)


def to_hex(text):
    return "".join("%04X" % ord(c) for c in text)


def run(launcher, program, seed, count):
    print("markup_ref.py: seed %d, %d texts" % (seed, count), flush=True)
    r = random.Random(seed)
    texts = [random_text(r) for _ in range(count)]
    expected = []
    for text in texts:
        expected.append(Parser(text).tokens())
    with tempfile.TemporaryDirectory() as folder:
        src = os.path.join(folder, "texts.txt")
        out = os.path.join(folder, "tokens.txt")
        with open(src, "w") as f:
            for text in texts:
                f.write(to_hex(text) + "\n")
        command = launcher + [program, windows_path(src), windows_path(out)]
        subprocess.run(command, check=True, timeout=240)
        with open(out, encoding="ascii") as f:
            lines = f.read().split("\n")
    got = []
    current = []
    for line in lines:
        if not line:
            continue
        current.append(line)
        if line == "END":
            got.append(current)
            current = []
    if len(got) != len(texts):
        print("FAIL: markuptool gave %d texts of %d" % (len(got), len(texts)))
        return 1
    failures = 0
    for n, (text, want, have) in enumerate(zip(texts, expected, got)):
        if want != have:
            failures += 1
            if failures <= 5:
                print("FAIL: text %d %s" % (n, escape(text)))
                for k in range(max(len(want), len(have))):
                    a = want[k] if k < len(want) else "-"
                    b = have[k] if k < len(have) else "-"
                    if a != b:
                        print("  token %d\n    reference %s\n    client    %s" % (k, a, b))
                        break
    tokens = sum(len(t) for t in expected)
    print("markup_ref.py: %d texts, %d tokens, %d disagree (seed %d)" % (len(texts), tokens, failures, seed))
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--run", nargs="+", metavar="LAUNCHER... PROGRAM")
    parser.add_argument("--show")
    parser.add_argument("--seed", type=int, default=SEED)
    parser.add_argument("--count", type=int, default=COUNT)
    args = parser.parse_args()
    if args.show is not None:
        print("\n".join(Parser(args.show).tokens()))
        return 0
    if not args.run:
        parser.error("--run or --show")
    launcher = [part for part in args.run[:-1] if part]
    return run(launcher, args.run[-1], args.seed, args.count)


if __name__ == "__main__":
    sys.exit(main())
