#!/usr/bin/env python3
"""Ov.exe's start-up update under Wine with tools/file_server.py on 127.0.0.1:6112.

  self_update_check.py <Ov.exe> <wine-run>

In a Wine prefix of its own (the copy is registered as the installation there), with copies of
the program in a temporary folder:
- no file server (names that do not resolve): "Unable To Connect" is logged and shown; Enter on it ends the run
  with exit code 1 and the reason logged;
- -image: every file of the manifest is fetched and the run ends;
- a newer build signed with the certificate that signed the running program is fetched, checked,
  started through self-patching with the same arguments, copies itself over Ov.exe and starts it
  (the three generations; later greetings name the running build, so the third goes on to play);
- an unsigned image, and one signed with another certificate, are refused with a message and the
  program goes on with its own build.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import file_server  # noqa: E402
import sign_test_files  # noqa: E402
from check_util import check, ov_register_install, ov_start_files, summary, windows_path  # noqa: E402

OWN_BUILD = 379779
PORT = 6112


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.split()


def press_enter_on_window(run, text, limit=90):
    """Enter on the window named Orvalis once the log shows the text; True when it was found."""
    end = time.time() + limit
    while time.time() < end:
        found = xdotool("search", "--name", "^Orvalis$") if text in run.text() else []
        if found:
            time.sleep(1.0)
            xdotool("windowactivate", "--sync", found[-1])
            xdotool("windowfocus", found[-1])
            xdotool("key", "--window", found[-1], "Return")
            xdotool("key", "Return")
            return True
        time.sleep(0.3)
    return False


class Run:
    def __init__(self, wine_run, folder, env):
        self.wine_run, self.folder, self.env = wine_run, folder, env

    def start(self, args, name):
        self.log = os.path.join(self.folder, name + ".log")
        out = open(self.log, "w")
        return subprocess.Popen([self.wine_run, os.path.join(self.folder, "Ov.exe")] + args, cwd=self.folder,
                                env=self.env, stdout=out, stderr=subprocess.STDOUT)

    def text(self):
        with open(self.log, errors="replace") as f:
            return f.read()


def quiet(text):
    """The log without the frame system's chatter, its end."""
    lines = [l for l in text.splitlines() if l.startswith("log ") and "FrBroadcast" not in l and "Dep missing" not in l]
    return "\n".join(lines[-40:])


def serve(work, name, src, build_id, image=None, later=0):
    out = os.path.join(work, name)
    file_server.build_content(src, out, 1, build_id, image)
    log = os.path.join(work, name + "-server.log")
    server = file_server.spawn(out, PORT, log, extra=["--later-build-id", str(later)] if later else [])
    if server:
        return server, log
    # Another program on the port would answer in the server's place.
    with open(log) as f:
        sys.exit("self-update: the %s server does not listen on 127.0.0.1:%d:\n%s" % (name, PORT, f.read()))


def wait(program, limit):
    try:
        return program.wait(timeout=limit)
    except subprocess.TimeoutExpired:
        program.kill()
        return None


