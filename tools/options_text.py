#!/usr/bin/env python3
"""The program's options as people read them, made from the option tables themselves: the named
options' table (src/App/Param.cpp), the development options' table (src/App/MainDev.cpp) and the
control galleries' table (src/Ui/Controls/Galleries/UiCtlGallery.cpp). Each entry's description
is the comment above it; one that starts with "<...>" names the value (else the kind gives it).

  options_text.py help     the lines of scripts/run.sh --help
  options_text.py readme   the README's tables of the options and the galleries (Markdown)
  options_text.py check    fails when an entry has no description, or when README.md's tables
                           between the markers differ from what "readme" prints

Usage: options_text.py help|readme|check [checkout]
"""
import os
import re
import sys
import textwrap

HERE = os.path.dirname(os.path.abspath(__file__))
NAMED = "src/App/Param.cpp"
DEV = "src/App/MainDev.cpp"
GALLERIES = "src/Ui/Controls/Galleries/UiCtlGallery.cpp"
BEGIN = "<!-- the options' tables, made by tools/options_text.py readme -->"
END = "<!-- end of the options' tables -->"

OPTION = re.compile(r'\s*\{CMD_TYPE_(FLAG|STRING|UNSIGNED),\s*L"([a-z0-9]+)",')
GALLERY = re.compile(r'\s*\{L"([a-z0-9]+)",\s*\w+\},')
COMMENT = re.compile(r"\s*// ?(.*)")
VALUE = re.compile(r"(<[^>]*>) (.*)")
KIND_VALUE = {"FLAG": "", "STRING": "<text>", "UNSIGNED": "<n>"}
WIDTH = 100
NAME_COLUMN = 26


def table(root, path, start, entry):
    """[(match, description)] of the table whose first line holds `start`."""
    with open(os.path.join(root, path), encoding="utf-8") as f:
        lines = f.read().splitlines()
    first = next(i for i, line in enumerate(lines) if start in line)
    entries, comment = [], []
    for line in lines[first + 1:]:
        if line.strip().startswith("};"):
            break
        if m := COMMENT.fullmatch(line):
            comment.append(m[1].strip())
        elif m := entry.match(line):
            entries.append((m, " ".join(comment)))
            comment = []
    return entries


def options(root, path, start):
    """[(name, value, description)] of an option table."""
    result = []
    for m, text in table(root, path, start, OPTION):
        value = KIND_VALUE[m[1]]
        if v := VALUE.fullmatch(text):
            value, text = v[1], v[2]
        result.append(("-" + m[2], value, text))
    return result


def named(root):
    return options(root, NAMED, "s_options[] = {")


def development(root):
    return options(root, DEV, "OPTIONS[] = {")


def galleries(root):
    return [(m[1], text) for m, text in table(root, GALLERIES, "GALLERIES[] = {", GALLERY)]


def help_lines(root):
    """Every option on a line of its own, its description wrapped whole beside it."""
    def block(entries):
        out = []
        for name, value, text in entries:
            head = f"  {name} {value}".rstrip()
            indent = " " * NAME_COLUMN
            wrapped = textwrap.wrap(text, WIDTH - NAME_COLUMN) or [""]
            if len(head) < NAME_COLUMN:
                out.append(head.ljust(NAME_COLUMN) + wrapped[0])
                wrapped = wrapped[1:]
            else:
                out.append(head)
            out.extend(indent + line for line in wrapped)
        return out

    names = ", ".join(name for name, _ in galleries(root))
    dev = [(n, v, t + (f" Galleries: {names}." if n == "-devctls" else "")) for n, v, t in development(root)]
    return (["The program's options:"] + block(named(root)) + ["", "Development options (development builds only):"] +
            block(dev))


def cell(text):
    return text.replace("|", "\\|")


def readme_text(root):
    def rows(entries):
        return [f"| `{(name + ' ' + value).strip()}` | {cell(text)} |" for name, value, text in entries]

    lines = [BEGIN, "", "| option | what it does |", "|---|---|"] + rows(named(root))
    lines += ["", "Development options (development builds only):", "", "| option | what it does |", "|---|---|"]
    lines += rows(development(root))
    lines += ["", "The control galleries of `-devctls NAME`:", "", "| gallery | what it shows |", "|---|---|"]
    lines += [f"| `{name}` | {cell(text)} |" for name, text in galleries(root)]
    lines += ["", END]
    return "\n".join(lines)


def check(root):
    failures = []
    for name, _, text in named(root) + development(root):
        if not text:
            failures.append(f"{name} has no description above its table entry")
    for name, text in galleries(root):
        if not text:
            failures.append(f"gallery {name} has no description above its table entry")
    with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    at, end = readme.find(BEGIN), readme.find(END)
    if at < 0 or end < at:
        failures.append("README.md has no options' tables between the markers")
    elif readme[at:end + len(END)] != readme_text(root):
        failures.append("README.md's options' tables differ from the option tables: paste in "
                        "the output of tools/options_text.py readme")
    for failure in failures:
        print(failure)
    print(f"options_text: {len(failures)} failures")
    return 1 if failures else 0


def main():
    if len(sys.argv) not in (2, 3) or sys.argv[1] not in ("help", "readme", "check"):
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    root = sys.argv[2] if len(sys.argv) == 3 else os.path.dirname(HERE)
    if sys.argv[1] == "help":
        print("\n".join(help_lines(root)))
        return 0
    if sys.argv[1] == "readme":
        print(readme_text(root))
        return 0
    return check(root)


if __name__ == "__main__":
    sys.exit(main())
