#!/usr/bin/env python3
"""Installs and uninstalls the program in a fresh Wine prefix and checks the result from outside:
registry values with Wine's `reg query`, shortcuts with `lnkinfo` (liblnk-utils), web shortcuts
and files on the prefix's drive.

Usage: install_check.py <test_App_Install.exe> <wine-run> <prefix folder>
Three runs: an install under the machine root; one whose machine-root keys fail (the user root
takes over); one whose required action fails late (everything is undone, last first). The first
two are uninstalled by the installed copy itself, whose file a script deletes after it ended.
"""
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import check, summary  # noqa: E402


class Prefix:
    def __init__(self, wine_run, folder, display=False):
        self.wine_run = wine_run
        self.folder = folder
        # No host menu entries or desktop files for the shortcuts the test makes.
        self.env = dict(os.environ, WINEPREFIX=folder, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=")
        # A prefix's session opens windows only when its first process had the display.
        if not display:
            self.env.pop("DISPLAY", None)
        self.drive = os.path.join(folder, "drive_c")

    def create(self):
        self.kill()
        shutil.rmtree(self.folder, ignore_errors=True)
        subprocess.run([self.wine_run, "cmd", "/c", "exit"], env=self.env, capture_output=True, timeout=300)

    def kill(self):
        subprocess.run(["/usr/lib/wine/wineserver", "-k"], env=self.env, capture_output=True)
        # Gone before the caller deletes the prefix: a server still saving would write into it.
        subprocess.run(["/usr/lib/wine/wineserver", "-w"], env=self.env, capture_output=True, timeout=60)

    def run(self, program, test, extra, timeout=180):
        env = dict(self.env, **extra)
        result = subprocess.run([self.wine_run, program, "--gtest_also_run_disabled_tests",
                                 "--gtest_filter=" + test], env=env, capture_output=True, text=True,
                                timeout=timeout, errors="replace")
        return result.stdout + result.stderr

    def reg(self, key):
        """The values of a key as {name: (type, data)}, or None when the key is missing."""
        result = subprocess.run([self.wine_run, "reg", "query", key], env=self.env, capture_output=True,
                                text=True, errors="replace")
        if result.returncode != 0:
            return None
        values = {}
        for line in result.stdout.splitlines():
            parts = line.strip().split("    ")
            if len(parts) == 3:
                values[parts[0]] = (parts[1], parts[2])
        return values

    def host(self, windows_path):
        assert windows_path[:3].upper() == "C:\\"
        return os.path.join(self.drive, *windows_path[3:].split("\\"))

    def find(self, name):
        found = []
        for root, _, files in os.walk(self.drive):
            if name in files:
                found.append(os.path.join(root, name))
        return sorted(found)


def lnk_target(path):
    """Target and arguments of a shortcut as lnkinfo reads them."""
    out = subprocess.run(["lnkinfo", path], capture_output=True, text=True, errors="replace").stdout
    fields = {}
    for line in out.splitlines():
        if ":" in line:
            name, _, value = line.partition(":")
            fields.setdefault(name.strip(), value.strip())
    return fields.get("Local path"), fields.get("Command line arguments"), out


def trace(output, op):
    """(result, kind, target|name) of every traced Do ('D') or Undo ('U')."""
    lines = []
    for line in output.splitlines():
        parts = line.split(" ", 3)
        if len(parts) == 4 and parts[0] == op:
            lines.append((parts[1], parts[2], parts[3].strip()))
    return lines


PRODUCT = r"Software\Tallomer\Orvalis"
UNINSTALL = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvalis"
ROOTS = {"machine": "HKLM", "user": "HKCU"}


def check_installed(prefix, program, root, other, exe_bytes, source="test_App_Install.exe"):
    values = prefix.reg(ROOTS[root] + "\\" + PRODUCT)
    check(values is not None, "no product key under %s" % ROOTS[root])
    values = values or {}
    check(values.get("Path") == ("REG_SZ", program), "Path under %s is %r" % (ROOTS[root], values.get("Path")))
    check(values.get("Src", ("", ""))[1].endswith(source), "Src is %r" % (values.get("Src"),))
    check(prefix.reg(ROOTS[other] + "\\" + PRODUCT) is None, "product key under %s too" % ROOTS[other])
    entry = prefix.reg(ROOTS[root] + "\\" + UNINSTALL) or {}
    check(entry.get("DisplayName") == ("REG_SZ", "Orvalis"), "DisplayName is %r" % (entry.get("DisplayName"),))
    check(entry.get("UninstallString") == ("REG_SZ", '"%s" -uninstall' % program),
          "UninstallString is %r" % (entry.get("UninstallString"),))
    check(prefix.reg(ROOTS[other] + "\\" + UNINSTALL) is None, "uninstall entry under %s too" % ROOTS[other])

    installed = prefix.host(program)
    check(os.path.isfile(installed) and open(installed, "rb").read() == exe_bytes, "program file not written whole")

    links = prefix.find("Orvalis.lnk")
    # Start menu (in the product's own sub-folder) and desktop of the chosen scope.
    check(len(links) == 2, "shortcuts: %r" % links)
    check(any(os.path.basename(os.path.dirname(link)) == "Orvalis" for link in links),
          "no shortcut in a sub-folder of the Start menu")
    public = root == "machine"
    for link in links:
        check(("/users/Public/" in link or "/ProgramData/" in link) == public, "shortcut of the wrong scope: " + link)
        target, arguments, out = lnk_target(link)
        check(target == program, "%s points at %r:\n%s" % (link, target, out))
        check(arguments is None, "%s has arguments %r" % (link, arguments))
    for name, address in (("Orvalis Web Site.url", "https://www.example.invalid"),
                          ("Orvalis Support Web Site.url", "https://support.example.invalid")):
        found = prefix.find(name)
        check(len(found) == 1, "%s: %r" % (name, found))
        for path in found:
            text = open(path, "rb").read().decode("latin-1")
            check("URL=" + address in text, "%s holds %r" % (name, text))


def check_removed(prefix, program, what):
    for root in ROOTS.values():
        for key in (PRODUCT, UNINSTALL, r"Software\Tallomer"):
            check(prefix.reg(root + "\\" + key) is None, "%s: %s\\%s left" % (what, root, key))
    for name in ("Orvalis.lnk", "Orvalis Web Site.url", "Orvalis Support Web Site.url"):
        check(not prefix.find(name), "%s: %s left: %r" % (what, name, prefix.find(name)))
    start_menus = [root for root, dirs, _ in os.walk(prefix.drive) if root.endswith("Start Menu/Programs")]
    for menu in start_menus:
        check(not os.path.exists(os.path.join(menu, "Orvalis")), "%s: Start-menu folder left in %s" % (what, menu))
    folder = os.path.dirname(prefix.host(program))
    check(not os.path.exists(folder), "%s: %s left: %r" % (what, folder, os.listdir(folder) if os.path.isdir(folder) else ""))


def wait_gone(path, seconds):
    deadline = time.time() + seconds
    while os.path.exists(path) and time.time() < deadline:
        time.sleep(0.5)
    return not os.path.exists(path)


def install_and_uninstall(prefix, exe, exe_bytes, root, program):
    out = prefix.run(exe, "InstallChild.DISABLED_Install", {"OV_INSTALL_PROGRAM": program, "OV_INSTALL_MODE": root})
    if not check("INSTALL 1" in out, "%s install failed:\n%s" % (root, out)):
        return
    done = trace(out, "D")
    if root == "user":
        # The machine root refused its first key; the user twin ran next and the machine root was left alone.
        check(done[2] == ("0", "7", "HKLM\\Software\\Tallomer\\|") and done[3] == ("1", "7", "HKCU\\Software\\Tallomer\\|"),
              "scope switch: %r" % done[:4])
        check(not any(t.startswith("HKLM") for _, _, t in done[3:]), "machine actions after the switch")
    check_installed(prefix, program, root, "user" if root == "machine" else "machine", exe_bytes)

    # The installed copy uninstalls itself: its own file goes by the script once it has ended.
    extra = {"OV_INSTALL_NOT_ADMIN": "1"} if root == "user" else {}
    installed = prefix.host(program)
    out = prefix.run(installed, "InstallChild.DISABLED_Uninstall", extra)
    check("MESSAGE Orvalis|Uninstall Successful" in out and "UNINSTALL 1" in out, "%s uninstall:\n%s" % (root, out))
    check("PROGRAM LEFT 1" in out, "the running program could delete itself:\n%s" % out)
    check(wait_gone(os.path.dirname(installed), 60), "the script did not remove %s" % installed)
    check(wait_gone(os.path.join(temp_folder(prefix), "_uninov$.bat"), 30),
          "the script did not delete itself")
    check_removed(prefix, program, root)


def temp_folder(prefix):
    for root, dirs, _ in os.walk(os.path.join(prefix.drive, "users")):
        if root.endswith("/AppData/Local") and "Temp" in dirs:
            return os.path.join(root, "Temp")
    return os.path.join(prefix.drive, "windows", "temp")


def hard_failure(prefix, exe):
    program = r"C:\ovfail\Orvalis\Ov.exe"
    out = prefix.run(exe, "InstallChild.DISABLED_Install", {"OV_INSTALL_PROGRAM": program, "OV_INSTALL_MODE": "hardfail"})
    check("INSTALL 0" in out, "the failing install reported success:\n%s" % out)
    done = [t for _, _, t in trace(out, "D")]
    undone = [t for _, _, t in trace(out, "U")]
    check(done and done[-1].endswith("Uninstall\\Orvalis|UninstallString"), "stopped at %r" % done[-1:])
    check(undone == done[::-1], "undo order %r is not the reverse of %r" % (undone, done))
    check_removed(prefix, program, "hard failure")


def main():
    exe, wine_run, folder = sys.argv[1:4]
    exe_bytes = open(exe, "rb").read()
    prefix = Prefix(wine_run, folder)
    prefix.create()
    try:
        install_and_uninstall(prefix, exe, exe_bytes, "machine", r"C:\ovtest\Orvalis\Ov.exe")
        install_and_uninstall(prefix, exe, exe_bytes, "user", r"C:\ovuser\Orvalis\Ov.exe")
        hard_failure(prefix, exe)
    finally:
        prefix.kill()
    return summary("install")


if __name__ == "__main__":
    sys.exit(main())
