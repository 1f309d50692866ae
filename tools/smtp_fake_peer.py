#!/usr/bin/env python3
"""Small fake mail peers for the crash-report mailer's tests (standard library only).

Each listens on 127.0.0.1 at a free port, serves one connection on a thread, keeps every byte it
received, and stops by itself after its time limit.
  SilentPeer: accepts and never answers.
  RelayPeer:  expects the single byte 8 first (the relay on a port other than 25), then plays an
              SMTP server with multi-line replies and accepts one message.
"""
import socket
import threading


class Peer:
    def __init__(self, time_limit=60.0):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.listener.settimeout(time_limit)
        self.port = self.listener.getsockname()[1]
        self.received = b""
        self.time_limit = time_limit
        self.done = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        try:
            connection, _ = self.listener.accept()
        except OSError:
            self.done.set()
            return
        with connection:
            connection.settimeout(self.time_limit)
            try:
                self.serve(connection)
            except OSError:
                pass
        self.listener.close()
        self.done.set()

    def receive_more(self, connection):
        data = connection.recv(65536)
        if not data:
            raise OSError("closed")
        self.received += data
        return data

    def serve(self, connection):
        raise NotImplementedError

    def wait(self, timeout):
        return self.done.wait(timeout)


class SilentPeer(Peer):
    def serve(self, connection):
        while True:
            self.receive_more(connection)


class RelayPeer(Peer):
    """Answers every command; the message ends at a line holding only a dot."""

    def serve(self, connection):
        self.lead = connection.recv(1)
        if self.lead != b"\x08":
            return
        pending = b""

        def line():
            nonlocal pending
            while b"\r\n" not in pending:
                pending += self.receive_more(connection)
            text, pending = pending.split(b"\r\n", 1)
            return text

        connection.sendall(b"220-relay.example.invalid\r\n220 ready\r\n")
        while True:
            command = line().lower()
            if command.startswith(b"helo"):
                connection.sendall(b"250-relay.example.invalid\r\n250-SIZE 1000000\r\n250 HELP\r\n")
            elif command.startswith(b"mail from:") or command.startswith(b"rcpt to:"):
                connection.sendall(b"250 ok\r\n")
            elif command == b"data":
                connection.sendall(b"354 go ahead\r\n")
                while line() != b".":
                    pass
                connection.sendall(b"250 queued\r\n")
            elif command == b"quit":
                connection.sendall(b"221 bye\r\n")
                return
            else:
                connection.sendall(b"500 what\r\n")
