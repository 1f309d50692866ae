#!/usr/bin/python3
"""Ov.exe with -devmap: the generated map file (tools/content/terrain.py) imported into the
archive of a copy of Ov.exe by OvArchiveTool, with the terrain texture files its name list names,
run for 3 frames with the log on standard error.

  terrain_view_check.py WINE_RUN OV_EXE ARCHIVE_TOOL

The map's terrain bloats and loads: exit code 0 and no "Terrain: Failed to import data." line.
Its zones (the raw Zones chunk with its model names) bloat and load too: the trace counts the
generator's definitions, clusters and zones; the catalogue's ground-cover models, imported beside the
map, load and pass the cluster rules (no load failure or cluster warning in the log) but for the
pair of two geosets, refused by the rules once.
With the stored elevation byte set to 255 the section still bloats but its bloated body fails to
import: the line exactly once, and exit code 0.

The map opens as the current map before the first frame, each frame runs the map's update and
draw steps in their order (the trace names them) and the map closes at the end.
The camera flies over the map: the -devtrace file names each frame's camera and chunk window. The
camera moves, every window is the one clamped around the camera's chunk (at most 12 chunks on each
side of it, within the map), and the window's chunks are all built once the first frames' tasks ran.
The ground cover follows it: each frame's five level windows are those that the recentring rule
gives for the cameras so far (all levels around the first camera, then each level when the
camera's cell at that level changes, level 0 in steps of 4 cells), clipped to the map, and its
draw list holds objects.

Each texture file the list names is bloated and written back once (the archive read back, the
log's bloating lines counted).

The last frame (-devshot) shows terrain, never the clear colour, wherever tools/terrain_query.py
projects the generator's heights through the camera the trace gives for the drawn frame (where none
projects the sky dome draws); pixels within a few of the projection's outline are left out (the
drawn terrain is decimated). OV_TERRAIN_SHOT names a place to keep the frame to look at.
"""
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))

import archive  # noqa: E402
from archive_file_check import expand  # noqa: E402
from check_util import archive_import, check, ov_copy, summary  # noqa: E402
import model_catalogue  # noqa: E402
from formats import chunks as riff  # noqa: E402
import maps  # noqa: E402
import terrain  # noqa: E402
import terrain_zones  # noqa: E402

FAILED = "Terrain: Failed to import data."
ELEVATION_AT = 8 + 1 + 4  # signature and version, tag 0, the packed word
FRAMES = 40
CHUNK = 3072.0
NUMBER = r"(-?[0-9.]+)"
EXTENT = re.compile(r"trace terrain extent " + " ".join([NUMBER] * 4) + r" chunks (\d+) (\d+) radius (\d+)")
DRAW = re.compile(r"trace terrain draw eye " + " ".join([NUMBER] * 3) + r" look " + " ".join([NUMBER] * 3) +
                  r" size (\d+) (\d+)")
CLEAR = (0x1E, 0x3A, 0x5F)
MAGIC = b"XTTQ"  # a bloated terrain texture file's last bytes
OUTLINE = 6  # pixels beside the projection's outline that may go either way
ZONES = re.compile(r"trace zones definitions (\d+) clusters (\d+) zones (\d+)")
ZONE_FRAME = re.compile(r"trace zones frame (\d+) camera " + " ".join([NUMBER] * 2) + " windows" + r" (-?\d+)" * 20 +
                        r" listed (\d+) batches (\d+)")
