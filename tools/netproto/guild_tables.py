"""Formats of the guild group (channel 0), by code.

CLIENT: what the client sends; SERVER: what the server sends.
"""

CLIENT = {
    186: 'u32, str(20)',
    187: 'u32, str(20)',
    188: 'u32, str(32), u8',
    189: 'u32, blob(16), u8',
    190: 'u32, blob(16), u8',
    191: 'u32, str(20)',
    192: 'u32, u16',
    193: 'u32, str(20)',
    194: 'u32',
    195: 'u32',
    196: 'u32, str(20)',
    197: 'u32, str(256)',
    198: 'u32, u8, str(32)',
}

SERVER = {
    281: 'u16, blob(16), u8, u32',
    282: 'blob(16)',
    283: 'u16, blob(16), u8',
    284: '(none)',
    285: 'u16, u8, u8, u32, str(32), str(6), u8, u8, u8, u8, u8, u16, u8',
    286: 'u32, u8',
    287: '(none)',
    288: 'u8',
    289: 'u16, u32',
    290: 'u32, str(64)',
    291: 'u16, blob(16), str(32), str(6), u8, u8, u8, u8, u8, u8, u16, u8, u8, u32, u8',
    292: 'u16, blob(16), str(32), str(6), u8, u8, u8, u8, u8, u8, u8, u16, u8, u8, u32, u32, u32, u32, u8',
    293: 'u16, u8, u32',
    294: 'blob(16), str(32), str(6), str(20), u32, u32, u8',
    295: 'blob(16), u8',
    296: 'u16, u32',
    297: 'u16, u8',
    298: 'str(20), str(20), str(20), str(64), u32, u32, u32, u32, u8',
    299: 'str(20)',
    300: 'str(20)',
    301: 'str(20)',
    302: 'u32, str(64)',
    303: 'u32, u32',
    304: 'u8',
    305: 'u16',
    306: 'str(256), str(20)',
    307: 'u16, u32',
    308: '(none)',
    309: 'u32, u8',
    310: 'u32',
    311: '(none)',
}
