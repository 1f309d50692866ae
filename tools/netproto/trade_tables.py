"""Formats of the trade group (channel 0), by code.

CLIENT: what the client sends; SERVER: what the server sends.
"""

CLIENT = {
    0: 'u32',
    1: '(none)',
    2: 'u32, u8',
    3: 'u32',
    4: '(none)',
    5: 'u32, u8',
    6: '(none)',
    7: '(none)',
}

SERVER = {
    0: 'u32',
    1: 'u8',
    2: 'u8, u32',
    3: 'u32',
    4: 'u32, u8',
    5: 'u32',
    6: '(none)',
    7: '(none)',
    8: '(none)',
    9: '(none)',
}
