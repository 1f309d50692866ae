#!/usr/bin/env python3
"""Runs the message layer's loopback test against tools/auth_server.py and checks the server's log.

  msg_loopback_check.py LAUNCHER TEST_PROGRAM

The server's script makes connection 2 refuse with code 42, connections 3 and 4 send key
packets with length bytes 21 and 23, connection 5 split its key packet, and connection 6 send
a hello {5, 6, 7, 8} in the key packet's write. Afterwards the log must show the client's
preamble, its message 2 decoded by the server's own codec with bit 15 set, and nothing decoded
on the connections whose key exchange failed.
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

SCRIPT = [
    {'on': 'key', 'conn': 2, 'refuse': 42},
    {'on': 'key', 'conn': 3, 'length': 21},
    {'on': 'key', 'conn': 4, 'length': 23},
    {'on': 'key', 'conn': 5, 'split': 10},
    {'on': 'key', 'conn': 6, 'send': [[1, [5, 6, 7, 8]]]},
]
GOOD = {1, 6}


def main():
    launcher, program = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        script, log = os.path.join(tmp, 'script.json'), os.path.join(tmp, 'auth.log')
        with open(script, 'w') as f:
            json.dump(SCRIPT, f)
        status = subprocess.run([sys.executable, os.path.join(HERE, 'auth_server.py'), '--port', '0',
                                 '--limit', '240', '--script', script, '--log', log, '--run', launcher,
                                 program, '--gtest_filter=MsgLoopback.*', '--gtest_brief=1']).returncode
        with open(log, encoding='utf-8') as f:
            events = [json.loads(line) for line in f if line.strip()]
    problems = [] if status == 0 else ['the test program failed (%d)' % status]
    for conn in range(1, 7):
        mine = [e for e in events if e.get('conn') == conn]
        kinds = [e['event'] for e in mine]
        preamble = [e for e in mine if e['event'] == 'preamble']
        if not preamble or not preamble[0].get('ok'):
            problems.append('conn %d: preamble %s' % (conn, preamble))
        messages = [e for e in mine if e['event'] == 'message']
        if conn in GOOD:
            if len(messages) != 1 or messages[0]['code'] != 2 or not messages[0]['batch']:
                problems.append('conn %d: messages %s' % (conn, messages))
            elif messages[0]['fields'][0] != 0x0D15EA5E or messages[0]['fields'][1] != bytes(range(16)).hex():
                problems.append('conn %d: fields %s' % (conn, messages[0]['fields']))
        elif messages or 'bad_message' in kinds:
            problems.append('conn %d: decoded after a failed key exchange: %s' % (conn, kinds))
    for problem in problems:
        print('FAIL', problem)
    print('loopback: %d connections checked, %s' % (6, 'failed' if problems else 'ok'))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
