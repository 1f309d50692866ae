#!/usr/bin/env python3
"""Fetch scenarios against tools/file_server.py on loopback addresses.

  file_server_check.py --run LAUNCHER EXE --compressor LAUNCHER OvCmpTool.exe

For each scenario: file servers are started with the scenario's faults, the test program's
FcLoop.Fetch runs with the scenario in its environment (archive path, port, base ids), and the
archive it leaves is read by tools/archive.py: invariants and CRCs, every requested file stored
under its file id with the exact bytes served, its base id naming the same entry.
"""
import argparse
import json
import os
import random
import re
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import archive  # noqa: E402
import file_server  # noqa: E402
from archive_file_check import expand  # noqa: E402
from check_util import check, summary, windows_path  # noqa: E402

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "file_server.py")
BIG = 20000                      # the 100 KB file
SMALL = list(range(20001, 20041))  # 40 files, some with dependencies
DEPENDS = {20001: [20002, 20003], 20002: [20004], 20010: [20011, 20012], 20020: [20040]}


def make_source(folder, seed, version_tag=b""):
    rng = random.Random(seed)
    letters = b"abcdefghijklmnop"  # compressible, so that compressed transfers are shorter
    os.makedirs(folder, exist_ok=True)
    sizes = {BIG: 100 * 1024}
    for base in SMALL:
        sizes[base] = rng.randint(1, 6000)
    for base, size in sizes.items():
        with open(os.path.join(folder, str(base)), "wb") as f:
            f.write(version_tag + bytes(letters[rng.getrandbits(4)] for _ in range(size)))
    with open(os.path.join(folder, "depends.json"), "w") as f:
        json.dump({str(k): v for k, v in DEPENDS.items()}, f)


def free_port(host):
    with socket.socket() as s:
        s.bind((host, 0))
        return s.getsockname()[1]



class Servers:
    def __init__(self, folder, work, port):
        self.folder, self.work, self.port = folder, work, port
        self.procs, self.logs = [], []

    def start(self, host, *knobs):
        log_path = os.path.join(self.work, "server-%s-%d.log" % (host, len(self.logs)))
        log = open(log_path, "w")
        self.procs.append(subprocess.Popen(
            [sys.executable, SERVER, "serve", self.folder, "--listen", "%s:%d" % (host, self.port),
             "--limit", "240"] + list(knobs), stderr=log))
        self.logs.append(log_path)
        for _ in range(300):  # until it listens
            with open(log_path) as f:
                if "listening" in f.read():
                    break
            time.sleep(0.05)
        return log_path

    def stop(self):
        for p in self.procs:
            p.kill()
            p.wait()
        self.procs = []


def requests_in(log_path):
    with open(log_path) as f:
        return [(int(a, 16), int(b, 16)) for a, b in re.findall(r"request 0x([0-9a-f]+) prev 0x([0-9a-f]+)", f.read())]


def connections_in(log_path):
    with open(log_path) as f:
        return f.read().splitlines().count("connection")


def run_client(args, archive_path, port, bases, **extra):
    env = dict(os.environ, OV_FS_ARCHIVE=windows_path(archive_path), OV_FS_PORT=str(port),
               OV_FS_BASES=",".join(str(b) for b in bases))
    env.update({"OV_FS_" + k.upper(): str(v) for k, v in extra.items()})
    start = time.time()
    done = subprocess.run(args.run + ["--gtest_brief=1", "--gtest_filter=FcLoop.Fetch"], env=env,
                          capture_output=True, text=True, timeout=240)
    out = done.stdout + done.stderr
    if args.verbose:
        print(out)
    stats = dict((k, int(v)) for k, v in re.findall(r"(\w+)=(\d+)", "".join(re.findall(r"FCSTATS.*", out))))
    if not check(done.returncode == 0, "client run failed (%d):\n%s" % (done.returncode, out[-3000:])):
        return stats, time.time() - start
    return stats, time.time() - start


def stored(archive_path):
    with open(archive_path, "rb") as f:
        data = f.read()
    a, faults = archive.verify(data)
    check(not faults, "%s: archive faults %s" % (archive_path, faults[:5]))
    if a is None:
        return None, {}
    streams = {}
    for ident, head in a.directory.items():
        for at in archive.chain(a.entries, head):
            offset, size, trailer = a.entries[at][:3]
            streams[(ident, a.entries[at][4])] = expand(data[offset:offset + size], trailer)
    return a, streams


