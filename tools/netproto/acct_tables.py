"""Formats of the account group (channel 0), by code; the client sends nothing in it.

CLIENT: what the client sends; SERVER: what the server sends.
"""

CLIENT = {}

SERVER = {
    16: 'u16, u16, u16',
    17: 'u8',
    18: 'u16',
    19: 'u16',
    20: 'u8',
    21: 'u8, u32, u32',
    22: 'u8, u32',
    23: 'str(122)',
    24: 'u8, u8, u32, u32, u8',
    25: 'u32[<=8]',
    26: 'u16, u8, {u32}[<=64]',
    27: 'u16, {u32}[<=64]',
    28: '(none)',
    29: 'u16, u8',
    30: 'u32[<=128]',
}
