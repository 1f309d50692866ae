"""Sound script files: an assembler and a reference interpreter.

A script file is a chunk container of type 8: chunk 1 the string table (UTF-16LE strings, each
ended by a 0 unit), chunk 2 the byte code. An instruction is an opcode byte 0..47 and an operand:
a local number (opcodes 0, 1), an i32 immediate (2), a u16 jump target (7, 8, 9), else none.

  assemble(text)            -> (strings, code); one instruction or `label:` per line, `;` starts a
                               comment, operands are numbers or labels; `push "name"` pushes the
                               number of the string (added to the table on first use)
  script_file(strings, code) -> the file's bytes
  Machine(file_bytes, ...)   runs a script as the program does, with a trace of 32-bit words (each
                               instruction, each call that leaves the script, each run's end) and
                               its FNV-1a digest

The interpreter stands for the program with the null device: a started sound or music stream is
held until the next run finds it gone.
"""
import math
import struct

from formats import chunks

SCRIPT_TYPE = 8
CHUNK_STRINGS, CHUNK_CODE = 1, 2
ENDED = 0xFFFFFFFF
BUDGET = 499
MASK = 0xFFFFFFFF

MNEMONICS = ["load", "store", "push", "drop", "add", "sub", "less", "jz", "jnz", "jmp",
             "end", "wait", "rand", "play", "pan", "volume", "pitch", "mode3d", "slot", "loop",
             "volenv", "panenv", "pitchenv", "level", "category", "musicstate", "music", "waitsounds",
             "eq", "env", "musicplaying", "musicstop", "setmusicstate", "priority", "musicstate2",
             "musicbit", "meter", "callback", "musicfade", "randother", "ne", "fadecategory",
             "envfade", "range", "setctx", "getctx", "setvar", "getvar"]
OPCODES = {name: op for op, name in enumerate(MNEMONICS)}
LENGTHS = [2, 2, 5, 1, 1, 1, 1, 3, 3, 3] + [1] * 38

# Trace tags (the program's development trace uses the same words).
STEP, PLAY, MUSIC, VAR_SET, FADE, CALLBACK, MUSIC_STOP, MUSIC_FADE, RUN_END = range(1, 10)

FLAG_LOOP, FLAG_VOLUME, FLAG_PAN, FLAG_PITCH = 0x10, 0x80, 0x100, 0x200
FLAG_PRIORITY, FLAG_TIMED_LOOP, FLAG_METER, FLAG_CATEGORY_KEY = 0x2000, 0x4000, 0x10000, 0x40000
FLAG_ENV_VOLUME, FLAG_ENV_PITCH, FLAG_ENV_PAN = 0x80000, 0x100000, 0x200000
FLAG_MUSIC_FILE, FLAG_NO_HANDLE = 0x10000000, 0x80000000
INHERITED = 0x8001A000
MODE_FLAGS = [0, 0x1400, 0x1C00]
VAR_MUSIC_STATE, VAR_MUSIC_STATE2 = 0x4DD95B92, 0x9735747C


def wide(text):
    return text.encode("utf-16-le") + b"\0\0"


def script_file(strings, code, chunk_strings=True, chunk_code=True):
    parts = []
    if chunk_strings:
        parts.append((CHUNK_STRINGS, b"".join(wide(s) for s in strings)))
    if chunk_code:
        parts.append((CHUNK_CODE, bytes(code)))
    return chunks.container(SCRIPT_TYPE, parts)


def assemble(text):
    strings, items, labels = [], [], {}
    for line in text.splitlines():
        line = line.split(";", 1)[0].strip()
        if not line:
            continue
        if line.endswith(":"):
            labels[line[:-1]] = sum(LENGTHS[op] for op, _ in items)
            continue
        name, _, operand = line.partition(" ")
        operand = operand.strip()
        if operand.startswith('"'):
            value = operand[1:-1]
            if value not in strings:
                strings.append(value)
            operand = str(strings.index(value))
        items.append((OPCODES[name], operand))
    code = bytearray()
    for op, operand in items:
        code.append(op)
        if LENGTHS[op] == 1:
            continue
        value = labels[operand] if operand in labels else int(operand, 0)
        size = LENGTHS[op] - 1
        code += (value & ((1 << (8 * size)) - 1)).to_bytes(size, "little")
    return strings, bytes(code)


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def f32_bits(x):
    return struct.unpack("<I", struct.pack("<f", x))[0]


