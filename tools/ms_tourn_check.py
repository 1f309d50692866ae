#!/usr/bin/env python3
"""Runs the mission client's tournament, observe and feat loopback test against
tools/game_server.py. Scene one (on connection): an instance on a map of type 4, tournament 5, a
refresh begun with tournament 3 in it, and a feat list. Request 150 brings the refresh's end, a
registration, two participants committed to a slot, a commit for an unknown tournament and two
observable matches. Request 148 brings an instance on a map of type 15 and registrations that
make, drop and move the status notice. What the model announced and answered is compared with the
reviewed fixture; the requests 147, 148, 150 and 157 must decode to what the test asked.

  ms_tourn_check.py LAUNCHER TEST_PROGRAM FIXTURE [--rewrite]
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from check_util import check, check_fixture, run_game_script, summary  # noqa: E402

MAP_TYPE4, MAP_TYPE15 = 15, 26   # maps of the generated content


def tournament(code, tid, kind, phase, delay, elapsed=0, state=1):
    return [code, [tid, kind, 1000 + tid, 4, elapsed, 6, 7, delay, 9, 10, 11, state, 13, 14, 4, 16, 17, 18, 19,
                   20, 21, 22, phase]]


def instance(map_id):
    return [414, [1, map_id, 0, 1, 0, 0]]


def participant(g1, name):
    return [381, [g1, name, 'TG', 0xFFFF, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20]]


def party(flags, colour, name):
    return [flags, colour, 1, 2, 3, 4, 5, 600, 7, name]


SCENE = [
    instance(MAP_TYPE4),
    tournament(374, 5, 1, 0, 30),
    [372, []],
    tournament(374, 3, 1, 1, 90, 30),
    [407, [7, 5, 2, 1, 42, 'Longest run', [['Ann'], ['Bo']]]],
    [408, [7, 2]],
]
ON_150 = [
    [373, []],
    [378, [3, 1, 1, 'Home team']],
    participant(1, 'Ash'),
    participant(2, 'Birch'),
    [382, [3, 1, 7]],
    participant(3, 'Cedar'),
    [382, [9, 1, 7]],
    [418, [800, 101, 4, 1, 2, 3, [party(3, 4, 'Gold'), party(0, 5, 'Silver')]]],
    [418, [801, 102, 5, 1, 2, 3, [party(1, 0, 'Solo')]]],
    [419, []],
]
ON_148 = [
    instance(MAP_TYPE15),
    tournament(374, 2, 0, 3, 100),
    tournament(374, 1, 0, 1, 100),
    [378, [1, 2, 2, 'Resting']],
    [378, [2, 3, 4, 'Second']],
    [380, [1, 2, 1, 'Waiting']],
    [379, [1, 0]],
    [379, [2, 0]],
    [419, []],
]


def main():
    launcher, program, fixture = sys.argv[1:4]
    rewrite = '--rewrite' in sys.argv[4:]
    rules = [
        {'on': 'ready', 'conn': 1, 'send': SCENE},
        {'on': 150, 'times': 1, 'send': ON_150},
        {'on': 148, 'times': 1, 'send': ON_148},
    ]
    status, events, got = run_game_script(launcher, program, 'MsCliTournLoopback.*', rules, 'OV_TOURN_OUT')
    check(status == 0, 'the test program failed (%d)' % status)
    check_fixture(fixture, got, rewrite)
    requests = [[e['code'], e['fields']] for e in events
                if e['event'] == 'message' and e['code'] in (147, 148, 150, 157)]
    check(requests == [[150, []], [157, [3, 1, 7]], [157, [3, 1, 0]], [147, [8, 1]], [148, [800]]],
          'requests %s' % requests)
    if any(e['event'] == 'bad_message' for e in events):
        check(False, 'the server could not decode a request')
    return summary('tournament, observe and feat client')


if __name__ == '__main__':
    sys.exit(main())
