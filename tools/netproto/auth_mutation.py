"""The authentication server's mutation mode: any login is accepted and answered with a seeded
character list of any shape, and the character requests (delete 7, play 9, select 10) get seeded
results.

Lists hold repeated, empty and longest names, now and then a 20-unit name (which no terminator
fits: the client refuses the message and loses the connection), data of any length with a length
word that need not match it, more characters than the client keeps, and extra slot counts up to
0xFFFFFFFF. A successful select also brings the account data with another extra slot count, and
now and then a reply arrives for no waiting request or for a request of another kind.
"""
import random
import struct

NAMES = ['Abel', 'Bryn', '', 'Nineteen-unit-name!', 'Cato', 'abel', 'Dara Vell']
NAME_UNITS = 20
EXTRA_SLOTS = [0, 1, 2, 62, 63, 64, 0xFFFFFFFF]
DATA_BYTES = 64
# Results of the character requests: success, the player's cancel, a request for a new login, a
# server refusal, anything.
RESULTS = [0, 0, 0, 1, 14, 24, 29]
HEADER_BYTES = 2
NAME_OFFSET = HEADER_BYTES + 4 + 16 + 4   # sequence, record, length word


class Mutator:
    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.lists = 0

    def name(self):
        r = self.rng
        return r.choice(NAMES) if r.random() < 0.8 else ''.join(
            r.choice('abcdefghijklmnopqrstuvwxyz -') for _ in range(r.randrange(1, NAME_UNITS)))

    def extra_slots(self):
        r = self.rng
        return r.choice(EXTRA_SLOTS) if r.random() < 0.8 else r.getrandbits(32)

    def result(self):
        r = self.rng
        return r.choice(RESULTS) if r.random() < 0.9 else r.getrandbits(32)

    def account_data(self, conn, seq):
        record = self.rng.randbytes(16)
        conn.send(17, [seq, self.extra_slots(), self.rng.randrange(3), bytes(8), bytes(8), bytes(16), record, 0,
                       [], 0, 0])

    def character(self, conn, seq, name):
        r = self.rng
        data = list(r.randbytes(r.randrange(DATA_BYTES + 1)))
        length = r.choice([len(data), 0, DATA_BYTES, DATA_BYTES + 1, 0xFFFFFFFF, r.getrandbits(32)])
        values = [seq, r.randbytes(16), length, name, data]
        if len(name) < NAME_UNITS:
            conn.send(7, values)
            return
        # No terminator fits: written past the codec, which keeps to the field.
        values[3] = name[:NAME_UNITS - 1]
        plain = conn.server.server_table[7].encode(values)
        units = name.encode('utf-16-le')
        tail = NAME_OFFSET + 2 + 2 * (NAME_UNITS - 1)
        conn.send_plain(plain[:NAME_OFFSET] + struct.pack('<H', NAME_UNITS) + units + plain[tail:])
        conn.log('sent', code=7, fields={'name': name, 'unterminated': True})

    def login(self, conn, seq):
        r = self.rng
        self.lists += 1
        conn.log('mutated_list', number=self.lists)
        self.account_data(conn, seq)
        if r.random() < 0.02:
            # More characters than the client keeps.
            for i in range(r.randrange(250, 300)):
                self.character(conn, seq, 'Many %d' % i)
        for _ in range(r.randrange(7)):
            self.character(conn, seq, 'Twentyunitcharacter!' if r.random() < 0.005 else self.name())
        conn.send(20, [seq, 2])
        conn.send(22, [seq, []])
        conn.send(34, [seq, bytes(12)])
        conn.send(27, [seq, 0, 0, 0])

    def reply(self, conn, msg):
        """Delete, play and select: a seeded result, a stray reply first now and then."""
        r = self.rng
        seq = msg.values[0]
        if r.random() < 0.05:
            conn.send(3, [r.getrandbits(32), self.result()])
        if r.random() < 0.05:
            self.character(conn, seq, self.name())
        result = self.result()
        if msg.code == 10 and result == 0:
            self.account_data(conn, seq)
        conn.send(3, [seq, result])