def signed(v):
    v &= MASK
    return v - (1 << 32) if v & 0x80000000 else v


F_HUNDREDTH, F_POINT_TWO = f32(0.01), f32(0.2)


def millibels(volume):
    if volume < F_HUNDREDTH:
        return -10000
    return int(2000.0 * math.log10(volume))


class MinStd:
    """The program's MINSTD generator (multiplier 48271, its own overflow rule)."""

    def __init__(self, seed):
        self.state = (seed & MASK) or 123459876

    def next(self):
        s = self.state
        t = (48271 * s - (s // 44488) * 0x7FFFFFFF) & MASK
        if t & 0x80000000:
            t = (t + 0x80000000) & MASK
        self.state = t or 0x075BD924
        return self.state

    def draw(self, lo, width):
        span = (width + 1) & MASK
        state = self.next()
        return (lo + (state % span if span else state)) & MASK


class Code:
    """A code object as the loader builds it from a file's bytes (None: a bad container)."""

    def __init__(self, data):
        read = chunks.read(data)
        found = read[1] if read else {}
        raw = found.get(CHUNK_STRINGS, b"")
        units = list(struct.unpack(f"<{len(raw) // 2}H", raw[:len(raw) // 2 * 2])) + [0]
        self.strings = []
        at = 0
        while at < len(units):
            end = units.index(0, at)
            self.strings.append(units[at:end])
            at = end + 1
        self.code = found[CHUNK_CODE] + b"\x0a" if CHUNK_CODE in found else b""


class Machine:
    """One context on the null device. `categories` maps a key to (sound type, 3-D mode), with
    None for the default category; `variables` is the engine's shared table of sound variables."""

    def __init__(self, data, flags, random, categories, variables):
        self.c = Code(data)
        self.random, self.categories, self.vars = random, categories, variables
        self.flags = self.initial = (flags & INHERITED) | 1
        self.volume = 0
        self.pan = self.pitch = self.range = 0.0
        self.loop_ms = self.category_key = 0
        self.envs = {"volume": [], "pitch": [], "pan": []}
        self.sounds = 0
        self.music = False
        self.env_changed, self.env_index = False, -1
        self.mode3d = 3
        self.pc = self.depth = 0
        self.stack, self.locals = [0] * 32, [0] * 32
        self.ctx_vars = {}
        self.trace = []

    def category(self, key):
        return self.categories.get(key, self.categories[None])

    # The stack primitives and their fault values.
    def push(self, v):
        if self.depth < 32:
            self.stack[self.depth] = signed(v)
            self.depth += 1

    def pop(self):
        if not self.depth:
            self.depth = 1
        self.depth -= 1
        return self.stack[self.depth]

    def top_index(self):
        if not self.depth:
            self.depth = 1
        return self.depth - 1

    def pop_range(self, lo, hi):
        v = self.pop()
        return v if lo <= v <= hi else lo

    def pop_fraction(self, lo, hi):
        f = f32(f32(self.pop()) * F_HUNDREDTH)
        return f if lo <= f <= hi else lo

    def params(self, tag, string):
        words = [tag, string, self.flags, self.volume & MASK, f32_bits(self.pan), f32_bits(self.pitch),
                 f32_bits(self.range), self.loop_ms, self.category_key]
        for name in ("volume", "pitch", "pan"):
            points = self.envs[name]
            words.append(len(points))
            for value, time in points:
                words += [value & MASK if name == "volume" else f32_bits(value), time]
        self.trace.append(words)

    def play_music(self, s):
        if s >= len(self.c.strings):
            return
        self.flags = (self.flags & ~0xF) | 3
        self.params(MUSIC, s)
        self.music = True

    def play_file(self, s):
        if self.flags & 0xF == 3:
            self.flags |= FLAG_MUSIC_FILE
            self.play_music(s)
            return
        if self.mode3d == 3:
            self.mode3d = self.category(self.category_key)[1]
            self.flags |= MODE_FLAGS[self.mode3d]
        if s >= len(self.c.strings):
            return
        self.params(PLAY, s)
        self.sounds += 1

    def add_point(self, name, value, time):
        points = self.envs[name]
        if points and time < points[-1][1]:
            return
        if not points and time:
            points.append((value, 0))
        points.append((value, time))

    def draw_other(self, a, b, x):
        lo, hi = min(a, b) & MASK, max(a, b) & MASK
        width = (hi - lo) & MASK
        r = self.random.draw(lo, width)
        if r != x & MASK:
            return r
        most = width - 1 if width > 1 else 1
        offset = ((r - lo) & MASK) + self.random.draw(1, most - 1)
        return (lo + (offset - width - 1 if offset > width else offset)) & MASK

    def run(self):
        result = self._execute()
        self.trace.append([RUN_END, result, self.pc, self.depth, self.flags, self.sounds, int(self.music),
                           self.env_index & MASK, int(self.env_changed)] +
                          [v & MASK for v in self.stack] + [v & MASK for v in self.locals])
        return result

    def holds(self):
        return self.sounds or self.music

    def _execute(self):
        self.sounds, self.music = 0, False   # the null device: nothing plays on
        code, size = self.c.code, len(self.c.code)
        for step in range(BUDGET):
            pc = self.pc
            if pc >= size:
                break
            op = code[pc]
            if op >= 48:
                self.pc = ENDED
                break
            nxt = pc + LENGTHS[op]
            if nxt > size:
                self.pc = ENDED
                break
            if op in (0, 1):
                k = code[pc + 1] if code[pc + 1] < 32 else 0
            if op in (7, 8, 9):
                target = code[pc + 1] | code[pc + 2] << 8
            if op == 0:
                self.push(self.locals[k])
            elif op == 1:
                self.locals[k] = self.stack[self.top_index()]
            elif op == 2:
                self.push(int.from_bytes(code[pc + 1:pc + 5], "little"))
            elif op == 3:
                self.pop()
            elif op in (4, 5, 6, 28, 40):
                a = self.pop()
                t = self.top_index()
                v = self.stack[t]
                self.stack[t] = {4: signed(v + a), 5: signed(v - a), 6: int(v < a), 28: int(v == a),
                                 40: int(v != a)}[op]
            elif op == 7:
                if not self.pop():
                    nxt = target
            elif op == 8:
                if self.pop():
                    nxt = target
            elif op == 9:
                nxt = target
            elif op == 10:
                nxt = ENDED
            elif op == 11:
                delay = self.pop()
                self.trace.append([STEP, pc, self.depth, delay & MASK])
                if not 1 <= delay <= 300000:
                    self.pc = ENDED
                    return 1
                self.pc = nxt
                return delay
            elif op == 12:
                a, b = self.pop(), self.pop()
                lo = min(a, b) & MASK
                self.push(self.random.draw(lo, (max(a, b) - min(a, b)) & MASK))
            elif op == 13:
                self.play_file(self.pop() & MASK)
                self.flags = self.initial
                self.envs = {"volume": [], "pitch": [], "pan": []}
            elif op == 14:
                self.pan = self.pop_fraction(-1.0, 1.0)
                self.flags |= FLAG_PAN
            elif op == 15:
                self.volume = millibels(self.pop_fraction(0.0, 1.0))
                self.flags |= FLAG_VOLUME
            elif op == 16:
                self.pitch = self.pop_fraction(F_POINT_TWO, 2.0)
                self.flags |= FLAG_PITCH
            elif op == 17:
                m = self.pop() & MASK
                if m in (1, 2) and not self.flags & FLAG_PAN:
                    self.flags |= MODE_FLAGS[m]
            elif op == 18:
                self.pop_range(0, 4)
            elif op == 19:
                self.loop_ms = self.pop() & MASK
                if self.loop_ms:
                    self.flags |= FLAG_TIMED_LOOP
                elif not self.initial & FLAG_NO_HANDLE:
                    self.flags |= FLAG_LOOP
            elif op == 20:
                v = self.pop_range(-10000, 0)
                self.add_point("volume", v, self.pop() & MASK)
                self.flags |= FLAG_ENV_VOLUME | FLAG_VOLUME
            elif op == 21:
                v = self.pop_fraction(-1.0, 1.0)
                self.add_point("pan", v, self.pop() & MASK)
                self.flags |= FLAG_ENV_PAN | FLAG_PAN
            elif op == 22:
                v = self.pop_fraction(F_POINT_TWO, 2.0)
                self.add_point("pitch", v, self.pop() & MASK)
                self.flags |= FLAG_ENV_PITCH | FLAG_PITCH
            elif op == 23:
                self.volume = self.pop_range(-10000, 0)
                self.flags |= FLAG_VOLUME
            elif op == 24:
                self.category_key = self.pop() & MASK
                self.flags = (self.flags & ~0xF) | FLAG_CATEGORY_KEY | self.category(self.category_key)[0]
            elif op == 25:
                self.push(self.vars.get(VAR_MUSIC_STATE, 0))
            elif op == 26:
                s = self.pop() & MASK
                self.pop(), self.pop(), self.pop()
                self.play_music(s)
            elif op == 27:
                if self.holds():
                    self.trace.append([STEP, pc, self.depth, 500])
                    return 500
            elif op == 29:
                self.env_index = self.pop()
                self.env_changed = True
            elif op == 30:
                self.push(0)   # a music stream never starts here
            elif op == 31:
                self.trace.append([MUSIC_STOP])
            elif op == 32:
                self.vars[VAR_MUSIC_STATE] = self.pop() & MASK
                self.vars[VAR_MUSIC_STATE2] = 0
            elif op == 33:
                self.push(self.flags & FLAG_PRIORITY)
            elif op == 34:
                self.push(self.vars.get(VAR_MUSIC_STATE2, 0))
            elif op == 35:
                bit = 1 << (self.pop() & 31)
                self.push(bit & self.vars.get(VAR_MUSIC_STATE2, 0))
            elif op == 36:
                self.flags |= FLAG_METER
            elif op == 37:
                self.trace.append([CALLBACK, self.pop() & MASK])
            elif op == 38:
                self.trace.append([MUSIC_FADE, min(self.pop() & MASK, 3500)])
            elif op == 39:
                a, b, x = self.pop(), self.pop(), self.pop()
                self.push(self.draw_other(a, b, x))
            elif op == 41:
                c = self.pop() & MASK
                level = min(max(f32(f32(self.pop()) * F_HUNDREDTH), 0.0), 1.0)
                ms = self.pop() & MASK
                if c < 5:
                    self.trace.append([FADE, c, ms, f32_bits(level)])
            elif op == 42:
                self.pop(), self.pop()
            elif op == 43:
                self.range = f32(f32(self.pop()) * 12.0)
            elif op == 44:
                key = self.pop() & MASK
                self.ctx_vars[key] = self.pop()
            elif op == 45:
                self.push(self.ctx_vars.get(self.pop() & MASK, 0))
            elif op == 46:
                key, value = self.pop() & MASK, self.pop() & MASK
                self.trace.append([VAR_SET, key, value])
                self.vars[key] = value
            elif op == 47:
                self.push(self.vars.get(self.pop() & MASK, 0))
            self.trace.append([STEP, pc, self.depth, self.stack[self.depth - 1 if self.depth else 0] & MASK])
            self.pc = nxt
            if step == BUDGET - 1:
                self.pc = ENDED
        return 100 if self.holds() else 0


def digest(trace):
    h = 0x811C9DC5
    for record in trace:
        for w in record:
            h = ((h ^ w) * 0x01000193) & MASK
    return h
