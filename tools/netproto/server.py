"""Core of the loopback servers: listener, preamble, key exchange, encrypted messages, rules, log.

A server listens on a 127.x address only and stops by itself after its time limit. Every
connection runs on its own thread: it reads the preamble, the client's key packet, answers with
the server's key packet in one write and then decodes the client's messages. Each received
message is logged (one JSON line per event) and handed to the rules, then to the server's
default handler.

Rules (a list of dicts, from the Python API or a script file) say what to do instead of or
besides the defaults. A rule applies to the event named by "on":
  "connect"   after accept          "preamble"  after the preamble was read
  "key"       the key exchange      "ready"     after the server's key packet went out
  a number    a client message with that code
Keys of a rule (all optional):
  "times": n         use the rule for the next n matching events only
  "conn": n          only on the server's n-th connection (counted from 1)
  "withhold": true   skip the default handler (its replies)
  "result": n        the result the default handler puts in its reply
  "send": [[code, [values]], ...]   messages to send (blobs as hex text); a value "$N" is
                     field N (from 0) of the client message that triggered the rule
  "inject": "hex"    bytes put into the encrypted stream as they are
  "wire": "hex"      bytes written to the socket unencrypted
  "delay": s         wait this long before the actions
  "drop": true       close the connection after the actions
Only for "key": "refuse": code (a refusal packet instead of the key; "length" its length byte),
"length": n (a server key packet with that length byte), "split": n (the packet in two writes,
the first n bytes, then the rest 0.2 s later); "send", "inject" and "wire" go out in the same
write as the key packet.
"""
import json
import os
import secrets
import socket
import threading
import time
import traceback

from . import codec, crypto


class Stop(Exception):
    """The connection ends (closed by the peer, dropped by a rule, or the server stops)."""


def check_loopback(host):
    if not host.startswith('127.'):
        raise ValueError('the test servers listen on 127.x addresses only, not %r' % host)


