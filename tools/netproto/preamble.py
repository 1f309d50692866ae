"""The unencrypted preambles a client sends first on a new connection."""
import struct

BUILD = 36879
AUTH_SIZE = 16
GAME_SIZE = 64
_HEAD = struct.Struct('<BBHII')   # 0, kind byte, 12, build, 1
_GAME = struct.Struct('<BBHIIIII16s16sII')


def auth_preamble(build=BUILD):
    return _HEAD.pack(0, 4, 12, build, 1) + struct.pack('<I', 4)


def game_preamble(values, account_id, character, build=BUILD):
    """values: the six values of the travel request (the third, the address, is not sent)."""
    return _GAME.pack(0, 5, 12, build, 1, values[0], values[1], values[3], account_id, character,
                      values[4], values[5])


def parse_auth(data):
    """{'ok', 'build', ...} of a 16-byte preamble; ok tells whether the fixed fields match."""
    zero, kind, twelve, build, one = _HEAD.unpack_from(data)
    last = struct.unpack_from('<I', data, 12)[0]
    return {'ok': (zero, kind, twelve, one, last) == (0, 4, 12, 1, 4), 'build': build,
            'hex': data.hex()}


def parse_game(data):
    zero, kind, twelve, build, one, v1, v2, v4, account, character, v5, v6 = _GAME.unpack(data)
    return {'ok': (zero, kind, twelve, one) == (0, 5, 12, 1), 'build': build,
            'values': [v1, v2, v4, v5, v6], 'account_id': account.hex(),
            'character': character.hex(), 'hex': data.hex()}
