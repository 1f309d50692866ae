#!/usr/bin/env python3
"""The UI shell's frames on the virtual display, through tools/ui_screen.py's copies of Ov.exe.

"root": borderless (-devprefvalue Windowed=1,ScreenBorderless=1), the three window buttons show
their art cells inside their traced rectangles; Shift+F10 opens the graphs, on whose pages (Tab)
the traffic graph shows its legend colours;
Ctrl+Shift+H hides the buttons and a second press shows them; a click on BtnExit ends the run
with exit code 0 after the UI's end. Framed, no button shows; -devurl 17 shows the web-page box
and Return puts page 17's address (tools/url_pages.py's model) in the -devurllog file instead of
starting a browser, and the box goes.

"pregame": with the file test server, the program starts through the root and the game-screen
frame into the pre-game screen (the traced screen state 1 once the download mode is applied); the
client area shows none of the development frame's colours; Ctrl+Shift+H takes the login panel away
(the capture loses the panel's pixels while the scene still draws) and a second press brings it back.
Without the panel, the colours of the setting, a scenery model and the sky show where
tools/pregame_camera.py projects them for the camera the trace gives, and no stand shows.

"login": with tools/auth_server.py on 127.0.0.2, the portal's stand-in library in the archive
(accepting one password) and -email/-password on the command line: the login reaches the server
once, the screen state becomes 2 with the stand shown where the settled camera projects it, the
account's territory is in the registry, and a drag of n pixels with the right button turns the
traced yaw by n x 0.0013962634 rad, the stand's colour following; the password is in neither the
trace nor the server's log.

"options": at the login screen F11 (key action 141) opens the options window: the traced tabs
0-2 enabled and 3-4 disabled, the window's title bar, the current tab and four more inside its
traced rectangle; F11 again closes it; F12 (the quit question) shows nothing there. Once the
trace says the textures asked for have loaded (the panel's art comes some frames after its
border), Print writes Screens/ov001.jpg in the prefix's documents folder, which djpeg decodes to
the client area's size and, over the login panel's traced rectangle, to within a mean of 4/255
of a capture; a second run in the same prefix with -bmp, once loaded likewise, writes ov002.bmp,
equal to a capture there; Shift+Print writes ov003.bmp, whose panel rectangle holds none of the
panel's window art.

"graphics": borderless (-devprefvalue Windowed=1,ScreenBorderless=1) at the login screen, F11 and a
click on the Graphics tab show the page: its traced display entries are the three windowed variants
and one full-screen entry of the display's size (Xvfb's one mode), whose refresh rate 0 gives the
default rate twice. A click on the resolution list and one on its first row (the pop-up's traced
rectangle, margins and rows) choose the framed window: applied at once, no countdown, the window
asks Wine for a frame (_MOTIF_WM_HINTS) and the root's own buttons go; the archive's "Prefs" holds
ScreenBorderless 0, and the next run starts framed. There the full-screen entry shows the countdown
box (its border art where it is traced) counting from 15; unanswered, the count reaches 0 and the
window is back in its place (xdotool); chosen again and kept with a click on button 6, the page
accepts it in display mode 0.

"advanced": at the login screen F11, a click on the Graphics tab, one on the advanced panel's shadow
list and one on its first row choose the lowest shadows: the panel stores ShadowQuality 0 and the
agent view's shadow quality goes from the start's to 0 (trace); after the run the archive's "Prefs"
holds ShadowQuality 0.

"sound": at the login screen F11 opens the options window on the General page, where the camera's
field-of-view slider is dragged from 75 to 90 and released (traced GmCamSetFovDeg(90), its thumb
drawn there); a click on
the Sound tab, one on the music slider's thumb (traced rectangles) and Right five times take the
music volume from 75 to 80, the thumb's art showing there. After the run quits, archive file 3
("Prefs", read with tools/archive.py) holds VolMusic 80 and CameraFov 90; a second run with that
archive starts with the music category at 0.80 and the field of view at 90 degrees (trace), and its
Sound page shows the thumb at 80.

With OV_CTL_SHOTS set to a folder, each step's capture is written there as a PNG.

"session": with tools/auth_server.py and tools/game_server.py on loopback and the portal's stand-in
in the archive, -email, -password and -character log in, the selection shows that character and "Play" enters the game: the loading screen
(its map's picture colour), the generator's map opened as an outpost, the in-game view over which the
loading screen fades out, its mission status area showing the map's picture in its border (whose
generated middle piece covers the picture) as a square against its right edge, its district
selector's field art in its rectangle, the HUD children in their "GmView" rectangles; traced screen states 1, 2, 7 and 8 in that order, one login and one game
connection, the agent view started and stopped once. Then three runs in an outpost whose game
connection the game server drops: the session's end brings the reconnect question; Return resumes
on a second connection into the in-game view again (the agent view started twice); Escape logs out
to the login screen; with the game server gone, Return's travel fails with 5 and the question comes
again behind its 3 s countdown (the traced timer steps 2, 1, then the button ready).

"pvp": an account without characters on tools/auth_server.py: after the command line's login the
selection opens the play-mode page (screen state 3); both cards' faces show their flat colours
where tools/card_arc.py projects them in the page's traced chooser, the first chosen; Return
accepts it (the page's code 7 with card 0, the pre-game screen's code 14 and the game screen's
cancel box, child 8). In a second run Escape goes back: the selection again (state 2).

"keys": on the loopback servers as in "session", in game F11 and a click on the traced key bindings
tab open the page on action 128; a click on its capture field, F5 and a click on Bind store F5 for
action 128 (the traced saved map); the account's preferences reach tools/auth_server.py with that
key pair, and a second run on the same servers, logged in again, opens the page with F5 listed.

Usage: ui_shell_check.py <Ov.exe> <wine-run script> <OvArchiveTool.exe> root|pregame|options|graphics|advanced|sound
       ui_shell_check.py <Ov.exe> <wine-run script> <OvArchiveTool.exe> login <OvPortalStandIn.dll>
       ui_shell_check.py <Ov.exe> <wine-run script> <OvArchiveTool.exe> session <OvPortalStandIn.dll>
       ui_shell_check.py <Ov.exe> <wine-run script> <OvArchiveTool.exe> pvp <OvPortalStandIn.dll>
       ui_shell_check.py <Ov.exe> <wine-run script> <OvArchiveTool.exe> keys <OvPortalStandIn.dll>
"""
import contextlib
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from check_util import FRAMING, check, ov_content, ov_map_files, summary  # noqa: E402
from ov_run_check import agent_view_starts  # noqa: E402
from ctl_screen_check import art, as_text_page, box, pixel_centre, rgb  # noqa: E402
from frame_input_check import wait_for  # noqa: E402
from ov_window_check import xdotool  # noqa: E402
import ov_window_check  # noqa: E402
import gc_portal_check  # noqa: E402
import pregame_camera  # noqa: E402
from netproto import world_scene  # noqa: E402
import ui_screen  # noqa: E402

WINDOW_BUTTONS = 143762
# Each button's art cell at rest.
BUTTONS = {"BtnExit": 0, "BtnRestore": 2, "BtnMin": 4}
# The traffic graph's series, their names drawn in their colours.
TRAFFIC = [as_text_page(rgb(c)) for c in (0xFFCDCD00, 0xFF00CDCD)]
URL_PAGE = 17
MISSION_PICTURE_BORDER = 144524
# The district selector's drop list field, the share of its rectangle its pieces cover at least (the
# list is as wide as its text) and the band above the rectangle that they must leave alone.
DROP_FIELD, DISTRICT_SHARE, DISTRICT_BAND = 134713, 0.25, 8


def count(shot, colour):
    return int((np.abs(shot.astype(int) - colour) <= 3).all(axis=2).sum())


def buttons_shown(screen, shot, places):
    return {name: screen.shows(shot, places[name], art(WINDOW_BUTTONS, cell)) for name, cell in BUTTONS.items()}


def root_borderless(exe, wine_run, tool, shots):
    with ui_screen.session(exe, wine_run, tool, ["-devprefvalue", "Windowed=1,ScreenBorderless=1"],
                           "root-borderless", windowed=False, shots=shots) as screen:
        if screen is None:
            return
        places = ui_screen.settled(screen, "UiRoot", BUTTONS)
        if not check(places, "borderless: the window buttons were not placed"):
            return
        shot = screen.capture(lambda s: all(buttons_shown(screen, s, places).values()), "buttons")
        shown = buttons_shown(screen, shot, places)
        print(f"borderless: buttons shown {shown}")
        check(all(shown.values()), f"borderless: the buttons' art cells do not show: {shown}")
        before = [count(shot, c) for c in TRAFFIC]

        # The graphs' overlay opens on its first page; Tab pages on to the traffic graph.
        screen.key("shift+F10")
        for _ in range(4):
            shot = screen.capture(lambda s: all(count(s, c) > 20 for c in TRAFFIC), "graphs")
            if all(count(shot, c) > 20 for c in TRAFFIC):
                break
            screen.key("Tab")
        after = [count(shot, c) for c in TRAFFIC]
        print(f"Shift+F10: legend colour pixels {before} before, {after} after")
        check(all(n > 20 for n in after), f"Shift+F10: the traffic graph's legend colours {TRAFFIC} do not show")

        screen.key("ctrl+shift+h")
        shot = screen.capture(lambda s: not any(buttons_shown(screen, s, places).values()), "hidden")
        hidden = buttons_shown(screen, shot, places)
        check(not any(hidden.values()), f"Ctrl+Shift+H: buttons still shown {hidden}")
        screen.key("ctrl+shift+h")
        shot = screen.capture(lambda s: all(buttons_shown(screen, s, places).values()), "shown-again")
        again = buttons_shown(screen, shot, places)
        check(all(again.values()), f"Ctrl+Shift+H again: buttons not shown {again}")

        screen.click(places["BtnExit"])
        code = screen.wait_exit(60)
        print(f"BtnExit: exit code {code}")
        check(code == 0, f"BtnExit: the run ended with {code}")
        check("0 trace ui end UiContextDestroy" in screen.trace(), "BtnExit: the UI's end was not traced")


