#!/usr/bin/env python3
"""Runs the item and trade clients' loopback test against tools/game_server.py: the server plays an
item session (two inventories, every bag kind, items with details, placements, gold, a market list
and a partner asking to trade), the test writes what the model announced and its dump, and this
script compares them with the reviewed fixture. Then the client's requests: each decodes to the
fields below, in order, and those that must send nothing (a bag position without a bag, a move to
where the item lies, a split above the stack, request 121 for a position other than 6, a trade
quantity above 255) are absent. Trade request 2 is answered done, 7 with the end of the trade, and
item request 136 with the rest of the session (moves, weapon sets, the held item, an assignment of
2 s, a replaced listed item, the three kinds of 353), whose model goes to the fixture too.

  item_client_check.py LAUNCHER TEST_PROGRAM FIXTURE [--rewrite]
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from check_util import check, check_fixture, run_game_script, summary  # noqa: E402


def details(item, type_, quantity):
    return [357, [item, 1000 + item, type_, 0, 0, 0, 0, 0, 0, 50, quantity, 'x', []]]


SESSION = [
    [327, [1, 0]], [327, [2, 1]],
    details(5, 9, 10), details(6, 9, 1), details(7, 3, 1), details(8, 3, 1),
    [322, [1, 2, 0, 100, 9, 0]], [322, [1, 1, 0, 101, 2, 0]], [322, [1, 1, 1, 102, 3, 0]],
    [322, [1, 3, 0, 106, 2, 0]], [322, [1, 1, 2, 103, 4, 8]], [322, [2, 2, 0, 200, 9, 0]],
    [321, [1, 5, 101, 0]], [321, [1, 6, 101, 1]],
    [323, [1, 1000]], [347, [5, 1, 2, 0]], [348, [0, 7]],
    details(9, 2, 1), details(10, 12, 1), [321, [1, 9, 100, 0]], [321, [1, 10, 100, 1]],
    [0, [44]],
    [369, [9]],
]
# After the requests: a move, a swap, a bag from a container, weapon sets, the held item, gold, a
# timed assignment, a pick-up, a placed listed item replaced, and the three kinds of 353.
SESSION_END = [
    [334, [1, 6, 102, 0]], [341, [1, 5, 6]], [329, [1, 3, 104, 2, 7]],
    [330, [1, 1, 9, 10]], [331, [1, 1]], [340, [1, 8]], [338, [1, 250]], [324, [1, 500]],
    [312, [6, 40, 0x40000000]], [349, [9, 41]],
    [355, [5, 1005, 9, 0, 0, 0, 0, 0, 0]],
    [353, [3, 3]], [353, [0, 8]], [353, [4, 10]],
    [369, [7]],
]
# Request 113 carries the position plus one; 109 to position -1 or 21 carries bag 0.
REQUESTS = [
    [0, [44]],
    [107, [5]], [108, [5, 6, 9]], [109, [5, 17, 102, 4]], [109, [5, 3, 0, 4]], [109, [5, 3, 0, 4]],
    [111, [6]], [112, [5, [5, 6, 7]]], [113, [7, 3]], [114, [5, 6]], [115, [5, 70000]], [118, [5]],
    [120, [5, 102, 2]], [121, [106]], [122, [1, 3]], [123, [5, 10, 102, 0]], [125, [2, 5, 6]],
    [126, []], [127, []], [128, []], [129, [7]], [130, [1, 2]], [131, [8, 102, 2]], [132, [5]],
    [133, [4, 5]], [134, [2, 6]], [135, []], [138, [8, 13]], [139, [2]], [140, [1, 339, [1, 389], 9, 1, 2]],
    [2, [5, 3]], [7, []], [136, []],
]


def main():
    launcher, program, fixture = sys.argv[1:4]
    rewrite = '--rewrite' in sys.argv[4:]
    rules = [
        {'on': 'ready', 'conn': 1, 'send': SESSION},
        {'on': 2, 'send': [[1, [0]]]},
        {'on': 7, 'send': [[1, [2]]]},
        {'on': 136, 'send': SESSION_END},
    ]
    status, events, got = run_game_script(launcher, program, 'ItCliLoopback.*', rules, 'OV_ITEM_OUT')
    check(status == 0, 'the test program failed (%d)' % status)
    check_fixture(fixture, got, rewrite)
    requests = [[e['code'], e['fields']] for e in events if e['event'] == 'message' and e['code'] not in (9, 11)]
    if json.dumps(requests) != json.dumps(REQUESTS):
        check(False, 'requests decoded:\n%s\nexpected:\n%s' % (requests, REQUESTS))
    if any(e['event'] == 'bad_message' for e in events):
        check(False, 'the server could not decode a request')
    return summary('item client')


if __name__ == '__main__':
    sys.exit(main())
