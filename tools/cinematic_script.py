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


# ---- the interpreter's camera model ----------------------------------------------------------
# The camera keys, field-of-view keys and look-at keys of the started sections moved to each
# frame's time in single precision as the client keeps it: times and the clock as 32-bit floats
# (a jump key falls on the frame it falls on there), values within rounding.

DEFAULT_FOV = f32(1.3089969)
MIN_FOV, MAX_KEY_FOV, MAX_CAMERA_FOV = f32(0.5235988), f32(3.1415927), f32(2.3561945)
TWO_PI = f32(2.0 * math.pi)
EASE_IN, YAW_DOWN, YAW_UP, EASE_OUT, FOLLOW, INTERPOLATE, CHARACTER, RESOLVED = 1, 2, 4, 8, 0x10, 0x20, 0x40, 0x80


def ease_flags(mode):
    ease = (mode >> 3) & 3
    return EASE_IN if ease == 1 else EASE_OUT if ease else 0


def camera_mode_flags(mode):
    if not mode:
        return 0
    turn = (mode >> 1) & 3
    return INTERPOLATE | (YAW_DOWN if turn == 1 else YAW_UP if turn else 0) | ease_flags(mode)


def mode_flags(mode):
    return INTERPOLATE | ease_flags(mode) if mode else 0


def start_camera(eye, look):
    """The game camera's eye and look-at point as distance, yaw and pitch."""
    dx, dy, dz = (eye[i] - look[i] for i in range(3))
    distance = math.sqrt(dx * dx + dy * dy + dz * dz)
    yaw = math.atan2(dy, dx) if dx or dy else 0.0
    pitch = math.asin(max(-1.0, min(1.0, -dz / distance))) if distance > 0 else 0.0
    return [f32(distance), f32(yaw), f32(pitch), 0]


class Key:
    def __init__(self, time, op, flags, a=0, b=0, c=0, d=0, point=None):
        self.time, self.op, self.flags, self.a, self.b, self.c, self.d = f32(time), op, flags, a, b, c, d
        self.point = point


def fraction(k0, k1, t):
    """In single precision, as the client computes it: a turn of several radians magnifies the
    rounding at the eye."""
    e = 1.0 if k1.time == k0.time else f32(f32(t - k0.time) / f32(k1.time - k0.time))
    if k1.flags & EASE_IN:
        return f32(f32(e * e) * e)
    if k1.flags & EASE_OUT:
        return f32(e ** f32(0.333))
    return e


def mix(a, b, e):
    return f32(a + f32(e * f32(b - a)))


