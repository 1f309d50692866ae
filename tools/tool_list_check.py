#!/usr/bin/env python3
"""Every program the checks start by name (the first word of a literal command list handed to
subprocess in tools/) is listed in scripts/tools.txt with its Debian package, which
scripts/setup.sh installs; and every listed program is found on PATH here.

Usage: tool_list_check.py <checkout>
"""
import ast
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import check, summary, tool_packages  # noqa: E402

CALLS = {"run", "Popen", "check_output", "check_call", "call"}


def called_programs(source):
    """The program names of subprocess calls whose command is a literal list or tuple."""
    names = set()
    for node in ast.walk(ast.parse(source)):
        if not (isinstance(node, ast.Call) and isinstance(node.func, ast.Attribute) and node.func.attr in CALLS
                and isinstance(node.func.value, ast.Name) and node.func.value.id == "subprocess" and node.args):
            continue
        command = node.args[0]
        if isinstance(command, (ast.List, ast.Tuple)) and command.elts:
            first = command.elts[0]
            if isinstance(first, ast.Constant) and isinstance(first.value, str) and "/" not in first.value:
                names.add(first.value)
    return names


def main():
    checkout = sys.argv[1]
    listed = tool_packages(checkout)
    callers = {}
    for folder, dirs, files in os.walk(os.path.join(checkout, "tools")):
        dirs[:] = [d for d in dirs if d != "__pycache__"]
        for name in files:
            if name.endswith(".py"):
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8") as f:
                    for program in called_programs(f.read()):
                        callers.setdefault(program, []).append(os.path.relpath(path, checkout))
    print(f"{len(callers)} programs called, {len(listed)} listed")
    for program, paths in sorted(callers.items()):
        check(program in listed, f"{program} (called by {', '.join(sorted(paths)[:3])}) is not in scripts/tools.txt")
    for program, package in sorted(listed.items()):
        check(shutil.which(program) is not None, f"{program} is missing: Debian package {package} "
              "(bash scripts/setup.sh installs it)")
    return summary("tool list")


if __name__ == "__main__":
    sys.exit(main())
