#!/usr/bin/env python3
"""Authenticode checks of the platform layer under Wine: a signed copy of the OS test program
and the unsigned original judge files that are unsigned, signed with the program's certificate,
signed with another certificate, and changed after signing.

Usage: signature_check.py <wine-run script> <test_Os.exe> <a small PE file to sign>
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import check, summary, windows_path  # noqa: E402
import sign_test_files as signing  # noqa: E402


def main(wine_run, test_program, sample):
    with tempfile.TemporaryDirectory() as folder:
        program = signing.make_certificate(folder, "program")
        other = signing.make_certificate(folder, "other")
        shutil.copy(sample, os.path.join(folder, "unsigned.dll"))
        signing.sign(program, sample, os.path.join(folder, "signed.dll"))
        signing.sign(other, sample, os.path.join(folder, "other.dll"))
        signing.sign(program, sample, os.path.join(folder, "tampered.dll"))
        signing.tamper(os.path.join(folder, "tampered.dll"))
        signed_program = os.path.join(folder, "test_Os_signed.exe")
        signing.sign(program, test_program, signed_program)
        env = dict(os.environ, OV_SIGN_FOLDER=windows_path(folder), OV_CRASH_HEADLESS="1")
        for mode, exe in (("signed", signed_program), ("unsigned", test_program)):
            run = subprocess.run([wine_run, exe, "--gtest_brief=1", "--gtest_filter=OsSignature.*"],
                                 env=dict(env, OV_SIGN_PROGRAM=mode), capture_output=True, text=True,
                                 timeout=240)
            out = run.stdout + run.stderr
            check(run.returncode == 0, f"{mode} program: exit {run.returncode}\n{out}")
            check("PASSED" in out and "SKIPPED" not in out, f"{mode} program: cases did not run\n{out}")
    return summary("signature checks")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
