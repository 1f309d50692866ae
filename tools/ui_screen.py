#!/usr/bin/env python3
"""What the UI's checks on the virtual display share: a copy of Ov.exe in a folder of its own,
its archive holding the generated start-up files, the UI's files and (by default) the UI art,
optionally with downloads from tools/file_server.py on 127.0.0.1 in a Wine prefix of its own;
the program started with a trace, its window found, captures of its client area, the named
frames' placements its development trace gives, keys and clicks through xdotool, and the end of
the run with its exit code; a run whose trace warns of a secured text id fails.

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
from check_util import check, failures, ov_content, ov_copy, ov_register_install, print_threads  # noqa: E402
from frame_input_check import read, wait_for  # noqa: E402
from ov_window_check import find_window, titled_windows, xdotool  # noqa: E402
import file_server  # noqa: E402

PORT = 6112  # the file servers' port of -devlocal
# The text system's warning for an id the secured-string mask covers: id 0's text shows instead.
SECURED_TEXT = re.compile(r"Text: Encoding encrypted string \((\d+)\)")
OWN_BUILD = 379779  # the program's own build: nothing to update
SERVED = 48  # files of the start-up list served, as scripts/run.sh serves them


class Screen:
    """A running copy: its window, trace and folder."""

    def __init__(self, program, window, others, folder, shots, name, env):
        self.program, self.window, self.others, self.folder, self.env = program, window, others, folder, env
        self.shots, self.name, self.steps = shots, name, 0
        self.trace_path = os.path.join(folder, "t.txt")
        self.measure()

    def current(self):
        """The program's window now: a device reset can replace it by a new one of the same title,
        and the start-up update's splash, found first, ends."""
        if self.window not in titled_windows():
            self.window = find_window(self.program, 30, self.others) or self.window
        return self.window

    def measure(self):
        """The window's place and size now: the window shows at a default size and place before
        the device sizes it."""
        _, geometry = xdotool("getwindowgeometry", self.current())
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
        window = self.current()
        xdotool("windowfocus", "--sync", window)
        xdotool("key", "--window", window, keys)
        time.sleep(0.3)

    def press_until(self, keys, done, tries=10, gap=5):
        """Presses `keys` until done() holds, `gap` seconds after a press at most: a frame that fades
        in takes keys only once it shows, which on a loaded machine can take a while."""
        for _ in range(tries):
            self.key(keys)
            if wait_for(done, gap):
                return True
        _, focus = xdotool("getwindowfocus")
        print(f"{self.name}: {keys} went unanswered: window {self.window}, focus {focus}, "
              f"titled windows {titled_windows(visible=False)}")
        return False

    def click(self, place):
        # The window's size now: it may have been measured at its default size, before the device
        # sized it, and no capture since has measured it again.
        self.measure()
        x, y = pixel_centre(place, self.width, self.height)
        xdotool("mousemove", "--window", self.current(), str(x), str(y))
        time.sleep(0.3)
        xdotool("click", "1")

    def wait_exit(self, limit=60):
        """The exit code once the program ends by itself within `limit` seconds, else None."""
        try:
            return self.program.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            return None


