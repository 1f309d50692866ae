#!/usr/bin/env python3
"""Runs the connection layer's loopback test against tools/auth_server.py and checks that the
server saw two connections whose 16-byte preambles matched, and on the authentication
connection's the client's messages 1 and 2, then 0 and 35 after the hello, then two 23s.

  gc_conn_check.py LAUNCHER TEST_PROGRAM
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    launcher, program = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        log = os.path.join(tmp, 'auth.log')
        status = subprocess.run([sys.executable, os.path.join(HERE, 'auth_server.py'), '--port', '0',
                                 '--limit', '240', '--log', log, '--run', launcher, program,
                                 '--gtest_filter=GcConnections.Loopback*:GcAuthLoopback.*', '--gtest_brief=1']).returncode
        with open(log, encoding='utf-8') as f:
            events = [json.loads(line) for line in f if line.strip()]
    problems = [] if status == 0 else ['the test program failed (%d)' % status]
    preambles = [e for e in events if e['event'] == 'preamble']
    if len(preambles) != 2 or not all(p.get('ok') for p in preambles):
        problems.append('preambles %s' % preambles)
    codes = {}
    for e in events:
        if e['event'] == 'message':
            codes.setdefault(e['conn'], []).append(e['code'])
    if list(codes.values()) != [[1, 2, 0, 35, 23, 23]]:
        problems.append('messages by connection %s' % codes)
    for problem in problems:
        print('FAIL', problem)
    print('connections: %s' % ('failed' if problems else 'ok'))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
