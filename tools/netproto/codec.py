"""Message codec of the authentication and game connections.

A format is written as a token string, e.g. "u32, str(64), blob2(20), u8[<=64], {u8, u8}[<=11]"
("≤" and "<=" are the same). Values of a message are a list, one item per token:
  u8 u16 u32 agent raw32.5   int
  float float.2              a 32-bit float (element-size bits 0 and 2 of its descriptor)
  pair point                 (x, y) 32-bit floats (element-size bits 0 and 1)
  dword3                     (a, b, c) 32-bit ints
  blob(N) blob2(N)           bytes of length N
  str(N)                     str of fewer than N UTF-16 units
  u8[<=M] u16[<=M] u32[<=M]  list of ints, at most M
  {fields}[<=M]              list of value lists, at most M (always the last token)
On the wire: u16 code, then the fields little-endian, nothing padded. Clients set bit 15 of
every code they send; `Decoder` takes it off and reports it.
"""
import collections
import re
import struct

BATCH_FLAG = 0x8000
RECORD_LIMIT = 8192

Message = collections.namedtuple('Message', 'code values batch')


class ProtocolError(Exception):
    """Bytes that no registered format accepts (the peer drops the connection)."""


class FormatError(Exception):
    """A format or a message that breaks the table rules (a fault of the caller)."""


class Field:
    """kind: int, raw32, dword, dword2, dword3, blob, string, array or group."""

    def __init__(self, kind, size=0, type_code=0, shift=0, fields=()):
        self.kind, self.size, self.type_code, self.shift = kind, size, type_code, shift
        self.fields = list(fields)

    def descriptors(self):
        if self.kind == 'array':
            return [self.size << 8 | self.shift << 4 | 11, 6]
        if self.kind == 'group':
            return [self.size << 8 | 12] + [w for f in self.fields for w in f.descriptors()]
        return [self.size << 8 | self.shift << 4 | self.type_code]


_SIMPLE = {
    'u8': ('int', 1, 4, 0), 'u16': ('int', 2, 4, 0), 'u32': ('int', 4, 4, 0),
    'agent': ('raw32', 0, 0, 1), 'raw32.5': ('raw32', 0, 0, 5),
    'point': ('dword2', 0, 2, 1), 'dword3': ('dword3', 0, 3, 0),
    'float': ('dword', 0, 1, 0), 'float.2': ('dword', 0, 1, 2), 'pair': ('dword2', 0, 2, 0),
}
_SIZED = {'blob': ('blob', 5, 0), 'blob2': ('blob', 9, 0), 'str': ('string', 7, 1)}
_ELEMENT_SHIFT = {'u8': 0, 'u16': 1, 'u32': 2}


def _split_top(text):
    parts, depth, start = [], 0, 0
    for i, c in enumerate(text):
        depth += {'{': 1, '}': -1}.get(c, 0)
        if c == ',' and depth == 0:
            parts.append(text[start:i])
            start = i + 1
    parts.append(text[start:])
    return [p.strip() for p in parts if p.strip()]


def parse_fields(text):
    text = text.replace('≤', '<=').strip()
    if text in ('', '(none)'):
        return []
    fields = []
    for token in _split_top(text):
        if fields and fields[-1].kind == 'group':
            raise FormatError('a group must be the last field: %r' % text)
        m = re.fullmatch(r'\{(.*)\}\[<=(\d+)\]', token)
        if m:
            inner = parse_fields(m.group(1))
            if not inner:
                raise FormatError('empty group: %r' % token)
            fields.append(Field('group', int(m.group(2)), 12, fields=inner))
            continue
        m = re.fullmatch(r'(u8|u16|u32)\[<=(\d+)\]', token)
        if m:
            fields.append(Field('array', int(m.group(2)), 6, _ELEMENT_SHIFT[m.group(1)]))
            continue
        m = re.fullmatch(r'(blob2?|str)\((\d+)\)', token)
        if m:
            kind, type_code, shift = _SIZED[m.group(1)]
            fields.append(Field(kind, int(m.group(2)), type_code, shift))
            continue
        if token not in _SIMPLE:
            raise FormatError('unknown field token %r' % token)
        fields.append(Field(*_SIMPLE[token]))
    return fields


