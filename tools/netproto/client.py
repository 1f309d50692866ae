"""A client of the loopback servers for their self-tests: preamble, key exchange, messages."""
import socket
import time

from . import codec, crypto


class Client:
    def __init__(self, host, port, client_table, server_table, seed=None, timeout=10.0):
        self.client_table, self.server_table = client_table, server_table
        self.seed = seed if seed is not None else bytes(range(1, 21))
        self.keys = crypto.load_keys()
        self.sock = socket.create_connection((host, port), timeout=timeout)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.decoder = codec.Decoder(server_table, batch_flag=False)
        self.recv_cipher = self.send_cipher = None
        self.pending = []
        self.extra = b''   # bytes that came with the server's key packet

    def start(self, preamble):
        """Sends the preamble and the key packet; returns the server's (type, value)."""
        shared, client_value = crypto.client_agreement(self.keys, self.seed)
        self.sock.sendall(preamble)
        self.sock.sendall(crypto.client_key_packet(client_value))
        data = self.read_some()
        kind, value, rest = crypto.split_key_packet(data)
        if kind == crypto.KEY_SERVER and len(value) == crypto.KEY_SIZE:
            self.recv_cipher, self.send_cipher = crypto.connection_ciphers(crypto.xor_bytes(value, shared))
            self.pending += self.decoder.feed(self.recv_cipher.crypt(rest))
        else:
            self.extra = rest
        return kind, value

    def read_some(self):
        data = self.sock.recv(65536)
        if not data:
            raise ConnectionError('closed by the server')
        return data

    def send(self, code, values, batch=True):
        self.send_plain(self.client_table.encode(code, values, batch))

    def send_plain(self, data):
        self.sock.sendall(self.send_cipher.crypt(data))

    def receive(self, code=None, timeout=10.0):
        """The next message (of that code, skipping others); ConnectionError when the server closes."""
        end = time.monotonic() + timeout
        while True:
            while self.pending:
                message = self.pending.pop(0)
                if code is None or message.code == code:
                    return message
            if self.decoder.error:
                raise codec.ProtocolError(self.decoder.error)
            self.sock.settimeout(max(end - time.monotonic(), 0.01))
            self.pending += self.decoder.feed(self.recv_cipher.crypt(self.read_some()))

    def closed_by_server(self, timeout=10.0):
        """True when the server closes the connection within the timeout."""
        self.sock.settimeout(timeout)
        try:
            while self.sock.recv(65536):
                pass
        except socket.timeout:
            return False
        except OSError:
            pass
        return True

    def close(self):
        self.sock.close()
