"""Formats of the base-game group (channel 0), by code.

CLIENT: what the client sends; SERVER: what the server sends.
"""

CLIENT = {
    9: '(none)',
    11: 'u32',
}

SERVER = {
    10: 'u32, u32',
    11: 'u32',
    12: '(none)',
    13: 'u32',
    14: 'u32, u32, str(256), str(256)',
}