def root_framed(exe, wine_run, tool, shots):
    with ui_screen.session(exe, wine_run, tool, ["-devurl", str(URL_PAGE), "-devurllog", "urls.txt"], "root-framed",
                           shots=shots) as screen:
        if screen is None:
            return
        places = ui_screen.settled(screen, "UiRoot", list(BUTTONS) + ["UrlBox"])
        if not check(places, "framed: the window buttons and the web-page box were not placed"):
            return
        box = places["UrlBox"]
        def drawn(s):
            return len({tuple(int(v) for v in p) for p in screen.area(s, box)})
        shot = screen.capture(lambda s: drawn(s) > 4, "url-box")
        colours = drawn(shot)
        shown = buttons_shown(screen, shot, places)
        print(f"framed: buttons shown {shown}; {colours} colours inside the web-page box")
        check(not any(shown.values()), f"framed: buttons shown {shown}")
        check(colours > 4, "framed: the web-page box does not show")
        ui_screen.answer_url_box(screen, "urls.txt", URL_PAGE, "Return")
        def changed(s):
            return (screen.area(s, box) != screen.area(shot, box)).any()
        check(changed(screen.capture(changed, "answered")), "Return: the web-page box stayed")


# The development frame's colours (first_frame_check.py): its clear colour and quad.
DEVELOPMENT = [(0x1E, 0x3A, 0x5F), (0xE0, 0x20, 0x20), (0x20, 0xC0, 0x40), (0x20, 0x40, 0xE0), (0xF0, 0xD0, 0x20)]
PREGAME_STATE = re.compile(r"^0 trace ui game download mode 1 screen (\d+)$", re.M)
# Pixels of the panel's rectangle its going must change, and the share of the panel's own pixels
# that must come back.
PANEL_PIXELS, BACK_SHARE = 2000, 0.95
# The login panel's window border (its corners' cells), drawn up to this many units around the
# panel's rectangle.
PANEL_WINDOW_ART, PANEL_WINDOW_MARGIN = 134710, 16
INDEX_DARK = 48
# Pixels outside the panel that may share a colour with it by chance (the scene's soft edges).
STRAYS = 50


DIALOG_PLACED = re.compile(r"^0 ActDlgLogin: frame (\d+) at (\S+) (\S+) size (\S+) (\S+) in (\S+) (\S+) scale", re.M)
DIALOG_NAMED = re.compile(r"^0 ActDlgLogin: \S+ is frame (\d+)$", re.M)


def dialog_place(trace):
    """The login dialog's last traced rectangle (its named children's aside), as Screen.places
    gives rectangles, or None."""
    named = set(DIALOG_NAMED.findall(trace))
    placed = [p[1:] for p in DIALOG_PLACED.findall(trace) if p[0] not in named]
    return [float(v) for v in placed[-1]] if placed else None


class SceneJudge:
    """Whether each model's colour shows in a capture where a camera pose traced since the judge
    was made (or the one before) projects the model's probe: a drifting camera moves on between
    its trace line and the capture. Keeps the pose that showed most and its findings."""

    def __init__(self, screen, models):
        self.screen, self.models = screen, models
        self.first = max(0, len(pregame_camera.traced_poses(screen.trace())) - 1)
        self.found, self.pose = {}, None

    def __call__(self, shot):
        poses = pregame_camera.traced_poses(self.screen.trace())[self.first:]
        results = [(pregame_camera.probes_show(shot, self.models, p["eye"], p["look"], p["fov"]), p) for p in poses]
        self.found, self.pose = max(results, key=lambda r: sum(v[2] for v in r[0].values()), default=({}, None))
        return self.pose is not None and all(v[2] for v in self.found.values())


def scene_capture(screen, name, models, step):
    """A capture in which the scene judge finds every model's colour, checked; (capture, the
    pose that showed most)."""
    judge = SceneJudge(screen, models)
    shot = screen.capture(judge, step)
    judge(shot)
    pose = judge.pose
    if not check(pose is not None, f"{name}: no camera pose traced"):
        return shot, None
    print(f"{name}: camera mode {pose['mode']} yaw {pose['yaw']:.6f}; probes "
          + ", ".join(f"{m} ({x:.0f}, {y:.0f}) {'shown' if shown else 'missing'}"
                      for m, (x, y, shown) in judge.found.items()))
    check(pose["kind"] == pregame_camera.VERTICAL, f"{name}: projection kind {pose['kind']}")
    for model, (x, y, shown) in judge.found.items():
        check(shown, f"{name}: no colour of {model} near ({x:.1f}, {y:.1f}) for the traced camera")
    return shot, pose


def pregame(exe, wine_run, tool, shots):
    with ui_screen.session(exe, wine_run, tool, [], "pregame", served=True, shots=shots,
                           more=ui_screen.model_files(exe)) as screen:
        if screen is None:
            return
        wait_for(lambda: PREGAME_STATE.search(screen.trace()), 60)
        states = PREGAME_STATE.findall(screen.trace())
        print(f"screen state once the pre-game download mode applies: {states}")
        check(states == ["1"], f"the pre-game screen's state is {states}, not ['1']")
        # The dialog's frames are placed once its form has loaded.
        wait_for(lambda: dialog_place(screen.trace()), 60)
        panel = dialog_place(screen.trace())
        print(f"login dialog placed at {panel}")
        if shots:
            with open(os.path.join(shots, "pregame-trace.txt"), "w", encoding="utf-8") as out:
                out.write(screen.trace())
        def inside(a):
            return screen.area(a, panel, inset=0)

        # Once the scene draws (the sky lies above the panel): the window shows the start-up
        # update's picture until the first frame is presented; and once the panel's window art
        # has loaded.
        sky = SceneJudge(screen, ["scene_sky"])

        def framed(a):
            return dialog_art_shown(screen, a, panel)
        shown = screen.capture(lambda s: sum(count(s, c) for c in DEVELOPMENT) == 0 and sky(s) and framed(s), "shown")
        development = sum(count(shown, c) for c in DEVELOPMENT)
        check(development == 0, f"{development} pixels of the development frame's colours")
        check(framed(shown), "the login panel's window art does not show")

        def changed(a, b):
            return int(np.any(a != b, axis=1).sum())
        screen.key("ctrl+shift+h")
        hidden = screen.capture(lambda s: changed(inside(s), inside(shown)) > PANEL_PIXELS, "hidden")
        gone = changed(inside(hidden), inside(shown))
        # The panel's colours: those inside its rectangle that the capture without it lacks; none
        # of them outside the rectangle and the window's frame around it.
        colours = {tuple(p) for p in inside(shown).tolist()} - {tuple(p) for p in hidden.reshape(-1, 3).tolist()}
        # The black of the art's drawn indices (and its filtered edges) is every art's, not the panel's.
        colours = {c for c in colours if max(c) >= INDEX_DARK}
        m = PANEL_WINDOW_MARGIN
        framed_place = [panel[0] - m, panel[1] - m, panel[2] + 2 * m, panel[3] + 2 * m] + panel[4:]
        top, bottom, left, right = box(framed_place, shown.shape[1], shown.shape[0], 0)
        outside = shown.copy()
        outside[top:bottom, left:right] = hidden[top:bottom, left:right]
        strays = sum(1 for p in outside.reshape(-1, 3).tolist() if tuple(p) in colours)
        # The panel's own pixels, drawn over the scene, come back where they were.
        mask = np.array([tuple(p) in colours for p in inside(shown).tolist()])

        def returned(a):
            return float(np.all(inside(a)[mask] == inside(shown)[mask], axis=1).mean()) if mask.any() else 0.0
        # At once, before the drifting scene behind the panel's translucent parts moves on.
        screen.key("ctrl+shift+h")
        again = screen.capture(lambda s: returned(s) >= BACK_SHARE, "shown-again")
        back = returned(again)
        # With the panel away the scene shows where the traced camera puts it; no stand is drawn
        # without a character.
        screen.key("ctrl+shift+h")
        scene, pose = scene_capture(screen, "login screen", SCENE_PROBES, "scene")
        if pose is not None:
            stand = pregame_camera.probes_show(scene, ["scene_stand"], pose["eye"], pose["look"], pose["fov"])
            check(not stand["scene_stand"][2], "login screen: the stand shows without a character")
        print(f"login panel: {len(colours)} colours, {strays} of its pixels outside its rectangle")
        print(f"Ctrl+Shift+H: {gone} pixels of the panel's rectangle changed; again: {back:.4f} of its pixels as first shown")
        check(len(colours) > 0 and strays <= STRAYS, f"the login panel's {len(colours)} colours: {strays} pixels outside")
        check(gone > PANEL_PIXELS, f"Ctrl+Shift+H: only {gone} pixels changed")
        check(back >= BACK_SHARE, f"Ctrl+Shift+H again: only {back:.4f} of the panel's pixels as first shown")
        check(sum(count(hidden, c) for c in DEVELOPMENT) == 0, "Ctrl+Shift+H: the development frame's colours show")


OPTIONS_TITLE_ART, TAB_ART, CURRENT_TAB_ART = 134731, 134722, 134721
OPTIONS_TABS = re.compile(r"^0 UiOptions: tab (\d) enabled (\d)$", re.M)
JPEG_TOLERANCE, BMP_SHARE = 4.0, 0.99


def screens_folder(prefix):
    found = glob.glob(os.path.join(prefix, "drive_c", "users", "*", "Documents", "Orvalis", "Screens"))
    return found[0] if found else None


def screen_file(prefix, name):
    folder = screens_folder(prefix)
    return os.path.join(folder, name) if folder else None


def decoded(path):
    """The image in the file as rows of RGB (djpeg for JPEG, Pillow for BMP), or None while it
    does not decode (the program's disk writes are queued)."""
    from PIL import Image
    import io
    try:
        if path.endswith(".jpg"):
            run = subprocess.run(["djpeg", "-pnm", path], capture_output=True)
            return np.asarray(Image.open(io.BytesIO(run.stdout)).convert("RGB")) if run.returncode == 0 else None
        return np.asarray(Image.open(path).convert("RGB"))
    except (OSError, ValueError):
        return None


def login_ready(screen):
    """The login dialog's rectangle once the screen state is 1 and the panel's art shows, else None."""
    wait_for(lambda: PREGAME_STATE.search(screen.trace()), 60)
    wait_for(lambda: dialog_place(screen.trace()), 60)
    panel = dialog_place(screen.trace())
    if not check(panel, "options: the login dialog was not placed"):
        return None
    screen.capture(lambda s: dialog_art_shown(screen, s, panel), "login")
    return panel


TEXTURES_LINE = re.compile(r"^0 trace textures (waiting|loaded)$", re.M)
# More than the program's trace holds back unwritten.
TRACE_BUFFER = 8192


