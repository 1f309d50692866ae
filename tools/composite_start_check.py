#!/usr/bin/env python3
"""Ov.exe's start-up and its composite data file, under Wine: a copy whose archive lacks the file
and one whose archive holds a cut copy each end start-up with their reason and exit code 1; the
cut copy is gone from the archive afterwards (read back with the independent archive reader).
Then a copy with downloads from tools/file_server.py's start-up set on 127.0.0.1:6112 (as
scripts/run.sh runs it: the generated file also put into the archive under its base id) starts,
twice: the served version replaces the local copy under the base id, and the second start, with
the fetched manifest loaded from the archive, still finds it. Each copy runs in a folder of its own.

Usage: composite_start_check.py <Ov.exe> <wine-run script>
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "content"))
import archive  # noqa: E402
from check_util import (COMPOSITE_DATA_FILE, check, ov_content, ov_copy, ov_register_install,  # noqa: E402
                        ov_start_files, summary)
import composites  # noqa: E402
import file_server  # noqa: E402

CUT = 1000  # inside the first race's lists
PORT = 6112  # the file servers' port of -devlocal
OWN_BUILD = 379779  # the program's own build: nothing to update
SERVED = 48  # files of the start-up list served, as scripts/run.sh serves them


def start(wine_run, exe, files):
    """Runs a copy beside an archive of `files` (the start-up files replaced); (exit code, log
    lines, archive streams afterwards)."""
    with tempfile.TemporaryDirectory() as folder:
        copy = ov_copy(exe, folder)
        with open(os.path.join(folder, "Ov.dat"), "wb") as f:
            f.write(archive.pack(files) if files else archive.new_archive())
        output = os.path.join(folder, "stderr.txt")
        with open(output, "wb") as f:
            code = subprocess.run([wine_run, copy, "-nosound", "-windowed", "-devnodownload", "-devquitframes", "5"],
                                  cwd=folder, timeout=120, stdout=subprocess.DEVNULL, stderr=f,
                                  env=dict(os.environ, OV_LOG_STDERR="1")).returncode
        with open(output, encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
        with open(os.path.join(folder, "Ov.dat"), "rb") as f:
            data = f.read()
    a, faults = archive.verify(data)
    check(not faults, f"archive faults afterwards: {faults}")
    return code, lines, archive.streams_of(a, data) if a else {}


def start_with_downloads(wine_run, exe):
    """Two runs of a copy with downloads, in a Wine prefix of its own with the copy registered as
    the installed program; the served composite data file is the generated one."""
    with tempfile.TemporaryDirectory(prefix="ov-cps-") as work:
        folder = os.path.join(work, "game")
        os.makedirs(folder)
        copy = ov_copy(exe, folder)
        env = dict(os.environ, WINEPREFIX=os.path.join(work, "prefix"), OV_LOG_STDERR="all")
        ov_register_install(wine_run, env, copy)
        served = os.path.join(work, "served")
        _, _, files = file_server.build_startup(os.path.join(ov_content(exe), "data", "tables.json"), served, SERVED,
                                                OWN_BUILD)
        file_id = next(f for f, base in files.items() if base == COMPOSITE_DATA_FILE)
        server = file_server.spawn(served, PORT, os.path.join(work, "server.log"))
        if not check(server, f"no file server on 127.0.0.1:{PORT} (port in use?)"):
            return
        try:
            for run in ("first", "second"):
                output = os.path.join(work, f"{run}.txt")
                with open(output, "wb") as f:
                    code = subprocess.run([wine_run, copy, "-nosound", "-windowed", "-devlocal", "-devquitframes", "5"],
                                          cwd=folder, timeout=240, stdout=subprocess.DEVNULL, stderr=f,
                                          env=env).returncode
                with open(output, encoding="utf-8", errors="replace") as f:
                    lines = f.read().splitlines()
                loaded = [line for line in lines if "Composite data: " in line]
                print(f"{run} start with downloads: exit code {code}; {loaded[-1] if loaded else 'no composite data'}")
                errors = [line for line in lines if line.startswith("log 2 ")]
                check(code == 0 and loaded,
                      f"{run} start with downloads: exit code {code}:\n" + "\n".join(errors[-20:]))
                with open(os.path.join(folder, "Ov.dat"), "rb") as f:
                    stored = f.read()
                a, faults = archive.verify(stored)
                check(not faults, f"{run} start with downloads: archive faults {faults}")
                if a:
                    entry = a.directory.get(COMPOSITE_DATA_FILE)
                    check(entry and entry == a.directory.get(file_id),
                          f"{run} start with downloads: base id {COMPOSITE_DATA_FILE} names entry {entry}, "
                          f"not the served version {file_id:#x}'s {a.directory.get(file_id)}")
        finally:
            server.kill()
            server.wait()
            subprocess.run(["/usr/lib/wine/wineserver", "-k"], env=env, capture_output=True)
            subprocess.run(["/usr/lib/wine/wineserver", "-w"], env=env, capture_output=True, timeout=60)


def ended(lines, reason):
    return any(line.endswith("Start-up ended: " + reason) for line in lines)


def main():
    exe, wine_run = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    data = ov_start_files(exe)[COMPOSITE_DATA_FILE]
    check(composites.parse(data[:CUT]) is None, "the cut copy still parses")

    code, lines, _ = start(wine_run, exe, {})
    print(f"archive without the file: exit code {code}")
    check(code == 1, f"archive without the file: exit code {code}")
    check(ended(lines, "Failed to open composite data file"), "archive without the file: no reason logged:\n"
          + "\n".join(lines[-20:]))

    code, lines, streams = start(wine_run, exe, {COMPOSITE_DATA_FILE: data[:CUT]})
    print(f"cut file: exit code {code}, archive files afterwards {sorted(streams)}")
    check(code == 1, f"cut file: exit code {code}")
    check(ended(lines, "Failed to parse composite data file (corrupt)"), "cut file: no reason logged:\n"
          + "\n".join(lines[-20:]))
    check((COMPOSITE_DATA_FILE, 0) not in streams, "the cut file is still in the archive")

    start_with_downloads(wine_run, exe)
    return summary("composite data at start-up")


if __name__ == "__main__":
    sys.exit(main())
