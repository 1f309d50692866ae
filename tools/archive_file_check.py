#!/usr/bin/env python3
"""Archive streams exchanged between the program's file layer and independent Python code
(standard library only): the program writes an archive of compressed and raw streams, which
archive.py reads and cmp_decode.py expands; Python writes an archive with raw streams and
trailers of its own, which the program reads.

  archive_file_check.py --run LAUNCHER TEST_EXE
"""
import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import archive  # noqa: E402
import cmp_decode  # noqa: E402

SIZE_RECORD = 0x8001


def expand(raw, trailer):
    """A stored stream's bytes: raw, or compressed behind a trailer with one size record."""
    if not trailer:
        return raw
    if trailer != 8:
        raise ValueError("trailer of %d bytes" % trailer)
    length, kind, size = struct.unpack("<HHI", raw[-8:])
    if (length, kind) != (8, SIZE_RECORD):
        raise ValueError("trailer record %d %#x" % (length, kind))
    if len(raw) - 8 >= size:
        raise ValueError("stored compressed without saving room")
    return cmp_decode.decode(raw[:-8], size, None)


def check_program_archive(folder):
    failures = []
    with open(os.path.join(folder, "prog.dat"), "rb") as f:
        data = f.read()
    a, faults = archive.verify(data)
    failures += ["prog.dat: " + x for x in faults]
    if not a:
        return failures
    expected = {}
    for name in os.listdir(folder):
        if name.endswith(".bin"):
            ident, stream = name[:-4].split("-")
            with open(os.path.join(folder, name), "rb") as f:
                expected[(int(ident), int(stream))] = f.read()
    seen = set()
    trailers = 0
    for ident, head in sorted(a.directory.items()):
        names = sorted(i for i, h in a.directory.items() if h == head)
        for at in archive.chain(a.entries, head):
            offset, size, trailer = a.entries[at][:3]
            key = next(((i, a.entries[at][4]) for i in names if (i, a.entries[at][4]) in expected), None)
            if key is None:
                failures.append("%d:%d not written by the program" % (ident, a.entries[at][4]))
                continue
            seen.add(key)
            try:
                plain = expand(data[offset:offset + size], trailer)
            except (ValueError, cmp_decode.Corrupt) as error:
                failures.append("%d:%d: %s" % (ident, a.entries[at][4], error))
                continue
            trailers += trailer != 0
            if plain != expected[key]:
                failures.append("%d:%d reads other bytes" % (ident, a.entries[at][4]))
    if seen != set(expected):
        failures.append("streams missing: %s" % sorted(set(expected) - seen))
    if trailers < 3:
        failures.append("only %d compressed streams" % trailers)
    print("program's archive: %d streams, %d compressed" % (len(seen), trailers))
    return failures


def set_trailer(data, table_offset, index, trailer):
    """Gives a table entry a trailer length and seals the table again."""
    entry_at = table_offset + 24 * index
    fields = list(archive.ENTRY.unpack_from(data, entry_at))
    fields[2] = trailer
    data[entry_at:entry_at + 24] = archive.ENTRY.pack(*fields)
    size = archive.HEADER.unpack_from(data, 0)[5]
    table = bytes(data[table_offset:table_offset + size])
    crc_at = table_offset + 3 * 24 + 20
    data[crc_at:crc_at + 4] = struct.pack("<I", archive.table_crc(table))


def write_python_archive(folder):
    """py.dat and the manifest py.txt of what the program must read from it."""
    plain = {
        (10, 0): archive.content(3000, 1),
        (10, 4): archive.content(1, 2),
        (11, 0): archive.content(70000, 3),
        (12, 0): b"",
    }
    body = archive.content(900, 9)
    extra = struct.pack("<HH", 6, 0x0005) + b"xy" + struct.pack("<HH", 4, 0x0007)
    files = {10: {0: plain[(10, 0)], 4: plain[(10, 4)]}, 11: {0: plain[(11, 0)]}, 12: {0: b""},
             13: {0: body + extra}}
    b = archive.Builder()
    table = b.generation(files, 41, aliases=((14, 11),))
    b.header(table)
    data = bytearray(b.bytes())
    # File 13's one entry: the stream is the bytes before a trailer without a size record.
    a = archive.read_archive(bytes(data))
    set_trailer(data, table[0], a.directory[13], len(extra))
    with open(os.path.join(folder, "py.dat"), "wb") as f:
        f.write(data)
    lines = ["%d %d %d %d" % (i, s, len(raw), archive.crc32(raw)) for (i, s), raw in sorted(plain.items())]
    lines.append("14 0 %d %d" % (len(plain[(11, 0)]), archive.crc32(plain[(11, 0)])))
    lines.append("13 0 %d %d" % (len(body), archive.crc32(body)))
    lines.append("missing 10 1")
    lines.append("missing 15 0")
    with open(os.path.join(folder, "py.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    if len(sys.argv) < 3 or sys.argv[1] != "--run":
        print(__doc__)
        return 2
    launcher, exe = (sys.argv[2], sys.argv[3]) if len(sys.argv) == 4 else ("", sys.argv[2])
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ)
        # Windows programs under Wine see the Linux root as drive Z:.
        env["OV_ARCHIVE_DIR"] = "Z:" + folder.replace("/", "\\")
        base = ([launcher] if launcher else []) + [exe, "--gtest_also_run_disabled_tests", "--gtest_brief=1"]
        failures = []
        if subprocess.run(base + ["--gtest_filter=ArchiveForPython.*"], env=env).returncode:
            failures.append("the program failed to write its archive")
        else:
            failures += check_program_archive(folder)
        write_python_archive(folder)
        if subprocess.run(base + ["--gtest_filter=ArchiveFromPython.*"], env=env).returncode:
            failures.append("the program read Python's archive otherwise")
    for failure in failures:
        print("FAIL", failure)
    print("archive exchange", "matches" if not failures else "differs")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
