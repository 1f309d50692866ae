"""The creation doll's gallery of ctl_screen_check.py (-devctls crdoll): one creation context at the
body step whose character wears a head piece with its file in the archive and a torso, legs and
feet whose files are not, with the UI art of tools/content/uiart.py imported into the copy's
archive. The copy runs with downloads (-devlocal, in a Wine prefix of its own with the copy
registered as the installed program) from tools/file_server.py on 127.0.0.1:6112, which serves
the start-up set as scripts/run.sh does and the torso's and feet's files (generated models),
each connection greeted only after DELAY_MS. With the pointer resting in a corner:

1. The doll sent the pre-game screen the head piece taken off (the check box is clear) and the
   three missing pieces taken off.
2. The download indicator in the lower left corner shows the icons of the slots still waiting
   (uiart.py's cells 2, 3 and 5 of archive file 122641), each on a patch of its own colour: the
   legs' at least, whose file the server does not have.
3. A click on the head's check box sets the show-head option and puts the head piece on.
4. The torso's and feet's files arrive from the server and the doll puts each on after it was
   taken off, with no other step; the legs never go on.
"""
import os
import re
import shutil
import subprocess
import tempfile
import time

import ctl_screen_check as base
import file_server
from check_util import check, ov_content, ov_register_install
from frame_input_check import read, wait_for
from ov_window_check import find_window

FRAMES = ("doll", "download", "Head", "Torso", "Legs", "Hands", "Feet", "showhead")
WEAR = re.compile(r"UiCtlGallery: crdoll wear (\d+) (\d+)")
OPTIONS = re.compile(r"UiCtlGallery: crdoll options (\d+)")
ICONS, WAITING_CELLS = 122641, (2, 3, 5)
HEAD_ITEM, HEAD_SLOT = 11, 4
MISSING = ((12, 2), (13, 3), (14, 5))
SERVED_PIECES = ((12, 2), (14, 5))  # the legs' file is nowhere
FILE_BASE = 3900000
# An icon of 24 units shows on well over this many pixels of its colour.
MIN_ICON_PIXELS = 150


def ready(trace):
    return all(f in base.layout(trace) for f in FRAMES) and ("0", str(HEAD_SLOT)) in WEAR.findall(trace)


PORT = 6112  # the file servers' port of -devlocal
OWN_BUILD = 379779  # the program's own build: nothing to update
SERVED = 48  # files of the start-up list served, as scripts/run.sh serves them
DELAY_MS = 1500


def served_set(exe, work):
    """The start-up set with the three missing pieces' files (the generator's models)."""
    served = os.path.join(work, "served")
    file_server.build_startup(os.path.join(ov_content(exe), "data", "tables.json"), served, SERVED, OWN_BUILD)
    models = os.path.join(ov_content(exe), "models")
    chosen = sorted(n for n in os.listdir(models) if n.endswith(".mdl"))[:len(SERVED_PIECES)]
    for (item, _), name in zip(SERVED_PIECES, chosen):
        shutil.copyfile(os.path.join(models, name), os.path.join(served + ".src", str(FILE_BASE + item)))
    file_server.build_content(served + ".src", served, 1, OWN_BUILD)
    return served


