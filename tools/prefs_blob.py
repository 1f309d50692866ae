#!/usr/bin/env python3
"""Independent model of the account and character preference blobs (standard library only).

Writes random states of the account and character groups with the blob the format's writer
rules give for each; the Windows test (suite PrefsModel) sets each state, encodes it and compares
the bytes, then decodes the model's blob and encodes it again. With --run, passes the file in
OV_PREFS_MODEL.

Case lines: "defkey SLOT ACTION" (the default key map the model assumes), "state N", then
"number ID VALUE", "key SLOT ACTION", "string ID HEX-UNITS" (or "-" for empty),
"value ID VALUE", "window ID FLAGS H1 V1 H2 V2" (float bits in hex), "blob GROUP HEX".

  prefs_blob.py --account [ID=VALUE ...]   prints (hex) the account blob of the defaults with the
                                           named numeric preferences set (by identifier)
  prefs_blob.py --numbers HEX              prints "ID=VALUE" for each numeric preference of the
                                           account group that the account blob holds
"""
import math
import random
import struct
import sys

import case_file

SEED = 0x0B10B
STATES = 80

# Definitions by identifier: (stored number, group). 0 account, 1 character, 2 local.
NUMBERS = [
    (72, 0), (73, 0), (17, 0), (16, 0), (31, 0), (35, 0), (18, 0), (19, 0), (20, 0), (21, 0), (22, 0),
    (36, 1), (58, 1), (10, 1), (11, 1), (12, 1), (13, 1), (48, 0), (76, 0), (49, 2), (40, 2), (9, 0),
    (5, 0), (3, 0), (47, 0), (38, 0), (37, 0), (63, 0), (64, 0), (65, 0), (66, 0), (67, 0), (68, 0),
    (69, 0), (70, 0), (71, 0), (30, 0), (79, 0), (53, 0), (54, 0), (55, 0), (56, 0), (57, 0), (52, 0),
    (1, 2), (15, 2), (2, 2), (4, 0), (6, 1), (7, 1), (77, 0), (43, 0), (42, 0), (50, 0), (34, 2),
    (39, 2), (33, 2), (60, 0), (75, 0), (14, 0), (78, 0), (25, 0), (26, 0), (27, 0), (28, 0), (29, 2),
    (8, 0), (61, 2), (62, 2), (41, 0), (74, 0), (80, 2), (81, 2), (82, 2), (83, 2), (84, 2), (85, 2),
    (86, 2), (87, 2), (88, 0), (89, 2), (90, 2), (91, 2), (92, 2), (93, 2), (94, 0), (95, 0), (96, 0),
    (97, 0), (98, 0), (99, 0), (100, 0), (101, 0),
]
STRING_GROUPS = [2, 0, 2]
# (stored id, group, limits or None, mapping pairs {value: code} or None)
VALUES = [
    (27, 0, None, [(1, 0), (0, 1)]), (16, 2, None, None), (14, 2, None, None), (29, 0, None, None),
    (30, 0, None, None), (31, 0, None, None), (32, 0, None, None), (21, 2, (0, 100), None),
    (15, 2, (0, 229376), None), (12, 2, (0, 5), None), (0, 2, None, None), (20, 2, None, None),
    (13, 2, (0, 65535), None), (1, 2, None, None), (2, 2, (640, None), None), (3, 2, (480, None), None),
    (24, 0, None, [(2, 2), (0, 0), (1, 1)]),
    (25, 0, None, [(0, 0), (1, 1), (2, 2), (3, 7), (4, 3), (5, 4), (6, 5), (7, 6)]),
    (26, 0, None, [(2, 2), (0, 0), (1, 1)]), (17, 2, (0, 4), None), (23, 2, (0, 7), None),
    (22, 2, (0, 6), None), (4, 2, (0, 2), None), (28, 2, None, None), (9, 2, (0, 100), None),
    (18, 2, (0, 100), None), (10, 2, (0, 100), None), (11, 2, (0, 100), None), (19, 2, (0, 100), None),
    (33, 0, None, None), (5, 2, None, None), (6, 2, None, None), (7, 2, None, None), (8, 2, None, None),
    (34, 2, None, None), (35, 2, None, None), (36, 2, None, None), (37, 2, None, None),
    (38, 2, None, None), (39, 2, None, None), (40, 0, (0, 2), None),
]
WINDOW_STORED = [
    49, 50, 55, 44, 3, 58, 103, 0, 77, 78, 7, 82, 5, 48, 56, 76, 54, 53, 57, 59, 10, 6, 60, 4, 45, 61,
    29, 62, 11, 13, 12, 8, 63, 9, 1, 14, 15, 28, 18, 19, 20, 90, 21, 22, 23, 47, 24, 25, 80, 26, 27, 68,
    69, 70, 31, 17, 39, 81, 32, 33, 93, 89, 34, 42, 35, 46, 36, 91, 51, 65, 66, 85, 30, 16, 84, 86, 87,
    88, 79, 37, 64, 38, 92, 52, 83, 71, 72, 73, 74, 75, 40, 67, 43, 94, 95, 96, 97, 98, 99, 100, 101, 102,
]
KEY_SLOTS = 117
# The default key map of the constant tables (slot: action; listed ranges unbound, other slots
# their own number); the test checks it still holds.
DEFAULT_BINDINGS = {
    0: 137, 1: 148, 2: 208, 3: 160, 4: 147, 9: 175, 10: 158, 13: 149, 14: 195, 15: 192, 16: 174, 17: 161,
    18: 190, 20: 136, 21: 128, 22: 149, 28: 172, 29: 162, 30: 163, 31: 173, 32: 129, 33: 130, 34: 131,
    35: 132, 36: 178, 37: 179, 38: 180, 39: 181, 40: 184, 41: 228, 42: 141, 43: 135, 49: 164, 50: 165,
    51: 166, 52: 167, 53: 168, 54: 169, 55: 170, 56: 171, 65: 162, 66: 194, 67: 147, 68: 163, 69: 146,
    70: 160, 71: 186, 72: 138, 73: 139, 74: 218, 75: 143, 76: 142, 77: 140, 78: 185, 79: 189, 80: 191,
    81: 145, 82: 183, 83: 172, 84: 159, 85: 182, 86: 188, 87: 173, 88: 177, 89: 253, 90: 144, 105: 136,
    113: 187, 115: 187,
}
UNBOUND_KEYS = set(range(44, 48)) | set(range(58, 65)) | {107, 108, 109, 112, 114}
DEFAULT_KEYS = [DEFAULT_BINDINGS.get(slot, 116 if slot in UNBOUND_KEYS else slot) for slot in range(KEY_SLOTS)]