def textures_loaded(screen, limit=120):
    """Whether the textures asked for so far have loaded (on a busy machine the panel's art comes
    some frames after its border): the trace's last word on them is not "waiting" once more than
    its buffer has been written since the call, so that a "waiting" before the call shows."""
    def state():
        trace = screen.trace()
        found = TEXTURES_LINE.findall(trace)
        return len(trace), found[-1] if found else "loaded"
    start = state()[0]

    def settled():
        size, last = state()
        return size > start + TRACE_BUFFER and last == "loaded"
    return check(wait_for(settled, limit), "the screen's textures did not finish loading")


def dialog_art_shown(screen, shot, place):
    """Whether the product dialog border's corner cells show inside the rectangle."""
    corners = [art(PANEL_WINDOW_ART, cell) for cell in (0, 8)]
    return all(np.all(screen.area(shot, place, inset=0) == c, axis=1).any() for c in corners)


def shot_written(screen, prefix, name, keys):
    """The file the key makes, decoded, with a capture taken at once after it decoded."""
    screen.key(keys)

    def path():
        return screen_file(prefix, name)
    ok = wait_for(lambda: path() and os.path.exists(path()) and decoded(path()) is not None, 30)
    if not check(ok, f"{keys}: {name} was not written"):
        return None, None
    shot = screen.capture(lambda s: True, f"after-{name}")
    return decoded(path()), shot


def tab_count(screen, shot, place, colour):
    """The separate runs of columns of the rectangle holding the colour: tabs side by side (the
    art's drawn index splits no column run)."""
    top, bottom, left, right = box(place, shot.shape[1], shot.shape[0], 0)
    columns = np.all(shot[top:bottom, left:right] == colour, axis=2).any(axis=0).astype(int)
    return int((np.diff(np.concatenate(([0], columns))) == 1).sum())


def options_window(screen):
    screen.key("F11")
    wait_for(lambda: "Options" in screen.places("UiRoot"), 30)
    tabs = OPTIONS_TABS.findall(screen.trace())
    print(f"F11: tabs {tabs}")
    check(tabs == [("0", "1"), ("1", "1"), ("2", "1"), ("3", "0"), ("4", "0")], f"F11: the tabs {tabs}")
    place = screen.places("UiRoot").get("Options")
    if not check(place, "F11: the options window was not placed"):
        return
    title = [art(OPTIONS_TITLE_ART, cell) for cell in range(9)]

    def titled(s):
        pixels = screen.area(s, place, inset=0)
        return sum(int(np.all(pixels == c, axis=1).sum()) for c in title)

    def tabs_shown(s):
        return [tab_count(screen, s, place, art(a, 0)) for a in (CURRENT_TAB_ART, TAB_ART)]
    shot = screen.capture(lambda s: titled(s) > 200 and tabs_shown(s) == [1, 4], "options")
    print(f"F11: {titled(shot)} title bar pixels, tabs shown (current, others) {tabs_shown(shot)} in {place}")
    check(titled(shot) > 200, "F11: the options window's title bar does not show")
    check(tabs_shown(shot) == [1, 4], f"F11: tabs shown (current, others) {tabs_shown(shot)}, not [1, 4]")
    screen.key("F11")
    closed = screen.capture(lambda s: titled(s) == 0, "options-closed")
    check(titled(closed) == 0, "F11 again: the options window stayed")
    screen.key("F12")
    time.sleep(1.0)
    quiet = screen.capture(lambda s: True, "quit-key")
    check("QuitBox" not in screen.places("UiRoot") and "UiRoot: QuitBox" not in screen.trace(),
          "F12: the quit question came at the login screen")
    check(titled(quiet) == 0, "F12: a window shows")


@contextlib.contextmanager
def at_login(exe, wine_run, tool, args, name, shots, prefix, windowed=True, prepare=None):
    """A served run in `prefix` at the login screen (see ui_screen.session): yields (Screen, the
    login dialog's rectangle), or (None, None) when it did not get there."""
    with ui_screen.session(exe, wine_run, tool, args, name, served=True, shots=shots, windowed=windowed,
                           more=ui_screen.model_files(exe), prefix=prefix, prepare=prepare) as screen:
        panel = login_ready(screen) if screen else None
        yield (screen, panel) if panel else (None, None)


def options(exe, wine_run, tool, shots):
    with tempfile.TemporaryDirectory(prefix="ov-options-") as keep:
        prefix = os.path.join(keep, "prefix")
        with at_login(exe, wine_run, tool, [], "options", shots, prefix) as (screen, panel):
            if screen is None:
                return
            options_window(screen)
            textures_loaded(screen)
            image, shot = shot_written(screen, prefix, "ov001.jpg", "Print")
            if image is not None:
                print(f"Print: ov001.jpg {image.shape[1]} x {image.shape[0]}, client area {shot.shape[1]} x {shot.shape[0]}")
                if check(image.shape == shot.shape, "Print: the JPEG's size is not the client area's"):
                    difference = float(np.abs(screen.area(image, panel, 0).astype(int)
                                              - screen.area(shot, panel, 0).astype(int)).mean())
                    print(f"Print: mean difference {difference:.2f} over the login panel")
                    check(difference <= JPEG_TOLERANCE, f"Print: mean difference {difference:.2f} over the panel")
        with at_login(exe, wine_run, tool, ["-bmp"], "options-bmp", shots, prefix) as (screen, panel):
            if screen is None:
                return
            textures_loaded(screen)
            image, shot = shot_written(screen, prefix, "ov002.bmp", "Print")
            if image is not None and check(image.shape == shot.shape, "-bmp: the BMP's size is not the client area's"):
                same = float(np.all(screen.area(image, panel, 0) == screen.area(shot, panel, 0), axis=1).mean())
                print(f"-bmp: ov002.bmp, {same:.4f} of the panel's pixels as captured")
                check(same >= BMP_SHARE, f"-bmp: only {same:.4f} of the panel's pixels as captured")
            hidden, _ = shot_written(screen, prefix, "ov003.bmp", "shift+Print")
            if hidden is not None:
                colours = [art(PANEL_WINDOW_ART, cell) for cell in range(9)]
                inside = screen.area(hidden, panel, 0)
                found = sum(int(np.all(inside == c, axis=1).sum()) for c in colours)
                print(f"Shift+Print: {found} pixels of the panel's window art in its rectangle")
                check(found == 0, f"Shift+Print: {found} pixels of the panel's art in the shot")
            left = sorted(os.listdir(screens_folder(prefix)))
            print(f"Screens: {left}")
            check(left == ["ov001.jpg", "ov002.bmp", "ov003.bmp"], f"Screens holds {left}")


PREFS_FILE = 3
SLIDER_THUMB = 134730
THUMB_SIZE = 32.0
MUSIC_START, MUSIC_SET, FOV_START, FOV_SET = 75, 80, 75, 90
FOV_RANGE, VOLUME_RANGE = (50, 100), (0, 100)


def thumb_place(slider, value, low, high):
    """The thumb's rectangle (as traced rectangles are) of a horizontal slider at `value`."""
    x, y, w, h, sw, sh = slider
    left = x + (value - low) / (high - low) * (w - THUMB_SIZE)
    return [left, y + h / 2 - THUMB_SIZE / 2, THUMB_SIZE, THUMB_SIZE, sw, sh]


def stored_prefs(folder):
    """{name: text} of the "Prefs" section in the copy's archive (its stream expanded by
    tools/cmp_decode.py), or None without the file."""
    import archive
    from archive_file_check import expand
    path = os.path.join(folder, "Ov.dat")
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        data = f.read()
    a, faults = archive.verify(data)
    check(not faults, f"sound: archive faults {faults}")
    if not a or PREFS_FILE not in a.directory:
        return None
    entry = next(a.entries[at] for at in archive.chain(a.entries, a.directory[PREFS_FILE]) if a.entries[at][4] == 0)
    text = expand(data[entry[0]:entry[0] + entry[1]], entry[2]).decode("utf-16-le").lstrip("\ufeff")
    return dict(re.findall(r"^\s*(\w+)\s*=\s*(.*?)\s*$", text, re.M))


def options_page(screen, owner, names):
    """The traced rectangles of the page's named frames once they are placed, else None."""
    places = ui_screen.settled(screen, owner, names)
    return places if check(places, f"{owner}: {names} were not placed") else None


