"""What the host-side checks share: failed checks are printed at once and collected."""

failures = []


def check(condition, text):
    if not condition:
        failures.append(text)
        print("FAIL:", text)
    return condition
