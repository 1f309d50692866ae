"""Encoded text strings: the word format in which every visible text travels.

A string is a list of 16-bit words ending with 0. It names localised strings by number (segments)
and carries their parameters; segments are joined by the separator word 2. Numbers are written in
base 32,512, most significant digit first, each digit d as 0x100 + d, every word but the last with
bit 0x8000. Used by the content generator and the test servers to build texts, and to check texts
the way the client checks those it receives.
"""

END = 0
TERM_INTERMEDIATE = 1
SEPARATOR = 2
CONCAT_LITERAL = 3
STRING_CHAR_FIRST = 10
WORD_VALUE_BASE = 0x100
WORD_VALUE_RANGE = 0x7F00
WORD_BIT_MORE = 0x8000

# Ids name strings 0..100297; 100298 is the "no text" value.
TEXT_ID_NONE = 100298
# Nested bodies a text from outside may hold.
MAX_DEPTH = 16

# Parameter kinds: numbers, literal text, nested strings, player numbers.
NUMERIC_KINDS = set(range(1, 7)) | set(range(13, 16))
LITERAL_KINDS = set(range(7, 10))
NESTED_KINDS = set(range(10, 13))


def number(value, min_words=1):
    """The words of a non-negative number (an extra value takes at least two)."""
    if value < 0:
        raise ValueError("numbers are unsigned")
    digits = []
    while True:
        digits.append(value % WORD_VALUE_RANGE)
        value //= WORD_VALUE_RANGE
        if not value:
            break
    digits += [0] * (min_words - len(digits))
    digits.reverse()
    return [WORD_VALUE_BASE + d + (WORD_BIT_MORE if i + 1 < len(digits) else 0) for i, d in enumerate(digits)]


def units(text):
    """UTF-16 code units of a text."""
    data = text.encode("utf-16-le")
    return [int.from_bytes(data[i:i + 2], "little") for i in range(0, len(data), 2)]


def literal(text):
    """Literal parameter text: "[", backslash and "]" get a backslash before them; then word 1."""
    out = []
    for unit in units(text):
        if unit < STRING_CHAR_FIRST:
            raise ValueError(f"character {unit:#x} cannot stand in a literal")
        if 0x5B <= unit <= 0x5D:
            out.append(0x5C)
        out.append(unit)
    return out + [TERM_INTERMEDIATE]


def segment(text_id, params=(), extra=None):
    """The words of one segment (no terminator). params: (kind, value) pairs; a value is an int
    for numeric kinds, a str for literal kinds, a complete encoded string for nested kinds.
    extra: the 64-bit value servers attach to a segment, or None."""
    if not 0 <= text_id < 1 << 32:
        raise ValueError("ids are 32-bit")
    out = number(text_id)
    if extra is not None:
        if not 0 <= extra < 1 << 64:
            raise ValueError("extra values are 64-bit")
        out += number(extra, 2)
    for kind, value in params:
        out.append(WORD_VALUE_BASE + kind)
        if kind in NUMERIC_KINDS:
            if not 0 <= value < 1 << 32:
                raise ValueError("numeric parameters are 32-bit")
            out += number(value)
        elif kind in LITERAL_KINDS:
            out += literal(value)
        elif kind in NESTED_KINDS:
            if not value or value[-1] != END or END in value[:-1]:
                raise ValueError("a nested string is a complete encoded string")
            out += value[:-1] + [TERM_INTERMEDIATE]
        else:
            raise ValueError(f"no parameter kind {kind}")
    return out


def concat(*segments):
    """A complete string of segments joined by separators."""
    out = []
    for words in segments:
        if out:
            out.append(SEPARATOR)
        out += words
    return out + [END]


def encode(text_id, *params, extra=None):
    """A complete string of one segment."""
    return concat(segment(text_id, params, extra))


class _Invalid(Exception):
    pass


class _Reader:
    """Tolerant reading of one string; every fault raises _Invalid."""

    def __init__(self, words):
        self.words = words
        self.at = 0

    def peek(self):
        if self.at >= len(self.words):
            raise _Invalid("past the end")
        return self.words[self.at]

    def take(self):
        word = self.peek()
        self.at += 1
        return word

    def number(self, bits):
        value = 0
        while True:
            word = self.take()
            digit = (word & ~WORD_BIT_MORE) - WORD_VALUE_BASE
            if digit < 0:
                raise _Invalid("not a number word")
            value = value * WORD_VALUE_RANGE + digit
            if value >> bits:
                raise _Invalid("number too wide")
            if not word & WORD_BIT_MORE:
                return value

    def literal_text(self):
        while True:
            word = self.take()
            if word == TERM_INTERMEDIATE:
                return
            if word < STRING_CHAR_FIRST:
                raise _Invalid("not a character")

    def segment(self, depth):
        if self.number(32) > TEXT_ID_NONE:
            raise _Invalid("no such string")
        if self.peek() & WORD_BIT_MORE:
            self.number(64)
        while self.peek() > CONCAT_LITERAL:
            kind = self.take() - WORD_VALUE_BASE
            if kind in NESTED_KINDS:
                if depth >= MAX_DEPTH:
                    raise _Invalid("nested too deep")
                if self.items(depth + 1) != TERM_INTERMEDIATE:
                    raise _Invalid("nested body ended by the terminator")
            elif kind in LITERAL_KINDS:
                self.literal_text()
            elif kind in NUMERIC_KINDS:
                self.number(32)
            else:
                raise _Invalid("not a parameter")

    def items(self, depth):
        """Reads items up to the word that ends them; returns that word."""
        while True:
            word = self.peek()
            if word in (END, TERM_INTERMEDIATE):
                self.at += 1
                return word
            if word == CONCAT_LITERAL:
                self.at += 1
                self.literal_text()
                continue
            if word == SEPARATOR:
                self.at += 1
            self.segment(depth)


def is_valid(words):
    """True when the zero-terminated string (words after its first 0 are ignored) begins with a
    segment and reads completely: what the client accepts from outside."""
    if END not in words:
        return False
    words = list(words[:words.index(END) + 1])
    if (words[0] & ~WORD_BIT_MORE) < WORD_VALUE_BASE:
        return False
    reader = _Reader(words)
    try:
        return reader.items(0) == END and reader.at == len(words)
    except _Invalid:
        return False
