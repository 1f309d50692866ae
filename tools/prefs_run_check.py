#!/usr/bin/env python3
"""End-to-end check of the local preferences under Wine: Ov.exe copied into an empty folder
beside a new data archive that holds only the files start-up reads; the first run saves archive
file 3 ("Prefs"), and a run without changes leaves the file as it was (read back with the
independent archive reader). An override of the development option lasts for its run only: the
file stays as it was and the next plain run starts with the value from before (seen in the start
record of a recorded event log). A run beside a stored value starts with it, and -prefresetlocal
starts with the default instead.

Usage: prefs_run_check.py <Ov.exe> <wine-run script>
"""
import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import archive  # noqa: E402
import evt_log  # noqa: E402
from check_util import ov_copy, windows_path  # noqa: E402

PREFS_FILE = 3
VOL_MUSIC_OFFSET = 1116   # in the start record
VOL_MUSIC_DEFAULT = 75
VOL_MUSIC_SET = 33



def run(wine_run, exe, args, limit=120):
    # No pipes: Wine's helper processes would hold them open after the program ends. No file
    # servers either: the downloader stays off.
    result = subprocess.run([wine_run, exe] + args + ["-devnodownload"], cwd=os.path.dirname(exe), timeout=limit,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return result.returncode


def archive_streams(folder, failures, label):
    path = os.path.join(folder, "Ov.dat")
    if not os.path.exists(path):
        failures.append(f"{label}: no Ov.dat in the program's folder")
        return {}
    with open(path, "rb") as f:
        data = f.read()
    a, faults = archive.verify(data)
    if faults:
        failures.append(f"{label}: archive faults {faults}")
    return archive.streams_of(a, data) if a else {}


def recorded_vol_music(wine_run, exe, folder, name, extra, failures):
    log = os.path.join(folder, name)
    code = run(wine_run, exe, ["-nosound"] + extra + ["-devquitframes", "5", "-devrecord", windows_path(log)])
    if code != 0 or not os.path.exists(log):
        failures.append(f"{name}: exit code {code}, log written {os.path.exists(log)}")
        return None
    _, records = evt_log.read(log)
    params = records[0].payload[evt_log.START_HEADER:]
    return struct.unpack_from("<I", params, VOL_MUSIC_OFFSET)[0]


def main():
    exe, wine_run = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        copy = ov_copy(exe, folder)

        # The first run stores the graphics card it met (LastDevice); a second run changes nothing.
        code = run(wine_run, copy, ["-nosound", "-devquitframes", "5"])
        streams = archive_streams(folder, failures, "first run")
        print(f"first run: exit code {code}, archive files {sorted(streams)}")
        if code != 0:
            failures.append(f"first run exited with {code}")
        code = run(wine_run, copy, ["-nosound", "-devquitframes", "5"])
        if code != 0:
            failures.append(f"second run exited with {code}")
        before = archive_streams(folder, failures, "second run").get((PREFS_FILE, 0))
        if before != streams.get((PREFS_FILE, 0)):
            failures.append("a run without changes changed the preferences")

        overridden = recorded_vol_music(wine_run, copy, folder, "override.log",
                                        ["-devprefvalue", f"VolMusic={VOL_MUSIC_SET}"], failures)
        after = archive_streams(folder, failures, "overriding run").get((PREFS_FILE, 0))
        plain = recorded_vol_music(wine_run, copy, folder, "plain.log", [], failures)
        print(f"VolMusic in the start record: {overridden} with the override, {plain} in the next plain run; "
              f"\"Prefs\" file unchanged {after == before}")
        if overridden != VOL_MUSIC_SET:
            failures.append(f"the override started with VolMusic {overridden}, not {VOL_MUSIC_SET}")
        if after != before:
            failures.append("a run with an override changed the \"Prefs\" file")
        if plain != VOL_MUSIC_DEFAULT:
            failures.append(f"the run after an override started with VolMusic {plain}, not the default")

    text = f"\ufeff[Prefs]\r\nVolMusic={VOL_MUSIC_SET}\r\n".encode("utf-16-le")
    with tempfile.TemporaryDirectory() as folder:
        copy = ov_copy(exe, folder, {PREFS_FILE: text})
        stored = recorded_vol_music(wine_run, copy, folder, "stored.log", [], failures)
        reset = recorded_vol_music(wine_run, copy, folder, "reset.log", ["-prefresetlocal"], failures)
        print(f"VolMusic in the start record: {stored} as stored, {reset} with -prefresetlocal")
        if stored != VOL_MUSIC_SET:
            failures.append(f"a run beside a stored VolMusic started with {stored}, not {VOL_MUSIC_SET}")
        if reset != VOL_MUSIC_DEFAULT:
            failures.append(f"-prefresetlocal started with VolMusic {reset}, not the default")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
