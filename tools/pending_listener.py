#!/usr/bin/env python3
"""Runs a program with OV_PENDING_PORT naming a port on 127.0.0.1 where a connection stays
pending: the listener there never accepts and its queue is full, so the system drops every
further handshake and the client keeps waiting until it gives up. No address outside the machine
can promise that: a test network's address may be the local gateway, which refuses at once.

  pending_listener.py PROGRAM [ARGS...]
"""
import os
import socket
import subprocess
import sys


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    with socket.socket() as listener:
        listener.bind(("127.0.0.1", 0))
        listener.listen(0)
        # With a backlog of 0 the queue holds one connection; this one fills it.
        with socket.create_connection(listener.getsockname(), timeout=10):
            env = dict(os.environ, OV_PENDING_PORT=str(listener.getsockname()[1]))
            return subprocess.run(sys.argv[1:], env=env).returncode


if __name__ == "__main__":
    sys.exit(main())
