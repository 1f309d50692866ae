"""Formats of the gadget group (channel 0), by code.

CLIENT: what the client sends; SERVER: what the server sends.
"""

CLIENT = {}

SERVER = {
    266: 'agent, u32, u32, u8, str(32)',
    267: 'agent',
    268: 'u32, str(122)',
    269: 'u8, str(122), u32, u16',
    270: 'str(122)',
    271: 'u32',
    272: 'u32',
    273: 'u16, u8, u32',
    274: 'u16, u8',
    275: 'u16, u32',
    276: 'u16, u32, u32',
    277: 'u32, u8',
    278: 'u32, str(32)',
    279: 'u32, u32',
    280: 'u32, u32',
}
