#!/usr/bin/env python3
"""End-to-end check of Ov.exe under Wine: the exit option, a playback start, a run limited
to a number of frames whose event trace shows the loop's order, thread and pacing, the frame cap
of the FpsLimit preference and the fps option (frames a second, processor time), a
recorded run with scripted input that the independent reader parses and that plays back the same,
the start-up failures (logs that cannot be played, a malformed command line, an archive that
cannot be opened or that another program holds), a damaged archive, a disk that fills up, a close request from the
system and the end of the session. The program runs as a copy in a folder of its own.

Usage: ov_run_check.py <Ov.exe> <wine-run script>
"""
import contextlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import archive  # noqa: E402
from check_util import ov_copy, ov_write_archive, windows_path  # noqa: E402
import evt_log  # noqa: E402

FRAMES = 120
APP_MESSAGE = 35
# The game window's own input as it opens: activation, focus, placement, size and the pointer, and
# the back end's notice of a device it reset (post-processing's render targets at the UI's start).
WINDOW_INPUT = {0, 9, 31, 34, 36, 37}
FOCUS_GAINED = 36
ACTIVE_FRAME_US = 1000000 / 400
PREFS_FILE = 3
FRAME_US = 1000000 / 60



def run(wine_run, exe, args, cwd, limit):
    start = time.monotonic()
    # No pipes: Wine's helper processes would hold them open after the program ends. No file
    # servers either: the downloader stays off.
    result = subprocess.run([wine_run, exe] + args + ["-devnodownload"], cwd=cwd, timeout=limit,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return result.returncode, time.monotonic() - start


AGENT_VIEW = re.compile(r" (AvInitialize)\(\)$| AvShutdown\(\) after \d+ updates and \d+ draws$")


def agent_view_starts(lines):
    """How often the agent view started, each start stopped before the next one and by the end;
    None when a start or a stop comes out of turn."""
    running, starts = False, 0
    for line in lines:
        m = AGENT_VIEW.search(line)
        if not m:
            continue
        starting = m.group(1) is not None
        if starting == running:
            return None
        running = starting
        starts += starting
    return None if running else starts


def started_threads(lines):
    for line in lines:
        m = re.search(r" trace named threads started (\d+)$", line)
        if m:
            return int(m.group(1))
    return None


def check_exit(wine_run, exe, failures):
    # The program works in its own folder: nothing may appear there (no archive either).
    exe_folder = os.path.dirname(exe)
    # An archive left by an earlier run would hide one made now.
    if os.path.exists(os.path.join(exe_folder, "Ov.dat")):
        os.remove(os.path.join(exe_folder, "Ov.dat"))
    before = set(os.listdir(exe_folder))
    for spelling in ("-exit", "-EXIT", "/exit"):
        with tempfile.TemporaryDirectory() as cwd:
            code, seconds = run(wine_run, exe, [spelling], cwd, 60)
            print(f"{spelling}: exit code {code} after {seconds:.2f} s")
            if code != 0:
                failures.append(f"{spelling} exited with {code}")
            if seconds > 10:
                failures.append(f"{spelling} took {seconds:.1f} s")
            created = (set(os.listdir(exe_folder)) - before) | set(os.listdir(cwd))
            if created:
                failures.append(f"{spelling} left files behind: {sorted(created)}")
    with tempfile.TemporaryDirectory() as cwd:
        trace = windows_path(os.path.join(cwd, "trace.txt"))
        code, _ = run(wine_run, exe, ["-exit", "-devtrace", trace], cwd, 60)
        with open(os.path.join(cwd, "trace.txt"), encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
        events = [line for line in lines if " trace evt " in line]
        if code != 0 or events:
            failures.append(f"-exit with a trace: code {code}, {len(events)} events raised")
        if started_threads(lines) != 0:
            failures.append(f"-exit started {started_threads(lines)} named threads (workers)")


def read_trace(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read().splitlines()


def traced_types(lines):
    return [int(m.group(1)) for line in lines for m in [re.search(r" trace evt (\d+) ", line)] if m]


def traced_build(lines):
    for line in lines:
        m = re.search(r" trace build (\d+)$", line)
        if m:
            return int(m.group(1))
    return None


def play(wine_run, exe, cwd, log_name, trace_name, limit=120):
    """Plays a log of the folder back; returns the exit code and the trace's lines."""
    args = ["-nosound", "-devplayback", windows_path(os.path.join(cwd, log_name)),
            "-devtrace", windows_path(os.path.join(cwd, trace_name))]
    code, _ = run(wine_run, exe, args, cwd, limit)
    return code, read_trace(os.path.join(cwd, trace_name))


def check_dsound(wine_run, exe, failures):
    """-dsound opens the DirectSound device (Wine's, over the tests' silent ALSA device) and quits cleanly."""
    with tempfile.TemporaryDirectory() as cwd:
        trace = windows_path(os.path.join(cwd, "trace.txt"))
        code, seconds = run(wine_run, exe, ["-dsound", "-devquitframes", "30", "-devtrace", trace], cwd, 120)
        print(f"-dsound: exit code {code} after {seconds:.2f} s")
        with open(os.path.join(cwd, "trace.txt"), encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
        refused = [line for line in lines if "Sound failed to init" in line or "serious sound error" in line]
        if code != 0 or refused or not any("UiCreateRoot()" in line for line in lines):
            failures.append(f"-dsound run: code {code}, {refused or 'no start-up'}")


def check_playback(wine_run, exe, failures):
    # Playback start-up leaves the run to the playback context: it ends when that ends. A log
    # holding only its header plays nothing.
    with tempfile.TemporaryDirectory() as cwd:
        # The build number comes from a trace of the program itself.
        run(wine_run, exe, ["-exit", "-devtrace", windows_path(os.path.join(cwd, "build.txt"))], cwd, 60)
        build = traced_build(read_trace(os.path.join(cwd, "build.txt")))
        with open(os.path.join(cwd, "empty.log"), "wb") as f:
            f.write(struct.pack("<II", evt_log.MAGIC, build or 0))
        code, lines = play(wine_run, exe, cwd, "empty.log", "trace.txt", 60)
        types = traced_types(lines)
        print(f"playback of an empty log: exit code {code}, events {types}")
        if code != 0 or types != [6]:
            failures.append(f"playback run: code {code}, events {types}")


def check_loop(wine_run, exe, failures):
    with tempfile.TemporaryDirectory() as cwd:
        trace = windows_path(os.path.join(cwd, "trace.txt"))
        args = ["-nosound", "-devquitframes", str(FRAMES), "-devtrace", trace]
        code, seconds = run(wine_run, exe, args, cwd, 120)
        print(f"{FRAMES} frames: exit code {code} after {seconds:.2f} s")
        if code != 0:
            failures.append(f"frame-limited run exited with {code}")
        with open(os.path.join(cwd, "trace.txt"), encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
        # Paced at 60 frames per second (400 with the window in focus): never faster, and not much slower.
        rate = 400 if any(re.search(rf" trace evt {FOCUS_GAINED} ", line) for line in lines) else 60
        if not FRAMES / rate * 0.9 <= seconds <= FRAMES / 60 + 20:
            failures.append(f"{FRAMES} frames took {seconds:.2f} s")

    main_thread = None
    handler_threads = set()
    workers = set()
    types = []
    frame_us = []
    starts = quits = 0
    names = set()
    for line in lines:
        m = re.search(r" trace (main|start|quit) thread (\d+) name (\S+)$", line)
        if m:
            if m.group(1) == "main":
                main_thread = int(m.group(2))
            else:
                handler_threads.add(int(m.group(2)))
                names.add(m.group(3))
                starts += m.group(1) == "start"
                quits += m.group(1) == "quit"
            continue
        m = re.search(r" trace evt (\d+) thread (\d+) worker (\d+) us (\d+)$", line)
        if m:
            kind = int(m.group(1))
            types.append(kind)
            handler_threads.add(int(m.group(2)))
            workers.add(int(m.group(3)))
            if kind == 2:
                frame_us.append(int(m.group(4)))

    if (started_threads(lines) or 0) < 2:
        failures.append(f"{started_threads(lines)} named threads started, not the two workers")
    # The agent view lives from a map's load to its session's end: a run that enters no game
    # never starts it.
    views = agent_view_starts(lines)
    if views != 0:
        failures.append(f"agent view started without a game: {views} starts (None: out of turn)")
    expected = [4] + [1, 2, 41] * FRAMES + [6]
    # The connection layer's application messages (its server lookup) come when the system answers.
    focused = FOCUS_GAINED in types
    types = [t for t in types if t != APP_MESSAGE and t not in WINDOW_INPUT]
    if types != expected:
        failures.append(f"event order differs: {len(types)} events, first {types[:8]}, last {types[-5:]}")
    if starts != 1 or quits != 1:
        failures.append(f"start handler ran {starts} times, quit handler {quits} times")
    if len(handler_threads) != 1 or main_thread in handler_threads or main_thread is None:
        failures.append(f"handlers ran on threads {sorted(handler_threads)}, main thread {main_thread}")
    if names != {"W9xWorker"}:
        failures.append(f"handlers ran on threads named {sorted(names)}")
    if not workers <= {1, 2} or len(workers) != 1:
        failures.append(f"worker ids {sorted(workers)}")
    if len(frame_us) >= 2:
        intervals = [b - a for a, b in zip(frame_us, frame_us[1:])]
        mean = sum(intervals) / len(intervals)
        print(f"mean frame interval {mean / 1000:.3f} ms over {len(intervals)} intervals "
              f"(min {min(intervals) / 1000:.3f}, max {max(intervals) / 1000:.3f})")
        # With the window in focus the UI's default cap of 400 frames per second applies, else 60;
        # a busy machine may draw slower (the frame cap check measures the pace where it can).
        if mean < 0.9 * (ACTIVE_FRAME_US if focused else FRAME_US):
            failures.append(f"mean frame interval {mean / 1000:.3f} ms (window in focus: {focused})")
    else:
        failures.append("no frames traced")


# The frame cap: the FpsLimit choices 2 (60 frames a second) and 1 (30: below the inactive
# window's 60 too) and the fps option, with vertical sync off (a virtual display has no vertical
# blank to wait for, and with it on a cap at the refresh rate is lifted); the rate over the last
# 5 s of the frames at most 10 % above the cap and, where the machine draws at least twice the cap
# without it, at most 10 % below. What the machine draws is measured by runs under the active
# window's own cap of 400 before and after the capped runs (the slower counts): on a busy machine
# a capped rate below the cap says nothing about the cap.
CAP_RUNS = [("VerticalSync=0,FpsLimit=2", [], 60), ("VerticalSync=0,FpsLimit=1", [], 30),
            ("VerticalSync=0", ["-fps", "45"], 45)]
REFERENCE_RUN = ("VerticalSync=0", [], 60)
CAP_SECONDS = 5


def frame_times(lines):
    return [int(m.group(1)) for line in lines for m in [re.search(r" trace evt 2 thread \d+ worker \d+ us (\d+)$", line)]
            if m]


def measure_cap(wine_run, exe, prefs, options, frames):
    """Frames a second over the last CAP_SECONDS of a run of `frames` frames (printed with its
    processor time), its exit code and the frames it traced."""
    import resource
    with tempfile.TemporaryDirectory() as cwd:
        # The frames' demo in place of the pre-game screen: its 3-D scene takes Wine's software
        # device longer than a 60th of a second, and the cap is what is measured.
        args = ["-nosound", "-windowed", "-devuidemo", "-devprefvalue", prefs] + options + \
            ["-devquitframes", str(frames), "-devtrace", windows_path(os.path.join(cwd, "trace.txt"))]
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        code, seconds = run(wine_run, exe, args, cwd, 120)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        times = frame_times(read_trace(os.path.join(cwd, "trace.txt")))
    cpu = after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime
    end = times[-1] if times else 0
    last = [t for t in times if t >= end - CAP_SECONDS * 1000000]
    rate = (len(last) - 1) / ((last[-1] - last[0]) / 1e6) if len(last) > 1 and last[-1] > last[0] else 0
    print(f"-devprefvalue {prefs} {' '.join(options)}: {rate:.1f} frames a second over the last {CAP_SECONDS} s; "
          f"{cpu:.1f} s of processor time in {seconds:.1f} s ({cpu / seconds:.2f} cores, "
          f"{1000 * cpu / frames:.1f} ms a frame with start and quit), exit code {code}")
    return rate, code, len(times)


def check_frame_cap(wine_run, exe, failures):
    def capped(prefs, options, cap):
        frames = int(cap * (CAP_SECONDS + 2))
        rate, code, count = measure_cap(wine_run, exe, prefs, options, frames)
        name = f"-devprefvalue {prefs} {' '.join(options)}".strip()
        if code != 0 or count != frames:
            failures.append(f"{name}: exit code {code}, {count} of {frames} frames")
        return name, rate

    reference = capped(*REFERENCE_RUN)[1]
    rates = [(cap,) + capped(prefs, options, cap) for prefs, options, cap in CAP_RUNS]
    reachable = min(reference, capped(*REFERENCE_RUN)[1])
    print(f"reachable without a lower cap: {reachable:.1f} frames a second")
    for cap, name, rate in rates:
        if rate > 1.1 * cap or (reachable >= 2 * cap and rate < 0.9 * cap):
            failures.append(f"{name}: {rate:.1f} frames a second under a cap of {cap}, "
                            f"{reachable:.1f} reachable")


RECORD_FRAMES = 60
EMAIL = "player@example.test"
# The script's input (MainDevInput.cpp), by the frame whose end queues it: it is raised in the next tick.
SCRIPTED = {5: [37], 10: [25, 25, 3, 26], 20: [31, 29, 31, 32, 33], 30: [25, 25, 26, 26]}


def check_recorded_log(path, build, failures):
    """The independent reader's view of a recorded run."""
    try:
        file_build, records = evt_log.read(path)
    except evt_log.LogError as error:
        failures.append(f"recorded log unreadable: {error}")
        return None
    print(f"recorded log: {len(records)} records, build {file_build}")
    if file_build != build:
        failures.append(f"recorded log of build {file_build}, program build {build}")
    start = records[0]
    if start.type != evt_log.START or len(start.payload) != evt_log.START_HEADER + evt_log.START_RECORD:
        failures.append(f"first record type {start.type} of {len(start.payload)} bytes, not the start")
        return records
    params = start.payload[evt_log.START_HEADER:]
    password = params[evt_log.PASSWORD_OFFSET:evt_log.PASSWORD_OFFSET + evt_log.PASSWORD_BYTES]
    if any(password):
        failures.append("the recorded start record carries a password")
    if params[12:12 + 2 * len(EMAIL)].decode("utf-16-le") != EMAIL:
        failures.append("the recorded start record lost the e-mail address")
    if records[-1].type != 6:
        failures.append(f"last record type {records[-1].type}, not quit")
    ticks = evt_log.ticks(records)
    if len(ticks) != RECORD_FRAMES:
        failures.append(f"{len(ticks)} ticks recorded, not {RECORD_FRAMES}")
    for index, tick in enumerate(ticks):
        types = [r.type for r in tick if r.type != APP_MESSAGE and r.type not in WINDOW_INPUT]
        inputs = [t for t in SCRIPTED.get(index, []) if t not in WINDOW_INPUT]
        if types != [1] + inputs + [2, 41]:
            failures.append(f"tick {index + 1} recorded {types}")
            break
        if tick[-1].words()[0] != index + 1:
            failures.append(f"tick {index + 1} has the frame result {tick[-1].words()}")
            break
    return records


def rewrite(source, target, edit):
    with open(source, "rb") as f:
        data = bytearray(f.read())
    with open(target, "wb") as f:
        f.write(edit(data))


def check_record_playback(wine_run, exe, failures):
    with tempfile.TemporaryDirectory() as cwd:
        log = os.path.join(cwd, "run.log")
        args = ["-nosound", "-email", EMAIL, "-password", "not-in-the-log",
                "-devquitframes", str(RECORD_FRAMES), "-devinput", "-devrecord", windows_path(log),
                "-devtrace", windows_path(os.path.join(cwd, "record.txt"))]
        code, seconds = run(wine_run, exe, args, cwd, 120)
        recorded = read_trace(os.path.join(cwd, "record.txt"))
        print(f"recorded run: exit code {code} after {seconds:.2f} s")
        if code != 0 or not os.path.exists(log):
            failures.append(f"recorded run: code {code}, log written: {os.path.exists(log)}")
            return
        records = check_recorded_log(log, traced_build(recorded), failures)
        if records is None:
            return
        if traced_types(recorded) != [r.type for r in records]:
            failures.append("the log's records differ from the events the run raised")

        # Played back: the same events reach the handlers; the frame results agree.
        code, played = play(wine_run, exe, cwd, "run.log", "play.txt")
        mismatches = [line for line in played if " trace mismatch " in line]
        print(f"playback: exit code {code}, {len(traced_types(played))} events, {len(mismatches)} mismatches")
        if code != 0 or traced_types(played) != traced_types(recorded) or mismatches:
            failures.append(f"playback: code {code}, same events {traced_types(played) == traced_types(recorded)}, "
                            f"mismatches {mismatches[:2]}")

        # A frame result that differs from the replay's is reported, once.
        results = [r for r in records if r.type == 41]
        target = results[15]

        def tamper(data):
            struct.pack_into("<I", data, target.offset + 5, target.words()[1] ^ 1)
            return data
        rewrite(log, os.path.join(cwd, "tampered.log"), tamper)
        code, lines = play(wine_run, exe, cwd, "tampered.log", "tampered.txt")
        mismatches = [line for line in lines if " trace mismatch " in line]
        print(f"tampered frame result: exit code {code}, {len(mismatches)} mismatch reported")
        if code != 0 or len(mismatches) != 1:
            failures.append(f"tampered frame result: code {code}, mismatch lines {mismatches}")

        # An unknown type byte, and a record cut short, end the playback there.
        cut = records[[r.type for r in records].index(33)]
        for name, edit in (("unknown", lambda data: data[:cut.offset] + bytes([42]) + data[cut.offset:]),
                           ("truncated", lambda data: data[:cut.offset + 10])):
            rewrite(log, os.path.join(cwd, name + ".log"), edit)
            code, lines = play(wine_run, exe, cwd, name + ".log", name + ".txt")
            types = traced_types(lines)
            played_before = [r.type for r in records if r.offset < cut.offset]
            invalid = [line for line in lines if line.endswith("Event log file invalid")]
            print(f"{name} record: exit code {code}, {len(types)} events, {len(invalid)} invalid-log lines")
            # Every record before the fault is played, nothing after it; the playback then ends.
            if code != 0 or types[:-1] != played_before or types[-1:] != [6] or len(invalid) != 1:
                failures.append(f"{name} record: code {code}, events {types[-8:]}, invalid lines {invalid}")


def data_folder():
    """The program's folder for logs and reports in the tests' prefix (scripts/wine-test's default)."""
    prefix = os.environ.get("WINEPREFIX") or os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                                             "build", "test-prefix")
    users = os.path.join(prefix, "drive_c", "users")
    user = next(name for name in sorted(os.listdir(users)) if name != "Public")
    return os.path.join(users, user, "Documents", "Orvalis")


def crash_log_size():
    path = os.path.join(data_folder(), "Tallomer.log")
    return os.path.getsize(path) if os.path.exists(path) else 0


def logged(lines, text):
    return [line for line in lines if line.startswith("2 ") and text in line]


def check_refused_playback(wine_run, exe, failures):
    """Logs that cannot be played end the run with a failure code and the reason in the log,
    never through an assertion and its crash report."""
    folder = os.path.dirname(exe)
    run(wine_run, exe, ["-exit", "-devtrace", windows_path(os.path.join(folder, "build.txt"))], folder, 60)
    build = traced_build(read_trace(os.path.join(folder, "build.txt")))
    cases = (
        ("missing.log", None, "Failed to open playback file '"),
        ("empty.log", b"", "Invalid playback file '"),
        ("badmagic.log", struct.pack("<II", 0x65767473, build), "Invalid playback file '"),
        ("otherbuild.log", struct.pack("<II", evt_log.MAGIC, build + 1),
         f"Incorrect build id for playback file '{windows_path(os.path.join(folder, 'otherbuild.log'))}': "
         f"found {build + 1}, expected {build}"),
    )
    for name, content, text in cases:
        if content is not None:
            with open(os.path.join(folder, name), "wb") as f:
                f.write(content)
        before = crash_log_size()
        code, lines = play(wine_run, exe, folder, name, name + ".txt", 60)
        crashed = crash_log_size() != before
        found = logged(lines, text) and logged(lines, "Start-up ended: the event log cannot be played back")
        print(f"{name}: exit code {code}, reason logged: {bool(found)}, crash report: {crashed}")
        if code != 1 or not found or crashed:
            failures.append(f"{name}: exit code {code}, \"{text}\" logged {bool(found)}, crash report {crashed}")


def check_unwritable_trace(wine_run, exe, failures):
    """A trace file in a folder that does not exist ends start-up with a failure code, the file
    and the reason in the log."""
    folder = os.path.dirname(exe)
    trace = windows_path(os.path.join(folder, "nodir", "x.txt"))
    output = os.path.join(folder, "stderr.txt")
    with open(output, "wb") as f:
        code = subprocess.run([wine_run, exe, "-nosound", "-devnodownload", "-devquitframes", "5", "-devtrace", trace], cwd=folder,
                              timeout=60, stdout=subprocess.DEVNULL, stderr=f,
                              env=dict(os.environ, OV_LOG_STDERR="1")).returncode
    said = wait_lines(output, f"log 2 -devtrace {trace}: the file cannot be written", 0)
    ended = wait_lines(output, "log 2 Start-up ended: the trace file cannot be written", 0)
    print(f"trace file in a missing folder: exit code {code}, file named {bool(said)}, end logged {bool(ended)}")
    if code != 1 or not said or not ended:
        failures.append(f"trace file in a missing folder: exit code {code}, file named {bool(said)}, "
                        f"end logged {bool(ended)}")


def utf16_file(path, text):
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + text.encode("utf-16-le"))


def check_bad_command_lines(wine_run, exe, failures):
    """A malformed command line stops the option parse with one log line; start-up goes on, and an
    -exit after the fault still ends the run, says so in a second line and ends with exit code 1
    and "Start-up ended", so that a script that only checks a command line learns of the fault."""
    folder = os.path.dirname(exe)
    files = {"empty.rsp": b"", "utf8.rsp": "\ufeff-nosound".encode("utf-8"),
             "large.rsp": b"\xff\xfe" + b"-\x00" * (1 << 20)}
    for name, content in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(content)
    # A chain of response files deeper than the parser follows.
    for depth in range(20):
        utf16_file(os.path.join(folder, f"deep{depth}.rsp"), f"@{windows_path(os.path.join(folder, f'deep{depth + 1}.rsp'))}")
    utf16_file(os.path.join(folder, "deep20.rsp"), "-nosound")

    def at(name):
        return "@" + windows_path(os.path.join(folder, name))
    os.makedirs(os.path.join(folder, "folder.rsp"), exist_ok=True)

    def invalid(name, why):
        return f"Invalid file: {windows_path(os.path.join(folder, name))} ({why})"
    # Each bad response file says which check it failed.
    cases = (
        (["-bogus"], "Invalid argument: bogus"),
        (["-nosound", "extra"], "Too many arguments: extra"),
        ([at("missing.rsp")], invalid("missing.rsp", "missing")),
        ([at("folder.rsp")], invalid("folder.rsp", "a folder")),
        ([at("empty.rsp")], invalid("empty.rsp", "no UTF-16 byte-order mark FF FE")),
        ([at("utf8.rsp")], invalid("utf8.rsp", "no UTF-16 byte-order mark FF FE")),
        ([at("large.rsp")], invalid("large.rsp", "too big or unreadable")),
        ([at("deep0.rsp")], invalid("deep8.rsp", "nested too deep")),
    )
    # The development options go before the fault (they would be lost behind a bad response file):
    # the log comes to the standard error output; the -exit behind the fault ends the run.
    for args, text in cases:
        output = os.path.join(folder, "stderr.txt")
        with open(output, "wb") as f:
            program = subprocess.Popen([wine_run, exe, "-devnodownload"] + args + ["-exit"], cwd=folder,
                                       stdout=subprocess.DEVNULL,
                                       stderr=f, env=dict(os.environ, OV_LOG_STDERR="1"))
        try:
            stops = wait_lines(output, "log 2 Command line ignored from an error on: ", 30)
            try:
                code = program.wait(timeout=60)
                still_running = False
            except subprocess.TimeoutExpired:
                still_running = True
                code = close_politely(wine_run, exe, program)
        finally:
            if program.poll() is None:
                program.kill()
        # The terminal shows warnings and errors only: routine lines would bury them.
        routine = wait_lines(output, "log 0 ", 0) + wait_lines(output, "log 1 ", 0)
        exit_said = wait_lines(output, "log 2 -exit stands after the error: the run ends as asked", 0)
        ended = wait_lines(output, "log 2 Start-up ended: the command line has an error", 0)
        print(f"{args[0]}: exit code {code}, logged {stops}, -exit ignored {still_running}, "
              f"-exit said {len(exit_said)}, end said {len(ended)}, routine lines {len(routine)}")
        if (code != 1 or len(stops) != 1 or not stops[0].endswith(text) or still_running or routine
                or len(exit_said) != 1 or len(ended) != 1):
            failures.append(f"{args}: exit code {code}, log lines {stops}, -exit ignored {still_running}, "
                            f"end said {len(ended)}, routine lines {routine[:3]}")


def wait_lines(path, prefix, limit):
    """The lines of a file that begin with prefix, once there is one (or the limit has passed)."""
    end = time.monotonic() + limit
    while True:
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = [line.rstrip("\r\n") for line in f if line.startswith(prefix)]
        if lines or time.monotonic() > end:
            return lines
        time.sleep(0.1)


def repeat_until_ended(command, program, limit=60, env=None):
    """Runs command every three seconds until the program ends (a request made before the program
    has its window finds none). Its exit code, or None."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        subprocess.run(command, env=env, timeout=120, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            return program.wait(timeout=3)
        except subprocess.TimeoutExpired:
            pass
    return None


def close_politely(wine_run, exe, program, limit=60):
    """Sends the program's windows a close message (taskkill without force) until it ends. Its exit
    code, or None."""
    return repeat_until_ended([wine_run, "taskkill", "/im", os.path.basename(exe)], program, limit)


def check_archive(wine_run, exe, failures):
    """A run opens or creates the data archive beside the program (not in the current folder). A
    new archive lacks the composite data file: start-up ends once the archive is made."""
    path = os.path.join(os.path.dirname(exe), "Ov.dat")
    if os.path.exists(path):
        os.remove(path)
    with tempfile.TemporaryDirectory() as cwd:
        code, _ = run(wine_run, exe, ["-nosound", "-devquitframes", "2"], cwd, 120)
        if os.listdir(cwd):
            failures.append(f"a run left files in the current folder: {sorted(os.listdir(cwd))}")
    if code != 1:
        failures.append(f"run with a new archive exited with {code}")
    if not os.path.exists(path):
        failures.append("no Ov.dat beside the program after a run")
        return
    # A plain data file: no execute bits, no group or other write.
    mode = os.stat(path).st_mode & 0o777
    if mode & 0o133:
        failures.append(f"Ov.dat has the mode {mode:o}")
    with open(path, "rb") as f:
        data = f.read()
    a, faults = archive.verify(data)
    if a:
        print(f"archive beside the program: table at {a.table_offset}, {len(a.entries)} entries, "
              f"flags {a.header[6]}")
    failures.extend(f"Ov.dat: {fault}" for fault in faults)


LOSS_HINT = "files the program fetches come again from the file servers, files imported into it must be imported again"
SPARE_FILE = 0x7A5E01  # nothing reads it


def check_damaged_archive(wine_run, exe, failures):
    """What a damaged archive loses is said at level 2 with how it comes back: a truncated one that
    keeps no table is made new; a damaged stream of a file start-up does not read is dropped and
    named by a run with -repair, which checks every stored file."""
    folder = os.path.dirname(exe)
    path = os.path.join(folder, "Ov.dat")
    output = os.path.join(folder, "stderr.txt")

    def logged_run(args):
        with open(output, "wb") as f:
            code = subprocess.run([wine_run, exe, "-nosound", "-devnodownload", "-devquitframes", "3"] + args,
                                  cwd=folder, timeout=120, stdout=subprocess.DEVNULL, stderr=f,
                                  env=dict(os.environ, OV_LOG_STDERR="1")).returncode
        return code, wait_lines(output, "log 2 ", 0)

    ov_write_archive(path, exe, {SPARE_FILE: bytes(range(256)) * 4})
    with open(path, "rb") as f:
        data = f.read()
    with open(path, "wb") as f:
        f.write(data[:700])
    code, lines = logged_run([])
    made_new = any("Archive has no recoverable table; making it new: its 700 bytes and every file in them are "
                   "lost; " + LOSS_HINT in line for line in lines)
    print(f"truncated archive: exit code {code}, loss and remedy said {made_new}")
    if not made_new:
        failures.append(f"truncated archive: no level-2 line with what was lost and how it comes back: {lines[:3]}")

    a, _ = archive.verify(data)
    head = a.directory[SPARE_FILE]
    damaged = bytearray(data)
    damaged[a.entries[head][0] + 5] ^= 0xFF
    with open(path, "wb") as f:
        f.write(damaged)
    code, lines = logged_run(["-repair"])
    dropped = any(f"Archive repair dropped damaged files: 1 (ids {SPARE_FILE:#x}); " + LOSS_HINT in line
                  for line in lines)
    with open(path, "rb") as f:
        _, faults = archive.verify(f.read())
    print(f"damaged stream with -repair: exit code {code}, drop said {dropped}, archive faults {faults}")
    if code != 0 or not dropped or faults:
        failures.append(f"damaged stream with -repair: exit code {code}, drop said {dropped}, archive faults {faults}")


def check_archive_failure(wine_run, exe, failures):
    """An archive that cannot be opened (here a folder named Ov.dat) is tried again, then an error
    box says so; once it is closed the run ends with a failure code and the reason in the log."""
    with tempfile.TemporaryDirectory() as folder:
        copy = os.path.join(folder, "Ov.exe")
        shutil.copy(exe, copy)
        os.mkdir(os.path.join(folder, "Ov.dat"))
        trace = os.path.join(folder, "trace.txt")
        args = ["-nosound", "-devquitframes", "3", "-devtrace", windows_path(trace), "-devnodownload"]
        program = subprocess.Popen([wine_run, copy] + args, cwd=folder, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            end = time.monotonic() + 60
            while time.monotonic() < end and not logged(read_trace(trace) if os.path.exists(trace) else [],
                                                        "Unable To Open Archive File"):
                time.sleep(0.2)
            code = close_politely(wine_run, copy, program)
        finally:
            if program.poll() is None:
                program.kill()
        lines = read_trace(trace)
        attempts = sum(1 for line in lines if "Unable to open archive file " in line)
        found = (logged(lines, "Unable to open archive file " + windows_path(os.path.join(folder, "Ov.dat")))
                 and logged(lines, "Unable To Open Archive File") and attempts == 10
                 and logged(lines, "Start-up ended: the data archive cannot be opened"))
        print(f"folder named Ov.dat: exit code {code}, reason logged: {bool(found)}, events {traced_types(lines)}")
        if code != 1 or not found or traced_types(lines):
            failures.append(f"folder named Ov.dat: exit code {code}, reason logged {bool(found)}")


def check_archive_locked(wine_run, exe, failures):
    """An archive that another program holds open is tried 10 times, 500 ms apart, then the error
    box says so; once it is closed the run ends with a failure code."""
    with tempfile.TemporaryDirectory() as folder:
        copy = os.path.join(folder, "Ov.exe")
        shutil.copy(exe, copy)
        archive_path = os.path.join(folder, "Ov.dat")
        # A command shell keeps Ov.dat open for its output while it waits for a line of input.
        holder = subprocess.Popen([wine_run, "cmd", "/c", "set /p x=>>" + windows_path(archive_path)],
                                  stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        program = None
        code = None
        try:
            end = time.monotonic() + 60
            while time.monotonic() < end and not os.path.exists(archive_path):
                time.sleep(0.1)
            # The log comes through the standard error output, line by line as it is written.
            output = os.path.join(folder, "stderr.txt")
            with open(output, "wb") as f:
                program = subprocess.Popen([wine_run, copy, "-nosound", "-devnodownload"], cwd=folder,
                                           stdout=subprocess.DEVNULL, stderr=f, env=dict(os.environ, OV_LOG_STDERR="1"))
            attempt = "log 2 Unable to open archive file " + windows_path(archive_path)
            first = wait_lines(output, attempt, 60) and time.monotonic()
            boxed = wait_lines(output, "log 2 Alert: Unable To Open Archive File", 60) and time.monotonic()
            attempts = len(wait_lines(output, attempt, 0))
            code = close_politely(wine_run, copy, program)
        finally:
            holder.stdin.close()
            for process in (program, holder):
                if process and process.poll() is None:
                    try:
                        process.wait(timeout=30)
                    except subprocess.TimeoutExpired:
                        process.kill()
        # Nine pauses of 500 ms lie between the first attempt and the last.
        seconds = boxed - first if first and boxed else 0
        print(f"archive held by another program: {attempts} attempts over {seconds:.2f} s, exit code {code}")
        if attempts != 10 or seconds < 4.0 or code != 1:
            failures.append(f"archive held by another program: {attempts} attempts over {seconds:.2f} s, "
                            f"exit code {code}")


def fill(folder):
    """Fills the file system of the folder to the last byte."""
    fd = os.open(os.path.join(folder, "filler"), os.O_WRONLY | os.O_CREAT)
    try:
        while True:
            os.write(fd, bytes(1024))
    except OSError:
        pass
    finally:
        os.close(fd)


def check_disk_full(wine_run, exe, failures):
    """A disk that fills up: the box says "Disk full!", its text and the run's end are logged, and
    once the box is closed the program ends with a failure code. The program runs from a small
    file system of its own (a tmpfs, when one can be mounted here)."""
    with tempfile.TemporaryDirectory() as folder, tempfile.TemporaryDirectory() as cwd:
        size = os.path.getsize(exe) // 1024 + 256
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}k", "tmpfs", folder],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
        if not mounted:
            print("disk full: skipped (no tmpfs can be mounted here)")
            return
        try:
            copy = ov_copy(exe, folder)
            fill(folder)
            output = os.path.join(cwd, "stderr.txt")
            # A preference change makes the run write to its archive.
            with open(output, "wb") as f:
                program = subprocess.Popen([wine_run, copy, "-nosound", "-devnodownload", "-devquitframes", "120",
                                            "-devprefvalue", "VolMusic=33"], cwd=cwd, stdout=subprocess.DEVNULL,
                                           stderr=f, env=dict(os.environ, OV_LOG_STDERR="1"))
            try:
                shown = wait_lines(output, "log 2 Alert: Disk full!", 60)
                code = close_politely(wine_run, copy, program)
            finally:
                if program.poll() is None:
                    program.kill()
            ended = wait_lines(output, "log 2 Run ended: the disk is full", 0)
            print(f"disk full: exit code {code}, box logged {bool(shown)}, end logged {bool(ended)}")
            if code != 1 or not shown or not ended:
                failures.append(f"disk full: exit code {code}, box logged {bool(shown)}, end logged {bool(ended)}")
        finally:
            subprocess.run(["umount", "-l", folder], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def check_closed_by_the_system(wine_run, exe, failures, what, close, env=None, codes=(0,)):
    """Runs the program until its save timer waits on a preference change, has close(program)
    end it, and checks that the quit sequence ran and saved the preference; the exit code is one of
    codes."""
    folder = os.path.dirname(exe)
    ov_write_archive(os.path.join(folder, "Ov.dat"), exe)
    trace = os.path.join(folder, "close.txt")
    if os.path.exists(trace):
        os.remove(trace)
    args = ["-nosound", "-devprefvalue", "VolMusic=33", "-devtrace", windows_path(trace), "-devnodownload"]
    program = subprocess.Popen([wine_run, exe] + args, cwd=folder, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, env=env)
    try:
        # The save timer waits three seconds after the change: ask well before.
        end = time.monotonic() + 60
        while time.monotonic() < end and traced_types(read_trace(trace) if os.path.exists(trace) else []).count(2) < 5:
            time.sleep(0.05)
        code = close(program)
    finally:
        if program.poll() is None:
            program.kill()
    lines = read_trace(trace)
    quit_handled = any(re.search(r" trace quit thread \d+ name W9xWorker$", line) for line in lines)
    types = traced_types(lines)
    with open(os.path.join(folder, "Ov.dat"), "rb") as f:
        data = f.read()
    a, faults = archive.verify(data)
    saved = a is not None and (PREFS_FILE, 0) in archive.streams_of(a, data)
    print(f"{what}: exit code {code}, quit handler ran {quit_handled}, last event {types[-1:]}, "
          f"preferences saved {saved}")
    if code not in codes or not quit_handled or types[-1:] != [6] or not saved or faults:
        failures.append(f"{what}: code {code}, quit handler {quit_handled}, events end {types[-3:]}, "
                        f"saved {saved}, archive faults {faults}")


def check_polite_close(wine_run, exe, failures):
    """A request from the system to end the program (taskkill without force sends its windows a
    close message) runs the quit sequence: a preference change that waits for its save timer is
    saved."""
    check_closed_by_the_system(wine_run, exe, failures, "close request",
                               lambda program: close_politely(wine_run, exe, program))


@contextlib.contextmanager
def own_prefix(wine_run, exe, **variables):
    """A copy of the program in a folder with a Wine prefix of its own (so its own Wine session),
    under the given environment variables: (copy, env). The session is ended afterwards."""
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, WINEPREFIX=os.path.join(folder, "prefix"), **variables)
        copy = ov_copy(exe, folder)
        subprocess.run([wine_run, "cmd", "/c", "exit"], env=env, timeout=300, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        try:
            yield copy, env
        finally:
            subprocess.run(["/usr/lib/wine/wineserver", "-k"], env=env, capture_output=True)
            subprocess.run(["/usr/lib/wine/wineserver", "-w"], env=env, capture_output=True, timeout=60)


def unused_display():
    """A display name no X server on this machine answers to (none has its socket or lock)."""
    for number in range(77, 1000):
        if not any(os.path.exists(p) for p in (f"/tmp/.X11-unix/X{number}", f"/tmp/.X{number}-lock")):
            return f":{number}"
    raise RuntimeError("every display number from 77 to 999 is in use")


def check_unreachable_display(wine_run, exe, failures):
    """A display that cannot be reached ends start-up with a failure code and the reason. In a Wine
    session of its own: a running session keeps the display it started on."""
    with own_prefix(wine_run, exe, DISPLAY=unused_display(), OV_LOG_STDERR="1") as (copy, env):
        # The output goes to a file: the new session's system processes inherit it and may keep a pipe
        # open long after the program ended.
        with tempfile.TemporaryFile() as errors:
            try:
                code = subprocess.run([wine_run, copy, "-nosound", "-devnodownload"], cwd=os.path.dirname(copy),
                                      env=env, stdout=subprocess.DEVNULL, stderr=errors, timeout=120).returncode
            except subprocess.TimeoutExpired:
                code = None
            errors.seek(0)
            text = errors.read().decode("utf-8", "replace")
    reason = "Start-up ended: the user interface could not start" in text
    print(f"unreachable display: exit code {code}, reason logged {reason}")
    if code != 1 or not reason:
        failures.append(f"unreachable display: exit code {code}, reason logged {reason}")


def check_end_of_session(wine_run, exe, failures):
    """The end of the session (wineboot --end-session sends every window the end-session messages)
    runs the quit sequence too. In a Wine prefix of its own: the messages reach every program of a
    prefix."""
    with own_prefix(wine_run, exe) as (copy, env):

        def end_session(program):
            return repeat_until_ended([wine_run, "wineboot", "--end-session"], program, env=env)

        # Once the end-session messages are answered the system may end the process before it
        # returns from its loop: the quit sequence has run by then, so that kill counts too.
        check_closed_by_the_system(wine_run, copy, failures, "end of session", end_session, env, (0, -9))


def main():
    built, wine_run = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    failed = 0
    checks = (check_exit, check_dsound, check_playback, check_loop, check_frame_cap, check_record_playback, check_refused_playback,
              check_bad_command_lines, check_unwritable_trace, check_archive, check_damaged_archive, check_archive_failure, check_archive_locked,
              check_disk_full, check_polite_close, check_end_of_session, check_unreachable_display)
    # Names after the two arguments run only those checks (while a change to one of them is made).
    if sys.argv[3:]:
        checks = tuple(c for c in checks if c.__name__ in sys.argv[3:])
    # A copy in a folder of its own: the build's program and the archive beside it are a person's.
    with tempfile.TemporaryDirectory() as folder:
        exe = os.path.join(folder, "Ov.exe")
        shutil.copy(built, exe)
        for check in checks:
            # The others run beside a new archive with the files start-up reads.
            if check not in (check_exit, check_archive):
                ov_write_archive(os.path.join(folder, "Ov.dat"), built)
            failures = []
            check(wine_run, exe, failures)
            for failure in failures:
                print("FAILED:", failure)
            failed += bool(failures)
    print(f"{len(checks) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
