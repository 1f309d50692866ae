#!/usr/bin/env python3
"""Fetch scenarios against tools/file_server.py on loopback addresses.

  file_server_check.py [--control] --run LAUNCHER EXE --compressor LAUNCHER OvCmpTool.exe

The transfers by default; with --control cancellation, keep-alives, the port switch and the
owner queue.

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
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "content"))
import archive  # noqa: E402
import file_server  # noqa: E402
from archive_file_check import expand  # noqa: E402
from check_util import check, summary, windows_path  # noqa: E402
import map_file  # noqa: E402
import maps  # noqa: E402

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


def spare_loopback(port):
    """A loopback address of its own whose fixed `port` is free, so that runs of two checkouts at
    once do not meet on it; None when none of the tried ones is."""
    rng = random.SystemRandom()
    for _ in range(20):
        host = "127.%d.%d.%d" % (rng.randint(1, 254), rng.randint(0, 255), rng.randint(1, 254))
        try:
            with socket.socket() as probe:
                probe.bind((host, port))
            return host
        except OSError:
            continue
    return None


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
    """Runs one fetch (port None: the one the archive keeps); the FCSTATS counters, the seconds
    it took and the program's output."""
    env = dict(os.environ, OV_FS_ARCHIVE=windows_path(archive_path), OV_FS_BASES=",".join(str(b) for b in bases))
    if port:
        env["OV_FS_PORT"] = str(port)
    env.update({"OV_FS_" + k.upper(): str(v) for k, v in extra.items()})
    start = time.time()
    done = subprocess.run(args.run + ["--gtest_brief=1", "--gtest_filter=FcLoop.Fetch"], env=env,
                          capture_output=True, text=True, timeout=240)
    out = done.stdout + done.stderr
    if args.verbose:
        print(out)
    check(done.returncode == 0, "client run failed (%d):\n%s" % (done.returncode, out[-3000:]))
    return counters(out, "FCSTATS"), time.time() - start, out


def counters(out, label):
    """The name=number pairs of the output's line that starts with the label."""
    return dict((k, int(v)) for k, v in re.findall(r"(\w+)=(\d+)", "".join(re.findall(label + r" .*", out))))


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
        stats, seconds, _ = run_client(args, path, port, SMALL[20:24], resolve=",".join(hosts))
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
    parser.add_argument("--control", action="store_true",
                        help="the control scenarios (cancel, keep-alive, ports, owner queue) instead of the transfers")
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

        outputs = {}

        def scenario(name, bases, knobs=(), host="127.0.0.1", path=None, folder=served, port=None,
                     client_port=None, **extra):
            """client_port: the port the archive is given before the run ("keep": none)."""
            port = port or free_port(host)
            servers = Servers(folder, work, port)
            log = servers.start(host, *knobs)
            path = path or os.path.join(work, name + ".dat")
            stats, seconds, out = run_client(args, path, None if client_port == "keep" else client_port or port,
                                             bases, **extra)
            servers.stop()
            with open(log) as f:
                outputs[name] = (out, f.read())
            print("%s: %.1f s, %s" % (name, seconds, stats))
            return stats, requests_in(log), connections_in(log), path

        def want(name):
            return not args.only or args.only in name

        if args.control:
            check_control(args, scenario, outputs, work, content, files)
            return summary("file server control")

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
            # The manifest alone, then the 41 files: two batches of 16 fill the 32 places in flight,
            # and the rest goes once 16 places are free again.
            batches = [tuple(int(n) for n in b) for b in re.findall(r"batch (\d+), holding (\d+)", outputs["main"][1])]
            check([size for size, _ in batches] == [1, 16, 16, 9] and batches[2][1] <= 16 and batches[3][1] <= 16,
                  "main: batches (size, files the server still held) %s" % batches)
            # The last file's partial block is acknowledged when it arrives, not with a next request.
            closed = re.findall(r"closed, unacknowledged (\d+)", outputs["main"][1])
            check(closed == ["0"], "main: bytes left unacknowledged at the end %s" % closed)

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

        # A server that takes the connection and never greets (it sends type-1 packets, which
        # count as traffic) is dropped 30 s after the connect; the next attempts alternate between
        # the two ports, so the server listens on the usual one.
        if want("no_greeting"):
            host = spare_loopback(6112)
            check(host is not None, "no_greeting: no loopback address with port 6112 free")
            if host:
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


