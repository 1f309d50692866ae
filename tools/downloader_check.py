#!/usr/bin/env python3
"""The downloader against tools/file_server.py on 127.0.0.1.

  downloader_check.py --run LAUNCHER EXE [--install IMAGE [--complete]]

Builds a small content set, serves it, and runs the test program's DnLoop tests with the port,
a work folder and the base ids in the environment.

With --install the set's program build is IMAGE (a program file): a copy of EXE in a folder of
its own runs install mode's update, whose windows are answered on the X display with Enter (OK on
the folder page, then OK on "Unable To Install" once the installer, its registry steps failed by
the test, has been handed the fetched build); then again with a server build older than the
program, where the program's own file is handed over instead. With --complete as well, in a Wine prefix of its own,
every install step runs: the registry, shortcuts and program file are read back from the prefix,
and the build's record shows it was started with this run's arguments.
"""
import argparse
import filecmp
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import file_server  # noqa: E402
from check_util import check, summary, windows_path  # noqa: E402
from file_server_check import BIG, SMALL, Servers, free_port, make_source  # noqa: E402


MODEL = SMALL[36]  # a base id whose file becomes the content generator's model with pictures


def put_model(src):
    """The content generator's type-5 model (pictures in its chunks) as MODEL's file."""
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([sys.executable, "-B", os.path.join(os.path.dirname(os.path.abspath(__file__)), "content",
                                                           "models.py"), "--out", tmp],
                       check=True, stdout=subprocess.DEVNULL)
        folder = os.path.join(tmp, "models")
        for name in sorted(os.listdir(folder)):
            if name.endswith(".json"):
                with open(os.path.join(folder, name)) as f:
                    if json.load(f)["type"] == 5:
                        shutil.copy(os.path.join(folder, name[:-5] + ".mdl"), os.path.join(src, str(MODEL)))
                        return
    raise SystemExit("the content generator made no type-5 model")


def serve(work, image, *knobs, build_file_id=None, model=False):
    """The content set (with IMAGE as its program build, and MODEL's model when asked) served on a
    free port; (servers, port)."""
    src = os.path.join(work, "src")
    make_source(src, 20261215)
    if model:
        put_model(src)
    served = os.path.join(work, "v1")
    file_server.build_content(src, served, 1, build_file_id=build_file_id, build_image=image)
    port = free_port("127.0.0.1")
    servers = Servers(served, work, port)
    servers.start("127.0.0.1", *knobs)
    return servers, port


def answer(program, wine_run, test, pages, env):
    """Runs one DnLoop test in PROGRAM and answers its pages ((predicate, name) in order) with Enter
    on the X display; the test's output, or "" when it did not end."""
    import downloader_screen_check as screens
    from alert_screen_check import xdotool
    child = screens.start(program, wine_run, "DnLoop." + test, env)
    try:
        win = screens.window()
        check(win is not None, "install mode: no window named Orvalis")
        for page, name in pages:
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
    check(child.wait() == 0 and "[  PASSED  ] 1 test" in out, "install mode (%s):\n%s" % (child.returncode,
                                                                                         out[-4000:]))
    return out


def copy_program(exe, folder, name):
    program = os.path.join(folder, name)
    os.makedirs(folder)
    shutil.copy(exe, program)
    return program


OWN_BUILD = 379779  # the build file id the program is built as


def install(run, image):
    """The served build handed to the installer; then a server build older than the program's
    own, where the program itself is handed over instead."""
    import downloader_screen_check as screens
    for build_file_id, own in [(None, False), (OWN_BUILD - 1, True)]:
        with tempfile.TemporaryDirectory(prefix="ov-dn-install-") as work:
            servers, port = serve(work, image, build_file_id=build_file_id)
            # The install folder is the program's own: a copy in a folder of its own.
            program = copy_program(run[-1], os.path.join(work, "game"), os.path.basename(run[-1]))
            env = dict(os.environ, OV_DN_FOLDER=windows_path(work), OV_DN_PORT=str(port),
                       OV_DN_IMAGE=windows_path(image))
            if own:
                env["OV_DN_OWN"] = "1"
            try:
                answer(program, run[0], "DISABLED_InstallModeFetchesTheBuildAndHandsItToTheInstaller",
                       [(screens.folder_page, "the folder page"), (screens.install_failed_page, "Unable To Install")],
                       env)
            finally:
                servers.stop()
    return summary("downloader install")


