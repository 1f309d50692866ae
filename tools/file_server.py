#!/usr/bin/env python3
"""File test server: serves a content set over the file-server protocol (standard library only).

  file_server.py build SRC OUT [--compressor CMD] [--previous OUT0]
                                    manifest and file set from a folder (see build_content),
                                    with compressed copies (and deltas against OUT0's files)
  file_server.py startup TABLES OUT [--run-files [--profile test|play]]  a set of the client's first
                                    start-up files (tables.json of tools/content), with --run-files
                                    also the files a run downloads (tools/run_files.py) of the
                                    profile's texts, for scripts/run.sh
  file_server.py serve OUT --listen 127.0.0.1:PORT [knobs]   serve a built set stand-alone;
                                    --compressed sends the compressed copies and deltas
  file_server.py bench OUT --env-file F   a set of 48 files of 512 KB served on 127.0.0.1 (the
                                    data packets the window allows written at once); the
                                    port goes to F as OV_FILE_SERVER=<port>

A connection that opens with the byte "B" gets every file's bytes back to back (a plain read of
the same bytes, for benchmarks).

Wire: every packet is {u8 seq, u8 type, u16 size} then its payload, little-endian. The client
opens with 5 bytes (1, u32 0) and a 16-byte greeting; the server answers with a 32-byte greeting
naming the manifest and build file ids, then file headers (type 5) and data packets (type 6)
for the files requested (type 3), at most one block (type 16, default 16,384 bytes) ahead of
the client's acknowledgements (type 7). Packets carry the last sequence the client sent.
A keep-alive (type 8) is answered with a type-9 packet; a cancel (type 15) empties the queue
and is answered with the file id being sent (0 for none).
A file's checksum is the CRC-32 of its bytes continued over its file id (4 bytes, little-endian).
A file header gives the file's size and the size of what follows, which is shorter when the
file is sent compressed (as a delta when the request named a previous version the set has).
"""
import argparse
import json
import os
import select
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

from check_util import ov_start_files, windows_path

HEADER = struct.Struct("<BBH")
MANIFEST_BASE = 4097
BUILD_BASE = 4102
VERSION_STEP = 0x1000000  # file id = base id + version * step
MAX_PACKET = 32772


def checksum(data, file_id):
    return zlib.crc32(struct.pack("<I", file_id), zlib.crc32(data)) & 0xFFFFFFFF


def manifest_bytes(records):
    """records: [(file id, base id, [dependency base ids])] in manifest order."""
    out = bytearray(4)
    for file_id, base_id, depends in records:
        out += struct.pack("<II", file_id, base_id)
        for d in depends:
            out += struct.pack("<I", d)
        out += struct.pack("<I", 0)
    return bytes(out)


def build_content(src, out, version=1, build_file_id=None, build_image=None, compressor=None, previous=None):
    """Every file of SRC named <base id> (decimal) becomes version `version` of that base id;
    SRC/depends.json ({"base": [bases]}) gives dependencies. Writes OUT/<file id hex>.bin and
    OUT/set.json (manifest and build file ids, {file id: base id}, compressed copies). The program
    build is a short text unless build_image names a file; build_file_id replaces its versioned id.
    With `compressor` (the command that runs OvCmpTool) every file also gets OUT/<file id hex>.cmp,
    and with `previous` (an earlier set's folder) OUT/<file id hex>-<old file id hex>.cmp, the
    delta against the earlier version of the same base id."""
    depends = {}
    dep_path = os.path.join(src, "depends.json")
    if os.path.exists(dep_path):
        with open(dep_path) as f:
            depends = {int(k): v for k, v in json.load(f).items()}
    os.makedirs(out, exist_ok=True)
    files, records = {}, []
    for name in sorted(os.listdir(src), key=lambda n: (len(n), n)):
        if not name.isdigit():
            continue
        base = int(name)
        file_id = base + version * VERSION_STEP
        with open(os.path.join(src, name), "rb") as f:
            data = f.read()
        files[file_id] = base
        records.append((file_id, base, depends.get(base, [])))
        with open(os.path.join(out, "%x.bin" % file_id), "wb") as f:
            f.write(data)
    manifest_id = MANIFEST_BASE + version * VERSION_STEP
    build_id = build_file_id or BUILD_BASE + version * VERSION_STEP
    with open(os.path.join(out, "%x.bin" % manifest_id), "wb") as f:
        f.write(manifest_bytes(records))
    image = b"build %d\n" % version
    if build_image:
        with open(build_image, "rb") as f:
            image = f.read()
    with open(os.path.join(out, "%x.bin" % build_id), "wb") as f:
        f.write(image)
    files[manifest_id] = MANIFEST_BASE
    files[build_id] = BUILD_BASE
    packed = compress_set(out, files, compressor, previous) if compressor else []
    with open(os.path.join(out, "set.json"), "w") as f:
        json.dump({"manifest": manifest_id, "build": build_id, "files": files, "packed": packed}, f)
    return manifest_id, build_id, files