def window_group(ident):
    return 2 if ident == 70 else 1 if ident == 93 else 0


def default_window(ident):
    return [0x03 if ident <= 50 else 0x02, 0.0, 0.0, 0.0, 0.0]


class State:
    def __init__(self):
        self.numbers = [0] * len(NUMBERS)
        self.keys = list(DEFAULT_KEYS)
        self.strings = ["", "", ""]
        self.values = {}
        self.windows = [default_window(i) for i in range(len(WINDOW_STORED))]


def put16(out, value):
    out += struct.pack("<H", value & 0xFFFF)


def record(out, tag, payload):
    out.append(ord(tag))
    put16(out, len(payload))
    out += payload


def set_bytes(stored_numbers):
    return 4 * (max(stored_numbers) // 32 + 1) if stored_numbers else 0


def stored_code(ident, value):
    pairs = VALUES[ident][3]
    return dict(pairs)[value] if pairs else value


def round_half_away(x):
    return int(math.floor(abs(x) + 0.5)) * (1 if x >= 0 else -1)


def signed16(x):
    x &= 0xFFFF
    return x - 0x10000 if x & 0x8000 else x


def pair_of(first, second, flags, anchor_first, anchor_second):
    a, b = round_half_away(first), round_half_away(second)
    if flags & anchor_first:
        return signed16(a), (b - a) & 0xFFFF
    if flags & anchor_second:
        return signed16(b), (a - b) & 0xFFFF
    return signed16(a), (a + b) & 0xFFFF


def put_pair(out, pair):
    coordinate, extent = pair
    if extent & 0x8000:
        extent = 0
    if extent < 255 and abs(coordinate) <= 126:
        out += struct.pack("<bB", coordinate, extent)
        return True
    out += struct.pack("<hH", coordinate, extent)
    return False


class BitStream:
    def __init__(self):
        self.value, self.count = 0, 0

    def write(self, width, value):
        self.value |= (value & ((1 << width) - 1)) << self.count
        self.count += width

    def bytes(self):
        return self.value.to_bytes((self.count + 7) // 8, "little")


def encode(state, group):
    out = bytearray()
    put16(out, 8 if group == 0 else 5)
    bits = [b for b, g in NUMBERS if g == group]
    n = set_bytes(bits)
    present, on = bytearray(n), bytearray(n)
    for ident, (bit, g) in enumerate(NUMBERS):
        if g == group:
            present[bit // 8] |= 1 << (bit % 8)
            if state.numbers[ident]:
                on[bit // 8] |= 1 << (bit % 8)
    record(out, "f", bytes([n]) + present + on)
    if group == 0:
        keys = bytearray()
        changed = [s for s in range(KEY_SLOTS) if state.keys[s] != DEFAULT_KEYS[s]]
        put16(keys, len(changed))
        for s in changed:
            put16(keys, s)
            put16(keys, state.keys[s])
        record(out, "K", keys)
    strings = bytearray()
    for ident, g in enumerate(STRING_GROUPS):
        if g == group:
            text = state.strings[ident][:254]
            strings.append(len(text) + 1)
            for unit in text:
                put16(strings, unit)
            put16(strings, 0)
    record(out, "s", strings)
    ids = {v[0]: i for i, v in enumerate(VALUES) if v[1] == group}
    n = set_bytes(list(ids))
    bitset = bytearray(n)
    for stored in ids:
        bitset[stored // 8] |= 1 << (stored % 8)
    stream = BitStream()
    for stored in sorted(ids):
        code = stored_code(ids[stored], state.values.get(ids[stored], 0))
        length = max(code.bit_length(), 1)
        size_class = 3 if length >= 16 else 2 if length >= 8 else 1 if length >= 4 else 0
        stream.write(2, size_class)
        stream.write(4 << size_class, code)
    record(out, "v", bytes([n]) + bitset + stream.bytes())
    ids = {s: i for i, s in enumerate(WINDOW_STORED) if window_group(i) == group}
    n = set_bytes(list(ids))
    bitset, entries = bytearray(n), bytearray()
    for stored in sorted(ids):
        flags, h1, v1, h2, v2 = state.windows[ids[stored]]
        if flags & 3 == 3:
            continue
        bitset[stored // 8] |= 1 << (stored % 8)
        at = len(entries)
        entries.append((flags & 1) | ((flags >> 1) & 0x1E))
        if put_pair(entries, pair_of(h1, h2, flags, 0x04, 0x10)):
            entries[at] |= 0x20
        if put_pair(entries, pair_of(v1, v2, flags, 0x08, 0x20)):
            entries[at] |= 0x40
    record(out, "w", bytes([n]) + bitset + entries)
    return bytes(out)


def float32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def random_state(rng):
    state = State()
    for ident, (_, group) in enumerate(NUMBERS):
        if group != 2:
            state.numbers[ident] = rng.choice([0, 1, rng.getrandbits(32)])
    for slot in range(KEY_SLOTS):
        if rng.random() < 0.25:
            state.keys[slot] = rng.getrandbits(16)
    state.strings[1] = [rng.randint(1, 0xFFFF) for _ in range(rng.randint(0, 300))]
    for ident, (_, group, limits, pairs) in enumerate(VALUES):
        if group != 0:
            continue
        if pairs:
            state.values[ident] = rng.choice(pairs)[0]
        elif limits:
            state.values[ident] = rng.randint(limits[0], limits[1])
        else:
            state.values[ident] = rng.getrandbits(32) >> rng.randint(0, 31)
    for ident in range(len(WINDOW_STORED)):
        if window_group(ident) == 2 or rng.random() < 0.3:
            continue
        span = rng.choice([300, 70000])
        coords = [float32(rng.randint(-span, span) + rng.choice([0, 0.5, -0.5, 0.25, 0.75])) for _ in range(4)]
        state.windows[ident] = [rng.getrandbits(6) & ~2] + coords
    return state


def float_hex(x):
    return struct.pack(">f", x).hex()


def write_cases(path):
    rng = random.Random(SEED)
    with open(path, "w") as f:
        for slot, action in enumerate(DEFAULT_KEYS):
            f.write(f"defkey {slot} {action}\n")
        for n in range(STATES):
            state = random_state(rng)
            f.write(f"state {n}\n")
            for ident, value in enumerate(state.numbers):
                if NUMBERS[ident][1] != 2:
                    f.write(f"number {ident} {value}\n")
            for slot, action in enumerate(state.keys):
                f.write(f"key {slot} {action}\n")
            units = "".join(f"{u:04x}" for u in state.strings[1]) or "-"
            f.write(f"string 1 {units}\n")
            for ident, value in sorted(state.values.items()):
                f.write(f"value {ident} {value}\n")
            for ident, (flags, h1, v1, h2, v2) in enumerate(state.windows):
                if window_group(ident) != 2:
                    f.write(f"window {ident} {flags} {float_hex(h1)} {float_hex(v1)} {float_hex(h2)} {float_hex(v2)}\n")
            for group in (0, 1):
                f.write(f"blob {group} {encode(state, group).hex()}\n")
    return STATES


def account_blob(numbers, strings=None):
    """The account blob of the defaults with the numbers {identifier: value} and the strings
    {identifier: [units]} set."""
    state = State()
    for ident, value in numbers.items():
        if not 0 <= ident < len(NUMBERS) or NUMBERS[ident][1] != 0:
            raise ValueError(f"number {ident} is not one of the account group")
        state.numbers[ident] = value
    for ident, units in (strings or {}).items():
        if not 0 <= ident < len(STRING_GROUPS) or STRING_GROUPS[ident] != 0:
            raise ValueError(f"string {ident} is not one of the account group")
        state.strings[ident] = list(units)
    return encode(state, 0)


def records(blob):
    """{tag: payload} of a blob's records; None when a record runs past the end."""
    found, at = {}, 2
    while at < len(blob):
        if at + 3 > len(blob):
            return None
        length = struct.unpack_from("<H", blob, at + 1)[0]
        if at + 3 + length > len(blob):
            return None
        found[chr(blob[at])] = blob[at + 3:at + 3 + length]
        at += 3 + length
    return found


def account_strings(blob):
    """{identifier: [units]} of the account group's strings an account blob holds; None when the
    blob is not one or its string record does not read."""
    if len(blob) < 2 or struct.unpack_from("<H", blob)[0] != 8:
        return None
    payload = (records(blob) or {}).get("s")
    if payload is None:
        return None
    found, at = {}, 0
    for ident, group in enumerate(STRING_GROUPS):
        if group != 0:
            continue
        if at >= len(payload) or not payload[at] or at + 1 + 2 * payload[at] > len(payload):
            return None
        count = payload[at]
        units = struct.unpack_from(f"<{count}H", payload, at + 1)
        if units[-1] != 0:
            return None
        found[ident] = list(units[:-1])
        at += 1 + 2 * count
    return found


def account_numbers(blob):
    """{identifier: 0 or 1} of the account group's numbers an account blob holds; None when the
    blob is not one (its version or its first record)."""
    if len(blob) < 5 or struct.unpack_from("<H", blob)[0] != 8 or blob[2] != ord("f"):
        return None
    length = struct.unpack_from("<H", blob, 3)[0]
    payload = blob[5:5 + length]
    if not payload or len(payload) < 1 + 2 * payload[0]:
        return None
    n = payload[0]
    present, on = payload[1:1 + n], payload[1 + n:1 + 2 * n]
    found = {}
    for ident, (bit, group) in enumerate(NUMBERS):
        if group == 0 and bit // 8 < n and present[bit // 8] >> (bit % 8) & 1:
            found[ident] = on[bit // 8] >> (bit % 8) & 1
    return found


def main(argv):
    if argv[:1] == ["--account"]:
        numbers = {int(k): int(v) for k, v in (a.split("=") for a in argv[1:])}
        print(account_blob(numbers).hex())
        return 0
    if argv[:1] == ["--numbers"] and len(argv) == 2:
        found = account_numbers(bytes.fromhex(argv[1]))
        if found is None:
            print("not an account blob", file=sys.stderr)
            return 1
        for ident, value in sorted(found.items()):
            print(f"{ident}={value}")
        return 0
    return case_file.main(__doc__.splitlines()[0], write_cases, "OV_PREFS_MODEL", "PrefsModel", SEED)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
