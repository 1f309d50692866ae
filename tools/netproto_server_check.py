"""The loopback servers as processes: scripts, the login sequence, the game messages, stopping.

Run through `netproto_check.py servers`. Every server gets its own temporary folder, a free
port on 127.0.0.1 and a short time limit; every process started here is ended before the end.
"""
import json
import os
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

import game_server
from check_util import check, summary
from netproto import (auth_tables, char_tables, client, codec, crypto, game_tables, item_tables, mission_tables,
                      party_tables, preamble)
from netproto.creation_scene import CODE_REFUSED, CODE_TAKEN, START_MAP, CreationScene

TOOLS = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(TOOLS, 'netproto', 'accounts.json')
AUTH = codec.Table(auth_tables.CLIENT), codec.Table(auth_tables.SERVER)
GAME = codec.Table(game_tables.CLIENT), codec.Table(game_tables.SERVER)
MISSION = (codec.Table(game_tables.CLIENT, char_tables.CLIENT, mission_tables.CLIENT, party_tables.CLIENT,
                       item_tables.CLIENT),
           codec.Table(game_tables.SERVER, char_tables.SERVER, mission_tables.SERVER, party_tables.SERVER,
                       item_tables.SERVER))
ITEM_CODES = set(item_tables.SERVER)
ACCOUNT_ID = bytes.fromhex('a1a2a3a4a5a6a7a8a9aaabacadaeaf10')
started = []


def without_items(connection):
    """The next message that is not the item group's (the scene dresses its character between them)."""
    while True:
        message = connection.receive()
        if message.code not in ITEM_CODES:
            return message


class Server:
    def __init__(self, folder, name, script=None, limit=60, extra=()):
        base = os.path.join(folder, '%s-%d' % (name, len(started)))
        self.log_path, port_file = base + '.log', base + '.port'
        command = [sys.executable, os.path.join(TOOLS, name + '.py'), '--port', '0', '--port-file', port_file,
                   '--log', self.log_path, '--limit', str(limit), *extra]
        if script is not None:
            path = base + '.json'
            with open(path, 'w') as f:
                json.dump(script, f)
            command += ['--script', path]
        self.proc = subprocess.Popen(command)
        started.append(self.proc)
        end = time.monotonic() + 20
        while not os.path.exists(port_file):
            if time.monotonic() > end or self.proc.poll() is not None:
                raise RuntimeError('%s did not start' % name)
            time.sleep(0.05)
        with open(port_file) as f:
            self.port = int(f.read())

    def entries(self):
        with open(self.log_path) as f:
            return [json.loads(line) for line in f]

    def wait_entry(self, timeout=10, **match):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            for entry in self.entries():
                if all(entry.get(k) == v for k, v in match.items()):
                    return entry
            time.sleep(0.05)
        return None

    def auth_client(self, seed=None):
        c = client.Client('127.0.0.1', self.port, *AUTH, seed=seed)
        return c, c.start(preamble.auth_preamble())


def greet(c):
    c.send(1, ['player', 'desk'])
    c.send(2, [preamble.BUILD, bytes(16)])
    return c.receive(1)


