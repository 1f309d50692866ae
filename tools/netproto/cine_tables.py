"""Formats of the cinematic group (channel 0), by code.

CLIENT: what the client sends; SERVER: what the server sends.
"""

CLIENT = {
    105: '(none)',
}

SERVER = {
    256: '(none)',
    257: 'u8, u8',
    258: 'u8',
    259: 'u8',
    260: 'u32, u16, str(80)',
    261: '(none)',
    262: 'u8[<=1024]',
    263: '(none)',
}
