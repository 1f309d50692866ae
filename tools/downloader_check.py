#!/usr/bin/env python3
"""The downloader against tools/file_server.py on 127.0.0.1.

  downloader_check.py --run LAUNCHER EXE

Builds a small content set, serves it, and runs the test program's DnLoop tests with the port,
a work folder and the base ids in the environment.
"""
import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import file_server  # noqa: E402
from check_util import check, summary, windows_path  # noqa: E402
from file_server_check import BIG, SMALL, Servers, free_port, make_source  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--run", nargs="+", required=True)
    args = parser.parse_args()
    run = [p for p in args.run if p]
    with tempfile.TemporaryDirectory(prefix="ov-dn-") as work:
        src = os.path.join(work, "src")
        make_source(src, 20261215)
        served = os.path.join(work, "v1")
        file_server.build_content(src, served, 1)
        port = free_port("127.0.0.1")
        servers = Servers(served, work, port)
        servers.start("127.0.0.1", "--chunk", "512")
        env = dict(os.environ, OV_DN_FOLDER=windows_path(work), OV_DN_PORT=str(port),
                   OV_DN_SMALL=",".join(str(b) for b in SMALL[30:36]), OV_DN_BIG=str(BIG))
        try:
            done = subprocess.run(run + ["--gtest_brief=1", "--gtest_filter=DnLoop.*"], env=env,
                                  capture_output=True, text=True, timeout=280)
        finally:
            servers.stop()
        out = done.stdout + done.stderr
        check(done.returncode == 0, "DnLoop failed (%d):\n%s" % (done.returncode, out[-4000:]))
        check("SKIPPED" not in out, "DnLoop skipped:\n%s" % out[-2000:])
    return summary("downloader")


if __name__ == "__main__":
    sys.exit(main())