def check_control(args, scenario, outputs, work, content, files):
    """Cancellation, the idle connection's keep-alives and time-out, the switch to port 80 and
    its saving, and files stored only on the owner context, after storing was throttled."""
    def want(name):
        return not args.only or args.only in name

    # Cancelled while the 100 KB file is under way: the server finishes it and (knob) sends one
    # more; that one is ignored, and the request made again fetches the rest.
    if want("cancel"):
        bases = [BIG] + SMALL
        _, asked, seen, path = scenario("cancel", bases, ["--pause", "20", "--late-after-cancel"], cancel_at=20000)
        out, log = outputs["cancel"]
        check_files("cancel", path, content, files, bases)
        big_id = BIG + file_server.VERSION_STEP
        late = [int(x, 16) for x in re.findall(r"late 0x([0-9a-f]+)", log)]
        check("cancel, last %#x" % big_id in log, "cancel: not cancelled during the 100 KB file:\n%s" % log[-2000:])
        check(len(late) == 1 and "File %#x not expected; ignored" % late[0] in out,
              "cancel: the file sent after the cancel %s not ignored" % late)
        counts = [f for f, _ in asked]
        check(counts.count(big_id) == 1 and late and counts.count(late[0]) == 2,
              "cancel: requests %s" % [hex(f) for f in counts])
        cancelled = counters(out, "CANCELLED")
        check(cancelled.get("created") == cancelled.get("released"), "cancel: entries left %s" % cancelled)
        check(seen == 1, "cancel: %d connections" % seen)

    # Two requests for the same files share one entry each: cancelling the first leaves them
    # requested for the second, and each file is asked for once.
    if want("share"):
        bases = [BIG] + SMALL[:10]
        stats, asked, _, path = scenario("share", bases, ["--pause", "2"], share=1)
        out, log = outputs["share"]
        check_files("share", path, content, files, bases)
        counts = [f for f, _ in asked]
        check(len(counts) == len(set(counts)) and "cancel" not in log,
              "share: requests %s, cancel sent: %s" % ([hex(f) for f in counts], "cancel" in log))

    # A server reached only on port 80: 6112 first (refused), port 80 ten seconds later, which
    # is then saved; idle afterwards, keep-alives every second are answered. The next start
    # goes to port 80 at once.
    if want("port"):
        host = spare_loopback(80)
        if host is None:
            print("port_80: skipped, port 80 not available")
        else:
            stats, _, seen, path = scenario("port_80", SMALL[:3], host=host, port=80, client_port=6112,
                                            resolve=host, idle_times="1000,3000", linger=8)
            out, log = outputs["port_80"]
            check_files("port_80", path, content, files, SMALL[:3])
            tried = re.findall(re.escape(host) + r":(\d+): connecting", out)
            check(tried == ["6112", "80"], "port_80: connections tried on %s" % tried)
            check(stats.get("port") == 80 and saved_port(path) == 80,
                  "port_80: port in use %s, saved %s" % (stats.get("port"), saved_port(path)))
            check(log.count("keep-alive") >= 2 and "silent" not in out and seen == 1,
                  "port_80: %d keep-alives, %d connections" % (log.count("keep-alive"), seen))
            _, _, seen, _ = scenario("port_80_restart", SMALL[3:6], host=host, port=80, client_port="keep",
                                     path=path, resolve=host)
            out, _ = outputs["port_80_restart"]
            check_files("port_80_restart", path, content, files, SMALL[3:6])
            tried = re.findall(re.escape(host) + r":(\d+): connecting", out)
            check(tried == ["80"] and seen == 1, "port_80_restart: connections tried on %s" % tried)

    # Keep-alives left unanswered: the idle server is dropped after its silence.
    if want("idle_silent"):
        scenario("idle_silent", SMALL[:2], ["--ignore-keep-alive"], idle_times="1000,3000", linger=5)
        out, log = outputs["idle_silent"]
        check("File server silent; dropped" in out and "keep-alive" in log, "idle_silent: not dropped:\n%s" % out[-2000:])

    # Maps (chunk containers of type 3) are stored only by the owner context's commits, and not
    # while storing is throttled; the plain files go through the storing timer.
    if want("owner"):
        src, served = os.path.join(work, "maps-src"), os.path.join(work, "maps")
        make_maps(src)
        _, _, map_files = file_server.build_content(src, served, 1)
        map_files = {int(k): v for k, v in map_files.items()}
        _, map_content, _ = file_server.load_set(served)
        bases = sorted(b for b in map_files.values() if b >= MAPS)
        generated = next(fid for fid, base in map_files.items() if base == MAPS)
        stats, _, _, path = scenario("owner_throttled", bases, folder=served, throttled=1, load_maps=generated)
        out, _ = outputs["owner_throttled"]
        throttled = counters(out, "THROTTLED")
        check(throttled.get("state") != 3 and throttled.get("commits") == 0 and throttled.get("received") == len(bases) + 1,
              "owner_throttled: while throttled %s" % throttled)
        check(stats.get("commits") == 3, "owner_throttled: %s files stored by commits, expected the 3 maps" % stats.get("commits"))
        _, streams = check_files("owner_throttled", path, map_content, map_files, bases)
        # The downloader bloated each map into its cache stream.
        file_of = {base: fid for fid, base in map_files.items()}
        check_bloated_map("owner_throttled", map_content[file_of[MAPS]], streams.get((file_of[MAPS], 1)))
        # The generated map then loads from that stream as it is, with no second conversion.
        check("MAPLOAD %#x loaded 1 terrain 1" % generated in out,
              "owner_throttled: the generated map did not load from its cache stream:\n%s" % out[-2000:])
        check("Attempting to re-bloat" not in out and "LOG 2 Map '" not in out,
              "owner_throttled: the map's load did not take the cache stream as written:\n%s" % out[-2000:])
        for n in (1, 2):
            check((file_of[MAPS + n], 1) in streams, "owner_throttled: map %d has no cache stream" % (MAPS + n))


