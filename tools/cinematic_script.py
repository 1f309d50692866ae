#!/usr/bin/env python3
"""Cinematic scripts as the game server sends them, built from a readable description by the
script format's command table (written from the format, not from the client's descriptors), the
client's development dump such a script must give, and damaged copies.

A description is {"header": H, "commands": [...]}; a command is {"op": N, "group": G, "section":
S, "ms": T, FIELD: VALUE, ...} with the fields of its opcode below (texts are str), or for opcodes
8 and 9 {"op": 8, "token": T, "x": X, "y": Y, "z": Z} (no header fields).

  cinematic_script.py build DESCRIPTION.json OUT.bin
  cinematic_script.py describe DESCRIPTION.json
"""
import json
import math
import random
import struct
import sys

# Fields after the common header (opcode, group when the header byte is not 0, section, time),
# in wire order: (name, encoding); encodings 1, 2, 4 little-endian integers, 's' UTF-16 text
# ended by a 0 unit; 'deg2' and 'deg1' signed degrees. Each field's place in the command record
# (a, b, c, d) is its name.
COMMANDS = {
    1: [('a', 4)],
    10: [('a', 2)], 11: [('a', 2)], 12: [('a', 2), ('b', 1)],
    13: [('a', 1), ('b', 1), ('c', 2)],
    14: [('a', 4), ('b', 1)], 16: [('a', 4), ('b', 1)], 18: [('a', 4), ('b', 1)],
    15: [('a', 4), ('b', 4), ('c', 1)], 17: [('a', 4), ('b', 4), ('c', 1)], 19: [('a', 4), ('b', 4), ('c', 1)],
    20: [('a', 2), ('b', 2), ('c', 2)],
    21: [('a', 1), ('b', 4)],
    22: [('a', 1), ('b', 1), ('c', 4)],
    23: [('a', 2), ('b', 'deg2'), ('c', 'deg1'), ('d', 1)],
    24: [('d', 1)],
    25: [('a', 'deg1'), ('b', 1)],
    26: [('b', 1)],
    27: [('a', 4)],
    28: [],
    29: [('a', 1), ('b', 1)], 30: [('a', 1), ('b', 1)], 31: [('a', 1), ('b', 1), ('c', 1)],
    32: [('b', 1)], 33: [('a', 1)],
    34: [('a', 's'), ('b', 1)],
    37: [('a', 4), ('b', 1), ('c', 2)],
    40: [('a', 4), ('b', 's')],
    41: [('a', 4), ('b', 's'), ('c', 's')],
    44: [('a', 4), ('b', 1)],
    50: [('a', 4), ('b', 4)], 51: [('a', 4), ('b', 4)],
    52: [('a', 4), ('b', 4), ('c', 4)], 53: [('a', 4), ('b', 4), ('c', 4)],
    54: [('a', 4)],
    55: [('a', 4), ('b', 4)], 56: [('a', 4), ('b', 4)], 58: [('a', 4), ('b', 4)],
    57: [('a', 4), ('b', 4), ('c', 1)],
    76: [('a', 's'), ('b', 's'), ('c', 2)],
    82: [('a', 2)], 83: [('a', 1)], 84: [('a', 1), ('b', 1)], 85: [('a', 2)],
    86: [('a', 1), ('b', 1), ('c', 1)],
    89: [('a', 1)], 90: [('a', 1)],
}
POSITION_OPS = {8: ('x', 'y', 'z'), 9: ('x', 'y')}
SIZES = {1: 1, 2: 2, 4: 4, 'deg1': 1, 'deg2': 2}
# Opcodes no script may hold (no descriptor).
INVALID = [op for op in range(256) if op not in COMMANDS and op not in POSITION_OPS]


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def radians(degrees):
    return f32(math.remainder(degrees * math.pi / 180.0, 2.0 * math.pi))


def text_bytes(text):
    return text.encode('utf-16-le') + b'\0\0'


def encode_field(encoding, value):
    if encoding == 's':
        return text_bytes(value)
    if encoding == 'deg2':
        return struct.pack('<h', value)
    if encoding == 'deg1':
        return struct.pack('<b', value)
    return (value & ((1 << (8 * encoding)) - 1)).to_bytes(encoding, 'little')


def encode_command(header, command):
    op = command['op']
    if op in POSITION_OPS:
        out = bytes([op, command['token'] & 0xFF])
        return out + b''.join(struct.pack('<i', command[k]) for k in POSITION_OPS[op])
    out = bytes([op])
    if header:
        out += bytes([command.get('group', 0)])
    out += bytes([command.get('section', 0)]) + struct.pack('<I', command.get('ms', 0))
    for name, encoding in COMMANDS[op]:
        out += encode_field(encoding, command[name])
    return out


def build(description):
    """The script's bytes."""
    header = description['header']
    return bytes([header]) + b''.join(encode_command(header, c) for c in description['commands'])


def command_offsets(description):
    """Where each command starts in the script's bytes, and the end."""
    header, at, offsets = description['header'], 1, []
    for c in description['commands']:
        offsets.append(at)
        at += len(encode_command(header, c))
    return offsets + [at]