@contextlib.contextmanager
def session(exe, wine_run, tool, args, name="ui", art=True, served=False, windowed=True, shots=None,
            prepare=None, environment=None, more=(), prefix=None, served_more=()):
    """A copy started with `args` (after -nosound -devtrace t.txt, -windowed unless not
    `windowed`, and -devnodownload unless `served`) and `environment` added to its own, its window
    found: yields a Screen, or None when no window came up. `more` are (file id, path) pairs
    imported with the art; `served_more` are (file id, path) pairs the file server serves besides
    the start-up set. prepare(folder) sees the copy's folder
    before the start. The program is asked to close (Alt+F4) and waited for at the end unless it
    ended already. A served copy runs in the Wine prefix `prefix` when given (kept after the run),
    else in one of its own."""
    with tempfile.TemporaryDirectory(prefix="ov-ui-") as folder:
        game = os.path.join(folder, "game")
        os.makedirs(game)
        if art:
            import_art(exe, wine_run, tool, game, more)
        else:
            ov_copy(exe, game)
        if prepare:
            prepare(game)
        env = dict(os.environ, **(environment or {}))
        server = None
        if served:
            env["WINEPREFIX"] = prefix or os.path.join(folder, "prefix")
            ov_register_install(wine_run, env, os.path.join(game, "Ov.exe"))
            content = os.path.join(folder, "served")
            file_server.build_startup(os.path.join(ov_content(exe), "data", "tables.json"), content, SERVED, OWN_BUILD)
            if served_more:
                for file_id, path in served_more:
                    with open(path, "rb") as source, open(os.path.join(content + ".src", str(file_id)), "wb") as out:
                        out.write(source.read())
                file_server.build_content(content + ".src", content, 1, OWN_BUILD)
            server = file_server.spawn(content, PORT, os.path.join(folder, "server.log"))
        options = (["-devlocal"] if served else ["-devnodownload"]) + (["-windowed"] if windowed else [])
        others = titled_windows(visible=False)
        program = subprocess.Popen([wine_run, os.path.join(game, "Ov.exe"), "-nosound", *options,
                                    "-devtrace", "t.txt", *args], cwd=game, env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            window = find_window(program, 60, others)
            check(window is not None, f"{name}: no window came up")
            if window and served:
                # The start-up update's splash, a window of the same name, may still cover it.
                ours = lambda: [w for w in titled_windows() if w not in others]  # noqa: E731
                check(wait_for(lambda: len(ours()) == 1, 90), f"{name}: the splash stayed")
                window = find_window(program, 10, others) or window
            screen = Screen(program, window, others, game, shots, name, env) if window else None
            yield screen
            if screen and program.poll() is None:
                xdotool("key", "--window", screen.current(), "alt+F4")
                program.wait(timeout=60)
        except subprocess.TimeoutExpired:
            print(f"{name}: the program did not close within a minute of Alt+F4")
        finally:
            # A failed check may come from a program that stopped answering: its threads say where.
            if program.poll() is None and failures:
                print(f"{name}: the program's threads at the end of a failed run:")
                print_threads(env)
            if program.poll() is None:
                program.kill()
                program.wait()
            secured = sorted({int(n) for n in SECURED_TEXT.findall(read(os.path.join(game, "t.txt")))})
            check(not secured, f"{name}: the program encoded the secured text ids {secured} "
                               "(tools/content/named_ids.py leaves the ids the code names clear)")
            if server:
                server.kill()
                server.wait()
            if served:
                subprocess.run(["/usr/lib/wine/wineserver", "-k"], env=env, capture_output=True)
                subprocess.run(["/usr/lib/wine/wineserver", "-w"], env=env, capture_output=True, timeout=60)


def answer_url_box(screen, log_name, page, what):
    """Return answers the web-page box: the -devurllog file LOG_NAME, empty until then, must hold
    just the page's address (tools/url_pages.py's model)."""
    import url_pages
    log = os.path.join(screen.folder, log_name)
    check(not os.path.exists(log), f"{what}: an address was opened before the box was answered")
    screen.key("Return")
    wait_for(lambda: os.path.exists(log), 10)
    time.sleep(0.5)
    opened = open(log, encoding="utf-8").read().splitlines() if os.path.exists(log) else []
    wanted = url_pages.address(page, 0, url_pages.DEFAULT_SITES)
    print(f"{what}: addresses opened {opened}")
    check(opened == [wanted], f"{what}: opened {opened}, not [{wanted!r}]")


def model_files(exe):
    """(file id, path) of every model and model texture the generator wrote: the pre-game scene's
    set and the composite pieces its characters are built of."""
    folder = os.path.join(ov_content(exe), "models")
    return [(int(n.split(".")[0]), os.path.join(folder, n)) for n in sorted(os.listdir(folder))
            if n.endswith((".mdl", ".tga"))]


def settled(screen, owner, names, limit=30):
    """The placements of the named frames once the trace has them all, else None."""
    found = {}

    def ready():
        found.update(screen.places(owner))
        return all(n in found for n in names)
    return found if wait_for(ready, limit) else None


AUTH_HOST = "127.0.0.2"  # where -devlocal points the authentication connection
PORTAL_LOG = "portal.log"  # the portal stand-in's calls, in a login session's copy folder


def auth_server(folder, rules=(), hello_value=0, data_file=None, limit=280, **account):
    """tools/auth_server.py on AUTH_HOST, started, serving tools/gc_portal_check.py's account with
    `account`'s fields (status 0, an address already validated, unless given), playing `rules`, its
    hello announcing `hello_value`, its data file the one at the path `data_file`, its files in
    `folder`, stopping by itself after `limit` seconds."""
    from auth_server import AuthServer
    import gc_portal_check
    account.setdefault("status", 0)
    auth = AuthServer(data_path=gc_portal_check.accounts(folder, **account), host=AUTH_HOST, port=PORT,
                      log_path=os.path.join(folder, "auth.log"), limit=limit, rules=list(rules),
                      data_file=data_file)
    auth.data["hello_value"] = hello_value
    return auth.start()


@contextlib.contextmanager
def login_session(exe, wine_run, tool, stand_in, password, args, name, shots=None, rules=(), hello_value=0, more=(),
                  data_file=None, served_more=(), portal="", environment=None, server=None, **account):
    """A served session (see session) whose copy has the portal's stand-in library in its archive,
    accepting only `password` (and the stand-in's further `portal` settings, its calls logged in
    PORTAL_LOG in the copy's folder), and -devunsigned to load it; the auth server `server`, or one
    of auth_server's with `rules`, `hello_value`, `data_file` and `account`; the pre-game scene's
    models and the (file id, path) pairs of `more` are in the archive, those of `served_more` on the
    file server, `environment` added to the program's. Yields (Screen or None,
    the server, which has stopped once the block has ended unless it was given)."""
    import ov_portal_check
    settings = f"password={password}" + (f";{portal}" if portal else "")
    with tempfile.TemporaryDirectory(prefix="ov-auth-") as folder:
        auth = server or auth_server(folder, rules, hello_value, data_file, **account)
        try:
            with session(exe, wine_run, tool, ["-devunsigned", *args], name, served=True, shots=shots,
                         more=model_files(exe) + list(more), served_more=served_more,
                         prepare=lambda game: ov_portal_check.seed(wine_run, tool, stand_in, game),
                         environment={"OV_PORTAL_STANDIN": settings, "OV_PORTAL_STANDIN_LOG": PORTAL_LOG,
                                      **(environment or {})}) as screen:
                yield screen, auth
        finally:
            if server is None:
                auth.stop()


def files_holding(places, text):
    """The files among and under `places` (files and folders) that hold `text` in UTF-8 or UTF-16."""
    needles = [text.encode("utf-8"), text.encode("utf-16-le")]
    found = []
    paths = [p for p in places if os.path.isfile(p)]
    for folder in places:
        paths += [os.path.join(root, n) for root, _, names in os.walk(folder) for n in names]
    for path in paths:
        try:
            with open(path, "rb") as f:
                data = f.read()
        except OSError:
            continue
        if any(needle in data for needle in needles):
            found.append(path)
    return found
