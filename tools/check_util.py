"""What the host-side checks share: failed checks are printed at once and collected."""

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
