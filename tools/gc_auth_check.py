#!/usr/bin/env python3
"""Runs one scenario of the connection layer's tests against tools/auth_server.py and checks
what the server received: each scenario names the tests it runs, the server's script and the
messages the server must have seen.

  gc_auth_check.py SCENARIO LAUNCHER TEST_PROGRAM
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
USER_ID = '00000000000000000000000000000001'
TOKEN = '707172737475767778797a7b7c7d7e7f'
NEW_ACCOUNT = 'b1b2b3b4b5b6b7b8b9babbbcbdbebf20'


def messages_by_connection(events):
    conns = {}
    for e in events:
        if e['event'] == 'message':
            conns.setdefault(e['conn'], []).append(e)
    return list(conns.values())


def check_login(events):
    conns = messages_by_connection(events)
    codes = [[m['code'] for m in conn] for conn in conns]
    # Message 15 once per connection after the first account data; 14 after a login with the
    # remembered character name.
    if codes != [[1, 2, 0, 35, 56, 15, 14, 56, 56, 56]]:
        return ['messages by connection %s' % codes]
    logins = [m['fields'] for m in conns[0] if m['code'] == 56]
    problems = []
    if logins[0][1:] != [USER_ID, TOKEN, 'Ada Quill', ''] or logins[1][3] != '':
        problems.append('login fields %s' % logins)
    if len({f[0] for f in logins}) != 4:
        problems.append('login sequences %s' % [f[0] for f in logins])
    system = [m['fields'] for m in conns[0] if m['code'] == 15][0]
    if len(system[0]) != 92 or system[0][0] != 3 or len(system[1]) != 32:
        problems.append('system information %s' % system)
    if [m['fields'] for m in conns[0] if m['code'] == 14] != [[1]]:
        problems.append('friend status after the login')
    return problems


SCENARIOS = {
    'login': {
        'filter': 'GcAuthLogin.*',
        'rules': [
            {'on': 56, 'times': 1},
            {'on': 56, 'times': 1},
            {'on': 56, 'times': 1, 'withhold': True,
             'send': [[17, ['$0', 0, 0, '00' * 8, '00' * 8, NEW_ACCOUNT, '00' * 16, 0, [], 0, 0]],
                      [20, ['$0', 3]], [27, ['$0', 1, 0, 0]]]},
            {'on': 56, 'times': 1, 'result': 12},
        ],
        'check': check_login,
    },
}


def main():
    scenario, launcher, program = SCENARIOS[sys.argv[1]], sys.argv[2], sys.argv[3]
    with tempfile.TemporaryDirectory() as tmp:
        log, script = os.path.join(tmp, 'auth.log'), os.path.join(tmp, 'script.json')
        with open(script, 'w') as f:
            json.dump(scenario['rules'], f)
        command = [sys.executable, os.path.join(HERE, 'auth_server.py'), '--port', '0', '--limit', '240',
                   '--log', log, '--script', script]
        for extra in scenario.get('server_args', []):
            command.append(extra.replace('{tmp}', tmp))
        status = subprocess.run(command + ['--run', launcher, program, '--gtest_filter=' + scenario['filter'],
                                           '--gtest_brief=1']).returncode
        with open(log, encoding='utf-8') as f:
            events = [json.loads(line) for line in f if line.strip()]
    problems = [] if status == 0 else ['the test program failed (%d)' % status]
    problems += scenario['check'](events)
    for problem in problems:
        print('FAIL', problem)
    print('%s: %s' % (sys.argv[1], 'failed' if problems else 'ok'))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
