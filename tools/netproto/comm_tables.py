"""Formats of the communication group (channel 0), by code.

CLIENT: what the client sends; SERVER: what the server sends.
"""

CLIENT = {
    106: 'agent, str(138)',
}

SERVER = {
    265: 'u32',
}
