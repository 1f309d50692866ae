#!/usr/bin/env python3
"""Independent reader and writer of the data archive file format (standard library only).

  archive.py dump FILE              list ids, streams and entries; verify every CRC and invariant
  archive.py new FILE               write a new empty archive as the program makes it
  archive.py pack FILE PATH...      a new archive holding each PATH (named <id>.<ext>) under its id
  archive.py fixtures DIR           write damaged fixtures and the case file the Windows test reads
  archive.py --run LAUNCHER EXE     fixtures into a temporary folder, run the test program on them,
                                    then check the archives it wrote

Layout: a 32-byte header at offset 0 (magic, header size, block size, CRC of bytes 0-11, table
offset u64, table size u32, flags u32); a table of 24-byte entries (entry 0: magic, sequence, 0,
count; 1 header, 2 directory, 3 table; file entries from 16 on: offset u64, size u32, trailer u16,
flags u8, stream u8, next u32, CRC u32); a directory of {id u32, index u32} slots. The table CRC
covers entries 0-2 and 4 to the end. Everything lies in block-aligned extents of 512 bytes.
"""
import os
import random
import struct
import subprocess
import sys
import tempfile
import zlib

MAGIC = 0x1A4C5433
MFT_MAGIC = 0x1A74664D
BLOCK = 512
ENTRY = struct.Struct("<QIHBBII")
HEAD = struct.Struct("<IIIIQ")
HEADER = struct.Struct("<IIIIQII")
SLOT = struct.Struct("<II")
FIRST_FILE = 16


class Fault(Exception):
    pass


def crc32(data):
    return zlib.crc32(data) & 0xFFFFFFFF


def round_up(size, block=BLOCK):
    return (size + block - 1) // block * block


def table_crc(table):
    return crc32(table[0:72] + table[96:])


def content(size, seed):
    """Stream bytes both sides can make from a size and a seed."""
    return bytes((seed + k * 13 + (k >> 5)) & 0xFF for k in range(size))


# ---------------------------------------------------------------- reading

class Archive:
    def __init__(self):
        self.header = None      # (magic, size, block, crc, offset, tsize, flags)
        self.block = BLOCK
        self.sequence = 0
        self.table_offset = 0
        self.entries = []       # (offset, size, trailer, flags, stream, next, crc)
        self.directory = {}     # id -> index
        self.slots = []


def read_header(data):
    if len(data) < 32:
        raise Fault("file shorter than a header")
    h = HEADER.unpack_from(data, 0)
    magic, size, block, crc = h[:4]
    if magic != MAGIC or size < 32 or not (1 <= block <= 65536 and block & (block - 1) == 0):
        raise Fault("invalid header")
    if crc32(data[0:12]) != crc:
        raise Fault("header CRC")
    return h


def load_table(data, offset, size, block):
    if size % 24 or size // 24 < 16 or offset + size > len(data):
        raise Fault("table size or place")
    n = size // 24
    raw = data[offset:offset + size]
    magic, sequence, zero, count, _ = HEAD.unpack_from(raw, 0)
    if magic != MFT_MAGIC or zero or count != n:
        raise Fault("table head")
    entries = [ENTRY.unpack_from(raw, 24 * i) for i in range(n)]
    for i in (1, 2, 3):
        e = entries[i]
        if e[3] & 3 != 3 or e[2] or e[4] or e[5]:
            raise Fault("reserved entry %d" % i)
    if entries[1][0] != 0 or entries[1][1] != 32:
        raise Fault("header entry")
    if entries[3][0] != offset or entries[3][1] != size:
        raise Fault("table entry")
    if table_crc(raw) != entries[3][6]:
        raise Fault("table CRC")
    for i, e in enumerate(entries):
        if e[1] and (e[0] % block or e[0] + e[1] > len(data)):
            raise Fault("entry %d extent" % i)
    for i in range(FIRST_FILE, n):
        if not entries[i][3] & 1:
            continue
        slow, walk, steps = i, i, 0
        while entries[walk][5]:
            walk = entries[walk][5]
            if walk < FIRST_FILE or walk >= n:
                raise Fault("entry %d links outside the file entries" % i)
            steps += 1
            if steps % 2 == 0:
                slow = entries[slow][5]
            if walk == slow:
                raise Fault("entry %d links in a ring" % i)
    extents = sorted((e[0], e[1]) for e in entries if e[1])
    end = 0
    for off, sz in extents:
        if off < end:
            raise Fault("extents overlap at %d" % off)
        end = off + round_up(sz, block)
    return sequence, entries


