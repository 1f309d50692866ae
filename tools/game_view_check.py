#!/usr/bin/env python3
"""The in-game view on the virtual display, on the loopback servers' world scene
(tools/netproto/world_scene.py): a copy of Ov.exe (tools/ui_screen.py's, with the generator's map
in its archive) enters the generated map either by the full road (tools/ui_shell_check.py's
session: the portal's stand-in, -email, -password and -character, the selection's Play) or by
-devgame (the authentication server's requests, then the travel to the game server on the client
port), with its trace, captures and both servers' logs (kept in OV_CTL_SHOTS when that names a
folder). Each run names the instance kind it enters: an outpost (0) or an explorable instance (1).

"rig": -devgame into the explorable instance, the player at the eastern foot of the generated
map's hill, facing west; once the view has drawn 120 frames, the scene walks it up the hill's slope to the top. Over 300 frames of the
walk (the view's traced cameras whose look-at point moves) the traced eye stays at least 20 units
above the terrain under it (tools/terrain_query.py's model of the generated heights, z growing
downward), and the terrain under the look-at point rose by 100 units or more over those frames.

"outpost": the full road into the outpost (instance kind 0): the scene enters it with the session
account's character (its name in the scene's log), the in-game view comes, and the traced camera
looks at the point above the player's place (its x and y, at z -20 or higher over the level ground).

"camera": -devgame into the outpost, the player on the level ground facing east; once the view
draws steadily the scene walks it 1,500 units east. Three captures during the walk: in each the
figures' pixels (all that differs from the view's clear colour) lie within a tenth of the width of
the centre: those inside the box that the shot's traced camera projects around the player's place
(the followed view's traced place, a figure at most 40 units across and 120 high); and through the
shots' traced cameras the walk's starting point on the ground (its height from
tools/terrain_query.py) has moved across the picture.

"walk": -devgame into the outpost, the character's readiness in two notices; the movement keys pressed in the window (xdotool keydown and
keyup): the forward key (87, bound to forward) held for a second gives a keyboard move of kind 1
at the server, a stop after its release, and the traced eye moves by the distance between the
move's position and the stop's within one unit, the player's view standing where it stopped; the autorun key (82) starts a move of kind 1
with no key held and stops it when pressed again; the turn-around key (88) moves the character 2
units toward the camera.

"menu": the full road into the outpost; a click on the start menu's bar opens its list, whose traced
rectangle shows the list border's middle colour (tools/content/uiart.py) in the capture; a click on
the inventory entry opens the inventory window (kind 17 as child 35, its stand-in's creation); the
quest entry dragged from the list to the lower right becomes a shortcut icon there (child 129);
the inventory window dragged by its title bar saves its window preference (62); after the program
is closed and logged in again on the same servers (the placement going out in the account's
preference blob and coming back), the icon is back at the same distance from the lower right corner.

"chat": -devgame into the outpost, the generator's fonts in the copy's archive; in the window
Return opens the chat input, "hello there" typed
shows glyph pixels inside the traced message edit's rectangle that the empty edit had not, and
Return sends it: the game server logs request 106 with "!hello there" (tab 0's prefix) and agent
0. Return again, Shift+3 in the empty edit (tab 3: its "#" goes to no edit), "hi" and Return log
"#hi".

"keys": -devgame into the outpost with map flag 3 granted: m shows the world map overlay (its
stand-in's creation) and the HUD is covered once it has faded in, m again uncovers it; i opens,
closes and opens the inventory (two creations of its stand-in); Ctrl+Shift+F5 opens the developer
sound window. Escape while the forward key walks sends the stops 46 and 77 (with no window open,
which would take the key).

"mouse": -devgame into the outpost: a left click on the ground in the lower middle of the window
sends a move to a point (68) whose goal lies within a unit of where the ray through the click's
traced projection point from the traced camera meets the terrain (tools/terrain_rays.py's model of
the generated heights), the click's projection point within a pixel of the clicked one; a click
on the NPC (its figure's middle through the traced camera) picks the NPC (the click's trace), and a
double click sends its default action's request, the talk (63) to an NPC of the own team known in
an outpost; a wheel notch toward the view brings the settled camera from 400 units to 306.25
(within 1 %); a right-button drag turns the settled camera's yaw by -0.0013962634 times the traced
rotate speed times the sum of the view's traced track deltas (within 1 %).

"chatlog": -devgame into the outpost with the fonts and the string files; "hello there" typed and sent comes back from
the server with the NPC's answer: the trace names lines 0 and 1 of channel 3, and the traced log's
rectangle has glyph pixels it had not when empty. 22 s after the answer (18.5 s shown, 2.5 s
fading, the chat closed) they are gone; Return (the one-line mode) keeps them hidden; Escape, then
a click on the state button (the open chat) shows them again.

"bubbles": -devgame into the outpost with the fonts and the string files; once the view draws
steadily the scene makes the agents talk (world_scene's speak()). The NPC's line shows a bubble
(the trace's "Bubble11") whose traced rectangle lies over the NPC's head, the traced camera's
picture of the NPC's place under it, and whose capture holds the bubble art's colour
(tools/content/uiart.py); it is gone 1 + 0.075 n + 1 seconds after the line (n its characters:
shown, then faded). The second player's 40-character line on channel 3 gives a bubble over that
player whose traced text has 31 characters. The own character's gain rises over the player as a
floating text ("Float10"): its traced rectangles climb, and it is gone after 2 seconds.

"notices": -devgame into the outpost with the fonts and the string files; a line the server sends
on the error channel shows the red error text in its traced rectangle, still there after 1.4 s and
gone 3.5 s after it came (1.5 s shown, 1.5 s fading, then destroyed). The scene kills the player
(state flags 0x10): the death camera's request is traced and the picture greys; raised again, the
request ends and the colours come back. A cinematic hides the HUD and gives it back (traced).

"title": -devgame into the outpost with the fonts and the string files: the map's title label shows
glyph pixels in its traced title rectangle from 3 s after the view came (5.5 s: faded in) and none
12.5 s after it (faded out); a click on the NPC (its place projected through the last traced camera)
selects it: the trace names it as the target frame's shown agent with the strip enabled, and the
strip's clear button shows its art's normal cell (tools/content/uiart.py) in its traced rectangle.

"compass": -devgame into the explorable instance with the world scene's map markers, unexplored grid
and quest: each of what the compass draws is found where tools/compass_model.py puts it for the
traced placement, centre and orientation (within 2 pixels), as the middle of what changes between
two captures: the quest's turning icon inside the ring, three markers as each is removed (one
team-coloured, one far beyond the ring on it), the NPC's dot where it walked to, and the quest's
arrow on the ring once its marker moved far away.

"flush": -devgame into the outpost twice, once with the scene's server value "MsgQueueFlushMs" 100
(mission message 393) and once without it; the forward key held while the strafe keys change every
few milliseconds queues a keyboard move at nearly every frame. Over the burst the traced flushes that
send ("trace gc flush sent at T ms until U ms", the program's clock) lie at least the budget (100,
or 16 without the value) apart; once the budget has passed since the last flush's end no flush holds
waiting output back ("held"), and at every traced frame of the view whose output then waits, that
frame's flush sends (none comes a frame late); and the game server logs every
move the client sent (its "move sent" trace lines), in the order of the walk.

Usage: game_view_check.py <Ov.exe> <wine-run script> <OvArchiveTool.exe> rig|walk|chat|chatlog|camera|keys|bubbles|notices|title|mouse|compass|flush
       game_view_check.py <Ov.exe> <wine-run script> <OvArchiveTool.exe> outpost|menu <OvPortalStandIn.dll>
"""
import contextlib
import math
import os
import re
import shutil
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from check_util import check, ov_content, ov_map_files, summary  # noqa: E402
from frame_input_check import wait_for  # noqa: E402
import char_view_check  # noqa: E402
import ui_screen  # noqa: E402
import ui_shell_check  # noqa: E402
from netproto import world_scene  # noqa: E402
from netproto.world_scene import EXPLORABLE, OUTPOST, PLAYER, WorldScene  # noqa: E402

# -devgame names the game server's address alone: a loopback address of its own on the client port.
AUTH_HOST, GAME_HOST, CLIENT_PORT = "127.0.0.2", "127.0.0.45", 6112
SERVER_LIMIT = 400


class Run:
    """An in-game run: its Screen (None without a window), the servers, the scene and the map."""

    def __init__(self, screen, auth, game, scene, map_id, folder):
        self.screen, self.auth, self.game, self.scene, self.map_id, self.folder = \
            screen, auth, game, scene, map_id, folder

    def trace_lines(self):
        return self.screen.trace().splitlines() if self.screen else []

    def cameras(self):
        """The view's traced cameras so far, one per drawn frame: (eye, look-at, fov)."""
        return char_view_check.traced_cameras(self.trace_lines())

    def game_entries(self, event, **match):
        return [e for e in self.game.entries if e["event"] == event and all(e.get(k) == v for k, v in match.items())]


def keep_logs(run, name, shots):
    """The servers' logs and the trace into `shots`."""
    if not shots:
        return
    os.makedirs(shots, exist_ok=True)
    for log in ("auth.log", "game.log"):
        path = os.path.join(run.folder, log)
        if os.path.exists(path):
            shutil.copy(path, os.path.join(shots, f"{name}-{log}"))
    if run.screen:
        with open(os.path.join(shots, f"{name}-trace.txt"), "w", encoding="utf-8") as out:
            out.write(run.screen.trace())