def check_files(label, archive_path, content, files, bases):
    """Every file of the bases (and their dependencies) stored under file id and base id."""
    a, streams = stored(archive_path)
    if a is None:
        return a, streams
    file_of = {base: fid for fid, base in files.items()}
    for base in bases:
        fid = file_of[base]
        check(streams.get((fid, 0)) == content[fid], "%s: file %#x (base %d) not stored as served" % (label, fid, base))
        check(a.directory.get(base) == a.directory.get(fid) is not None,
              "%s: base id %d does not name file %#x" % (label, base, fid))
        check((fid, 255) not in streams, "%s: raw data of %#x left" % (label, fid))
    return a, streams


def check_parked(scenario, content, files, parked):
    """Parked raw at arrival (class 0 under threshold 1), stored after a restart without a download."""
    stats, asked, _, path = scenario("parked", parked, mode=1, wait="received", **{"class": 0})
    _, streams = stored(path)
    for base in parked:
        fid = base + file_server.VERSION_STEP
        check((fid, 255) in streams and (fid, 0) not in streams, "parked: %#x not parked raw" % fid)
    stats, asked, _, _ = scenario("parked_restart", parked, path=path)
    check_files("parked_restart", path, content, files, parked)
    check(not [f for f, _ in asked if files.get(f) in parked], "parked_restart: downloaded again %s" % asked)
    check(stats.get("satisfied") == len(parked), "parked_restart: satisfied %s" % stats)


