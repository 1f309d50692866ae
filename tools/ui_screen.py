#!/usr/bin/env python3
"""What the UI's checks on the virtual display share: a copy of Ov.exe in a folder of its own,
its archive holding the generated start-up files, the UI's files and (by default) the UI art,
optionally with downloads from tools/file_server.py on 127.0.0.1 in a Wine prefix of its own;
the program started with a trace, its window found, captures of its client area, the named
frames' placements its development trace gives, keys and clicks through xdotool, and the end of
the run with its exit code.

    with ui_screen.session(exe, wine_run, tool, ["-devurl", "17"]) as screen:
        shot = screen.capture(lambda s: ...)
        screen.key("Return")
"""
import contextlib
import os
import re
import subprocess
import sys
import tempfile
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ctl_screen_check import box, capture_when, import_art, pixel_centre  # noqa: E402
from check_util import check, ov_content, ov_copy, ov_register_install  # noqa: E402
from frame_input_check import read, wait_for  # noqa: E402
from ov_window_check import find_window, xdotool  # noqa: E402
import file_server  # noqa: E402

PORT = 6112  # the file servers' port of -devlocal
OWN_BUILD = 379779  # the program's own build: nothing to update
SERVED = 48  # files of the start-up list served, as scripts/run.sh serves them


class Screen:
    """A running copy: its window, trace and folder."""

    def __init__(self, program, window, folder, shots, name):
        self.program, self.window, self.folder = program, window, folder
        self.shots, self.name, self.steps = shots, name, 0
        self.trace_path = os.path.join(folder, "t.txt")
        self.measure()

    def measure(self):
        """The window's place and size now: the window shows at a default size and place before
        the device sizes it, and a device reset can replace it by a new one of the same title."""
        code, geometry = xdotool("getwindowgeometry", self.window)
        if code != 0 or "Geometry:" not in geometry:
            self.window = find_window(self.program, 30) or self.window
            _, geometry = xdotool("getwindowgeometry", self.window)
        self.geometry = geometry
        size = re.search(r"Geometry: (\d+)x(\d+)", geometry)
        self.width, self.height = int(size[1]), int(size[2])

    def trace(self):
        return read(self.trace_path)

    def places(self, owner):
        """{name: [x, y, width, height, screen width, screen height]} of the frames the trace
        names "<owner>: NAME is frame N" with their last "<owner>: frame N at ..." line."""
        trace = self.trace()
        named = {m[1]: int(m[2]) for m in re.finditer(rf"^0 {owner}: (\S+) is frame (\d+)", trace, re.M)}
        placed = {int(m[1]): [float(v) for v in m.groups()[1:]] for m in re.finditer(
            rf"^0 {owner}: frame (\d+) at (\S+) (\S+) size (\S+) (\S+) in (\S+) (\S+) scale", trace, re.M)}
        return {name: placed[frame] for name, frame in named.items() if frame in placed}

    def capture(self, wanted, step=None):
        """A capture of the client area once `wanted(shot)` holds (or the last of a few)."""
        self.steps += 1
        self.measure()
        return capture_when(self.geometry, self.width, self.height, wanted, self.shots,
                            f"{self.name}-{step or self.steps}")

    def area(self, shot, place, inset=2):
        top, bottom, left, right = box(place, shot.shape[1], shot.shape[0], inset)
        return shot[top:bottom, left:right].reshape(-1, 3)

    def shows(self, shot, place, colour, share=0.5, slack=3):
        """Whether at least `share` of the rectangle's pixels are near the colour."""
        pixels = self.area(shot, place)
        return len(pixels) > 0 and (np.abs(pixels.astype(int) - colour) <= slack).all(axis=1).sum() >= share * len(pixels)

    def key(self, keys):
        xdotool("windowfocus", "--sync", self.window)
        xdotool("key", "--window", self.window, keys)
        time.sleep(0.3)

    def click(self, place):
        x, y = pixel_centre(place, self.width, self.height)
        xdotool("mousemove", "--window", self.window, str(x), str(y))
        time.sleep(0.3)
        xdotool("click", "1")

    def wait_exit(self, limit=60):
        """The exit code once the program ends by itself within `limit` seconds, else None."""
        try:
            return self.program.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            return None


@contextlib.contextmanager
def session(exe, wine_run, tool, args, name="ui", art=True, served=False, windowed=True, shots=None, more=(),
            env=None):
    """A copy started with `args` (after -nosound -devtrace t.txt, -windowed unless not
    `windowed`, and -devnodownload unless `served`), its archive also holding the (id, path)
    pairs of `more`, the variables of `env` added to its environment, its window found: yields a
    Screen, or None when no window came up. The program is asked to close (Alt+F4) and waited for
    at the end unless it ended already."""
    with tempfile.TemporaryDirectory(prefix="ov-ui-") as folder:
        game = os.path.join(folder, "game")
        os.makedirs(game)
        if art:
            import_art(exe, wine_run, tool, game, more)
        else:
            ov_copy(exe, game)
        env = dict(os.environ, **(env or {}))
        server = None
        if served:
            env["WINEPREFIX"] = os.path.join(folder, "prefix")
            ov_register_install(wine_run, env, os.path.join(game, "Ov.exe"))
            content = os.path.join(folder, "served")
            file_server.build_startup(os.path.join(ov_content(exe), "data", "tables.json"), content, SERVED, OWN_BUILD)
            server = file_server.spawn(content, PORT, os.path.join(folder, "server.log"))
        options = (["-devlocal"] if served else ["-devnodownload"]) + (["-windowed"] if windowed else [])
        program = subprocess.Popen([wine_run, os.path.join(game, "Ov.exe"), "-nosound", *options,
                                    "-devtrace", "t.txt", *args], cwd=game, env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            window = find_window(program, 60)
            check(window is not None, f"{name}: no window came up")
            yield Screen(program, window, game, shots, name) if window else None
            if window and program.poll() is None:
                xdotool("key", "--window", window, "alt+F4")
                program.wait(timeout=60)
        except subprocess.TimeoutExpired:
            pass
        finally:
            if program.poll() is None:
                program.kill()
                program.wait()
            if server:
                server.kill()
                server.wait()
            if served:
                subprocess.run(["/usr/lib/wine/wineserver", "-k"], env=env, capture_output=True)
                subprocess.run(["/usr/lib/wine/wineserver", "-w"], env=env, capture_output=True, timeout=60)


def settled(screen, owner, names, limit=30):
    """The placements of the named frames once the trace has them all, else None."""
    found = {}

    def ready():
        found.update(screen.places(owner))
        return all(n in found for n in names)
    return found if wait_for(ready, limit) else None
