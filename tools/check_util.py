"""What the host-side checks share: failed checks are printed at once and collected."""
import os
import subprocess

failures = []


def windows_path(path):
    """A host path as Windows programs under Wine see it (the Linux root is drive Z:)."""
    return "Z:" + path.replace("/", "\\")


def check(condition, text):
    if not condition:
        failures.append(text)
        print("FAIL:", text)
    return condition


def summary(what):
    """Prints the outcome of the checks of `what`; the process exit code."""
    if failures:
        print(f"{what}: {len(failures)} check(s) failed")
        return 1
    print(f"{what}: all checks passed")
    return 0


def run_writer(launcher, exe, test_filter, variable, folder):
    """Runs a disabled writer test of a test program with `folder` in the environment variable."""
    env = dict(os.environ)
    env[variable] = windows_path(folder)
    command = ([launcher] if launcher else []) + [exe, "--gtest_also_run_disabled_tests", "--gtest_brief=1",
                                                  f"--gtest_filter={test_filter}"]
    return subprocess.run(command, env=env).returncode == 0
