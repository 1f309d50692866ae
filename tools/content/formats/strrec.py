"""String records of the string files: a 6-byte header {size, base, bits, reserved} and a body
that is UTF-16LE text (plain) or a bit stream of character codes (packed)."""
import struct

# Codes 1-31 of packed bodies.
TABLE = "0123456strnum()[]<>%#/:-'\" ,.!\n"
assert len(TABLE) == 31
TABLE_CODE = {ch: k + 1 for k, ch in enumerate(TABLE)}
HEADER = 6
EMPTY = struct.pack("<HHBB", HEADER, 0, 16, 0)


def record(body, base, bits):
    return struct.pack("<HHBB", HEADER + len(body), base, bits, 0) + body


def plain_body(text):
    return text.encode("utf-16-le")


def pack_codes(codes, bits, extra_bytes=0):
    acc = 0
    for k, code in enumerate(codes):
        acc |= code << (k * bits)
    size = (len(codes) * bits + 7) // 8 + extra_bytes
    return acc.to_bytes(size, "little")


def packed_layout(text):
    """(base, bits) of the smallest packed form of text."""
    others = [ord(ch) for ch in text if ch not in TABLE_CODE]
    if not others:
        return 0, 5
    base = min(others)
    top = max(others) - base + 32
    return base, max(5, top.bit_length())


def packed_body(text, base, bits):
    codes = [TABLE_CODE[ch] if ch in TABLE_CODE else ord(ch) - base + 32 for ch in text]
    for code in codes:
        if not 0 < code < (1 << bits):
            raise ValueError(f"text {text!r} does not pack with base {base} and {bits} bits")
    return pack_codes(codes, bits)


def smallest(text):
    """(body, base, bits) of the smaller of the plain and the packed form."""
    if not text:
        return b"", 0, 16
    base, bits = packed_layout(text)
    packed = packed_body(text, base, bits)
    plain = plain_body(text)
    if len(packed) < len(plain):
        return packed, base, bits
    return plain, 0, 16


def odd_plain(text):
    """Base 0, 16 bits and an odd body: read as packed 16-bit codes (the last one zero)."""
    codes = [TABLE_CODE.get(ch, ord(ch) + 32) for ch in text]
    return pack_codes(codes, 16, 1), 0, 16


def wide_packed(text, base=0x20):
    """Packed 16-bit codes with a base other than 0."""
    codes = [TABLE_CODE.get(ch, ord(ch) - base + 32) for ch in text]
    return pack_codes(codes, 16), base, 16


def parse(data, pos):
    """(size, base, bits, body) of the record at pos; ValueError when it is bad."""
    if len(data) - pos < HEADER:
        raise ValueError("short record")
    size, base, bits, _ = struct.unpack_from("<HHBB", data, pos)
    if size < HEADER or pos + size > len(data) or not 1 <= bits <= 16:
        raise ValueError("bad record header")
    return size, base, bits, bytes(data[pos + HEADER:pos + size])


def render(body, base, bits):
    """The text of a body as the reader sees it."""
    if base == 0 and bits == 16 and len(body) % 2 == 0:
        return body.decode("utf-16-le")
    acc = int.from_bytes(body, "little")
    out = []
    for k in range(len(body) * 8 // bits + 1):
        code = (acc >> (k * bits)) & ((1 << bits) - 1)
        if code == 0:
            break
        out.append(TABLE[code - 1] if code < 32 else chr(base + code - 32))
    return "".join(out)