def build_startup(tables, out, count, build_file_id, more=()):
    """A small set for a local run: the first `count` files of the client's start-up list (small
    deterministic bytes, but the generated files start-up reads from the archive, which the list
    names first), the (file id, path) pairs of `more`, the program build under build_file_id."""
    import random
    with open(tables) as f:
        startup = json.load(f)["manifests"][0][:count]
    generated = ov_start_files()
    missing = set(generated) - set(startup)
    if missing:
        raise ValueError(f"the start-up list does not begin with the generated files {sorted(missing)}")
    src = out + ".src"
    os.makedirs(src, exist_ok=True)
    rng = random.Random(1)
    for base in startup:
        data = generated.get(base) or bytes(rng.getrandbits(8) for _ in range(rng.randint(64, 4096)))
        with open(os.path.join(src, str(base)), "wb") as f:
            f.write(data)
    for file_id, path in more:
        with open(path, "rb") as source, open(os.path.join(src, str(file_id)), "wb") as f:
            f.write(source.read())
    return build_content(src, out, 1, build_file_id)


def compress_set(out, files, compressor, previous):
    """Runs the compressor once over every file (and delta); returns the [file id, previous id]
    pairs made, previous id 0 for a whole compressed file."""
    old_of = {}
    if previous:
        with open(os.path.join(previous, "set.json")) as f:
            old_of = {base: int(fid) for fid, base in json.load(f)["files"].items()}
    jobs = []
    for file_id, base in files.items():
        source = os.path.abspath(os.path.join(out, "%x.bin" % file_id))
        jobs.append((file_id, 0, source, "-"))
        old = old_of.get(base)
        if old and old != file_id:
            jobs.append((file_id, old, source, os.path.abspath(os.path.join(previous, "%x.bin" % old))))
    command = list(compressor)
    for file_id, prev, source, reference in jobs:
        target = os.path.abspath(os.path.join(out, packed_name(file_id, prev)))
        command += [windows_path(source), reference if reference == "-" else windows_path(reference),
                    windows_path(target)]
    # Its errors go through a file, not an inherited or read pipe: a Wine session the tool starts
    # would keep a pipe open long after the tool ends.
    with tempfile.TemporaryFile() as errors:
        code = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=errors).returncode
        if code != 0:
            errors.seek(0)
            sys.stderr.write(errors.read().decode(errors="replace"))
            raise subprocess.CalledProcessError(code, command)
    return [[file_id, prev] for file_id, prev, _, _ in jobs]


def packed_name(file_id, prev):
    return "%x-%x.cmp" % (file_id, prev) if prev else "%x.cmp" % file_id


class Knobs:
    """Faults a test asks for; counters are shared by every connection of one server."""

    def __init__(self, args):
        self.delay = args.delay / 1000.0
        self.bad_crc = dict(args.bad_crc)      # file id -> deliveries still wrong
        self.bad_seq_after = args.bad_seq_after  # data packets before one with seq + 2
        self.bad_size = args.bad_size            # file headers before one announcing size 0
        self.drop_after = args.drop_after        # data bytes before the connection is cut (once)
        self.silent_after = args.silent_after    # data packets before the server falls silent (once)
        self.no_greeting = getattr(args, "no_greeting", 0)  # connections left without a greeting
        self.chunk = args.chunk
        self.blocks = args.blocks
        self.later_build = getattr(args, "later_build_id", 0)  # greeting once the build was sent
        self.build_sent = False
        self.compressed = getattr(args, "compressed", False)
        self.pause = getattr(args, "pause", 0) / 1000.0    # after each data packet
        self.burst = getattr(args, "burst", False)  # data packets written a window at a time
        self.late = getattr(args, "late_after_cancel", False)  # one more file sent after a cancel
        self.keep_alive_reply = not getattr(args, "ignore_keep_alive", False)
        self.hold = getattr(args, "hold_until_cancel", 0)  # file id held; cleared by the first cancel
        self.packets = 0
        self.data_bytes = 0
        self.lock = threading.Lock()


