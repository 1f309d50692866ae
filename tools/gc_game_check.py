#!/usr/bin/env python3
"""Runs the game connection's loopback test against tools/game_server.py and checks what the
server saw: every connection's 64-byte preamble (fixed fields, the travel values, the account
identifier and the character record the test set), on the first connection the frame-rate
answer to the server's query and one leave message for two disconnects, and nothing on the
connections the server ended itself.

  gc_game_check.py LAUNCHER TEST_PROGRAM
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ACCOUNT = 'a00102030405060708090a0b0c0d0eaf'
CHARACTER = 'c00102030405060708090a0b0c0d0ecf'
RULES = [
    {'on': 'ready', 'conn': 1, 'send': [[12, []], [13, [123]], [14, [1, 2, 'first', 'second']]]},
    {'on': 'ready', 'conn': 2, 'send': [[11, [77]]]},
    {'on': 'ready', 'conn': 3, 'delay': 0.3, 'drop': True},
]


def main():
    launcher, program = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        log, script = os.path.join(tmp, 'game.log'), os.path.join(tmp, 'script.json')
        with open(script, 'w') as f:
            json.dump(RULES, f)
        status = subprocess.run([sys.executable, os.path.join(HERE, 'game_server.py'), '--port', '0',
                                 '--limit', '240', '--log', log, '--script', script, '--run', launcher, program,
                                 '--gtest_filter=GcGameLoopback.*', '--gtest_brief=1']).returncode
        with open(log, encoding='utf-8') as f:
            events = [json.loads(line) for line in f if line.strip()]
    problems = [] if status == 0 else ['the test program failed (%d)' % status]
    preambles = [e for e in events if e['event'] == 'preamble']
    if len(preambles) != 3:
        problems.append('%d preambles' % len(preambles))
    for p in preambles:
        if not p['ok'] or p['build'] != 36879 or p['values'] != [11, 22, 44, 55, 66] or \
                p['account_id'] != ACCOUNT or p['character'] != CHARACTER:
            problems.append('preamble %s' % p)
    messages = {}
    for e in events:
        if e['event'] == 'message':
            messages.setdefault(e['conn'], []).append((e['code'], e['fields']))
    if messages != {1: [(11, [40]), (9, [])]}:
        problems.append('messages by connection %s' % messages)
    for problem in problems:
        print('FAIL', problem)
    print('game connection: %s' % ('failed' if problems else 'ok'))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
