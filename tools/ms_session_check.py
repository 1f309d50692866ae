#!/usr/bin/env python3
"""Runs the mission client's session test against tools/game_server.py with an archive whose map
manifest cache (file 5) this script writes, and tools/file_server.py serving the manifests' files
to the client's downloader; the client first logs in on tools/auth_server.py and chooses a
character, which each game connection's preamble must name. First a team battle (instance kind 1, no 403): its class-0 manifest's
files come from the file server, the skill image among them is posted, 142 goes out and the server
drops the connection. Then a travel: the client's mask (request 153) must be the cache's with the
team battle's map added, its languages (152) go out once the instance is known, 420 queues map 6
(154), the class-3 manifest's id lists are fetched, and after the server drops the connection
(reason 7) the archive holds every fetched file, the updated cache and the 73-byte resume record,
checked here with struct and zlib.

  ms_session_check.py LAUNCHER TEST_PROGRAM CONTENT_FOLDER
"""
import json
import os
import random
import struct
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import archive  # noqa: E402
import file_server  # noqa: E402
from check_util import check, run_game_script, summary  # noqa: E402
from file_server_check import Servers, check_files, free_port, requests_in  # noqa: E402

MAPS = 877
MASK_BYTES = 112
FILETIME_EPOCH = 11644473600          # seconds from 1601 to 1970
PROGRAM_EPOCH = 978307200             # 2001-01-01 UTC in Unix seconds
KNOWN = [5, 6, 100, 876]
VERSIONS = {5: 77, 6: 12, 100: 3}
KEY = bytes(range(0x51, 0x61))
MAP_FILES = [1000, 1001, 1255, 1511]  # the class-3 manifest's id list
TEAM_MAP, TEAM_VERSION = 9, 5
TEAM_FILE = 3000                       # the team battle's file besides the skill image
KNOWN_AFTER = sorted(KNOWN + [TEAM_MAP])
RAW_STREAM = 255
BUILD_FILE = file_server.BUILD_BASE + file_server.VERSION_STEP
# The default account's identifier and the character the test chooses (tools/netproto/accounts.json).
ACCOUNT = 'a1a2a3a4a5a6a7a8a9aaabacadaeaf10'
CHARACTER = 'c2000000000000000000000000000002'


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


def check_parked(stored, content, bases):
    """Each base's file in its raw stream, not yet stored: the bytes as served, padded to 4, then
    the checksum, the size and the size sent (the same: sent uncompressed)."""
    for base in bases:
        fid = base + file_server.VERSION_STEP
        raw, data = stored.get((fid, RAW_STREAM), b''), content[fid]
        padded = (len(data) + 3) & ~3
        check(raw[:len(data)] == data and len(raw) == padded + 12 and (fid, 0) not in stored and
              struct.unpack_from('<III', raw, padded) == (file_server.checksum(data, fid), len(data), len(data)),
              'file %#x (base %d) not parked as served' % (fid, base))


def skill_icon(content):
    """The first skill's image file id in the content generator's tables."""
    with open(os.path.join(content, 'data', 'tables.json'), encoding='utf-8') as f:
        return next(s['icon'] for s in json.load(f)['skills'] if s['icon'])


def serve_files(work, bases):
    """A file server on a free port serving random files of the base ids; (servers, {file id:
    base id}, {file id: bytes})."""
    rng = random.Random(20261216)
    src, served = os.path.join(work, 'src'), os.path.join(work, 'served')
    os.makedirs(src)
    for base in bases:
        with open(os.path.join(src, str(base)), 'wb') as f:
            f.write(bytes(rng.getrandbits(8) for _ in range(rng.randint(100, 3000))))
    _, _, files = file_server.build_content(src, served, 1)
    content = {}
    for fid in files:
        with open(os.path.join(served, '%x.bin' % fid), 'rb') as f:
            content[fid] = f.read()
    servers = Servers(served, work, free_port('127.0.0.1'))
    servers.start('127.0.0.1')
    return servers, files, content


