#!/usr/bin/env python3
"""Runs the gadget client's loopback test against tools/game_server.py: the server announces
gadgets (and numbers outside the range, refused), creates kind-2 agents through the agent group's
message 33 (one of an announced gadget, one of none), changes their state bits, plays prop
sequences (one above 25), sets a prop texture with the team callback, sends team data outside and
inside a team battle, and ends with a notice. The test writes the recorded agent view,
map, emblem and colour calls, and this script compares them with the reviewed fixture.

  gd_client_check.py LAUNCHER TEST_PROGRAM FIXTURE [--rewrite]
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from check_util import check, check_fixture, run_game_script, summary  # noqa: E402

INF = float('inf')


def bits(value):
    return struct.unpack('<I', struct.pack('<f', value))[0]


def create(agent, identity, kind):
    """Message 33: a standing agent at (100, 100)."""
    return [33, [agent, identity, kind, 0, (100.0, 100.0), 0, (1.0, 0.0), 1, 100.0, 1.0, bits(20.0), 0, bits(20.0),
                 0, 0, 0, 0, (0.0, 0.0), (INF, INF), 0, 0, (INF, INF), 0]]


SCENE = [
    [266, [40, 9001, 0, 3, 'Lever']],
    [266, [70000, 2, 0, 0, 'Beyond']], [266, [0xFFFFFFFF, 2, 0, 0, 'Negative']], [267, [70000]],
    create(12, 40, 2),
    create(20, 41, 2),                      # beyond the table: a record without a view
    [280, [12, 0x21]], [280, [12, 0x01]], [280, [12, 0x00]],
    [280, [20, 0x21]],
    [273, [4, 1, 3]], [273, [4, 26, 0]],    # the second plays nothing
    [275, [7, 812]],
    [279, [12, 77]],                        # no team battle yet
    [414, [1, 10, 1, 0, 0, 0]],
    [434, [0, 77, 7, 4, 0, 'Ash']],
    [434, [1, 77, 1, 5, 0, 'Elm']],
    [435, [0, 9, 1, 2, 3, 4, 5, 6, 0, 0, 'Wardens', 'WD']],
    [279, [12, 78]],                        # unknown key
    [279, [12, 77]],
    [34, [12]], [34, [20]],
    [268, [2, 'battle']],
]


def main():
    launcher, program, fixture = sys.argv[1:4]
    rewrite = '--rewrite' in sys.argv[4:]
    rules = [{'on': 'ready', 'conn': 1, 'send': SCENE}]
    status, events, got = run_game_script(launcher, program, 'GdCliLoopback.*', rules, 'OV_GADGET_OUT')
    check(status == 0, 'the test program failed (%d)' % status)
    check_fixture(fixture, got, rewrite)
    return summary('gadget client')


if __name__ == '__main__':
    sys.exit(main())
