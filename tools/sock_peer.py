#!/usr/bin/env python3
"""TCP peer of the socket back-end tests and benchmarks (127.0.0.1 only, free ports).

Three ports:
  OV_SOCK_PEER     serves the commands below
  OV_SOCK_STALL    its accept queue is full: connects to it never complete
  OV_SOCK_REFUSED  bound but not listening: connects to it are refused

A connection to OV_SOCK_PEER sends command lines; each command ends with "\\n":
  echo <n>           send back the next n bytes, then read the next command
  echo               send back everything until the client closes
  parts <a> <b> ...  send a bytes of the pattern, then the next part for each "\\n"
                     received; close after the last part
  source <n>         send n bytes of the pattern, then read the next command
  sink <n>           read n bytes, answer one byte "k", then read the next command
  close              close the connection
The pattern's byte i is i % 251, counted over the whole connection.

  sock_peer.py [--limit S] --run command...    serve while the command runs (ports in its
                                               environment); exit with its status
  sock_peer.py [--limit S] --env-file F        write "export NAME=port" lines to F, then serve
The peer stops by itself after --limit seconds (default 600).
"""
import argparse
import os
import select
import socket
import subprocess
import sys
import threading

HOST = '127.0.0.1'


class Pattern:
    BLOCK = bytes(range(251)) * 262  # whole cycles, about 64 KB

    def __init__(self):
        self.offset = 0

    def send(self, conn, n):
        while n:
            start = self.offset % 251
            chunk = min(n, len(self.BLOCK) - start)
            conn.sendall(self.BLOCK[start:start + chunk])
            self.offset += chunk
            n -= chunk


def serve_connection(conn):
    pattern = Pattern()
    reader = conn.makefile('rb')
    try:
        while True:
            line = reader.readline()
            if not line:
                return
            words = line.split()
            if not words:
                continue
            command, args = words[0], [int(w) for w in words[1:]]
            if command == b'echo' and args:
                left = args[0]
                while left:
                    data = reader.read1(min(left, 65536))
                    if not data:
                        return
                    conn.sendall(data)
                    left -= len(data)
            elif command == b'echo':
                while True:
                    data = reader.read1(65536)
                    if not data:
                        return
                    conn.sendall(data)
            elif command == b'parts':
                for i, size in enumerate(args):
                    if i and not reader.readline():
                        return
                    pattern.send(conn, size)
                return
            elif command == b'source':
                pattern.send(conn, args[0])
            elif command == b'sink':
                left = args[0]
                while left:
                    data = reader.read1(min(left, 65536))
                    if not data:
                        return
                    left -= len(data)
                conn.sendall(b'k')
            else:
                return
    except (OSError, ValueError, IndexError):
        pass
    finally:
        reader.close()
        conn.close()


def accept_loop(listener):
    while True:
        try:
            conn, _ = listener.accept()
        except OSError:
            return
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        threading.Thread(target=serve_connection, args=(conn,), daemon=True).start()


def stalled_listener(keep):
    """A listener whose queue is full, so that further connects hang."""
    listener = socket.socket()
    listener.bind((HOST, 0))
    listener.listen(0)
    keep.append(listener)
    port = listener.getsockname()[1]
    for _ in range(8):
        client = socket.socket()
        client.setblocking(False)
        keep.append(client)
        try:
            client.connect((HOST, port))
        except BlockingIOError:
            pass
        if not select.select([], [client], [], 0.3)[1]:
            return port  # this connect hangs: the queue is full
    raise RuntimeError('could not fill the accept queue')


def start():
    keep = []
    listener = socket.socket()
    listener.bind((HOST, 0))
    listener.listen(64)
    keep.append(listener)
    threading.Thread(target=accept_loop, args=(listener,), daemon=True).start()
    refused = socket.socket()
    refused.bind((HOST, 0))
    keep.append(refused)
    ports = {
        'OV_SOCK_PEER': listener.getsockname()[1],
        'OV_SOCK_STALL': stalled_listener(keep),
        'OV_SOCK_REFUSED': refused.getsockname()[1],
    }
    return ports, keep


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--limit', type=float, default=600)
    parser.add_argument('--env-file')
    parser.add_argument('--run', nargs=argparse.REMAINDER)
    args = parser.parse_args()
    # Stop by ourselves whatever happens to the caller.
    timer = threading.Timer(args.limit, lambda: os._exit(3))
    timer.daemon = True
    timer.start()
    ports, sockets = start()  # open while the peer serves
    if args.run:
        env = dict(os.environ, **{name: str(port) for name, port in ports.items()})
        sys.exit(subprocess.call(args.run, env=env))
    if args.env_file:
        with open(args.env_file + '.tmp', 'w') as f:
            for name, port in ports.items():
                f.write(f'export {name}={port}\n')
        os.replace(args.env_file + '.tmp', args.env_file)
        threading.Event().wait()
    parser.error('give --run or --env-file')


if __name__ == '__main__':
    main()