def run(exe, wine_run, tool, shots):
    with tempfile.TemporaryDirectory(prefix="ov-crdoll-") as work:
        folder = os.path.join(work, "game")
        os.makedirs(folder)
        if not base.import_art(exe, wine_run, tool, folder):
            return
        env = dict(os.environ, WINEPREFIX=os.path.join(work, "prefix"))
        ov_register_install(wine_run, env, os.path.join(folder, "Ov.exe"))
        server = file_server.spawn(served_set(exe, work), PORT, os.path.join(work, "server.log"),
                                   extra=("--delay", str(DELAY_MS)))
        if not check(server, f"crdoll: no file server on 127.0.0.1:{PORT} (port in use?)"):
            return
        trace_path = os.path.join(folder, "t.txt")
        program = subprocess.Popen([wine_run, os.path.join(folder, "Ov.exe"), "-nosound", "-windowed", "-devlocal",
                                    "-devctls", "crdoll", "-devtrace", "t.txt"], cwd=folder, env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            # The splash window of the start-up comes first: the gallery's window once it is laid out.
            settled = wait_for(lambda: ready(read(trace_path)) or program.poll() is not None, 180)
            window = settled and program.poll() is None and find_window(program, 30)
            if check(window, "crdoll: no window with the doll and the item colour group laid out"):
                play(window, trace_path, shots)
                base.xdotool("key", "--window", window, "alt+F4")
            program.wait(timeout=60)
        except subprocess.TimeoutExpired:
            program.kill()
        finally:
            server.kill()
            server.wait()
            subprocess.run(["/usr/lib/wine/wineserver", "-k"], env=env, capture_output=True)
            subprocess.run(["/usr/lib/wine/wineserver", "-w"], env=env, capture_output=True, timeout=60)


def colour_pixels(shot, place, colour):
    top, bottom, left, right = base.box(place, shot.shape[1], shot.shape[0], 0)
    area = shot[top:bottom, left:right].reshape(-1, 3).astype(int)
    return sum(1 for p in area if base.near(tuple(p), colour, 6))


def play(window, trace_path, shots):
    _, place, geometry, width, height = base.settle(window, trace_path, "crdoll")
    base.xdotool("mousemove", "--window", window, "2", "2")
    time.sleep(0.3)
    worn = WEAR.findall(read(trace_path))
    print(f"crdoll: pieces sent {worn}")
    check(("0", str(HEAD_SLOT)) in worn and ("11", str(HEAD_SLOT)) not in worn,
          "crdoll: the head piece was shown with the check box clear")
    for item, slot in MISSING:
        check(("0", str(slot)) in worn, f"crdoll: the piece of slot {slot}, whose file was missing, was not taken off")

    def waiting():
        """The cells of the pieces not yet put on, by the trace."""
        worn = WEAR.findall(read(trace_path))
        return [cell for cell, (item, slot) in zip(WAITING_CELLS, MISSING) if (str(item), str(slot)) not in worn]

    def icons(shot, cells):
        return [colour_pixels(shot, place["download"], base.art(ICONS, cell)) for cell in cells]

    shot = base.capture_when(geometry, width, height, lambda s: min(icons(s, waiting()) or [MIN_ICON_PIXELS])
                             >= MIN_ICON_PIXELS, shots, "crdoll-download")
    if not check(shot is not None and shot.shape[:2] == (height, width), "crdoll: no capture"):
        return
    # A piece that arrived after the capture was waiting when it was taken.
    cells = waiting()
    found = icons(shot, cells)
    print(f"crdoll: icon pixels of the waiting cells {cells} in the indicator: {found}")
    check(all(n >= MIN_ICON_PIXELS for n in found), f"crdoll: the indicator shows the waiting slots' icons on {found}")

    before = len(WEAR.findall(read(trace_path)))
    x, y = base.pixel_centre(place["showhead"], width, height)
    base.xdotool("mousemove", "--window", window, str(x), str(y))
    time.sleep(0.3)
    base.xdotool("click", "1")
    shown = wait_for(lambda: (str(HEAD_ITEM), str(HEAD_SLOT)) in WEAR.findall(read(trace_path))[before:], 10)
    print(f"crdoll: options traced {OPTIONS.findall(read(trace_path))}, pieces after the click "
          f"{WEAR.findall(read(trace_path))[before:]}")
    check("1" in OPTIONS.findall(read(trace_path)), "crdoll: the check box set no show-head option")
    check(shown, "crdoll: the head piece was not put on after the check box was ticked")

    arrived = wait_for(lambda: all((str(i), str(e)) in WEAR.findall(read(trace_path)) for i, e in SERVED_PIECES), 90)
    worn = WEAR.findall(read(trace_path))
    print(f"crdoll: pieces sent in all {worn}")
    check(arrived, "crdoll: the served pieces were not put on")
    for item, slot in SERVED_PIECES:
        if (str(item), str(slot)) in worn:
            check(worn.index(("0", str(slot))) < worn.index((str(item), str(slot))),
                  f"crdoll: the piece of slot {slot} was put on before it waited")
    check(("13", "3") not in worn, "crdoll: the legs, whose file is nowhere, were put on")