def check_login(folder):
    srv = Server(folder, 'auth_server')
    c, (kind, _value) = srv.auth_client()
    check(kind == crypto.KEY_SERVER, 'key packet of the server')
    challenge = greet(c).values[0]
    c.send(0, [1001])
    c.send(35, [0])
    c.send(56, [7, bytes(15) + b'\x01', bytes(16), 'Ada Quill', ''])
    replies = [c.receive() for _ in range(7)]
    check([m.code for m in replies] == [17, 7, 7, 20, 22, 34, 27], 'login replies %r' % [m.code for m in replies])
    check(all(m.values[0] == 7 for m in replies), 'login replies carry the sequence first')
    check(replies[0].values[5] == bytes.fromhex('a1a2a3a4a5a6a7a8a9aaabacadaeaf10') and
          replies[0].values[6] == bytes.fromhex('c1000000000000000000000000000001'),
          'reply 17: account id, then the named character\'s record')
    ada = json.load(open(DATA))['accounts'][0]['characters'][0]
    check(replies[1].values[3] == 'Ada Quill' and replies[1].values[4] == ada['data'], 'character entry')
    check(replies[-1].values[3] == 0, 'login result 0')
    login = srv.wait_entry(event='message', code=56)
    check(login and login['fields'][3] == 'Ada Quill' and login['batch'], 'login logged decoded')

    c.send(10, [8, 'Tovik Oakes'])
    check(c.receive(17).values[6] == bytes.fromhex('c2000000000000000000000000000002'), 'choice sends the record')
    check(c.receive(3).values == [8, 0], 'character chosen')
    c.send(10, [9, 'Nobody'])
    check(c.receive(3).values == [9, 24], 'unknown character refused')
    c.send(41, [10, 11, 0, 0, 0xFFFFFFFD, 0])
    redirect = c.receive(9).values
    # {sequence, travel value, map (the rule's, 0, for a default redirect), address, value E}
    check(redirect[:3] == [10, 11, 0] and redirect[4] == 0, 'redirect reply %r' % redirect[:3])
    check(redirect[3] == b'\x02\x00\x17\xe1\x7f\x00\x00\x01' + bytes(16), 'game server address 127.0.0.1:6113')

    old = crypto.password_digest('player@example.invalid', 'local-test-password')
    new = crypto.password_digest('player@example.invalid', 'another-password')
    c.send(25, [11, 5, crypto.challenge_digest(5, challenge, old), new])
    check(c.receive(3).values == [11, 0], 'password changed with the right proof')
    c.send(25, [12, 5, crypto.challenge_digest(5, challenge, old), new])
    check(c.receive(3).values == [12, 13], 'old password no longer accepted')

    c.send(33, [13, 600])
    c.send(32, [13, list(range(256)) * 2])
    c.send(32, [13, [7] * 88])
    check(c.receive(3).values == [13, 0], 'preferences uploaded in chunks')
    c.close()
    check(srv.wait_entry(event='closed', conn=1) is not None, 'close logged')


def check_data_file(folder):
    data = struct.pack('<II', 9000, 0x12345678) + bytes(i % 251 for i in range(5000))
    path = os.path.join(folder, 'data-file.bin')
    with open(path, 'wb') as f:
        f.write(data)
    srv = Server(folder, 'auth_server', extra=('--data-file', path))
    c, _ = srv.auth_client()
    greet(c)
    c.send(35, [0x12345678])
    c.send(23, [1])
    check(c.receive().code == 3, 'no data file for a client that has it')
    c.send(35, [0x12345679])
    chunks = [c.receive(23).values[0] for _ in range(3)]
    check([len(x) for x in chunks] == [4096, len(data) - 4096, 0], 'data file in chunks, then an empty one')
    check(bytes(chunks[0] + chunks[1]) == data, 'data file bytes')
    c.close()


def check_rules(folder):
    script = {'rules': [
        {'on': 'key', 'send': [[0, [5]]], 'times': 1},
        {'on': 56, 'withhold': True, 'delay': 0.5, 'send': [[27, ['$0', 0, 0, 5]]]},
        {'on': 10, 'drop': True},
        {'on': 2, 'inject': '6300', 'conn': 2},
        {'on': 1, 'send': [[3, ['not a number', 0]]], 'conn': 3},
    ], 'conn_key': '00' * 19 + '01'}
    srv = Server(folder, 'auth_server', script)
    c, _ = srv.auth_client()
    check([m.code for m in c.pending] == [0], 'message in the same write as the key packet')
    greet(c)
    sent = time.monotonic()
    c.send(56, [33, bytes(16), bytes(16), '', ''])
    check(c.receive().values == [33, 0, 0, 5], 'login reply replaced by the script')
    check(time.monotonic() - sent >= 0.5, 'the reply waits for its delay')
    c.send(10, [4, 'Ada Quill'])
    check(c.closed_by_server(), 'connection dropped on message 10')
    check(srv.wait_entry(event='key_sent', conn=1)['key'] == '00' * 19 + '01', 'fixed connection key')

    c, _ = srv.auth_client()
    c.send(1, ['', ''])
    c.send(2, [1, bytes(16)])
    try:
        c.receive(0, timeout=5)
        check(False, 'injected bytes reach the client')
    except codec.ProtocolError:
        pass
    c.close()

    c, _ = srv.auth_client()
    c.send(1, ['', ''])
    check(c.closed_by_server(), 'a faulty rule ends its connection')
    check(srv.wait_entry(event='closed', conn=3, reason='server fault') is not None, 'the fault is logged')
    c, _ = srv.auth_client()
    check(greet(c).code == 1, 'the server goes on after a fault')
    c.close()


