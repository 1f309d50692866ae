"""What the host-side checks share: failed checks are printed at once and collected."""
import os
import subprocess
import tempfile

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


def run_arguments(argv, doc):
    """(launcher, exe) of "--run [LAUNCHER] EXE", or None after printing the usage."""
    if len(argv) < 3 or argv[1] != "--run":
        print(doc)
        return None
    return (argv[2], argv[3]) if len(argv) == 4 else ("", argv[2])


def exchange(launcher, exe, test_filter, variable, name, lines):
    """Writes `lines` to NAME.txt in a temporary folder, runs the writer test on it and returns
    the lines of NAME_out.txt, or None when the program failed."""
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, name + ".txt"), "w") as f:
            f.write("\n".join(lines) + "\n")
        if not check(run_writer(launcher, exe, test_filter, variable, folder), "the test program failed"):
            return None
        with open(os.path.join(folder, name + "_out.txt")) as f:
            return f.read().splitlines()
