"""Crypto of the authentication and game connections, server and client side.

Key packets, the Diffie-Hellman agreement over the group in keys.json, the key-mixing step
that turns a 20-byte connection key into the RC4 key, RC4, and the password and challenge
digests. Digests are SHA-1 with each chaining word stored little-endian. The store's RSA-OAEP
block (SHA-1, MGF1 with SHA-1, empty label) is decrypted with the test key's private half.
"""
import hashlib
import json
import os
import struct
import sys

_TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
if _TOOLS not in sys.path:
    sys.path.insert(0, _TOOLS)

from crypt_vectors import MASK32, from_seed, program_sha1, rol  # noqa: E402

KEYS_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'keys.json')

KEY_CLIENT = 0   # client public value
KEY_SERVER = 1   # connection key XOR the shared value; length byte 22
KEY_REFUSE = 2   # u32 refusal code
SERVER_KEY_LENGTH = 22
KEY_SIZE = 20


class KeyPacketError(Exception):
    pass


def load_keys(path=KEYS_PATH):
    """The DH group and the server's private value: {'p', 'g', 'y', 'Y'} as integers."""
    with open(path) as f:
        dh = json.load(f)['dh']
    return {name: int(dh[name]) for name in ('p', 'g', 'y', 'Y')}


def key_params_block(keys):
    """The 136-byte block the client compiles in."""
    return struct.pack('<II', 1, keys['g']) + keys['p'].to_bytes(64, 'little') + \
        keys['Y'].to_bytes(64, 'little')


def number_bytes(value):
    """Little-endian bytes of a number, word by word without leading zero words."""
    words = (value.bit_length() + 31) // 32
    return value.to_bytes(4 * words, 'little')


def shared_key(shared):
    """The first 20 bytes of the shared value (zero-padded when it is shorter)."""
    return number_bytes(shared)[:KEY_SIZE].ljust(KEY_SIZE, b'\0')


def server_shared(keys, client_value):
    """Server side of the agreement: client value ^ y mod p, as the 20-byte key form."""
    return shared_key(pow(client_value, keys['y'], keys['p']))


