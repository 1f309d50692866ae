#!/usr/bin/env python3
"""The README's first command as a new user meets it: in a copy of the checkout's files (no build
folder, no Wine prefix), with a fresh home folder, no locale and no display, the command runs
exactly as written with -exit and with -devquitframes 120 (and a trace file named by a relative
path, which must appear in the folder the command was given in, and a trailing option without its
value, which must not swallow run.sh's own options); each must end with exit code 0 and
leave no process behind (its virtual display, its prefix's Wine server). On a terminal of its own
(a pseudo-terminal), Ctrl+C (SIGINT to the whole foreground process group), the terminal closing
(SIGHUP) and a SIGTERM to the command close the program through its quit sequence, again leaving
nothing behind. --help lists the options without starting anything; a second copy started while
the first runs gives way. Last, tools/readme_screens.py drives the run on a display of its own and
reads its screens' English texts back by OCR.

Usage: readme_check.py <checkout> <scratch folder>
"""
import fcntl
import os
import re
import select
import shlex
import shutil
import signal
import subprocess
import sys
import termios
import threading
import time
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import check, summary, windows_path  # noqa: E402

# The first run builds the program: generous.
BUILD_LIMIT = 1800
RUN_LIMIT = 300


def first_command(readme):
    """The README's first indented command line, without its comment."""
    with open(readme, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"^ {4}(bash \S+)", line)
            if m:
                return shlex.split(m.group(1))
    raise SystemExit("no command in the README")


def copy_checkout(checkout, target):
    """The files a fresh clone has: the tracked ones as they are in the working tree, or without
    git everything but the build folder."""
    try:
        listed = subprocess.run(["git", "-C", checkout, "ls-files", "-z"], check=True, capture_output=True).stdout
        names = filter(None, listed.decode().split("\0"))
    except (OSError, subprocess.CalledProcessError):
        names = []
        for root, dirs, files in os.walk(checkout):
            if root == checkout:
                dirs[:] = [d for d in dirs if d not in ("build", ".git")]
            names += [os.path.relpath(os.path.join(root, name), checkout) for name in files]
    for name in names:
        source = os.path.join(checkout, name)
        if not os.path.isfile(source):
            continue  # deleted in the working tree
        os.makedirs(os.path.dirname(os.path.join(target, name)), exist_ok=True)
        shutil.copy2(source, os.path.join(target, name))