def _record_size(fields, limit):
    """Largest record of the fields, checked as the channel registration checks them."""
    size, group_start, group_n = 4, None, 0
    for f in fields:
        if f.kind in ('raw32', 'int', 'dword'):
            size += 4
        elif f.kind == 'dword2':
            size += 8
        elif f.kind == 'dword3':
            size += 12
        elif f.kind == 'blob':
            if not 1 <= f.size <= limit:
                raise FormatError('blob size %d' % f.size)
            size += f.size
        elif f.kind == 'string':
            if not (1 <= f.size <= limit // 2 and f.size % 2 == 0):
                raise FormatError('string size %d' % f.size)
            size += 2 * f.size
        elif f.kind == 'array':
            if not 1 <= f.size << f.shift <= limit:
                raise FormatError('array size %d' % f.size)
            size += 4 + (f.size << f.shift)
        elif f.kind == 'group':
            if not 1 <= f.size <= 128:
                raise FormatError('group size %d' % f.size)
            size += 4
            group_start, group_n = size, f.size
            size += _record_size(f.fields, limit) - 4
    if group_start is not None:
        element = size - group_start
        if element == 0:
            raise FormatError('empty group element')
        size += element * group_n
    return size


class Format:
    def __init__(self, code, text):
        self.code, self.text = code, text
        self.fields = parse_fields(text)

    def descriptors(self):
        """The format's words: the code, then one descriptor per field."""
        return [self.code] + [w for f in self.fields for w in f.descriptors()]

    def record_size(self, limit):
        size = _record_size(self.fields, limit)
        if size > RECORD_LIMIT:
            raise FormatError('record of %d bytes' % size)
        return size

    def encode(self, values, batch=False):
        out = bytearray(struct.pack('<H', self.code | (BATCH_FLAG if batch else 0)))
        _encode_fields(self.fields, list(values), out, self.code)
        return bytes(out)


def _encode_fields(fields, values, out, code):
    if len(values) != len(fields):
        raise FormatError('message %d: %d values for %d fields' % (code, len(values), len(fields)))
    for f, v in zip(fields, values):
        try:
            if f.kind == 'int':
                out += int(v).to_bytes(f.size, 'little')
            elif f.kind == 'raw32':
                out += struct.pack('<I', v)
            elif f.kind == 'dword':
                out += struct.pack('<f', v)
            elif f.kind == 'dword2':
                out += struct.pack('<ff', *v)
            elif f.kind == 'dword3':
                out += struct.pack('<3I', *v)
            elif f.kind == 'blob':
                if len(v) != f.size:
                    raise FormatError('blob of %d bytes for %d' % (len(v), f.size))
                out += bytes(v)
            elif f.kind == 'string':
                units = v.encode('utf-16-le', 'surrogatepass')
                if len(units) // 2 >= f.size:
                    raise FormatError('string of %d units for str(%d)' % (len(units) // 2, f.size))
                out += struct.pack('<H', len(units) // 2) + units
            elif f.kind == 'array':
                if len(v) > f.size:
                    raise FormatError('%d elements for %d' % (len(v), f.size))
                out += struct.pack('<H', len(v))
                for item in v:
                    out += int(item).to_bytes(1 << f.shift, 'little')
            elif f.kind == 'group':
                if len(v) > f.size:
                    raise FormatError('%d group elements for %d' % (len(v), f.size))
                out.append(len(v))
                for element in v:
                    _encode_fields(f.fields, list(element), out, code)
        except (OverflowError, struct.error, TypeError) as e:
            raise FormatError('message %d: bad value %r: %s' % (code, v, e)) from None


class _NeedMore(Exception):
    pass


class _Reader:
    def __init__(self, data, pos):
        self.data, self.pos = data, pos

    def take(self, n):
        if self.pos + n > len(self.data):
            raise _NeedMore()
        chunk = self.data[self.pos:self.pos + n]
        self.pos += n
        return bytes(chunk)

    def uint(self, n):
        return int.from_bytes(self.take(n), 'little')


def _decode_fields(fields, r, code):
    values = []
    for f in fields:
        if f.kind == 'int':
            values.append(r.uint(f.size))
        elif f.kind == 'raw32':
            values.append(r.uint(4))
        elif f.kind == 'dword':
            values.append(struct.unpack('<f', r.take(4))[0])
        elif f.kind == 'dword2':
            values.append(struct.unpack('<ff', r.take(8)))
        elif f.kind == 'dword3':
            values.append(struct.unpack('<3I', r.take(12)))
        elif f.kind == 'blob':
            values.append(r.take(f.size))
        elif f.kind == 'string':
            n = r.uint(2)
            if n >= f.size:
                raise ProtocolError('message %d: string of %d units for str(%d)' % (code, n, f.size))
            values.append(r.take(2 * n).decode('utf-16-le', 'surrogatepass'))
        elif f.kind == 'array':
            n = r.uint(2)
            if n > f.size:
                raise ProtocolError('message %d: count %d above %d' % (code, n, f.size))
            width = 1 << f.shift
            raw = r.take(n * width)
            values.append([int.from_bytes(raw[i:i + width], 'little') for i in range(0, len(raw), width)])
        elif f.kind == 'group':
            n = r.uint(1)
            if n > f.size:
                raise ProtocolError('message %d: group count %d above %d' % (code, n, f.size))
            values.append([_decode_fields(f.fields, r, code) for _ in range(n)])
    return values


class Table:
    """The formats of one direction of a channel, by code."""

    def __init__(self, *groups):
        self.formats = {}
        for group in groups:
            self.add(group)

    def add(self, group):
        """Adds {code: token string}; a code already present is a fault."""
        for code, text in group.items():
            if code in self.formats:
                raise FormatError('code %d registered twice' % code)
            self.formats[code] = Format(code, text)

    def __getitem__(self, code):
        return self.formats[code]

    def __contains__(self, code):
        return code in self.formats

    def encode(self, code, values, batch=False):
        if code not in self.formats:
            raise FormatError('unknown code %d' % code)
        return self.formats[code].encode(values, batch)


class Decoder:
    """Resumable decoder: feed bytes in any pieces, get the complete messages.

    With `batch_flag` (a server reading a client) bit 15 of a code is taken off and reported;
    without it codes are looked up as they stand. After bytes that no format accepts, `error`
    holds the reason and every later feed returns nothing.
    """

    def __init__(self, table, batch_flag=True):
        self.table, self.batch_flag = table, batch_flag
        self.buffer, self.error = bytearray(), None

    def feed(self, data):
        if self.error:
            return []
        self.buffer += data
        messages, pos = [], 0
        try:
            while len(self.buffer) - pos >= 2:
                r = _Reader(self.buffer, pos)
                raw = r.uint(2)
                code = raw & ~BATCH_FLAG if self.batch_flag else raw
                if code not in self.table:
                    raise ProtocolError('unknown code %d' % raw)
                try:
                    values = _decode_fields(self.table[code].fields, r, code)
                except _NeedMore:
                    break
                messages.append(Message(code, values, raw != code))
                pos = r.pos
        except ProtocolError as e:
            self.error = str(e)
        del self.buffer[:pos]
        return messages


def _convert(fields, values, blob, sequence):
    out = []
    for f, v in zip(fields, values):
        if f.kind == 'blob':
            out.append(blob(v))
        elif f.kind in ('dword2', 'dword3'):
            out.append(sequence(v))
        elif f.kind == 'group':
            out.append([_convert(f.fields, element, blob, sequence) for element in v])
        else:
            out.append(v)
    return out


def to_json(fields, values):
    """Values with blobs as hex text and tuples as lists (for logs and script files)."""
    return _convert(fields, values, bytes.hex, list)


def from_json(fields, values):
    """The inverse of to_json: hex text for blobs."""
    return _convert(fields, values, lambda v: bytes.fromhex(v) if isinstance(v, str) else bytes(v), tuple)
