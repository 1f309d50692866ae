#!/usr/bin/env python3
"""Runs the character client's loopback test against tools/game_server.py: on the ready
connection the server sends the own team (243), an NPC definition (86), a player's name (88), the
own player (89), the creations of the own player's agent and an NPC agent (33), the notice that
makes the agent the local player's (35, bits 3), a pending record (49), a chat line of player 2 in
two pieces (93, 93, 94), an explored grid of one block (139, 138), the skill preferences (224) and
a player title (245) that ends the sequence.
The test checks what the character client did; this script checks that the own agent's attribute
and skill-bar requests (15, 14, 16, 32, 33, 98-101) arrived with their fields, then the own
character's turn as request 70 with its angle and rate factor, and that the client left with
message 9.
A second connection gets only the own player and its agent: the script checks its position
report (77), turn (70), keyboard step (67) and two clicks (68) with the points the client predicted.
The server repeats the first click as its own order (42), which the test finds confirming; it
answers the second with an order elsewhere, 3 s of its time (31) and a stop (41), after which the
test finds the display copy at the server's place, and the script its next report at that place.
A third connection gets the own player alone again; the test calls every request function, each
after a marker (request 94 with MARK plus the case's number): alive in kind 1, then in kind 0,
kind 1 again, dead, and without an own character. The script pairs the records between two
markers with CASES, the fields as this script expects them from the arguments the test passes;
a failed check must leave the server nothing between its markers.

  char_client_check.py LAUNCHER TEST_PROGRAM
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from agent_model import bits  # noqa: E402
from check_util import check, summary  # noqa: E402

TEAM = 0x74656131
START = 1000
NPC_FLAGS = 0x30
GUARD_NAME = 5  # an encoded text: the number word of text 5


def create(agent, identity, x, y):
    """Message 33 for a standing character agent of the own team."""
    inf = float('inf')
    return [33, [agent, identity, 1, 1, (x, y), 0, (1.0, 0.0), 1, 100.0, 1.0, bits(20.0), TEAM,
                 bits(20.0), 0, 0, START, 0, (0.0, 0.0), (inf, inf), 0, 0, (inf, inf), 0]]


SEND = [
    [32, [START]],
    [243, [TEAM]],
    [86, [3, 1, 2, 100 << 24, 0, NPC_FLAGS, 5, 7, chr(0x100 + GUARD_NAME)]],
    [88, [2, 'Bo']],
    [89, [1, 10, 0, 4, 0, 0, 'Ann']],
    create(10, 0x30000001, 100.0, 100.0),
    create(11, 0x20000003, 300.0, 100.0),
    [35, [10, 3]],
    [49, ['Ask', 1, 2, 3, 4, 5, 6]],
    [93, [chr(0x100 + GUARD_NAME)]],
    [93, ['']],
    [94, [2, 2]],
    # 32 x 16 cells: an empty run, then the 32 cells of row 0 (bytes 2 0 0 31).
    [139, [32, 16, 4]],
    [138, [[0x1F000002]]],
    [224, [10, 3]],
    [245, [99, 1]],
]


# The second connection: the own player alone, then the orders that answer its two clicks.
OWN_READY = [[32, [START]], [243, [TEAM]], [89, [1, 10, 0, 4, 0, 0, 'Ann']], create(10, 0x30000001, 100.0, 100.0),
             [35, [10, 3]], [245, [7, 1]]]
CONFIRM = [[42, [10, '$0', 0, 0]], [245, [7, 2]]]
DIVERGE = [[42, [10, (3000.0, 100.0), 0, 0]], [31, [3000]], [41, [10]], [245, [7, 3]]]
RULES = [{'on': 'ready', 'conn': 1, 'send': SEND}, {'on': 'ready', 'conn': 2, 'send': OWN_READY},
         {'on': 'ready', 'conn': 3, 'send': OWN_READY},
         {'on': 68, 'conn': 2, 'times': 1, 'send': CONFIRM}, {'on': 68, 'conn': 2, 'times': 1, 'send': DIVERGE}]


MARK = 1000000
POINT = [[250.5, 300.25], 3]
ITEMS, VALUES = [501, 502], [7, 8, 9]
NAME = 'n' * 31  # 40 characters cut to str(32)
REQUEST80 = (80, [2, 3, ITEMS, 4, VALUES])
REQUEST82 = (82, [2, 1, 3, ITEMS, 4, VALUES])
SKILL_TYPE1, SKILL_TYPE14 = 26, 42


def nothing(names):
    return [(name, []) for name in names.split()]


# (case, records) in the test's order.
CASES = [
    # Alive in kind 1.
    ('20', [(20, [])]), ('18', [(18, [7])]), ('19', [(19, [7])]), ('22', [(22, [7, 0])]),
    ('23', [(23, [10, 2])]), ('24', [(24, [10, 11])]), ('25', [(25, [11])]), ('28', [(28, [10, 7])]),
    ('30', [(30, [10] + POINT)]), ('31', [(31, POINT)]), ('37', [(37, [200])]), ('38', [(38, [5, 6])]),
    ('39', [(39, [11, 6])]), ('40', [(40, [2, 11])]), ('42', [(42, [11, 8])]), ('43', [(43, [10, 1, 2])]),
    ('44', [(44, [11, 3])]), ('45', [(45, [SKILL_TYPE14, 2, 11, 9])]), ('76', [(76, [SKILL_TYPE1, 3, 11, 9])]),
    ('46', [(46, [])]), ('47', [(47, [12345])]),
    ('49', [(49, [77, [2 << 16 | 0xFFFF, 400 << 16 | 300]])]), ('50', [(50, [9, 1])]), ('50ex', [(50, [9, 0])]),
    ('52', [(52, [])]), ('53', [(53, [70000])]), ('56', [(56, [4])]), ('57', [(57, [11])]),
    ('58', [(58, [500, 3, [8, 9]])]), ('58 cut to 4', [(58, [500, 3, [1, 2, 3, 4]])]), ('59', [(59, [1, 2, 3])]),
    ('60', [(60, [4, NAME, 'TAGLO'])]), ('62', [(62, [9, 1, 2, 3, 4, 5, 600, 7])]), ('63', [(63, [11, 5])]),
    ('65', [(65, [5])]), ('66', [(66, [6])]), ('69', [(69, [11, 7])]), ('71', [(71, [11, 8])]),
    ('72', [(72, [11])]), ('73', [(73, [9])]), ('75', [(75, [[1, 2, 250]])]), ('78', [(78, POINT)]),
    ('79', [(79, [11])]), ('80', [REQUEST80]), ('80 equal quantities', [REQUEST80]),
    ('83 other quantities', [(83, [2, 3, ITEMS, [5, 6], 4, VALUES, [1, 1, 1]])]),
    ('83 value flags', [(83, [2, 3, ITEMS, [1, 1], 4, VALUES, [0, 2, 1]])]),
    ('81', [(81, [7])]), ('82', [REQUEST82]), ('84', [(84, [5, 't' * 121])]), ('85', [(85, [1, 600, 2])]),
    ('86', [(86, [11, 1, 600, 2])]), ('87', [(87, [11, 5])]), ('88', [(88, [11, 70000])]), ('89', [(89, [4])]),
    ('91', [(91, [3])]), ('93', [(93, [5, 6])]), ('94', [(94, [7])]), ('95', [(95, [])]), ('96', [(96, [])]),
    ('97', [(97, [8])]), ('102', [(102, [1, 2])]), ('199', [(199, [NAME, 5])]),
    # Kind 0.
    ('35 hero 37 in kind 0', [(35, [37])]), ('36 hero 38 in kind 0', [(36, [38])]),
    ('clear a hero look in kind 0', [(36, [9]), (92, [9, 0])]), ('set a hero look in kind 0', [(36, [9]), (92, [9, 3])]),
] + nothing('30-kind-0 31-kind-0 44-kind-0 50-kind-0 50ex-kind-0 skill-kind-0') + [
    # Kind 1 again.
    ('35 hero 37 in kind 1', []), ('36 hero 38 in kind 1', []), ('clear a hero look in kind 1', [(92, [9, 0])]),
] + nothing('skill-type-17 78-off-the-map 52-carrying-nothing') + [
    # Dead.
    ('44 dead', [(44, [11, 3])]), ('47 dead', [(47, [12345])]), ('52 dead', [(52, [])]), ('75 dead', [(75, [[1, 2, 250]])]),
] + nothing('46 57 58 59 60 62 63 65 66 69 78 79 80 81 82 84 87 88 89 skill', ) + nothing(
    # Without an own character.
    '44-none 47-none 52-none 75-none 59-none 65-none 79-none 88-none')


def check_cases(received):
    """Pairs the records between the markers of the third connection with CASES."""
    segments, current = [], None
    for code, fields in received:
        if code == 94 and fields[0] >= MARK:
            check(fields[0] == MARK + len(segments), 'marker %d after %d cases' % (fields[0] - MARK, len(segments)))
            current = []
            segments.append(current)
        elif check(current is not None, 'request %d %s before the first marker' % (code, fields)):
            current.append((code, fields))
    check(len(segments) == len(CASES) + 1, '%d markers for %d cases' % (len(segments), len(CASES)))
    for (name, want), got in zip(CASES, segments):
        check([(code, fields) for code, fields in want] == got, 'case %s: got %s, want %s' % (name, got, want))
    if len(segments) == len(CASES) + 1:
        check(segments[-1] == [(9, [])], 'after the last case %s' % segments[-1])


def main():
    launcher, program = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        log, script = os.path.join(tmp, 'game.log'), os.path.join(tmp, 'script.json')
        with open(script, 'w') as f:
            json.dump(RULES, f)
        status = subprocess.run([sys.executable, os.path.join(HERE, 'game_server.py'), '--port', '0',
                                 '--limit', '120', '--log', log, '--script', script, '--run', launcher, program,
                                 '--gtest_filter=CharCliLoopback.*', '--gtest_brief=1']).returncode
        with open(log, encoding='utf-8') as f:
            events = [json.loads(line) for line in f if line.strip()]
    check(status == 0, 'the test program failed (%d)' % status)
    requests = [(e['code'], e['fields']) for e in events
                if e['event'] == 'message' and e['code'] not in (11,) and e['conn'] == 1]
    moves = [(e['code'], e['fields']) for e in events if e['event'] == 'message' and e['code'] not in (11,) and e['conn'] == 2]
    check_cases([(e['code'], e['fields']) for e in events if e['event'] == 'message' and e['code'] != 11 and e['conn'] == 3])
    # The attribute is the first of profession 1 in the generated tables, as the test finds it.
    attribute = requests[0][1][2] if requests and requests[0][0] == 15 else None
    want = [(15, [10, 0, attribute]), (14, [10, 1, attribute]), (16, [10, [4, 7], [3, 4]]),
            (32, [10, 5, 0, 77]), (33, [10, 9, 0]), (98, [10, 2, 6, 1]), (99, [10, [5, 5, 9]]),
            (100, [10, 5, 0, 5, 1]), (101, [10, 9, 0, 3]),
            (70, [bits(float('-inf')), bits(0.5)]), (9, [])]
    check(requests == want, 'requests %s' % requests)
    # The second connection: the report where the player stands, the turn, the keyboard step from there,
    # both clicks, and the report of the place the server's correction put the agent.
    want = [(77, [[100.0, 100.0], 0]), (70, [bits(float('inf')), bits(0.5)]), (67, [[100.0, 100.0], 0, [2.0, 0.0], 1]),
            (68, [[600.0, 100.0], 0]), (68, [[100.0, 600.0], 0])]
    check(moves[:5] == want and [code for code, _ in moves[5:]] == [77, 9], 'moves %s' % moves)
    if len(moves) == 7:
        (x, y), plane = moves[5][1]
        check(abs(x - 400.0) < 0.01 and y == 100.0 and plane == 0, 'the corrected report %s' % moves[5][1])
    check(not any(e['event'] == 'bad_message' for e in events), 'the server could not decode a request')
    return summary('character client')


if __name__ == '__main__':
    sys.exit(main())