def main():
    exe, wine_run = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory(prefix="ov-update-") as work:
        folder = os.path.join(work, "game")
        os.makedirs(folder)
        env = dict(os.environ, WINEPREFIX=os.path.join(work, "prefix"), OV_LOG_STDERR="1")
        program = os.path.join(folder, "Ov.exe")
        mine = sign_test_files.make_certificate(work, "mine")
        other = sign_test_files.make_certificate(work, "other")
        sign_test_files.sign(mine, exe, program)
        ov_register_install(wine_run, env, program)
        run = Run(wine_run, folder, env)
        src = os.path.join(work, "src")
        os.makedirs(src)
        for n in range(6):
            with open(os.path.join(src, str(300000 + n)), "wb") as f:
                f.write(os.urandom(1000 + 100 * n))
        # The files start-up reads from the archive: fetched with the others by the -image run.
        for base, data in ov_start_files(exe).items():
            with open(os.path.join(src, str(base)), "wb") as f:
                f.write(data)
        play = ["-nosound", "-devlocal", "-devquitframes", "5"]

        # No file server: the servers' names (in a domain named on the command line) do not resolve;
        # the log names the host looked up.
        child = run.start(["-nosound", "-devquitframes", "5", "-devfiledomain", "files.example.invalid"], "noserver")
        shown = press_enter_on_window(run, "Unable To Connect")
        code = wait(child, 120)
        check(shown and code == 1, "no server: window %s, exit %s" % (shown, code))
        check("Alert: Unable To Connect" in run.text() and "Start-up ended: no file server can be reached" in run.text(),
              "no server: Unable To Connect or the reason not logged:\n" + quiet(run.text()))
        check(re.search(r"File server name File\d+\.files\.example\.invalid\. \(port \d+\) not found", run.text()),
              "no server: the host looked up is not named:\n" + quiet(run.text()))

        # -image: everything, then the end.
        server, server_log = serve(work, "image", src, OWN_BUILD)
        child = run.start(["-nosound", "-image", "-devlocal"], "image")
        code = wait(child, 120)
        server.kill()
        with open(server_log) as f:
            asked = f.read().count("request ")
        check(code == 0 and asked >= 7, "-image: exit %s, %d files asked:\n%s" % (code, asked, quiet(run.text())))

        # Refused images: unsigned, then another signer.
        # Each image its own build file id: the archive keeps what it fetched.
        for name, signer, build in [("unsigned", None, OWN_BUILD + 1), ("other", other, OWN_BUILD + 2)]:
            image = os.path.join(work, name + ".exe")
            if signer:
                sign_test_files.sign(signer, exe, image)
            else:
                shutil.copy(exe, image)
            before = open(program, "rb").read()
            server, _ = serve(work, name, src, build, image)
            child = run.start(play, name)
            shown = press_enter_on_window(run, "Update Refused")
            code = wait(child, 120)
            server.kill()
            text = run.text()
            check(shown and code == 0, "%s image: refusal box %s, exit %s" % (name, shown, code))
            check("Update refused: the new program's signature is" in text and "Update Refused" in text,
                  "%s image: no refusal logged:\n%s" % (name, quiet(text)))
            check(open(program, "rb").read() == before, "%s image: Ov.exe changed" % name)

        # A newer build from the same signer: three generations.
        image = os.path.join(work, "newer.exe")
        subprocess.run(["osslsigncode", "sign", "-certs", mine.cert, "-key", mine.key, "-h", "sha256",
                        "-n", "Ov test newer", "-in", exe, "-out", image], check=True, capture_output=True)
        newer = open(image, "rb").read()
        server, server_log = serve(work, "newer", src, OWN_BUILD + 3, image, later=OWN_BUILD)
        trace = os.path.join(folder, "trace.txt")
        child = run.start(play + ["-devtrace", windows_path(trace)], "newer")
        code = wait(child, 120)
        # From here on only the third generation finishes a run with a quit.
        if os.path.exists(trace):
            os.remove(trace)
        tmp = os.path.join(folder, "Ov.tmp")
        end = time.time() + 120
        while time.time() < end:
            if (open(program, "rb").read() == newer and os.path.exists(tmp) and os.path.getsize(tmp) == 0
                    and os.path.exists(trace) and " trace quit" in open(trace, errors="replace").read()):
                break
            time.sleep(1)
        server.kill()
        check(code == 0, "newer build: first generation exit %s:\n%s" % (code, quiet(run.text())))
        check(open(program, "rb").read() == newer, "newer build: Ov.exe is not the new image")
        check(os.path.exists(tmp) and os.path.getsize(tmp) == 0, "newer build: Ov.tmp not emptied by the third")
        with open(server_log) as f:
            check(f.read().count("connection") >= 2, "newer build: the third generation did not connect")
        # The prefix's Wine server goes with its folder.
        subprocess.run(["/usr/lib/wine/wineserver", "-k"], env=env, capture_output=True)
    return summary("self-update")


if __name__ == "__main__":
    sys.exit(main())
