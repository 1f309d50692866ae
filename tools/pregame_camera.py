#!/usr/bin/python3
"""The pre-game scene's camera in numpy: the orbit pose from yaw, pitch, distance and look
offset, the visible height at the stand through the vertical field of view, and the look height
by camera mode. Over a table of modes, yaws, pitches, distances and measured heights the test
program's target poses and look heights must agree within 1e-4. On screen, the test program draws
the generator's set on Wine's Direct3D 9: where the drifting camera projects the stand, the
setting and the sky, their colours must show (within 2 pixels), at the first frame and after 2 s.

  pregame_camera.py --run LAUNCHER TEST_EXE
  pregame_camera.py --screen LAUNCHER TEST_EXE
                                      (with OV_PREGAME_SHOTS naming a folder, the frames as PNG)
  pregame_camera.py --project EYE_X,Y,Z LOOK_X,Y,Z FOV WIDTH HEIGHT POINT_X,Y,Z
                                      pixel (x, y) of a world point in a vertical-angle view
"""
import os
import re
import subprocess
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))
from check_util import check, exchange, run_arguments, run_writer, summary  # noqa: E402
import model_catalogue as C  # noqa: E402

TOLERANCE = 1e-4
STAND = np.array([10.0, -20.0, 5.0])
UP = np.array([0.0, 0.0, -1.0])          # the world's z points down
FAR = 48000.0
NEAR_DEPTH = 1.0 / 1024.0                # where the near plane lies, over the far distance
FOV = {0: 1.3089969, 1: 1.3089969, 2: 0.8726646, 3: 1.3089969}
# The look offset that framing measures with.
MEASURE_OFFSET = (0.0, 35.0)


def pose(stand, yaw, pitch, distance, side, height):
    """(eye, look point)."""
    look = stand + np.array([side * np.sin(yaw), side * np.cos(yaw), -height])
    eye = look + distance * np.array([np.sin(yaw) * np.cos(pitch), np.cos(yaw) * np.cos(pitch), -np.sin(pitch)])
    return eye, look


def basis(eye, look):
    """The view's right, up and forward axes (left-handed look-at)."""
    f = (look - eye) / np.linalg.norm(look - eye)
    r = np.cross(UP, f)
    r /= np.linalg.norm(r)
    return r, np.cross(f, r), f


def visible_height(eye, look, stand, fov):
    """The world height that the view spans at the stand: the near-plane points at the lower and
    upper edge moved along their rays by the lower point's horizontal distance to the stand."""
    _, u, f = basis(eye, look)
    near = FAR * NEAR_DEPTH
    t = np.tan(fov / 2)
    points = [eye + near * f + y * t * near * u for y in (-1.0, 1.0)]
    g = np.hypot(*(points[0][:2] - stand[:2]))
    ends = [p + g * (p - eye) / np.linalg.norm(p - eye) for p in points]
    return ends[0][2] - ends[1][2]


def look_height(mode, visible, measured, h2):
    if mode == 1:
        return 0.5 * h2 if 0.8 * visible >= h2 else h2 - 0.4 * visible
    return measured - 0.5 * visible if measured > visible else 0.5 * measured


def framed(mode, yaw, pitch, distance, measured, h1, h2):
    """(eye, look, look height) of the target pose after framing."""
    if mode == 0:
        eye, look = pose(STAND, yaw, pitch, distance, -50.0, 75.0)
        return eye, look, 75.0
    eye, look = pose(STAND, yaw, pitch, distance, *MEASURE_OFFSET)
    view_target = np.array([STAND[0], STAND[1], look[2]])
    visible = visible_height(eye, view_target, STAND, FOV[mode])
    height = look_height(mode, visible, measured, h2)
    eye, look = pose(STAND, yaw, pitch, distance, 0.0, height)
    return eye, look, height


