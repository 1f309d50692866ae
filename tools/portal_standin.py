#!/usr/bin/env python3
"""What the login portal's stand-in library (tests/Net/Game/Auth/PortalStandIn) derives from an
e-mail: the 16-byte user identifier and the 16-byte game token, so that the loopback
authentication server's account data can hold the values that message 56 must carry.

Usage: portal_standin.py EMAIL    prints the user identifier and the token in hex
"""
import sys

USER_ID_BASES = (0xcbf29ce484222325, 0x84222325cbf29ce4)
TOKEN_BASES = (0x6c62272e07bb0142, 0x07bb01426c62272e)


def _fnv(email, basis):
    """FNV-1a (64 bits) over the UTF-16LE units of the e-mail with ASCII letters lower-cased."""
    h = basis
    lowered = "".join(chr(ord(c) + 32) if "A" <= c <= "Z" else c for c in email)
    for byte in lowered.encode("utf-16-le"):
        h ^= byte
        h = (h * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h


def _derive(email, bases):
    return b"".join(_fnv(email, basis).to_bytes(8, "little") for basis in bases)


def user_id(email):
    return _derive(email, USER_ID_BASES)


def token(email):
    return _derive(email, TOKEN_BASES)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    print(user_id(sys.argv[1]).hex(), token(sys.argv[1]).hex())
