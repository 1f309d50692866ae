#!/usr/bin/env python3
"""Makes the key material the loopback servers and the client share.

Writes tools/netproto/keys.json (every value, private ones included: test tree only) and
src/Net/Msg/MsgKeyParams.h (what the client holds: the key-agreement block p, g, Y and the
store's RSA public modulus). Run once; the output is checked in:
    python3 tools/netproto/gen_keys.py
"""
import json
import os
import re
import secrets
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def openssl_int(text, label):
    m = re.search(label + r':\s*\n((?:\s+[0-9a-f:]+\n)+)', text)
    return int(m.group(1).replace(':', '').replace(' ', '').replace('\n', ''), 16)


def is_probable_prime(n, rounds=40):
    if n < 4:
        return n in (2, 3)
    d, s = n - 1, 0
    while d % 2 == 0:
        d, s = d // 2, s + 1
    for _ in range(rounds):
        x = pow(secrets.randbelow(n - 3) + 2, d, n)
        if x in (1, n - 1):
            continue
        for _ in range(s - 1):
            x = pow(x, 2, n)
            if x == n - 1:
                break
        else:
            return False
    return True


def c_bytes(data, indent='    '):
    lines = []
    for i in range(0, len(data), 12):
        lines.append(indent + ', '.join('0x%02x' % b for b in data[i:i + 12]) + ',')
    return '\n'.join(lines)


def main():
    pem = subprocess.run(['openssl', 'dhparam', '-2', '512'], capture_output=True, check=True).stdout
    text = subprocess.run(['openssl', 'dhparam', '-noout', '-text'], input=pem,
                          capture_output=True, check=True).stdout.decode()
    p = openssl_int(text, 'P')
    g = 2
    assert p.bit_length() == 512 and is_probable_prime(p) and is_probable_prime((p - 1) // 2)
    y = secrets.randbits(511) | (1 << 510)
    Y = pow(g, y, p)

    rsa_pem = subprocess.run(['openssl', 'genrsa', '2048'], capture_output=True, check=True).stdout
    rsa_text = subprocess.run(['openssl', 'rsa', '-noout', '-text'], input=rsa_pem,
                              capture_output=True, check=True).stdout.decode()
    n = openssl_int(rsa_text, 'modulus')
    d = openssl_int(rsa_text, 'privateExponent')
    rp = openssl_int(rsa_text, 'prime1')
    rq = openssl_int(rsa_text, 'prime2')
    e = 65537
    assert n == rp * rq and n.bit_length() == 2048 and pow(pow(12345, e, n), d, n) == 12345

    keys = {'dh': {'version': 1, 'g': g, 'p': str(p), 'y': str(y), 'Y': str(Y)},
            'rsa': {'n': str(n), 'e': e, 'd': str(d), 'p': str(rp), 'q': str(rq)}}
    with open(os.path.join(HERE, 'keys.json'), 'w') as f:
        json.dump(keys, f, indent=1)
        f.write('\n')

    block = (1).to_bytes(4, 'little') + g.to_bytes(4, 'little') + p.to_bytes(64, 'little') + \
        Y.to_bytes(64, 'little')
    assert len(block) == 136
    header = '''// Key material the servers fixed: the key-agreement block (version 1, generator,
// 512-bit prime and the server's public value, little-endian) and the store's RSA
// public modulus (big-endian, exponent 65537). Made by tools/netproto/gen_keys.py.
#pragma once
#include <cstdint>

inline constexpr uint8_t MSG_KEY_PARAMS[136] = {
%s
};

inline constexpr uint8_t MSG_STORE_RSA_MODULUS[256] = {
%s
};
''' % (c_bytes(block), c_bytes(n.to_bytes(256, 'big')))
    with open(os.path.join(ROOT, 'src', 'Net', 'Msg', 'MsgKeyParams.h'), 'w') as f:
        f.write(header)


if __name__ == '__main__':
    main()
