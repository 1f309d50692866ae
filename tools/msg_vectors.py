#!/usr/bin/env python3
"""Cases for the message layer's key agreement, key mixing and login digests, computed by the
loopback servers' protocol package (tools/netproto/crypto.py) with the real key material.

Line formats (byte strings are hex):
  agree SEED SHARED20 CLIENT      the client's 20-byte shared key and public value (little-endian,
                                  trimmed to whole words) for a seed, and the server agrees
  mix KEY STREAM                  the first 64 key-stream bytes of RC4 over the mixed key
  password EMAIL PASSWORD DIGEST  strings as UTF-16LE hex ("-" for empty)
  challenge RANDOM CHALLENGE DIGEST OUT   words as decimal
"""
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import case_file  # noqa: E402
from netproto import crypto  # noqa: E402

SEED = 0x4D5347

EMAILS = ['user@example.com', 'User@Example.COM', 'USER@EXAMPLE.COM', 'Zo\u00eb@Caf\u00e9.example',
          'zo\u00eb@caf\u00e9.example', 'a' * 70 + '@x.example', 'x@y', '']
PASSWORDS = ['Secret-12', 'secret-12', 'p\u00e4ss w\u00f6rd', 'p' * 120, '1234567', '']


def utf16_hex(text):
    return text.encode('utf-16-le').hex() or '-'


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
    with open(path, 'w') as f:
        f.write('\n'.join(lines) + '\n')
    return len(lines)


if __name__ == '__main__':
    sys.exit(case_file.main(__doc__.splitlines()[0], write_cases, 'OV_MSG_VECTORS', 'MsgVectors', SEED))
