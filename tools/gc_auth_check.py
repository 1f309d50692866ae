#!/usr/bin/env python3
"""Runs one scenario of the connection layer's tests against tools/auth_server.py and checks
what the server received: each scenario names the tests it runs, the server's script and the
messages the server must have seen.

  gc_auth_check.py SCENARIO LAUNCHER TEST_PROGRAM

With OV_KEEP_LOG=PATH the server's log is kept there.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from check_util import ov_copy, windows_path  # noqa: E402
from netproto import auth_tables, codec, crypto  # noqa: E402
USER_ID = '00000000000000000000000000000001'
TOKEN = '707172737475767778797a7b7c7d7e7f'
NEW_ACCOUNT = 'b1b2b3b4b5b6b7b8b9babbbcbdbebf20'


def messages_by_connection(events):
    conns = {}
    for e in events:
        if e['event'] == 'message':
            conns.setdefault(e['conn'], []).append(e)
    return list(conns.values())


def overflowing_login():
    """260 characters and 1,030 contacts, 4 and 6 past what the client keeps."""
    send = [[7, ['$0', '%032x' % i, 0, 'Hero %d' % i, []]] for i in range(260)]
    send += [[16, [1, 2, '%032x' % i, 'Pal %d' % i, '', '']] for i in range(1030)]
    return send + [[27, ['$0', 0, 0, 0]]]


# The default account with a licence, a matrix card, extra slots and renames; a second one, of
# territory 2, with none of them.
LOGIN_ROLES = {'licence': 9, 'matrix': {'cells': [7, 42, 80], 'answer': 'B7C1'}, 'extra_slots': 3, 'renames': 2}
SECOND_USER = '00000000000000000000000000000002'


def accounts_with_login_roles(tmp):
    with open(os.path.join(HERE, 'netproto', 'accounts.json'), encoding='utf-8') as f:
        data = json.load(f)
    first = data['accounts'][0]
    second = dict(first, user_id=SECOND_USER, territory=2, account_id=NEW_ACCOUNT, characters=[])
    first.update(LOGIN_ROLES)
    data['accounts'].append(second)
    with open(os.path.join(tmp, 'accounts.json'), 'w', encoding='utf-8') as f:
        json.dump(data, f)


def check_login(events):
    conns = messages_by_connection(events)
    codes = [[m['code'] for m in conn] for conn in conns]
    # Message 15 once per connection after the first account data; 14 after a login with the
    # remembered character name.
    if codes != [[1, 2, 0, 35, 56, 15, 14, 56, 56, 56, 56, 56]]:
        return ['messages by connection %s' % codes]
    logins = [m['fields'] for m in conns[0] if m['code'] == 56]
    problems = []
    if logins[0][1:] != [USER_ID, TOKEN, 'Ada Quill', ''] or logins[1][3] != '' or logins[5][1] != SECOND_USER:
        problems.append('login fields %s' % logins)
    if len({f[0] for f in logins}) != 6:
        problems.append('login sequences %s' % [f[0] for f in logins])
    system = [m['fields'] for m in conns[0] if m['code'] == 15][0]
    if len(system[0]) != 92 or system[0][0] != 3 or len(system[1]) != 32:
        problems.append('system information %s' % system)
    if [m['fields'] for m in conns[0] if m['code'] == 14] != [[1]]:
        problems.append('friend status after the login')
    return problems


KEY = '4b0102030405060708090a0b0c0d0e0f'
# The account the requests scenario creates (GcAuthRequestsLoopbackTest.cpp).
CREATE_EMAIL, CREATE_PASSWORD = 'New.Player@Example.invalid', 'pw123456'
KEY2 = '5b0102030405060708090a0b0c0d0e0f'
PASSWORD = 'correct horse'


def accounts_with_password(tmp):
    """The default accounts, the first with a known password and a rename-service rename."""
    with open(os.path.join(HERE, 'netproto', 'accounts.json'), encoding='utf-8') as f:
        data = json.load(f)
    account = data['accounts'][0]
    account['password_digest'] = crypto.password_digest(account['email'], PASSWORD).hex()
    account['renames'] = 1
    with open(os.path.join(tmp, 'accounts.json'), 'w', encoding='utf-8') as f:
        json.dump(data, f)


def check_requests(events):
    conns = messages_by_connection(events)
    codes = [[m['code'] for m in conn] for conn in conns]
    # The queued district request and default redirect are cancelled by the redirect after them;
    # later a district request already sent is cancelled by a redirect and its reply ignored.
    expected = [[1, 2, 0, 35, 56, 15, 3, 25, 25, 5, 23, 24, 33, 32, 32, 40, 34, 7, 37, 10, 9, 42, 55, 12,
                 26, 27, 29, 39, 48, 31, 54, 51, 52, 43, 45, 53, 50, 11, 41, 11, 17, 38, 23, 45, 53],
                [1, 2, 0, 35, 23, 13]]
    if codes != expected:
        return ['messages by connection %s' % codes]
    first = {}
    for m in conns[0]:
        first.setdefault(m['code'], m['fields'])
    checks = [
        ('e-mail equal but for case is sent empty', first[5][4] == ''),
        ('preference chunks', [len(m['fields'][1]) for m in conns[0] if m['code'] == 32] == [512, 488]),
        ('default redirect', first[41][1:] == [11, 0, 0, 0xFFFFFFFD, 0]),
        ('redirect with a record', first[37][1:] == [2, 5, 6, 1, KEY]),
        ('play', first[9][1:] == ['Ada Quill', [75, 1, 2]]),
        ('districts', first[11][1:] == [1, 2, 99]),
        ('prices', first[43][1:] == [[10, 11], [20, 21]]),
        ('friend by id', first[12][1:] == [1, KEY]),
        ('friend by name', first[26][1:] == [2, 'Pal', '']),
        ('account details', first[40][1:] == list('abcdefg')),
        # The new account's address goes lower-cased, its digest made with it.
        ('creation e-mail', first[3][1:3] == [CREATE_EMAIL.lower(),
                                              crypto.password_digest(CREATE_EMAIL, CREATE_PASSWORD).hex()]),
        ('logout', conns[1][-1]['fields'] == [0]),
        # The secrets only in the block; the first one's last two characters, the date with its "0".
        ('checkout texts', first[54][1:6] == [1, 2, 3, 4, 5] and first[54][7:] == [
            'Card Holder', '1 Main St', 'Flat 2', 'Townsville', '78', 'US', '12345', '01/29', 'Region',
            'Country', 'a@example.invalid', 'Line', '555', [10, 11], [20, 21]]),
        ('checkout block', [e.get('credentials') for e in events if e['event'] == 'checkout'] ==
         ['4000123412345678:321']),
    ]
    sequences = [m['fields'][0] for m in conns[0][6:] if m['code'] not in (17, 38, 32)]
    if sequences != sorted(sequences):
        checks.append(('sequences in order %s' % sequences, False))
    return ['%s: %s' % (name, first) if not ok else '' for name, ok in checks if not ok]


def check_friends(events):
    """The friends list's requests as the server received them, in order."""
    wanted = [(26, [1, 'Pal', 'Pal Char']), (27, [KEY, 'Old Pal']), (14, [2]), (12, [2, KEY]), (12, [0, KEY]),
              (26, [1, 'Nobody', 'Nobody Char'])]
    # Every request but the status (14) starts with its sequence number.
    got = [(m['code'], m['fields'][m['code'] != 14:]) for conn in messages_by_connection(events) for m in conn
           if m['code'] in (12, 14, 26, 27)]
    return [] if got == wanted else ['friend requests %s' % got]


