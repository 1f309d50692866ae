#!/usr/bin/env python3
"""The downloader against tools/file_server.py on 127.0.0.1.

  downloader_check.py --run LAUNCHER EXE [--install IMAGE]

Builds a small content set, serves it, and runs the test program's DnLoop tests with the port,
a work folder and the base ids in the environment.

With --install the set's program build is IMAGE (a program file): a copy of EXE in a folder of
its own runs install mode's update, whose windows are answered on the X display with Enter (OK on
the folder page, then OK on "Unable To Install" once the installer, its registry steps failed by
the test, has been handed the fetched build).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import file_server  # noqa: E402
from check_util import check, summary, windows_path  # noqa: E402
from file_server_check import BIG, SMALL, Servers, free_port, make_source  # noqa: E402


def serve(work, image, *knobs):
    """The content set (with IMAGE as its program build) served on a free port; (servers, port)."""
    src = os.path.join(work, "src")
    make_source(src, 20261215)
    served = os.path.join(work, "v1")
    file_server.build_content(src, served, 1, build_image=image)
    port = free_port("127.0.0.1")
    servers = Servers(served, work, port)
    servers.start("127.0.0.1", *knobs)
    return servers, port


def install(run, image):
    import downloader_screen_check as screens
    from alert_screen_check import xdotool
    with tempfile.TemporaryDirectory(prefix="ov-dn-install-") as work:
        servers, port = serve(work, image)
        # The install folder is the program's own: a copy in a folder of its own.
        program = os.path.join(work, "game", os.path.basename(run[-1]))
        os.makedirs(os.path.dirname(program))
        shutil.copy(run[-1], program)
        os.environ.update(OV_DN_FOLDER=windows_path(work), OV_DN_PORT=str(port), OV_DN_IMAGE=windows_path(image))
        child = screens.start(program, run[0], "DnLoop.DISABLED_InstallModeFetchesTheBuildAndHandsItToTheInstaller")
        try:
            win = screens.window()
            check(win is not None, "install mode: no window named Orvalis")
            for page, name in [(screens.folder_page, "the folder page"),
                               (screens.install_failed_page, "Unable To Install")]:
                shown = win and screens.shot_until(page, 60)
                check(shown, "install mode: %s not shown" % name)
                if shown:
                    screens.focus(win)
                    xdotool("key", "Return")
            out, _ = child.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            out = ""
        finally:
            child.kill()
            servers.stop()
        check(child.wait() == 0 and "[  PASSED  ] 1 test" in out, "install mode (%s):\n%s" % (child.returncode,
                                                                                             out[-4000:]))
    return summary("downloader install")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--run", nargs="+", required=True)
    parser.add_argument("--install")
    args = parser.parse_args()
    run = [p for p in args.run if p]
    if args.install:
        return install(run, os.path.abspath(args.install))
    with tempfile.TemporaryDirectory(prefix="ov-dn-") as work:
        servers, port = serve(work, None, "--chunk", "512")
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
