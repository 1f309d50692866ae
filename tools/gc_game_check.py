#!/usr/bin/env python3
"""Runs the game connection's loopback test against tools/game_server.py and checks what the
server saw: every connection's 64-byte preamble (fixed fields, the travel values, and the account
identifier and character record that the test's login and character choice at tools/auth_server.py
left, which only the default accounts' data holds), on the first connection the frame-rate
answer to the server's query and one leave message for two disconnects, and nothing on the
connections the server ended itself. On the fourth connection the server sends the character
and account messages whose glue does more than pass fields on (the test compares what the
handlers got), and the client sends every character request that has a sender: each must
decode here to the values the test passed (plain senders: field i of request c is c * 100 + i,
cut to the field's width). On the fifth the server ignores the leave message and the client's
close timer ends the connection.

  gc_game_check.py LAUNCHER TEST_PROGRAM
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from check_util import check, summary  # noqa: E402
from netproto import char_tables  # noqa: E402
# The default account's identifier and its second character's record (tools/netproto/accounts.json).
ACCOUNT = 'a1a2a3a4a5a6a7a8a9aaabacadaeaf10'
CHARACTER = 'c2000000000000000000000000000002'
RULES = [
    {'on': 'ready', 'conn': 1, 'send': [[12, []], [13, [123]], [14, [1, 2, 'first', 'second']]]},
    {'on': 'ready', 'conn': 2, 'send': [[11, [77]]]},
    {'on': 'ready', 'conn': 3, 'delay': 0.3, 'drop': True},
    {'on': 'ready', 'conn': 4, 'send': [
        [59, [7, [1, 2, 3, 4, 5, 6]]], [71, [1, 2, [1.5, 2.5], 3]], [86, [1, 2, 3, 4, 5, 6, 7, 8, 'npc']],
        [87, [5, [9, 8]]], [89, [1, 2, 0x12345678, 4, 5, 6, 'name']], [115, [1, 2, 3, 4, 5, 6, 7, 8]],
        [120, [3, [[10, 1, 100, 200, 1], [11, 2, 101, 201, 0]]]], [120, [4, []]], [126, [2, 'hi', 3, 4]],
        [146, [1, 2, [0xFFFE0003]]], [147, [0x0001FFFF, 5]], [200, [1, 2, [3, 4]]],
        [219, [9, [1, 2, 3], [7, 8, 9], 1]], [219, [1, [1, 2, 3], [4], 5]], [225, [2, [5]]], [225, [3, []]],
        [75, [[1, 2]]], [137, [1, [2, 3, 4], [0.5, 1.5]]], [160, [1, 2, 3]], [216, [[1, 2]]], [191, [42]],
        [16, [1, 2, 3]], [28, []]]},
    {'on': 9, 'conn': 5, 'withhold': True},
]
POSITION = [[1.5, -2.25], 7]
SPECIAL = {
    16: [1601, list(range(16)), list(range(100, 116))],
    30: [3001] + POSITION,
    31: POSITION,
    49: [4901, [0x2FFFF, 0xFFFC0003]],
    58: [5802, 5, [1, 2]],
    60: [6001, 'x' * 31, 'abcde'],
    62: [6201, 1, 2, 3, 4, 5, 600, 7],
    67: POSITION + [[3.5, 4.5], 6707],
    68: POSITION,
    75: [[1, 2, 3]],
    77: POSITION,
    78: POSITION,
    80: [8, 8002, [1, 2], 8004, [3]],
    83: [9, 8302, [1, 2], [1, 1], 8304, [3, 4], [5, 0]],
    82: [8, 1, 8203, [1], 8205, []],
    84: [8, 'hello'],
    99: [9901, list(range(8))],
    199: ['name', 9],
}
UNSENT = {27, 48, 54, 55, 61, 64, 74, 90, 103, 104}
WIDTH = {'u8': 0xFF, 'u16': 0xFFFF}


def expected_requests():
    """Every request the test sends, by code, with its decoded fields."""
    out = dict(SPECIAL)
    for code, fmt in char_tables.CLIENT.items():
        if code in out or code in UNSENT:
            continue
        tokens = [t.strip() for t in fmt.split(',')] if fmt != '(none)' else []
        out[code] = [(code * 100 + i) & WIDTH.get(t, 0xFFFFFFFF) for i, t in enumerate(tokens, 1)]
    return out


def main():
    launcher, program = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        log, script = os.path.join(tmp, 'game.log'), os.path.join(tmp, 'script.json')
        auth_log = os.path.join(tmp, 'auth.log')
        with open(script, 'w') as f:
            json.dump(RULES, f)
        # The game server runs the auth server, which runs the test: both ports reach it.
        status = subprocess.run([sys.executable, os.path.join(HERE, 'game_server.py'), '--port', '0',
                                 '--limit', '240', '--log', log, '--script', script, '--run',
                                 sys.executable, os.path.join(HERE, 'auth_server.py'), '--port', '0',
                                 '--limit', '240', '--log', auth_log, '--run', launcher, program,
                                 '--gtest_filter=GcGameLoopback.*', '--gtest_brief=1']).returncode
        with open(log, encoding='utf-8') as f:
            events = [json.loads(line) for line in f if line.strip()]
        with open(auth_log, encoding='utf-8') as f:
            auth_codes = [e['code'] for e in (json.loads(line) for line in f if line.strip())
                          if e['event'] == 'message']
    check(56 in auth_codes and 10 in auth_codes, 'no login and character choice at the auth server: %s' % auth_codes)
    check(status == 0, 'the test program failed (%d)' % status)
    preambles = [e for e in events if e['event'] == 'preamble']
    if len(preambles) != 5:
        check(False, '%d preambles' % len(preambles))
    for p in preambles:
        if not p['ok'] or p['build'] != 36879 or p['values'] != [11, 22, 44, 55, 66] or \
                p['account_id'] != ACCOUNT or p['character'] != CHARACTER:
            check(False, 'preamble %s' % p)
    messages = {}
    for e in events:
        if e['event'] == 'message':
            messages.setdefault(e['conn'], []).append((e['code'], e['fields']))
    # Every code the client sends carries the batch bit (the code-only requests too).
    if not all(e['batch'] for e in events if e['event'] == 'message'):
        check(False, 'a message without the batch bit')
    requests = messages.pop(4, [])
    if messages != {1: [(11, [40]), (9, [])], 5: [(9, [])]}:
        check(False, 'messages by connection %s' % messages)
    expected = expected_requests()
    got = {code: fields for code, fields in requests if code != 9}
    if [code for code, _ in requests][-1:] != [9] or len(got) != len(requests) - 1:
        check(False, 'requests repeated or not ended by 9: %s' % [code for code, _ in requests])
    for code in sorted(set(expected) | set(got)):
        if json.dumps(got.get(code)) != json.dumps(expected.get(code)):
            check(False, 'request %d: decoded %s, expected %s' % (code, got.get(code), expected.get(code)))
    if any(e['event'] == 'bad_message' for e in events):
        check(False, 'the server could not decode a request')
    return summary('game connection')


if __name__ == '__main__':
    sys.exit(main())