def check_chat_report(events):
    """The lines message 265 reported, as the server received them, in order."""
    got = [m['fields'] for conn in messages_by_connection(events) for m in conn if m['code'] == 17]
    return [] if got == [['second line'], ['first line']] else ['chat reports %s' % got]


def data_file(content, size=None, crc=None):
    """The server data file: u32 expanded size, u32 CRC-32, the stream (stored bytes)."""
    import struct
    import zlib
    size = len(content) if size is None else size
    crc = zlib.crc32(content) if crc is None else crc
    return struct.pack('<II', size, crc) + content


SOUND = bytes((i * 7 + 3) & 0xFF for i in range(5000))


def file_chunks(data, end=True):
    chunks = [[23, [list(data[at:at + 4096])]] for at in range(0, len(data), 4096)]
    return chunks + ([[23, [[]]]] if end else [])


def write_data_file(tmp):
    with open(os.path.join(tmp, 'data.bin'), 'wb') as f:
        f.write(data_file(SOUND))


def write_motd_file(tmp):
    text = '[ChatFilter]\r\nmarsh=Suppress,Word\r\nbog=\r\n'.encode('utf-16')
    with open(os.path.join(tmp, 'data.bin'), 'wb') as f:
        f.write(data_file(text))


def check_keepalive(events):
    conns = messages_by_connection(events)
    codes = [[m['code'] for m in conn] for conn in conns]
    if codes != [[1, 2, 22, 0, 35, 22, 22, 22, 22, 38, 0, 0, 38]]:
        return ['messages by connection %s' % codes]
    fields = [m['fields'] for m in conns[0]]
    problems = []
    if [fields[i][0] for i in (2, 5, 6, 7, 8)] != [3, 4, 5, 6, 7]:
        problems.append('languages %s' % fields)
    if not all(m['fields'][0] & 1 for m in conns[0] if m['code'] == 0):
        problems.append('keep-alive values without bit 0')
    if fields[4][0] != 0:
        problems.append('checksum of no file %s' % fields[4])
    sent = [e for e in events if e['event'] == 'sent' and e['code'] == 23]
    if len(sent) < 3:
        problems.append('the data file was not sent')
    return problems


