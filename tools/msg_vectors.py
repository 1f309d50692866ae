#!/usr/bin/env python3
"""Cases for the message layer's key agreement, key mixing and login digests, computed by the
loopback servers' protocol package (tools/netproto/crypto.py) with the real key material.

Line formats (byte strings are hex):
  agree SEED SHARED20 CLIENT      the client's 20-byte shared key and public value (little-endian,
                                  trimmed to whole words) for a seed, and the server agrees
  mix KEY STREAM                  the first 64 key-stream bytes of RC4 over the mixed key
  password EMAIL PASSWORD DIGEST  strings as UTF-16LE hex ("-" for empty)
  challenge RANDOM CHALLENGE DIGEST OUT   words as decimal
  fmt CHANNEL DIR CODE WORDS SIZE  a format of the auth (3) or base-game (0) tables: DIR out (the
                                  client's) or in, its words (comma-separated hex) and largest record
  out CHANNEL CODE RECORD WIRE    a client message: its record after the code word (every slot at
                                  full size) and the codec's bytes, code with bit 15
  in CHANNEL CODE WIRE RECORD MASK   a server message: the codec's bytes, the record the client
                                  decodes and which of its bytes are defined (ff) or not (00)
The records are laid out here from the layout rules, independently of the C++ code.
"""
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import struct  # noqa: E402

import case_file  # noqa: E402
from netproto import auth_tables, codec, crypto, game_tables  # noqa: E402

SEED = 0x4D5347

EMAILS = ['user@example.com', 'User@Example.COM', 'USER@EXAMPLE.COM', 'Zo\u00eb@Caf\u00e9.example',
          'zo\u00eb@caf\u00e9.example', 'a' * 70 + '@x.example', 'x@y', '']
PASSWORDS = ['Secret-12', 'secret-12', 'p\u00e4ss w\u00f6rd', 'p' * 120, '1234567', '']


def utf16_hex(text):
    return text.encode('utf-16-le').hex() or '-'


def random_text(rng, size):
    units = rng.randrange(size)
    text = ''
    while len(text.encode('utf-16-le')) // 2 < units:
        text += '\U0001F600' if rng.random() < 0.1 else chr(rng.randrange(1, 0xD800))
    while len(text.encode('utf-16-le', 'surrogatepass')) // 2 >= size:
        text = text[:-1]
    return text


def random_value(rng, field):
    if field.kind == 'int':
        return rng.getrandbits(8 * field.size)
    if field.kind == 'raw32':
        return rng.getrandbits(32)
    if field.kind == 'dword2':
        return (rng.choice((0.0, 1.5, -2.25, 1e9)), rng.choice((0.0, 3.0, -0.5)))
    if field.kind == 'dword3':
        return tuple(rng.getrandbits(32) for _ in range(3))
    if field.kind == 'blob':
        return rng.randbytes(field.size)
    if field.kind == 'string':
        return random_text(rng, field.size)
    if field.kind == 'array':
        count = rng.choice((0, field.size, rng.randrange(field.size + 1)))
        return [rng.getrandbits(8 << field.shift) for _ in range(count)]
    count = rng.choice((0, field.size, rng.randrange(field.size + 1)))
    return [[random_value(rng, f) for f in field.fields] for _ in range(count)]


def layout(fields, values):
    """(record, mask) after the code word: 4-byte words for numbers and counts, blobs and
    strings inline (strings terminated), array and group slots at their full size."""
    out, mask = bytearray(), bytearray()

    def put(data, defined=True):
        out.extend(data)
        mask.extend((b'\xff' if defined else b'\0') * len(data))

    for f, v in zip(fields, values):
        if f.kind in ('int', 'raw32'):
            put(struct.pack('<I', v))
        elif f.kind == 'dword2':
            put(struct.pack('<ff', *v))
        elif f.kind == 'dword3':
            put(struct.pack('<III', *v))
        elif f.kind == 'blob':
            put(v)
        elif f.kind == 'string':
            units = v.encode('utf-16-le', 'surrogatepass') + bytes(2)
            put(units)
            put(bytes(2 * f.size - len(units)), False)
        elif f.kind == 'array':
            data = b''.join(x.to_bytes(1 << f.shift, 'little') for x in v)
            put(struct.pack('<I', len(v)))
            put(data)
            put(bytes((f.size << f.shift) - len(data)), False)
        else:
            put(struct.pack('<I', len(v)))
            element = len(layout(f.fields, [random_value(random.Random(0), g) for g in f.fields])[0])
            for e in v:
                record, defined = layout(f.fields, e)
                out.extend(record)
                mask.extend(defined)
            put(bytes(element * (f.size - len(v))), False)
    return bytes(out), bytes(mask)


def table_cases(rng, lines):
    groups = [(3, auth_tables.CLIENT, auth_tables.SERVER), (0, game_tables.CLIENT, game_tables.SERVER)]
    for channel, client, server in groups:
        for direction, formats, limit in (('out', client, 512), ('in', server, 4096)):
            for code, text in sorted(formats.items()):
                fmt = codec.Format(code, text)
                words = ','.join('%x' % w for w in fmt.descriptors())
                lines.append('fmt %d %s %d %s %d' % (channel, direction, code, words, fmt.record_size(limit)))
                for _ in range(6):
                    values = [random_value(rng, f) for f in fmt.fields]
                    record, mask = layout(fmt.fields, values)
                    wire = fmt.encode(values, batch=direction == 'out')
                    if direction == 'out':
                        lines.append('out %d %d %s %s' % (channel, code, record.hex() or '-', wire.hex()))
                    else:
                        lines.append('in %d %d %s %s %s' % (channel, code, wire.hex(), record.hex() or '-',
                                                            mask.hex() or '-'))


def write_cases(path):
    rng = random.Random(SEED)
    keys = crypto.load_keys()
    lines = []
    seeds = [bytes(20), bytes([0xFF] * 20), bytes(range(20))] + [rng.randbytes(20) for _ in range(12)]
    for seed in seeds:
        shared, client = crypto.client_agreement(keys, seed)
        # The server's side of the agreement must meet the client's.
        assert crypto.server_shared(keys, client) == shared
        lines.append('agree %s %s %s' % (seed.hex(), shared.hex(), crypto.number_bytes(client).hex()))
    for length in list(range(0, 21)) + [20] * 5:
        key = rng.randbytes(length)
        stream = crypto.Rc4(crypto.mix_key(key)).crypt(bytes(64))
        lines.append('mix %s %s' % (key.hex() or '-', stream.hex()))
    for email in EMAILS:
        for password in PASSWORDS:
            lines.append('password %s %s %s' % (utf16_hex(email), utf16_hex(password),
                                                crypto.password_digest(email, password).hex()))
    for _ in range(10):
        digest = rng.randbytes(20)
        r, c = rng.getrandbits(32), rng.getrandbits(32)
        lines.append('challenge %d %d %s %s' % (r, c, digest.hex(), crypto.challenge_digest(r, c, digest).hex()))
    table_cases(rng, lines)
    with open(path, 'w') as f:
        f.write('\n'.join(lines) + '\n')
    return len(lines)


if __name__ == '__main__':
    sys.exit(case_file.main(__doc__.splitlines()[0], write_cases, 'OV_MSG_VECTORS', 'MsgVectors', SEED))
