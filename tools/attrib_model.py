#!/usr/bin/env python3
"""A model of the character client's attribute records with the player's pending changes,
written from the description of the attribute table: random interleavings of raises, lowers and
the server messages 55 (acknowledgement), 57 (free points), 59 (all ranks), 60 (one rank) and 184
(professions), each step with the state the client must hold afterwards.

The attributes' professions and flags come from the content generator's tables (tables.json).

Case lines: "step OP ARG ... = STATE", STATE as the tokens f= (free points), t= (total points),
n= (next sequence number), p= (pending changes seq:attribute:rank delta:points delta), r=
(recycled numbers), l= (listed attributes), e= (every entry attribute:rank:effective
rank:refund:next cost) and s= (requests sent, words joined by ':'); '-' for an empty list.

  attrib_model.py TABLES_JSON --out FILE | --run LAUNCHER PROGRAM
"""
import json
import random
import sys

import case_file

SEED = 0x6119
STEPS = 10000
AGENT = 7
ATTRIBUTES = 51
RANK_COSTS = [0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 16, 20]
COST_NONE = 0xFFFFFFFF
LIMIT = 256  # ranks and points travel in 8 bits


class Record:
    def __init__(self, table, free, total):
        self.table = table  # attribute -> (profession, flags)
        self.entries = [[0, 0, 0, 0, 0] for _ in range(ATTRIBUTES)]
        self.pending = []  # [seq, attribute, rank delta, points delta]
        self.recycled = []
        self.next = 0
        self.present = []
        self.free = free
        self.total = total
        self.primary = self.secondary = 11
        self.sent = []

    # Costs and membership.
    def belongs(self, a):
        p, flags = self.table[a]
        return 1 <= p <= 10 and p in (self.primary, self.secondary) and (p == self.primary or not flags & 1)

    def costs(self, a):
        e = self.entries[a]
        rank = min(max(e[1], 0), 12)
        e[3] = RANK_COSTS[rank]
        e[4] = RANK_COSTS[rank + 1] if rank < 12 else COST_NONE
        if not self.belongs(a):
            e[4] = COST_NONE

    # Changes.
    # Deltas that would take a rank or the free points below 0 are cut (the stored change too).
    @staticmethod
    def clamp_rank(c, rank):
        if c[2] < 0 and rank + c[2] < 0:
            c[2] = -rank

    @staticmethod
    def clamp_points(c, points):
        if c[3] < 0 and points + c[3] < 0:
            c[3] = -points

    def apply(self, c):
        e = self.entries[c[1]]
        self.clamp_rank(c, e[1])
        self.clamp_points(c, self.free)
        e[1] += c[2]
        e[2] = max(0, e[2] + c[2])
        self.free += c[3]

    def revert(self, c):
        e = self.entries[c[1]]
        e[1] = max(0, e[1] - c[2])
        e[2] = max(0, e[2] - c[2])
        self.free = max(0, self.free - c[3])
        self.costs(c[1])

    def sequence(self):
        if self.recycled:
            return self.recycled.pop()
        self.next += 1
        return self.next - 1

    def change(self, a, rank_delta, points_delta, code):
        c = [self.sequence(), a, rank_delta, points_delta]
        self.pending.append(c)
        self.apply(c)
        self.costs(a)
        self.sent.append([code, AGENT, c[0], a])

    def raise_(self, a):
        cost = self.entries[a][4]
        if cost in (0, COST_NONE) or self.free < cost:
            return
        self.change(a, 1, -cost, 15)

    def lower(self, a):
        if self.entries[a][1] == 0:
            return
        self.change(a, -1, self.entries[a][3], 14)

    # Server messages.
    def ack(self, s):
        if not self.pending or self.pending[0][0] != s:
            return
        self.revert(self.pending.pop(0))
        self.recycled.append(s)

    def set_free(self, v):
        if v >= LIMIT:
            return
        self.free = v
        for c in self.pending:
            self.clamp_points(c, self.free)
            self.free += c[3]

    def from_server(self, a, rank, effective):
        e = self.entries[a]
        e[0], e[1], e[2] = a, rank, effective
        for c in self.pending:
            if c[1] == a:
                self.clamp_rank(c, e[1])
                e[1] += c[2]
                e[2] = max(0, e[2] + c[2])
        self.costs(a)

    def insert(self, a):
        if a in self.present:
            return False
        self.present = sorted(self.present + [a])
        return True

    def update_all(self, items):
        if any(a >= ATTRIBUTES or r >= LIMIT or x >= LIMIT for a, r, x in items):
            return
        for c in self.pending:
            self.recycled.append(c[0])
            self.revert(c)
        self.pending = []
        self.entries = [[0, 0, 0, 0, 0] for _ in range(ATTRIBUTES)]
        self.present = []
        for a, r, x in items:
            self.insert(a)
            self.from_server(a, r, x)
        self.recompute()

    def update(self, a, rank, effective):
        if a >= ATTRIBUTES or rank >= LIMIT or effective >= LIMIT:
            return
        self.insert(a)
        self.from_server(a, rank, effective)
        self.recompute()

    def professions(self, primary, secondary):
        self.primary, self.secondary = primary, secondary
        self.recompute()

    def recompute(self):
        for a in reversed(list(self.present)):
            e = self.entries[a]
            if not self.belongs(a) and e[1] == 0 and e[2] == 0:
                self.present.remove(a)
        for p, secondary in ((self.primary, False), (self.secondary, True)):
            if not 1 <= p <= 10:
                continue
            for a in range(ATTRIBUTES):
                if self.table[a][0] != p or (secondary and self.table[a][1] & 1) or a in self.present:
                    continue
                self.insert(a)
                self.from_server(a, 0, 0)

    def state(self):
        def joined(items):
            return ','.join(items) or '-'
        return ' '.join([
            'f=%d' % self.free, 't=%d' % self.total, 'n=%d' % self.next,
            'p=' + joined('%d:%d:%d:%d' % tuple(c) for c in self.pending),
            'r=' + joined(str(s) for s in self.recycled),
            'l=' + joined(str(a) for a in self.present),
            'e=' + joined('%d:%d:%d:%d:%d' % tuple(e) for e in self.entries),
            's=' + joined(':'.join(str(w) for w in r) for r in self.sent),
        ])


