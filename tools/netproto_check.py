#!/usr/bin/env python3
"""Self-checks of the protocol package and the loopback servers.

  netproto_check.py crypto    RC4 against python3-cryptography's ARC4 and a published vector,
                              the key mixing against values from a separate C transcription,
                              the key agreement against pow, key packets, digests
                              (needs /usr/bin/python3 for python3-cryptography)
  netproto_check.py codec     every auth and base-game format through the codec
  netproto_check.py servers   both servers as processes, driven by scripts and a client
"""
import hashlib
import os
import re
import struct
import sys
import warnings

from check_util import check, summary
from netproto import auth_tables, codec, crypto, game_tables

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def arc4_stream(key, data):
    with warnings.catch_warnings():
        warnings.simplefilter('ignore')
        from cryptography.hazmat.primitives.ciphers import Cipher, algorithms
        return Cipher(algorithms.ARC4(key), mode=None).encryptor().update(data)


def check_rc4():
    data = bytes((i * 7 + 3) & 255 for i in range(3000))
    for key in (b'\x01' * 5, bytes(range(16)), bytes(range(100, 120)), b'\xff' * 32,
                crypto.mix_key(b'connection key bytes')):
        ours = crypto.Rc4(key)
        # In uneven pieces: the indexes carry from one call to the next.
        pieces = b''.join(ours.crypt(data[a:b]) for a, b in ((0, 1), (1, 700), (700, 701), (701, 3000)))
        check(pieces == arc4_stream(key, data), 'RC4 with a %d-byte key differs from ARC4' % len(key))
    # RFC 6229, 40-bit key 0102030405, key stream at offset 0.
    check(crypto.Rc4(bytes([1, 2, 3, 4, 5])).crypt(bytes(8)).hex() == 'b2396305f03dc027',
          'RC4 misses the published key stream')
    recv, send = crypto.connection_ciphers(bytes(20))
    check(recv.crypt(data) == send.crypt(data), 'both directions start from the same state')


# Computed by a separate C transcription of the mixing steps (not part of the tree).
MIX_CASES = [
    ('', '30527416b8dafc9e62318d1553ad7a24d8e12dc4'),
    ('61', '91527416b8dafc9e84b58e151d5a8c24b75a2e04'),
    ('ff' * 20, '2f527416b7dafc9e402d8d15a7687824d2ce2d84'),
    (bytes((i * 37 + 11) & 255 for i in range(19)).hex(), '3b82c990579fe6adb39fa08c1baed01c0a67408d'),
    (bytes((i * 37 + 11) & 255 for i in range(20)).hex(), '3b82c990579fe6adb39fa08c1baed0e60a674057'),
]


def check_mixing():
    for key, expected in MIX_CASES:
        check(crypto.mix_key(bytes.fromhex(key)).hex() == expected, 'key mixing of %r' % key)
    short = bytes(range(1, 8))
    check(crypto.Rc4(crypto.mix_key(short)).crypt(bytes(64)) ==
          crypto.Rc4(crypto.mix_key(short + bytes(13))).crypt(bytes(64)),
          'a short key gives the state of the zero-padded key')
    try:
        crypto.mix_key(bytes(21))
        check(False, 'a 21-byte key is refused')
    except ValueError:
        pass


def header_params():
    """The 136-byte block the client compiles in, read from its header."""
    with open(os.path.join(ROOT, 'src', 'Net', 'Msg', 'MsgKeyParams.h')) as f:
        text = f.read()
    body = re.search(r'MSG_KEY_PARAMS\[136\] = \{(.*?)\};', text, re.S).group(1)
    return bytes(int(v, 16) for v in re.findall(r'0x([0-9a-f]{2})', body))


def check_agreement():
    keys = crypto.load_keys()
    p, g = keys['p'], keys['g']
    check(crypto.key_params_block(keys) == header_params(), 'the client header holds keys.json\'s block')
    check(pow(g, keys['y'], p) == keys['Y'], 'Y = g^y mod p')
    for seed in (bytes(range(1, 21)), bytes(20), b'\xff' * 20, bytes(16) + b'\x07\0\0\0'):
        shared, client_value = crypto.client_agreement(keys, seed)
        x = crypto.client_exponent(seed)
        check(0 < x < 1 << 512, 'private exponent of 512 bits at most')
        check(client_value == pow(g, x, p), 'client value g^x mod p')
        expected = pow(g, x * keys['y'], p).to_bytes(64, 'little')[:20]
        check(shared == expected, 'client side shared key is g^(xy) mod p')
        check(crypto.server_shared(keys, client_value) == expected, 'server side agrees')
        packet = crypto.client_key_packet(client_value)
        check(packet[0] == 0 and packet[1] == len(packet) <= 66, 'client key packet form')
    # A shared value shorter than 20 bytes is padded with zeros.
    check(crypto.shared_key(0x0102) == b'\x02\x01' + bytes(18), 'short shared value padded')