@contextlib.contextmanager
def served(run, name, shots, program):
    """The run with the Screen of the context program() makes; its logs kept, the servers
    stopped at the end."""
    try:
        with program() as screen:
            run.screen = screen
            yield run
            keep_logs(run, name, shots)
    finally:
        run.game.stop()
        run.auth.stop()


@contextlib.contextmanager
def devgame(exe, wine_run, tool, name, kind, shots=None, args=(), files=(), **scene):
    """A copy entering the generated map by -devgame, the world scene of instance `kind` with the
    keywords `scene` on its game server, `files` ((id, path) pairs) in its archive besides the
    map's: yields a Run. The servers stop once the block has ended."""
    from auth_server import AuthServer
    from game_server import GameServer
    map_id, pairs = ov_map_files(exe)
    with tempfile.TemporaryDirectory(prefix="ov-gv-") as folder:
        auth = AuthServer(host=AUTH_HOST, port=0, log_path=os.path.join(folder, "auth.log"),
                          limit=SERVER_LIMIT).start()
        game = GameServer(host=GAME_HOST, port=CLIENT_PORT, log_path=os.path.join(folder, "game.log"),
                          limit=SERVER_LIMIT).start()
        print(f"{name}: -devgame into map {map_id}, instance kind {kind}")
        options = ["-authsrv", f"{AUTH_HOST}:{auth.port}", "-devgame", GAME_HOST, *args]
        with served(Run(None, auth, game, WorldScene(game, auth, map_id, kind, **scene), map_id, folder), name, shots,
                    lambda: ui_screen.session(exe, wine_run, tool, options, name, shots=shots, more=pairs + list(files),
                                              environment={"OV_CRASH_HEADLESS": "1"})) as run:
            yield run


@contextlib.contextmanager
def full_road(exe, wine_run, tool, stand_in, name, kind, shots=None, **scene):
    """A copy logged in by -email, -password and -character on the loopback servers (the session
    account of tools/ui_shell_check.py, its character in the generator's first directly reachable
    map), Play pressed at the selection, the world scene of instance `kind` on its game server:
    yields a Run."""
    from auth_server import AuthServer
    from game_server import GameServer
    map_id, _ = ov_map_files(exe)
    with tempfile.TemporaryDirectory(prefix="ov-gv-") as folder:
        accounts = ui_shell_check.session_accounts(folder, ui_shell_check.session_map(exe))
        auth = AuthServer(host=ui_shell_check.AUTH_HOST, port=ui_shell_check.CLIENT_PORT,
                          log_path=os.path.join(folder, "auth.log"), limit=SERVER_LIMIT, data_path=accounts).start()
        game = GameServer(host=ui_shell_check.GAME_HOST, port=ui_shell_check.CLIENT_PORT,
                          log_path=os.path.join(folder, "game.log"), limit=SERVER_LIMIT).start()
        print(f"{name}: the full road into map {map_id}, instance kind {kind}")
        with served(Run(None, auth, game, WorldScene(game, auth, map_id, kind, **scene), map_id, folder), name, shots,
                    lambda: ui_shell_check.playing(exe, wine_run, tool, stand_in, None, name)) as run:
            yield run


def in_game(run, limit=120):
    """Whether the in-game view came (its trace line) within `limit` seconds."""
    return run.screen is not None and wait_for(lambda: "0 trace ui game view screen 8" in run.screen.trace() or
                                               bool(run.cameras()), limit)


# ---- rig -----------------------------------------------------------------------------------------

# The hill of the generator's map (tools/terrain_query.py's heights): its top near column 87 of
# row 36, its eastern slope falling to column 106 (z grows downward: the walk west climbs).
ROW, FOOT_COLUMN, TOP_COLUMN = 36, 106, 87
RIG_SPEED = 600.0  # units a second: most of the slope within the frames judged at any frame rate
RIG_FRAMES = 300
STEADY = 120  # frames the view draws before the walk
CLEARANCE = 20.0
MOVED = 1.0  # units the look-at point moves in a frame of the walk, at least over the frames
CLIMB = 100.0  # units the terrain under the look-at point rises over the frames judged, at least


def hill_walk():
    """(start, goal) of the walk up the hill, map units."""
    import terrain_query
    _, y1, _ = terrain_query.generated_heights()
    y = y1 - terrain_query.CELL * ROW
    return (terrain_query.CELL * FOOT_COLUMN, y), (terrain_query.CELL * TOP_COLUMN, y)


def terrain_under(points):
    """The terrain's z under each (x, y) of the generated map."""
    import terrain_query
    x0, y1, z = terrain_query.generated_heights()
    h, w = z.shape
    grid = terrain_query.Grid(w - 1, h - 1, (x0, y1 - terrain_query.CELL * (h - 1), x0 + terrain_query.CELL * (w - 1), y1), z)
    points = np.array(points, dtype=np.float64)
    return terrain_query.surface_z(grid, points[:, 0], points[:, 1])


def walking_frames(cameras):
    """The cameras from the last one before the look-at point moved (at the walk's start: a frame
    that waits for files may take the player far along at once)."""
    looks = [np.array(c[1]) for c in cameras]
    for i in range(1, len(looks)):
        if np.linalg.norm(looks[i][:2] - looks[i - 1][:2]) > MOVED:
            return cameras[i - 1:]
    return []


def rig(exe, wine_run, tool, shots):
    start, goal = hill_walk()
    with devgame(exe, wine_run, tool, "rig", EXPLORABLE, shots, place=start, facing=(-1.0, 0.0),
                 speed=RIG_SPEED) as run:
        if not check(in_game(run) and wait_for(lambda: len(run.cameras()) >= STEADY, 90),
                     "rig: the in-game view did not come"):
            return
        # The walk once the view draws steadily (its first frames wait for the map's and models' files).
        run.scene.walk(PLAYER, goal)
        walked = wait_for(lambda: len(walking_frames(run.cameras())) >= RIG_FRAMES, 120)
        frames = walking_frames(run.cameras())
        entered = run.game_entries("world_entered")
        print(f"rig: {len(run.cameras())} cameras traced, {len(frames)} of them walking; entries {entered}")
        check(entered and entered[0]["kind"] == EXPLORABLE, "rig: the scene did not enter the explorable instance")
        if not check(walked, f"rig: {len(frames)} frames of the walk traced, not {RIG_FRAMES}"):
            return
    frames = frames[:RIG_FRAMES]
    eyes = np.array([c[0] for c in frames])
    looks = np.array([c[1] for c in frames])
    ground = terrain_under(eyes[:, :2])
    clearance = ground - eyes[:, 2]
    worst = int(np.argmin(clearance))
    print(f"rig: over {len(frames)} frames the eye {clearance.min():.1f} to {clearance.max():.1f} units above the "
          f"terrain; least at frame {worst}, eye {tuple(eyes[worst].round(1))}, terrain z {ground[worst]:.1f}")
    check(clearance.min() >= CLEARANCE, f"rig: the eye came within {clearance.min():.1f} units of the terrain")
    under = terrain_under(looks[:, :2])
    climbed = under[0] - under.min()
    print(f"rig: the look-at point went from {tuple(looks[0].round(1))} to {tuple(looks[-1].round(1))}, "
          f"the terrain under it rising {climbed:.1f}")
    check(climbed >= CLIMB, f"rig: the terrain under the walk rose {climbed:.1f} units, not {CLIMB}")


# ---- outpost -------------------------------------------------------------------------------------

LOOK_SLACK = 0.5  # units: the settled look-at point over the player's place


def outpost(exe, wine_run, tool, shots, stand_in):
    with full_road(exe, wine_run, tool, stand_in, "outpost", OUTPOST, shots) as run:
        if not check(in_game(run, 180), "outpost: the in-game view did not come"):
            return
        settled = wait_for(lambda: len(run.cameras()) >= 60, 60)
        cameras = run.cameras()
        entered = run.game_entries("world_entered")
    print(f"outpost: entries {entered}; {len(cameras)} cameras traced")
    check(entered and entered[0]["kind"] == OUTPOST and entered[0]["player"] == ui_shell_check.SESSION_CHARACTER,
          f"outpost: the scene did not enter the outpost with {ui_shell_check.SESSION_CHARACTER}")
    if not check(settled, "outpost: fewer than 60 frames traced"):
        return
    eye, look, fov = cameras[-1]
    x, y = world_scene.LEVEL_PLACE
    print(f"outpost: the last camera: eye {eye}, look-at {look}, field of view {fov}")
    check(abs(look[0] - x) <= LOOK_SLACK and abs(look[1] - y) <= LOOK_SLACK and look[2] <= -20.0,
          f"outpost: the camera does not look at the point above the player's place {(x, y)}")


# ---- camera --------------------------------------------------------------------------------------

CAMERA_WALK = 1500.0
CAMERA_SPEED = 250.0  # units a second: the walk within the shots
SHOT_GAP = 60         # walking frames between the shots
CENTRE_SHARE = 0.10   # of the width: the figures' distance from the centre, at most
FIGURE_LEVEL = 8      # any channel above it differs from the clear colour (black)
FIGURE_RADIUS, FIGURE_HEIGHT = 40.0, 120.0
FIGURE_PIXELS = 50
GROUND_MOVED = 20.0   # pixels the starting point moves between the first and the last shot, at least


