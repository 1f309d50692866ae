#!/usr/bin/env python3
"""Runs the cinematic client's checks against scripts built by tools/cinematic_script.py:
200 random scripts (header 0 and not, every field encoding, position tokens redefined, character
tokens defined and redefined by 260) and each
cut at every byte of its last command give the dumps their descriptions give; the edge cases
with their section pinning; 20,000 damaged scripts (seed 195) through random message orders.

  cinematic_check.py --run [LAUNCHER] TEST_PROGRAM
"""
import os
import random
import re
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import cinematic_script as cs  # noqa: E402
import cinematic_script_check as scripts  # noqa: E402
from check_util import check, run_arguments, run_game_script, run_writer, summary  # noqa: E402

SEED = 195
NUMBER = re.compile(r'^-?\d+(\.\d+)?$')


def same_dump(got, want):
    """Line by line, numbers within 1e-5 (the client's floats printed by another C library)."""
    g, w = got.splitlines(), want.splitlines()
    if len(g) != len(w):
        return False
    for a, b in zip(g, w):
        ta, tb = a.split(' '), b.split(' ')
        if len(ta) != len(tb):
            return False
        for x, y in zip(ta, tb):
            if x == y:
                continue
            if not (NUMBER.match(x) and NUMBER.match(y)) or abs(float(x) - float(y)) > 1e-5:
                return False
    return True


def random_tokens(rng):
    """Character tokens the server defines (260) after the script, some of them again."""
    return [(rng.randrange(6), rng.randrange(1 << 16), cs.random_text(rng)) for _ in range(rng.randrange(4))]


def with_tokens(dump, tokens):
    """The dump with the character tokens: the last definition of each, by token."""
    last = {token: (agent, name) for token, agent, name in tokens}
    lines = dump.splitlines()
    extra = ['character %d %d %s' % (t, last[t][0], cs.quoted(last[t][1])) for t in sorted(last)]
    return '\n'.join(lines[:-1] + extra + lines[-1:]) + '\n'


def truncated(description):
    """The script cut at every byte of its last command: each keeps the commands before it."""
    data = cs.build(description)
    start = cs.command_offsets(description)[-2]
    kept = dict(description, commands=description['commands'][:-1])
    return [(data[:cut], cs.describe(kept)) for cut in range(start, len(data))]


def check_dumps(launcher, program, folder):
    rng = random.Random(SEED)
    cases = []
    for n in range(200):
        d = cs.random_script(rng)
        if n % 4 == 0:
            d['header'] = 0
        tokens = random_tokens(rng)
        cases.append((cs.build(d), tokens, with_tokens(cs.describe(d), tokens)))
        if n % 10 == 0:
            cases += [(data, [], text) for data, text in truncated(d)]
    # A script of no bytes at all.
    cases.append((b'', [], 'header 0\ntime 0.000000 flags 0\n'))
    with open(os.path.join(folder, 'dumps.txt'), 'w') as f:
        for data, tokens, _ in cases:
            words = [data.hex() or '-', str(len(tokens))]
            for token, agent, name in tokens:
                words += [str(token), str(agent), name.encode('utf-16-le').hex() or '-']
            f.write(' '.join(words) + '\n')
    if not check(run_writer(launcher, program, '*CiCliForPython.DISABLED_Dumps', 'OV_CINEMATIC_DIR', folder),
                 'the dump run failed'):
        return
    with open(os.path.join(folder, 'dumps_out.txt')) as f:
        dumps = f.read().split('end\n')[:-1]
    check(len(dumps) == len(cases), '%d dumps for %d scripts' % (len(dumps), len(cases)))
    wrong = [i for i, (got, (_, _, want)) in enumerate(zip(dumps, cases)) if not same_dump(got, want)]
    for i in wrong[:3]:
        print('script %s\n--- got\n%s--- want\n%s' % (cases[i][0].hex(), dumps[i], cases[i][2]))
    check(not wrong, '%d of %d dumps differ from their descriptions' % (len(wrong), len(cases)))
    print('%d script dumps compared' % len(cases))


def wait(ms, section=1):
    return {'op': 1, 'section': section, 'ms': ms, 'a': 0}


def camera(ms, distance, yaw, pitch, section):
    return {'op': 23, 'section': section, 'ms': ms, 'a': distance, 'b': yaw, 'c': pitch, 'd': 0}


EDGE = {
    'wait1': {'header': 0, 'commands': [camera(0, 300, 90, 30, 1), wait(1000)]},
    'wait5': {'header': 0, 'commands': [wait(5000)]},
    # Section 1's camera jumps at 1 s; section 2 started at 1.5 s has its own key 2 s later.
    'sections': {'header': 1, 'commands': [camera(1000, 400, 45, 20, 1), wait(3000),
                                           dict(camera(2000, 250, -170, 10, 2), d=13), wait(2500, 2)]},
}


