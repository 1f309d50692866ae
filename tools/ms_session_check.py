#!/usr/bin/env python3
"""Runs the mission client's session test against tools/game_server.py with an archive whose map
manifest cache (file 5) this script writes: the client's mask (request 153) must be that cache's,
its languages (152) go out once the instance is known, 420 queues map 6 (154), the manifest's id
lists become the file request, and after the server drops the connection (reason 7) the archive
holds the updated cache and the 73-byte resume record, both checked here with struct and zlib.

  ms_session_check.py LAUNCHER TEST_PROGRAM
"""
import os
import struct
import sys
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import archive  # noqa: E402
from archive_file_check import expand  # noqa: E402
from check_util import check, run_game_script, summary  # noqa: E402

MAPS = 877
MASK_BYTES = 112
FILETIME_EPOCH = 11644473600          # seconds from 1601 to 1970
PROGRAM_EPOCH = 978307200             # 2001-01-01 UTC in Unix seconds
KNOWN = [5, 6, 100, 876]
VERSIONS = {5: 77, 6: 12, 100: 3}
KEY = bytes(range(0x51, 0x61))


def filetime(unix):
    return int((unix + FILETIME_EPOCH) * 10_000_000)


def chunk_container(kind, chunks):
    """A chunk container image: magic "zkvw", the type byte, then {id, size, bytes} per chunk."""
    out = struct.pack('<IB', 0x77766b7a, kind)
    for ident, data in chunks:
        out += struct.pack('<II', ident, len(data)) + data
    return out


def mask_of(maps):
    mask = bytearray(MASK_BYTES)
    for m in maps:
        mask[m // 8] |= 1 << m % 8
    return bytes(mask)


def cache_image(stamp, maps, versions):
    words = [versions.get(m, 0) for m in range(MAPS)]
    return chunk_container(4, [(0, struct.pack('<III', stamp & 0xFFFFFFFF, stamp >> 32, MAPS)),
                               (1, mask_of(maps)), (2, struct.pack('<%dI' % MAPS, *words))])


def parse_cache(data):
    """(stamp, set maps, versions) of a cache image; raises ValueError when it is not one."""
    magic, kind = struct.unpack_from('<IB', data)
    if magic != 0x77766b7a or kind != 4:
        raise ValueError('type %d' % kind)
    chunks, at = {}, 5
    while at + 8 <= len(data):
        ident, size = struct.unpack_from('<II', data, at)
        chunks[ident] = data[at + 8:at + 8 + size]
        at += 8 + size
    if [len(chunks.get(i, b'')) for i in range(3)] != [12, MASK_BYTES, 4 * MAPS]:
        raise ValueError('chunk sizes %s' % {i: len(c) for i, c in chunks.items()})
    low, high, count = struct.unpack('<III', chunks[0])
    if count != MAPS:
        raise ValueError('count %d' % count)
    maps = [m for m in range(8 * MASK_BYTES) if chunks[1][m // 8] >> m % 8 & 1]
    return high << 32 | low, maps, struct.unpack('<%dI' % MAPS, chunks[2])


def streams(path):
    with open(path, 'rb') as f:
        data = f.read()
    a, faults = archive.verify(data)
    check(not faults, 'archive faults: %s' % faults)
    out = {}
    if a:
        for ident, head in a.directory.items():
            for at in archive.chain(a.entries, head):
                offset, size, trailer = a.entries[at][:3]
                if a.entries[at][4] == 0:
                    out[ident] = expand(data[offset:offset + size], trailer)
    return out


def main():
    launcher, program = sys.argv[1:3]
    stamp = filetime(time.time() - 3600)
    ids = struct.pack('<HI', 3, 1000) + bytes([0, 253, 254, 1, 0])
    rules = [
        {'on': 'ready', 'conn': 1, 'send': [[414, [3, 5, 0, 0, 0, 0]], [403, []]]},
        {'on': 153, 'times': 1, 'send': [[420, [[[5, 77], [6, 78]]]]]},
        {'on': 154, 'send': [[413, [1]], [411, [list(ids)]], [413, [0]], [411, [[0, 0]]], [412, [3, 6, 78]]]},
        {'on': 153, 'drop': True},
    ]
    files = {}

    def prepare(folder):
        with open(os.path.join(folder, 'session.dat'), 'wb') as f:
            f.write(archive.pack({5: cache_image(stamp, KNOWN, VERSIONS)}))

    def collect(folder):
        files.update(streams(os.path.join(folder, 'session.dat')))

    status, events, got = run_game_script(launcher, program, 'MsCliSessionLoopback.*', rules, 'OV_SESSION_OUT',
                                          prepare, collect)
    check(status == 0, 'the test program failed (%d)' % status)
    requests = [(e['code'], e['fields']) for e in events if e['event'] == 'message' and e['code'] not in (9, 11)]
    masks = [[m for m in range(8 * len(f[0])) if f[0][m // 8] >> m % 8 & 1] for c, f in requests if c == 153]
    check(masks == [KNOWN, KNOWN], 'masks %s' % masks)
    check([f for c, f in requests if c == 152] == [[0, 0]], 'languages %s' % requests)
    check([f for c, f in requests if c == 154] == [[6]], 'map requests %s' % requests)
    lines = got.splitlines()
    check('DnRequestFiles(9, [1000 1001 1255 1511])' in lines, 'file request missing: %s' % lines)
    check('CLOSED [7]' in lines and lines[-1] == 'session 0 flags 0x0', 'session end: %s' % lines)

    # The cache: the script's stamp and maps, map 6 now at 78.
    try:
        got_stamp, maps, versions = parse_cache(files.get(5, b''))
        check(got_stamp == stamp, 'stamp %d, wrote %d' % (got_stamp, stamp))
        check(maps == KNOWN, 'known maps %s' % maps)
        check((versions[5], versions[6], versions[100]) == (77, 78, 3), 'versions %s' % (versions[:7],))
    except (ValueError, struct.error) as error:
        check(False, 'cache: %s' % error)

    # The resume record.
    record = files.get(11, b'')
    if check(len(record) == 73, 'resume record of %d bytes' % len(record)):
        version, build, value, mapid, resumable = struct.unpack_from('<BIIII', record)
        value_e, value_f = struct.unpack_from('<II', record, 41)
        minutes, crc = struct.unpack_from('<II', record, 65)
        check(crc == zlib.crc32(record[:69]) & 0xFFFFFFFF, 'record checksum')
        check((version, value, mapid, resumable, value_e, value_f) == (1, 11, 5, 1, 44, 66),
              'record values %s' % ((version, value, mapid, resumable, value_e, value_f),))
        check(record[49:65] == KEY, 'instance key')
        now = int((time.time() - PROGRAM_EPOCH) // 60)
        check(now - 2 <= minutes <= now + 1, 'record minute %d, now %d' % (minutes, now))
        check(build != 0, 'build 0')
    return summary('mission session')


if __name__ == '__main__':
    sys.exit(main())
