#!/usr/bin/python3
"""Ov.exe with -devterrain: the generated map file (tools/content/terrain.py) imported into the
archive of a copy of Ov.exe by OvArchiveTool, run for 3 frames with the log on standard error.

  terrain_view_check.py WINE_RUN OV_EXE ARCHIVE_TOOL

The map's terrain bloats and loads: exit code 0 and no "Terrain: Failed to import data." line.
With the stored elevation byte set to 255 the section still bloats but its bloated body fails to
import: the line exactly once, and exit code 0.
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))

from check_util import check, ov_copy, summary  # noqa: E402
import terrain  # noqa: E402

FAILED = "Terrain: Failed to import data."
ELEVATION_AT = 8 + 1 + 4  # signature and version, tag 0, the packed word


def run_map(wine_run, exe, tool, data, file_id, name, log="1"):
    """Ov.exe's standard error output of a run on the map; `log` is OV_LOG_STDERR ("all": every line)."""
    with tempfile.TemporaryDirectory() as folder:
        copy = ov_copy(exe, folder)
        path = os.path.join(folder, "map.dat")
        with open(path, "wb") as f:
            f.write(data)
        run = subprocess.run([wine_run, tool, os.path.join(folder, "Ov.dat"), "import", str(file_id), path],
                             capture_output=True, text=True, timeout=300)
        if not check(run.returncode == 0, f"{name}: importing the map: {run.stderr[-400:]}"):
            return None
        env = dict(os.environ, OV_LOG_STDERR=log)
        run = subprocess.run([wine_run, copy, "-nosound", "-windowed", "-devnodownload", "-devterrain", str(file_id),
                              "-devquitframes", "3"], cwd=folder, env=env, capture_output=True, text=True,
                             errors="replace", timeout=180)
        check(run.returncode == 0, f"{name}: exit code {run.returncode}")
        return run.stderr


def generated_map():
    """(file id, section body, texture-name list, heights in tile order as bytes) of the generator's map."""
    with tempfile.TemporaryDirectory() as gen:
        subprocess.run([sys.executable, "-B", os.path.join(HERE, "content", "terrain.py"), "--out", gen], check=True)
        folder = os.path.join(gen, "terrain")
        file_id = json.load(open(os.path.join(folder, "map.json")))["map_file"]
        return tuple([file_id] + [open(os.path.join(folder, name), "rb").read()
                                  for name in ("map.trn", "map.names", "map.heights")])


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    wine_run, exe, tool = sys.argv[1:]
    file_id, body, names, _ = generated_map()
    log = run_map(wine_run, exe, tool, terrain.map_file(body, names), file_id, "generated map")
    if log is not None:
        check(FAILED not in log, f"generated map: the import failed:\n{log[-2000:]}")
        check("bloat" not in log.lower(), f"generated map: the bloat failed:\n{log[-2000:]}")
    steep = bytearray(body)
    check(steep[ELEVATION_AT] == terrain.ELEVATION, "the elevation byte is not where it should be")
    steep[ELEVATION_AT] = 255
    log = run_map(wine_run, exe, tool, terrain.map_file(bytes(steep), names), file_id, "elevation 255")
    if log is not None:
        check(log.count(FAILED) == 1, f"elevation 255: {log.count(FAILED)} import failure lines:\n{log[-2000:]}")
    return summary("terrain view")


if __name__ == "__main__":
    sys.exit(main())