def check_domain(events):
    codes = [[m['code'] for m in conn] for conn in messages_by_connection(events)]
    return [] if codes == [[1, 2, 0, 35]] else ['messages by connection %s' % codes]


def check_program(events):
    # At quit the interface's end tells the server the player went offline (status 0).
    conns = messages_by_connection(events)
    codes = [[m['code'] for m in conn] for conn in conns]
    offline = bool(conns) and conns[0][-1]['fields'] == [0]
    # The UI's start sets the text language (message 22) if the connection is already there.
    good = codes[:1] in ([[1, 2, 0, 35, 14]], [[1, 2, 22, 0, 35, 14]])
    return [] if good and offline else ['messages by connection %s' % codes]


def play_back_program(tmp, launcher, copy):
    """The recorded run played back with no server: the recorded connection is handled from
    its recorded messages (its key agreement from the recorded seed) and the run ends."""
    trace = os.path.join(tmp, 'playback.txt')
    status = subprocess.run([launcher, copy, '-nosound', '-devnodownload', '-devplayback',
                             windows_path(os.path.join(tmp, 'recorded.log')), '-devtrace', windows_path(trace)],
                            cwd=tmp, timeout=200, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    lines = open(trace, encoding='utf-8', errors='replace').read().splitlines() if os.path.exists(trace) else []
    problems = [] if status == 0 else ['the playback failed (%d)' % status]
    if not any('played back without a socket' in line for line in lines):
        problems.append('no recorded connection was played back')
    problems += ['playback: %s' % line for line in lines if 'Msg: ' in line or 'ignored' in line]
    return problems


MUTATION_SEED = 24106
MUTATION_ROUNDS = 96
# The request messages of the mutation test's list, in its order.
MUTATION_REQUESTS = [23, 11, 43, 39, 10, 56, 41, 34, 26, 52, 53, 51]
REPLIES = [3, 4, 5, 7, 8, 9, 17, 20, 22, 26, 27, 28, 29, 30, 31, 34, 35, 36, 38]
FRIEND_MESSAGES = [10, 11, 12, 13, 16, 18, 19, 32, 33]


def random_value(rng, field):
    """A value that fits the field's format (the client must cope with any of them)."""
    if field.kind == 'int':
        return rng.choice([0, 1, 2, 0xFF, rng.getrandbits(8 * field.size)]) & ((1 << 8 * field.size) - 1)
    if field.kind == 'blob':
        return bytes(rng.getrandbits(8) for _ in range(field.size)).hex()
    if field.kind == 'string':
        return ''.join(chr(rng.randint(32, 0x24ff)) for _ in range(rng.choice([0, 1, field.size - 1])))
    if field.kind == 'array':
        limit = 1 << 8 * (1 << field.shift)
        return [rng.randrange(limit) for _ in range(rng.choice([0, 1, field.size]))]
    if field.kind == 'group':
        return [[random_value(rng, f) for f in field.fields] for _ in range(rng.randint(0, field.size))]
    return rng.getrandbits(32)


def random_message(rng, code, sequence):
    fields = codec.Table(auth_tables.SERVER)[code].fields
    values = [random_value(rng, f) for f in fields]
    if code in REPLIES and fields and rng.random() < 0.7:
        values[0] = sequence
    return [code, values]


def damaged_bytes(rng):
    """Plain text of the stream that no format accepts: an unknown code, a count or a string
    length past its maximum, or noise."""
    choice = rng.randrange(4)
    if choice == 0:
        return bytes([rng.choice([6, 14, 99, 200]), 0]) + bytes(rng.getrandbits(8) for _ in range(8))
    if choice == 1:
        return bytes([26, 0, 1, 0, 0, 0, 200])      # 200 pairs of at most 11
    if choice == 2:
        return bytes([4, 0, 1, 0, 0, 0, 0x10, 0x27])  # a text of 10,000 units
    return bytes(rng.getrandbits(8) for _ in range(rng.randint(1, 64)))


def mutation_rules():
    import random
    rng = random.Random(MUTATION_SEED)
    rules = []
    for i in range(MUTATION_ROUNDS):
        code = MUTATION_REQUESTS[i % len(MUTATION_REQUESTS)]
        kind = rng.choice(['plain', 'damaged', 'out of state', 'flood', 'drop'])
        rule = {'on': code, 'times': 1}
        if kind == 'damaged':
            rule.update(withhold=True, inject=damaged_bytes(rng).hex())
        elif kind == 'out of state':
            rule['send'] = [random_message(rng, rng.choice(REPLIES), '$0') for _ in range(rng.randint(1, 6))]
        elif kind == 'flood':
            rule['send'] = [random_message(rng, rng.choice(FRIEND_MESSAGES), '$0') for _ in range(300)]
        elif kind == 'drop':
            rule.update(withhold=True, drop=True)
        rules.append(rule)
    return rules


def check_mutation(events):
    conns = messages_by_connection(events)
    closed = [e for e in events if e['event'] == 'closed' and 'client' in e.get('reason', '')]
    problems = []
    # A damaged stream makes the client drop its connection, and it connects again.
    if not closed or len(conns) < 2:
        problems.append('connections %d, closed by the client %d' % (len(conns), len(closed)))
    if conns and conns[-1][-1]['code'] != 23:
        problems.append('the last connection ended with %s' % conns[-1][-1])
    return problems


DISTRICTS = [[0, 7], [2, 3], [10, 1]]


def accounts_with_districts(tmp):
    """The default accounts and the district counts the server answers with."""
    with open(os.path.join(HERE, 'netproto', 'accounts.json'), encoding='utf-8') as f:
        data = json.load(f)
    data['districts'] = DISTRICTS
    with open(os.path.join(tmp, 'accounts.json'), 'w', encoding='utf-8') as f:
        json.dump(data, f)


def check_districts(events):
    """The district cache's requests: one per pair and freshness, none while one is pending."""
    got = [m['fields'][2:] for conn in messages_by_connection(events) for m in conn if m['code'] == 11]
    wanted = [[7, 2], [9, 0xFFFFFFFE], [7, 2]]
    return [] if got == wanted else ['district requests (map, territory) %s' % got]


NOTICES = [[10, ['$0', 3, KEY, 'Pal']], [11, [1, KEY, 'Pal', 'Second']], [12, [4, 'Pal', 'hello']],
           [13, [1, 2, 'text one', 'text two']], [16, [1, 2, KEY, 'Pal', 'Second', 'note']],
           [18, [3, 4, KEY2, 'Other', '', '']], [19, [5]], [19, [0]], [32, ['$0', 2, 3, 4, 'Pal']],
           [33, [5, 6, 7, 8, 'Pal']]]

SCENARIOS = {
    'login': {
        'filter': 'GcAuthLogin.*',
        'server_args': ['--data', '{tmp}/accounts.json'],
        'prepare': accounts_with_login_roles,
        'rules': [
            {'on': 56, 'times': 1},
            {'on': 56, 'times': 1},
            {'on': 56, 'times': 1, 'withhold': True,
             'send': [[17, ['$0', 0, 0, '00' * 8, '00' * 8, NEW_ACCOUNT, '00' * 16, 0, [], 0, 0]],
                      [20, ['$0', 3]], [27, ['$0', 1, 0, 0]]]},
            {'on': 56, 'times': 1, 'result': 12},
            {'on': 56, 'times': 1, 'withhold': True, 'send': overflowing_login()},
        ],
        'check': check_login,
    },
    'requests': {
        'filter': 'GcAuthRequests.*',
        'server_args': ['--data', '{tmp}/accounts.json'],
        'prepare': accounts_with_password,
        'rules': [
            {'on': 23, 'times': 1, 'withhold': True, 'send': NOTICES + [[3, ['$0', 0]]]},
            {'on': 23, 'times': 1, 'withhold': True},
            {'on': 53, 'times': 1},
            {'on': 53, 'times': 1, 'withhold': True, 'drop': True},
            # The default redirect goes where the server says, with its value E.
            {'on': 41, 'times': 1, 'map': 12, 'value_e': 0x45},
            {'on': 26, 'times': 1, 'withhold': True, 'send': [[4, ['$0', 'Pal Renamed']], [3, ['$0', 0]]]},
            {'on': 39, 'times': 1, 'withhold': True,
             'send': [[35, ['$0', 5, KEY, KEY, KEY, 'Item']], [29, ['$0', 1, 2]]]},
        ],
        'check': check_requests,
    },
    # The friends list (test_Client): the key comes with a notice, presence after the own status, the
    # answers by key carry no name (the request's own finds the entry), the last request is refused.
    'friends': {
        'filter': 'FriendLoopback.*',
        'rules': [
            {'on': 26, 'times': 1, 'withhold': True, 'send': [[10, ['$0', 1, KEY, 'Pal']], [3, ['$0', 0]]]},
            {'on': 14, 'times': 1, 'send': [[11, [2, KEY, 'Old Pal', 'Pal Alt']]]},
            {'on': 12, 'times': 2, 'withhold': True, 'send': [[3, ['$0', 0]]]},
            {'on': 26, 'times': 1, 'result': 23},
        ],
        'check': check_friends,
    },
    # Message 265 (test_Client): the remembered lines of the slots asked for, nothing for the others.
    'chat_report': {
        'filter': 'CommCliLoopback.*',
        'rules': [],
        'check': check_chat_report,
    },
    'keepalive': {
        'filter': 'GcAuthKeepAlive.*',
        'server_args': ['--data-file', '{tmp}/data.bin'],
        'prepare': write_data_file,
        'rules': [
            {'on': 22, 'times': 1},
            {'on': 22, 'times': 1, 'send': file_chunks(data_file(SOUND, crc=1))},
            {'on': 22, 'times': 1, 'send': file_chunks(data_file(bytes(100), size=40000))},
            {'on': 22, 'times': 1, 'send': file_chunks(bytes(9 * 4096))},
            {'on': 22, 'times': 1, 'send': file_chunks(data_file(b''))},
        ],
        'check': check_keepalive,
    },
    # The chat filter's message-of-the-day lists (test_Client): the data file is a filter file.
    # Whispers and a notice follow it; the one with a suppressed word never reaches the chat.
    'motd': {
        'filter': 'CtMotdLoopback.*',
        'server_args': ['--data-file', '{tmp}/data.bin'],
        'prepare': write_motd_file,
        'rules': [{'on': 22, 'times': 1,
                   'send': [[12, [3, 'Wren', 'a bog here']], [12, [3, 'Wren', 'a marsh']], [12, [3, 'Fern', 'hello']],
                            [13, [118, 4, 'Wren', 'busy']]]}],
        'check': lambda events: [],
    },
    # The UI's district counts (test_Ui): the second request is refused with result 5.
    'districts': {
        'filter': 'UiDistrictCountsLoopback.*',
        'server_args': ['--data', '{tmp}/accounts.json'],
        'prepare': accounts_with_districts,
        'rules': [{'on': 11, 'times': 1},
                  {'on': 11, 'times': 1, 'withhold': True, 'send': [[3, ['$0', 5]]]}],
        'check': check_districts,
    },
    # The program itself with "-authsrv": start-up hands the address to the connection layer.
    'program': {
        'program': ['-nosound', '-devnodownload', '-devquitframes', '240', '-devrecord', '{tmp}/recorded.log'],
        'rules': [],
        'check': check_program,
        'after': play_back_program,
    },
    'mutation': {
        'filter': 'GcAuthMutation.*',
        'env': {'OV_MUTATION_COUNT': str(MUTATION_ROUNDS)},
        'rules': mutation_rules(),
        'check': check_mutation,
    },
    'domain': {
        'filter': 'GcAuthDomain.*',
        'rules': [],
        'check': check_domain,
    },
}


def main():
    scenario, launcher, program = SCENARIOS[sys.argv[1]], sys.argv[2], os.path.abspath(sys.argv[3])
    with tempfile.TemporaryDirectory() as tmp:
        log, script = os.path.join(tmp, 'auth.log'), os.path.join(tmp, 'script.json')
        with open(script, 'w') as f:
            json.dump(scenario['rules'], f)
        if 'prepare' in scenario:
            scenario['prepare'](tmp)
        command = [sys.executable, os.path.join(HERE, 'auth_server.py'), '--port', '0', '--limit', '240',
                   '--log', log, '--script', script]
        for extra in scenario.get('server_args', []):
            command.append(extra.replace('{tmp}', tmp))
        if 'program' in scenario:
            # A copy, so that the archive it makes beside itself is the test's.
            copy = ov_copy(program, tmp)
            run = ['sh', '-c', 'exec "$0" "$1" -authsrv "$OV_AUTH_HOST:$OV_AUTH_PORT" "$@"', launcher, copy]
            run += [windows_path(arg.replace('{tmp}', tmp)) if '{tmp}' in arg else arg for arg in scenario['program']]
        else:
            run = [launcher, program, '--gtest_filter=' + scenario['filter'], '--gtest_brief=1']
        if 'env' in scenario:
            print('seed %d, %s' % (MUTATION_SEED, scenario['env']))
        env = dict(os.environ, **scenario.get('env', {}))
        status = subprocess.run(command + ['--run'] + run, cwd=tmp, env=env).returncode
        if os.environ.get('OV_KEEP_LOG'):
            shutil.copy(log, os.environ['OV_KEEP_LOG'])
        with open(log, encoding='utf-8') as f:
            events = [json.loads(line) for line in f if line.strip()]
        problems = [] if status == 0 else ['the test program failed (%d)' % status]
        problems += scenario['check'](events)
        if 'after' in scenario:
            problems += scenario['after'](tmp, launcher, copy)
    for problem in problems:
        print('FAIL', problem)
    print('%s: %s' % (sys.argv[1], 'failed' if problems else 'ok'))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