def project(eye, look, fov, width, height, point):
    """The pixel of a world point in a view of the vertical angle over width x height."""
    r, u, f = basis(eye, look)
    v = point - eye
    z = v @ f
    t = np.tan(fov / 2)
    x = (v @ r) / (z * t * width / height)
    y = (v @ u) / (z * t)
    return (x + 1) * width / 2, (1 - y) * height / 2


def cases():
    rows = []
    for mode in (0, 1, 2, 3):
        for yaw in (0.0, 0.7, -2.5, 3.1):
            for pitch in (0.0190058, -0.2, 0.9):
                for distance, measured, h1, h2 in ((100.0, 70.0, 20.0, 60.0), (85.0, 150.0, 40.0, 140.0),
                                                   (250.0, 30.0, 5.0, 28.0), (120.00001, 70.0, 70.0, 70.0)):
                    rows.append((mode, yaw, pitch, distance, measured, h1, h2))
    return rows


def run(arguments):
    rows = cases()
    lines = [" ".join(repr(v) for v in row) for row in rows]
    results = exchange(*arguments, "UiPregameSceneTest.DISABLED_WritePoses", "OV_PREGAME_CAMERA_DIR", "camera",
                       lines)
    if results is None:
        return summary("pre-game camera")
    check(len(results) == len(rows), f"{len(results)} poses for {len(rows)} cases")
    for row, line in zip(rows, results):
        got = np.array([float(v) for v in line.split()])
        eye, look, height = framed(*row)
        want = np.concatenate([eye, look, [height]])
        check(np.allclose(got, want, rtol=0, atol=TOLERANCE * max(1.0, np.abs(want).max())),
              f"case {row}: {got.tolist()} != {want.tolist()}")
    return summary("pre-game camera")


# ---- on screen --------------------------------------------------------------------------------

DRIFT = 0.01                    # radians per second in mode 0
SCENE_COLOURS = {name: colour for name, _, colour, _ in C.SCENE_MODELS}
# What else may show: the character, the fog and the cleared screen.
PALETTE = list(SCENE_COLOURS.values()) + [C.STAND_IN_COLOUR, (35, 21, 17), (0, 0, 0)]
SCENE_STAND = np.array(C.SCENE_STAND_POINT)
# Probes by model: on the stand's top beside the character, on the setting's ground beyond the
# stand, and on the near face of the first scenery model's larger box; the sky's is on the sky
# box's far wall above the horizon, in the sky's own view.
STAND_TOP = -1.0
PROBES = {"scene_stand": SCENE_STAND + [60.0, -100.0, STAND_TOP],
          "scene_setting": SCENE_STAND + [-80.0, -400.0, 0.0],
          "scene_scenery_1": np.array([-320.0, -590.0, -100.0])}
SKY_PROBE = np.array([0.0, -1000.0, -500.0])   # from the sky view's eye


def nearest(rgb):
    return min(PALETTE, key=lambda c: sum((a - b) ** 2 for a, b in zip(c, rgb)))


def shows(image, x, y, colour, reach=2):
    """Whether a pixel within `reach` of (x, y) is nearest to the colour."""
    height, width = image.shape[:2]
    cx, cy = int(np.floor(x)), int(np.floor(y))
    for py in range(max(0, cy - reach), min(height, cy + reach + 1)):
        for px in range(max(0, cx - reach), min(width, cx + reach + 1)):
            if nearest(tuple(int(v) for v in image[py, px])) == tuple(colour):
                return True
    return False


