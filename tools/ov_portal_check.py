#!/usr/bin/env python3
"""The login portal at Ov.exe's start-up, with the stand-in library seeded into the program's
archive by OvArchiveTool: the "portal" option reaches the library's initialisation; where the
library cannot be written beside the program, the program takes a temporary copy of it and
runs on to its frame limit.

Usage: ov_portal_check.py <wine-run script> <Ov.exe> <OvArchiveTool.exe> <OvPortalStandIn.dll>
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from check_util import check, ov_copy, summary, windows_path  # noqa: E402

FILE_ID = "376457"
LIBRARY = "OvLoginClient.dll"
FRAMES = "30"


def seed(wine_run, tool, stand_in, folder):
    """The stand-in library imported into the archive Ov.dat in `folder` as the portal's file."""
    run = subprocess.run([wine_run, tool, os.path.join(folder, "Ov.dat"), "import", FILE_ID, stand_in],
                         capture_output=True, text=True, timeout=120)
    check(run.returncode == 0, f"seeding the archive: exit {run.returncode}: {run.stdout.strip()} {run.stderr.strip()}")


def prepare(wine_run, program, tool, stand_in, folder):
    exe = ov_copy(program, folder)
    seed(wine_run, tool, stand_in, folder)
    return exe


def run_program(wine_run, exe, folder, args):
    """Runs to the frame limit; answers the exit code, the stand-in's log and whether frames ran."""
    log = os.path.join(folder, "standin.log")
    trace = os.path.join(folder, "trace.txt")
    env = dict(os.environ, OV_PORTAL_STANDIN_LOG=windows_path(log), OV_PORTAL_STANDIN="", OV_CRASH_HEADLESS="1")
    # The log and the trace go to a folder of their own: the program's may be read-only.
    code = subprocess.run([wine_run, exe, "-nosound", "-devnodownload", "-devunsigned", "-devquitframes", FRAMES,
                           "-devtrace", windows_path(trace)] + args, cwd=folder, env=env, timeout=180,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    lines = open(log, encoding="utf-8", errors="replace").read() if os.path.exists(log) else ""
    framed = os.path.exists(trace) and " trace evt 2 " in open(trace, encoding="utf-8", errors="replace").read()
    return code, lines, framed


def main(wine_run, program, tool, stand_in):
    with tempfile.TemporaryDirectory() as work:
        # The option reaches the library; the library is written beside the program.
        folder = os.path.join(work, "writable")
        os.mkdir(folder)
        exe = prepare(wine_run, program, tool, stand_in, folder)
        code, log, framed = run_program(wine_run, exe, work, ["-portal", "127.0.0.5:7001"])
        check(code == 0 and framed, f"run with -portal: exit {code}, frames {framed}")
        check("PortalInitializeWithParams 1 0 127.0.0.5:7001" in log, f"the portal option did not arrive: {log!r}")
        check(os.path.exists(os.path.join(folder, LIBRARY)), "the library was not written beside the program")

        # The library's place beside the program cannot be written (a folder holds it: denied
        # even to a root user, whom a read-only folder would not stop): the temporary copy,
        # and the run goes on.
        folder = os.path.join(work, "readonly")
        os.mkdir(folder)
        exe = prepare(wine_run, program, tool, stand_in, folder)
        os.mkdir(os.path.join(folder, LIBRARY))
        for name in ("standin.log", "trace.txt"):
            if os.path.exists(os.path.join(work, name)):
                os.remove(os.path.join(work, name))
        code, log, framed = run_program(wine_run, exe, work, [])
        check(code == 0 and framed, f"run with the library's place denied: exit {code}, frames {framed}")
        check("PortalInitialize 6112" in log, f"the portal was not initialised from a copy: {log!r}")
        check(os.path.isdir(os.path.join(folder, LIBRARY)), "the library's place was replaced")
    return summary("portal at start-up")


if __name__ == "__main__":
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