def check_key_exchange(folder):
    script = {'rules': [{'on': 'key', 'refuse': 77, 'wire': 'abcd', 'times': 1}, {'on': 'key', 'length': 21, 'times': 1},
                        {'on': 'key', 'length': 23, 'times': 1}, {'on': 'key', 'split': 5, 'times': 1},
                        {'on': 'preamble', 'drop': True, 'times': 1}]}
    srv = Server(folder, 'auth_server', script)
    c = client.Client('127.0.0.1', srv.port, *AUTH)
    c.sock.sendall(preamble.auth_preamble())
    check(c.closed_by_server(), 'dropped after the preamble')
    c.close()
    c, (kind, value) = srv.auth_client()
    check((kind, value, c.extra) == (2, b'\x4d\0\0\0', b'\xab\xcd'), 'refusal packet with its code, raw bytes after it')
    c.close()
    check(srv.wait_entry(event='refused', code=77) is not None, 'refusal logged')
    for length in (21, 23):
        c, (kind, value) = srv.auth_client()
        check(kind == 1 and len(value) == length - 2, 'key packet with length byte %d' % length)
        c.close()
    c = client.Client('127.0.0.1', srv.port, *AUTH)
    try:
        c.start(preamble.auth_preamble())
        check(False, 'a split key packet is seen split')
    except crypto.KeyPacketError:
        pass
    c.close()
    bad = client.Client('127.0.0.1', srv.port, *AUTH)
    bad.sock.sendall(preamble.auth_preamble() + b'\x01\x03\x00')
    check(bad.closed_by_server(), 'a server key packet from the client ends the connection')
    check(srv.wait_entry(event='bad_key_packet') is not None, 'bad key packet logged')
    bad.close()


def check_game(folder):
    script = {'rules': [{'on': 'ready', 'send': [[12, []]]},
                        {'on': 11, 'send': [[13, [25]], [14, [1, 2, 'a', 'b']], [11, [9]]]}]}
    srv = Server(folder, 'game_server', script)
    c = client.Client('127.0.0.1', srv.port, *GAME)
    account, character = bytes(range(16)), bytes(range(16, 32))
    c.start(preamble.game_preamble([1, 2, 0, 4, 5, 6], account, character))
    check(c.receive().code == 12, 'frame-rate query')
    c.send(11, [40])
    check([c.receive().values for _ in range(3)] == [[25], [1, 2, 'a', 'b'], [9]],
          'ping, notice and disconnect reason')
    pre = srv.wait_entry(event='preamble')
    check(pre['ok'] and pre['values'] == [1, 2, 4, 5, 6] and pre['account_id'] == account.hex() and
          pre['character'] == character.hex(), 'game preamble logged')
    check(srv.wait_entry(event='message', code=11)['fields'] == [40], 'frame rate logged')
    c.send(9, [])
    check(c.closed_by_server(), 'leaving closes the connection')

    # The same through the Python API, in this process.
    api = game_server.GameServer(limit=30).start()
    try:
        c = client.Client('127.0.0.1', api.port, *GAME)
        c.start(preamble.game_preamble([0] * 6, account, character))
        check(api.wait_for(event='key_sent') is not None, 'key exchange seen by the API')
        api.query_frame_rate()
        check(c.receive().code == 12, 'frame-rate query through the API')
        c.send(11, [60])
        check(api.wait_for(event='message', code=11)['fields'] == [60], 'frame rate through the API')
        api.report_ping(80)
        api.answer(5, 0)
        api.disconnect(7, close_after=0.5)
        check([c.receive().values for _ in range(3)] == [[80], [5, 0], [7]], 'ping, answer and reason')
        check(c.closed_by_server(5), 'the server closes after the reason')
    finally:
        api.stop()