MAPS = 21000  # three maps, then three plain files
CLIENT_SECTIONS = ["Header", "Map Parameters", "Props", "Zones", "Collision", "CubeMap", "Terrain", "Mission", "Water",
                   "Path", "Environment", "Locations", "Light", "Shore", "Sight", "Sound", "VisData", "Occluders",
                   "NavMesh"]


def generated_map():
    """The content generator's stored map file."""
    with tempfile.TemporaryDirectory() as gen:
        subprocess.run([sys.executable, "-B", os.path.join(os.path.dirname(os.path.abspath(__file__)), "content",
                                                           "terrain.py"), "--out", gen], check=True)
        with open(os.path.join(gen, "terrain", "map.dat"), "rb") as f:
            return f.read()


def make_maps(folder):
    """The generator's map, two maps of the sections every map has with a mission body the
    conversion copies as it is, then three plain files."""
    os.makedirs(folder, exist_ok=True)
    for n in range(6):
        body = bytes(random.Random(n).getrandbits(8) for _ in range(3000))
        if n == 0:
            data = generated_map()
        elif n < 3:
            data = maps.container((0.0, 0.0, 3072.0, 3072.0), [(maps.SECTION_MISSION, body, None)])
        else:
            data = body
        with open(os.path.join(folder, str(MAPS + n)), "wb") as f:
            f.write(data)