def check_edges(launcher, program, folder):
    with open(os.path.join(folder, 'edge.txt'), 'w') as f:
        for name, d in EDGE.items():
            f.write('%s %s\n' % (name, cs.build(d).hex()))
    if not check(run_writer(launcher, program, '*CiCliForPython.DISABLED_EdgeCases', 'OV_CINEMATIC_DIR', folder),
                 'the edge cases failed'):
        return
    with open(os.path.join(folder, 'edge_out.txt')) as f:
        before, after = f.read().split('--\n')
    keys = [line.split(' ') for line in after.splitlines() if line.startswith('key ')]
    camera_keys = [k for k in keys if k[1] == 'camera']
    # At t = 1.5 the camera is section 1's key (400, 45 degrees, 20 degrees): the pinned key holds
    # it at 1.5 with flags 0, then the section's own key at 3.5 with the flags of mode 13 (0x20 |
    # 0x04 the larger way | 0x01 ease in).
    want = [['1.500000', '23', '0', '400.0', str(cs.radians(45)), str(cs.radians(20))],
            ['3.500000', '23', str(0x20 | 0x04 | 0x01), '250.0', str(cs.radians(-170)), str(cs.radians(10))]]
    got = [[k[2], k[3], k[4], k[5], k[6], k[7]] for k in camera_keys[-2:]]
    ok = len(camera_keys) >= 2 and all(
        g[:3] == w[:3] and all(abs(float(a) - float(b)) < 1e-5 for a, b in zip(g[3:], w[3:])) for g, w in zip(got, want))
    check(ok, 'section 2 pins the camera where it is: got %s, want %s' % (got, want))
    fov = [k for k in keys if k[1] == 'fov']
    look = [k for k in keys if k[1] == 'lookat']
    check(any(k[2] == '1.500000' and k[3] == '25' for k in fov), 'no pinned field-of-view key at 1.5')
    check(any(k[2] == '1.500000' and k[3] == '30' and k[4] == str(0x80) for k in look), 'no resolved look-at key at 1.5')
    events = [k for k in keys if k[1] == 'event']
    check(any(k[2] == '4.000000' and k[4] == '0' for k in events), 'section 2\'s wait not at 1.5 + 2.5 s')
    check('time 1.500000' in before, 'the clock of section 1 is not at 1.5 s')


def check_mutation(launcher, program, folder):
    rng = random.Random(SEED)
    lines = []
    for _ in range(20000):
        d = cs.random_script(rng, rng.randrange(1, 12))
        data = cs.damage(rng, cs.build(d), d)
        lines.append(data.hex() or '-')
    with open(os.path.join(folder, 'mutants.txt'), 'w') as f:
        f.write('\n'.join(lines) + '\n')
    print('cinematic mutation: seed %d, %d damaged scripts' % (SEED, len(lines)))
    check(run_writer(launcher, program, '*CiCliForPython.DISABLED_Mutation', 'OV_CINEMATIC_DIR', folder),
          'the mutation run failed')


# Subtitles enough for three chunks, the camera key, and the wait that ends it at 0.5 s.
LOOPBACK = {'header': 1, 'commands': [
    camera(0, 350, 30, 25, 1)] + [
    {'op': 34, 'group': 2, 'section': 1, 'ms': 100 * i, 'a': 'Line %d of the quiet harbour' % i, 'b': 3}
    for i in range(40)] + [wait(500)]}


def check_loopback(launcher, program):
    data = cs.build(LOOPBACK)
    chunks = [[262, [list(data[i:i + 1024])]] for i in range(0, len(data), 1024)]
    rules = [{'on': 'ready', 'send': chunks + [[262, [[]]], [261, []], [258, [1]], [263, []]]},
             {'on': 94, 'times': 1, 'send': [[245, [7, 1]]]}]
    status, events, _ = run_game_script(launcher, program, 'CiCliLoopback.*', rules, 'OV_CINEMATIC_OUT')
    check(status == 0, 'the loopback test failed (%d)' % status)
    sent = [e for e in events if e['event'] == 'sent']
    check(len(sent) == len(chunks) + 5, 'the server sent %d of %d messages' % (len(sent), len(chunks) + 5))
    codes = [e['code'] for e in events if e['event'] == 'message' and e['code'] in (94, 105)]
    check(codes == [105, 94], 'requests %s, expected the skip (105) once before the title request' % codes)
    print('loopback: %d script bytes in %d chunks' % (len(data), len(chunks)))


def main():
    args = run_arguments(sys.argv, __doc__)
    if not args:
        return 2
    launcher, program = args
    with tempfile.TemporaryDirectory() as folder:
        check_dumps(launcher, program, folder)
        check_edges(launcher, program, folder)
        check_mutation(launcher, program, folder)
    with tempfile.TemporaryDirectory() as folder:
        scripts.check_paths(launcher, program, folder)
        scripts.check_commands(launcher, program, folder)
        scripts.check_mutation(launcher, program, folder)
    check_loopback(launcher, program)
    return summary('cinematic client')


if __name__ == '__main__':
    sys.exit(main())