def check_creation(folder):
    """Both servers in this process: a travel to no map starts creation; refused and
    taken names get 400, a new one 397 and a place on the account that the selection finds."""
    from auth_server import AuthServer, net_address
    auth = AuthServer(limit=30).start()
    game = game_server.GameServer(limit=30).start()
    CreationScene(game, auth, refused=['Tessa Marrow'], entry=[(403, [])])
    try:
        a, _ = client.Client('127.0.0.1', auth.port, *AUTH), None
        a.start(preamble.auth_preamble())
        greet(a)
        a.send(56, [7, bytes(15) + b'\x01', bytes(16), 'Ada Quill', ''])
        check(a.receive(27).values[3] == 0, 'creation: logged in')
        pair = struct.pack('<II', 0x5A17C3, 0)

        played = client.Client('127.0.0.1', game.port, *MISSION)
        played.start(preamble.game_preamble([11, START_MAP, 0, 0, 0, 0], ACCOUNT_ID, bytes(16)))
        played.send(145, ['Tessa Vane', pair])
        check(played.receive().values == [CODE_REFUSED], 'creation: refused on a travel to a map')
        played.close()

        g = client.Client('127.0.0.1', game.port, *MISSION)
        g.start(preamble.game_preamble([11, 0, 0, 0, 0, 0], ACCOUNT_ID, bytes.fromhex('c1' + '0' * 30)))
        check(without_items(g).code == 399, 'creation: a travel to no map starts it')
        check(without_items(g).values == [64, 7, 0], 'creation: the creation character named')
        g.send(102, [1, 4])
        check(without_items(g).values == [7, 4, 0, 0], 'creation: the outfit request answered with its profession')
        for name, code in (('Tessa Marrow', CODE_REFUSED), ('tessa marrow', CODE_REFUSED), ('Ada Quill', CODE_TAKEN)):
            g.send(145, [name, pair])
            answer = without_items(g)
            check(answer.code == 400 and answer.values == [code], f'creation: {name} gets 400 {code}: {answer}')
        g.send(145, ['Tessa Vane', pair])
        accepted = without_items(g)
        check(accepted.code == 397 and accepted.values[1:3] == ['Tessa Vane', START_MAP] and
              accepted.values[3][:4] == list(pair[:4]), f'creation: accepted {accepted}')
        created = game.wait_for(event='created')
        check(created and created['name'] == 'Tessa Vane' and created['appearance'] == 0x5A17C3, 'creation logged')
        g.send(145, ['Tessa Vane', pair])
        check(without_items(g).values == [CODE_REFUSED], 'creation: one character per creation travel')
        a.send(10, [8, 'Tessa Vane'])
        check(a.receive(17).values[6] == accepted.values[0], 'creation: the selection sends the new record')
        check(a.receive(3).values == [8, 0], 'creation: the new character is selected')
        # The entry's party travel is answered with the travel to this server; the connection
        # for that map gets the entry messages.
        g.send(184, [START_MAP, 253, 0, 0, 1])
        travel = g.receive()
        check(travel.code == 426 and travel.values == [net_address('127.0.0.1', game.port), 0, 0, START_MAP, 0, 0],
              f'creation: the party travel answered with the travel here: {travel}')
        check(game.wait_for(event='travel') is not None, 'creation: the travel logged')
        entry = client.Client('127.0.0.1', game.port, *MISSION)
        entry.start(preamble.game_preamble([11, START_MAP, 0, 0, 0, 0], ACCOUNT_ID, accepted.values[0]))
        check(entry.receive().code == 403, 'creation: the entry connection gets the entry messages')
        entry.close()
        g.close()
        a.close()
    finally:
        game.stop()
        auth.stop()