def read_frame(path, width, height):
    """(height, width, rgb) of a read-back ARGB frame, top row first."""
    argb = np.fromfile(path, dtype="<u4").reshape(height, width)
    return np.stack([(argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF], axis=-1).astype(np.uint8)


def save_png(image, path):
    height, width = image.shape[:2]
    ppm = b"P6 %d %d 255\n" % (width, height) + image.tobytes()
    subprocess.run(["convert", "ppm:-", path], input=ppm, check=True, timeout=60)


def probe_pixel(model, eye, look, fov, width, height):
    """Where the pose (eye, look, vertical angle) projects the model's probe."""
    if model != "scene_sky":
        return project(eye, look, fov, width, height, PROBES[model])
    # The sky's view turns with the camera but stays at the eye's height over the origin.
    sky_eye = np.array([0.0, 0.0, eye[2]])
    sky_look = np.array([look[0] - eye[0], look[1] - eye[1], look[2]])
    return project(sky_eye, sky_look, fov, width, height, sky_eye + SKY_PROBE)


def probes_show(image, models, eye, look, fov):
    """{model: (x, y, shown)}: whether each model's colour shows where the pose projects its probe."""
    height, width = image.shape[:2]
    found = {}
    for model in models:
        x, y = probe_pixel(model, eye, look, fov, width, height)
        found[model] = (x, y, shows(image, x, y, SCENE_COLOURS[model]))
    return found


# Ov.exe's development trace of the drawn pose (vertical angles have kind 2).
TRACED = re.compile(r"^0 UiPregameScene: camera mode (\d+) yaw (\S+) pitch (\S+) distance (\S+) fov (\S+) kind (\d+)"
                    r" eye (\S+) (\S+) (\S+) look (\S+) (\S+) (\S+)$", re.M)
VERTICAL = 2


def traced_poses(trace):
    """The traced poses in order, as dicts of mode, yaw, pitch, distance, fov, kind, eye and look."""
    poses = []
    for m in TRACED.finditer(trace):
        v = [float(x) for x in m.groups()]
        poses.append({"mode": int(v[0]), "yaw": v[1], "pitch": v[2], "distance": v[3], "fov": v[4],
                      "kind": int(v[5]), "eye": np.array(v[6:9]), "look": np.array(v[9:12])})
    return poses


def check_frame(name, image, seconds):
    """The drifting camera (mode 0) after `seconds`: its pose from the channels' fixed values."""
    eye, look = pose(SCENE_STAND, DRIFT * seconds, 0.0, 100.0, -50.0, 75.0)
    for model, (x, y, shown) in probes_show(image, ("scene_stand", "scene_setting", "scene_sky"), eye, look,
                                             FOV[0]).items():
        check(shown, f"{name}: no colour of {model} near ({x:.1f}, {y:.1f})")


def screen(launcher, exe):
    shots = os.environ.get("OV_PREGAME_SHOTS")
    with tempfile.TemporaryDirectory() as folder:
        if not check(run_writer(launcher, exe, "UiPregameSceneWine.*", "OV_PREGAME_SCREEN_DIR", folder),
                     "the test program failed"):
            return summary("pre-game scene on screen")
        with open(os.path.join(folder, "frames.txt")) as f:
            frames = [line.split() for line in f if line.strip()]
        check(len(frames) == 2, f"{len(frames)} frames written")
        for name, width, height, seconds in frames:
            image = read_frame(os.path.join(folder, name), int(width), int(height))
            if shots:
                os.makedirs(shots, exist_ok=True)
                save_png(image, os.path.join(shots, name.replace(".raw", ".png")))
            check_frame(name, image, float(seconds))
        check(len(frames) < 2 or float(frames[1][3]) >= 2.0, "fewer than 2 s of frames")
    return summary("pre-game scene on screen")


def main(argv):
    if len(argv) == 8 and argv[1] == "--project":
        def vec(text):
            return np.array([float(v) for v in text.split(",")])
        x, y = project(vec(argv[2]), vec(argv[3]), float(argv[4]), float(argv[5]), float(argv[6]), vec(argv[7]))
        print(f"{x:.3f} {y:.3f}")
        return 0
    if len(argv) == 4 and argv[1] == "--screen":
        return screen(argv[2], argv[3])
    arguments = run_arguments(argv, __doc__)
    return 2 if arguments is None else run(arguments)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