def camera_basis(camera):
    """The traced camera's eye, its forward, right and up unit vectors and the tangent of half its
    field of view."""
    eye, look, fov = (np.array(camera[0]), np.array(camera[1]), camera[2])
    f = (look - eye) / np.linalg.norm(look - eye)
    s = np.cross((0.0, 0.0, -1.0), f)
    s /= np.linalg.norm(s)
    return eye, f, s, np.cross(f, s), math.tan(fov / 2)


def ground_pixel(point, camera, width, height):
    """Where the traced camera shows the world point (x, y, z)."""
    eye, f, s, u, t = camera_basis(camera)
    rel = np.array(point) - eye
    depth = rel @ f
    return (rel @ s / (depth * t * width / height) + 1) / 2 * width, (1 - rel @ u / (depth * t)) / 2 * height


def camera(exe, wine_run, tool, shots):
    start = world_scene.LEVEL_PLACE
    goal = (start[0] + CAMERA_WALK, start[1])
    taken = []
    if shots:
        os.makedirs(shots, exist_ok=True)
    with devgame(exe, wine_run, tool, "camera", OUTPOST, shots, place=start, facing=(1.0, 0.0),
                 speed=CAMERA_SPEED) as run:
        if not check(in_game(run) and wait_for(lambda: len(run.cameras()) >= STEADY, 90),
                     "camera: the in-game view did not come"):
            return
        run.scene.walk(PLAYER, goal)
        for i in range(3):
            if not check(wait_for(lambda: len(walking_frames(run.cameras())) >= SHOT_GAP * (i + 1), 60),
                         f"camera: shot {i}: the walk did not go on"):
                return
            cameras = run.cameras()
            places = [m.groups() for m in map(char_view_check.CAMERA_LINE.search, run.trace_lines()) if m]
            taken.append((run.screen.capture(lambda shot: True, f"walk{i}"), cameras[-1],
                          tuple(float(v) for v in places[-1])))
    ground = (start[0], start[1], float(terrain_under([start])[0]))
    pixels = []
    for i, (shot, cam, place) in enumerate(taken):
        height, width = shot.shape[:2]
        corners = [(place[0] + dx, place[1] + dy, place[2] - dz) for dx in (-FIGURE_RADIUS, FIGURE_RADIUS)
                   for dy in (-FIGURE_RADIUS, FIGURE_RADIUS) for dz in (0.0, FIGURE_HEIGHT)]
        px, py = zip(*(ground_pixel(c, cam, width, height) for c in corners))
        x0, x1 = max(0, int(min(px))), min(width, int(max(px)) + 1)
        y0, y1 = max(0, int(min(py))), min(height, int(max(py)) + 1)
        ys, xs = np.nonzero((shot[y0:y1, x0:x1].astype(int) > FIGURE_LEVEL).any(axis=2))
        centre = x0 + float(xs.mean()) if len(xs) else math.nan
        print(f"camera: shot {i}: the player at {place}, its box ({x0}, {y0}, {x1}, {y1}) with {len(xs)} figure "
              f"pixels about x {centre:.1f} of {width}; camera {cam}")
        check(len(xs) >= FIGURE_PIXELS and abs(centre - width / 2) <= CENTRE_SHARE * width,
              f"camera: shot {i}: the player's figure not within a tenth of the width of the centre")
        pixels.append(ground_pixel(ground, cam, width, height))
    moved = math.hypot(pixels[-1][0] - pixels[0][0], pixels[-1][1] - pixels[0][1])
    print(f"camera: the walk's starting point on the ground from {pixels[0]} to {pixels[-1]}")
    check(moved >= GROUND_MOVED, f"camera: the ground moved {moved:.1f} pixels, not {GROUND_MOVED}")


# ---- walk ----------------------------------------------------------------------------------------

HOLD = 1.0  # seconds the forward key stays down
SETTLE = 3.0  # seconds for the camera to come to rest on the standing character
EYE_SLACK = 1.0


def key_window(run, action, key):
    from ov_window_check import xdotool
    window = run.screen.current()
    xdotool("windowfocus", "--sync", window)
    xdotool(action, "--window", window, key)


def press(run, key):
    key_window(run, "keydown", key)
    time.sleep(0.2)
    key_window(run, "keyup", key)


def counted(run, event):
    return len(run.game_entries(event))


def settled_look(run):
    """The last traced look-at point after SETTLE seconds, the camera come to rest (the eye also
    creeps toward it while the player leaves the camera alone)."""
    time.sleep(SETTLE)
    cameras = run.cameras()
    return np.array(cameras[-1][1]) if cameras else None


def followed_place(run):
    """The last place of the player's view the camera followed (its trace), (x, y)."""
    import re
    found = [m for m in map(re.compile(r"Game view camera on \(([-\d.]+), ([-\d.]+), ").search,
                            run.trace_lines()) if m]
    return np.array([float(found[-1].group(1)), float(found[-1].group(2))]) if found else None


PRESS_FRAMES = 2
KEY_DOWN = re.compile(r"^0 GmWalk: key action \d+ down$", re.M)
MOVE_SENT = re.compile(r"^0 GmWalk: move sent$", re.M)
FRAME = re.compile(r"^0 trace evt 41 ", re.M)


def frames_to_move(trace):
    """The frames the trace begins between the first walk key's action and the first move sent
    after it; None without both."""
    down = KEY_DOWN.search(trace)
    sent = MOVE_SENT.search(trace, down.end()) if down else None
    return len(FRAME.findall(trace, down.end(), sent.start())) if sent else None


def walk(exe, wine_run, tool, shots):
    # The readiness bits in two notices: the character is set before the view exists.
    with devgame(exe, wine_run, tool, "walk", OUTPOST, shots, ready_split=True) as run:
        if not check(in_game(run), "walk: the in-game view did not come"):
            return
        before = settled_look(run)
        moves, stops = counted(run, "own_move"), counted(run, "own_stop")
        traced = len(run.screen.trace())
        key_window(run, "keydown", "w")
        moved = wait_for(lambda: counted(run, "own_move") > moves, 10)
        frames = frames_to_move(run.screen.trace()[traced:])
        print(f"walk: the move went {frames} frame(s) after the key's action")
        check(frames is not None and frames <= PRESS_FRAMES,
              f"walk: the move went {frames} frames after the key's action, not within {PRESS_FRAMES}")
        time.sleep(HOLD)
        key_window(run, "keyup", "w")
        stopped = wait_for(lambda: counted(run, "own_stop") > stops, 10)
        first = run.game_entries("own_move")[moves:moves + 1]
        if not check(moved and first and first[0]["kind"] == 1, f"walk: no keyboard move of kind 1 ({first})") or \
                not check(stopped, "walk: no stop after the forward key's release"):
            return
        stop = run.game_entries("own_stop")[stops]
        walked = float(np.linalg.norm(np.array(stop["position"]) - np.array(first[0]["position"])))
        after = settled_look(run)
        look_moved = float(np.linalg.norm((after - before)[:2])) if before is not None and after is not None else -1.0
        print(f"walk: moved {walked:.1f} units from {first[0]['position']} to {stop['position']}; "
              f"the look-at {look_moved:.1f}")
        check(walked > 10.0, f"walk: the character walked {walked:.1f} units in {HOLD} s")
        check(abs(look_moved - walked) <= EYE_SLACK,
              f"walk: the camera's look-at moved {look_moved:.1f} units, not {walked:.1f}")
        place = followed_place(run)
        off = float(np.linalg.norm(place - np.array(stop["position"]))) if place is not None else -1.0
        check(0.0 <= off <= EYE_SLACK,
              f"walk: the player's view stands {off:.1f} units from where the server stopped it")
        # Autorun: a move with no key held, stopped by the key again.
        moves, stops = counted(run, "own_move"), counted(run, "own_stop")
        press(run, "r")
        check(wait_for(lambda: counted(run, "own_move") > moves, 10) and
              run.game_entries("own_move")[moves]["kind"] == 1, "walk: the autorun key sent no move of kind 1")
        time.sleep(HOLD)
        press(run, "r")
        check(wait_for(lambda: counted(run, "own_stop") > stops, 10), "walk: the autorun key again sent no stop")
        # The turn-around: 2 units toward the camera.
        time.sleep(SETTLE)
        moves = counted(run, "own_move")
        # The camera the key turns from: the follow camera swings behind the turned character after.
        eye, look, _ = run.cameras()[-1]
        press(run, "x")
        if not check(wait_for(lambda: counted(run, "own_move") > moves, 10), "walk: the turn-around sent no move"):
            return
        turn = run.game_entries("own_move")[moves]
        step = np.array(turn["goal"]) - np.array(turn["position"])
        view = np.array(look[:2]) - np.array(eye[:2])
        print(f"walk: the turn-around moves {tuple(step.round(2))}, the camera looks along {tuple(view.round(1))}")
        check(abs(float(np.linalg.norm(step)) - 2.0) < 0.01, f"walk: the turn-around moves {np.linalg.norm(step):.2f}")
        check(float(np.dot(step, view)) < 0.0, "walk: the turn-around does not move toward the camera")