def check_world(folder):
    """The world scene in this process: a travel gets the map's entry in the instance kind asked
    for, the account's character ready, the NPC of the own team (with the flags of allegiance 1)
    nearer than the second player in the outpost and of another team in the explorable instance;
    then the server's clock, and the scripted walk once its time has come."""
    from auth_server import AuthServer
    from netproto.world_scene import EXPLORABLE, NPC, OTHER, OUTPOST, PLAYER, TEAM, WorldScene
    tables = game_server.GameServer.server_table, game_server.GameServer.client_table
    for kind in (OUTPOST, EXPLORABLE):
        auth = AuthServer(limit=30).start()
        game = game_server.GameServer(limit=30).start()
        WorldScene(game, auth, 4321, kind, place=(500.0, 600.0), walks=[{'agent': PLAYER, 'goal': (700.0, 600.0), 'at': 0.3}])
        try:
            c = client.Client('127.0.0.1', game.port, tables[1], tables[0])
            c.start(preamble.game_preamble([11, 877, 0, 0, 0, 0], ACCOUNT_ID, bytes.fromhex('c1' + '0' * 29 + '1')))
            got = [c.receive() for _ in range(12)]
            codes = [m.code for m in got]
            check(codes == [32, 425, 243, 86, 89, 33, 35, 160, 172, 33, 89, 33], f'world {kind}: entry {codes}')
            by_agent = {m.values[0]: m.values for m in got if m.code == 33}
            check(got[1].values[5] == kind and got[1].values[6] == 4321, f'world {kind}: the load notice {got[1].values}')
            check(got[4].values[6] == 'Ada Quill', f'world {kind}: the player entry {got[4].values}')
            check(got[6].values == [PLAYER, 3], f'world {kind}: readiness {got[6].values}')
            near = [((by_agent[a][4][0] - 500.0) ** 2 + (by_agent[a][4][1] - 600.0) ** 2) ** 0.5 for a in (NPC, OTHER)]
            check(near[0] < near[1], f'world {kind}: the NPC {near[0]} not nearer than the second player {near[1]}')
            if kind == OUTPOST:
                check(by_agent[NPC][11] == TEAM and got[3].values[5] == 0x30, f'world {kind}: NPC {by_agent[NPC]}')
            else:
                check(by_agent[NPC][11] != TEAM, f'world {kind}: the NPC of the own team')
            ticks = walk = 0
            while not walk and ticks < 20:
                m = c.receive()
                ticks += m.code == 31
                walk = m if m.code == 42 else 0
            check(walk and walk.values[0] == PLAYER and tuple(walk.values[1]) == (700.0, 600.0) and ticks >= 3,
                  f'world {kind}: the walk after {ticks} ticks: {walk}')
            c.close()
        finally:
            game.stop()
            auth.stop()


def check_stopping(folder):
    srv = Server(folder, 'auth_server')
    c, _ = srv.auth_client()
    greet(c)
    srv.proc.send_signal(signal.SIGKILL)
    check(srv.proc.wait(10) == -signal.SIGKILL, 'server killed')
    check(c.closed_by_server(), 'client sees the killed server go')
    c.close()
    try:
        socket.create_connection(('127.0.0.1', srv.port), timeout=2).close()
        check(False, 'nothing listens after the kill')
    except OSError:
        pass

    srv = Server(folder, 'game_server', limit=1.5)
    check(srv.proc.wait(15) == 0, 'the time limit ends the server')
    check(srv.entries()[-1]['event'] == 'stopping', 'the log ends with the stop')

    probe = ('import os, socket; socket.create_connection(("127.0.0.1", int(os.environ["OV_AUTH_PORT"])))'
             '.close(); raise SystemExit(7)')
    run = subprocess.run([sys.executable, os.path.join(TOOLS, 'auth_server.py'), '--port', '0', '--limit', '30',
                          '--run', sys.executable, '-c', probe], timeout=60)
    check(run.returncode == 7, '--run passes the command\'s status on')
    refused = subprocess.run([sys.executable, os.path.join(TOOLS, 'auth_server.py'), '--host', '0.0.0.0',
                              '--limit', '5'], capture_output=True, timeout=60)
    check(refused.returncode != 0 and b'127.x' in refused.stderr, 'only loopback addresses')


def run():
    try:
        with tempfile.TemporaryDirectory(prefix='netproto-') as folder:
            for case in (check_login, check_data_file, check_rules, check_key_exchange, check_game, check_creation,
                         check_world, check_stopping):
                case(folder)
    finally:
        for proc in started:
            if proc.poll() is None:
                proc.kill()
            proc.wait()
    return summary('netproto servers')