def load_directory(data, entries):
    off, size, trailer, _, _, _, crc = entries[2]
    if not size or trailer or size % 8:
        raise Fault("directory size")
    raw = data[off:off + size]
    if crc32(raw) != crc:
        raise Fault("directory CRC")
    slots = [SLOT.unpack_from(raw, 8 * i) for i in range(size // 8)]
    directory = {}
    for ident, index in slots:
        if not ident or index == 0 or index >= 0x80000000:
            continue
        if ident in directory:
            raise Fault("id %#x twice" % ident)
        if index >= len(entries):
            raise Fault("index %d beyond the table" % index)
        directory[ident] = index
    return slots, directory


def has_file_entries(entries):
    return any(e[3] & 1 for e in entries[FIRST_FILE:])


def read_archive(data):
    a = Archive()
    a.header = read_header(data)
    a.block = a.header[2]
    a.table_offset = a.header[4]
    a.sequence, a.entries = load_table(data, a.header[4], a.header[5], a.block)
    if has_file_entries(a.entries):
        a.slots, a.directory = load_directory(data, a.entries)
    return a


def chain(entries, head):
    out, at = [], head
    while at:
        out.append(at)
        at = entries[at][5]
    return out


def verify(data, closed=True):
    """Every invariant of a sound archive; returns (archive, list of faults)."""
    faults = []
    try:
        a = read_archive(data)
    except Fault as f:
        return None, [str(f)]
    if closed and a.header[6]:
        faults.append("flags %#x left set" % a.header[6])
    for i in range(4, 16):
        if a.entries[i] != (0, 0, 0, 0, 0, 0, 0):
            faults.append("reserved entry %d not zero" % i)
    if a.entries[1][6]:
        faults.append("header entry has a CRC")
    heads = {i for i in range(FIRST_FILE, len(a.entries)) if a.entries[i][3] & 3 == 3}
    named = set(a.directory.values())
    for index in named - heads:
        faults.append("directory names entry %d, not a chain head" % index)
    for index in heads - named:
        faults.append("chain head %d has no id" % index)
    reached = {}
    for head in sorted(heads):
        streams = set()
        for at in chain(a.entries, head):
            e = a.entries[at]
            if at in reached:
                faults.append("entry %d in two chains" % at)
            reached[at] = head
            if at != head and e[3] & 3 != 1:
                faults.append("entry %d flags %d inside a chain" % (at, e[3]))
            if e[4] in streams:
                faults.append("stream %d twice in chain %d" % (e[4], head))
            streams.add(e[4])
    for i in range(FIRST_FILE, len(a.entries)):
        if a.entries[i][3] & 1 and i not in reached:
            faults.append("entry %d in no chain" % i)
    for i, e in enumerate(a.entries):
        if i in (1, 3) or not e[1]:
            if i >= FIRST_FILE and not e[1] and (e[0] or e[6]):
                faults.append("empty entry %d has offset or CRC" % i)
            continue
        if crc32(data[e[0]:e[0] + e[1]]) != e[6]:
            faults.append("entry %d CRC" % i)
    return a, faults


def streams_of(a, data):
    """{(id, stream): bytes} of every named chain."""
    out = {}
    for ident, head in a.directory.items():
        for at in chain(a.entries, head):
            e = a.entries[at]
            out[(ident, e[4])] = bytes(data[e[0]:e[0] + e[1]]) if e[1] else b""
    return out


def dump(data, out=sys.stdout):
    a, faults = verify(data, closed=False)
    if a:
        print("header block %d table %d+%d flags %#x sequence %d entries %d" %
              (a.block, a.header[4], a.header[5], a.header[6], a.sequence, len(a.entries)), file=out)
        for i, e in enumerate(a.entries[1:], 1):
            if e[3] or e[1]:
                print("entry %d offset %d size %d trailer %d flags %d stream %d next %d crc %#010x" %
                      ((i,) + e), file=out)
        for ident, head in sorted(a.directory.items()):
            print("id %#x -> %d streams %s" % (ident, head,
                  [a.entries[at][4] for at in chain(a.entries, head)]), file=out)
    for f in faults:
        print("FAULT", f, file=out)
    return not faults


# ---------------------------------------------------------------- writing

class Builder:
    """Writes archives extent by extent; every generation gets fresh space after the last."""

    def __init__(self):
        self.data = bytearray(BLOCK)
        self.end = BLOCK

    def alloc(self, size):
        off = self.end
        self.end += round_up(size)
        if len(self.data) < self.end:
            self.data.extend(bytes(self.end - len(self.data)))
        return off

    def put(self, off, raw):
        self.data[off:off + len(raw)] = raw

    def generation(self, files, sequence, aliases=(), slots_extra=(), unnamed=(), skip_directory=False,
                   tweak=None):
        """files: {id: {stream: bytes}}; aliases: (new id, existing id); slots_extra: raw slots to
        add; unnamed: ids whose chain gets no slot; tweak(entries) changes file entries (lists of
        fields) before the table is sealed. Returns the table's (offset, size)."""
        entries = [(0,) * 7] * FIRST_FILE
        slots, heads = [], {}
        for ident in files:
            streams = list(files[ident].items())
            first = len(entries)
            heads[ident] = first
            indexes = list(range(first, first + len(streams)))
            for k, (stream, raw) in enumerate(streams):
                off = self.alloc(len(raw)) if raw else 0
                if raw:
                    self.put(off, raw)
                nxt = indexes[k + 1] if k + 1 < len(indexes) else 0
                entries.append((off, len(raw), 0, 3 if k == 0 else 1, stream, nxt, crc32(raw) if raw else 0))
            if ident not in unnamed:
                slots.append((ident, first))
        for new, existing in aliases:
            slots.append((new, heads[existing]))
        slots.extend(slots_extra)
        raw_dir = b"".join(SLOT.pack(*s) for s in slots)
        dir_off = self.alloc(len(raw_dir)) if raw_dir and not skip_directory else 0
        if raw_dir and not skip_directory:
            self.put(dir_off, raw_dir)
            entries[2] = (dir_off, len(raw_dir), 0, 3, 0, 0, crc32(raw_dir))
        else:
            entries[2] = (0, 0, 0, 3, 0, 0, 0)
        entries[1] = (0, 32, 0, 3, 0, 0, 0)
        if tweak:
            changed = [list(e) for e in entries]
            tweak(changed)
            entries = [tuple(e) for e in changed]
        size = 24 * len(entries)
        off = self.alloc(size)
        entries[3] = (off, size, 0, 3, 0, 0, 0)
        raw = bytearray(HEAD.pack(MFT_MAGIC, sequence, 0, len(entries), 0))
        for e in entries[1:]:
            raw += ENTRY.pack(*e)
        crc = table_crc(bytes(raw))
        entries[3] = (off, size, 0, 3, 0, 0, crc)
        raw[72:96] = ENTRY.pack(*entries[3])
        self.put(off, bytes(raw))
        return off, size

    def header(self, table, flags=0):
        h = bytearray(HEADER.pack(MAGIC, 32, BLOCK, 0, table[0], table[1], flags))
        h[12:16] = struct.pack("<I", crc32(bytes(h[0:12])))
        self.put(0, bytes(h))

    def bytes(self):
        return bytes(self.data[:self.end])


def new_archive():
    """A new empty archive, byte for byte as the program leaves it: header, table at 512, end 1024."""
    b = Builder()
    b.header(b.generation({}, 1))
    return b.bytes()


def pack(files):
    """An archive holding each {id: bytes} as the stream 0 of its id."""
    b = Builder()
    b.header(b.generation({i: {0: raw} for i, raw in sorted(files.items())}, 1))
    return b.bytes()


# ---------------------------------------------------------------- fixtures

def files_of(seed, ids, streams=(0,)):
    rnd = random.Random(seed)
    return {i: {s: content(rnd.randrange(1, 3000), rnd.randrange(256)) for s in streams} for i in ids}


def fixtures(folder):
    """Writes the fixtures and returns the case lines."""
    cases = []

    def save(name, data):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)

    def expect(name, files, gone=(), create=(0, 1), result="open", bad=()):
        for c in create:
            cases.append("open %s %d %s" % (name, c, result))
        for ident, streams in files.items():
            for s, raw in streams.items():
                cases.append("has %s %d %d %d %d" % (name, ident, s, len(raw), crc32(raw) if raw else 0))
        for ident, s in gone:
            cases.append("gone %s %d %d" % (name, ident, s))
        for ident, s in bad:
            cases.append("bad %s %d %d" % (name, ident, s))

    # A sound archive with several streams, aliases and an empty stream.
    b = Builder()
    files = files_of(1, [1, 2, 3], (0, 1, 2))
    files[4] = {0: b"", 7: content(5, 9)}
    b.header(b.generation(files, 1, aliases=[(0x80000001, 1)]))
    save("py_files.dat", b.bytes())
    alias = {0x80000001: files[1]}
    expect("py_files.dat", {**files, **alias})

    # Truncated inside the newest table: the older generation comes back.
    b = Builder()
    old = files_of(2, [1, 2])
    b.generation(old, 5)
    new = files_of(3, [1, 2, 3])
    table = b.generation(new, 6)
    b.header(table)
    save("truncated.dat", b.bytes()[:table[0] + 100])
    expect("truncated.dat", old, gone=[(3, 0)])

    # The newest table lies below an older one; the header points beyond the end.
    b = Builder()
    newer = files_of(4, [1, 2])
    b.generation(newer, 10)
    older = files_of(5, [1, 2, 9])
    b.generation(older, 9)
    b.header((b.end + 4096, 24 * 19))
    save("older_higher.dat", b.bytes())
    expect("older_higher.dat", newer, gone=[(9, 0)])

    # Sequence 1 follows 0xFFFFFFFF; the header is gone.
    b = Builder()
    wrapped = files_of(6, [1, 5])
    b.generation(wrapped, 1)
    b.generation(files_of(7, [1, 6]), 0xFFFFFFFF)
    save("seq_wrap.dat", bytes(32) + b.bytes()[32:])
    expect("seq_wrap.dat", wrapped, gone=[(6, 0)])

    # A directory naming one id twice fails; the previous generation is taken.
    b = Builder()
    first = files_of(8, [1, 2])
    b.generation(first, 3)
    second = files_of(9, [1, 2])
    b.header(b.generation(second, 4, slots_extra=[(1, 17)]))
    save("dup_id.dat", b.bytes())
    expect("dup_id.dat", first)

    # One flipped byte in one stream of a file with three streams and an alias: with the repair
    # flag set the whole chain goes, and only it.
    for name, flags in (("flipped.dat", 2), ("flipped_unflagged.dat", 0)):
        b = Builder()
        files = files_of(10, [1, 2, 3], (0, 1, 2))
        table = b.generation(files, 1, aliases=[(0x80000001, 1)])
        entry = ENTRY.unpack_from(b.data, table[0] + 24 * 17)  # file 1, stream 1
        b.data[entry[0] + 5] ^= 0x10
        b.header(table, flags)
        save(name, b.bytes())
        intact = {i: files[i] for i in (2, 3)}
        if flags:
            expect(name, intact, gone=[(1, 0), (1, 1), (1, 2), (0x80000001, 0)])
        else:
            kept = {1: {0: files[1][0], 2: files[1][2]}}
            expect(name, {**intact, **kept}, bad=[(1, 1)], create=(0,))

    # File entries without a directory: the older generation, or nothing left at all.
    b = Builder()
    first = files_of(11, [1])
    b.generation(first, 1)
    b.header(b.generation(files_of(12, [1, 2]), 2, skip_directory=True))
    save("dir_missing.dat", b.bytes())
    expect("dir_missing.dat", first)
    b = Builder()
    b.header(b.generation(files_of(13, [1, 2]), 2, skip_directory=True))
    save("dir_missing_only.dat", b.bytes())
    cases.append("open dir_missing_only.dat 0 fail")
    cases.append("open dir_missing_only.dat 1 open")
    cases.append("gone dir_missing_only.dat 1 0")

    # An invalid header over a recoverable table: repaired, never wiped.
    b = Builder()
    files = files_of(14, [1, 2, 3])
    b.header(b.generation(files, 7))
    data = bytearray(b.bytes())
    data[0] ^= 0xFF
    save("bad_header.dat", bytes(data))
    expect("bad_header.dat", files)

    # An id naming a continuation entry, and a chain no id names.
    b = Builder()
    files = files_of(15, [1, 2], (0, 1))
    files[60] = {0: content(100, 1)}
    b.header(b.generation(files, 1, slots_extra=[(50, 17)], unnamed=(60,)))
    save("dangling.dat", b.bytes())
    expect("dangling.dat", {i: files[i] for i in (1, 2)}, gone=[(50, 0), (60, 0)])

    # Faults behind valid CRCs that the mutation test found. A head that lost its head flag: its
    # id goes and its entries are freed instead of staying in use for ever.
    b = Builder()
    files = files_of(17, [1, 2], (0, 1))

    def unhead(entries):
        entries[16][3] = 1
    b.header(b.generation(files, 1, tweak=unhead))
    save("orphan.dat", b.bytes())
    expect("orphan.dat", {2: files[2]}, gone=[(1, 0), (1, 1)])

    # A stream number twice in a chain, and two chains sharing an entry: such a table is not
    # loaded; the previous generation is taken.
    for name, seed in (("dup_stream.dat", 18), ("cross_link.dat", 19)):
        b = Builder()
        first = files_of(seed, [1, 2])
        b.generation(first, 1)
        second = files_of(seed + 100, [1, 2], (0, 1))

        def twice(entries):
            entries[17][4] = 0

        def shared(entries):
            entries[19][5] = 17
        b.header(b.generation(second, 2, tweak=twice if name == "dup_stream.dat" else shared))
        save(name, b.bytes())
        expect(name, first)

    # Archives the program writes for the checks below.
    cases.append("make new.dat")
    cases.append("make files.dat")
    rnd = random.Random(16)
    for ident in (1, 2, 3, 0x80000003, 7, 9):
        for s in (0, 3):
            cases.append("put files.dat %d %d %d %d" % (ident, s, rnd.randrange(0, 2500), rnd.randrange(256)))
    cases.append("put files.dat 2 0 1200 77")
    cases.append("alias files.dat 0x00000005 2")
    cases.append("alias files.dat 9 1")
    cases.append("delete files.dat 7")
    cases.append("put files.dat 8 255 0 0")
    return cases


def expected_files(cases):
    """The streams files.dat must hold after the program ran the case lines."""
    model, names = {}, {}   # chain -> {stream: bytes}; id -> chain
    for line in cases:
        f = line.split()
        if f[1] != "files.dat":
            continue
        if f[0] == "put":
            ident, s, size, seed = (int(x, 0) for x in f[2:6])
            if ident not in names:
                names[ident] = object()
                model[names[ident]] = {}
            model[names[ident]][s] = content(size, seed)
        elif f[0] == "alias":
            new, existing = int(f[2], 0), int(f[3], 0)
            names[new] = names[existing]
        elif f[0] == "delete":
            del names[int(f[2], 0)]
    return {(i, s): raw for i, c in names.items() for s, raw in model[c].items()}


def check_outputs(folder, cases):
    ok = True

    def fail(text):
        nonlocal ok
        ok = False
        print("FAIL", text)

    with open(os.path.join(folder, "new.dat"), "rb") as f:
        if f.read() != new_archive():
            fail("new.dat differs from a new archive")
    with open(os.path.join(folder, "files.dat"), "rb") as f:
        data = f.read()
    a, faults = verify(data)
    for x in faults:
        fail("files.dat: " + x)
    if a and streams_of(a, data) != expected_files(cases):
        fail("files.dat holds other streams than written")
    # Archives the program opened with write access (repaired) and then changed.
    for line in cases:
        f = line.split()
        if f[0] != "open" or f[2] != "1" or f[3] != "open":
            continue
        path = os.path.join(folder, f[1] + ".out")
        with open(path, "rb") as h:
            data = h.read()
        a, faults = verify(data)
        for x in faults:
            fail("%s.out: %s" % (f[1], x))
        if not a:
            continue
        got = streams_of(a, data)
        if got.get((0x7FFFFFF0, 0)) != b"ok":
            fail("%s.out lacks the stream written after the open" % f[1])
        for other in cases:
            g = other.split()
            if g[1] != f[1]:
                continue
            key = (int(g[2], 0), int(g[3], 0)) if g[0] in ("has", "gone") else None
            raw = got.get(key)
            if g[0] == "has" and (raw is None or (crc32(raw) if raw else 0) != int(g[5])):
                fail("%s.out: %#x:%d missing or changed" % (f[1], key[0], key[1]))
            if g[0] == "gone" and key in got:
                fail("%s.out: %#x:%d still there" % (f[1], key[0], key[1]))
    print("archive outputs", "match" if ok else "differ")
    return ok


def main():
    args = sys.argv[1:]
    if len(args) == 2 and args[0] == "dump":
        with open(args[1], "rb") as f:
            return 0 if dump(f.read()) else 1
    if len(args) == 2 and args[0] == "new":
        with open(args[1], "wb") as f:
            f.write(new_archive())
        return 0
    if len(args) >= 2 and args[0] == "pack":
        files = {}
        for path in args[2:]:
            with open(path, "rb") as f:
                files[int(os.path.basename(path).split(".")[0])] = f.read()
        with open(args[1], "wb") as f:
            f.write(pack(files))
        return 0
    if len(args) == 2 and args[0] == "fixtures":
        os.makedirs(args[1], exist_ok=True)
        cases = fixtures(args[1])
        with open(os.path.join(args[1], "cases.txt"), "w") as f:
            f.write("\n".join(cases) + "\n")
        return 0
    if len(args) >= 2 and args[0] == "--run":
        launcher, exe = (args[1], args[2]) if len(args) == 3 else ("", args[1])
        with tempfile.TemporaryDirectory() as folder:
            cases = fixtures(folder)
            with open(os.path.join(folder, "cases.txt"), "w") as f:
                f.write("\n".join(cases) + "\n")
            env = dict(os.environ)
            # Windows programs under Wine see the Linux root as drive Z:.
            env["OV_ARCHIVE_FIXTURES"] = "Z:" + folder.replace("/", "\\")
            command = ([launcher] if launcher else []) + [exe, "--gtest_filter=ArchiveFixtures.*", "--gtest_brief=1"]
            if subprocess.run(command, env=env).returncode:
                return 1
            return 0 if check_outputs(folder, cases) else 1
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