def main():
    launcher, program, content_folder = sys.argv[1:4]
    icon = skill_icon(content_folder)
    stamp = filetime(time.time() - 3600)
    ids = struct.pack('<HI', 3, MAP_FILES[0]) + bytes([0, 253, 254, 1, 0])
    team_ids = struct.pack('<HIBI', 2, TEAM_FILE, 255, icon - TEAM_FILE)
    rules = [
        # The team battle: an instance of kind 1 without 403; the manifest once the languages came.
        {'on': 'ready', 'conn': 1, 'send': [[414, [3, TEAM_MAP, 1, 0, 0, 0]]]},
        {'on': 152, 'conn': 1, 'send': [[413, [0]], [411, [[0, 0]]], [413, [1]], [411, [list(team_ids)]],
                                        [412, [0, TEAM_MAP, TEAM_VERSION]]]},
        {'on': 142, 'conn': 1, 'drop': True},
        # The explorable travel's instance, the cache's mask, the changed map's manifest.
        {'on': 'ready', 'conn': 2, 'send': [[414, [3, 5, 0, 0, 0, 0]], [403, []]]},
        {'on': 153, 'conn': 2, 'times': 1, 'send': [[420, [[[5, 77], [6, 78]]]]]},
        {'on': 154, 'conn': 2, 'send': [[413, [1]], [411, [list(ids)]], [413, [0]], [411, [[0, 0]]],
                                        [412, [3, 6, 78]]]},
        {'on': 153, 'conn': 2, 'drop': True},
    ]
    bases = MAP_FILES + [TEAM_FILE, icon]
    found = {}

    def prepare(folder):
        with open(os.path.join(folder, 'session.dat'), 'wb') as f:
            f.write(archive.pack({5: cache_image(stamp, KNOWN, VERSIONS)}))

    def collect(folder):
        # The team battle's files are stored; the class-3 (background) ones parked as they came.
        path = os.path.join(folder, 'session.dat')
        stored = check_files('session', path, file_content, file_ids, [TEAM_FILE, icon])[1]
        check_parked(stored, file_content, MAP_FILES)
        found.update({ident: data for (ident, stream), data in stored.items() if stream == 0})

    with tempfile.TemporaryDirectory(prefix='ov-session-files-') as work:
        servers, file_ids, file_content = serve_files(work, bases)
        os.environ['OV_SESSION_FILE_PORT'] = str(servers.port)
        auth_log = os.path.join(work, 'auth.log')
        # The game server runs the authentication server, which runs the test: both ports reach it.
        auth = [sys.executable, os.path.join(HERE, 'auth_server.py'), '--port', '0', '--limit', '240',
                '--log', auth_log, '--run']
        try:
            status, events, got = run_game_script(launcher, program, 'MsCliSessionLoopback.*', rules,
                                                  'OV_SESSION_OUT', prepare, collect, auth)
        finally:
            servers.stop()
        requested = {fid for fid, _ in requests_in(servers.logs[0])}
        with open(auth_log, encoding='utf-8') as f:
            auth_codes = [e['code'] for e in (json.loads(line) for line in f if line.strip())
                          if e['event'] == 'message']
    check(status == 0, 'the test program failed (%d)' % status)
    # The login (56) and the character choice (10) at the authentication server, then each game
    # connection's preamble with the account and the character they left.
    check(56 in auth_codes and 10 in auth_codes and auth_codes.index(56) < auth_codes.index(10),
          'no login and character choice at the authentication server: %s' % auth_codes)
    preambles = [(e['conn'], e['ok'], e['account_id'], e['character']) for e in events if e['event'] == 'preamble']
    check(preambles == [(1, True, ACCOUNT, CHARACTER), (2, True, ACCOUNT, CHARACTER)], 'preambles %s' % preambles)
    # The manifest and each listed file, once each.
    check(requested == set(file_ids) - {BUILD_FILE}, 'file requests %s of %s' % (sorted(requested), sorted(file_ids)))

    def sent(conn):
        return [(e['code'], e['fields']) for e in events
                if e['event'] == 'message' and e['conn'] == conn and e['code'] not in (9, 11)]
    team, travel = sent(1), sent(2)
    check([c for c, f in team] == [152, 142], 'team battle requests %s' % team)
    masks = [[m for m in range(8 * len(f[0])) if f[0][m // 8] >> m % 8 & 1] for c, f in travel if c == 153]
    check(masks == [KNOWN_AFTER, KNOWN_AFTER], 'masks %s' % masks)
    check([f for c, f in team + travel if c == 152] == [[0, 0], [0, 0]], 'languages %s' % (team + travel,))
    check([f for c, f in travel if c == 154] == [[6]], 'map requests %s' % travel)
    lines = got.splitlines()
    check('SKILL_FILES [%d]' % icon in lines, 'skill files missing: %s' % lines)
    check(lines.count('CLOSED [7]') == 2 and 'session 0' in lines and lines[-1] == 'session 0 flags 0x0',
          'session ends: %s' % lines)

    # The cache: the script's stamp and maps, the team battle's map and map 6 now current.
    try:
        got_stamp, maps, versions = parse_cache(found.get(5, b''))
        check(got_stamp == stamp, 'stamp %d, wrote %d' % (got_stamp, stamp))
        check(maps == KNOWN_AFTER, 'known maps %s' % maps)
        check((versions[5], versions[6], versions[TEAM_MAP], versions[100]) == (77, 78, TEAM_VERSION, 3),
              'versions %s' % (versions[:10],))
    except (ValueError, struct.error) as error:
        check(False, 'cache: %s' % error)

    # The resume record.
    record = found.get(11, b'')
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
