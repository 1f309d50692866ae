"""The command line shared by the scripts that write reference cases for a test program.

--out FILE writes the cases; --run LAUNCHER PROGRAM writes them to a temporary file and runs the
program's tests of one suite on them, passing the file's path in an environment variable.
"""
import argparse
import os
import subprocess
import tempfile


def main(description, write_cases, env_var, suite, seed):
    """write_cases(path) writes the cases and returns their number; returns the exit code."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--out", help="write the cases to this file")
    parser.add_argument("--run", nargs="+", metavar="COMMAND",
                        help="launcher and test program to run on the cases")
    args = parser.parse_args()
    if not args.out and not args.run:
        parser.error("give --out or --run")
    if args.out:
        print(f"{write_cases(args.out)} cases written to {args.out}")
    if args.run:
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "cases.txt")
            print(f"{write_cases(path)} cases, seed {seed:#x}")
            env = dict(os.environ)
            # Windows programs under Wine see the Linux root as drive Z:.
            env[env_var] = "Z:" + path.replace("/", "\\")
            return subprocess.run(args.run + [f"--gtest_filter={suite}.*", "--gtest_brief=1"], env=env).returncode
    return 0
