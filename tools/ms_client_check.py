#!/usr/bin/env python3
"""Runs the mission client's loopback test against tools/game_server.py: the server plays a scene
of mission messages (instance, flags, a two-part text, the district, the clock, a progress bar),
the test writes what the model announced and its dump, and this script compares them with the
reviewed fixture. Then the client's requests: every mission request decodes to the values the test
passed (field i of request c is c * 100 + i, cut to its width), the 200-character chat line arrives
as its first 137 characters, and the language requests only once the session runs. Request 106
makes the server ask for the line back (message 265); request 150 ends the scene.

  ms_client_check.py LAUNCHER TEST_PROGRAM FIXTURE [--rewrite]
"""
import json
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from check_util import check, check_fixture, run_game_script, summary  # noqa: E402
from netproto import codec, mission_tables  # noqa: E402


def f32(value):
    return struct.unpack('<I', struct.pack('<f', value))[0]


SERVER_TIME = bytes(range(8)).hex()
SCENE = [
    [414, [5, 100, 0, 7, 3, 0]],
    [425, [6, 200, 1, 8, 4, 1, 9001, [1.5, -2.0], 0, 128, 2, 'Vale', SERVER_TIME]],
    [371, [5]],
    [436, ['ab']],
    [436, ['cd']],
    [383, [1]],
    [384, []],
    [437, [42]],
    [390, ['Hold', 1, 5000, 60000]],
    [391, [12345]],
    [389, [1000]],
    [421, [3, 'Gate', '', 255, f32(0.5), f32(0.9), 5, 6]],
    [423, [3, 2, 0, f32(0.25), 8, 9]],
    [422, [3]],
]
WIDTH = {1: 0xFF, 2: 0xFFFF}


def value(code, i, f):
    if f.kind == 'int':
        return (code * 100 + i) & WIDTH.get(f.size, 0xFFFFFFFF)
    if f.kind == 'blob':
        return bytes(range(f.size)).hex()
    if f.kind == 'string':
        return 't%d' % code
    raise ValueError(f.kind)


def expected_requests():
    want = {}
    for code, text in mission_tables.CLIENT.items():
        if code in (153, 155, 156):
            continue
        want[code] = [value(code, i, f) for i, f in enumerate(codec.Format(code, text).fields, 1)]
    want[153] = [[1, 2]]
    want[155] = [3]
    want[156] = [4]
    return want


def main():
    launcher, program, fixture = sys.argv[1:4]
    rewrite = '--rewrite' in sys.argv[4:]
    rules = [
        {'on': 'ready', 'conn': 1, 'send': SCENE},
        {'on': 106, 'send': [[265, [0]], [265, [16]]]},
        {'on': 150, 'send': [[437, [99]]]},
    ]
    status, events, got = run_game_script(launcher, program, 'MsCliLoopback.*', rules, 'OV_MISSION_OUT')
    check(status == 0, 'the test program failed (%d)' % status)
    check_fixture(fixture, got, rewrite)
    requests = [(e['code'], e['fields']) for e in events if e['event'] == 'message' and e['code'] not in (9, 11)]
    codes = [c for c, _ in requests]
    check(codes.count(155) == 1 and codes.count(156) == 1, 'language requests %s' % codes)
    chat = [fields for code, fields in requests if code == 106]
    check(chat == [[0x1234, 'w' * 137]], 'chat line %s' % chat)
    got_requests = {c: f for c, f in requests if c != 106}
    for code, fields in sorted(expected_requests().items()):
        if json.dumps(got_requests.get(code)) != json.dumps(fields):
            check(False, 'request %d: decoded %s, expected %s' % (code, got_requests.get(code), fields))
    if any(e['event'] == 'bad_message' for e in events):
        check(False, 'the server could not decode a request')
    return summary('mission client')


if __name__ == '__main__':
    sys.exit(main())