class Connection:
    def __init__(self, server, sock, number):
        self.server, self.sock, self.number = server, sock, number
        self.decoder = codec.Decoder(server.client_table)
        self.recv_cipher = self.send_cipher = None
        self.send_lock = threading.RLock()   # RC4 order is the order on the wire
        self.closed = threading.Event()
        self.state = {}   # what the default handlers keep per connection
        self.preamble = {}   # parsed once read

    def log(self, event, **fields):
        self.server.log(event, conn=self.number, **fields)

    def read_exact(self, n):
        data = bytearray()
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise Stop('closed by the client')
            data += chunk
        return bytes(data)

    def send(self, code, values):
        fmt = self.server.server_table[code]
        self.send_plain(fmt.encode(values))
        self.log('sent', code=code, fields=codec.to_json(fmt.fields, values))

    def send_plain(self, data):
        """Bytes of the message stream, encrypted."""
        with self.send_lock:
            if self.send_cipher is None:
                raise Stop('no key yet')
            self.sock.sendall(self.send_cipher.crypt(data))

    def send_wire(self, data):
        with self.send_lock:
            self.sock.sendall(data)

    def drop(self):
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def rule_bytes(self, rule, fields=()):
        """The encrypted and raw bytes a rule asks to send, in order."""
        out = bytearray()
        for code, values in rule.get('send', []):
            fmt = self.server.server_table[code]
            values = [substitute(v, fields) for v in values]
            plain = fmt.encode(codec.from_json(fmt.fields, values))
            out += self.send_cipher.crypt(plain) if self.send_cipher else plain
            self.log('sent', code=code, fields=values)
        if 'inject' in rule:
            out += self.send_cipher.crypt(bytes.fromhex(rule['inject']))
            self.log('injected', hex=rule['inject'])
        out += rule_raw(rule)
        return bytes(out)

    def apply(self, on, default=None, message=None):
        """Runs the rule for the event (if any) and the default handler unless withheld."""
        rule = self.server.take_rule(on, self.number)
        if rule.get('delay'):
            time.sleep(rule['delay'])
        if default and not rule.get('withhold'):
            default(self, *([message] if message else []), rule)
        fields = codec.to_json(self.server.client_table[on].fields, message.values) if message else ()
        with self.send_lock:
            data = self.rule_bytes(rule, fields)
            if data:
                self.send_wire(data)
        if rule.get('drop'):
            self.log('dropped', on=on)
            raise Stop('dropped by a rule')

    def key_exchange(self):
        head = self.read_exact(2)
        value = self.read_exact(max(head[1] - 2, 0))
        if head[0] != crypto.KEY_CLIENT or head[1] < 3 or len(value) > 64:
            self.log('bad_key_packet', hex=(head + value).hex())
            raise Stop('bad key packet')
        client_value = int.from_bytes(value, 'little')
        self.log('client_key', length=len(value))
        rule = self.server.take_rule('key', self.number)
        if rule.get('delay'):
            time.sleep(rule['delay'])
        if 'refuse' in rule:
            packet = crypto.refusal_packet(rule['refuse'], rule.get('length', 6))
            self.send_wire(packet + rule_raw(rule))
            self.log('refused', code=rule['refuse'])
            return False
        shared = crypto.server_shared(self.server.keys, client_value)
        conn_key = bytes.fromhex(self.server.conn_key) if self.server.conn_key else \
            secrets.token_bytes(crypto.KEY_SIZE)
        length = rule.get('length', crypto.SERVER_KEY_LENGTH)
        packet = crypto.server_key_packet(conn_key, shared, length)
        with self.send_lock:
            if length == crypto.SERVER_KEY_LENGTH:
                self.recv_cipher, self.send_cipher = crypto.connection_ciphers(conn_key)
            data = packet + self.rule_bytes(rule)
            split = rule.get('split')
            if split:
                self.send_wire(data[:split])
                time.sleep(0.2)
                data = data[split:]
            self.send_wire(data)
        self.log('key_sent', length=length, key=conn_key.hex())
        if rule.get('drop'):
            raise Stop('dropped by a rule')
        return self.send_cipher is not None

    def run(self):
        try:
            self.apply('connect')
            data = self.read_exact(self.server.preamble_size)
            self.preamble = self.server.parse_preamble(data)
            self.log('preamble', **self.preamble)
            self.apply('preamble')
            if not self.key_exchange():
                self.wait_close()
                return
            self.apply('ready', self.server.on_ready)
            while True:
                data = self.sock.recv(65536)
                if not data:
                    raise Stop('closed by the client')
                for message in self.decoder.feed(self.recv_cipher.crypt(data)):
                    fmt = self.server.client_table[message.code]
                    self.log('message', code=message.code, batch=message.batch,
                             fields=codec.to_json(fmt.fields, message.values))
                    handler = self.server.handlers.get(message.code)
                    self.apply(message.code, handler, message)
                if self.decoder.error:
                    self.log('bad_message', error=self.decoder.error)
                    raise Stop('bad message')
        except Stop as e:
            self.log('closed', reason=str(e))
        except OSError as e:
            self.log('closed', reason='socket error: %s' % e)
        except Exception:   # a fault of the server or of its script: logged, the server goes on
            self.log('closed', reason='server fault', trace=traceback.format_exc())
        finally:
            self.drop()
            self.sock.close()
            self.closed.set()
            self.server.forget(self)

    def wait_close(self):
        """After a refusal or a faulty key packet: the client is expected to hang up."""
        self.sock.settimeout(10)
        try:
            while self.sock.recv(4096):
                pass
        except OSError:
            pass
        raise Stop('closed after the key exchange failed')


def substitute(value, fields):
    """"$N" in a rule's message stands for field N of the message that triggered the rule."""
    if isinstance(value, str) and value[:1] == '$' and value[1:].isdigit():
        return fields[int(value[1:])]
    return value


def rule_raw(rule):
    return bytes.fromhex(rule['wire']) if 'wire' in rule else b''


