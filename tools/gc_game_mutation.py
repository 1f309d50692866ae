#!/usr/bin/env python3
"""Mutation test of the game connection's receive path: the loopback game server sends damaged
channel-0 messages (every group in game_server.LAYER_GROUPS) and the client must neither crash
nor assert, and must end the connection exactly where the message layer's latch says.

Each round is one message, encoded from random values and then damaged (bytes flipped, replaced,
inserted, dropped, the tail cut), followed by a frame-rate query (12). The server's own decoder
(tools/netproto/codec.py, the client's view: codes as they stand) predicts the outcome:
  - the bytes decode: the client answers every query (11) and keeps the connection;
  - a message 11 decodes: the client takes its reason and drops the connection;
  - the bytes fail to decode (unknown code, count or string above its maximum), or they leave a
    message open (0xFF bytes follow until they fail): the client drops the connection.
After a drop the client travels again and the rounds go on on the new connection. The last
round ends the test with reason 999.

  gc_game_mutation.py [--seed N] [--rounds N] LAUNCHER TEST_PROGRAM
"""
import argparse
import os
import random
import struct
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from check_util import check, summary  # noqa: E402
from game_server import LAYER_GROUPS, GameServer  # noqa: E402
from netproto import codec  # noqa: E402

FRAME_RATE_QUERY = 12
REASON = 11
END_REASON = 999
WAIT = 20.0
PAD = b'\xff' * 64


def random_values(rng, fields):
    values = []
    for f in fields:
        if f.kind == 'int':
            values.append(rng.getrandbits(8 * f.size))
        elif f.kind == 'raw32':
            values.append(rng.getrandbits(32))
        elif f.kind == 'dword':
            values.append(rng.choice([rng.uniform(-1e4, 1e4), float('nan'), float('inf'), 0.0]))
        elif f.kind == 'dword2':
            values.append((rng.uniform(-1e4, 1e4), rng.uniform(-1e4, 1e4)))
        elif f.kind == 'dword3':
            values.append(tuple(rng.getrandbits(32) for _ in range(3)))
        elif f.kind == 'blob':
            values.append(bytes(rng.getrandbits(8) for _ in range(f.size)))
        elif f.kind == 'string':
            values.append(''.join(chr(rng.randrange(32, 0x3000)) for _ in range(rng.randrange(f.size))))
        elif f.kind == 'array':
            values.append([rng.getrandbits(8 << f.shift) for _ in range(rng.randrange(f.size + 1))])
        elif f.kind == 'group':
            values.append([random_values(rng, f.fields) for _ in range(rng.randrange(min(f.size, 8) + 1))])
    return values


def damage(rng, data):
    data = bytearray(data)
    for _ in range(rng.randrange(1, 4)):
        kind = rng.randrange(5)
        # Mostly past the code, so that most rounds reach a field decoder.
        start = 2 if len(data) > 2 and rng.random() < 0.75 else 0
        at = rng.randrange(start, len(data))
        if kind == 0:
            data[at] ^= 1 << rng.randrange(8)
        elif kind == 1:
            data[at] = rng.getrandbits(8)
        elif kind == 2:
            data.insert(at, rng.getrandbits(8))
        elif kind == 3 and len(data) > 2:
            del data[at]
        elif kind == 4 and at >= 2:
            del data[at:]
    return bytes(data)


def predict(table, data):
    """The bytes to send (0xFF bytes added while a message is left open) and the expected outcome:
    the number of frame-rate queries the client answers, or None when it drops the connection."""
    decoder = codec.Decoder(table, batch_flag=False)
    codes = [m.code for m in decoder.feed(data)]
    # 0xFF bytes, not zeros: code 0 is a message (trade), so zeros would decode for ever. A count,
    # length or code read from 0xFF bytes is out of range: the open message fails by the next code.
    while not decoder.error and decoder.buffer:
        data += PAD
        codes += [m.code for m in decoder.feed(PAD)]
    if decoder.error or REASON in codes:
        return data, None
    return data, codes.count(FRAME_RATE_QUERY)


class MutationServer(GameServer):
    def __init__(self, rng, rounds, **kwargs):
        super().__init__(**kwargs)
        self.rng, self.left = rng, rounds
        self.handlers[11] = self.on_answer
        self.answers = threading.Condition()
        self.problems, self.drops, self.kept = [], 0, 0
        self.finished = threading.Event()
        # Only the connection layer's groups: this test program runs no communication client.
        self.codes = sorted(c for g in LAYER_GROUPS for c in g.SERVER if c != REASON)

    def on_answer(self, conn, msg, rule):
        with self.answers:
            conn.state['answers'] = conn.state.get('answers', 0) + 1
            self.answers.notify_all()

    def on_ready(self, conn, rule):
        threading.Thread(target=self.drive, args=(conn,), daemon=True).start()

    def answered(self, conn, count):
        with self.answers:
            return self.answers.wait_for(lambda: conn.state.get('answers', 0) >= count or conn.closed.is_set(),
                                         WAIT) and conn.state.get('answers', 0) >= count

    def drive(self, conn):
        try:
            while self.left > 0:
                self.left -= 1
                code = self.rng.choice(self.codes)
                fmt = self.server_table[code]
                message = damage(self.rng, fmt.encode(random_values(self.rng, fmt.fields)))
                data, answers = predict(self.server_table, message + self.server_table.encode(FRAME_RATE_QUERY, []))
                expected_before = conn.state.get('answers', 0)
                conn.send_plain(data)
                if answers is None:
                    if not conn.closed.wait(WAIT):
                        self.problems.append('code %d %s: the client kept the connection' % (code, message.hex()))
                        conn.drop()
                    self.drops += 1
                    return
                if not self.answered(conn, expected_before + answers):
                    self.problems.append('code %d %s: %s' % (
                        code, message.hex(), 'dropped' if conn.closed.is_set() else 'not answered'))
                    return
                self.kept += 1
            conn.send(REASON, [END_REASON])
            self.finished.set()
        except Exception as e:   # a closed socket: reported as a problem of the round
            self.problems.append('round failed: %r' % e)
            conn.drop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--seed', type=int, default=2612)
    parser.add_argument('--rounds', type=int, default=2000)
    parser.add_argument('launcher')
    parser.add_argument('program')
    args = parser.parse_args()
    print('mutation seed %d, %d rounds' % (args.seed, args.rounds))
    server = MutationServer(random.Random(args.seed), args.rounds, limit=500).start()
    env = dict(os.environ, OV_GAME_PORT=str(server.port), OV_GAME_MUTATION='1')
    status = subprocess.run([args.launcher, args.program, '--gtest_filter=GcGameMutation.*', '--gtest_brief=1'],
                            env=env, timeout=480).returncode
    server.stop()
    for problem in server.problems[:20]:
        check(False, problem)
    check(status == 0, 'the test program failed (%d)' % status)
    check(server.finished.is_set(), 'the rounds did not finish (%d left)' % server.left)
    print('%d rounds kept the connection, %d dropped it' % (server.kept, server.drops))
    return summary('mutation')


if __name__ == '__main__':
    sys.exit(main())
