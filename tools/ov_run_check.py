#!/usr/bin/env python3
"""End-to-end check of Ov.exe under Wine: the exit option, a playback start, and a run limited
to a number of frames whose event trace shows the loop's order, thread and pacing.

Usage: ov_run_check.py <Ov.exe> <wine-run script>
"""
import os
import re
import subprocess
import sys
import tempfile
import time

FRAMES = 120
FRAME_US = 1000000 / 60


def windows_path(path):
    """The program makes its own folder current: hand it absolute paths (Wine's drive Z:)."""
    return "Z:" + path.replace("/", "\\")


def run(wine_run, exe, args, cwd, limit):
    start = time.monotonic()
    # No pipes: Wine's helper processes would hold them open after the program ends.
    result = subprocess.run([wine_run, exe] + args, cwd=cwd, timeout=limit,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return result.returncode, time.monotonic() - start


def started_threads(lines):
    for line in lines:
        m = re.search(r" trace named threads started (\d+)$", line)
        if m:
            return int(m.group(1))
    return None


def check_exit(wine_run, exe, failures):
    # The program works in its own folder: nothing may appear there (no archive either).
    exe_folder = os.path.dirname(exe)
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


def check_playback(wine_run, exe, failures):
    # Playback start-up leaves the run to the playback context: it ends when that ends.
    with tempfile.TemporaryDirectory() as cwd:
        trace = windows_path(os.path.join(cwd, "trace.txt"))
        log = windows_path(os.path.join(cwd, "missing.log"))
        code, seconds = run(wine_run, exe, ["-nosound", "-devplayback", log, "-devtrace", trace], cwd, 60)
        print(f"playback: exit code {code} after {seconds:.2f} s")
        with open(os.path.join(cwd, "trace.txt"), encoding="utf-8", errors="replace") as f:
            types = [int(m.group(1)) for line in f for m in [re.search(r" trace evt (\d+) ", line)] if m]
        if code != 0 or types != [6]:
            failures.append(f"playback run: code {code}, events {types}")


def check_loop(wine_run, exe, failures):
    with tempfile.TemporaryDirectory() as cwd:
        # Development options go after the named ones.
        trace = windows_path(os.path.join(cwd, "trace.txt"))
        args = ["-nosound", "-devquitframes", str(FRAMES), "-devtrace", trace]
        code, seconds = run(wine_run, exe, args, cwd, 120)
        print(f"{FRAMES} frames: exit code {code} after {seconds:.2f} s")
        if code != 0:
            failures.append(f"frame-limited run exited with {code}")
        # Paced at 60 frames per second: never faster, and not much slower.
        if not FRAMES / 60 * 0.9 <= seconds <= FRAMES / 60 + 20:
            failures.append(f"{FRAMES} frames took {seconds:.2f} s")
        with open(os.path.join(cwd, "trace.txt"), encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()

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
    expected = [4] + [1, 2, 41] * FRAMES + [6]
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
        if abs(mean - FRAME_US) > 0.1 * FRAME_US:
            failures.append(f"mean frame interval {mean / 1000:.3f} ms")
    else:
        failures.append("no frames traced")


def main():
    exe, wine_run = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    failed = 0
    checks = (check_exit, check_playback, check_loop)
    for check in checks:
        failures = []
        check(wine_run, exe, failures)
        for failure in failures:
            print("FAILED:", failure)
        failed += bool(failures)
    print(f"{len(checks) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
