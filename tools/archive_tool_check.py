#!/usr/bin/env python3
"""OvArchiveTool under Wine: files imported in two runs (one replacing a file of the first, whose
stream made from the old stream 0 goes with it) are what the independent reader finds in the
archive; an export gives the bytes back; bad ids and missing files fail with a message.

Usage: archive_tool_check.py <wine-run script> <OvArchiveTool.exe>
"""
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import archive  # noqa: E402
from archive_file_check import expand  # noqa: E402
from check_util import check, summary  # noqa: E402


def main(wine_run, tool):
    rng = random.Random(25)
    with tempfile.TemporaryDirectory() as folder:
        def put(name, data):
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
            return name

        def run(*args):
            return subprocess.run([wine_run, tool, "Ov.dat"] + list(args), cwd=folder, capture_output=True,
                                  text=True, timeout=120)

        files = {
            (376457, 0): bytes(rng.randrange(256) for _ in range(70000)),
            (12, 0): b"text " * 3000,
            (12, 3): b"",
            (7, 0): b"old",
            (7, 2): b"expanded from old",
        }
        first = run("import", "376457", put("a.bin", files[(376457, 0)]), "12", put("b.bin", files[(12, 0)]),
                    "12.3", put("c.bin", files[(12, 3)]), "7", put("d.bin", files[(7, 0)]),
                    "7.2", put("f.bin", files[(7, 2)]))
        check(first.returncode == 0, f"first import: {first.stderr}")
        files[(7, 0)] = b"new bytes"
        del files[(7, 2)]
        # The second through a list, whose file name has a space and a letter beyond ASCII.
        os.mkdir(os.path.join(folder, "in put"))
        put(os.path.join("in put", "\u00e9.bin"), files[(7, 0)])
        with open(os.path.join(folder, "pairs.txt"), "w", encoding="utf-8", newline="\r\n") as f:
            f.write(f"7 {os.path.join('in put', chr(0xe9) + '.bin')}\n\n")
        second = run("import", "@pairs.txt")
        check(second.returncode == 0, f"second import: {second.stderr}")

        with open(os.path.join(folder, "Ov.dat"), "rb") as f:
            data = f.read()
        a, faults = archive.verify(data)
        check(a is not None and not faults, f"archive faults: {faults}")
        if a:
            found = {}
            for (ident, stream), raw in archive.streams_of(a, data).items():
                entry = next(e for e in a.entries if e[4] == stream and data[e[0]:e[0] + e[1]] == raw)
                found[(ident, stream)] = expand(raw, entry[2])
            check(found == files, f"streams {sorted(found)} differ from {sorted(files)}")

        back = run("export", "376457", "back.bin")
        check(back.returncode == 0, f"export: {back.stderr}")
        with open(os.path.join(folder, "back.bin"), "rb") as f:
            check(f.read() == files[(376457, 0)], "export gives other bytes")

        put("bad.txt", b"5\n")
        for args, code in ((["import", "5.256", "a.bin"], 1), (["import", "5", "missing.bin"], 1),
                           (["import", "@bad.txt"], 1), (["import", "@none.txt"], 1),
                           (["export", "999", "x.bin"], 1), (["import", "5"], 2)):
            result = run(*args)
            check(result.returncode == code and (code == 2 or result.stderr.strip()),
                  f"{args}: exit {result.returncode}, {result.stderr!r}")
    return summary("archive tool checks")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
