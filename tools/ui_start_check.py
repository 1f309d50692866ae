#!/usr/bin/env python3
"""Ov.exe's UI start and end on the virtual display, each run a copy in a folder of its own with a
fresh archive of the start-up files. A run of 60 frames with -devtrace exits 0 and traces the start's steps (those of
the options it may take among them) and the end's in order; the adapter that Wine reports (its ids traced) is of a known vendor outside the
refused ranges of this script's own tables, so no alert comes up, and the next run finds it stored
as the last device. Under a German locale the text language is 3. A graphics driver error sent
at frame 30 (-devgrnotice) is logged and ends the run long before its 600 frames. A copy whose
archive holds no string file, with downloads from tools/file_server.py on 127.0.0.1:6112, shows
the mark-up gallery: the string file of its text is asked of the server, kept in the archive and
decoded (the text's link is laid out).

Usage: ui_start_check.py <Ov.exe> <wine-run script>
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "content"))
import archive  # noqa: E402
from check_util import check, ov_content, ov_copy, ov_register_install, summary  # noqa: E402
import file_server  # noqa: E402

START = [1, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 15, 17, 18, 19, 20]
# Steps that options, preferences or the start record add: "noshaders", "noui", post-processing.
OPTIONAL = {7, 14, 16}
END = ["UiStandInEnd", "UiFreeMarkupArt", "UiOnDriverError", "SndSetWindow", "PostProcShutdown",
       "ModelImpostorsDestroy", "FrShutdown", "UiContextDestroy"]
KNOWN_VENDORS = {0x1002, 0x10DE, 0x8086}
# (vendor, first device, last device) of the cards refused always or at first sight.
REFUSED = [(0x10DE, 0x0020, 0x0020), (0x10DE, 0x0028, 0x002F), (0x10DE, 0x00A0, 0x00A0), (0x5333, 0x8A26, 0x8A26),
           (0x5333, 0x8D04, 0x8D04), (0x1002, 0x4337, 0x4337), (0x1002, 0x4C57, 0x4C5A), (0x1002, 0x5144, 0x5144),
           (0x1002, 0x5157, 0x515A), (0x8086, 0x7800, 0x7800), (0x8086, 0x7120, 0x712A), (0x8086, 0x1132, 0x1132),
           (0x8086, 0x2562, 0x2562), (0x8086, 0x3582, 0x3582), (0x8086, 0x2572, 0x2572), (0x10DE, 0x0100, 0x011F),
           (0x10DE, 0x0150, 0x015F)]
CARD = re.compile(r"trace ui card vendor 0x([0-9a-f]+) device 0x([0-9a-f]+) last 0x([0-9a-f]+)")
LANGUAGE = re.compile(r"^0 trace ui language text (-?\d+)$", re.M)
FRAME_EVENT = re.compile(r"trace evt 2 ", re.M)
PORT = 6112  # the file servers' port of -devlocal
OWN_BUILD = 379779  # the program's own build: nothing to update
SERVED = 48  # files of the start-up list served, as scripts/run.sh serves them
MARKUP_STRING_FILE = 100000  # language 0's first string file: the mark-up gallery's text is in it


def run(wine_run, folder, args, env=None):
    """Exit code and trace of a run of the copy in `folder`."""
    code = subprocess.run([wine_run, os.path.join(folder, "Ov.exe"), "-nosound", "-windowed", "-devnodownload",
                           "-devtrace", "t.txt", *args], cwd=folder, env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, timeout=180).returncode
    path = os.path.join(folder, "t.txt")
    trace = open(path, encoding="utf-8", errors="replace").read() if os.path.exists(path) else ""
    return code, trace


def fresh(exe, parent, name):
    folder = os.path.join(parent, name)
    os.mkdir(folder)
    ov_copy(exe, folder)
    return folder


def card_of(trace):
    found = CARD.search(trace)
    return tuple(int(v, 16) for v in found.groups()) if found else None


def string_file_fetched(exe, wine_run):
    """The mark-up gallery in a copy without string files, in a Wine prefix of its own with the copy
    registered as the installed program; the server holds the start-up set and language 0's files."""
    with tempfile.TemporaryDirectory(prefix="ov-str-") as work:
        folder = os.path.join(work, "game")
        os.makedirs(folder)
        copy = ov_copy(exe, folder)
        env = dict(os.environ, WINEPREFIX=os.path.join(work, "prefix"))
        ov_register_install(wine_run, env, copy)
        served = os.path.join(work, "served")
        content = ov_content(exe)
        file_server.build_startup(os.path.join(content, "data", "tables.json"), served, SERVED, OWN_BUILD)
        strings = os.path.join(content, "strings", "0")
        for name in os.listdir(strings):
            shutil.copy(os.path.join(strings, name), os.path.join(served + ".src", name.removesuffix(".str")))
        _, _, files = file_server.build_content(served + ".src", served, 1, OWN_BUILD)
        wanted = next(f for f, base in files.items() if base == MARKUP_STRING_FILE)
        log = os.path.join(work, "server.log")
        server = file_server.spawn(served, PORT, log)
        if not check(server, f"no file server on 127.0.0.1:{PORT} (port in use?)"):
            return
        try:
            code = subprocess.run([wine_run, copy, "-nosound", "-windowed", "-devlocal", "-devctls", "markup",
                                   "-devquitframes", "300", "-devtrace", "t.txt"], cwd=folder, env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=240).returncode
        finally:
            server.kill()
            server.wait()
            subprocess.run(["/usr/lib/wine/wineserver", "-k"], env=env, capture_output=True)
            subprocess.run(["/usr/lib/wine/wineserver", "-w"], env=env, capture_output=True, timeout=60)
            with open(log) as f:
                server_log = f.read()
            requests = re.findall(r"^request (0x[0-9a-f]+) ", server_log, re.M)
            with open(os.path.join(folder, "t.txt"), encoding="utf-8", errors="replace") as f:
                trace = f.read()
            with open(os.path.join(folder, "Ov.dat"), "rb") as f:
                stored = f.read()
        print(f"missing string file: exit code {code}, {len(requests)} requests, "
              f"{requests.count(hex(wanted))} of {wanted:#x}")
        check(code == 0, f"missing string file: exit code {code}")
        if not check(requests.count(hex(wanted)) == 1, f"the server was not asked once for string file {wanted:#x}"):
            print(server_log[-4000:])
        a, faults = archive.verify(stored)
        kept = a.directory.get(MARKUP_STRING_FILE) if a else None
        check(not faults and kept is not None and kept == a.directory.get(wanted),
              f"the archive does not keep the fetched string file under {MARKUP_STRING_FILE}: {faults}")
        check("UiCtlGallery: link-1 is frame" in trace, "the fetched text was not decoded: no link laid out")


