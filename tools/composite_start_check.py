#!/usr/bin/env python3
"""Ov.exe's start-up with a broken composite data file, under Wine: a copy whose archive lacks
the file and one whose archive holds a cut copy each end start-up with their reason and exit code
1; the cut copy is gone from the archive afterwards (read back with the independent archive
reader). Each copy runs in a folder of its own.

Usage: composite_start_check.py <Ov.exe> <wine-run script>
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "content"))
import archive  # noqa: E402
from check_util import COMPOSITE_DATA_FILE, check, ov_copy, ov_start_files, summary  # noqa: E402
import composites  # noqa: E402

CUT = 1000  # inside the first race's lists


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
    return summary("composite data at start-up")


if __name__ == "__main__":
    sys.exit(main())