def professions(rng):
    return rng.choice([1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2, 0, 11])


def write_cases(path, table):
    rng = random.Random(SEED)
    lines = []
    record = None
    for step in range(STEPS):
        if record is None or rng.random() < 0.002:
            free, total = rng.randrange(0, 60), rng.randrange(0, 200)
            record = Record(table, free, total)
            lines.append('step new %d %d = %s' % (free, total, record.state()))
            continue
        record.sent = []
        kind = rng.random()
        a = rng.randrange(ATTRIBUTES) if rng.random() < 0.3 else rng.choice(record.present or [0])
        if kind < 0.25:
            op = 'raise %d' % a
            record.raise_(a)
        elif kind < 0.40:
            op = 'lower %d' % a
            record.lower(a)
        elif kind < 0.55:
            s = record.pending[0][0] if record.pending and rng.random() < 0.9 else rng.randrange(4)
            op = 'ack %d' % s
            record.ack(s)
        elif kind < 0.65:
            v = rng.randrange(0, 40) if rng.random() < 0.95 else rng.randrange(256, 300)
            op = 'free %d' % v
            record.set_free(v)
        elif kind < 0.72:
            items = [(rng.randrange(ATTRIBUTES), rng.randrange(13), rng.randrange(16))
                     for _ in range(rng.randrange(0, 17))]
            if rng.random() < 0.05:
                items.append((rng.choice([51, 200]), 1, 1))
            op = 'all %d %s' % (len(items), ' '.join('%d %d %d' % i for i in items))
            record.update_all(items)
        elif kind < 0.90:
            rank, effective = rng.randrange(14), rng.randrange(16)
            if rng.random() < 0.03:
                a = 51
            op = 'set %d %d %d' % (a, rank, effective)
            record.update(a, rank, effective)
        else:
            p, s = professions(rng), professions(rng)
            op = 'prof %d %d' % (p, s)
            record.professions(p, s)
        lines.append('step %s = %s' % (op, record.state()))
    with open(path, 'w') as f:
        f.write('\n'.join(lines) + '\n')
    return len(lines)


def load_table(path):
    with open(path, encoding='utf-8') as f:
        rows = json.load(f)['attributes']
    table = {row['id']: (row['profession'], row['flags']) for row in rows}
    return [table[a] for a in range(ATTRIBUTES)]


if __name__ == '__main__':
    TABLE = load_table(sys.argv.pop(1))
    sys.exit(case_file.main(__doc__.splitlines()[0], lambda path: write_cases(path, TABLE),
                            'OV_ATTRIB_CASES', 'CharCliAttribCases', SEED))
