#!/usr/bin/env python3
"""Runs the party client's loopback test against tools/game_server.py: the server plays a party
session (an update of party 1 with a member of party 2 arriving between, the own party, the
battle list opened twice and closed once, the entry state, the last close, refusals, a travel
result, the pending record, the search board), the test writes what the model announced and its dump, and this script
compares them with the reviewed fixture. Then every party request the client sent must decode to
the values the test passed (172 for the outpost, 173 for another map); request 161 goes out only
after the reset, and the server's answer 491 ends the session.

  party_client_check.py LAUNCHER TEST_PROGRAM FIXTURE [--rewrite]
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from check_util import check, check_fixture, run_game_script, summary  # noqa: E402


def search_entry(entry, e, f):
    return [482, [entry, 1, 2, 3, 4, e, f, 'Seeking', 'Runa', 7, 8, 9, 10]]


SCENE = [
    [471, [2]], [472, [2]],
    [471, [4]], [472, [4]],
    [471, [1]],
    [464, [1, 5, 3]],
    [464, [2, 6, 0]],
    [452, [1, 30, 'Aide', 1, 2]],
    [455, [1, 5, 31, 4, 9]],
    [472, [1]],
    [439, [1, 1]],
    [458, [2]], [457, [4]],
    [446, []], [446, []], [447, []],
    [478, [3, 1, 'Ready']], [478, [3, 0, '']], [478, [0, 0, '']],
    [447, []],
    [440, [2, 0, 'Arena', 100, 3, 0]],
    [440, [3, 6, 'Cup', 100, 3, 0]],
    [477, []],
    [445, [2]],
    [490, [7]],
    [476, [[11, 12], [[1, 2, 3], [4, 5, 6]]]],
    search_entry(3, 1, 1), search_entry(3, 1, 1), search_entry(7, 1, 1),
    [487, [3, 1, 1]], [487, [3, 2, 1]],
    [483, [3]],
    [480, [3, 7]], [480, [7, 3]], [481, [3, 7]],
    [484, [7]],
    [483, [3]],
]
BLOB = bytes(range(16)).hex()
REQUESTS = {
    159: [], 160: [], 162: [1], 163: [2], 164: [4], 165: [2], 166: [16601], 167: [16701], 168: ['Ann'],
    169: [], 170: [], 171: [2, 'go'], 172: [7], 173: [878, 17302, 3], 174: [], 175: [17501], 176: [17601],
    177: [17, 'seek', 3], 178: [], 179: [3], 180: [3], 181: [18], 182: [1], 183: [BLOB, 183],
    184: [18401, 84, 18403, 86, 87], 185: [185], 161: [],
}


def main():
    launcher, program, fixture = sys.argv[1:4]
    rewrite = '--rewrite' in sys.argv[4:]
    rules = [
        {'on': 'ready', 'conn': 1, 'send': SCENE},
        {'on': 161, 'send': [[491, [0]]]},
    ]
    status, events, got = run_game_script(launcher, program, 'PyCliLoopback.*', rules, 'OV_PARTY_OUT')
    check(status == 0, 'the test program failed (%d)' % status)
    check_fixture(fixture, got, rewrite)
    requests = [(e['code'], e['fields']) for e in events
                if e['event'] == 'message' and 159 <= e['code'] <= 185]
    check([c for c, _ in requests] == list(REQUESTS), 'requests in order %s' % [c for c, _ in requests])
    for code, fields in requests:
        if json.dumps(fields) != json.dumps(REQUESTS.get(code)):
            check(False, 'request %d: decoded %s, expected %s' % (code, fields, REQUESTS.get(code)))
    if any(e['event'] == 'bad_message' for e in events):
        check(False, 'the server could not decode a request')
    return summary('party client')


if __name__ == '__main__':
    sys.exit(main())