def check_bloated_map(label, stored_map, bloated):
    """The cache stream the client wrote for a stored map: a client container of bloated chunks in
    the reading order of the client's sections, Header, Map Parameters, Mission and Environment (one
    form only) as stored, the other sections converted, and every dependency list as stored."""
    read = map_file.chunks(bloated or b"")
    if not check(read is not None, "%s: the map's cache stream is no container (%d bytes)" % (label, len(bloated or b""))):
        return
    file_type, chunks = read
    source = {c.id: c for c in map_file.chunks(stored_map)[1]}
    order = [map_file.SECTIONS.index(s) for s in CLIENT_SECTIONS]
    sections = [c.section for c in chunks if not c.dependencies]
    check(file_type == 3 and all(c.variant == 2 for c in chunks), "%s: type %d, variants %s" %
          (label, file_type, sorted({c.variant for c in chunks})))
    check(sections == [s for s in order if s in sections] and len(sections) == len(set(sections)),
          "%s: sections out of the client's order: %s" % (label, sections))
    check(sorted(sections) == sorted(c.section for c in source.values() if not c.dependencies),
          "%s: sections %s, stored %s" % (label, sections, sorted(c.section for c in source.values())))
    for c in chunks:
        stored = source.get(c.id & ~0xF0000000 | 1 << 28)
        if c.dependencies:
            check(map_file.names(c.body) == map_file.names(stored.body) and map_file.names(c.body),
                  "%s: the %s list %s" % (label, map_file.SECTIONS[c.section], map_file.names(c.body)))
        elif c.section in COPIED_SECTIONS:
            check(c.body == stored.body, "%s: %s not copied as stored" % (label, map_file.SECTIONS[c.section]))
        else:
            check(c.body != stored.body, "%s: %s not converted" % (label, map_file.SECTIONS[c.section]))
    print("%s: cache stream of %d bytes, chunks %s" % (label, len(bloated), " ".join("%08x" % c.id for c in chunks)))


# The sections the client keeps as stored: Header, Water, Map Parameters, Mission, Environment,
# Collision, Light, Sound, CubeMap, VisData and Occluders (the others are converted).
COPIED_SECTIONS = (0, 6, 7, 9, 12, 14, 15, 18, 19, 20, 21)


def saved_port(path):
    """ClientPort of the profile kept as archive file 1."""
    _, streams = stored(path)
    text = streams.get((1, 0), b"").decode("utf-16-le", "replace")
    found = re.search(r"ClientPort\s*=\s*(\d+)", text)
    return int(found.group(1)) if found else None


def every_id(files, bases):
    file_of = {base: fid for fid, base in files.items()}
    return [file_of[base] for base in bases]


def check_versions(args, scenario, work, src, served):
    """A second version, sent whole and as deltas: the first one is the delta base, then gone.
    The second manifest drops one base id: expanded against the first, it removes that file."""
    vanished = SMALL[15]
    make_source(src, 20261214, b"v2")
    os.remove(os.path.join(src, str(vanished)))
    served2 = os.path.join(work, "v2")
    _, _, files2 = file_server.build_content(src, served2, 2, compressor=args.compressor, previous=served)
    files2 = {int(k): v for k, v in files2.items()}
    _, content2, packed2 = file_server.load_set(served2)
    newer = SMALL[10:14]
    for name, knobs in [("version", []), ("delta", ["--compressed"])]:
        if args.only and args.only not in name:
            continue
        _, _, _, path = scenario(name + "1", newer + [vanished])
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
        if a:
            left = [i for i in a.directory if i & 0x7FFFFFFF in (vanished, vanished + file_server.VERSION_STEP)]
            check(not left, "%s2: ids of the vanished file left %s" % (name, [hex(i) for i in left]))


if __name__ == "__main__":
    sys.exit(main())
