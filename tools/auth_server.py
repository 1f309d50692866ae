#!/usr/bin/env python3
"""Loopback authentication server: preamble, key exchange, hello, login, characters, redirects.

Accounts and characters come from a JSON data file (default tools/netproto/accounts.json; see
tools/netproto/README.md for its fields and for the field roles of the replies). Every received
message is logged decoded, one JSON line per event, to --log. A script file (--script) adds
rules: replies to withhold or add, connections to drop, raw bytes to inject, a refused or
faulty key exchange (tools/netproto/server.py describes the rules).

  auth_server.py --port 6112 --log auth.log              serve until the time limit
  auth_server.py --port 0 --run wine test.exe ...        serve while the command runs; the
                                                         port is in OV_AUTH_PORT
  auth_server.py --digest EMAIL PASSWORD                 print a password digest for the data file
  auth_server.py --mutate SEED ...                       any login gets a seeded character list of
                                                         any shape, the character requests seeded
                                                         results (netproto/auth_mutation.py)
"""
import json
import os
import secrets
import socket
import struct
import sys

from netproto import auth_tables, codec, crypto, preamble
from netproto.auth_mutation import Mutator
from netproto.server import MsgServer, arg_parser, parse_args, read_script, serve

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), 'content'))
from tables.font import EULA_NUMBERS  # noqa: E402

DEFAULT_DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'netproto', 'accounts.json')

# Result codes of the replies (0 is success); their meaning is this server's.
RESULT_UNKNOWN_ACCOUNT = 12
RESULT_BAD_PASSWORD = 13
RESULT_ACCOUNT_EXISTS = 45  # not 14: the client takes 14 as "log in again" on any error
RESULT_NO_CHARACTER = 24
RESULT_BAD_CHECKOUT = 25
RESULT_BAD_MATRIX_ANSWER = 26
RESULT_NAME_TAKEN = 29
RESULT_NO_RENAMES_LEFT = 232

# Requests answered by a plain reply 3 {sequence, result} unless a handler below says more.
PLAIN_REQUESTS = {3, 5, 7, 9, 12, 23, 24, 25, 26, 27, 29, 31, 39, 40, 42, 43, 45, 48, 50, 51, 52,
                  53, 54, 55}
CHUNK = 4096


def net_address(host, port):
    """The 24-byte address record: family 2, port and address in network order, 16 zeros."""
    return struct.pack('<H', 2) + struct.pack('>H', port) + socket.inet_aton(host) + bytes(16)


def load_data(path):
    with open(path, encoding='utf-8') as f:
        data = json.load(f)
    for account in data.get('accounts', []):
        account.setdefault('characters', [])
    return data