class MsgServer:
    """Base of both servers. Subclasses set the tables, the preamble and the handlers."""

    preamble_size = 16
    client_table = server_table = None

    def __init__(self, host='127.0.0.1', port=0, log_path=None, limit=600.0, rules=(),
                 conn_key=None, keys_path=crypto.KEYS_PATH):
        check_loopback(host)
        self.keys = crypto.load_keys(keys_path)
        self.rules = [dict(r) for r in rules]
        self.conn_key = conn_key   # hex; fixed connection key for tests, random when None
        self.handlers = {}
        self.limit = limit
        self.entries = []
        self.changed = threading.Condition()
        self.log_file = open(log_path, 'a', encoding='utf-8') if log_path else None
        self.started = time.monotonic()
        self.connections = []
        self.count = 0
        self.stopped = threading.Event()
        self.listener = socket.create_server((host, port))
        self.host, self.port = host, self.listener.getsockname()[1]

    # Rules and log.

    def add_rule(self, rule):
        with self.changed:
            self.rules.append(dict(rule))

    def take_rule(self, on, number):
        with self.changed:
            for rule in self.rules:
                if rule.get('on') == on and rule.get('times', 1) > 0 and rule.get('conn', number) == number:
                    if 'times' in rule:
                        rule['times'] -= 1
                    return rule
        return {}

    def log(self, event, **fields):
        entry = dict(t=round(time.monotonic() - self.started, 3), event=event, **fields)
        with self.changed:
            self.entries.append(entry)
            if self.log_file:
                self.log_file.write(json.dumps(entry) + '\n')
                self.log_file.flush()
            self.changed.notify_all()

    def wait_for(self, timeout=10.0, **match):
        """The first log entry (oldest first) whose fields equal `match`; None after the timeout."""
        end = time.monotonic() + timeout
        with self.changed:
            while True:
                for entry in self.entries:
                    if all(entry.get(k) == v for k, v in match.items()):
                        return entry
                left = end - time.monotonic()
                if left <= 0:
                    return None
                self.changed.wait(left)

    # Connections.

    def start(self):
        threading.Thread(target=self._accept, daemon=True).start()
        timer = threading.Timer(self.limit, self.stop)
        timer.daemon = True
        timer.start()
        self.log('listening', host=self.host, port=self.port)
        return self

    def _accept(self):
        while not self.stopped.is_set():
            try:
                sock, _ = self.listener.accept()
            except OSError:
                return
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            with self.changed:
                self.count += 1
                conn = Connection(self, sock, self.count)
                self.connections.append(conn)
            self.log('accepted', conn=conn.number)
            threading.Thread(target=conn.run, daemon=True).start()

    def forget(self, conn):
        with self.changed:
            if conn in self.connections:
                self.connections.remove(conn)

    def connection(self, number=None):
        """The connection with that number, or the newest one still open."""
        with self.changed:
            for conn in reversed(self.connections):
                if number is None or conn.number == number:
                    return conn
        return None

    def send(self, code, values, number=None):
        conn = self.connection(number)
        if conn is None:
            raise RuntimeError('no open connection')
        conn.send(code, values)

    def drop(self, number=None):
        conn = self.connection(number)
        if conn:
            conn.drop()

    def stop(self):
        if self.stopped.is_set():
            return
        self.stopped.set()
        self.log('stopping')
        # A thread blocked in accept keeps a closed listener bound: shutting it down wakes it.
        try:
            self.listener.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.listener.close()
        with self.changed:
            conns = list(self.connections)
        for conn in conns:
            conn.drop()
        for conn in conns:
            conn.closed.wait(5)
        if self.log_file:
            with self.changed:
                self.log_file.close()
                self.log_file = None

    # Overridden by the servers.

    def parse_preamble(self, data):
        return {'hex': data.hex()}

    def on_ready(self, conn, rule):
        pass


def arg_parser(doc, port):
    import argparse
    parser = argparse.ArgumentParser(description=doc, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--host', default='127.0.0.1', help='a 127.x address (default %(default)s)')
    parser.add_argument('--port', type=int, default=port, help='0 picks a free port (default %(default)s)')
    parser.add_argument('--log', help='file that gets one JSON line per event and received message')
    parser.add_argument('--limit', type=float, default=600, help='stop after this many seconds')
    parser.add_argument('--script', help='JSON file: {"rules": [...], "conn_key": "40 hex digits"}')
    parser.add_argument('--port-file', help='write the port to this file once listening')
    parser.add_argument('--run', nargs='...', help='serve while this command runs, then exit with '
                        'its status; the port is in its environment')
    return parser


def parse_args(parser):
    args = parser.parse_args()
    if not args.host.startswith('127.'):
        parser.error('the test servers listen on 127.x addresses only')
    return args


def read_script(path):
    if not path:
        return {}
    with open(path, encoding='utf-8') as f:
        script = json.load(f)
    return {'rules': script} if isinstance(script, list) else script


def serve(server, args, env_prefix):
    """Runs a started server until its time limit, or while --run's command runs."""
    import subprocess
    import sys
    # Whatever happens to the threads, the process ends soon after the limit.
    killer = threading.Timer(server.limit + 10, lambda: os._exit(3))
    killer.daemon = True
    killer.start()
    if args.port_file:
        with open(args.port_file + '.tmp', 'w') as f:
            f.write('%d\n' % server.port)
        os.replace(args.port_file + '.tmp', args.port_file)
    if args.run:
        env = dict(os.environ, **{env_prefix + '_PORT': str(server.port), env_prefix + '_HOST': server.host})
        child = subprocess.Popen(args.run, env=env)
        while child.poll() is None and not server.stopped.is_set():
            time.sleep(0.05)
        if child.poll() is None:
            child.kill()
        status = child.wait()
        server.stop()
        sys.exit(status)
    try:
        while not server.stopped.wait(0.5):
            pass
    except KeyboardInterrupt:
        pass
    server.stop()