ZONE_RADII = [4 + 1920 // 96, 1 + 4416 // 192, 1 + 7296 // 384, 1 + 12288 // 768, 1 + 15360 // 1536]
FRAME = re.compile(r"trace terrain frame (\d+) camera " + " ".join([NUMBER] * 3) +
                   r" window (\d+) (\d+) (\d+) (\d+) present (\d+) drawn (\d+)")


def clamp_window(centre_x, centre_y, radius, width, height):
    r = min(radius, 12)

    def side(c, end):
        return min(max(c - r, 0), end), min(max(c + r + 1, 0), end)

    (x0, x1), (y0, y1) = side(centre_x, width), side(centre_y, height)
    return (0, 0, 0, 0) if x0 >= x1 or y0 >= y1 else (x0, y0, x1, y1)


def check_flight(trace):
    extent = EXTENT.search(trace)
    frames = [m.groups() for m in FRAME.finditer(trace)]
    if not check(extent and len(frames) >= FRAMES - 5, f"flight: {len(frames)} traced frames:\n{trace[-2000:]}"):
        return
    min_x, _, _, max_y = (float(v) for v in extent.groups()[:4])
    width, height, radius = (int(v) for v in extent.groups()[4:])
    chunks = set()
    for frame in frames:
        x, y = float(frame[1]), float(frame[2])
        window = tuple(int(v) for v in frame[4:8])
        centre = (math.floor((x - min_x) / CHUNK), math.floor((max_y - y) / CHUNK))
        chunks.add(centre)
        expected = clamp_window(*centre, radius, width, height)
        if not check(window == expected, f"flight frame {frame[0]}: window {window}, the clamp's {expected}"):
            return
    check(len(chunks) >= 2, f"flight: the camera stayed in chunk {chunks}")
    last = frames[-1]
    x0, y0, x1, y1 = (int(v) for v in last[4:8])
    check(int(last[8]) == (x1 - x0) * (y1 - y0), f"flight: {last[8]} chunks present in the window {last[4:8]}")


# The frame cycle's steps that every flight frame runs, in the order of the map's update and draw.
MAP_STEPS = ["sound sources", "environment", "visibility", "light", "terrain", "props", "ground cover", "listener",
             "props draw", "ground cover draw", "terrain draw", "bind"]
MAP_STEP = re.compile(r"trace map step (.+) frame (\d+)$", re.M)


def in_order(wanted, steps):
    """Whether `wanted` appears in `steps` in its order, with other steps between."""
    rest = iter(steps)
    return all(step in rest for step in wanted)


def check_map_cycle(trace, file_id):
    """The map opened before the first frame, each traced frame ran the update and draw steps in
    order, and the map closed after the last one."""
    opened = trace.find(f"trace map open {file_id} ")
    first = trace.find("trace terrain frame ")
    check(0 <= opened < first, f"map cycle: opened at {opened}, the first frame at {first}")
    steps = {}
    for m in MAP_STEP.finditer(trace):
        steps.setdefault(int(m.group(2)), []).append(m.group(1))
    frames = [int(m.group(1)) for m in FRAME.finditer(trace)]
    wrong = [f for f in frames if not in_order(MAP_STEPS, steps.get(f, []))]
    check(frames and not wrong, f"map cycle: frames {wrong[:3]} ran {[steps.get(f) for f in wrong[:3]]}")
    closed = trace.rfind("trace map close ")
    last = max([m.start() for m in MAP_STEP.finditer(trace) if m.group(1) != "close"] +
               [trace.rfind("trace terrain frame ")])
    check(closed > last >= 0, f"map cycle: closed at {closed}, the last frame's step at {last}")


def zone_windows(previous, camera, windows, extent):
    """The level windows after the camera moves from `previous` (None: from far away)."""
    def trunc4(v):
        return int(v / 4) * 4

    new = [math.floor(c / 96) for c in camera]
    old = [math.floor(c / 96) for c in previous] if previous else None
    jump = old is None or max(abs(a - b) for a, b in zip(old, new)) > 32
    centres = {}
    for level in range(1, 5):
        if jump or [v >> level for v in old] != [v >> level for v in new]:
            centres[level] = [v >> level for v in new]
    if jump:
        centres[0] = [v & -4 for v in new]
    elif [int(v / 4) for v in old] != [int(v / 4) for v in new]:
        centres[0] = [trunc4(v) for v in new]
    out = list(windows)
    for level, (cx, cy) in centres.items():
        cell, r = 96 << level, ZONE_RADII[level]
        bounds = [round(v / cell) for v in extent]
        w = (max(cx - r, bounds[0]), max(cy - r, bounds[1]), min(cx + r, bounds[2]), min(cy + r, bounds[3]))
        out[level] = w if w[0] < w[2] and w[1] < w[3] else (0, 0, 0, 0)
    return out


def check_zone_windows(trace):
    extent = [float(v) for v in EXTENT.search(trace).groups()[:4]]
    frames = [m.groups() for m in ZONE_FRAME.finditer(trace)]
    if not check(len(frames) >= FRAMES - 5, f"zones: {len(frames)} traced frames"):
        return
    previous, windows = None, [(0, 0, 0, 0)] * 5
    for frame in frames:
        camera = (float(frame[1]), float(frame[2]))
        windows = zone_windows(previous, camera, windows, extent)
        traced = [tuple(int(v) for v in frame[3 + 4 * i:7 + 4 * i]) for i in range(5)]
        if not check(traced == windows, f"zones frame {frame[0]}: windows {traced}, the rule's {windows}"):
            return
        previous = camera
    moved = {tuple(int(v) for v in f[3:7]) for f in frames}
    check(len(moved) >= 2, f"zones: the level-0 window never moved: {moved}")
    check(max(int(f[23]) for f in frames) > 0, "zones: no frame listed an object to draw")


def level0_boxes(description, zone_list):
    """The bounding boxes of the zones whose definitions place level-0 cover (radius below 9.6); a
    definition of id 0 takes an id no other names."""
    explicit = {d["id"] for d in description["definitions"] if d["id"]}
    level0 = {d["id"] for d in description["definitions"] if any(e["radius"] < 9.6 for e in d["entries"])}
    boxes = []
    for definition, _, _, vertices in zone_list:
        if definition in level0 or (0 in level0 and definition not in explicit):
            xs, ys = [v[0] for v in vertices], [v[1] for v in vertices]
            boxes.append((min(xs), min(ys), max(xs), max(ys)))
    return boxes


def check_zone_batches(trace, boxes, name, over_needed):
    """Level-0 cover is drawn in batches: some while the camera stands over a zone of it, none while
    the level-0 window reaches no such zone."""
    over, away = [], []
    for frame in ZONE_FRAME.finditer(trace):
        x, y, batches = float(frame.group(2)), float(frame.group(3)), int(frame.group(25))
        w = [int(v) * 96 for v in frame.groups()[3:7]]
        if any(b[0] <= x <= b[2] and b[1] <= y <= b[3] for b in boxes):
            over.append(batches)
        elif not any(b[0] < w[2] and w[0] < b[2] and b[1] < w[3] and w[1] < b[3] for b in boxes):
            away.append(batches)
    print(f"terrain view zones ({name}): batches {over} over level-0 cover, {away} away from it")
    if over_needed:
        check(over and min(over) > 0, f"{name}: frames over level-0 cover drew batches {over}")
    else:
        check(away and not over, f"{name}: the flight was not away from level-0 cover: {over}")
    check(not away or max(away) == 0, f"{name}: frames away from level-0 cover drew batches {away}")


def far_zones(description, zone_list):
    """A raw Zones body of the generator's zones that lie far (4,000 units and more) from the
    terrain view's flight, which stays within (10000, 9000)-(12800, 12800)."""
    def far(vertices):
        xs, ys = [v[0] for v in vertices], [v[1] for v in vertices]
        return min(xs) > 16800 or max(xs) < 6000 or min(ys) > 16800 or max(ys) < 5000
    kept = [z for z in zone_list if far(z[3])]
    model_ids = {m["name"]: m["file"] for d in description["definitions"] for e in d["entries"] for m in e["models"]}
    original = terrain_zones.zones
    terrain_zones.zones = lambda width, height: kept
    try:
        body = terrain_zones.build(model_ids, terrain.WIDTH * terrain.CELL, terrain.HEIGHT * terrain.CELL)[0]
    finally:
        terrain_zones.zones = original
    return body, kept


def grown(mask, by):
    """The mask grown by `by` pixels in each direction (a square neighbourhood)."""
    import numpy as np
    out = mask.copy()
    for _ in range(by):
        step = out.copy()
        step[1:, :] |= out[:-1, :]
        step[:-1, :] |= out[1:, :]
        step[:, 1:] |= out[:, :-1]
        step[:, :-1] |= out[:, 1:]
        out = step
    return np.asarray(out)


def check_shot(shot, trace):
    import numpy as np
    from PIL import Image
    from terrain_query import generated_heights, view_coverage
    draws = DRAW.findall(trace)
    if not check(draws and os.path.exists(shot), f"shot: {len(draws)} traced draws, shot written: "
                                                 f"{os.path.exists(shot)}"):
        return
    values = [float(v) for v in draws[-1][:6]]
    width, height = int(draws[-1][6]), int(draws[-1][7])
    with Image.open(shot) as image:
        pixels = np.array(image.convert("RGB"))
    if not check(pixels.shape[:2] == (height, width), f"shot: {pixels.shape} for a {width} x {height} draw"):
        return
    covered = view_coverage(*generated_heights(), values[:3], values[3:], width, height)
    clear = (pixels == np.array(CLEAR, dtype=np.uint8)).all(axis=-1)
    inside = ~grown(~covered, OUTLINE)
    outside = ~grown(covered, OUTLINE)
    holes, stray = int((inside & clear).sum()), int((outside & ~clear).sum())
    print(f"terrain view shot: {int(covered.sum())} of {width * height} pixels show terrain in the model; "
          f"{holes} of {int(inside.sum())} inside are the clear colour, {stray} of {int(outside.sum())} outside "
          f"are not")
    check(inside.any() and outside.any(), "shot: the model's terrain fills the picture or misses it")
    check(holes == 0, f"shot: {holes} pixels show the clear colour where the terrain projects")
    # Where no terrain projects the map's sky dome draws now (or, under the horizon past the map's
    # edge, the clear colour through the dome's open bottom): those pixels are counted, not judged.


def check_textures(textures, after, trace):
    """The texture list's files, each bloated and written back once (the trace holds every log line)."""
    for ident, original in textures.items():
        stored = after.get(ident, b"")
        bloatings = trace.count(f"Bloating terrain texture: '{ident:#08x}'")
        check(stored[-4:] == MAGIC and stored != original and bloatings == 1,
              f"texture {ident:#x}: {len(stored)} bytes ending {stored[-4:]!r}, bloated {bloatings} times")


def run_map(wine_run, exe, tool, data, file_id, name, frames=3, log="1", extra=None, shot=None, files=None,
            options=()):
    """(standard error, trace) of Ov.exe's run on the map, with the `extra` files ({file id: bytes}) in
    the archive beside it; `log` is OV_LOG_STDERR ("all": every line). With `shot`, the last frame is
    written there (a .tga), the trace beside it (.txt added). With `files` (a dict), the archive's
    files after the run ({file id: expanded bytes of stream 0}) go there; `options` are added to
    the command line."""
    with tempfile.TemporaryDirectory() as folder:
        copy = ov_copy(exe, folder)
        path = os.path.join(folder, "map.dat")
        with open(path, "wb") as f:
            f.write(data)
        imports = [str(file_id), path]
        for file, content in (extra or {}).items():
            imports += [str(file), os.path.join(folder, f"{file}.qttx")]
            with open(imports[-1], "wb") as f:
                f.write(content)
        run = archive_import(wine_run, tool, os.path.join(folder, "Ov.dat"), imports)
        if not check(run.returncode == 0, f"{name}: importing the map: {run.stderr[-400:]}"):
            return None
        env = dict(os.environ, OV_LOG_STDERR=log)
        run = subprocess.run([wine_run, copy, "-nosound", "-windowed", "-devnodownload", "-devmap", str(file_id),
                              "-devquitframes", str(frames), "-devtrace", "t.txt"] + list(options) +
                             (["-devshot", "a.tga"] if shot else []), cwd=folder, env=env,
                             capture_output=True, text=True, errors="replace", timeout=180)
        if shot and os.path.exists(os.path.join(folder, "a.tga")):
            shutil.copyfile(os.path.join(folder, "a.tga"), shot)
            shutil.copyfile(os.path.join(folder, "t.txt"), shot + ".txt")
        check(run.returncode == 0, f"{name}: exit code {run.returncode}")
        if files is not None:
            with open(os.path.join(folder, "Ov.dat"), "rb") as f:
                stored = f.read()
            a = archive.read_archive(stored)
            for (ident, stream), raw in archive.streams_of(a, stored).items():
                entry = next(e for e in a.entries if e[4] == stream and stored[e[0]:e[0] + e[1]] == raw)
                if stream == 0:
                    files[ident] = expand(raw, entry[2])
        trace = os.path.join(folder, "t.txt")
        return run.stderr, open(trace, errors="replace").read() if os.path.exists(trace) else ""


def generated_map(with_textures=False):
    """(file id, section body, texture-name list, heights in tile order as bytes) of the generator's map,
    and with `with_textures` its texture files ({file id: bytes}, the name list's)."""
    with tempfile.TemporaryDirectory() as gen:
        subprocess.run([sys.executable, "-B", os.path.join(HERE, "content", "terrain.py"), "--out", gen], check=True)
        folder = os.path.join(gen, "terrain")
        file_id = json.load(open(os.path.join(folder, "map.json")))["map_file"]
        found = tuple([file_id] + [open(os.path.join(folder, name), "rb").read()
                                   for name in ("map.trn", "map.names", "map.heights")])
        if not with_textures:
            return found
        textures = os.path.join(folder, "textures")
        return found + ({int(n.split(".")[0]): open(os.path.join(textures, n), "rb").read()
                         for n in sorted(os.listdir(textures))},)


def generated_zones():
    """(raw Zones body, model-name list, description) of the generator's map."""
    with tempfile.TemporaryDirectory() as gen:
        subprocess.run([sys.executable, "-B", os.path.join(HERE, "content", "terrain.py"), "--out", gen], check=True)
        folder = os.path.join(gen, "terrain")
        return tuple([open(os.path.join(folder, name), "rb").read() for name in ("zones.raw", "zones.names")] +
                     [json.load(open(os.path.join(folder, "zones.json")))])


def cluster_models(description):
    """{file id: file} of the catalogue's ground-cover models the zones name, and their texture."""
    with tempfile.TemporaryDirectory() as gen:
        subprocess.run([sys.executable, "-B", os.path.join(HERE, "content", "models.py"), "--out", gen], check=True,
                       stdout=subprocess.DEVNULL)
        files = {c["file"]: open(os.path.join(gen, "models", f"{c['file']}.mdl"), "rb").read()
                 for c in description["clusters"]}
        texture = os.path.join(gen, "models", f"{model_catalogue.CLUSTER_TEXTURE_ID}.tga")
        files[model_catalogue.CLUSTER_TEXTURE_ID] = open(texture, "rb").read()
        return files


def check_zones(trace, description):
    found = ZONES.search(trace)
    expected = tuple(len(description[k]) for k in ("definitions", "clusters", "zones"))
    check(found and tuple(int(v) for v in found.groups()) == expected,
          f"zones: traced {found.groups() if found else 'nothing'}, expected {expected}")


def map_lines(log):
    """The map driver's lines of a run's log (all levels)."""
    return [line for line in log.splitlines() if re.match(r"log \d (Map '|Map file ')", line)]


def check_cache_streams(wine_run, exe, tool, file_id, body, names):
    """The map loads from its cache stream (1), which the first load bloats from the stored one
    (0); a cache stream that does not load is bloated again once, and a stored one that does not
    convert either ends the load, and the default map opens instead."""
    shown = f"{file_id:#08x}"
    rebloat = f"log 1 Map file '{shown}' failed to load.  Attempting to re-bloat."
    stored = maps.map_file(body, names)
    # A cache stream whose Header is damaged.
    damaged = {f"{file_id}.1": riff.container(3, [(0x20000000, bytes(8))])}
    corrupt = f"log 2 Map '{shown}' corrupt chunk 'Header Bloated Data'"
    cases = [
        ("first load", stored, None, [rebloat], True),
        ("damaged cache stream", stored, damaged, [corrupt, rebloat], True),
        ("damaged cache and stored streams", riff.container(3, []), damaged,
         [corrupt, rebloat, f"log 2 Map '{shown}' missing chunk 'Header Stripped Data'",
          f"log 2 Map '{shown}' failed to load"], False),
    ]
    for name, data, extra, expected, loads in cases:
        run = run_map(wine_run, exe, tool, data, file_id, name, log="all", extra=extra)
        if run is None:
            continue
        log, trace = run
        check(map_lines(log) == expected, f"{name}: map lines {map_lines(log)}, expected {expected}")
        # A map that does not load leaves the default map open in its place.
        default = f"trace map open {file_id} extent -3072.0 -3072.0 3072.0 3072.0" in trace
        check(default != loads and "trace map open" in trace, f"{name}: the map {'did not load' if loads else 'loaded'}")


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    wine_run, exe, tool = sys.argv[1:]
    file_id, body, names, _, textures = generated_map(with_textures=True)
    zones_body, zone_names, zones = generated_zones()
    with tempfile.TemporaryDirectory() as keep:
        shot = os.environ.get("OV_TERRAIN_SHOT") or os.path.join(keep, "shot.tga")
        after = {}
        run = run_map(wine_run, exe, tool, maps.map_file(body, names, (zones_body, zone_names)), file_id,
                      "generated map", FRAMES, extra={**textures, **cluster_models(zones)}, shot=shot, files=after)
        if run is not None:
            log, trace = run
            check(FAILED not in log, f"generated map: the import failed:\n{log[-2000:]}")
            check("does not bloat" not in log, f"generated map: the bloat failed:\n{log[-2000:]}")
            check("zones do not load" not in log, f"generated map: the zones failed:\n{log[-2000:]}")
            # The ground cover's models load and pass the cluster rules, but the pair of two geosets:
            # refused once by the first run's conversion of the map, which loads the zones it
            # writes, and once by the map's load.
            pair = next(c["file"] for c in zones["clusters"] if c["name"] == "cluster_pair")
            refused = [line for line in log.splitlines() if "GetClusterInfo failed" in line]
            check(refused == [f"log 2 Model: GetClusterInfo failed on '{pair:#08x}' (undefined)"] * 2,
                  f"generated map: cluster rules: {refused}")
            for line in ("Model: load failed", "ClusterModel"):
                check(line not in log, f"generated map: the ground cover's models: {line}\n{log[-2000:]}")
            check_zones(trace, zones)
            check_flight(trace)
            check_map_cycle(trace, file_id)
            check_zone_windows(trace)
            zone_list = terrain_zones.zones(terrain.WIDTH * terrain.CELL, terrain.HEIGHT * terrain.CELL)
            check_zone_batches(trace, level0_boxes(zones, zone_list), "generated map", True)
            check_shot(shot, trace)
            check_textures(textures, after, trace)
    far_body, far_list = far_zones(zones, terrain_zones.zones(terrain.WIDTH * terrain.CELL,
                                                               terrain.HEIGHT * terrain.CELL))
    run = run_map(wine_run, exe, tool, maps.map_file(body, names, (far_body, zone_names)), file_id,
                  "far zones", 12, extra=textures)
    if run is not None:
        check_zone_batches(run[1], level0_boxes(zones, far_list), "far zones", False)
    steep = bytearray(body)
    check(steep[ELEVATION_AT] == terrain.ELEVATION, "the elevation byte is not where it should be")
    steep[ELEVATION_AT] = 255
    run = run_map(wine_run, exe, tool, maps.map_file(bytes(steep), names), file_id, "elevation 255")
    if run is not None:
        log = run[0]
        check(log.count(FAILED) == 1, f"elevation 255: {log.count(FAILED)} import failure lines:\n{log[-2000:]}")
    check_cache_streams(wine_run, exe, tool, file_id, body, names)
    return summary("terrain view")


if __name__ == "__main__":
    sys.exit(main())