class AuthServer(MsgServer):
    preamble_size = preamble.AUTH_SIZE
    client_table = codec.Table(auth_tables.CLIENT)
    server_table = codec.Table(auth_tables.SERVER)

    def __init__(self, data_path=DEFAULT_DATA, data_file=None, mutate=None, **kwargs):
        super().__init__(**kwargs)
        self.data = load_data(data_path)
        self.data_file = None
        if data_file:
            with open(data_file, 'rb') as f:
                self.data_file = f.read()
        self.handlers = {2: self.on_client_info, 3: self.on_create_account, 5: self.on_change_email,
                         7: self.on_delete, 9: self.on_plain, 10: self.on_select, 11: self.on_districts,
                         13: self.on_logout, 25: self.on_change_password, 32: self.on_prefs_chunk,
                         33: self.on_prefs_size, 34: self.on_account_details, 35: self.on_checksum,
                         37: self.on_redirect, 41: self.on_redirect, 42: self.on_rename,
                         50: self.on_matrix_answer, 54: self.on_checkout, 55: self.on_rename,
                         56: self.on_login}
        for code in PLAIN_REQUESTS:
            self.handlers.setdefault(code, self.on_plain)
        if mutate is not None:
            mutator = Mutator(mutate)
            self.handlers[56] = lambda conn, msg, rule: mutator.login(conn, msg.values[0])
            for code in (7, 9, 10):
                self.handlers[code] = lambda conn, msg, rule: mutator.reply(conn, msg)

    def parse_preamble(self, data):
        return preamble.parse_auth(data)

    # Helpers.

    def account_of(self, conn):
        return conn.state.get('account')

    def find_character(self, account, name):
        for character in account['characters'] if account else []:
            if character['name'] == name:
                return character
        return None

    def reply(self, conn, seq, result):
        conn.send(3, [seq, result])

    # Handlers: (connection, message, rule).

    def on_client_info(self, conn, msg, rule):
        """Message 2 ends the client's greeting: send the hello."""
        if conn.state.get('hello'):
            return
        conn.state['hello'] = True
        challenge = self.data.get('challenge', secrets.randbits(32))
        conn.state['challenge'] = challenge
        conn.send(1, [challenge, self.data.get('hello_value', 0), 0, 0])

    def on_checksum(self, conn, msg, rule):
        """Sends the data file in chunks when the client's copy differs."""
        data = self.data_file
        if data is None or (len(data) >= 8 and struct.unpack_from('<I', data, 4)[0] == msg.values[0]):
            return
        for pos in range(0, len(data), CHUNK):
            conn.send(23, [list(data[pos:pos + CHUNK])])
        conn.send(23, [[]])

    def on_login(self, conn, msg, rule):
        seq, user_id, token, name, _second = msg.values
        account = None
        for candidate in self.data.get('accounts', []):
            if bytes.fromhex(candidate.get('user_id', '')) == user_id and \
                    (not candidate.get('token') or bytes.fromhex(candidate['token']) == token):
                account = candidate
        if account is None and self.data.get('accept_any_user') and self.data.get('accounts'):
            account = self.data['accounts'][0]
        if account is None:
            conn.send(27, [seq, 0, 0, rule.get('result', RESULT_UNKNOWN_ACCOUNT)])
            return
        conn.state['account'] = account
        character = self.find_character(account, name)
        self.send_account_data(conn, seq, account, character)
        for c in account['characters']:
            data = c.get('data', [])
            conn.send(7, [seq, bytes.fromhex(c['record']), len(data), c['name'], data])
        conn.send(20, [seq, account.get('status', 2)])
        conn.send(22, [seq, list(bytes.fromhex(account.get('prefs', '')))])
        cells = account.get('matrix', {}).get('cells', [0, 0, 0])
        conn.send(34, [seq, struct.pack('<3I', *cells)])
        conn.send(27, [seq, account.get('territory', 0), account.get('type', 0), rule.get('result', 0)])

    def send_account_data(self, conn, seq, account, character):
        """Reply 17: extra slots, renames, the accepted licence (without one, the territory's current
        version) and the matrix-card flag."""
        record = bytes.fromhex(character['record']) if character else bytes(16)
        territory = account.get('territory', 0)
        current = EULA_NUMBERS[territory] if 0 <= territory < len(EULA_NUMBERS) else 0
        conn.send(17, [seq, account.get('extra_slots', 0), account.get('renames', 0), bytes(8), bytes(8),
                       bytes.fromhex(account['account_id']), record, 0, [], account.get('licence', current),
                       1 if 'matrix' in account else 0])

    def character_request(self, conn, seq, name, rule, action):
        """Runs action(account, character) and answers 0, or answers that the name is unknown."""
        account = self.account_of(conn)
        character = self.find_character(account, name)
        if character is None:
            self.reply(conn, seq, rule.get('result', RESULT_NO_CHARACTER))
            return
        action(account, character)
        self.reply(conn, seq, rule.get('result', 0))

    def on_select(self, conn, msg, rule):
        seq, name = msg.values
        self.character_request(conn, seq, name, rule,
                               lambda account, character: self.send_account_data(conn, seq, account, character))

    def on_delete(self, conn, msg, rule):
        seq, name = msg.values
        self.character_request(conn, seq, name, rule,
                               lambda account, character: account['characters'].remove(character))

    def name_taken(self, name):
        """A name on the data's "taken_names" list or any account's character's."""
        taken = {n.lower() for n in self.data.get('taken_names', [])}
        taken |= {c['name'].lower() for a in self.data.get('accounts', []) for c in a['characters']}
        return name.lower() in taken

    def on_rename(self, conn, msg, rule):
        """Requests 42 and 55: a taken new name is refused; 55 (the rename service) uses one of the
        account's "renames"."""
        seq, old, new = msg.values
        account = self.account_of(conn)
        paid = msg.code == 55
        if self.find_character(account, old) is not None and self.name_taken(new):
            self.reply(conn, seq, rule.get('result', RESULT_NAME_TAKEN))
            return
        if paid and account is not None and account.get('renames', 0) <= 0:
            self.reply(conn, seq, rule.get('result', RESULT_NO_RENAMES_LEFT))
            return

        def rename(account, character):
            character.update(name=new)
            if paid:
                account['renames'] = account.get('renames', 0) - 1
        self.character_request(conn, seq, old, rule, rename)

    def on_redirect(self, conn, msg, rule):
        """A refusal is a plain reply 3 {sequence, result}; a success reply 9 {sequence, travel value,
        map, game server address, value E}: the map asked for, or the rule's for a default or
        district redirect (map 0)."""
        seq, a, b, _c, territory = msg.values[:5]
        game = self.data.get('game_server', {'host': '127.0.0.1', 'port': 6113})
        if territory == 0xFFFFFFFD:   # -3: the current one
            territory = conn.state.get('territory', self.account_of(conn).get('territory', 0)
                                       if self.account_of(conn) else 0)
        conn.state['territory'] = territory
        if rule.get('result', 0):
            conn.send(3, [seq, rule['result']])
            return
        conn.send(9, [seq, a, b or rule.get('map', 0), net_address(game['host'], game['port']),
                      rule.get('value_e', 0)])

    def on_districts(self, conn, msg, rule):
        counts = self.data.get('districts', [[0, 1]])
        conn.send(26, [msg.values[0], [list(pair) for pair in counts]])

    def on_account_details(self, conn, msg, rule):
        conn.send(5, [msg.values[0]] + [''] * 7)

    def on_logout(self, conn, msg, rule):
        conn.state.pop('account', None)

    def on_prefs_size(self, conn, msg, rule):
        seq, size = msg.values
        conn.state['prefs'] = (size, bytearray())
        if size == 0:
            self.store_prefs(conn, seq, rule)

    def on_prefs_chunk(self, conn, msg, rule):
        seq, chunk = msg.values
        size, got = conn.state.setdefault('prefs', (0, bytearray()))
        got += bytes(chunk)
        if len(got) >= size:
            self.store_prefs(conn, seq, rule)

    def store_prefs(self, conn, seq, rule):
        _size, got = conn.state.pop('prefs')
        account = self.account_of(conn)
        if account is not None:
            account['prefs'] = bytes(got).hex()
        self.reply(conn, seq, rule.get('result', 0))

    def password_ok(self, conn, random_word, proof):
        account = self.account_of(conn)
        if account is None or 'challenge' not in conn.state:
            return False
        stored = bytes.fromhex(account.get('password_digest', ''))
        return crypto.challenge_digest(random_word, conn.state['challenge'], stored) == proof

    def on_change_password(self, conn, msg, rule):
        seq, random_word, proof, new_digest = msg.values
        if not self.password_ok(conn, random_word, proof):
            self.reply(conn, seq, rule.get('result', RESULT_BAD_PASSWORD))
            return
        self.account_of(conn)['password_digest'] = new_digest.hex()
        self.reply(conn, seq, rule.get('result', 0))

    def on_change_email(self, conn, msg, rule):
        seq, random_word, proof, new_digest, email = msg.values
        if not self.password_ok(conn, random_word, proof):
            self.reply(conn, seq, rule.get('result', RESULT_BAD_PASSWORD))
            return
        account = self.account_of(conn)
        account['password_digest'] = new_digest.hex()
        if email:
            account['email'] = email
        self.reply(conn, seq, rule.get('result', 0))

    def on_create_account(self, conn, msg, rule):
        seq, email, digest, _text = msg.values
        accounts = self.data.setdefault('accounts', [])
        if any(a.get('email', '').lower() == email.lower() for a in accounts):
            self.reply(conn, seq, rule.get('result', RESULT_ACCOUNT_EXISTS))
            return
        accounts.append({'email': email, 'password_digest': digest.hex(), 'user_id': '',
                         'account_id': secrets.token_hex(16), 'characters': []})
        self.reply(conn, seq, rule.get('result', 0))

    def on_checkout(self, conn, msg, rule):
        """Message 54: the block decrypted with the test key and logged; reply 30 with the values
        5401-5408, then the result (a block that does not decrypt fails)."""
        seq, block = msg.values[0], msg.values[6]
        plain = crypto.oaep_decrypt(bytes(block))
        conn.log('checkout', credentials=plain.decode('utf-8', 'replace') if plain is not None else None)
        if plain is None:
            self.reply(conn, seq, RESULT_BAD_CHECKOUT)
            return
        conn.send(30, [seq] + [5401 + i for i in range(8)])
        self.reply(conn, seq, rule.get('result', 0))

    def on_matrix_answer(self, conn, msg, rule):
        """Request 50: the verdict on the matrix-card answer, 0 when it is the account's (or the account
        has no matrix card)."""
        seq, text = msg.values
        matrix = (self.account_of(conn) or {}).get('matrix')
        verdict = 0 if matrix is None or text == matrix.get('answer') else RESULT_BAD_MATRIX_ANSWER
        self.reply(conn, seq, rule.get('result', verdict))

    def on_plain(self, conn, msg, rule):
        self.reply(conn, msg.values[0], rule.get('result', 0))


def main():
    if sys.argv[1:2] == ['--digest']:
        if len(sys.argv) != 4:
            sys.exit('usage: auth_server.py --digest EMAIL PASSWORD')
        print(crypto.password_digest(sys.argv[2], sys.argv[3]).hex())
        return
    parser = arg_parser(__doc__, 6112)
    parser.add_argument('--data', default=DEFAULT_DATA, help='accounts and characters (JSON)')
    parser.add_argument('--data-file', help='server data file sent in chunks: u32 size, u32 CRC, stream')
    parser.add_argument('--mutate', type=lambda v: int(v, 0), help='seed of the mutation mode')
    args = parse_args(parser)
    if args.mutate is not None:
        print(f'auth_server: mutation seed {args.mutate:#x}', flush=True)
    script = read_script(args.script)
    server = AuthServer(data_path=args.data, data_file=args.data_file, mutate=args.mutate, host=args.host,
                        port=args.port, log_path=args.log, limit=args.limit, rules=script.get('rules', []),
                        conn_key=script.get('conn_key'))
    serve(server.start(), args, 'OV_AUTH')


if __name__ == '__main__':
    main()
