#!/usr/bin/env python3
"""Runs the guild client's loopback test against tools/game_server.py: the server plays a guild
session (guild info with a new and the same key, capes at levels 19/20, the hall map at levels
39/40, the own guild, the alliance with its leader and faction standing, invitation ids reused,
members added, replaced, changed and removed, halls, the announcement, peaks, 284 and 308), the
test writes what the model announced with the queries read back and its dump, and this script
compares them with the reviewed fixture. Then every guild request the client sent at ranks 4 and
5 must decode to the values the test passed; the server answers request 194 with a new alliance
leader, after which request 195 goes out.

The account client's session follows on a connection of its own, against a second fixture: feature
rows, hero and skill bit sets set, replaced and cleared (trimmed), PvP unlocks added, overwritten,
removed and refused, 27 for 9 then 5 and the commit, the reset.

  guild_client_check.py LAUNCHER TEST_PROGRAM GUILD_FIXTURE ACCOUNT_FIXTURE [--rewrite]
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from check_util import check, check_fixture, run_game_script, summary  # noqa: E402


def key(n):
    return bytes([n] * 16).hex()


CAPE = [1, 2, 3, 4, 5, 600, 7]


def info(guild, k, name, tag, level, faction, value, flags):
    return [291, [guild, key(k), name, tag, level, *CAPE, faction, value, flags]]


def hall(map_id, value1, kind, value2, name, tag):
    return [285, [map_id, value1, kind, value2, name, tag, *CAPE]]


def member(name, display, second, text, a, b, c, category):
    return [298, [name, display, second, text, 1, a, b, c, category]]


SCENE = [
    info(1, 1, 'Alpha', 'ALP', 19, 1, 100, 0),
    info(1, 1, 'Alpha', 'ALP', 20, 1, 100, 1),
    [292, [1, key(1), 'Alpha', 'ALP', 39, 3, *CAPE, 1, 100, 5, 6, 7, 1]],
    info(1, 1, 'Alpha', 'ALP', 39, 1, 100, 1),
    [292, [5, key(5), 'Echo', 'ECH', 10, 2, *CAPE, 3, 5, 8, 9, 10, 0]],
    info(5, 0x55, 'Echo', 'ECH', 10, 3, 5, 0),
    info(2, 2, 'Beta', 'BET', 5, 1, 50, 2),
    info(3, 3, 'Gamma', 'GAM', 5, 2, 70, 0),
    info(4, 4, 'Delta', 'DEL', 5, 1, 30, 0),
    info(6, 6, 'Foxtrot', 'FOX', 5, 1, 20, 0),
    info(7, 7, 'Golf', 'GOL', 5, 1, 40, 0),
    [294, [key(2), 'Beta', 'BET', 'Ivo', 11, 12, 1]],
    [294, [key(3), 'Gamma', 'GAM', 'Gil', 13, 14, 1]],
    [295, [key(2), 1]], [295, [key(9), 1]],
    [294, [key(4), 'Delta', 'DEL', 'Dee', 15, 16, 2]],
    [294, [key(6), 'Foxtrot', 'FOX', 'Fay', 17, 18, 0]],
    [283, [1, key(1), 5]], [283, [99, key(9), 5]],
    [305, [12]], [297, [1, 40]], [297, [99, 40]],
    [281, [99, key(9), 1, 1]],
    [281, [2, key(2), 3, 10]], [281, [4, key(4), 0, 11]], [281, [3, key(3), 2, 12]],
    [281, [6, key(6), 2, 13]], [281, [7, key(7), 1, 14]],
    # The own guild announced, then announced again: its record is replaced, the alliance stays.
    [281, [1, key(1), 1, 16]], [281, [1, key(1), 1, 17]],
    [282, [key(2)]], [282, [key(1)]],
    [293, [1, 2, 80]], [293, [3, 1, 90]], [293, [99, 1, 1]],
    [289, [3, 33]], [289, [1, 34]], [296, [1, 35]], [307, [1, 36]], [296, [99, 1]],
    [287, []], [288, [4]],
    hall(50, 1, 0, 2, 'HallA', 'HA'), hall(30, 3, 1, 4, 'HallB', 'HB'), hall(40, 5, 0, 6, 'HallC', 'HC'),
    [286, [77, 3]], hall(60, 7, 1, 8, 'HallD', 'HD'), [286, [78, 1]],
    member('Ann', '', 'Second', 'hello', 21, 22, 23, 3),
    member('Bob', 'Bobby', '', 'hi', 31, 32, 33, 4),
    member('Cy', 'Cyrus', '', '', 41, 42, 43, 1),
    member('Ann', 'Annie', '', 'again', 51, 52, 53, 5),
    [303, [61, 63]], [301, ['Zed']], [301, ['Bob']],
    [304, [1]], [300, ['Robert']], [302, [0, 'changed']], [301, ['Bob']],
    [299, ['Bob']], [299, ['Nobody']],
    member('Dee', '', '', '', 1, 2, 3, 7),
    [290, [100, 'Founded']], [290, [101, 'Promoted']],
    [306, ['', 'Ann']], [306, ['Meet at noon', 'Ann']],
    [310, [5]], [311, []], [310, [3]], [311, []], [310, [0]], [311, []], [310, [2]], [311, []],
    [284, []],
    [283, [1, key(1), 5]],
    [294, [key(7), 'Golf', 'GOL', 'Gus', 19, 20, 1]],
    [308, []],
    [283, [1, key(1), 5]],
    [294, [key(7), 'Golf', 'GOL', 'Gus', 21, 22, 1]],
    [310, [9]], [311, []],
]
LONG = 'Abcdefghijklmnopqrstuvwxy'
# A 20-unit field holds 19 units and the terminator.
CUT = LONG[:19]


def ranked(token, refused):
    """The requests of RankedRequests at a rank: (code, fields), the refused ones left out."""
    sent = [(186, [token, CUT]), (187, [token + 1, CUT]), (188, [token + 2, LONG, 0]), (188, [token + 3, 'Ann', 1]),
            (188, [token + 4, 'Bob', 2]), (191, [token + 5, CUT]), (192, [token + 6, 1920]),
            (193, [token + 7, CUT]), (196, [token + 8, CUT]), (197, [token + 9, 'Welcome']),
            (198, [token + 10, 0, LONG]), (198, [token + 11, 2, 'Cy'])]
    return [r for r in sent if r[1][0] not in refused]


ACCOUNT = [
    [16, [5, 1, 0]], [16, [2, 3, 5]], [16, [9, 4, 1]], [16, [5, 7, 2]],
    [24, [40, 1, 2, 3, 1]], [24, [3, 1, 2, 3, 0]],
    [25, [[1, 256]]], [17, [40]], [25, [[0, 256]]], [17, [40]], [25, [[8]]], [17, [3]],
    [29, [100, 1]], [29, [101, 0]], [30, [[1, 2, 3]]], [19, [33]], [19, [64]], [19, [65]],
    [26, [4, 1, [[11], [12]]]], [26, [4, 0, [[21], [22], [23]]]], [26, [4, 0, [[31], [32], [33]]]],
    [26, [400, 0, []]], [18, [7]], [18, [4]], [18, [400]],
    [26, [2, 1, [[41]]]],
    [27, [9, [[91], [92]]]], [27, [5, [[51]]]], [28, []],
    [23, ['Hello account']],
    [27, [6, [[61]]]],
    [23, ['Goodbye']],
]
REQUESTS = (ranked(401, {401, 402, 403, 407}) + ranked(501, set()) +
            [(189, [602, key(7), 1]), (190, [603, key(7), 1]), (194, [606]), (195, [607])])


def main():
    launcher, program, fixture, account_fixture = sys.argv[1:5]
    rewrite = '--rewrite' in sys.argv[5:]
    rules = [
        {'on': 'ready', 'conn': 1, 'send': SCENE},
        {'on': 194, 'send': [[281, [7, key(7), 3, 15]]]},
    ]
    status, events, got = run_game_script(launcher, program, 'GuCliLoopback.*', rules, 'OV_GUILD_OUT')
    check(status == 0, 'the test program failed (%d)' % status)
    check_fixture(fixture, got, rewrite)
    requests = [(e['code'], e['fields']) for e in events
                if e['event'] == 'message' and 186 <= e['code'] <= 198]
    check(len(requests) == len(REQUESTS), '%d requests, %d expected' % (len(requests), len(REQUESTS)))
    for got_request, want in zip(requests, REQUESTS):
        if json.dumps(list(got_request)) != json.dumps(list(want)):
            check(False, 'request decoded %s, expected %s' % (got_request, want))
    if any(e['event'] == 'bad_message' for e in events):
        check(False, 'the server could not decode a request')
    status, _, got = run_game_script(launcher, program, 'AcctCliLoopback.*',
                                     [{'on': 'ready', 'conn': 1, 'send': ACCOUNT}], 'OV_ACCOUNT_OUT')
    check(status == 0, 'the account test failed (%d)' % status)
    check_fixture(account_fixture, got, rewrite)
    return summary('guild and account clients')


if __name__ == '__main__':
    sys.exit(main())