def records(folder):
    """The stand-in's starts beside the installed program: [(program name, what, arguments)]."""
    try:
        with open(os.path.join(folder, "patch_record.txt"), encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError:
        return []
    return [(name, what, args) for name, what, _, args in (line.split("|", 3) for line in lines)]


def install_complete(run, image):
    """Install mode to the end in a fresh prefix of its own: a copy named as the setup program
    installs the served build into the default folder, which then runs."""
    import downloader_screen_check as screens
    from install_check import Prefix, check_installed
    test = "DISABLED_InstallModeInstallsTheBuildAndStartsIt"
    image_bytes = open(image, "rb").read()
    with tempfile.TemporaryDirectory(prefix="ov-dn-complete-") as work:
        prefix = Prefix(run[0], os.path.join(work, "prefix"), display=True)
        servers, port = serve(work, image)
        try:
            prefix.create()
            program = copy_program(run[-1], os.path.join(work, "setup"), "OvSetup.exe")
            env = dict(prefix.env, OV_DN_FOLDER=windows_path(work), OV_DN_PORT=str(port))
            answer(program, run[0], test, [(screens.folder_page, "the folder page")], env)
            path = (prefix.reg(r"HKLM\Software\Tallomer\Orvalis") or {}).get("Path", ("", ""))[1]
            if check(path.upper().startswith("C:\\"), "no installed program registered: %r" % path):
                folder = os.path.dirname(prefix.host(path))
                # The started build replaces itself by the program file and starts that: two starts.
                deadline = time.time() + 60
                while len(records(folder)) < 2 and time.time() < deadline:
                    time.sleep(0.5)
                args = " --gtest_also_run_disabled_tests --gtest_filter=DnLoop." + test
                started = records(folder)
                check(started == [("Ov.tmp", "handed over", args), ("Ov.exe", "runs", args)],
                      "the installed build's starts: %r" % started)
                check_installed(prefix, path, "machine", "user", image_bytes, source=windows_path(program))
            check(filecmp.cmp(program, run[-1], shallow=False), "the setup program was replaced")
        finally:
            servers.stop()
            prefix.kill()
    return summary("downloader install complete")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--run", nargs="+", required=True)
    parser.add_argument("--install")
    parser.add_argument("--complete", action="store_true")
    args = parser.parse_args()
    run = [p for p in args.run if p]
    if args.complete:
        return install_complete(run, os.path.abspath(args.install))
    if args.install:
        return install(run, os.path.abspath(args.install))
    # The cancel-in-flight case gets a server that stops the big file after its first packet until
    # the cancel arrives, so the file is in flight however slowly the machine runs.
    held = "DnLoop.CancelInFlightThenANewRequestCompletes"
    for name, knobs, tests in (("loop", ("--chunk", "512", "--pause", "2"), "DnLoop.*:-" + held),
                               ("held", ("--chunk", "512", "--hold-until-cancel", str(BIG + file_server.VERSION_STEP)), held)):
        with tempfile.TemporaryDirectory(prefix="ov-dn-") as work:
            servers, port = serve(work, None, *knobs, model=True)
            env = dict(os.environ, OV_DN_FOLDER=windows_path(work), OV_DN_PORT=str(port),
                       OV_DN_SMALL=",".join(str(b) for b in SMALL[30:36]), OV_DN_BIG=str(BIG),
                       OV_DN_MODEL="%d,%d" % (MODEL, MODEL + file_server.VERSION_STEP))
            try:
                done = subprocess.run(run + ["--gtest_brief=1", "--gtest_filter=" + tests], env=env,
                                      capture_output=True, text=True, timeout=280)
            finally:
                servers.stop()
            out = done.stdout + done.stderr
            check(done.returncode == 0, "DnLoop %s failed (%d):\n%s" % (name, done.returncode, out[-4000:]))
            check("SKIPPED" not in out, "DnLoop %s skipped:\n%s" % (name, out[-2000:]))
    return summary("downloader")


if __name__ == "__main__":
    sys.exit(main())
