#!/usr/bin/env python3
"""The login portal with the stand-in library under Wine: a copy of the connection layer's
test program in a folder of its own, archives seeded with OvArchiveTool (the stand-in as file
376457: unsigned, one export missing, signed with the program's certificate and with another),
run unsigned with the development setting and signed; then logins end to end through the
stand-in and tools/auth_server.py, whose account holds the user identifier and token the
stand-in derives from the e-mail.

Usage: gc_portal_check.py <wine-run script> <test_Net_Game.exe> <OvArchiveTool.exe>
                          <OvPortalStandIn.dll> <OvPortalStandInPartial.dll>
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
import portal_standin  # noqa: E402
import sign_test_files as signing  # noqa: E402

FILE_ID = "376457"
EMAIL = "Portal.Player@Example.invalid"
LOGIN_MESSAGE = 56


def run_tests(wine_run, exe, name, gtest_filter, env):
    run = subprocess.run([wine_run, exe, "--gtest_brief=1", "--gtest_filter=" + gtest_filter], env=env,
                         capture_output=True, text=True, timeout=280)
    out = run.stdout + run.stderr
    check(run.returncode == 0 and "PASSED" in out, f"{name}: exit {run.returncode}\n{out}")
    return out


def seed(wine_run, tool, folder, archive, library):
    run = subprocess.run([wine_run, tool, os.path.join(folder, archive), "import", FILE_ID, library],
                         capture_output=True, text=True, timeout=120)
    check(run.returncode == 0, f"seeding {archive}: {run.stderr}")


def accounts(folder, **fields):
    """The default account, reachable only with what the stand-in derives from EMAIL, with
    `fields` replacing its own."""
    with open(os.path.join(HERE, "netproto", "accounts.json")) as f:
        data = json.load(f)
    data["accept_any_user"] = False
    data["accounts"][0]["user_id"] = portal_standin.user_id(EMAIL).hex()
    data["accounts"][0]["token"] = portal_standin.token(EMAIL).hex()
    data["accounts"][0].update(fields)
    path = os.path.join(folder, "accounts.json")
    with open(path, "w") as f:
        json.dump(data, f)
    return path


def login_messages(events):
    """The fields of the login messages (56) among an auth server's log events."""
    return [e["fields"] for e in events if e.get("event") == "message" and e.get("code") == LOGIN_MESSAGE]


def main(wine_run, test_program, tool, stand_in, partial):
    with tempfile.TemporaryDirectory() as folder:
        exe = os.path.join(folder, "test_Net_Game.exe")
        shutil.copy(test_program, exe)
        shutil.copy(stand_in, os.path.join(folder, "OvPortalStandIn.dll"))
        program = signing.make_certificate(folder, "program")
        other = signing.make_certificate(folder, "other")
        signing.sign(program, stand_in, os.path.join(folder, "signed.dll"))
        signing.sign(other, stand_in, os.path.join(folder, "other.dll"))
        for archive, library in (("Ov.dat", stand_in), ("Partial.dat", partial),
                                 ("Signed.dat", os.path.join(folder, "signed.dll")),
                                 ("Other.dat", os.path.join(folder, "other.dll"))):
            seed(wine_run, tool, folder, archive, library)
        env = dict(os.environ, OV_PORTAL_DIR=windows_path(folder), OV_CRASH_HEADLESS="1")

        run_tests(wine_run, exe, "unsigned program", "GcPortal.*", env)
        signed = os.path.join(folder, "test_signed.exe")
        signing.sign(program, exe, signed)
        run_tests(wine_run, signed, "signed program", "GcPortal.SignedProgram*", dict(env, OV_PORTAL_SIGNED="1"))

        log = os.path.join(folder, "auth.log")
        server = [sys.executable, os.path.join(HERE, "auth_server.py"), "--port", "0", "--limit", "280",
                  "--log", log, "--data", accounts(folder), "--run", wine_run, exe, "--gtest_brief=1",
                  "--gtest_filter=GcPortal.LogsInThroughTheAuthServer"]
        run = subprocess.run(server, env=env, capture_output=True, text=True, timeout=300)
        check(run.returncode == 0 and "PASSED" in run.stdout, f"loopback: exit {run.returncode}\n{run.stdout}{run.stderr}")
        with open(log, encoding="utf-8") as f:
            events = [json.loads(line) for line in f if line.strip()]
        logins = login_messages(events)
        expected = [portal_standin.user_id(EMAIL).hex(), portal_standin.token(EMAIL).hex()]
        # The three logins of the account (the last after its character was deleted, so without
        # a name), the one of another e-mail; the failing paths send none.
        check(len(logins) == 4, f"{len(logins)} login messages")
        check(all(f[1:3] == expected for f in logins[:3]), f"login fields {logins[:3]}, expected {expected}")
        check([f[3] for f in logins[:3]] == ["Ada Quill", "Ada Quill", ""], f"login names {logins[:3]}")
        check(len(logins) < 4 or logins[3][1:3] != expected, "another e-mail sent the same token")
    return summary("portal checks")


if __name__ == "__main__":
    if len(sys.argv) != 6:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
