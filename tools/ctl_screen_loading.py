"""The loading gallery of ctl_screen_check.py (-devctls loading): the loading screen over the whole
window for a map whose loading picture the trace names, the scene-view flag clear, with the UI art
of tools/content/uiart.py (the 27 loading pictures, the strip and the band) imported into the
copy's archive.

The UI's y axis grows upwards: the strip, placed at (0, 0) with 100 of 768 units of the height,
lies along the window's lower edge with the bar over it (at 1/48 of the height), and the band,
drawn between the height and 128 units below it, along the upper edge. Once the picture, band,
strip and bar are laid out, a capture shows the picture's flat colour over the rows between the
band and the strip, the band's side cell over the band's 384 units at each end, and the strip's
colour over the strip's rows outside the bar's traced rectangle (the status lines' few pixels
aside). The band's middle is stretched from the texture column at u = 0.75, the seam of the side
cell (texels 0-383) and the middle cell (384-511): filtered, it shows the two cells' mean.

Then the rendered view: with the generator's map in the archive and opened once, by the UI's start
(-devmap), the screen asks for it; the picture's rows show the image the program read from the back buffer
(-devsceneshot), within 8 per channel once scaled to powers of two and back, not the loading
picture's colour; the map's terrain takes the terrain quality that -devprefvalue gives the
preference (the trace). The map's path data is the generator's (its cache stream, see
check_util.ov_path_map): a point of the west room (-devpathpoint) is inside the walkable surface
as an agent's move asks it, as shapely's cover of the free space says.
"""
import os
import re
from collections import Counter

import numpy as np

import ctl_screen_check as base
import pathmaps
import uiart
from check_util import check, ov_map_files
from first_frame_check import as_rgb
from frame_input_check import read, wait_for

FRAMES = ("screen", "picture", "band", "strip", "bar")
PICTURE = re.compile(r"UiCtlGallery: loading map (\d+) picture file (\d+)")
BAND_FILE, BAND_UNITS, BAND_SIDE_UNITS = 205455, 128, 384
STRIP_SHARE = 100 / 768
SLACK = 3
# Shares of a region's pixels that must show the expected art: the drawn digits and the status
# lines cover a little of them.
PICTURE_SHARE, BAND_SHARE, STRIP_SHARE_MIN = 0.95, 0.95, 0.9


MAP_OPEN = re.compile(r"UiCtlGallery: loading map file (\d+) open (\d+)")
# The terrain quality preference, set at start-up through the map's graphics preferences, is the
# quality the opened map's terrain draws at.
TERRAIN_QUALITY = 0
MAP_QUALITY = re.compile(r"trace map terrain quality (\d+)")
SCENE_SHOT = "scene.tga"
# Per channel, between the read image and the capture (the picture went to powers of two and back),
# and the share of the picture's pixels that must keep within it (edges blur in the scaling).
SCENE_SLACK, SCENE_SHARE, SCENE_BLOCK = 8, 0.97, 4
# Between the west room's pillars; the stand-in's empty path data has no walkable surface at all.
PATH_POINT = (1000, 1000)
PATH_ANSWER = re.compile(r"UiCtlGallery: path point ([-\d.e+]+),([-\d.e+]+) inside (\d)")


def ready(trace):
    frames = base.layout(trace)
    return PICTURE.search(trace) is not None and all(f in frames for f in FRAMES)


def run(exe, wine_run, tool, shots):
    name = "loading"
    base.run_in_copy(exe, wine_run, name, lambda folder: base.import_art(exe, wine_run, tool, folder), ready,
                     "the loading screen", lambda window, trace_path, shots: play(window, trace_path, shots), shots)
    map_id, pairs = ov_map_files(exe)
    base.run_in_copy(exe, wine_run, name, lambda folder: base.import_art(exe, wine_run, tool, folder, pairs),
                     lambda trace: ready(trace) and MAP_OPEN.search(trace) is not None, "the loading screen",
                     play_scene, shots, ["-devmap", str(map_id), "-devsceneshot", SCENE_SHOT, "-devprefvalue",
                                         f"TerrainQuality={TERRAIN_QUALITY}", "-devpathpoint",
                                         "%g,%g" % PATH_POINT])