def check_selection(args, work, served, content, files):
    """Three servers (groups 0, 1, 2 on 127.0.0.2-4) greeting after different delays, far enough
    apart that a loaded machine's own delays cannot reorder them."""
    hosts = ["127.0.0.2", "127.0.0.3", "127.0.0.4"]
    for name, delays, chosen in [("selection_fast", [2500, 20, 1500], 1), ("selection_all_slow", [250, 1300, 800], 0)]:
        port = free_port("127.0.0.1")
        servers = Servers(served, work, port)
        logs = [servers.start(host, "--delay", str(delay)) for host, delay in zip(hosts, delays)]
        path = os.path.join(work, name + ".dat")
        stats, seconds = run_client(args, path, port, SMALL[20:24], resolve=",".join(hosts))
        servers.stop()
        print("%s: %.1f s, %s" % (name, seconds, stats))
        check_files(name, path, content, files, SMALL[20:24])
        asked = [len(requests_in(log)) for log in logs]
        check(asked[chosen] and sum(asked) == asked[chosen],
              "%s: requests per server %s, expected all at %s" % (name, asked, hosts[chosen]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--run", nargs="+", required=True)
    parser.add_argument("--compressor", nargs="+", required=True, help="command that runs OvCmpTool")
    parser.add_argument("--only", help="run the scenarios whose name contains this")
    parser.add_argument("--verbose", action="store_true", help="print the program's output")
    args = parser.parse_args()
    args.run = [p for p in args.run if p]
    args.compressor = [p for p in args.compressor if p]
    with tempfile.TemporaryDirectory(prefix="ov-fs-") as work:
        src = os.path.join(work, "src")
        make_source(src, 20261214)
        served = os.path.join(work, "v1")
        manifest_id, build_id, files = file_server.build_content(src, served, 1, compressor=args.compressor)
        files = {int(k): v for k, v in files.items()}
        _, content, packed = file_server.load_set(served)
        every = [BIG] + SMALL
        big_id = BIG + file_server.VERSION_STEP

        def scenario(name, bases, knobs=(), host="127.0.0.1", path=None, folder=served, port=None, **extra):
            port = port or free_port(host)
            servers = Servers(folder, work, port)
            log = servers.start(host, *knobs)
            path = path or os.path.join(work, name + ".dat")
            stats, seconds = run_client(args, path, port, bases, **extra)
            servers.stop()
            print("%s: %.1f s, %s" % (name, seconds, stats))
            return stats, requests_in(log), connections_in(log), path

        def want(name):
            return not args.only or args.only in name

        # The 100 KB file and a batch of 40 files in one request.
        if want("main"):
            stats, asked, _, path = scenario("main", every)
            check_files("main", path, content, files, every)
            check(stats.get("created") == stats.get("received") == stats.get("released"),
                  "main: counters disagree %s" % stats)
            check(sorted(f for f, _ in asked) == sorted(f for f in files if f != build_id),
                  "main: each file asked for once, got %s" % asked)
            # Replies well within the target time double the block size.
            with open(os.path.join(work, "server-127.0.0.1-0.log")) as f:
                sizes = [int(n) for n in re.findall(r"block size (\d+)", f.read())]
            check(32768 in sizes, "main: block sizes announced %s" % sizes)

        # Every file compressed by the program's own coder, expanded before it is stored.
        if want("compressed"):
            ids = every_id(files, every)
            sizes = [sum(len(content[f]) for f in ids), sum(len(packed[(f, 0)]) for f in ids)]
            check(sizes[1] < sizes[0] * 3 // 4, "compressed: %d bytes compress to %d" % tuple(sizes))
            stats, asked, _, path = scenario("compressed", every, ["--compressed"])
            check_files("compressed", path, content, files, every)

        # Faults that drop the server: the client reconnects (10 s later) and completes. A server
        # silent in the middle of a file is dropped after 30 s.
        faults = [
            ("cut_mid_file", ["--drop-after", "60000"], 2),
            ("wrong_checksum_once", ["--bad-crc", "%d:1" % big_id], 1),
            ("wrong_checksum_twice", ["--bad-crc", "%d:2" % big_id], 2),
            ("sequence_two_ahead", ["--bad-seq-after", "20"], 2),
            ("file_size_zero", ["--bad-size", "0"], 2),
            ("big_packets", ["--chunk", "32768"], 1),
            ("silent_mid_file", ["--silent-after", "20"], 2),
        ]
        for name, knobs, connections in faults:
            if not want(name):
                continue
            stats, asked, seen, path = scenario(name, [BIG] + SMALL[:5], knobs)
            check_files(name, path, content, files, [BIG] + SMALL[:5])
            check(seen == connections, "%s: %d connections, expected %d" % (name, seen, connections))
            big_asks = [prev for f, prev in asked if f == big_id]
            expected_asks = {"wrong_checksum_once": 2, "wrong_checksum_twice": 3}.get(name)
            if expected_asks:
                check(len(big_asks) == expected_asks and big_asks[-1] == 0,
                      "%s: the file asked for %s" % (name, big_asks))

        # A server that takes the connection and never greets is dropped after 30 s; the next
        # attempts alternate between the two ports, so the server listens on the usual one.
        if want("no_greeting"):
            host = "127.0.0.28"
            stats, asked, seen, path = scenario("no_greeting", SMALL[:3], ["--no-greeting", "1"], host=host,
                                                port=6112, resolve=host)
            check_files("no_greeting", path, content, files, SMALL[:3])
            check(seen == 2, "no_greeting: %d connections, expected 2" % seen)

        if want("selection"):
            check_selection(args, work, served, content, files)
        if want("parked"):
            check_parked(scenario, content, files, SMALL[5:8])
        if want("version") or want("delta"):
            check_versions(args, scenario, work, src, served)
    return summary("file server fetches")


def every_id(files, bases):
    file_of = {base: fid for fid, base in files.items()}
    return [file_of[base] for base in bases]


def check_versions(args, scenario, work, src, served):
    """A second version, sent whole and as deltas: the first one is the delta base, then gone."""
    make_source(src, 20261214, b"v2")
    served2 = os.path.join(work, "v2")
    _, _, files2 = file_server.build_content(src, served2, 2, compressor=args.compressor, previous=served)
    files2 = {int(k): v for k, v in files2.items()}
    _, content2, packed2 = file_server.load_set(served2)
    newer = SMALL[10:14]
    for name, knobs in [("version", []), ("delta", ["--compressed"])]:
        if args.only and args.only not in name:
            continue
        _, _, _, path = scenario(name + "1", newer)
        _, asked, _, _ = scenario(name + "2", newer, knobs, path=path, folder=served2)
        a, streams = check_files(name + "2", path, content2, files2, newer)
        for base in newer:
            old, new = base + file_server.VERSION_STEP, base + 2 * file_server.VERSION_STEP
            check((new, old) in asked, "%s2: %d not asked with its old version" % (name, base))
            if knobs:
                check(len(packed2[(new, old)]) < 100 < len(content2[new]),
                      "%s2: %d not sent as a short delta" % (name, base))
            if a:
                left = [i for i in a.directory if i & 0x7FFFFFFF in (old, base) and i != base]
                check(not left, "%s2: old names left %s" % (name, [hex(i) for i in left]))


if __name__ == "__main__":
    sys.exit(main())