# ---- menu ----------------------------------------------------------------------------------------

MENU_BORDER, MENU_BORDER_MIDDLE = 143778, 4
INVENTORY_ENTRY, QUEST_ENTRY = 7, 15
INVENTORY_SLOT = 62


def named(run, name, limit=30):
    """The traced place of the view's frame of that name once it is there, else None."""
    found = wait_for(lambda: name in run.screen.places("GmView"), limit)
    return run.screen.places("GmView")[name] if found else None


def pixel(run, x, y, place):
    """A point of a traced place's space (UI units, y up) in window pixels."""
    run.screen.measure()
    return round(x / place[4] * run.screen.width), round(run.screen.height - y / place[5] * run.screen.height)


def drag(run, start, end, steps=8, button="1"):
    """The button (1 the left) pressed at the start pixel, moved to the end in steps, released there."""
    from ov_window_check import xdotool
    window = run.screen.current()
    xdotool("mousemove", "--window", window, str(start[0]), str(start[1]))
    time.sleep(0.3)
    xdotool("mousedown", button)
    time.sleep(0.3)
    for k in range(1, steps + 1):
        x = start[0] + (end[0] - start[0]) * k // steps
        y = start[1] + (end[1] - start[1]) * k // steps
        xdotool("mousemove", "--window", window, str(x), str(y))
        time.sleep(0.15)
    xdotool("mouseup", button)
    time.sleep(0.5)


def open_list(run):
    bar = named(run, "StartMenuBar", 60)
    if not check(bar, "menu: no start menu bar traced"):
        return None
    before = run.screen.trace().count("StartMenuList is frame")
    run.screen.click(bar)
    if not check(wait_for(lambda: run.screen.trace().count("StartMenuList is frame") > before, 20),
                 "menu: a click on the bar opened no list"):
        return None
    return named(run, "StartMenuList")


def menu(exe, wine_run, tool, shots, stand_in):
    from ctl_screen_check import art
    with full_road(exe, wine_run, tool, stand_in, "menu", OUTPOST, shots) as run:
        if not check(in_game(run, 180), "menu: the in-game view did not come"):
            return
        listed = open_list(run)
        if not listed:
            return
        colour = art(MENU_BORDER, MENU_BORDER_MIDDLE)
        shot = run.screen.capture(lambda s: run.screen.shows(s, listed, colour, share=0.2), "list")
        print(f"menu: the list at {listed[:4]} of {listed[4:6]}")
        check(run.screen.shows(shot, listed, colour, share=0.2),
              f"menu: the list's rectangle does not show the border's colour {colour}")
        entry = named(run, f"StartMenuEntry{INVENTORY_ENTRY}")
        if not check(entry, "menu: no inventory entry traced"):
            return
        run.screen.click(entry)
        check(wait_for(lambda: "InvWindowProc created (parameter 0)" in run.screen.trace(), 20) and
              named(run, "Inventory") and "GmView: window kind 17 is child 35" in run.screen.trace(),
              "menu: the inventory entry opened no inventory window of kind 17 as child 35")
        # The quest entry dragged out of the list to the lower right.
        if not open_list(run):
            return
        quest = named(run, f"StartMenuEntry{QUEST_ENTRY}")
        if not check(quest, "menu: no quest entry traced"):
            return
        start = pixel(run, quest[0] + quest[2] / 2, quest[1] + quest[3] / 2, quest)
        end = (run.screen.width - 40, run.screen.height - 60)
        drag(run, start, end)
        icon = named(run, "StartMenuIcon", 20)
        print(f"menu: the entry dragged from {start} to {end}; the icon at {icon}")
        if check(icon and f"GmView: the icon of entry {QUEST_ENTRY} is child {114 + QUEST_ENTRY}" in run.screen.trace(),
                 "menu: the dropped entry made no shortcut icon of its child"):
            check(icon[0] > icon[4] * 0.75 and icon[1] < icon[5] * 0.25,
                  f"menu: the shortcut icon is not at the lower right: {icon}")
        # The inventory window moved by its title bar saves its place.
        window = named(run, "Inventory")
        if check(window, "menu: no inventory window traced"):
            grip = pixel(run, window[0] + window[2] / 2, window[1] + window[3] - 6, window)
            drag(run, grip, (grip[0] - 80, grip[1] + 40))
            check(wait_for(lambda: re.search(rf"^0 GmView: frame \d+ saved to window preference {INVENTORY_SLOT}$",
                                             run.screen.trace(), re.M), 20),
                  "menu: the inventory window moved by its title bar saved no placement")
        if icon:
            again(run, exe, wine_run, tool, stand_in, icon)


def corner_distance(place):
    """A traced place's distances from the screen's right and lower edges."""
    x, y, w, _, sw, _ = place
    return sw - (x + w), y


def again(run, exe, wine_run, tool, stand_in, icon):
    """The program closed (its account preferences go to the authentication server) and started
    again on the same servers: the shortcut icon comes back at the same distance from the corner."""
    run.screen.key("alt+F4")
    check(run.screen.wait_exit(60) == 0, "menu: the first run did not end")
    with ui_shell_check.playing(exe, wine_run, tool, stand_in, None, "menu-again") as screen:
        run.screen = screen
        if not check(in_game(run, 180), "menu: the second login's in-game view did not come"):
            return
        back = named(run, "StartMenuIcon", 30)
        print(f"menu: after a new login the icon at {back}")
        if check(back, "menu: the shortcut icon did not come back after a new login"):
            check(all(abs(a - b) <= 1.0 for a, b in zip(corner_distance(back), corner_distance(icon))),
                  f"menu: the icon came back {corner_distance(back)} from the corner, not {corner_distance(icon)}")


# ---- chat ----------------------------------------------------------------------------------------

GLYPH_LEVEL = 200  # every channel at least: the typed text is white on the edit's darker box
GLYPH_PIXELS = 20  # more light pixels in the edit than before the typing, at least


def light_pixels(run, shot, place):
    pixels = run.screen.area(shot, place)
    return int((pixels >= GLYPH_LEVEL).all(axis=1).sum())


def type_window(run, text):
    from ov_window_check import xdotool
    window = run.screen.current()
    xdotool("windowfocus", "--sync", window)
    xdotool("type", "--window", window, "--delay", "80", text)
    time.sleep(0.3)


def chat_line(run, text):
    """The game server's log of request 106 with the text, once it came."""
    wait_for(lambda: run.game_entries("chat", text=text), 15)
    found = run.game_entries("chat", text=text)
    return found[0] if found else None


def font_files(exe):
    """The generator's font range files as (id, path) pairs: the copy fetches none (it does not
    download), and the in-game texts' fonts are not among the start-up files."""
    folder = os.path.join(ov_content(exe), "fonts")
    return [(int(n[:-4]), os.path.join(folder, n)) for n in sorted(os.listdir(folder)) if n.endswith(".bin")]


def chat(exe, wine_run, tool, shots):
    with devgame(exe, wine_run, tool, "chat", OUTPOST, shots, files=font_files(exe)) as run:
        if not check(in_game(run) and wait_for(lambda: len(run.cameras()) >= 30, 60),
                     "chat: the in-game view did not come"):
            return
        run.screen.key("Return")
        places = ui_screen.settled(run.screen, "GmChat", ["EditMessage"])
        if not check(places, "chat: the message edit was never placed"):
            return
        edit = places["EditMessage"]
        time.sleep(SETTLE)  # the opened input drawn
        empty = light_pixels(run, run.screen.capture(lambda shot: True, "empty"), edit)
        type_window(run, "hello there")
        shot = run.screen.capture(lambda shot: light_pixels(run, shot, edit) >= empty + GLYPH_PIXELS, "typed")
        typed = light_pixels(run, shot, edit)
        print(f"chat: the message edit at {edit}: {empty} light pixels empty, {typed} typed")
        check(typed >= empty + GLYPH_PIXELS, "chat: no glyphs of the typed text inside the message edit")
        run.screen.key("Return")
        line = chat_line(run, "!hello there")
        print(f"chat: the server's chat lines {run.game_entries('chat')}")
        check(line and line["agent"] == 0, "chat: the server did not get \"!hello there\" with agent 0")
        run.screen.key("Return")
        run.screen.key("shift+3")
        type_window(run, "hi")
        run.screen.key("Return")
        check(chat_line(run, "#hi"), f"chat: the server did not get \"#hi\" ({run.game_entries('chat')})")


# ---- keys ----------------------------------------------------------------------------------------

MAP_FLAG_3 = [371, [4]]  # the server's map flags: the developer keys granted
FADE = 0.3