def check_path_point(trace):
    from shapely import wkt
    from shapely.geometry import Point
    want = int(wkt.loads(pathmaps.polygons()[0]).covers(Point(*PATH_POINT)))
    answer = PATH_ANSWER.search(trace)
    print(f"loading scene: path point {PATH_POINT} answered {answer and answer.groups()}, shapely's cover {want}")
    check(want == 1 and answer is not None and (float(answer[1]), float(answer[2])) == PATH_POINT and
          answer[3] == str(want), f"loading scene: the path point {PATH_POINT} answered {answer and answer.groups()}, "
                                  f"not inside as shapely says")


def blocks(image, side=SCENE_BLOCK):
    """The image's means over side x side blocks (a partial last row or column left out)."""
    h, w = image.shape[0] // side * side, image.shape[1] // side * side
    return image[:h, :w].reshape(h // side, side, w // side, side, 3).mean(axis=(1, 3))


def play_scene(window, trace_path, shots):
    """The rendered view fills the picture's rows as the program read it."""
    _, place, geometry, width, height = base.settle(window, trace_path, "loading scene")
    trace = read(trace_path)
    opened = MAP_OPEN.search(trace)
    print(f"loading scene: map file {opened[1]} open {opened[2]}")
    if not check(opened[2] == "1", "loading scene: the map did not open"):
        return
    # The UI's start opened the map; the screen shows it without opening it again.
    check(trace.count("trace map open ") == 1, f"loading scene: the map opened {trace.count('trace map open ')} times")
    quality = MAP_QUALITY.findall(trace)
    print(f"loading scene: the map's terrain quality {quality}")
    check(quality == [str(TERRAIN_QUALITY)], f"loading scene: the map's terrain quality {quality}, "
                                             f"the preference {TERRAIN_QUALITY}")
    check_path_point(trace)
    path = os.path.join(os.path.dirname(trace_path), SCENE_SHOT)
    if not check(wait_for(lambda: os.path.exists(path), 10), "loading scene: no image read from the back buffer"):
        return
    with open(path, "rb") as f:
        scene = as_rgb(f.read(), "tga")
    if not check(scene is not None and scene.shape[:2] == (height, width),
                 f"loading scene: the read image is {None if scene is None else scene.shape}, not {height} x {width}"):
        return
    picture = np.array(uiart.colours()[(int(PICTURE.search(trace)[2]), 0)])
    (_, _), (m0, m1), (_, _) = regions(height, place["screen"][5])
    drawn = scene[m0:m1].astype(int)
    flat = float((np.abs(drawn - picture) <= SLACK).all(axis=2).mean())
    # The ground over most of the rows, the clear colour (black) at most in the corners above it.
    ground = float(drawn.any(axis=2).mean())
    print(f"loading scene: the read image's ground covers {ground:.3f} of the picture's rows, {flat:.3f} of them "
          f"the loading picture's colour")
    check(ground > 0.5 and flat < 0.5, "loading scene: the read image is not the map's ground")

    # The picture is the read image scaled to a power of two and drawn scaled back: a textured
    # ground's texel-sized detail moves by a pixel, so blocks are compared, not single pixels.
    want = blocks(drawn)

    def agreement(shot):
        return float((np.abs(blocks(shot[m0:m1].astype(int)) - want) <= SCENE_SLACK).all(axis=2).mean())
    shot = base.capture_when(geometry, width, height, lambda s: agreement(s) >= SCENE_SHARE, shots, "loading-scene")
    if not check(shot is not None, "loading scene: no capture"):
        return
    share_ = agreement(shot)
    print(f"loading scene: {share_:.4f} of the picture's {SCENE_BLOCK} x {SCENE_BLOCK} blocks within {SCENE_SLACK} "
          f"of the read image's")
    check(share_ >= SCENE_SHARE, f"loading scene: only {share_:.4f} of the picture's blocks show the read image")


def share(area, colours, mask=None):
    """The share of an area's pixels near one of the colours; only those where `mask` holds."""
    pixels = Counter(tuple(int(v) for v in p) for p in (area[mask] if mask is not None else area.reshape(-1, 3)))
    near = sum(n for p, n in pixels.items() if any(base.near(p, c, SLACK) for c in colours))
    return near / max(1, sum(pixels.values())), pixels.most_common(3)


def regions(height, screen_height):
    """Pixel rows (top down) of the band, the picture between the band and the strip, and the
    strip."""
    band = int(height * BAND_UNITS / screen_height)
    strip = int(height * STRIP_SHARE)
    return (0, band - 2), (band + 2, height - strip - 2), (height - strip + 2, height)


def play(window, trace_path, shots):
    frames, place, geometry, width, height = base.settle(window, trace_path, "loading")
    trace = read(trace_path)
    file_id = int(PICTURE.search(trace)[2])
    picture = uiart.colours()[(file_id, 0)]
    side, middle = (uiart.colours()[(BAND_FILE, cell)] for cell in range(2))
    seam = tuple((a + b) // 2 for a, b in zip(side, middle))
    strip_colour = uiart.colours()[(uiart.LOADING_STRIP, 0)]
    print(f"loading: map {PICTURE.search(trace)[1]} picture {file_id} colour {picture}, band {side} {seam}, "
          f"strip {strip_colour}")
    (b0, b1), (m0, m1), (s0, s1) = regions(height, place["screen"][5])
    # The strip's rows without the bar.
    top, bottom, left, right = base.box(place["bar"], width, height, -3)
    outside_bar = np.ones((s1 - s0, width), dtype=bool)
    outside_bar[max(top - s0, 0):max(bottom - s0, 0), max(left, 0):right] = False

    # The band's columns: its sides and its middle.
    scale = width / place["screen"][4]
    sides = np.zeros((b1 - b0, width), dtype=bool)
    edge = int(BAND_SIDE_UNITS * scale)
    sides[:, :edge - 2] = sides[:, width - edge + 2:] = True
    centre = np.zeros_like(sides)
    centre[:, edge + 2:width - edge - 2] = True

    def measured(shot):
        return (share(shot[m0:m1], [picture]), share(shot[b0:b1], [side], sides),
                share(shot[b0:b1], [seam], centre), share(shot[s0:s1], [strip_colour], outside_bar))

    def wanted(shot):
        (p, _), (b, _), (c, _), (s, _) = measured(shot)
        return p >= PICTURE_SHARE and b >= BAND_SHARE and c >= BAND_SHARE and s >= STRIP_SHARE_MIN

    shot = base.capture_when(geometry, width, height, wanted, shots, "loading")
    if not check(shot is not None and shot.shape[:2] == (height, width), "loading: no capture"):
        return
    (p, p_top), (b, b_top), (c, c_top), (s, s_top) = measured(shot)
    print(f"loading: picture {p:.3f} {p_top}, band sides {b:.3f} {b_top}, middle {c:.3f} {c_top}, "
          f"strip {s:.3f} {s_top}")
    check(p >= PICTURE_SHARE, f"loading: the picture's rows show {p_top}, not the picture's {picture}")
    check(b >= BAND_SHARE, f"loading: the band's sides show {b_top}, not the side cell's {side}")
    check(c >= BAND_SHARE, f"loading: the band's middle shows {c_top}, not the seam's {seam}")
    check(s >= STRIP_SHARE_MIN, f"loading: the strip's rows show {s_top}, not the strip's {strip_colour}")
    # The picture fills the window: its traced rectangle is the screen's.
    check(place["picture"][:4] == [0, 0] + place["picture"][4:6], f"loading: the picture lies at {place['picture']}")
