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


def main():
    launcher, program = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        log, script = os.path.join(tmp, 'game.log'), os.path.join(tmp, 'script.json')
        with open(script, 'w') as f:
            json.dump([{'on': 'ready', 'conn': 1, 'send': SEND}], f)
        status = subprocess.run([sys.executable, os.path.join(HERE, 'game_server.py'), '--port', '0',
                                 '--limit', '120', '--log', log, '--script', script, '--run', launcher, program,
                                 '--gtest_filter=CharCliLoopback.*', '--gtest_brief=1']).returncode
        with open(log, encoding='utf-8') as f:
            events = [json.loads(line) for line in f if line.strip()]
    check(status == 0, 'the test program failed (%d)' % status)
    requests = [(e['code'], e['fields']) for e in events if e['event'] == 'message' and e['code'] not in (11,)]
    # The attribute is the first of profession 1 in the generated tables, as the test finds it.
    attribute = requests[0][1][2] if requests and requests[0][0] == 15 else None
    want = [(15, [10, 0, attribute]), (14, [10, 1, attribute]), (16, [10, [4, 7], [3, 4]]),
            (32, [10, 5, 0, 77]), (33, [10, 9, 0]), (98, [10, 2, 6, 1]), (99, [10, [5, 5, 9]]),
            (100, [10, 5, 0, 5, 1]), (101, [10, 9, 0, 3]),
            (70, [bits(float('-inf')), bits(0.5)]), (9, [])]
    check(requests == want, 'requests %s' % requests)
    check(not any(e['event'] == 'bad_message' for e in events), 'the server could not decode a request')
    return summary('character client')


if __name__ == '__main__':
    sys.exit(main())