def keys(exe, wine_run, tool, shots):
    with devgame(exe, wine_run, tool, "keys", OUTPOST, shots, extra=[MAP_FLAG_3]) as run:
        if not check(in_game(run) and wait_for(lambda: len(run.cameras()) >= 30, 60),
                     "keys: the in-game view did not come"):
            return
        trace = run.screen.trace
        # The world map overlay: its stand-in made and shown, the HUD covered once faded in, back after m again.
        run.screen.key("m")
        check(wait_for(lambda: "GmMapWorldProc created" in trace() and
                       "GmView: the world map covers the HUD" in trace(), 20),
              "keys: m did not show the world map overlay over the HUD")
        run.screen.key("m")
        check(wait_for(lambda: "GmView: the world map uncovers the HUD" in trace(), 20),
              "keys: m again did not bring the HUD back")
        time.sleep(2 * FADE)
        # The inventory opened, closed (a third press makes it anew).
        for _ in range(3):
            run.screen.key("i")
            time.sleep(0.5)
        check(wait_for(lambda: trace().count("InvWindowProc created (parameter 0)") == 2, 20),
              f"keys: i did not open, close and open the inventory ({trace().count('InvWindowProc created')} made)")
        # Escape during a walk: the stop's two requests (the inventory closed first: an open window
        # takes Escape).
        run.screen.key("i")
        time.sleep(0.5)
        moves = counted(run, "own_move")
        key_window(run, "keydown", "w")
        walking = wait_for(lambda: counted(run, "own_move") > moves, 10)
        stops = (len(run.game_entries("message", code=46)), len(run.game_entries("message", code=77)))
        run.screen.key("Escape")
        stopped = wait_for(lambda: len(run.game_entries("message", code=46)) > stops[0] and
                           len(run.game_entries("message", code=77)) > stops[1], 10)
        key_window(run, "keyup", "w")
        check(walking and stopped, f"keys: Escape during a walk did not send 46 and 77 (walking {walking})")
        # A developer key: the sound window.
        run.screen.key("ctrl+shift+F5")
        check(wait_for(lambda: "GmView: developer window 16 is frame" in trace(), 20),
              "keys: Ctrl+Shift+F5 opened no developer sound window")


# ---- mouse ---------------------------------------------------------------------------------------

CLICK_LINE = re.compile(r"Game view click \(([-\d.]+), ([-\d.]+)\): agent (\d+)")
TRACK_LINE = re.compile(r"Game view track \(([-\d.]+), ([-\d.]+)\) buttons (\d+)")
SPEED_LINE = re.compile(r"GmCamSetRotateSpeed\(([-\d.e]+)\)")
ROTATE_STEP = -0.0013962634  # radians of yaw per unit of tracked movement at rotate speed 1
DRAG = 240  # pixels to the right, in steps
TURN_SLACK = 0.01
GROUND_CLICK = (0.5, 0.85)  # of the window's width and height: the ground before the player
GOAL_SLACK = 1.0
FIGURE_MIDDLE = 50.0  # units above the ground: the NPC's figure
TALK = 63
DISTANCE, ZOOMED = 400.0, 306.25


def clicks(run):
    """The view's traced clicks: (x, y, agent), x and y projection coordinates."""
    return [(float(m[1]), float(m[2]), int(m[3])) for m in map(CLICK_LINE.search, run.trace_lines()) if m]


def view_ray(camera, x, y, aspect):
    """The traced camera's ray through projection coordinates (x, y): (origin, unit direction)."""
    eye, f, s, u, t = camera_basis(camera)
    d = f + s * x * t * aspect + u * y * t
    return eye, d / np.linalg.norm(d)


def ground_hit(origin, direction):
    """Where the ray first meets the generated terrain (tools/terrain_rays.py's exact test), or None."""
    import terrain_query
    import terrain_rays
    x0, y1, z = terrain_query.generated_heights()
    h, w = z.shape
    grid = terrain_query.Grid(w - 1, h - 1, (x0, y1 - terrain_query.CELL * (h - 1),
                                             x0 + terrain_query.CELL * (w - 1), y1), z.astype(np.float64))
    end = origin + terrain_rays.RAY_LIMIT * direction
    t = terrain_rays.segment_hit(grid, origin, end, True, 0)
    return origin + t * (end - origin) if math.isfinite(t) else None


def mouse_click(run, px, py, repeat=1):
    from ov_window_check import xdotool
    window = run.screen.current()
    xdotool("mousemove", "--window", window, str(px), str(py))
    time.sleep(0.3)
    xdotool("click", "--repeat", str(repeat), "--delay", "80", "1")


def settled_yaw(run):
    time.sleep(SETTLE)
    eye, look, _ = run.cameras()[-1]
    return math.atan2(look[1] - eye[1], look[0] - eye[0])


def settled_distance(run):
    time.sleep(SETTLE)
    eye, look, _ = run.cameras()[-1]
    return float(np.linalg.norm(np.array(eye) - np.array(look)))