def check_key_packets():
    key, shared = bytes(range(20)), bytes(range(100, 120))
    packet = crypto.server_key_packet(key, shared)
    check(packet[:2] == b'\x01\x16' and crypto.xor_bytes(packet[2:], shared) == key, 'server key packet')
    for length in (21, 23):
        p = crypto.server_key_packet(key, shared, length)
        check(p[1] == length and len(p) == length, 'faulty key packet of length %d' % length)
    check(crypto.refusal_packet(0x01020304) == bytes.fromhex('020604030201'), 'refusal packet')
    rest = b'\x99\x98'
    check(crypto.split_key_packet(packet + rest) == (1, packet[2:], rest), 'bytes after a packet are kept')
    for bad in (b'', b'\x01', packet[:21], b'\x03\x06' + bytes(4), b'\x01\x01'):
        try:
            crypto.split_key_packet(bad)
            check(False, 'key packet %r refused' % bad.hex())
        except crypto.KeyPacketError:
            pass


def sha1_words_le(data):
    d = hashlib.sha1(data).digest()
    return b''.join(d[i:i + 4][::-1] for i in range(0, 20, 4))


def check_digests():
    d = crypto.password_digest
    check(d('Player@Example.INVALID', 'Secret1') == d('player@example.invalid', 'Secret1'),
          'e-mail case does not matter')
    check(d('a@b', 'Secret1') != d('a@b', 'secret1'), 'password case matters')
    check(d('\u00c9@b', 'x') != d('\u00e9@b', 'x'), 'only ASCII letters are lowered')
    check(d('a@b', 'p' * 100 + 'q') == d('a@b', 'p' * 100), 'passwords cut at 100 characters')
    check(d('e' * 63 + 'f', 'x') == d('e' * 63, 'x'), 'e-mails cut at 63 characters')
    check(d('Ab@c', 'pw') == sha1_words_le('pwab@c'.encode('utf-16-le')), 'password digest bytes')
    check(crypto.challenge_digest(1, 2, bytes(range(20))) ==
          sha1_words_le(bytes.fromhex('0100000002000000') + bytes(range(20))), 'challenge digest bytes')


def run_crypto():
    check_rc4()
    check_mixing()
    check_agreement()
    check_key_packets()
    check_digests()
    return summary('netproto crypto')


# Codec.

def sample(field, full, rng_seed):
    """A value of the field: the largest it may hold (full) or the smallest."""
    if field.kind == 'int':
        return (1 << 8 * field.size) - 1 if full else 0
    if field.kind == 'raw32':
        return 0xFFFFFFFF if full else 0
    if field.kind == 'dword2':
        return (1.5, -2.25) if full else (0.0, 0.0)
    if field.kind == 'dword3':
        return (1, 0xFFFFFFFF, 7) if full else (0, 0, 0)
    if field.kind == 'blob':
        return bytes((rng_seed + i) & 255 for i in range(field.size))
    if field.kind == 'string':
        if not full:
            return ''
        # N - 1 units: a pair of surrogates counts as two.
        body = '\U0001F600' + 'x\u00e9' * field.size
        return body[:field.size - 2]
    if field.kind == 'array':
        top = (1 << (8 << field.shift)) - 1
        return [top - i % 3 for i in range(field.size)] if full else []
    if field.kind == 'group':
        return [[sample(f, True, rng_seed + k) for f in field.fields] for k in range(field.size)] if full else []


def wire_size(fields, values):
    """Bytes on the wire, summed from the field rules alone."""
    size = 0
    for f, v in zip(fields, values):
        size += {'int': f.size, 'raw32': 4, 'dword2': 8, 'dword3': 12, 'blob': f.size}.get(f.kind, 0)
        if f.kind == 'string':
            size += 2 + len(v.encode('utf-16-le', 'surrogatepass'))
        elif f.kind == 'array':
            size += 2 + (len(v) << f.shift)
        elif f.kind == 'group':
            size += 1 + sum(wire_size(f.fields, e) for e in v)
    return size


def check_round_trips():
    tables = [('auth client', auth_tables.CLIENT, True), ('auth server', auth_tables.SERVER, False),
              ('game client', game_tables.CLIENT, True), ('game server', game_tables.SERVER, False)]
    for name, group, batch in tables:
        table = codec.Table(group)
        for code, fmt in sorted(table.formats.items()):
            for full in (True, False):
                values = [sample(f, full, code) for f in fmt.fields]
                data = table.encode(code, values, batch)
                check(len(data) == 2 + wire_size(fmt.fields, values),
                      '%s %d: %d bytes on the wire' % (name, code, len(data)))
                check(data[:2] == struct.pack('<H', code | (0x8000 if batch else 0)), '%s %d code' % (name, code))
                decoded = codec.Decoder(table, batch).feed(data)
                check(decoded == [codec.Message(code, values, batch)], '%s %d round trip' % (name, code))
                one_by_one = codec.Decoder(table, batch)
                pieces = [m for i in range(len(data)) for m in one_by_one.feed(data[i:i + 1])]
                check(pieces == decoded, '%s %d fed byte by byte' % (name, code))
                check(codec.from_json(fmt.fields, codec.to_json(fmt.fields, values)) == values,
                      '%s %d through JSON' % (name, code))


