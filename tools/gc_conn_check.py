#!/usr/bin/env python3
"""Runs the connection layer's loopback test against tools/auth_server.py and checks that the
server saw the 16-byte preamble of every connection it read one from, and on the authentication
connection the client's messages 1 and 2, then 0 and 35 after the hello, then the requests in
the order they were made. The script answers message 50 with result 5 and damages the stream
on message 45 with bytes that are no message (the client must fail the connection).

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
        log, script = os.path.join(tmp, 'auth.log'), os.path.join(tmp, 'script.json')
        with open(script, 'w') as f:
            json.dump([{'on': 50, 'result': 5}, {'on': 45, 'withhold': True, 'inject': 'ffff0102030405060708'}], f)
        status = subprocess.run([sys.executable, os.path.join(HERE, 'auth_server.py'), '--port', '0',
                                 '--limit', '240', '--log', log, '--script', script, '--run', launcher, program,
                                 '--gtest_filter=GcConnections.Loopback*:GcAuthLoopback.*', '--gtest_brief=1']).returncode
        with open(log, encoding='utf-8') as f:
            events = [json.loads(line) for line in f if line.strip()]
    problems = [] if status == 0 else ['the test program failed (%d)' % status]
    preambles = [e for e in events if e['event'] == 'preamble']
    # The connect-only tests (one of them connects six times) may close before the server read
    # its preamble.
    if not 1 <= len(preambles) <= 9 or not all(p.get('ok') for p in preambles):
        problems.append('preambles %s' % preambles)
    messages = {}
    for e in events:
        if e['event'] == 'message':
            messages.setdefault(e['conn'], []).append(e)
    codes = [[m['code'] for m in conn] for conn in messages.values()]
    if codes != [[1, 2, 0, 35, 23, 24, 29, 50, 45]]:
        problems.append('messages by connection %s' % codes)
    else:
        fields = {m['code']: m['fields'] for m in list(messages.values())[0]}
        sequences = [fields[code][0] for code in (23, 24, 29, 50, 45)]
        if fields[24][1:] != ['a@example.invalid'] or fields[29][1:] != [7] or fields[50][1:] != ['nine char']:
            problems.append('request fields %s' % fields)
        if sequences != sorted(sequences) or len(set(sequences)) != 5:
            problems.append('sequences %s' % sequences)
    for problem in problems:
        print('FAIL', problem)
    print('connections: %s' % ('failed' if problems else 'ok'))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