def mouse(exe, wine_run, tool, shots):
    with devgame(exe, wine_run, tool, "mouse", OUTPOST, shots) as run:
        if not check(in_game(run) and wait_for(lambda: len(run.cameras()) >= 30, 60),
                     "mouse: the in-game view did not come"):
            return
        time.sleep(SETTLE)
        run.screen.measure()
        width, height = run.screen.width, run.screen.height
        # The ground: the move's goal where the traced ray meets the terrain.
        before, moves = len(clicks(run)), counted(run, "own_move_to")
        px, py = round(GROUND_CLICK[0] * width), round(GROUND_CLICK[1] * height)
        cam = run.cameras()[-1]
        mouse_click(run, px, py)
        if not check(wait_for(lambda: len(clicks(run)) > before and counted(run, "own_move_to") > moves, 15),
                     f"mouse: the ground click sent no move ({clicks(run)[before:]})"):
            return
        x, y, agent = clicks(run)[before]
        goal = np.array(run.game_entries("own_move_to")[moves]["goal"][:2])
        origin, direction = view_ray(cam, x, y, width / height)
        hit = ground_hit(origin, direction)
        print(f"mouse: the ground click at pixel ({px}, {py}) is ({x}, {y}), agent {agent}; the goal {tuple(goal)}, "
              f"the ray meets the terrain at {None if hit is None else tuple(hit.round(2))}")
        check(abs((x + 1) / 2 * width - px) <= 1 and abs((1 - y) / 2 * height - py) <= 1,
              "mouse: the click's projection point is not the clicked pixel")
        check(agent == 0 and hit is not None and float(np.linalg.norm(goal - hit[:2])) <= GOAL_SLACK,
              "mouse: the move's goal is not where the click's ray meets the terrain")
        time.sleep(2 * SETTLE)
        # The NPC: picked by a click on its figure, talked to by a double click.
        nx, ny = world_scene.LEVEL_PLACE[0] + world_scene.NPC_OFFSET[0], \
            world_scene.LEVEL_PLACE[1] + world_scene.NPC_OFFSET[1]
        nz = float(terrain_under([(nx, ny)])[0]) - FIGURE_MIDDLE
        cam = run.cameras()[-1]
        qx, qy = ground_pixel((nx, ny, nz), cam, width, height)
        before, talks = len(clicks(run)), len(run.game_entries("message", code=TALK))
        mouse_click(run, round(qx), round(qy))
        picked = wait_for(lambda: len(clicks(run)) > before, 15)
        print(f"mouse: the NPC at ({nx}, {ny}, {nz}) shows at pixel ({qx:.1f}, {qy:.1f}); clicks {clicks(run)[before:]}")
        check(picked and clicks(run)[before][2] == world_scene.NPC, "mouse: the click on the NPC did not pick it")
        time.sleep(1.0)
        mouse_click(run, round(qx), round(qy), repeat=2)
        check(wait_for(lambda: len(run.game_entries("message", code=TALK)) > talks, 15),
              "mouse: the double click on the NPC sent no talk request (63)")
        # The wheel: one notch toward the view.
        distance = settled_distance(run)
        from ov_window_check import xdotool
        xdotool("click", "4")
        zoomed = settled_distance(run)
        print(f"mouse: the camera's distance {distance:.2f}, after a wheel notch {zoomed:.2f}")
        check(abs(distance - DISTANCE) <= 0.01 * DISTANCE and abs(zoomed - ZOOMED) <= 0.01 * ZOOMED,
              f"mouse: a wheel notch took the distance from {distance:.2f} to {zoomed:.2f}, not {DISTANCE} to {ZOOMED}")
        # A right-button drag turns the camera by the tracked deltas.
        yaw = settled_yaw(run)
        tracked = len(TRACK_LINE.findall(run.screen.trace()))
        drag(run, (width // 2, height // 2), (width // 2 + DRAG, height // 2), button="3")
        turned = settled_yaw(run) - yaw
        turned = (turned + math.pi) % (2 * math.pi) - math.pi
        deltas = sum(float(m[0]) for m in TRACK_LINE.findall(run.screen.trace())[tracked:])
        speeds = SPEED_LINE.findall(run.screen.trace())
        speed = float(speeds[-1]) if speeds else 1.0
        want = ROTATE_STEP * speed * deltas
        print(f"mouse: the drag's tracked deltas add up to {deltas:.1f} at rotate speed {speed}: the yaw turned "
              f"{turned:.5f}, {want:.5f} wanted")
        check(deltas != 0 and abs(turned - want) <= TURN_SLACK * abs(want),
              f"mouse: the right-button drag turned the yaw by {turned:.5f}, not {want:.5f}")


LOG_SHOWN, LOG_FADE = 18.5, 2.5  # seconds a line is shown, then fades, while the chat is closed
GONE_SLACK = 5  # light pixels the faded log may still have over its empty state


def chatlog(exe, wine_run, tool, shots):
    from ctl_screen_check import string_files
    # The log's lines are decoded texts: the string files go into the archive with the fonts.
    with devgame(exe, wine_run, tool, "chatlog", OUTPOST, shots, files=font_files(exe) + string_files(exe)) as run:
        if not check(in_game(run) and wait_for(lambda: len(run.cameras()) >= 30, 60),
                     "chatlog: the in-game view did not come"):
            return
        run.screen.key("Return")
        places = ui_screen.settled(run.screen, "GmChat", ["EditMessage", "Log", "BtnStateSwitch"])
        if not check(places, "chatlog: the chat's log and edit were never placed"):
            return
        log, button = places["Log"], places["BtnStateSwitch"]
        time.sleep(SETTLE)
        empty = light_pixels(run, run.screen.capture(lambda shot: True, "empty"), log)
        type_window(run, "hello there")
        run.screen.key("Return")
        if not check(chat_line(run, "!hello there"), "chatlog: the server did not get \"!hello there\""):
            return
        replied = time.monotonic()
        check(wait_for(lambda: len(run.game_entries("chat_reply")) >= 2, 15),
              f"chatlog: the server did not answer ({run.game_entries('chat_reply')})")
        lines = re.findall(r"^0 GmChat: line (\d+) channel (\d+)", run.screen.trace(), re.M)
        print(f"chatlog: the log at {log}, its lines {lines}")
        check(("0", "3") in lines and ("1", "3") in lines, f"chatlog: the trace has no lines 0 and 1 of channel 3 ({lines})")
        shot = run.screen.capture(lambda shot: light_pixels(run, shot, log) >= empty + 2 * GLYPH_PIXELS, "replied")
        shown = light_pixels(run, shot, log)
        print(f"chatlog: {empty} light pixels in the empty log, {shown} with the echo and the answer")
        check(shown >= empty + 2 * GLYPH_PIXELS, "chatlog: no glyphs of the server's lines inside the log")
        time.sleep(max(0.0, replied + LOG_SHOWN + LOG_FADE + 1.0 - time.monotonic()))
        gone = light_pixels(run, run.screen.capture(lambda shot: True, "faded"), log)
        print(f"chatlog: {gone} light pixels after the lines' time and fade, chat closed")
        check(gone <= empty + GONE_SLACK, "chatlog: the lines still show after their time and fade")
        run.screen.key("Return")
        time.sleep(SETTLE)
        one_line = light_pixels(run, run.screen.capture(lambda shot: True, "one-line"), log)
        print(f"chatlog: {one_line} light pixels in the one-line mode")
        check(one_line <= empty + GONE_SLACK, "chatlog: the one-line mode shows the expired lines")
        run.screen.key("Escape")
        time.sleep(1.0)
        run.screen.click(button)
        shot = run.screen.capture(lambda shot: light_pixels(run, shot, log) >= empty + 2 * GLYPH_PIXELS, "opened")
        opened = light_pixels(run, shot, log)
        print(f"chatlog: {opened} light pixels with the chat opened by its state button")
        check(opened >= empty + 2 * GLYPH_PIXELS, "chatlog: the state button's open chat does not show the lines")


# ---- bubbles -------------------------------------------------------------------------------------

BUBBLE_ART, BUBBLE_CELL = 144538, 0
BUBBLE_SHARE = 0.2     # of the bubble's rectangle in its art's colour, at least
GONE_SHARE = 0.02      # once it has faded, at most
FADE_SLACK = 1.5       # seconds beyond the bubble's time and fade before it counts as staying
FLOAT_LIFE = 2.0       # seconds a floating text of the slower motion rises
RISE = 20.0            # UI units the floating text climbs over its traced rectangles, at least
CUT_LINE = 31          # characters of a player's line once cut


def traced_rects(run, name):
    """Every traced rectangle of the named frame of the view, in order: [x, y, w, h, sw, sh]."""
    trace = run.screen.trace()
    frames = [int(m[1]) for m in re.finditer(rf"^0 GmView: {name} is frame (\d+)", trace, re.M)]
    if not frames:
        return []
    return [[float(v) for v in m.groups()] for m in re.finditer(
        rf"^0 GmView: frame {frames[-1]} at (\S+) (\S+) size (\S+) (\S+) in (\S+) (\S+) scale", trace, re.M)]


def bubble_share(run, shot, place, colour):
    pixels = run.screen.area(shot, place)
    near = (np.abs(pixels.astype(int) - colour) <= 3).all(axis=1).sum()
    return near / max(1, len(pixels))


def bubbles(exe, wine_run, tool, shots):
    from ctl_screen_check import art, string_files
    with devgame(exe, wine_run, tool, "bubbles", OUTPOST, shots, files=font_files(exe) + string_files(exe)) as run:
        if not check(in_game(run) and wait_for(lambda: len(run.cameras()) >= 30, 60),
                     "bubbles: the in-game view did not come"):
            return
        time.sleep(SETTLE)
        run.scene.speak()
        said = time.monotonic()
        npc, own = f"Bubble{world_scene.NPC}", f"Float{world_scene.PLAYER}"
        placed = ui_screen.settled(run.screen, "GmView", [npc], 20)
        if not check(placed, "bubbles: the NPC's line made no bubble"):
            return
        colour = art(BUBBLE_ART, BUBBLE_CELL)
        shot = run.screen.capture(lambda s: bubble_share(run, s, run.screen.places("GmView")[npc], colour)
                                  >= BUBBLE_SHARE, "npc")
        place = run.screen.places("GmView")[npc]
        share = bubble_share(run, shot, place, colour)
        x, y = world_scene.LEVEL_PLACE
        feet = ground_pixel((x + world_scene.NPC_OFFSET[0], y + world_scene.NPC_OFFSET[1], 0.0), run.cameras()[-1],
                            run.screen.width, run.screen.height)
        left, bottom = pixel(run, place[0], place[1], place)
        right, _ = pixel(run, place[0] + place[2], place[1], place)
        print(f"bubbles: the NPC's bubble at {place[:4]} (pixels {left}..{right}, bottom {bottom}), "
              f"{share:.2f} of it in the art's colour {colour}; the NPC's feet at {feet}")
        check(share >= BUBBLE_SHARE, f"bubbles: the NPC's bubble does not show the bubble art's colour {colour}")
        check(left <= feet[0] <= right and bottom < feet[1],
              "bubbles: the NPC's bubble does not stand over the NPC's head")
        # The second player's line, cut.
        cut = wait_for(lambda: re.search(rf"^0 AtMonolog: bubble of agent {world_scene.OTHER} shows {CUT_LINE} units",
                                         run.screen.trace(), re.M), 20)
        check(cut, f"bubbles: the second player's line shows no bubble of {CUT_LINE} characters")
        # The floating text rises, and is gone after its life.
        time.sleep(max(0.0, said + FLOAT_LIFE + 1.0 - time.monotonic()))
        rises = traced_rects(run, own)
        climbed = rises[-1][1] - rises[0][1] if rises else 0.0
        print(f"bubbles: {len(rises)} traced rectangles of the floating text, climbing {climbed:.1f}")
        check(climbed >= RISE, f"bubbles: the floating text did not climb {RISE} units over the player")
        time.sleep(1.0)
        check(len(traced_rects(run, own)) == len(rises), "bubbles: the floating text still moves after its life")
        # The NPC's bubble: shown for its time, faded in a second.
        life = 1 + 0.075 * len(world_scene.NPC_LINE) + 1
        time.sleep(max(0.0, said + life + FADE_SLACK - time.monotonic()))
        gone = bubble_share(run, run.screen.capture(lambda s: True, "faded"), place, colour)
        print(f"bubbles: {gone:.2f} of the bubble's place in its colour {life + FADE_SLACK:.1f} s after the line")
        check(gone <= GONE_SHARE, "bubbles: the NPC's bubble stays after its time and fade")
# ---- notices -------------------------------------------------------------------------------------

ERROR_SHOWN, ERROR_GONE = 1.4, 3.5  # seconds after the line: still shown (1.5 s), gone (and 1.5 s fading)
RED_PIXELS = 12  # pixels of the error text's red in its rectangle, at least, while it shows


def red_pixels(run, shot, place):
    """Pixels near the error text's red (0xFC423B) in the rectangle."""
    pixels = run.screen.area(shot, place).astype(int)
    return int(((pixels[:, 0] >= 160) & (pixels[:, 1] <= 120) & (pixels[:, 2] <= 110)).sum())


DEAD = 0x10  # the state flag of a dead character
CINEMATIC = {"header": 0, "commands": [  # a camera key, then a one-second wait
    {"op": 23, "section": 1, "ms": 0, "a": 300, "b": 90, "c": 30, "d": 0},
    {"op": 1, "section": 1, "ms": 1000, "a": 0},
]}
DEATH_BLEND, LIFE_BLEND = 6.0, 4.0  # seconds for the blends (time constants 4 and 1) to be well on


def colourfulness(shot):
    """The mean spread between the strongest and the weakest channel over the middle of the picture."""
    h, w = shot.shape[:2]
    middle = shot[h // 4:3 * h // 4, w // 4:3 * w // 4].astype(int)
    return float((middle.max(axis=2) - middle.min(axis=2)).mean())


def notices(exe, wine_run, tool, shots):
    from ctl_screen_check import string_files
    with devgame(exe, wine_run, tool, "notices", OUTPOST, shots, files=font_files(exe) + string_files(exe)) as run:
        if not check(in_game(run) and wait_for(lambda: len(run.cameras()) >= 30, 60),
                     "notices: the in-game view did not come"):
            return
        time.sleep(SETTLE)
        # A line on the error channel: the red text in its traced rectangle, still there after
        # 1.4 s, gone 3.5 s after it came.
        run.scene.error_line("Not in this place")
        came = time.monotonic()
        places = ui_screen.settled(run.screen, "GmView", ["TxtError"], limit=10)
        if not check(places, "notices: the error text was never placed"):
            return
        place = places["TxtError"]
        time.sleep(max(0.0, came + ERROR_SHOWN - time.monotonic()))
        # The capture starts at 1.4 s; before 3 s the text is still there, faded or not.
        late = time.monotonic() - came
        kept = red_pixels(run, run.screen.capture(lambda shot: True, "error-kept"), place)
        print(f"notices: the error text at {place}, {kept} red pixels captured from {late:.2f} s after the line")
        check(kept >= RED_PIXELS, "notices: no red glyphs in the error text's rectangle after 1.4 s")
        check(late < ERROR_SHOWN + 0.2, f"notices: the capture started {late:.2f} s after the line, too late to judge")
        time.sleep(max(0.0, came + ERROR_GONE - time.monotonic()))
        gone = red_pixels(run, run.screen.capture(lambda shot: True, "error-gone"), place)
        print(f"notices: {gone} red pixels after its time and fade")
        check(gone < RED_PIXELS // 2, "notices: the error text still shows after its time and fade")
        check("GmView: TxtError frame" in run.screen.trace() and " gone" in run.screen.trace(),
              "notices: the error text was not destroyed after its fade")
        # The player killed: the death camera asked for and the picture greyed and darkened; raised
        # again: both undone.
        alive = colourfulness(run.screen.capture(lambda shot: True, "alive"))
        run.scene.state_flags(DEAD)
        check(wait_for(lambda: "GmCamSetModeRequest(1, 1)" in run.screen.trace(), 15),
              "notices: the player's death asked for no death camera")
        time.sleep(DEATH_BLEND)
        dead = colourfulness(run.screen.capture(lambda shot: True, "dead"))
        run.scene.state_flags(0)
        check(wait_for(lambda: "GmCamSetModeRequest(1, 0)" in run.screen.trace(), 15),
              "notices: the resurrection did not end the death camera")
        time.sleep(LIFE_BLEND)
        again = colourfulness(run.screen.capture(lambda shot: True, "raised"))
        print(f"notices: colourfulness {alive:.1f} alive, {dead:.1f} dead, {again:.1f} raised")
        check(dead < alive * 0.8, "notices: the picture did not grey while the player was dead")
        check(again > dead + (alive - dead) * 0.5, "notices: the picture did not come back after the resurrection")
        # A cinematic of a camera key and a one-second wait hides the HUD and gives it back.
        import cinematic_script
        run.scene.cinematic(cinematic_script.build(CINEMATIC))
        check(wait_for(lambda: "GmView: the cinematic hides the HUD" in run.screen.trace(), 15),
              "notices: the cinematic did not hide the HUD")
        check(wait_for(lambda: "GmView: the cinematic gives the HUD back" in run.screen.trace(), 20),
              "notices: the HUD did not come back after the cinematic")
        trace = run.screen.trace()
        check("GmLabelClearAll()" in trace and "GmCamSetModeRequest(0, 1)" in trace and
              "GmCamSetModeRequest(0, 0)" in trace, "notices: the cinematic's camera and title labels were not traced")


# ---- title ---------------------------------------------------------------------------------------

TITLE_SHOWN, TITLE_GONE = 5.5, 12.5  # seconds after the view came: faded in (3 + 2), faded out (3 + 6 + 2)
TARGET_CLEAR = 293019
TITLED_MAP = 26  # of kind 15 in the generator's tables
NPC_HEIGHT = 50.0  # units above the ground of the click on the NPC
TITLE_STYLE, TITLE_SLACK = 10, 16  # the title's text style; its glyphs' colour, antialiased edges aside


def title_colour(exe):
    """The title style's colour as the generator's tables give it."""
    import json
    with open(os.path.join(ov_content(exe), "data", "tables.json")) as f:
        return np.array(json.load(f)["text_styles"][TITLE_STYLE]["rgb"])


def title(exe, wine_run, tool, shots):
    from ctl_screen_check import art, string_files
    from ov_window_check import xdotool
    # A map whose record shows its title (the scene's own shows none).
    with devgame(exe, wine_run, tool, "title", OUTPOST, shots, files=font_files(exe) + string_files(exe),
                 number=TITLED_MAP) as run:
        if not check(in_game(run), "title: the in-game view did not come"):
            return
        came = time.monotonic()
        places = ui_screen.settled(run.screen, "GmView", ["Title", "TargetClear"])
        if not check(places, "title: the title label's text and the target's clear button were never placed"):
            return
        time.sleep(max(0.0, came + TITLE_SHOWN - time.monotonic()))
        place = run.screen.places("GmView")["Title"]
        colour = title_colour(exe)

        def glyphs(shot):
            pixels = run.screen.area(shot, place).astype(int)
            return int((np.abs(pixels - colour) <= TITLE_SLACK).all(axis=1).sum())
        shown = glyphs(run.screen.capture(lambda shot: True, "title-shown"))
        time.sleep(max(0.0, came + TITLE_GONE - time.monotonic()))
        gone = glyphs(run.screen.capture(lambda shot: True, "title-gone"))
        print(f"title: the title at {place}: {shown} pixels of its style's colour {colour} at {TITLE_SHOWN} s, "
              f"{gone} at {TITLE_GONE} s")
        check(shown >= GLYPH_PIXELS, "title: no title glyphs in the traced title rectangle")
        # The ground's sand may come near the colour here and there.
        check(gone * 4 <= shown, "title: the title still shows after its time and fade")

        # The NPC under the pointer, clicked.
        x, y = run.scene.at(world_scene.NPC_OFFSET)
        z = terrain_under([(x, y)])[0] - NPC_HEIGHT
        run.screen.measure()
        px, py = ground_pixel((x, y, z), run.cameras()[-1], run.screen.width, run.screen.height)
        window = run.screen.current()
        xdotool("mousemove", "--window", window, str(int(px)), str(int(py)))
        time.sleep(0.5)
        xdotool("click", "1")
        wanted = f"trace ui target {world_scene.NPC} shown {world_scene.NPC} enabled 1"
        check(wait_for(lambda: wanted in run.screen.trace(), 15),
              f"title: a click at {(int(px), int(py))} on the NPC did not enable the target strip")
        clear = run.screen.places("GmView")["TargetClear"]
        colour = art(TARGET_CLEAR, 0)
        shot = run.screen.capture(lambda shot: run.screen.shows(shot, clear, colour, 0.5), "target")
        print(f"title: the clear button at {clear}, its art's normal cell {colour}")
        check(run.screen.shows(shot, clear, colour, 0.5), "title: the target's clear button does not show its art")


# ---- compass -------------------------------------------------------------------------------------

COMPASS_SLACK = 2.0  # pixels between a drawn thing's middle and where tools/compass_model.py puts it
CHANGE_LEVEL = 24    # any channel changed by more: the pixel changed between two captures
COMPASS_NEAR = 20    # pixels around a predicted point that belong to what is drawn there
NPC_WALK = (700.0, -300.0)  # the NPC's walk from its place, for its dot


def compass_state(run):
    """The compass's traced placement, centre and orientation, or None before it traced them."""
    places = run.screen.places("Compass")
    centres = re.findall(r"^0 Compass: centre (\S+) (\S+) orientation (\S+) (\S+)", run.screen.trace(), re.M)
    if "Compass" not in places or not centres:
        return None
    x, y, rx, ry = (float(v) for v in centres[-1])
    return places["Compass"], (x, y), (rx, ry)


def changed_middle(before, after, point):
    """The middle (column, row) of the pixels near `point` that changed between two captures, None
    when none did."""
    diff = np.abs(before.astype(int) - after.astype(int)).max(axis=2) > CHANGE_LEVEL
    rows, columns = np.nonzero(diff)
    near = (columns - point[0]) ** 2 + (rows - point[1]) ** 2 <= COMPASS_NEAR ** 2
    if not near.any():
        return None
    columns, rows = columns[near], rows[near]
    return (columns.min() + columns.max() + 1) / 2, (rows.min() + rows.max() + 1) / 2


def compass_where(run, state, shot, name, point):
    """Checks that what changed near the predicted pixel `point` has its middle there."""
    found = changed_middle(*shot, point)
    print(f"compass: {name} predicted at ({point[0]:.1f}, {point[1]:.1f}), drawn at {found}")
    check(found is not None and math.hypot(found[0] - point[0], found[1] - point[1]) <= COMPASS_SLACK,
          f"compass: {name} is not where the compass model puts it")


def compass(exe, wine_run, tool, shots):
    import compass_model
    place = world_scene.LEVEL_PLACE
    with devgame(exe, wine_run, tool, "compass", EXPLORABLE, shots,
                 extra=world_scene.compass_messages(place)) as run:
        if not check(in_game(run) and wait_for(lambda: len(run.cameras()) >= 30 and compass_state(run), 60),
                     "compass: the in-game view or its compass did not come"):
            return
        time.sleep(SETTLE)
        state = compass_state(run)
        frame, centre, orientation = state
        size = frame[2:4]
        print(f"compass: frame {frame}, centre {centre}, orientation {orientation}")
        check(math.hypot(centre[0] - place[0], centre[1] - place[1]) < 1.0, "compass: not centred on the player")

        def pixel(frame_point):
            return compass_model.screen(frame, frame_point, run.screen.width, run.screen.height)

        def pair(name):
            first = run.screen.capture(lambda shot: True, f"{name}-a")
            time.sleep(0.4)
            return first, run.screen.capture(lambda shot: True, f"{name}-b")

        # The quest's icon turns and pulses: it changes from one capture to the next.
        quest = (place[0] + world_scene.COMPASS_QUEST["offset"][0], place[1] + world_scene.COMPASS_QUEST["offset"][1])
        point, inside = compass_model.quest(quest, centre, orientation, size)
        check(inside, "compass: the model puts the quest outside the ring")
        still = pair("quest-icon")
        compass_where(run, state, still, "the quest icon", pixel(point))
        # Each marker removed: what disappears is its icon.
        for n in (1, 2, 3):
            m = next(m for m in world_scene.COMPASS_MARKERS if m["n"] == n)
            world = (place[0] + m["offset"][0], place[1] + m["offset"][1])
            point, alpha = compass_model.marker(world, centre, orientation, size)
            before = run.screen.capture(lambda shot: True, f"marker-{n}-shown")
            world_scene.remove_marker(run.scene, n)
            time.sleep(0.5)
            after = run.screen.capture(lambda shot: True, f"marker-{n}-removed")
            compass_where(run, state, (before, after), f"marker {n} (alpha {alpha})", pixel(point))
        # The NPC's dot where it walked to.
        start = (place[0] + world_scene.NPC_OFFSET[0], place[1] + world_scene.NPC_OFFSET[1])
        goal = (start[0] + NPC_WALK[0], start[1] + NPC_WALK[1])
        before = run.screen.capture(lambda shot: True, "npc-start")
        run.scene.walk(world_scene.NPC, goal)
        time.sleep(math.hypot(*NPC_WALK) / world_scene.SPEED + 2.0)
        after = run.screen.capture(lambda shot: True, "npc-walked")
        point = compass_model.dot(goal, centre, orientation, size)
        check(point is not None, "compass: the model puts the NPC's goal beyond the ring")
        if point is not None:
            compass_where(run, state, (before, after), "the NPC's dot", pixel(point))
        # The quest's marker moved beyond the ring: its arrow on the ring, once the burst is over.
        world_scene.move_quest(run.scene)
        time.sleep(2.0)
        moved = (place[0] + world_scene.COMPASS_QUEST["moved"][0], place[1] + world_scene.COMPASS_QUEST["moved"][1])
        point, inside = compass_model.quest(moved, centre, orientation, size)
        check(not inside, "compass: the model puts the moved quest inside the ring")
        compass_where(run, state, pair("quest-arrow"), "the quest arrow", pixel(point))
        check(compass_state(run)[1:] == state[1:], "compass: the centre or the orientation changed during the run")


# ---- flush ---------------------------------------------------------------------------------------

FLUSH_BUDGET, FLUSH_DEFAULT = 100, 16
BURST_SECONDS = 3.0
STRAFE_STEP = 0.008  # seconds between the strafe keys' changes: under a frame
BURST_MOVES = 20  # moves the burst sends at least, at the slowest frame rate seen on a loaded machine
FLUSH_EVENT = re.compile(r"^0 trace (?:view frame at (\d+) ms, output (waiting|none)|"
                         r"gc flush sent at (\d+) ms until (\d+) ms|gc flush held at (\d+) ms)$", re.M)


def flush_events(trace):
    """The trace's frames of the view ("frame", ms, waiting), flushes that send ("sent", start, end)
    and flushes held back with output waiting ("held", ms, None)."""
    out = []
    for m in FLUSH_EVENT.finditer(trace):
        if m[1] is not None:
            out.append(("frame", int(m[1]), m[2] == "waiting"))
        elif m[3] is not None:
            out.append(("sent", int(m[3]), int(m[4])))
        else:
            out.append(("held", int(m[5]), None))
    return out


def since(a, b):
    """Milliseconds from a to b on the program's 32-bit clock, which may wrap during a run."""
    d = (b - a) & 0xFFFFFFFF
    return d - (1 << 32) if d >= 1 << 31 else d


def budget_faults(events, budget):
    """(flushes that sent less than `budget` ms after the previous one, times at which waiting output
    was due and not sent: a held flush, or a frame of the view whose own flush did not send)."""
    early, late = [], []
    last = None
    for i, (kind, a, b) in enumerate(events):
        if kind == "sent":
            if last is not None and since(last[0], a) < budget:
                early.append((last[0], a))
            last = (a, b)
            continue
        due = last is not None and since(last[1], a) >= budget
        if kind == "held" and due:
            late.append(a)
        elif kind == "frame" and b and due and i + 1 < len(events) and events[i + 1][0] != "sent":
            late.append(a)
    return early, late


def strafe_burst(run, seconds):
    """The forward key held, the strafe keys pressed and released in turn (each change moves the
    character another way): one xdotool chain, so that no process start comes between changes."""
    from ov_window_check import xdotool
    window = run.screen.current()
    xdotool("windowfocus", "--sync", window)
    chain = ["keydown", "--window", window, "w"]
    for _ in range(int(seconds / (4 * STRAFE_STEP))):
        for action, key in (("keydown", "q"), ("keydown", "e"), ("keyup", "q"), ("keyup", "e")):
            chain += ["sleep", str(STRAFE_STEP), action, "--window", window, key]
    chain += ["keyup", "--window", window, "w"]
    xdotool(*chain)


def walk_ordered(moves):
    """Whether the moves' positions advance along the walk (its overall direction) in log order."""
    points = np.array([m["position"] for m in moves], dtype=float)
    along = points[-1] - points[0]
    length = float(np.linalg.norm(along))
    if length == 0.0:
        return False
    steps = np.diff(points @ (along / length))
    return bool(np.all(steps >= -1.0))


def flush_run(exe, wine_run, tool, shots, budget):
    name = f"flush-{budget}"
    extra = [[393, ["MsgQueueFlushMs", budget]]] if budget != FLUSH_DEFAULT else []
    with devgame(exe, wine_run, tool, name, OUTPOST, shots, extra=extra) as run:
        if not check(in_game(run), f"{name}: the in-game view did not come"):
            return
        settled_look(run)
        moves = counted(run, "own_move")
        begin = len(run.screen.trace())
        strafe_burst(run, BURST_SECONDS)
        time.sleep(1.0)
        trace = run.screen.trace()
        end = len(trace)
        sent = len(MOVE_SENT.findall(trace, begin, end))
        wait_for(lambda: counted(run, "own_move") - moves >= sent, 10)
        logged = run.game_entries("own_move")[moves:]
        events = flush_events(trace[begin:end])
        flushes = [e for e in events if e[0] == "sent"]
        frames = [e for e in events if e[0] == "frame"]
        early, late = budget_faults(events, budget)
        gaps = np.array([since(a[1], b[1]) for a, b in zip(flushes, flushes[1:])] or [0])
        print(f"{name}: {sent} moves sent, {len(logged)} logged; {len(frames)} frames, {len(flushes)} flushes "
              f"sent {gaps.min()}..{gaps.max()} ms apart (median {np.median(gaps):.0f})")
        check(sent >= BURST_MOVES and len(flushes) >= BURST_MOVES // 2,
              f"{name}: the burst sent {sent} moves in {len(flushes)} flushes")
        if budget > FLUSH_DEFAULT:
            # Several moves a flush: the budget holds them back rather than the burst being slow.
            check(len(flushes) < sent, f"{name}: {len(flushes)} flushes for {sent} moves")
        check(not early, f"{name}: flushes less than {budget} ms apart: {early[:5]}")
        check(not late, f"{name}: frames at which waiting output was due and not sent: {late[:5]}")
        check(len(logged) == sent, f"{name}: the server logged {len(logged)} of the {sent} moves sent")
        check(len(logged) > 1 and walk_ordered(logged), f"{name}: the server's moves are not in the walk's order")


def flush(exe, wine_run, tool, shots):
    flush_run(exe, wine_run, tool, shots, FLUSH_BUDGET)
    flush_run(exe, wine_run, tool, shots, FLUSH_DEFAULT)


def main():
    exe, wine_run, tool, what = sys.argv[1:5]
    shots = os.environ.get("OV_CTL_SHOTS")
    if what == "outpost":
        outpost(exe, wine_run, tool, shots, sys.argv[5])
    elif what == "menu":
        menu(exe, wine_run, tool, shots, sys.argv[5])
    else:
        {"rig": rig, "walk": walk, "chat": chat, "chatlog": chatlog, "camera": camera,
         "keys": keys, "bubbles": bubbles, "notices": notices, "title": title, "mouse": mouse, "compass": compass, "flush": flush}[what](exe, wine_run, tool, shots)
    return summary(f"game view {what}")


if __name__ == "__main__":
    sys.exit(main())