class CameraModel:
    """The script's camera from a description. `views(agent, t)` answers (position, height) of
    the agent's view at the clock's time, or None while it has none; character tokens are
    {token: agent}; the game camera gives `eye` and `look` at preparation."""

    def __init__(self, description, eye, look, characters=None, views=lambda agent, t: None,
                 terrain=lambda x, y: 0.0):
        self.commands, self.positions, sections = [], {}, []
        for c in description['commands']:
            if c['op'] in POSITION_OPS:
                x, y = f32(c['x']), f32(c['y'])
                self.positions[c['token'] & 0xFF] = (x, y, f32(c['z']) if c['op'] == 8 else f32(terrain(x, y)))
                continue
            self.commands.append(c)
        self.sections = {}
        for i, c in enumerate(self.commands):
            s = c.get('section', 0)
            if i == 0 or s != self.commands[i - 1].get('section', 0):
                self.sections[s] = [i, 0]
            self.sections[s][1] = i + 1 - self.sections[s][0]
        self.count = max([c.get('section', 0) for c in self.commands], default=-1) + 1
        self.characters, self.views = dict(characters or {}), views
        self.eye, self.look = eye, look
        self.t = f32(0.0)
        self.height = 0.0
        self.moving = False
        self.cameras, self.fovs, self.lookats = [], [], []
        self.prepare()

    def take_start(self):
        self.start = start_camera(self.eye, self.look)
        self.start_look = tuple(f32(v) for v in self.look)
        self.fov = self.start_fov = DEFAULT_FOV
        self.camera = list(self.start)
        self.lookat = self.start_look

    def prepare(self):
        self.take_start()

    def start_section(self, n):
        if n >= self.count:
            return
        if n == 1:
            self.t = f32(0.0)
            self.take_start()
        if n > 0:
            self.cameras.append(Key(self.t, 23, 0, *self.camera))
            self.fovs.append(Key(self.t, 25, 0, self.fov))
            self.lookats.append(Key(self.t, 30, RESOLVED, point=self.lookat))
        if n not in self.sections:
            return
        first, count = self.sections[n]
        for c in self.commands[first:first + count]:
            at = f32(self.t + f32(c.get('ms', 0) * 0.001))
            op = c['op']
            if op == 23:
                self.cameras.append(Key(at, 23, camera_mode_flags(c['d']), f32(c['a'] & 0xFFFF), radians(c['b']),
                                        radians(c['c']), c['d']))
            elif op == 24:
                self.cameras.append(Key(at, 24, camera_mode_flags(c['d']), d=c['d']))
            elif op == 25:
                if radians(c['a']) != 0.0:
                    self.fovs.append(Key(at, 25, mode_flags(c['b']), radians(c['a'])))
            elif op == 26:
                self.fovs.append(Key(at, 26, mode_flags(c['b'])))
            elif op == 29:
                self.lookats.append(Key(at, 29, CHARACTER | mode_flags(c['b']), c['a']))
            elif op in (30, 31, 32):
                self.lookats.append(Key(at, op, mode_flags(c['b']), c.get('a', 0), c['b'], c.get('c', 0)))
            elif op == 33:
                self.lookats.append(Key(at, 33, CHARACTER | FOLLOW, c['a']))

    @staticmethod
    def move_to(keys, t):
        if not keys or keys[0].time > t:
            return False
        while len(keys) > 1 and keys[1].time <= t:
            keys.pop(0)
        return True

    @staticmethod
    def next_move(keys):
        return keys[1] if len(keys) > 1 and keys[1].flags & INTERPOLATE else None

    def resolve_camera(self, k):
        if k.op == 24:
            k.op, k.a, k.b, k.c = 23, self.start[0], self.start[1], self.start[2]

    def resolve_fov(self, k):
        if k.op == 26:
            k.op, k.a = 25, self.start_fov

    def view(self, token):
        agent = self.characters.get(token)
        return None if agent is None else self.views(agent, self.t)

    def resolve_lookat(self, k):
        k.point = self.lookat
        if k.op in (29, 33):
            v = self.view(k.a)
            if v:
                (x, y, z), h = v
                k.point, k.flags = (f32(x), f32(y), f32(f32(z) - f32(0.75 * f32(h)))), k.flags | RESOLVED
        elif k.op in (30, 31):
            p = self.positions.get(k.a)
            if p is None:
                return
            if k.op == 30:
                k.point, k.flags = p, k.flags | RESOLVED
                return
            v = self.view(k.c)
            if v:
                k.point, k.flags = (p[0], p[1], f32(p[2] - f32(v[1]))), k.flags | RESOLVED
        elif k.op == 32:
            k.point, k.flags = self.start_look, k.flags | RESOLVED

    def advance(self, elapsed):
        self.t = f32(self.t + f32(elapsed))
        t = self.t
        keys = self.cameras
        if self.move_to(keys, t):
            k0 = keys[0]
            self.resolve_camera(k0)
            k1 = self.next_move(keys)
            if not k1:
                self.camera = [k0.a, k0.b, k0.c, k0.d]
            else:
                self.resolve_camera(k1)
                y0, y1 = f32(math.remainder(k0.b, TWO_PI)), f32(math.remainder(k1.b, TWO_PI))
                if not k1.flags & (YAW_DOWN | YAW_UP):
                    up = y1 - y0
                    k1.flags |= YAW_UP if (0 < up < math.pi) or -up > math.pi else YAW_DOWN
                if k1.flags & YAW_UP and y1 < y0:
                    y1 = f32(y1 + TWO_PI)
                elif k1.flags & YAW_DOWN and y1 > y0:
                    y1 = f32(y1 - TWO_PI)
                e = fraction(k0, k1, t)
                self.camera = [mix(k0.a, k1.a, e), mix(y0, y1, e), mix(k0.c, k1.c, e), k1.d]
        keys = self.fovs
        if self.move_to(keys, t):
            k0 = keys[0]
            self.resolve_fov(k0)
            fov = k0.a
            k1 = self.next_move(keys)
            if k1:
                self.resolve_fov(k1)
                fov = mix(fov, k1.a, fraction(k0, k1, t))
            self.fov = DEFAULT_FOV if fov < MIN_FOV or fov > MAX_KEY_FOV else fov
        keys = self.lookats
        if self.move_to(keys, t):
            k0 = keys[0]
            if not k0.flags & RESOLVED or k0.flags & (CHARACTER | FOLLOW) == CHARACTER | FOLLOW:
                self.resolve_lookat(k0)
            k1 = self.next_move(keys)
            if not k1 or k0.flags & FOLLOW:
                self.moving = False
                self.lookat = k0.point
            else:
                if not k1.flags & RESOLVED or k1.flags & CHARACTER:
                    self.resolve_lookat(k1)
                self.moving = True
                e = fraction(k0, k1, t)
                self.lookat = tuple(mix(k0.point[i], k1.point[i], e) for i in range(3))

    def get_camera(self):
        """(eye, look-at point, field of view, moving); None for a camera of distance 0."""
        distance, yaw, pitch, _ = self.camera
        if distance == 0:
            return None
        across = math.cos(pitch) * distance
        x, y, z = self.lookat
        eye = (x + across * math.cos(yaw), y + across * math.sin(yaw), z - distance * math.sin(pitch) - self.height)
        fov = DEFAULT_FOV if self.fov < MIN_FOV or self.fov > MAX_CAMERA_FOV else self.fov
        return eye, self.lookat, fov, self.moving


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
