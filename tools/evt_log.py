#!/usr/bin/env python3
"""Reader of the program's event-log files, written from the format alone (standard library only).

A log is an 8-byte header (magic b"rtve" = 0x65767472 little-endian, 32-bit build number)
followed by records: a type byte (bits 0-6 the event type, bit 7 the live mark), a 16-bit
length for variable-size types, then the payload.

Usage: evt_log.py <file>        prints one line per record and a summary
"""
import struct
import sys

MAGIC = 0x65767472
VARIABLE = -1
# Payload size of every event type 0-41 (-1: variable, the length follows the type byte).
SIZES = [
    4, 4, 4, 12, VARIABLE, 4, 0, 16, 0, 0,
    4, 4, 28, 8, 8, VARIABLE, 0, VARIABLE, 12, 12,
    VARIABLE, 0, 12, VARIABLE, 4, 12, 12, 0, 24, 24,
    0, 24, 24, 24, 8, VARIABLE, 0, 8, 0, 8,
    4, 8,
]
START = 4
START_HEADER = 16           # file time (64), clock (32), payload size (32)
START_RECORD = 1140         # the start parameters that follow the header
PASSWORD_OFFSET = 540       # UTF-16, 256 units, inside the start parameters
PASSWORD_BYTES = 512
APP_MESSAGE = 35
KEY_CODES = 117
NAMES = {
    0: "activate", 1: "clock", 2: "frame", 3: "char", 4: "start", 5: "capture", 6: "quit",
    8: "gr-notice", 9: "gr-restored", 25: "key-down", 26: "key-up", 27: "focus-lost",
    28: "mouse-relative", 29: "mouse-down", 30: "mouse-left", 31: "mouse-move", 32: "mouse-up",
    33: "wheel", 34: "moved", 35: "app-message", 36: "focus-gained", 37: "size", 40: "signal",
    41: "frame-result",
}


class LogError(Exception):
    pass


class Record:
    def __init__(self, offset, type_, live, payload):
        self.offset = offset
        self.type = type_
        self.live = live
        self.payload = payload

    def words(self, fmt=None):
        """The payload as little-endian 32-bit words (or by a struct format)."""
        if fmt is None:
            fmt = "<%dI" % (len(self.payload) // 4)
        return struct.unpack_from(fmt, self.payload)

    def describe(self):
        name = NAMES.get(self.type, "type%d" % self.type)
        text = "%6d %s%s %d bytes" % (self.offset, name, "*" if self.live else "", len(self.payload))
        if self.type in (1, 2, 0, 5, 40):
            text += " %d" % self.words()[0]
        elif self.type in (25, 26, 3):
            text += " %s %#x flags %#x modifiers %d" % (("code",) + self.words() if self.type != 3
                                                        else ("unit",) + self.words())
        elif self.type in (28, 29, 31, 32, 33):
            text += " button %d flags %d x %.4f y %.4f buttons %#x modifiers %d" % self.words("<iIffII")
        elif self.type in (34, 37):
            text += " %d %d" % self.words("<ii")
        elif self.type == 41:
            text += " %d %d" % self.words()
        return text


def check_payload(type_, payload):
    """What the program itself checks before it uses a record."""
    if type_ == START:
        if len(payload) < START_HEADER:
            return "start record shorter than its header"
        file_time, _clock, size = struct.unpack_from("<QII", payload)
        if size != len(payload) - START_HEADER:
            return "start header gives %d payload bytes, record has %d" % (size, len(payload) - START_HEADER)
        if file_time == 0:
            return "start header without a file time"
    elif type_ == APP_MESSAGE:
        if len(payload) < 12 or struct.unpack_from("<I", payload, 8)[0] != len(payload) - 12:
            return "application message inconsistent with its header"
    elif type_ in (1, 2) and struct.unpack_from("<I", payload)[0] > 600000:
        return "elapsed time beyond 600,000 ms"
    elif type_ in (25, 26) and struct.unpack_from("<I", payload)[0] >= KEY_CODES:
        return "key code beyond the table"
    elif type_ in (29, 32) and struct.unpack_from("<I", payload)[0] >= 5:
        return "mouse button beyond 4"
    return None


def parse(data):
    """Returns (build, records); raises LogError at the first fault."""
    if len(data) < 8:
        raise LogError("shorter than the header")
    magic, build = struct.unpack_from("<II", data)
    if magic != MAGIC:
        raise LogError("bad magic %#x" % magic)
    records = []
    at = 8
    while at < len(data):
        offset = at
        byte = data[at]
        type_ = byte & 0x7F
        at += 1
        if type_ >= len(SIZES):
            raise LogError("unknown type %d at offset %d" % (type_, offset))
        size = SIZES[type_]
        if size == VARIABLE:
            if at + 2 > len(data):
                raise LogError("record at offset %d cut short in its length" % offset)
            size = struct.unpack_from("<H", data, at)[0]
            at += 2
        if at + size > len(data):
            raise LogError("record at offset %d cut short: %d of %d bytes" % (offset, len(data) - at, size))
        payload = data[at:at + size]
        fault = check_payload(type_, payload)
        if fault:
            raise LogError("record at offset %d: %s" % (offset, fault))
        records.append(Record(offset, type_, bool(byte & 0x80), payload))
        at += size
    return build, records


def read(path):
    with open(path, "rb") as f:
        return parse(f.read())


def ticks(records):
    """The records between the start and the quit, cut after each frame result: one list per tick."""
    out, current = [], []
    for record in records[1:-1]:
        current.append(record)
        if record.type == 41:
            out.append(current)
            current = []
    if current:
        out.append(current)
    return out


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    try:
        build, records = read(sys.argv[1])
    except LogError as error:
        print("invalid:", error)
        return 1
    print("build %d, %d records" % (build, len(records)))
    for record in records:
        print(record.describe())
    return 0


if __name__ == "__main__":
    sys.exit(main())