def quoted(text):
    out = '"'
    for unit in struct.unpack('<%dH' % (len(text.encode('utf-16-le')) // 2), text.encode('utf-16-le')):
        out += chr(unit) if 0x20 <= unit < 0x7F and unit not in (0x22, 0x5C) else '\\u%04x' % unit
    return out + '"'


def field_value(encoding, value):
    if encoding == 's':
        return quoted(value)
    if encoding == 'deg2' or encoding == 'deg1':
        return '%.6f' % radians(value)
    return str(value & ((1 << (8 * encoding)) - 1))


def describe(description, terrain=lambda x, y: 0.0):
    """The client's development dump of the parsed script (before any section starts)."""
    header = description['header']
    lines, positions, sections = ['header %d' % header], {}, []
    for c in description['commands']:
        op = c['op']
        if op in POSITION_OPS:
            x, y = f32(c['x']), f32(c['y'])
            z = f32(c['z']) if op == 8 else f32(terrain(x, y))
            positions[c['token'] & 0xFF] = (x, y, z)
            continue
        fields = {'a': '0', 'b': '0', 'c': '0', 'd': '0'}
        for name, encoding in COMMANDS[op]:
            fields[name] = field_value(encoding, c[name])
        if op == 23:
            fields['a'] = '%.6f' % float(c['a'] & 0xFFFF)
        section = c.get('section', 0)
        lines.append('command %d %d %d %.6f %s %s %s %s' % (
            op, c.get('group', 0) if header else 0, section, f32(c.get('ms', 0) * 0.001),
            fields['a'], fields['b'], fields['c'], fields['d']))
        sections.append(section)
    index = [(0, 0)] * (max(sections) + 1 if sections else 0)
    for i, s in enumerate(sections):
        if i == 0 or s != sections[i - 1]:
            first = i
        if i + 1 == len(sections) or sections[i + 1] != s:
            index[s] = (first, i + 1 - first)
    lines += ['section %d %d %d' % (n, f, k) for n, (f, k) in enumerate(index)]
    lines += ['position %d %.6f %.6f %.6f' % ((t,) + positions[t]) for t in sorted(positions)]
    lines.append('time %.6f flags 0' % 0.0)
    return '\n'.join(lines) + '\n'


# ---- random scripts --------------------------------------------------------------------------

def random_text(rng):
    alphabet = 'abcXYZ 019"\\' + '\u00e9\u4e2d\u0416'
    return ''.join(rng.choice(alphabet) for _ in range(rng.randrange(0, 12)))


def random_value(rng, encoding):
    if encoding == 's':
        return random_text(rng)
    if encoding == 'deg2':
        return rng.choice([rng.randrange(-32768, 32768), rng.randrange(-360, 361), 180, -180, 0])
    if encoding == 'deg1':
        return rng.randrange(-128, 128)
    return rng.choice([0, rng.randrange(1 << (8 * encoding)), (1 << (8 * encoding)) - 1])


def random_command(rng, op, group, section, ms):
    if op in POSITION_OPS:
        c = {'op': op, 'token': rng.randrange(8)}
        for k in POSITION_OPS[op]:
            c[k] = rng.randrange(-100000, 100000)
        return c
    c = {'op': op, 'group': group, 'section': section, 'ms': ms}
    for name, encoding in COMMANDS[op]:
        c[name] = random_value(rng, encoding)
    return c


def random_script(rng, count=None):
    """A script of every field encoding: random opcodes in contiguous sections, position tokens
    defined and redefined among them."""
    header = rng.choice([0, 0, 1, rng.randrange(1, 256)])
    ops = sorted(COMMANDS) + sorted(POSITION_OPS)
    commands, section = [], rng.randrange(3)
    for _ in range(count if count is not None else rng.randrange(1, 30)):
        if rng.random() < 0.2:
            section += rng.randrange(1, 3)
        commands.append(random_command(rng, rng.choice(ops), rng.randrange(256) if header else 0,
                                       min(section, 255), rng.randrange(0, 100000)))
    return {'header': header, 'commands': commands}


# ---- damage ----------------------------------------------------------------------------------

def damage(rng, data, description):
    """A damaged copy: cut short, an opcode without a descriptor, section 255, a position token
    redefined, bytes flipped, or random bytes."""
    mode = rng.randrange(6)
    offsets = command_offsets(description)
    if mode == 0:
        return data[:rng.randrange(len(data) + 1)]
    if mode == 1:
        at = rng.choice(offsets)
        return data[:at] + bytes([rng.choice(INVALID)]) + data[at:]
    if mode == 2 and len(offsets) > 1:
        # The section byte of a command: after its opcode and its group when there is one.
        i = rng.randrange(len(offsets) - 1)
        if description['commands'][i]['op'] not in POSITION_OPS:
            at = offsets[i] + 1 + (1 if description['header'] else 0)
            return data[:at] + b'\xff' + data[at + 1:]
    if mode == 3:
        extra = encode_command(0, random_command(rng, rng.choice([8, 9]), 0, 0, 0))
        at = rng.choice(offsets)
        return data[:at] + extra + extra + data[at:]
    if mode == 4:
        out = bytearray(data)
        for _ in range(rng.randrange(1, 8)):
            if out:
                out[rng.randrange(len(out))] = rng.randrange(256)
        return bytes(out)
    return bytes(rng.randrange(256) for _ in range(rng.randrange(0, 200)))


def main():
    if len(sys.argv) == 4 and sys.argv[1] == 'build':
        with open(sys.argv[2]) as f:
            data = build(json.load(f))
        with open(sys.argv[3], 'wb') as f:
            f.write(data)
        return 0
    if len(sys.argv) == 3 and sys.argv[1] == 'describe':
        with open(sys.argv[2]) as f:
            sys.stdout.write(describe(json.load(f)))
        return 0
    print(__doc__)
    return 2


if __name__ == '__main__':
    sys.exit(main())