def main():
    exe, wine_run = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as parent:
        folder = fresh(exe, parent, "steps")
        code, trace = run(wine_run, folder, ["-devquitframes", "60"])
        check(code == 0, f"60 frames: exit code {code}")
        steps = [int(n) for n in re.findall(r"^0 trace ui start (\d+) ", trace, re.M)]
        check(steps == sorted(steps) and [n for n in steps if n not in OPTIONAL] == START, f"start steps {steps}")
        ends = re.findall(r"^0 trace ui end (\S+)$", trace, re.M)
        check(ends == END, f"end steps {ends}")
        card = card_of(trace)
        if check(card is not None, "no video card traced"):
            vendor, device, last = card
            print(f"adapter: vendor {vendor:#06x} device {device:#06x}, last device {last:#06x}")
            check(vendor in KNOWN_VENDORS, f"vendor {vendor:#06x} is not a known one")
            check(not any(v == vendor and lo <= device <= hi for v, lo, hi in REFUSED), "a refused card")
            check("Alert:" not in trace, "an alert came up")
            code, trace = run(wine_run, folder, ["-devquitframes", "10"])
            check(code == 0, f"second run: exit code {code}")
            again = card_of(trace)
            check(again is not None and again[2] == device, f"the second run's last device: {again}")

        folder = fresh(exe, parent, "german")
        env = dict(os.environ, LC_ALL="de_DE.UTF-8", LANG="de_DE.UTF-8")
        code, trace = run(wine_run, folder, ["-devquitframes", "10"], env)
        check(code == 0, f"German locale: exit code {code}")
        languages = LANGUAGE.findall(trace)
        check(languages == ["3"], f"German locale: text languages {languages}")

        folder = fresh(exe, parent, "driver")
        code, trace = run(wine_run, folder, ["-devquitframes", "600", "-devgrnotice", "30"])
        frames = len(FRAME_EVENT.findall(trace))
        print(f"driver error: exit code {code}, {frames} frames")
        check("\n2 Driver internal error encountered.\n" in trace, "the driver error was not logged")
        check(frames < 300, f"the run went on for {frames} frames")
        check(re.search(r"^0 trace ui end UiContextDestroy$", trace, re.M) is not None, "the UI did not shut down")
    string_file_fetched(exe, wine_run)
    return summary("UI start")


if __name__ == "__main__":
    sys.exit(main())