def drag_thumb(screen, start, end):
    """The left button pressed at one traced rectangle's middle, moved to another's and released."""
    screen.measure()
    x0, y0 = pixel_centre(start, screen.width, screen.height)
    x1, y1 = pixel_centre(end, screen.width, screen.height)
    xdotool("mousemove", "--window", screen.window, str(x0), str(y0))
    time.sleep(0.3)
    xdotool("mousedown", "1")
    time.sleep(0.3)
    for step in range(1, 6):
        xdotool("mousemove", "--window", screen.window, str(x0 + (x1 - x0) * step // 5), str(y0))
        time.sleep(0.1)
    xdotool("mouseup", "1")
    time.sleep(0.3)


def thumb_shown(screen, shot, slider, value, low, high):
    """Whether the thumb's art fills the middle of its rectangle at the value."""
    place = thumb_place(slider, value, low, high)
    return screen.shows(shot, inner_half(place), art(SLIDER_THUMB, 0))


def inner_half(place):
    """The middle half of a rectangle: the art's filtered edges aside."""
    x, y, w, h, sw, sh = place
    return [x + w / 4, y + h / 4, w / 2, h / 2, sw, sh]


def sound_page(screen):
    """Opens the options window's Sound page (F11, then its tab); the music slider's rectangle."""
    tabs = options_page(screen, "UiOptions", ["TabSound"])
    if not tabs:
        return None
    screen.click(tabs["TabSound"])
    page = options_page(screen, "DlgOptSound", ["SliderMusic"])
    return page["SliderMusic"] if page else None


POPUP_MARGINS = re.compile(r"^0 (\S+): popup margins (\S+) (\S+) (\S+) (\S+) rows (\d+)$", re.M)
SHADOW_STORED = re.compile(r"^0 DlgOptGrAdvanced: applied, ShadowQuality (-?\d+) stored$", re.M)
SHADOW_SET = re.compile(r"^0 AvShadowSetLevel\((-?\d+)\)$", re.M)
LOWEST_SHADOWS = 0


def steady_place(screen, owner, name, limit=30):
    """A frame's traced rectangle once three looks in a row find it the same, else None:
    a page still being laid out (texts arriving, a tab switched) moves its children."""
    seen = []

    def steady():
        seen.append(screen.places(owner).get(name))
        return len(seen) > 2 and seen[-1] is not None and seen[-1] == seen[-2] == seen[-3]
    return seen[-1] if wait_for(steady, limit) else None


def choose_row(screen, owner, field, row):
    """A click on the drop list's field, then one on row `row` of its pop-up, found from the
    pop-up's traced rectangle and margins (its rows share its client area evenly). False when
    the pop-up was not traced."""
    opened = len(POPUP_MARGINS.findall(screen.trace()))
    screen.measure()
    screen.click(field)
    if not check(wait_for(lambda: len(POPUP_MARGINS.findall(screen.trace())) > opened, 10),
                 f"{owner}: the drop list's pop-up did not open"):
        return False
    place = steady_place(screen, owner, "Popup")
    if not check(place, f"{owner}: the pop-up was not placed"):
        return False
    left, right, lower, upper, rows = (float(v) for v in POPUP_MARGINS.findall(screen.trace())[-1][1:])
    x, y, w, h, sw, sh = place
    height = (h - upper - lower) / rows
    top = y + h - upper - row * height
    print(f"{owner}: pop-up {place[:4]}, {rows:.0f} rows of {height:.2f}")
    screen.click([x + left, top - height * 0.75, w - left - right, height / 2, sw, sh])
    return True


def graphics_tab(screen, owner, names):
    """F11 and a click on the options window's Graphics tab: the named frames' steady rectangles."""
    screen.key("F11")
    tabs = options_page(screen, "UiOptions", ["TabGraphics"])
    if not tabs:
        return None
    screen.click(tabs["TabGraphics"])
    places = {n: steady_place(screen, owner, n) for n in names}
    return places if check(all(places.values()), f"graphics: {owner} {names} were not placed") else None


def advanced(exe, wine_run, tool, shots):
    with tempfile.TemporaryDirectory(prefix="ov-advanced-") as keep:
        prefix = os.path.join(keep, "prefix")
        with at_login(exe, wine_run, tool, [], "advanced", shots, prefix) as (screen, panel):
            if screen is None:
                return
            started = SHADOW_SET.findall(screen.trace())
            print(f"advanced: shadow quality at the start {started}")
            check(started and started[-1] != str(LOWEST_SHADOWS), f"advanced: the run started with shadows {started}")
            page = graphics_tab(screen, "DlgOptGrAdvanced", ["CboShadowQlty"])
            if not page or not choose_row(screen, "DlgOptGrAdvanced", page["CboShadowQlty"], 0):
                return
            stored = wait_for(lambda: SHADOW_STORED.findall(screen.trace())[-1:] == [str(LOWEST_SHADOWS)], 10)
            trace = screen.trace()
            print(f"advanced: applied {SHADOW_STORED.findall(trace)}, agent view shadows {SHADOW_SET.findall(trace)}")
            check(stored, f"advanced: the lowest shadow item stored {SHADOW_STORED.findall(trace)}")
            check(SHADOW_SET.findall(trace)[-1:] == [str(LOWEST_SHADOWS)],
                  f"advanced: the agent view's shadow quality went {SHADOW_SET.findall(trace)}")
            screen.capture(lambda s: True, "chosen")
            screen.key("alt+F4")
            code = screen.wait_exit(60)
            check(code == 0, f"advanced: the run ended with {code}")
            prefs = stored_prefs(screen.folder) or {}
            print(f"advanced: stored ShadowQuality {prefs.get('ShadowQuality')}")
            check(prefs.get("ShadowQuality") == str(LOWEST_SHADOWS),
                  f"advanced: ShadowQuality stored as {prefs.get('ShadowQuality')}")


GR_ENTRY = re.compile(r"^0 DlgOptGr: entry mode (\d+) variant (\d+) size (\d+) x (\d+) rates (\d+)$", re.M)
GR_APPLIED = re.compile(r"^0 DlgOptGr: applied entry (\d+), display mode (\d+), bits (\d+)$", re.M)
GR_ACCEPTED = re.compile(r"^0 DlgOptGr: accepted entry (\d+), display mode (\d+)$", re.M)
EVENT_TIME = re.compile(r"^0 trace evt \d+ thread \d+ worker \d+ us (\d+)$", re.M)
COUNTDOWN = re.compile(r"^0 DlgTimeout: frame \d+ shows (\d+) seconds left$", re.M)
BORDERLESS = ["-devprefvalue", "Windowed=1,ScreenBorderless=1"]
FRAMED_ENTRY, FULL_SCREEN_ENTRY = 0, 3
WINDOWED, FULL_SCREEN = "2", "0"
CONFIRM_SECONDS = 15


def display_entries(screen):
    """The page's traced display entries: the three windowed variants, then Xvfb's one mode (the
    display's size), whose refresh 0 gives the default rate twice."""
    entries = [tuple(int(v) for v in e) for e in GR_ENTRY.findall(screen.trace())]
    _, size = xdotool("getdisplaygeometry")
    width, height = (int(v) for v in size.split())
    print(f"graphics: entries {entries}, display {width} x {height}")
    check(entries == [(2, v, 0, 0, 1) for v in range(3)] + [(0, 0, width, height, 2)],
          f"graphics: the display entries {entries}")


def window_place(screen):
    """xdotool's position and size of the program's window now."""
    _, geometry = xdotool("getwindowgeometry", screen.current())
    return re.findall(r"(?:Position|Geometry): (\S+)", geometry)


def framed_from_borderless(screen):
    """The framed windowed entry chosen on a borderless window applies at once: Wine frames it and
    the root's window buttons go."""
    check(not ov_window_check.framed(screen.current()), "graphics: the borderless start asks for a frame")
    buttons = ui_screen.settled(screen, "UiRoot", BUTTONS)
    page = graphics_tab(screen, "DlgOptGr", ["DropResolution"])
    if not check(buttons, "graphics: the borderless window's buttons were not placed") or not page:
        return
    display_entries(screen)
    if not choose_row(screen, "DlgOptGr", page["DropResolution"], FRAMED_ENTRY):
        return
    applied = wait_for(lambda: GR_APPLIED.findall(screen.trace())[-1:] == [(str(FRAMED_ENTRY), WINDOWED, "0")], 10)
    check(applied, f"graphics: the framed entry applied as {GR_APPLIED.findall(screen.trace())}")
    check(wait_for(lambda: ov_window_check.framed(screen.current()), 10), "graphics: the framed entry left the window without a frame")
    check("DlgOptGr: Countdown is frame" not in screen.trace(), "graphics: the framed entry asked to confirm")
    # A framed window has Wine's buttons: the root's own go.
    shot = screen.capture(lambda s: not any(buttons_shown(screen, s, buttons).values()), "framed")
    shown = buttons_shown(screen, shot, buttons)
    check(not any(shown.values()), f"graphics: the framed window still shows the root's buttons {shown}")


def countdown_start(trace, counted):
    """The first count shown after the `counted` ones, and the most seconds that can have passed
    between the change that started it and that frame (from the frames' traced times around
    the two lines); (None, 0) until both are in the trace."""
    counts = list(COUNTDOWN.finditer(trace))[counted:]
    applied = [m for m in GR_APPLIED.finditer(trace) if m.start() < counts[0].start()] if counts else []
    before = [int(m[1]) for m in EVENT_TIME.finditer(trace, 0, applied[-1].start())] if applied else []
    after = EVENT_TIME.search(trace, counts[0].end()) if counts else None
    if not before or not after:
        return None, 0.0
    return int(counts[0][1]), (int(after[1]) - before[-1]) / 1e6


def full_screen(screen, keep):
    """The full-screen entry chosen: the countdown from 15; left alone the window comes back to its
    place, kept ("keep", button 6) full screen stays."""
    page = graphics_tab(screen, "DlgOptGr", ["DropResolution"]) if not keep else \
        {"DropResolution": steady_place(screen, "DlgOptGr", "DropResolution")}
    if not page or not page["DropResolution"]:
        return
    before = window_place(screen)
    counted = len(COUNTDOWN.findall(screen.trace()))
    if not choose_row(screen, "DlgOptGr", page["DropResolution"], FULL_SCREEN_ENTRY):
        return
    shown = wait_for(lambda: countdown_start(screen.trace(), counted)[0] is not None, 10)
    trace = screen.trace()
    first, late = countdown_start(trace, counted)
    print(f"graphics: applied {GR_APPLIED.findall(trace)[-1:]}, countdown {COUNTDOWN.findall(trace)[counted:]}, "
          f"first shown {late:.2f} s after the change")
    # The count is of seconds on the clock: a first frame that came a second late shows 14.
    started = shown and first is not None and CONFIRM_SECONDS - round(late) <= first <= CONFIRM_SECONDS
    check(GR_APPLIED.findall(trace)[-1:] == [(str(FULL_SCREEN_ENTRY), FULL_SCREEN, "2")],
          f"graphics: the full-screen entry applied as {GR_APPLIED.findall(trace)[-1:]}")
    box = steady_place(screen, "DlgOptGr", "Countdown")
    if not check(started and box, f"graphics: no countdown from {CONFIRM_SECONDS} placed"):
        return
    shot = screen.capture(lambda s: dialog_art_shown(screen, s, box), "countdown-kept" if keep else "countdown")
    check(dialog_art_shown(screen, shot, box), f"graphics: the countdown box does not show in {box}")
    if keep:
        button = steady_place(screen, "DlgOptGr", "Keep")
        if not check(button, "graphics: the countdown's keep button was not placed"):
            return
        screen.measure()
        screen.click(button)
        accepted = wait_for(lambda: GR_ACCEPTED.findall(screen.trace())[-1:] == [(str(FULL_SCREEN_ENTRY), FULL_SCREEN)], 10)
        trace = screen.trace()
        print(f"graphics: kept, accepted {GR_ACCEPTED.findall(trace)[-1:]}, countdown {COUNTDOWN.findall(trace)[counted:]}")
        check(accepted, f"graphics: keep accepted {GR_ACCEPTED.findall(trace)[-1:]}")
        return
    # Nobody answers: the count runs out and the entry before comes back.
    back = wait_for(lambda: GR_APPLIED.findall(screen.trace())[-1:] == [(str(FRAMED_ENTRY), WINDOWED, "0")],
                    CONFIRM_SECONDS + 15)
    trace = screen.trace()
    print(f"graphics: unanswered, countdown {COUNTDOWN.findall(trace)[counted:]}, applied {GR_APPLIED.findall(trace)[-1:]}")
    check(back and COUNTDOWN.findall(trace)[counted:][-1:] == ["0"], "graphics: the countdown did not revert the change")
    placed = wait_for(lambda: window_place(screen) == before, 15)
    check(placed, f"graphics: the window went back to {window_place(screen)}, not {before}")


def graphics(exe, wine_run, tool, shots):
    with tempfile.TemporaryDirectory(prefix="ov-graphics-") as keep:
        prefix = os.path.join(keep, "prefix")
        saved = os.path.join(keep, "Ov.dat")
        with at_login(exe, wine_run, tool, BORDERLESS, "graphics", shots, prefix, windowed=False) as (screen, panel):
            if screen is None:
                return
            framed_from_borderless(screen)
            screen.key("alt+F4")
            code = screen.wait_exit(60)
            check(code == 0, f"graphics: the run ended with {code}")
            prefs = stored_prefs(screen.folder) or {}
            print(f"graphics: stored ScreenBorderless {prefs.get('ScreenBorderless')}")
            check(prefs.get("ScreenBorderless") == "0", f"graphics: ScreenBorderless stored as {prefs.get('ScreenBorderless')}")
            shutil.copy(os.path.join(screen.folder, "Ov.dat"), saved)

        with at_login(exe, wine_run, tool, [], "graphics-again", shots, prefix, windowed=False,
                      prepare=lambda folder: shutil.copy(saved, os.path.join(folder, "Ov.dat"))) as (screen, panel):
            if screen is None:
                return
            check(ov_window_check.framed(screen.current()), "graphics: the next run's window asks for no frame")
            full_screen(screen, keep=False)
            full_screen(screen, keep=True)


def sound(exe, wine_run, tool, shots):
    with tempfile.TemporaryDirectory(prefix="ov-sound-") as keep:
        prefix = os.path.join(keep, "prefix")
        saved = os.path.join(keep, "Ov.dat")
        with ui_screen.session(exe, wine_run, tool, [], "sound", served=True, shots=shots,
                               more=ui_screen.model_files(exe), prefix=prefix) as screen:
            if screen is None or not login_ready(screen):
                return
            screen.key("F11")
            general = options_page(screen, "DlgOptGeneral", ["CameraFovSlider"])
            if not general:
                return
            fov = general["CameraFovSlider"]
            drag_thumb(screen, thumb_place(fov, FOV_START, *FOV_RANGE), thumb_place(fov, FOV_SET, *FOV_RANGE))
            applied = wait_for(lambda: f"GmCamSetFovDeg({FOV_SET})" in screen.trace(), 30)
            check(applied, f"sound: the field of view was not applied at {FOV_SET} on release")
            shot = screen.capture(lambda s: thumb_shown(screen, s, fov, FOV_SET, *FOV_RANGE), "general-page")
            check(thumb_shown(screen, shot, fov, FOV_SET, *FOV_RANGE), f"sound: the field-of-view thumb is not at {FOV_SET}")
            music = sound_page(screen)
            if not music:
                return
            shot = screen.capture(lambda s: thumb_shown(screen, s, music, MUSIC_START, *VOLUME_RANGE), "sound-page")
            check(thumb_shown(screen, shot, music, MUSIC_START, *VOLUME_RANGE),
                  f"sound: the music thumb does not show at {MUSIC_START}")
            screen.click(thumb_place(music, MUSIC_START, *VOLUME_RANGE))
            for _ in range(MUSIC_SET - MUSIC_START):
                screen.key("Right")
            moved = wait_for(lambda: f"DlgOptSound: volume 4 at {MUSIC_SET}" in screen.trace(), 30)
            check(moved, f"sound: Right did not take the music volume to {MUSIC_SET}")
            shot = screen.capture(lambda s: thumb_shown(screen, s, music, MUSIC_SET, *VOLUME_RANGE), "music-80")
            check(thumb_shown(screen, shot, music, MUSIC_SET, *VOLUME_RANGE),
                  f"sound: the music thumb does not show at {MUSIC_SET}")
            screen.key("alt+F4")
            code = screen.wait_exit(60)
            check(code == 0, f"sound: the run ended with {code}")
            if shots:
                with open(os.path.join(shots, "sound-trace.txt"), "w", encoding="utf-8") as out:
                    out.write(screen.trace())
            prefs = stored_prefs(screen.folder)
            print(f"sound: stored VolMusic {prefs and prefs.get('VolMusic')}, CameraFov {prefs and prefs.get('CameraFov')}")
            if not check(prefs, "sound: no \"Prefs\" file in the archive after the run"):
                return
            check(prefs.get("VolMusic") == str(MUSIC_SET), f"sound: VolMusic stored as {prefs.get('VolMusic')}")
            check(prefs.get("CameraFov") == str(FOV_SET), f"sound: CameraFov stored as {prefs.get('CameraFov')}")
            with open(os.path.join(screen.folder, "Ov.dat"), "rb") as source, open(saved, "wb") as out:
                out.write(source.read())

        def restore(folder):
            with open(saved, "rb") as source, open(os.path.join(folder, "Ov.dat"), "wb") as out:
                out.write(source.read())
        with ui_screen.session(exe, wine_run, tool, [], "sound-again", served=True, shots=shots,
                               more=ui_screen.model_files(exe), prefix=prefix, prepare=restore) as screen:
            if screen is None or not login_ready(screen):
                return
            trace = screen.trace()
            volume = re.findall(r"^0 trace ui sound category 3 volume (\S+)$", trace, re.M)
            fovs = re.findall(r"^0 GmCamSetFovDeg\((\S+)\)$", trace, re.M)
            print(f"sound: next run's music category {volume}, field of view {fovs}")
            check(volume == ["0.80"], f"sound: the next run set the music category to {volume}")
            check(fovs[:1] == [str(FOV_SET)], f"sound: the next run set the field of view to {fovs}")
            screen.key("F11")
            music = sound_page(screen)
            if music:
                shot = screen.capture(lambda s: thumb_shown(screen, s, music, MUSIC_SET, *VOLUME_RANGE), "sound-again")
                check(thumb_shown(screen, shot, music, MUSIC_SET, *VOLUME_RANGE),
                      f"sound: the next run's music thumb does not show at {MUSIC_SET}")


SCENE_PROBES = ("scene_setting", "scene_scenery_1", "scene_sky")
PASSWORD = "quartz-ladder-41"
TERRITORY = 3
ABSENT_CHARACTER = "Merrow Vale"
SELECT_MODE = 3  # the selection's camera
MOUSE_ANGLE = 0.0013962634  # yaw per unit of a right-button drag
DRAG = 150  # pixels
SCREEN_STATE = re.compile(r"^0 UiPregameScene: screen state (\d+)$", re.M)
# How long the traced camera must stay unchanged to count as settled.
SETTLE = 2.0


def settled_pose(screen, mode, limit=60):
    """The traced pose once the camera is in `mode` and its trace has not changed for SETTLE
    seconds, else None."""
    seen = {"count": -1, "since": time.monotonic()}

    def still():
        poses = pregame_camera.traced_poses(screen.trace())
        if len(poses) != seen["count"]:
            seen["count"], seen["since"] = len(poses), time.monotonic()
            return False
        return bool(poses) and poses[-1]["mode"] == mode and time.monotonic() - seen["since"] >= SETTLE
    if not wait_for(still, limit):
        return None
    return pregame_camera.traced_poses(screen.trace())[-1]


def drag(screen, pixels):
    """A drag of `pixels` to the right with the right button from the client area's centre: the
    captured pointer is centred by the program, so the move is made from where it went."""
    screen.measure()
    xdotool("mousemove", "--window", screen.current(), str(screen.width // 2), str(screen.height // 2))
    time.sleep(0.3)
    xdotool("mousedown", "3")
    time.sleep(1.0)
    _, where = xdotool("getmouselocation")
    x, y = (int(v) for v in re.search(r"x:(\d+) y:(\d+)", where).groups())
    xdotool("mousemove", str(x + pixels), str(y))
    time.sleep(1.0)
    xdotool("mouseup", "3")


def territory(screen, wine_run):
    """The "Territory" value the program wrote under the installation's key, or None."""
    run = subprocess.run([wine_run, "reg", "query", r"HKLM\Software\Tallomer\Orvalis",
                          "/v", "Territory"], env=screen.env, capture_output=True, text=True, errors="replace")
    found = re.search(r"Territory\s+REG_DWORD\s+0x([0-9a-fA-F]+)", run.stdout)
    return int(found[1], 16) if found else None


def login(exe, wine_run, tool, stand_in, shots):
    """The command line's login through the portal's stand-in and tools/auth_server.py on loopback:
    the character selection comes with the stand, the account's territory is written, and a drag
    turns the camera."""
    # The command line logs in only with a character named; one the account lacks keeps the
    # character selection up.
    args = ["-email", gc_portal_check.EMAIL, "-password", PASSWORD, "-character", ABSENT_CHARACTER]
    # An account of status 0: no e-mail validation before the character selection.
    with ui_screen.login_session(exe, wine_run, tool, stand_in, PASSWORD, args, "login", shots,
                                 territory=TERRITORY, status=0) as (screen, auth):
        if screen is None:
            return
        login_screen(screen, wine_run)
        trace = screen.trace()
        if shots:
            with open(os.path.join(shots, "login-trace.txt"), "w", encoding="utf-8") as out:
                out.write(trace)
    logins = gc_portal_check.login_messages(auth.entries)
    print(f"auth server: {len(logins)} login messages")
    check(len(logins) == 1, f"{len(logins)} login messages reached the server")
    check(PASSWORD not in trace, "the password is in the trace")
    check(all(PASSWORD not in str(e) for e in auth.entries), "the password is in the server's log")


def login_screen(screen, wine_run):
    reached = wait_for(lambda: "2" in SCREEN_STATE.findall(screen.trace()), 90)
    states = SCREEN_STATE.findall(screen.trace())
    print(f"screen states traced: {states}")
    if not check(reached, f"the character selection did not come: states {states}"):
        return
    pose = settled_pose(screen, SELECT_MODE)
    if not check(pose is not None, "the selection's camera did not settle"):
        return
    value = territory(screen, wine_run)
    print(f"territory in the registry: {value}")
    check(value == TERRITORY, f"the registry's territory is {value}, not {TERRITORY}")
    # The selection's camera looks along the ground from just above it: the setting shows as a
    # band too thin to probe. The selection's cards and info panel cover the stand.
    scene_capture(screen, "selection", ("scene_scenery_1", "scene_sky"), "selection")

    drag(screen, DRAG)
    after = settled_pose(screen, SELECT_MODE)
    if not check(after is not None, "the camera did not settle after the drag"):
        return
    turned = after["yaw"] - pose["yaw"]
    print(f"drag of {DRAG} pixels: yaw {pose['yaw']:.6f} -> {after['yaw']:.6f}, {turned:.6f} for "
          f"{DRAG * MOUSE_ANGLE:.6f}")
    check(abs(turned - DRAG * MOUSE_ANGLE) < 1e-4, f"the drag turned the yaw by {turned:.6f}")
    shot, _ = scene_capture(screen, "turned", ("scene_scenery_1", "scene_sky"), "turned")
    height, width = shot.shape[:2]
    was = pregame_camera.probe_pixel("scene_stand", pose["eye"], pose["look"], pose["fov"], width, height)
    now = pregame_camera.probe_pixel("scene_stand", after["eye"], after["look"], after["fov"], width, height)
    moved = float(np.hypot(now[0] - was[0], now[1] - was[1]))
    print(f"the stand's probe moved {moved:.1f} pixels")
    check(moved > 20, f"the stand's probe moved only {moved:.1f} pixels")
# Entering the game on the loopback servers: the authentication server on -devlocal's address, the
# game server on a loopback address of its own (game connections use the client port), the
# account's login through the portal's stand-in, whose identifiers derive from the e-mail.
SESSION_EMAIL = "Session.Player@example.invalid"
SESSION_PASSWORD = "loopback-only-1"
SESSION_CHARACTER = "Ada Quill"
AUTH_HOST, GAME_HOST, CLIENT_PORT = "127.0.0.2", "127.0.0.43", 6112
PORTAL_FILE = 376457
SCREEN_STATES = re.compile(r"^0 trace ui game (?:download mode \d+|enter target \d+ kind \d+|view) screen (\d+)$", re.M)
MAP_OPENED = re.compile(r"^0 trace map open (\d+) extent", re.M)
MAP_START = (3000.0, 2000.0)
SESSION_PLAYER = 6  # the player number of the load notice
# Share of the client area the loading picture's flat colour covers at least while the loading
# screen shows, and at most once it has faded out over the in-game view (per channel slack).
LOADING_SHARE, FADED_SHARE, PICTURE_SLACK = 0.5, 0.05, 6
# The loading screen's frame goes once its fade over the in-game view has ended.
LOADING_CLOSED = "0 trace ui loading screen closed"
# The game's clock start, and the agent model's report that the player's character is ready.
CLOCK_START = [32, [1000]]
AGENT_INIT_REPORTING = (172, [])


# Map types that a redirect reaches without the outpost flag (the generator's mission table names
# them), and the outposts' types, whose instances can be resumed.
sys.path.insert(0, os.path.join(HERE, "content"))
from tables.mission import DIRECT_TYPES  # noqa: E402
OUTPOST_TYPES = {2, 14, 18}
# The game server's word that the instance can be resumed from now on.
RESUME_TIMER = (403, [])


def picture_share(shot, colour):
    """The share of the pixels within PICTURE_SLACK of `colour` in every channel."""
    return float((np.abs(shot.astype(int) - np.array(colour)) <= PICTURE_SLACK).all(axis=2).mean())


def loading_picture(exe, mission):
    """The flat colour of the loading picture the mission table gives the map (134761 past the list)."""
    import uiart
    with open(os.path.join(ov_content(exe), "data", "tables.json")) as f:
        index = json.load(f)["missions"][mission]["picture"]
    pictures = uiart.LOADING_PICTURES
    return uiart.colours()[(pictures[index] if index < len(pictures) else pictures[0], 0)]


def first_map(exe, types):
    """The first map of the generator's tables of one of `types`."""
    with open(os.path.join(ov_content(exe), "data", "tables.json")) as f:
        missions = json.load(f)["missions"]
    return next(i for i, m in enumerate(missions) if m["type"] in types)


def session_map(exe):
    """The first map of the generator's tables that a redirect reaches directly."""
    return first_map(exe, DIRECT_TYPES)


def session_accounts(folder, mission):
    """The default account reachable from SESSION_EMAIL through the stand-in, of status 0, its
    character's summary in `mission`, the game server's address."""
    import char_summary
    import portal_standin
    with open(os.path.join(HERE, "netproto", "accounts.json")) as f:
        data = json.load(f)
    values = [0] * char_summary.VALUES
    values[23] = mission
    data["accounts"][0]["characters"][0]["data"] = list(char_summary.write6(values))
    data["accept_any_user"] = False
    data["accounts"][0]["user_id"] = portal_standin.user_id(SESSION_EMAIL).hex()
    data["accounts"][0]["token"] = portal_standin.token(SESSION_EMAIL).hex()
    data["game_server"] = {"host": GAME_HOST, "port": CLIENT_PORT}
    data["accounts"][0]["status"] = 0
    path = os.path.join(folder, "accounts.json")
    with open(path, "w") as f:
        json.dump(data, f)
    return path


def screen_states(trace):
    """The traced screen states, each once where it repeats."""
    seen = []
    for state in (int(v) for v in SCREEN_STATES.findall(trace)):
        if not seen or seen[-1] != state:
            seen.append(state)
    return seen


@contextlib.contextmanager
def entered(exe, wine_run, tool, stand_in, shots, name, mission, game_rules):
    """A copy logged in by -email, -password and -character on the loopback servers, its character
    entering `mission`: yields (Screen or None, the authentication server, the game server, the
    generator's map id). game_rules(load) are the game server's rules, `load` the instance's load
    notice of the generator's map. The servers have stopped once the block has ended."""
    with loopback_servers(exe, mission, game_rules) as (auth, game, map_id):
        with playing(exe, wine_run, tool, stand_in, shots, name) as screen:
            yield screen, auth, game, map_id


def load_notice(map_id):
    """The instance's load notice (mission message 425) of the generator's map."""
    return [425, [SESSION_PLAYER, 200, 1, 8, 4, 1, map_id, list(MAP_START), 0, 128, 2, "Vale", bytes(range(8)).hex()]]


def session_player():
    """The player's own character on the map's level ground, ready (JSON form), as the world
    scene sends it: the camera follows it over the plain ground."""
    ws = world_scene
    return [[243, [ws.TEAM]], [89, [SESSION_PLAYER, ws.PLAYER, 0, 0, 0, 0, "Vale"]],
            ws.character(ws.PLAYER, ws.PLAYER_IDENTITY + SESSION_PLAYER, ws.LEVEL_PLACE),
            [35, [ws.PLAYER, ws.READY_BITS]], [160, [0, ws.PLAYER, 0]]]


def outpost_notice(load):
    """The load notice as an outpost's: instance kind 0, not explorable (district 8 kept)."""
    code, words = load
    return [code, words[:2] + [0] + words[3:5] + [0] + words[6:]]


@contextlib.contextmanager
def loopback_servers(exe, mission, game_rules):
    """The authentication and game servers on loopback for the session's account, its character
    in `mission`: yields (the authentication server, the game server, the generator's map id)."""
    from auth_server import AuthServer
    from game_server import GameServer
    map_id, _ = ov_map_files(exe)
    load = load_notice(map_id)
    with tempfile.TemporaryDirectory(prefix="ov-session-") as folder:
        auth = AuthServer(host=AUTH_HOST, port=CLIENT_PORT, log_path=os.path.join(folder, "auth.log"), limit=280,
                          data_path=session_accounts(folder, mission)).start()
        game = GameServer(host=GAME_HOST, port=CLIENT_PORT, log_path=os.path.join(folder, "game.log"), limit=280,
                          rules=game_rules(load)).start()
        try:
            yield auth, game, map_id
        finally:
            game.stop()
            auth.stop()


# Play's click, from its key Return too.
PLAY_PRESSED = re.compile(r"^0 UiChSelect: frame \d+ notified by frame \d+ child 7 code 6 ", re.M)


def press_play(screen):
    """Presses Return, Play's key, until Play takes it (the selection takes keys once it has faded
    in); whether it did."""
    presses = len(PLAY_PRESSED.findall(screen.trace()))
    return screen.press_until("Return", lambda: len(PLAY_PRESSED.findall(screen.trace())) > presses)


@contextlib.contextmanager
def playing(exe, wine_run, tool, stand_in, shots, name):
    """A copy logged in by -email, -password and -character on the loopback servers, Play pressed
    at the selection: yields the Screen or None."""
    _, pairs = ov_map_files(exe)
    env = {"OV_PORTAL_STANDIN": f"password={SESSION_PASSWORD}", "OV_CRASH_HEADLESS": "1"}
    args = ["-devunsigned", "-email", SESSION_EMAIL, "-password", SESSION_PASSWORD, "-character", SESSION_CHARACTER,
            *FRAMING]
    with ui_screen.session(exe, wine_run, tool, args, name, served=True, shots=shots,
                           more=[(PORTAL_FILE, stand_in)] + pairs, environment=env) as screen:
        if screen is not None:
            play_selected(screen, name)
        yield screen
        if screen and shots:
            with open(os.path.join(shots, f"{name}-trace.txt"), "w", encoding="utf-8") as out:
                out.write(screen.trace())


def play_selected(screen, name):
    """The character selection comes with the login's character selected: Return ("Play") enters
    with it."""
    selected = wait_for(lambda: re.search(r"^0 UiChSelect: selected (?!-)", screen.trace(), re.M), 120)
    if check(selected, f"{name}: the selection selected no character"):
        check(press_play(screen), f"{name}: Return did not play the selected character")


def closed(screen, name):
    """Closes the program (Alt+F4) and checks its end: the agent view started and stopped in turn;
    the number of starts, or None."""
    screen.key("alt+F4")
    code = screen.wait_exit(60)
    check(code == 0, f"{name}: the run ended with {code}")
    views = agent_view_starts(screen.trace().splitlines())
    print(f"{name}: the agent view started {views} times")
    return views


def session(exe, wine_run, tool, shots, stand_in):
    # Once the client is ready: the clock and the instance's load notice with the map, an outpost's
    # (so the view has its district selector); the report that brings the in-game view follows once
    # the loading screen was seen.
    with entered(exe, wine_run, tool, stand_in, shots, "session", session_map(exe),
                 lambda load: [{"on": "ready", "send": [CLOCK_START, outpost_notice(load)]}]) as (
            screen, auth, game, map_id):
        if screen is None:
            return
        if not check(wait_for(lambda: MAP_OPENED.search(screen.trace()) and 7 in screen_states(screen.trace()), 120),
                     f"no loading screen with the map: states {screen_states(screen.trace())}"):
            return
        # The loading screen: the map's loading picture fills the window between the band and the
        # strip.
        colour = loading_picture(exe, session_map(exe))
        loading = screen.capture(lambda s: picture_share(s, colour) > LOADING_SHARE, "loading")
        before = picture_share(loading, colour)
        print(f"loading screen: {before:.3f} of the pixels in the picture's colour {colour}")
        check(before > LOADING_SHARE, f"the loading picture's colour {colour} does not show")
        # The player's character, which the in-game view's camera follows, then the report.
        for code, values in session_player():
            game.send(code, values)
        game.send(*AGENT_INIT_REPORTING)
        wait_for(lambda: 8 in screen_states(screen.trace()), 60)
        # It fades out over the in-game view: the picture's colour goes. (Half-way through the fade
        # it is gone too, dimmed: the capture waits for the end.)
        check(wait_for(lambda: LOADING_CLOSED in screen.trace(), 30), "the loading screen did not close")
        shown = screen.capture(lambda s: picture_share(s, colour) < FADED_SHARE, "in-game")
        after = picture_share(shown, colour)
        print(f"in game: {after:.3f} of the pixels in the loading picture's colour")
        check(after < FADED_SHARE, "the loading screen did not fade out")
        trace = screen.trace()
        seen = screen_states(trace)
        print(f"traced screen states {seen}")
        check([v for v in seen if v in (1, 2, 7, 8)] == [1, 2, 7, 8], f"screen states {seen}, not 1, 2, 7, 8")
        opened = MAP_OPENED.findall(trace)
        print(f"maps opened {opened}")
        check(opened == [str(map_id)], f"maps opened {opened}, not the generator's {map_id}")
        check("0 trace ui game view screen 8" in trace, "the in-game view did not come")
        mission_picture(exe, screen, session_map(exe))
        district_art(screen, "session")
        hud_places(screen, "session")
        check(closed(screen, "session") == 1, "session: the agent view did not start once and stop")
        left = re.findall(r"^0 trace ui game view leave sound (\d+)$", screen.trace(), re.M)
        print(f"session: leave sound {left}")
        check(left == ["175332"], f"session: leaving did not play the leave sound: {left}")
    logins = [e for e in auth.entries if e["event"] == "message" and e["code"] == 56]
    travels = [e for e in game.entries if e["event"] == "preamble"]
    print(f"auth server: {len(logins)} logins; game server: {len(travels)} connections")
    check(len(logins) == 1 and len(travels) == 1, f"{len(logins)} logins, {len(travels)} game connections")


KEY_PAGE_OPENED = re.compile(r"^0 DlgKey: action (\d+) keys((?: \d+)*)$", re.M)
KEY_SAVED = re.compile(r"^0 DlgKey: saved((?: \d+)*)$", re.M)
KEY_F5, FIRST_ACTION = 36, 128  # the page opens on action 128
KEY_TAG, ACCOUNT_BLOB_VERSION = ord("K"), 8


def stored_key_pairs(auth):
    """The {key: action} pairs of the session account's preference blob on the server (the keys
    whose action differs from the default map), or None when it holds none."""
    blob = bytes.fromhex(auth.data["accounts"][0].get("prefs", ""))
    if len(blob) < 2 or int.from_bytes(blob[:2], "little") != ACCOUNT_BLOB_VERSION:
        return None
    at = 2
    while at + 3 <= len(blob):
        tag, length = blob[at], int.from_bytes(blob[at + 1:at + 3], "little")
        payload = blob[at + 3:at + 3 + length]
        at += 3 + length
        if tag == KEY_TAG and len(payload) >= 2:
            count = int.from_bytes(payload[:2], "little")
            words = [int.from_bytes(payload[2 + 2 * i:4 + 2 * i], "little") for i in range(2 * count)]
            return dict(zip(words[0::2], words[1::2]))
    return None


def key_page(screen, name):
    """In game, F11 and a click on the key bindings tab: the page's traced children once it shows,
    else None."""
    if not check(wait_for(lambda: 8 in screen_states(screen.trace()), 120), f"{name}: the in-game view did not come"):
        return None
    screen.key("F11")
    wait_for(lambda: "TabKeys" in screen.places("UiOptions"), 30)
    tab = screen.places("UiOptions").get("TabKeys")
    if not check(tab, f"{name}: the key bindings tab was not placed"):
        return None
    screen.click(tab)
    # Shown, the page's field and buttons have their size.
    wait_for(lambda: all(screen.places("DlgKey").get(n, [0] * 4)[2] > 0 for n in ("Capture", "BtnBind", "Bindings")), 30)
    places = screen.places("DlgKey")
    if not check(all(places.get(n, [0] * 4)[2] > 0 for n in ("Capture", "BtnBind", "Bindings")),
                 f"{name}: the key bindings page was not laid out: {sorted(places)}"):
        return None
    screen.capture(lambda s: True, "keys")
    return places


def keys(exe, wine_run, tool, shots, stand_in):
    """In game on the loopback servers, the key bindings page (F11, its tab) opens on action 128;
    F5 pressed in the capture field and a click on Bind store F5 for it; the key map reaches the
    authentication server with the account's preferences, and after a restart and a new login on
    the same servers the page lists F5 for the action."""
    def rules(load):
        return [{"on": "ready", "conn": n, "send": [CLOCK_START, load, AGENT_INIT_REPORTING]} for n in (1, 2)]

    with loopback_servers(exe, session_map(exe), rules) as (auth, game, _map_id):
        with playing(exe, wine_run, tool, stand_in, shots, "keys-bind") as screen:
            if screen is None:
                return
            places = key_page(screen, "keys-bind")
            if places is None:
                return
            opened = KEY_PAGE_OPENED.findall(screen.trace())
            print(f"keys-bind: page opened on {opened[-1:]}")
            check(opened and opened[-1][0] == str(FIRST_ACTION) and str(KEY_F5) not in opened[-1][1].split(),
                  f"keys-bind: the page opened on {opened[-1:]}")
            # The capture field takes keys once the click has focused it; Bind once a key is pending.
            pending = False
            for _ in range(5):
                screen.click(places["Capture"])
                screen.key("F5")
                pending = wait_for(lambda: f"DlgKey: pending {KEY_F5} bindable 1" in screen.trace(), 5)
                if pending:
                    break
            if check(pending, "keys-bind: F5 did not reach the capture field"):
                screen.click(places["BtnBind"])
                wait_for(lambda: KEY_SAVED.search(screen.trace()), 30)
            saved = [int(v) for v in (KEY_SAVED.findall(screen.trace()) or [""])[-1].split()]
            print(f"keys-bind: saved map of {len(saved)} entries, F5 -> {saved[KEY_F5] if len(saved) > KEY_F5 else None}")
            check(len(saved) == 117 and saved[KEY_F5] == FIRST_ACTION, "keys-bind: F5 was not saved for action 128")
            screen.capture(lambda s: True, "keys-bound")
            # The account's preferences go up on their save timer.
            uploaded = wait_for(lambda: (stored_key_pairs(auth) or {}).get(KEY_F5) == FIRST_ACTION, 60)
            print(f"keys-bind: the server holds the key pairs {stored_key_pairs(auth)}")
            check(uploaded, "keys-bind: the key map did not reach the authentication server")
            closed(screen, "keys-bind")
        with playing(exe, wine_run, tool, stand_in, shots, "keys-again") as screen:
            if screen is None:
                return
            if key_page(screen, "keys-again") is None:
                return
            opened = KEY_PAGE_OPENED.findall(screen.trace())
            print(f"keys-again: page opened on {opened[-1:]}")
            check(opened and opened[-1][0] == str(FIRST_ACTION) and str(KEY_F5) in opened[-1][1].split(),
                  f"keys-again: action 128 does not list F5: {opened[-1:]}")
            closed(screen, "keys-again")


def mission_picture(exe, screen, mission, name="session"):
    """The in-game view's mission status area shows the map's picture (the generated map's minimap)
    as a square against its right edge, in its border (the layer-9 panel border, whose generated
    middle piece is opaque and so covers the picture); the capture."""
    with open(os.path.join(ov_content(exe), "data", "tables.json")) as f:
        image = json.load(f)["missions"][mission]["image"]
    sys.path.insert(0, os.path.join(HERE, "content"))
    import ids
    check(image == ids.MINIMAP_FILE, f"{name}: map {mission} has picture file {image}, not the generated minimap")
    laid = wait_for(lambda: {"MissionStatus", "MissionPicture"} <= set(screen.places("GmView")), 30)
    if not check(laid, f"{name}: the mission status area and its picture were not laid out"):
        return None
    places = screen.places("GmView")
    area, picture = places["MissionStatus"], places["MissionPicture"]
    border = art(MISSION_PICTURE_BORDER, 4)
    # The border's middle piece fills a little under half of the picture's square.
    shot = screen.capture(lambda s: screen.shows(s, picture, border, share=0.3), "mission-picture")
    print(f"{name}: mission status {area[:4]}, picture {picture[:4]}")
    check(screen.shows(shot, picture, border, share=0.3),
          f"{name}: the mission picture at {picture[:4]} does not show its border")
    check(abs(picture[0] + picture[2] - area[0] - area[2]) < 0.5 and picture[2] == picture[3] == min(area[2], area[3]),
          f"{name}: the picture {picture[:4]} is not a square against the right edge of {area[:4]}")
    return shot


def district_art(screen, name):
    """In an outpost the in-game view's district selector shows its drop list's field art in its
    rectangle: the list is as wide as its text (any of the field's nine pieces count) and as high as
    the rectangle, with none of the art in the band above it; the capture."""
    laid = wait_for(lambda: "District" in screen.places("GmView"), 30)
    if not check(laid, f"{name}: the district selector was not laid out"):
        return None
    place = screen.places("GmView")["District"]
    above = [place[0], place[1] + place[3], place[2], DISTRICT_BAND] + place[4:]
    pieces = [art(DROP_FIELD, cell) for cell in range(9)]

    def share(shot, rect):
        pixels = screen.area(shot, rect).astype(int)
        near = np.zeros(len(pixels), bool)
        for piece in pieces:
            near |= (np.abs(pixels - piece) <= 3).all(axis=1)
        return float(near.mean()) if len(pixels) else 0.0

    shot = screen.capture(lambda s: share(s, place) > DISTRICT_SHARE, "district")
    inside, outside = share(shot, place), share(shot, above)
    print(f"{name}: district selector {place[:4]}, {inside:.3f} of it in the field's art, {outside:.3f} above it")
    check(inside > DISTRICT_SHARE and outside == 0,
          f"{name}: the district selector at {place[:4]} does not show its field's art within its rectangle")
    return shot


def hud_places(screen, name):
    """The in-game view's HUD children lie in the rectangles of its "GmView" form (at 1024 x 768,
    the trace's y measured upwards from the bottom)."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "content"))
    import forms  # noqa: E402
    form = dict(forms.GM_VIEW_HUD)
    places = {k: v for k, v in screen.places("GmView").items() if k in form}
    print(f"{name}: HUD children placed {sorted(places)}")
    check({"Chat", "DnStat", "MissionStatus", "StClock", "Target", "SkillBar"} <= set(places),
          f"{name}: HUD children missing from the trace: {sorted(places)}")
    for child, place in sorted(places.items()):
        x, y, w, h = (float(v) for v in form[child].split(",")[:4])
        want = [x, place[5] - y - h, w, h]
        check(place[:4] == want and place[4:6] == [1024.0, 768.0],
              f"{name}: {child} at {place[:6]}, not in its form rectangle {want}")


RECONNECT_TIMER = re.compile(r"^0 trace ui (?:game reconnect question countdown \d+|reconnect timer \d+|reconnect ready)$",
                             re.M)


def reconnect(exe, wine_run, tool, shots, stand_in, answer):
    """In an outpost (its instance resumable once the game server says so), the game server drops
    the connection: the session ends with reason 7 and the reconnect question comes without its
    countdown. Return resumes the game on a second connection, into the in-game view again;
    Escape logs out to the login screen. "refused": the game server is gone by then, the travel
    fails with 5 (not made), and the question comes again with its countdown: the reconnect button
    waits behind the timer's 2 and 1."""
    name = f"reconnect-{answer.lower()}"

    def rules(load):
        return [{"on": "ready", "conn": 1, "send": [CLOCK_START, load, RESUME_TIMER, AGENT_INIT_REPORTING]},
                {"on": "ready", "conn": 2, "send": [CLOCK_START, load, AGENT_INIT_REPORTING]}]

    with entered(exe, wine_run, tool, stand_in, shots, name, first_map(exe, OUTPOST_TYPES), rules) as (
            screen, auth, game, map_id):
        if screen is None:
            return
        if not check(wait_for(lambda: 8 in screen_states(screen.trace()), 120),
                     f"{name}: the in-game view did not come: states {screen_states(screen.trace())}"):
            return
        game.drop(1)
        asked = wait_for(lambda: "trace ui game reconnect question countdown 0" in screen.trace(), 60)
        check("trace ui game session ended reason 7" in screen.trace(), f"{name}: no session end with reason 7")
        if not check(asked, f"{name}: the reconnect question without countdown did not come"):
            return
        screen.capture(lambda s: True, "question")
        if answer == "refused":
            game.stop()
        screen.key("Escape" if answer == "Escape" else "Return")
        if answer == "Return":
            back = wait_for(lambda: screen_states(screen.trace())[-1:] == [8] and
                            screen.trace().count("trace ui game view screen 8") == 2, 120)
            check(back, f"{name}: the game did not come back: states {screen_states(screen.trace())}")
            check(closed(screen, name) == 2, f"{name}: the agent view did not start and stop twice")
        elif answer == "Escape":
            out = wait_for(lambda: screen_states(screen.trace())[-1:] == [1], 60)
            check(out, f"{name}: not logged out to the login screen: states {screen_states(screen.trace())}")
            check(closed(screen, name) == 1, f"{name}: the agent view did not start once and stop")
        else:
            if wait_for(lambda: "trace ui game reconnect question countdown 1" in screen.trace(), 60):
                screen.capture(lambda s: True, "countdown")
            ready = wait_for(lambda: "trace ui reconnect ready" in screen.trace(), 60)
            check("trace ui game connection failed code 5" in screen.trace(), f"{name}: the travel did not fail with 5")
            timer = RECONNECT_TIMER.findall(screen.trace())
            print(f"{name}: {timer}")
            expected = ["game reconnect question countdown 0", "game reconnect question countdown 1",
                        "reconnect timer 2", "reconnect timer 1", "reconnect ready"]
            check(ready and [t.split("trace ui ")[1] for t in timer] == expected,
                  f"{name}: the countdown's steps {timer}")
            check(closed(screen, name) == 1, f"{name}: the agent view did not start once and stop")
        print(f"{name}: screen states {screen_states(screen.trace())}")
    travels = [e for e in game.entries if e["event"] == "preamble"]
    print(f"{name}: {len(travels)} game connections")
    check(len(travels) == (2 if answer == "Return" else 1), f"{name}: {len(travels)} game connections")


# The play-mode page: its chooser's parameters, the faces of its two cards, the first chosen (drawn
# grown) from the start.
PVP_CARDS = (0.6, 0.6, -0.2, 0.0, 1.0, 4)
PVP_FACES = (164471, 164473)
PVP_SIZES = (1.2, 1.0)
# Points of a face (-1..1 of its half size) clear of its frame and its label.
PVP_POINTS = [(fx, fy) for fx in (-0.5, 0.5) for fy in (-0.5, 0.5)]
PAGE_STATE, SELECT_STATE = "3", "2"
PAGE_ACCEPT = re.compile(r"^0 UiPregame: frame \d+ notified by frame \d+ child 2 code 7 value (\d+)$", re.M)
PREGAME_ENTER = re.compile(r"^0 UiGame: frame \d+ notified by frame \d+ child 5 code 14 ", re.M)
ENTER_CANCEL = re.compile(r"^0 UiGame: EnterCancel is frame \d+$", re.M)


def face_pixel(place, width, height, index, fx, fy):
    """Where a point of card `index`'s face lands in the window, for the chooser's traced place."""
    import card_arc
    x, y, w, h, sw, sh = place
    left, top = x / sw * width, height - (y + h) / sh * height
    fw, fh = w / sw * width, h / sh * height
    aspect = fw / fh
    _, _, view = card_arc.arc(*PVP_CARDS[:4], PVP_CARDS[5], aspect)
    point = card_arc.face_point(PVP_CARDS, aspect, index, len(PVP_FACES), 0.0, PVP_SIZES[index], fx, fy)
    px, py = card_arc.project(point, view, fw, fh)
    return left + px, top + py


def pvp(exe, wine_run, tool, stand_in, shots, answer):
    """The play-mode page of an account without characters, answered by `answer`."""
    name = f"pvp-{answer.lower()}"
    args = ["-email", gc_portal_check.EMAIL, "-password", PASSWORD, "-character", ABSENT_CHARACTER]
    with ui_screen.login_session(exe, wine_run, tool, stand_in, PASSWORD, args, name, shots,
                                 status=0, characters=[]) as (screen, _):
        if screen is None:
            return
        opened = wait_for(lambda: PAGE_STATE in SCREEN_STATE.findall(screen.trace())
                          and "Cards" in screen.places("UiPvpPvmPage"), 90)
        if not check(opened, f"{name}: the play-mode page did not open: states "
                             f"{SCREEN_STATE.findall(screen.trace())}"):
            return
        place = screen.places("UiPvpPvmPage")["Cards"]
        faces = [art(face, 0) for face in PVP_FACES]

        def shown(shot, index):
            found = []
            for fx, fy in PVP_POINTS:
                px, py = face_pixel(place, shot.shape[1], shot.shape[0], index, fx, fy)
                xi, yi = int(round(px)), int(round(py))
                patch = shot[max(yi - 2, 0):yi + 3, max(xi - 2, 0):xi + 3].reshape(-1, 3)
                found.append(bool(len(patch)) and bool((np.abs(patch.astype(int) - faces[index]) <= 3).all(axis=1).any()))
            return found
        shot = screen.capture(lambda s: all(all(shown(s, i)) for i in range(len(faces))), "page")
        for i in range(len(faces)):
            print(f"{name}: card {i} face points shown {shown(shot, i)} (chooser at {place})")
            check(all(shown(shot, i)), f"{name}: card {i}'s face colour is missing where its points project")
        screen.key(answer)
        if answer == "Return":
            accepted = wait_for(lambda: ENTER_CANCEL.search(screen.trace()), 30)
            trace = screen.trace()
            print(f"{name}: page codes 7 with {PAGE_ACCEPT.findall(trace)}, "
                  f"{len(PREGAME_ENTER.findall(trace))} pre-game code 14, cancel box {bool(accepted)}")
            check(PAGE_ACCEPT.findall(trace)[:1] == ["0"], f"{name}: the page did not accept card 0")
            check(len(PREGAME_ENTER.findall(trace)) == 1, f"{name}: the pre-game screen did not send 14 once")
            check(accepted, f"{name}: the game screen showed no cancel box")
        else:
            back = wait_for(lambda: SCREEN_STATE.findall(screen.trace())[-1:] == [SELECT_STATE], 30)
            trace = screen.trace()
            print(f"{name}: screen states {SCREEN_STATE.findall(trace)}")
            check(back, f"{name}: the selection did not come back")
            check(not PAGE_ACCEPT.search(trace) and not ENTER_CANCEL.search(trace), f"{name}: Escape accepted the page")


def main():
    exe, wine_run, tool, what = sys.argv[1:5]
    stand_in = sys.argv[5] if len(sys.argv) > 5 else None
    shots = os.environ.get("OV_CTL_SHOTS")
    if shots:
        os.makedirs(shots, exist_ok=True)
    if what == "root":
        root_borderless(exe, wine_run, tool, shots)
        root_framed(exe, wine_run, tool, shots)
    elif what == "pregame":
        pregame(exe, wine_run, tool, shots)
    elif what == "options":
        options(exe, wine_run, tool, shots)
    elif what == "graphics":
        graphics(exe, wine_run, tool, shots)
    elif what == "advanced":
        advanced(exe, wine_run, tool, shots)
    elif what == "sound":
        sound(exe, wine_run, tool, shots)
    elif what == "login" and stand_in:
        login(exe, wine_run, tool, stand_in, shots)
    elif what == "session" and stand_in:
        session(exe, wine_run, tool, shots, stand_in)
        for answer in ("Return", "Escape", "refused"):
            reconnect(exe, wine_run, tool, shots, stand_in, answer)
    elif what == "keys" and stand_in:
        keys(exe, wine_run, tool, shots, stand_in)
    elif what == "pvp" and stand_in:
        for answer in ("Return", "Escape"):
            pvp(exe, wine_run, tool, stand_in, shots, answer)
    else:
        check(False, f"unknown screen {what!r}")
    return summary(f"UI shell {what}")


if __name__ == "__main__":
    sys.exit(main())