def codes(first, last, without):
    return set(range(first, last + 1)) - set(without)


def check_tables():
    check(set(auth_tables.CLIENT) == codes(0, 56, (19, 21, 28, 30, 36, 47)), 'auth outgoing codes')
    check(set(auth_tables.SERVER) == codes(0, 38, (6, 14, 15, 21, 24, 25, 37)), 'auth incoming codes')
    check(set(game_tables.CLIENT) == {9, 11} and set(game_tables.SERVER) == codes(10, 14, ()),
          'base-game codes')
    limits = [(auth_tables.CLIENT, 512), (auth_tables.SERVER, 4096), (game_tables.CLIENT, 512),
              (game_tables.SERVER, 4096)]
    sizes = {}
    for group, limit in limits:
        for code, fmt in codec.Table(group).formats.items():
            sizes[(id(group), code)] = fmt.record_size(limit)   # raises on a rule broken
    a_in, a_out = codec.Table(auth_tables.SERVER), codec.Table(auth_tables.CLIENT)
    check((a_in[4].record_size(4096), a_in[23].record_size(4096), a_out[54].record_size(512)) ==
          (4104, 4104, 2144), 'largest records')
    check(a_in[26].record_size(4096) == 12 + 8 * 12, 'a group is counted with one element more')
    check(max(sizes.values()) == 4104, 'no record above auth incoming 4 and 23')
    descriptor_cases = [
        ('u8, u16, u32', [0x104, 0x204, 0x404]), ('agent, raw32.5, point, dword3', [0x10, 0x50, 0x12, 0x03]),
        ('blob(16), blob2(20), str(20)', [0x1005, 0x1409, 0x1417]),
        ('u8[<=64], u16[≤3], u32[<=128]', [0x400B, 6, 0x31B, 6, 0x802B, 6]),
        ('u32, {u8, u8}[<=11]', [0x404, 0xB0C, 0x104, 0x104]), ('(none)', []),
    ]
    for text, words in descriptor_cases:
        check(codec.Format(7, text).descriptors() == [7] + words, 'descriptors of %r' % text)
    try:
        codec.Table(auth_tables.CLIENT, {1: 'u32'})
        check(False, 'a code registered twice is refused')
    except codec.FormatError:
        pass


def expect_error(table, data, text):
    decoder = codec.Decoder(table, batch_flag=False)
    got = decoder.feed(data)
    check(decoder.error is not None and not got, text)
    check(decoder.feed(table.encode(0, [1])) == [], text + ': the decoder stays failed')


def check_limits():
    server = codec.Table(auth_tables.SERVER)
    client = codec.Table(auth_tables.CLIENT)
    check(len(client.encode(46, [], True)) == 2 and client.encode(1, ['', ''], True)[:2] == b'\x01\x80',
          'a message without fields is its code; clients set bit 15')
    check(server.encode(26, [5, []]) == bytes.fromhex('1a00' '05000000' '00'), 'group of 0 ends the message')
    check(client.encode(7, [1, 'n' * 19], True)[6:8] == b'\x13\x00', 'str(20) takes 19 characters')
    for code, values in ((7, [1, 'n' * 20]), (9, [1, '', [0] * 65]), (38, [256])):
        try:
            client.encode(code, values, True)
            check(False, 'message %d with %r refused' % (code, values))
        except codec.FormatError:
            pass
    expect_error(server, b'\x63\x00', 'unknown code')
    expect_error(server, b'\x00\x80' + bytes(4), 'a code with bit 15 is looked up as it stands')
    expect_error(server, b'\x0c\x00' + bytes(4) + b'\x14\x00', 'string of N units')
    expect_error(server, b'\x17\x00\x01\x10', 'count one above the maximum')
    expect_error(server, b'\x1a\x00' + bytes(4) + b'\x0c', 'group count one above the maximum')
    partial = codec.Decoder(server, batch_flag=False)
    check(partial.feed(server.encode(3, [1, 2])[:5]) == [] and partial.error is None,
          'a partial message waits for more bytes')


def run_codec():
    check_tables()
    check_round_trips()
    check_limits()
    return summary('netproto codec')


def main():
    what = sys.argv[1] if len(sys.argv) > 1 else ''
    if what == 'crypto':
        return run_crypto()
    if what == 'codec':
        return run_codec()
    if what == 'servers':
        import netproto_server_check
        return netproto_server_check.run()
    sys.exit(__doc__)


if __name__ == '__main__':
    sys.exit(main())