def left_behind(token):
    """Processes that carry the run's marker in their environment (all it started inherit it)."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                if token in f.read().split(b"\0"):
                    with open(f"/proc/{pid}/cmdline", "rb") as c:
                        arguments = c.read().replace(b"\0", b" ").decode(errors="replace")
                    found.append(f"{pid} {arguments}")
        except OSError:
            pass
    return found


def settled(token, limit=10):
    """What is left once the processes that are ending have had a moment."""
    end = time.monotonic() + limit
    while left_behind(token) and time.monotonic() < end:
        time.sleep(0.2)
    return left_behind(token)


def environment(home, marker):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WINEPREFIX", "LANG", "LANGUAGE") and not k.startswith("LC_")}
    # The compiler cache stays the user's (a fresh one would build everything from nothing).
    if "CCACHE_DIR" not in env:
        cache = subprocess.run(["ccache", "-k", "cache_dir"], capture_output=True, text=True)
        if cache.returncode == 0 and cache.stdout.strip():
            env["CCACHE_DIR"] = cache.stdout.strip()
    env["HOME"] = home
    env["OV_README_CHECK"] = marker
    return env


def wait_for_frames(trace, count, limit):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if os.path.exists(trace):
            with open(trace, encoding="utf-8", errors="replace") as f:
                if sum(" trace evt 2 " in line for line in f) >= count:
                    return True
        time.sleep(0.1)
    return False


class Terminal:
    """The command on a pseudo-terminal of its own, as a user's shell would start it: the session's
    leader and its foreground process group. What it writes is kept."""

    def __init__(self, command, cwd, env):
        self.master, slave = os.openpty()

        def take_terminal():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
        self.process = subprocess.Popen(command, cwd=cwd, env=env, stdin=slave, stdout=slave, stderr=slave,
                                        preexec_fn=take_terminal)
        os.close(slave)
        self.output = bytearray()
        self.closing = threading.Event()
        # A terminal nobody reads fills up and stops the writer.
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        # Never blocked in a read: the terminal hangs up only once nothing uses its master side.
        while not self.closing.is_set():
            if not select.select([self.master], [], [], 0.1)[0]:
                continue
            try:
                data = os.read(self.master, 4096)
            except OSError:
                return
            if not data:
                return
            self.output += data

    def press_ctrl_c(self):
        os.write(self.master, b"\x03")

    def close(self):
        """The terminal goes away (its window closed): the kernel hangs it up."""
        if self.master >= 0:
            self.closing.set()
            self.reader.join()
            os.close(self.master)
            self.master = -1

    def text(self):
        return self.output.decode(errors="replace")


def main():
    checkout, scratch = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    shutil.rmtree(scratch, ignore_errors=True)
    clone = os.path.join(scratch, "ov")
    home = os.path.join(scratch, "home")
    os.makedirs(home)
    copy_checkout(checkout, clone)
    command = first_command(os.path.join(clone, "README.md"))
    marker = str(uuid.uuid4())
    token = f"OV_README_CHECK={marker}".encode()
    env = environment(home, marker)
    # Cache hits for the copy's compiles: paths are taken relative to the checkout.
    env.setdefault("CCACHE_BASEDIR", checkout)

    # A relative path names a file of the folder the command was given in (not the program's).
    relative = "relative-trace.txt"
    # The second run ends with an option missing its value: run.sh's own options go first, so
    # -devlocal cannot be taken for that value (the run would then find no file server and fail).
    for args, limit in ((["-exit"], BUILD_LIMIT), (["-devquitframes", "120", "-devtrace", relative, "-fps"], RUN_LIMIT)):
        with open(os.path.join(scratch, "output.txt"), "wb") as out:
            start = time.monotonic()
            try:
                code = subprocess.run(command + args, cwd=clone, env=env, stdout=out, stderr=subprocess.STDOUT,
                                      timeout=limit).returncode
            except subprocess.TimeoutExpired:
                code = None
        print(f"{shlex.join(command + args)}: exit code {code} after {time.monotonic() - start:.1f} s")
        check(code == 0, f"{shlex.join(command + args)} ended with {code}")
        left = settled(token)
        check(not left, f"{shlex.join(command + args)} left processes behind: {left}")
        if code != 0:
            with open(os.path.join(scratch, "output.txt"), encoding="utf-8", errors="replace") as f:
                print("".join(f.readlines()[-30:]))
    check(os.path.exists(os.path.join(clone, relative)), f"-devtrace {relative} did not write {relative} in the checkout")

    # --help: the options of both tables, nothing started.
    result = subprocess.run(command + ["--help"], cwd=clone, env=env, capture_output=True, text=True, timeout=60)
    listed = all(option in result.stdout for option in ("-nosound", "-prefresetlocal", "-devquitframes", "-devtrace"))
    print(f"--help: exit code {result.returncode}, options listed {listed}")
    check(result.returncode == 0 and listed and not settled(token, 0),
          f"--help: exit code {result.returncode}, options listed {listed}")

    # Ctrl+C on the terminal, the terminal closed, or a SIGTERM while the program runs: a close
    # request, the quit sequence, a clean end. The virtual display and the file test server must not
    # see the terminal's Ctrl+C (a display gone first ends the program without its quit sequence).
    for how in ("Ctrl+C", "SIGHUP", "SIGTERM"):
        trace = os.path.join(scratch, f"trace-{how}.txt")
        args = ["-nosound", "-devtrace", windows_path(trace)]
        terminal = Terminal(command + args, clone, env)
        program = terminal.process
        second = None
        try:
            running = wait_for_frames(trace, 5, RUN_LIMIT)
            if how == "Ctrl+C":
                # One run at a time: a second copy gives way at once and says why.
                second = subprocess.run(command + ["-nosound"], cwd=clone, env=env, capture_output=True, text=True,
                                        timeout=RUN_LIMIT)
                terminal.press_ctrl_c()
            elif how == "SIGHUP":
                terminal.close()
            else:
                program.send_signal(signal.SIGTERM)
            code = program.wait(timeout=60)
        except subprocess.TimeoutExpired:
            code = None
        finally:
            if program.poll() is None:
                program.kill()
            terminal.close()
        with open(trace, encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
        quit_handled = any(re.search(r" trace quit thread \d+ name W9xWorker$", line) for line in lines)
        print(f"{how} while running: exit code {code}, quit sequence ran {quit_handled}")
        check(running and code == 0 and quit_handled,
              f"{how}: frames seen {running}, exit code {code}, quit sequence ran {quit_handled}\n"
              + "".join(terminal.text().splitlines(True)[-20:]))
        if second is not None:
            gave_way = second.returncode == 1 and "another scripts/run.sh" in second.stderr
            print(f"a second copy while the first runs: exit code {second.returncode}, gave way {gave_way}")
            check(gave_way, f"a second copy: exit code {second.returncode}\n{second.stderr[-2000:]}")
        left = settled(token)
        check(not left, f"{how} left processes behind: {left}")

    # The same run's screens, in English, read back by OCR; its login and creation captures are kept
    # beside the scratch folder (the README's pictures under docs/ are such captures).
    kept = os.path.join(os.path.dirname(scratch), "readme-screens")
    try:
        # Debian's Python: the screens' check reads captures with python3-numpy and python3-pil.
        code = subprocess.run(["/usr/bin/python3", "-B", os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                   "readme_screens.py"),
                               clone, os.path.join(scratch, "screens"), "--docs", kept], env=env,
                              timeout=RUN_LIMIT * 3).returncode
    except subprocess.TimeoutExpired:
        code = None
    print(f"the run's screens by OCR: exit code {code}; captures in {kept}")
    check(code == 0, f"the run's screens by OCR: exit code {code}")
    left = settled(token)
    check(not left, f"the screens' run left processes behind: {left}")

    shutil.rmtree(scratch, ignore_errors=True)
    return summary("README command")


if __name__ == "__main__":
    sys.exit(main())