def client_exponent(seed):
    """The client's private exponent made from its 20 seed bytes."""
    value = int.from_bytes(seed, 'little')
    words = [(value >> (32 * k)) & MASK32 for k in range((value.bit_length() + 31) // 32)]
    return from_seed(512, words)[0]


def client_agreement(keys, seed):
    """Client side: (20-byte shared key, client public value) for a 20-byte seed."""
    x = client_exponent(seed)
    return shared_key(pow(keys['Y'], x, keys['p'])), pow(keys['g'], x, keys['p'])


def xor_bytes(a, b):
    return bytes(x ^ y for x, y in zip(a, b))


def key_packet(kind, value):
    if len(value) + 2 > 255:
        raise ValueError('key packet too long')
    return bytes([kind, len(value) + 2]) + value


def client_key_packet(client_value):
    return key_packet(KEY_CLIENT, number_bytes(client_value))


def server_key_packet(conn_key, shared, length=SERVER_KEY_LENGTH):
    """The type 1 packet; another length byte (with as many value bytes) makes a faulty one."""
    value = xor_bytes(conn_key, shared).ljust(length - 2, b'\0')[:length - 2]
    return bytes([KEY_SERVER, length]) + value


def refusal_packet(code, length=6):
    return bytes([KEY_REFUSE, length]) + struct.pack('<I', code).ljust(length - 2, b'\0')


def split_key_packet(data):
    """(type, value, rest) of the first key packet in data; KeyPacketError when malformed."""
    if len(data) < 2 or data[1] < 2 or data[1] > len(data):
        raise KeyPacketError('short or split key packet')
    kind, length = data[0], data[1]
    if kind > KEY_REFUSE:
        raise KeyPacketError('key packet type %d' % kind)
    return kind, data[2:length], data[length:]


_SHA1_H = (0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0)
_K1, _K2 = 0x5A827999, 0x6ED9EBA1


def _ch(x, y, z):
    return (x & y) | (~x & MASK32 & z)


def _par(x, y, z):
    return x ^ y ^ z


def mix_key(key):
    """The key-mixing step: pad to 20 bytes, five SHA-1-style steps, add back."""
    if len(key) > KEY_SIZE:
        raise ValueError('key longer than 20 bytes')
    w = list(struct.unpack('<5I', bytes(key).ljust(KEY_SIZE, b'\0')))
    v = dict(zip('abcde', _SHA1_H))

    def step(order, f, k, word):
        p, q, r, s, t = order
        v[t] = (v[t] + rol(v[p], 5) + f(v[q], v[r], v[s]) + k + word) & MASK32
        v[q] = rol(v[q], 30)

    step('abcde', _ch, _K1, w[0])
    step('eabcd', _ch, _K1, w[1])
    step('deabc', _ch, _K1, w[2])
    step('abcde', _par, _K2, w[3])
    step('eabcd', _par, _K2, w[4])
    return struct.pack('<5I', *((w[i] + v[n]) & MASK32 for i, n in enumerate('abcde')))


class Rc4:
    """RC4 over a key of any length (the plain key schedule)."""

    def __init__(self, key):
        s = list(range(256))
        j = 0
        for k in range(256):
            j = (j + s[k] + key[k % len(key)]) & 255
            s[k], s[j] = s[j], s[k]
        self.s, self.i, self.j = s, 0, 0

    def copy(self):
        other = Rc4.__new__(Rc4)
        other.s, other.i, other.j = list(self.s), self.i, self.j
        return other

    def crypt(self, data):
        s, i, j = self.s, self.i, self.j
        out = bytearray(len(data))
        for n, byte in enumerate(data):
            i = (i + 1) & 255
            j = (j + s[i]) & 255
            s[i], s[j] = s[j], s[i]
            out[n] = byte ^ s[(s[i] + s[j]) & 255]
        self.i, self.j = i, j
        return bytes(out)


def connection_ciphers(conn_key):
    """(receive, send) RC4 states of a connection; both start from the same state."""
    first = Rc4(mix_key(conn_key))
    return first, first.copy()


def password_digest(email, password):
    """SHA-1 over the password's UTF-16LE units, then the e-mail with ASCII letters lower-cased."""
    lowered = ''.join(c.lower() if 'A' <= c <= 'Z' else c for c in email[:63])
    return program_sha1(password[:100].encode('utf-16-le') + lowered.encode('utf-16-le'))


def challenge_digest(random_word, challenge, digest):
    return program_sha1(struct.pack('<II', random_word, challenge) + digest)


def load_rsa(path=KEYS_PATH):
    """The store key: {'n', 'e', 'd'} as integers."""
    with open(path) as f:
        rsa = json.load(f)['rsa']
    return {name: int(rsa[name]) for name in ('n', 'e', 'd')}


def _mgf1(seed, length):
    out = b''
    for counter in range((length + 19) // 20):
        out += hashlib.sha1(seed + counter.to_bytes(4, 'big')).digest()
    return out[:length]


def oaep_decrypt(block, rsa=None):
    """The message of a 256-byte big-endian RSAES-OAEP block; None when it does not decode."""
    rsa = rsa or load_rsa()
    k = (rsa['n'].bit_length() + 7) // 8
    if len(block) != k:
        return None
    em = pow(int.from_bytes(block, 'big'), rsa['d'], rsa['n']).to_bytes(k, 'big')
    masked_seed, masked_db = em[1:21], em[21:]
    seed = xor_bytes(masked_seed, _mgf1(masked_db, 20))
    db = xor_bytes(masked_db, _mgf1(seed, k - 21))
    if em[0] != 0 or db[:20] != hashlib.sha1(b'').digest():
        return None
    rest = db[20:].lstrip(b'\0')
    return rest[1:] if rest[:1] == b'\x01' else None
