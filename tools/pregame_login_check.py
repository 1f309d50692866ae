#!/usr/bin/env python3
"""Logging in through the login dialog of the pre-game screen's login frame, end to end: the UI
test program's copy in a folder of its own beside the portal's stand-in library (the test puts the
library into its archive and has it refuse any password but one), tools/auth_server.py with the
account gc_portal_check.py makes reachable from the stand-in's e-mail, and rules that refuse the
first login that reaches it and drop the connection after the second.

With --select-mutation the server runs its mutation mode (fixed seed) under the selection
screen's loopback mutation test (tests/Ui/Pregame/Characters/UiChSelectLoopbackTest.cpp).

Usage: pregame_login_check.py <wine-run script> <test_Ui_Pregame.exe> <OvPortalStandIn.dll>
       pregame_login_check.py --select-mutation <wine-run script> <test_Ui_Pregame.exe>
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from check_util import check, summary, windows_path  # noqa: E402
import gc_portal_check  # noqa: E402

RESULT_REFUSED = 13
LOGIN_MESSAGE = gc_portal_check.LOGIN_MESSAGE
MUTATION_SEED = "0x202b"


def run_test(command, test_program, env, timeout):
    """The server with the test program under it; its output, checked for a passed test."""
    run = subprocess.run(command, env=env, cwd=os.path.dirname(os.path.abspath(test_program)),
                         capture_output=True, text=True, timeout=timeout)
    out = run.stdout + run.stderr
    check(run.returncode == 0 and "PASSED" in run.stdout and "SKIPPED" not in run.stdout,
          f"loopback: exit {run.returncode}\n{out}")
    return out


def select_mutation(wine_run, test_program):
    env = dict(os.environ, OV_SELECT_MUTATION="1", OV_CRASH_HEADLESS="1")
    server = [sys.executable, os.path.join(HERE, "auth_server.py"), "--port", "0", "--limit", "900",
              "--mutate", MUTATION_SEED, "--run", wine_run, test_program, "--gtest_brief=1",
              "--gtest_filter=UiChSelectLoopbackTest.MutatedListsAndReplies"]
    out = run_test(server, test_program, env, 960)
    for line in out.splitlines():
        if "seed" in line or line.startswith("lists "):
            print(line)
    check(f"mutation seed {MUTATION_SEED}" in out, "the server did not run its mutation mode")
    return summary("selection mutation over the auth server")


def main(wine_run, test_program, stand_in):
    with tempfile.TemporaryDirectory() as folder:
        exe = os.path.join(folder, os.path.basename(test_program))
        shutil.copy(test_program, exe)
        shutil.copy(stand_in, os.path.join(folder, "OvPortalStandIn.dll"))
        script = os.path.join(folder, "rules.json")
        with open(script, "w") as f:
            json.dump([{"on": LOGIN_MESSAGE, "times": 1, "result": RESULT_REFUSED},
                       {"on": LOGIN_MESSAGE, "times": 1, "withhold": True, "drop": True}], f)
        log = os.path.join(folder, "auth.log")
        env = dict(os.environ, OV_PORTAL_DIR=windows_path(folder), OV_CRASH_HEADLESS="1")
        server = [sys.executable, os.path.join(HERE, "auth_server.py"), "--port", "0", "--limit", "280",
                  "--log", log, "--data", gc_portal_check.accounts(folder), "--script", script,
                  "--run", wine_run, exe, "--gtest_brief=1",
                  "--gtest_filter=UiPregameLoginTest.LogsInThroughTheAuthServer"]
        # The string files the UI tests decode with are beside the test program.
        out = run_test(server, test_program, env, 300)
        events = []
        if os.path.exists(log):
            with open(log, encoding="utf-8") as f:
                events = [json.loads(line) for line in f if line.strip()]
        logins = gc_portal_check.login_messages(events)
        # The wrong password stops at the portal: the server sees the three right ones (the
        # dropped one not again), each with the command line's character; no password reaches the server's log or the program's output.
        check(len(logins) == 3, f"{len(logins)} login messages")
        check(all(f[3] == "Ada Quill" for f in logins), f"login names {logins}")
        for password in ("password1", "password2"):
            check(all(password not in json.dumps(e) for e in events), f"{password} reached the server's log")
            check(password not in out, f"{password} reached the program's output")
    return summary("pre-game login")


if __name__ == "__main__":
    if sys.argv[1:2] == ["--select-mutation"] and len(sys.argv) == 4:
        sys.exit(select_mutation(*sys.argv[2:]))
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
