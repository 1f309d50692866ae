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
         {'on': 68, 'conn': 2, 'times': 1, 'send': CONFIRM}, {'on': 68, 'conn': 2, 'times': 1, 'send': DIVERGE}]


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