class Connection:
    def __init__(self, sock, content, packed, knobs, log):
        self.sock, self.content, self.packed, self.knobs, self.log = sock, content, packed, knobs, log
        self.seq = 241
        self.window = 16384
        self.unacked = 0
        self.queue = []       # (file id, previous id) to send
        self.current = None   # [file id, bytes sent, offset]
        self.inbuf = b""
        self.silent = False
        self.build_id = 0

    def send(self, ptype, payload=b"", seq=None):
        seq = self.seq if seq is None else seq
        self.sock.sendall(HEADER.pack(seq & 0xFF, ptype, 4 + len(payload)) + payload)

    def packets(self):
        while len(self.inbuf) >= 4:
            seq, ptype, size = HEADER.unpack_from(self.inbuf)
            if size < 4 or len(self.inbuf) < size:
                return
            payload, self.inbuf = self.inbuf[4:size], self.inbuf[size:]
            yield seq, ptype, payload

    def handle(self, seq, ptype, payload):
        self.seq = seq
        if ptype == 3:
            self.log("batch %d, holding %d" % (len(payload) // 8, len(self.queue) + (self.current is not None)))
            for i in range(0, len(payload), 8):
                file_id, prev = struct.unpack_from("<II", payload, i)
                self.log("request %#x prev %#x" % (file_id, prev))
                if file_id in self.content:
                    self.queue.append((file_id, prev))
        elif ptype == 7:
            self.unacked = max(0, self.unacked - struct.unpack_from("<I", payload)[0])
        elif ptype == 16:
            self.window = struct.unpack_from("<II", payload)[1]
            self.log("block size %d" % self.window)
        elif ptype == 15:
            last = self.current[0] if self.current else 0
            self.queue = self.queue[:1] if self.knobs.late else []
            self.knobs.hold = 0
            self.log("cancel, last %#x" % last)
            if self.queue:
                self.log("late %#x" % self.queue[0][0])
            self.send(15, struct.pack("<I", last))
        elif ptype == 8:
            self.log("keep-alive")
            if self.knobs.keep_alive_reply:
                self.send(9)

    def next_packet(self):
        """Sends one packet if the window allows; False when there is nothing to send."""
        k = self.knobs
        if self.silent or self.unacked >= self.window * self.knobs.blocks:
            return False
        if self.current is None:
            if not self.queue:
                return False
            file_id, prev = self.queue.pop(0)
            data = self.content[file_id]
            sent = data
            if k.compressed:
                sent = self.packed.get((file_id, prev), self.packed.get((file_id, 0), data))
            crc = checksum(data, file_id)
            with k.lock:
                wrong = k.bad_crc.get(file_id, 0)
                if wrong:
                    k.bad_crc[file_id] = wrong - 1
                    crc ^= 1
                bad_size = k.bad_size == 0
                k.bad_size -= 1
            size = 0 if bad_size else len(data)
            self.send(5, struct.pack("<IIII", file_id, size, len(sent), crc))
            self.current = [file_id, sent, 0]
            return True
        if k.burst:
            return self.send_burst()
        file_id, data, offset = self.current
        if file_id == k.hold and offset > 0:
            return False
        part = data[offset:offset + self.knobs.chunk]
        with k.lock:
            k.packets += 1
            k.data_bytes += len(part)
            seq = self.seq + 2 if k.packets == k.bad_seq_after + 1 else self.seq
            if k.drop_after >= 0 and k.data_bytes > k.drop_after:
                k.drop_after = -1
                self.log("cutting the connection")
                raise ConnectionAbortedError
            if k.silent_after >= 0 and k.packets > k.silent_after:
                k.silent_after = -1  # once: the next connection is served
                self.log("falling silent")
                self.silent = True
                return False
        self.send(6, part, seq)
        if k.pause:
            time.sleep(k.pause)
        self.unacked += len(part)
        self.current[2] += len(part)
        if self.current[2] >= len(data):
            if file_id == self.build_id:
                k.build_sent = True
            self.current = None
        return True

    def send_burst(self):
        """Every data packet of the current file the window allows, in one write."""
        file_id, data, offset = self.current
        end = min(len(data), offset + self.window * self.knobs.blocks - self.unacked)
        chunk = self.knobs.chunk
        packets = []
        for at in range(offset, end, chunk):
            part = data[at:at + chunk]
            packets += [HEADER.pack(self.seq & 0xFF, 6, 4 + len(part)), part]
        self.sock.sendall(b"".join(packets))
        sent = min(len(data), offset + -(-(end - offset) // chunk) * chunk) - offset
        self.unacked += sent
        self.current[2] += sent
        if self.current[2] >= len(data):
            if file_id == self.build_id:
                self.knobs.build_sent = True
            self.current = None
        return True

    def bulk(self):
        """The reference for throughput: every content file's bytes, plainly, then close."""
        for file_id in sorted(self.content):
            self.sock.sendall(self.content[file_id])

    def run(self, greeting):
        first = self.sock.recv(1)
        if first == b"B":
            return self.bulk()
        opening = first
        while len(opening) < 21:
            chunk = self.sock.recv(21 - len(opening))
            if not chunk:
                return
            opening += chunk
        if opening[0] != 1 or HEADER.unpack_from(opening, 5) != (241, 0, 16):
            self.log("bad opening %r" % opening)
            return
        with self.knobs.lock:
            mute = self.knobs.no_greeting > 0
            self.knobs.no_greeting -= 1
        if mute:
            # Type-1 packets every second, so that only the missing greeting can end it.
            self.log("no greeting")
            while True:
                ready, _, _ = select.select([self.sock], [], [], 1.0)
                if ready and not self.sock.recv(65536):
                    return
                if not ready:
                    self.send(1, struct.pack("<I", 0), 241)
        time.sleep(self.knobs.delay)
        if self.knobs.later_build and self.knobs.build_sent:
            greeting = greeting[:8] + struct.pack("<I", self.knobs.later_build) + greeting[12:]
        self.send(2, greeting, 241)
        while True:
            busy = self.next_packet() if not self.silent else False
            ready, _, _ = select.select([self.sock], [], [], 0 if busy else 0.05)
            if ready:
                chunk = self.sock.recv(65536)
                if not chunk:
                    self.log("closed, unacknowledged %d" % self.unacked)
                    return
                self.inbuf += chunk
                for seq, ptype, payload in list(self.packets()):
                    self.handle(seq, ptype, payload)


def serve(content, packed, manifest_id, build_id, host, port, knobs, limit, log):
    greeting = struct.pack("<IIIIIII", 0, manifest_id, build_id, 0, 0, 0, 0)
    listener = socket.create_server((host, port))
    listener.settimeout(0.5)
    log("listening")
    end = time.time() + limit
    while time.time() < end:
        try:
            sock, _ = listener.accept()
        except socket.timeout:
            continue
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        log("connection")
        connection = Connection(sock, content, packed, knobs, log)
        connection.build_id = build_id

        def run(c=connection, s=sock):
            try:
                c.run(greeting)
            except (OSError, ConnectionAbortedError):
                pass
            finally:
                s.close()

        threading.Thread(target=run, daemon=True).start()
    listener.close()


def spawn(folder, port, log_path, limit=200, extra=()):
    """`serve` of a built set in a process of its own on 127.0.0.1:port, its stderr to log_path;
    the process once it listens, None (ended) when it does not (another program on the port)."""
    log = open(log_path, "w")
    server = subprocess.Popen([sys.executable, os.path.abspath(__file__), "serve", folder, "--listen",
                               "127.0.0.1:%d" % port, "--limit", str(limit), *extra], stderr=log)
    for _ in range(300):
        with open(log_path) as f:
            if "listening" in f.read():
                return server
        if server.poll() is not None:
            break
        time.sleep(0.1)
    server.kill()
    server.wait()
    return None


def load_set(folder):
    with open(os.path.join(folder, "set.json")) as f:
        content_set = json.load(f)
    content = {}
    for file_id in content_set["files"]:
        with open(os.path.join(folder, "%x.bin" % int(file_id)), "rb") as f:
            content[int(file_id)] = f.read()
    packed = {}
    for file_id, prev in content_set.get("packed", []):
        with open(os.path.join(folder, packed_name(file_id, prev)), "rb") as f:
            packed[(file_id, prev)] = f.read()
    return content_set, content, packed


def add_knob_arguments(parser):
    parser.add_argument("--delay", type=int, default=0, help="ms before the greeting")
    parser.add_argument("--bad-crc", type=lambda t: tuple(int(x, 0) for x in t.split(":")), action="append",
                        default=[], metavar="FILEID:TIMES")
    parser.add_argument("--bad-seq-after", type=int, default=-2)
    parser.add_argument("--bad-size", type=int, default=-1)
    parser.add_argument("--drop-after", type=int, default=-1)
    parser.add_argument("--silent-after", type=int, default=-1)
    parser.add_argument("--chunk", type=int, default=1456, help="payload bytes per data packet")
    parser.add_argument("--blocks", type=int, default=1, help="blocks sent ahead of the acknowledgements")
    parser.add_argument("--later-build-id", type=int, default=0,
                        help="the build file id later connections are told once the build was sent")
    parser.add_argument("--compressed", action="store_true", help="send compressed copies and deltas")
    parser.add_argument("--no-greeting", type=int, default=0,
                        help="connections that get no greeting (a type-1 packet every second instead)")
    parser.add_argument("--pause", type=int, default=0, help="ms after each data packet")
    parser.add_argument("--late-after-cancel", action="store_true",
                        help="after a cancel, send the next queued file all the same")
    parser.add_argument("--hold-until-cancel", type=lambda t: int(t, 0), default=0, metavar="FILEID",
                        help="after the file's first data packet, send nothing more until a cancel arrives")
    parser.add_argument("--ignore-keep-alive", action="store_true", help="no reply (type 9) to keep-alives")


def serve_bench(args):
    src = os.path.join(args.folder, "src")
    os.makedirs(src, exist_ok=True)
    for n in range(48):
        with open(os.path.join(src, str(30000 + n)), "wb") as f:
            f.write(os.urandom(512 * 1024))
    out = os.path.join(args.folder, "set")
    manifest_id, build_id, _ = build_content(src, out, 1)
    content_set, content, _ = load_set(out)
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    with open(args.env_file + ".tmp", "w") as f:
        f.write("export OV_FILE_SERVER=%d\n" % port)
    os.replace(args.env_file + ".tmp", args.env_file)
    knobs = Knobs(argparse.Namespace(delay=0, bad_crc=[], bad_seq_after=-2, bad_size=-1, drop_after=-1,
                                     silent_after=-1, chunk=1456, blocks=int(os.environ.get("OV_FS_BLOCKS", "4")),
                                     burst=True))
    serve(content, {}, manifest_id, build_id, "127.0.0.1", port, knobs, args.limit, lambda text: None)
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    b = sub.add_parser("build")
    b.add_argument("src")
    b.add_argument("out")
    b.add_argument("--version", type=int, default=1)
    b.add_argument("--build-file-id", type=int, help="the program build's file id")
    b.add_argument("--build-image", help="the program build's bytes")
    st = sub.add_parser("startup")
    st.add_argument("tables", help="the content generator's tables.json")
    st.add_argument("out")
    st.add_argument("--count", type=int, default=48, help="files of the start-up list served")
    st.add_argument("--build-file-id", type=int, default=379779, help="the program build's file id")
    st.add_argument("--run-files", action="store_true",
                    help="serve the files a run downloads as well (tools/run_files.py's served ones)")
    st.add_argument("--profile", choices=("test", "play"), default="test",
                    help="the content profile of the served string files")
    b.add_argument("--compressor", help="command that runs OvCmpTool (split at spaces)")
    b.add_argument("--previous", help="an earlier set's folder: deltas against its versions")
    s = sub.add_parser("serve")
    s.add_argument("folder")
    s.add_argument("--listen", required=True)
    s.add_argument("--limit", type=float, default=600)
    add_knob_arguments(s)
    bench = sub.add_parser("bench")
    bench.add_argument("folder")
    bench.add_argument("--env-file", required=True)
    bench.add_argument("--limit", type=float, default=600)
    args = parser.parse_args()
    if args.command == "bench":
        return serve_bench(args)
    if args.command == "build":
        build_content(args.src, args.out, args.version, args.build_file_id, args.build_image,
                      args.compressor.split() if args.compressor else None, args.previous)
        return 0
    if args.command == "startup":
        import run_files
        build_startup(args.tables, args.out, args.count, args.build_file_id,
                      run_files.served_files(profile=args.profile) if args.run_files else ())
        return 0
    content_set, content, packed = load_set(args.folder)
    host, port = args.listen.rsplit(":", 1)
    serve(content, packed, content_set["manifest"], content_set["build"], host, int(port), Knobs(args), args.limit,
          lambda text: print(text, file=sys.stderr))
    return 0


if __name__ == "__main__":
    sys.exit(main())
