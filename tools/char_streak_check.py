#!/usr/bin/env python3
"""A swung sword's streak on screen, under Wine. The copy of Ov.exe of tools/char_view_check.py
(the generator's models in its archive) enters the game by -devgame; the loopback game server's
NPC is the generator's fighter holding the generated sword, as in that check's armed runs, and
once the client has waited for the server's time (its message 12) and the trace shows the fighter
drawing its model and the sword, the fighter attacks the player.
Its attack swings the hand up to the attack's first hit (tools/content/link_models.py), and the
attack leaves a streak of kind 1 from the sword's edge (its streak key point pair) for that time.
Two shots at set times of the agent-view clock after the streak was made (-devshotafter), judged
against a reference run's last frame with the fighter far behind the camera (the in-game view
draws the map under the figures; the player stands, so the camera and the ground stay still):
- mid-swing: the streak's pixels (off the reference but near it, as a segment of alpha 32 at most
  moves the ground's colour, where the sword covers it; outside the characters' boxes) lie on the
  segments the program builds from the edge
  where each frame since the attack's ended (the trace's frame times; a curve through the last
  samples), projected: many, and none away from them; unless a frame after the streak's first
  was long enough to fade every segment at once, which ends the streak (a busy machine): then
  none;
- 0.2 s after the swing's end (the trail's time): no such pixel is left.
In both the sword's pixels (far off the reference, outside the boxes) lie where the swing puts it at
that time.
The edge is the generator's swing evaluated as the bone pass does (tools/model_anim_check.py's
bone and placement), at the times the trace gives the shots, seen by tools/char_view_check.py's
camera. The trace names the attack's sequence (the swing's) and the one streak, of kind 1 for
the attack's time to its hit.

  char_streak_check.py WINE_RUN OV_EXE ARCHIVE_TOOL
"""
import json
import math
import os
import re
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))

import char_view_check as V  # noqa: E402
from auth_server import AuthServer  # noqa: E402
from check_util import check, ov_content, ov_map_files, summary  # noqa: E402
from game_server import GameServer  # noqa: E402

# The fighter faces the player from the start (an attacker turns to its target).
FACING = tuple(-v / math.hypot(*V.NPC_START) for v in V.NPC_START)
# The attack, once the fighter's model and its sword are drawn: a model shows only once its
# textures have loaded, which takes some frames however long they are (a busy machine's frames
# can make that seconds).
ATTACK = [V.ATTACK_VALUE, V.NPC_AGENT, V.PLAYER_AGENT, 0]
ATTACK_DELAY = 1.0  # seconds after the client's message 12
DRAWN_LINE = re.compile(rf"^0 trace view {V.NPC_AGENT} draws ([2-9]|\d\d+) models$", re.M)
STREAK_KIND = 1
MID, AFTER = 0.3, 0.2  # seconds after the streak's start; after the swing's end
# The attack's time to its first hit, the trail's: half the attack's second (the server sends
# no attack timing).
HIT = 0.5
# Long enough for the travel, the wait for the server's time and the attack, also when busy.
FRAMES = 600
# The reference run's: past the travel and the models' loading.
REFERENCE_FRAMES = 300
STREAK_POINTS = 0x5D820664
HIT_EVENT = 1
UNITS = 100000  # sequence time units a second
# The swing looked at from nearer than the other figures' checks (tools/check_util.py's FRAMING),
# as a player zoomed in: the faint streak covers enough of its modelled arc to be judged.
FRAMING = ("-devcamframe", "500,0.588,45.84")
MIN_STREAK_PIXELS = 100
MIN_SWORD_PIXELS, SWORD_SHARE = 100, 0.95
# Channel values: kind 1's segments start at alpha 32 of 255, so a streak moves a pixel at most 32
# values off the ground under it (and rounding); the opaque sword moves it further.
STREAK_MOST = 40
ARC_MARGIN = 3  # pixels
STREAK_LINE = re.compile(r"AvStreakCreate\((\d+), ([-0-9.e]+)\)")
SHOT_LINE = re.compile(r"timed shot (\d+) at ([-0-9.e]+) s after the call, frames up to ([-0-9.e]+) s")
# Kind 1's segments fade from alpha 32 by 320 a second: a frame after the first whose fade takes
# the newest segment's 32 leaves every segment dead, which ends the streak (a busy machine's
# frames can be that long).
FADE_START, FADE_RATE = 32, 320.0
POINTS = 128  # kind 1's segments over the trail's time
FRAME_LINE = re.compile(r"trace timed frame at ([-0-9.e]+) s after the call")


def description(content, file_id):
    with open(os.path.join(content, "models", f"{file_id}.json"), encoding="utf-8") as f:
        return json.load(f)


def held_scale(fighter):
    """The scale of an item held by a figure of unit file scale: its height (size record 0) in 72
    units, within 0.8 and 1.2, when outside 48-96 units."""
    _, top, bottom = next(v for kind, v in fighter["sizes"] if kind == 0)
    height = top - bottom
    return 1.0 if 48 <= height <= 96 else min(max(height / 72, 0.8), 1.2)


class Swing:
    """The sword's placement in the fighter's attack: the fighter at its place facing its way,
    its hand bone posed at the attack's sequence time, the sword at the hand's pivot at its held
    scale."""

    def __init__(self, fighter, sword, hit):
        import numpy as np
        import model_anim_check as A
        swing = fighter["swing"]
        track = fighter["tracks"][swing["bone"]]
        self.bone = A.Bone({"positions": [], "angles": [], "scales": [], **track})
        sequence = next(s for s in fighter["sequences"] if s["id"] == swing["sequence"])
        self.start = sequence["start"]
        events = fighter["events"][sequence["first"]:sequence["end_event"]]
        h1 = next(t for t, e in events if e == HIT_EVENT) / UNITS
        # The attack plays its sequence scaled so that its first hit falls on the trail's end.
        self.rate = h1 / hit
        self.place = A.placement((*V.NPC_START, 0.0), (*FACING, 0.0), (0.0, 0.0, -1.0))
        self.edge = [np.array(offset) for key, offset in sword["links"] if key == STREAK_POINTS]
        self.half = sword["half"]
        self.scale = np.diag([held_scale(fighter)] * 3 + [1.0])

    def matrix(self, seconds):
        return self.place @ self.bone.single(self.start + seconds * self.rate * UNITS) @ self.scale

    def sword_points(self, seconds):
        """Points over the sword's box (standing on the hand, up -z) at `seconds`."""
        import itertools
        import numpy as np
        m = self.matrix(seconds)
        hx, hy, hz = self.half
        grid = itertools.product(np.linspace(-hx, hx, 3), np.linspace(-hy, hy, 3), np.linspace(0.0, -2 * hz, 31))
        return [(m @ np.array((x, y, z, 1.0)))[:3] for x, y, z in grid]


def mask(points, width, height, grow):
    """The pixels of the projected points, grown by `grow` pixels each way."""
    import numpy as np
    from scipy.ndimage import binary_dilation
    px, py = V.project(points, (0.0, 0.0, 0.0), width, height)
    out = np.zeros((height, width), bool)
    x, y = px.astype(int), py.astype(int)
    keep = (x >= 0) & (x < width) & (y >= 0) & (y < height)
    out[y[keep], x[keep]] = True
    return binary_dilation(out, iterations=grow) if grow else out


def ribbon(swing, frames, hit, width, height):
    """The streak's segments as the program builds them, projected: from the edge where the swing
    starts, each frame's end (`frames`, seconds after the call, the trail's age) adds the segments
    due by then (POINTS over the trail's time) along the curve through the last two samples and the
    edge at that time; the last ends on it."""
    import numpy as np
    from PIL import Image, ImageDraw
    from scipy.ndimage import binary_dilation

    def ends(t):
        m = swing.matrix(t)
        return [(m @ np.append(p, 1.0))[:3] for p in swing.edge]
    prev = last = ends(0.0)
    end, emitted, quads = last, 0, []
    for t in frames:
        due = min(POINTS, math.floor(POINTS * t / hit))
        if due <= emitted:
            continue
        sample, m = ends(t), due - emitted
        for k in range(1, m + 1):
            u = k / m
            a = 0.5 * u + 0.75 * u * u - 0.25 * u ** 3
            b = 1 - 1.5 * u * u + 0.5 * u ** 3
            c = -0.5 * u + 0.75 * u * u - 0.25 * u ** 3
            new = sample if k == m else [c * p + b * q + a * r for p, q, r in zip(prev, last, sample)]
            quads.append(end + new)
            end = new
        emitted, prev, last = due, last, sample
    picture = Image.new("1", (width, height))
    draw = ImageDraw.Draw(picture)
    for e1, e2, n1, n2 in quads:
        px, py = V.project([e1, e2, n2, n1], (0.0, 0.0, 0.0), width, height)
        draw.polygon(list(zip(px.tolist(), py.tolist())), fill=1, outline=1)
    return binary_dilation(np.asarray(picture, bool), iterations=ARC_MARGIN)


def off_ground(image, reference):
    """Each pixel's largest channel difference from the reference shot's (the ground)."""
    import numpy as np
    return np.abs(image.astype(int) - reference.astype(int)).max(axis=2)


def outside(pixels, boxes):
    for x0, y0, x1, y1 in boxes:
        pixels[y0:y1, x0:x1] = False
    return pixels


def streak_pixels(image, reference, boxes):
    """The streak's pixels: off the ground but within a segment's reach of it, outside the
    characters' boxes."""
    off = off_ground(image, reference)
    return outside((off > V.REFERENCE_TOLERANCE) & (off <= STREAK_MOST), boxes)


def check_sword(name, image, reference, swing, seconds, boxes):
    """The sword's pixels (far off the ground, outside the characters' boxes) where the swing
    puts it."""
    h, w = image.shape[:2]
    sword = outside(off_ground(image, reference) > STREAK_MOST, boxes)
    placed = int((sword & mask(swing.sword_points(seconds), w, h, ARC_MARGIN)).sum())
    print(f"{name} shot: {int(sword.sum())} sword pixels outside the characters' boxes, {placed} where the swing "
          f"puts the sword")
    check(sword.sum() >= MIN_SWORD_PIXELS and placed >= SWORD_SHARE * sword.sum(),
          f"{name} shot: the sword is not where its swing puts it")


def keep_overlay(name, image, reference, swing, seconds, swept, boxes):
    """With OV_CTL_SHOTS naming a folder: the shot with the model drawn over it (the modelled
    segments blue, the sword where it is red, the characters' boxes' corners green)."""
    folder = os.environ.get("OV_CTL_SHOTS")
    if not folder:
        return
    h, w = image.shape[:2]
    out = image.copy()
    if swept is not None:
        out[swept & (off_ground(image, reference) <= V.REFERENCE_TOLERANCE)] = (0, 0, 160)
    out[mask(swing.sword_points(seconds), w, h, 0)] = (255, 0, 0)
    for x0, y0, x1, y1 in boxes:
        for x, y in ((x0, y0), (x1 - 1, y0), (x0, y1 - 1), (x1 - 1, y1 - 1)):
            out[max(0, y - 1):y + 2, max(0, x - 1):x + 2] = (0, 255, 0)
    ppm = b"P6 %d %d 255\n" % (w, h) + out.tobytes()
    subprocess.run(["convert", "ppm:-", os.path.join(folder, f"streak-{name}-model.png")], input=ppm, timeout=60)


def check_mid(image, reference, swing, seconds, hit, boxes, longest_step, frames):
    h, w = image.shape[:2]
    pixels = streak_pixels(image, reference, boxes)
    swept = ribbon(swing, [t for t in frames if t <= seconds], hit, w, h)
    keep_overlay("mid", image, reference, swing, seconds, swept, boxes)
    along, away = int((pixels & swept).sum()), int((pixels & ~swept).sum())
    print(f"mid-swing shot at {seconds:.3f} s: {int(pixels.sum())} streak pixels, {along} on the modelled "
          f"segments ({int(swept.sum())} px), {away} away from it")
    if pixels.any():
        import numpy as np
        colours = image[pixels]
        print(f"  streak colours: mean {colours.mean(axis=0).round(1)}, max {colours.max(axis=0)}")
        ys, xs = np.nonzero(pixels & ~swept)
        if len(xs):
            print(f"  away from them at x {xs.min()}..{xs.max()}, y {ys.min()}..{ys.max()}")
    check_sword("mid-swing", image, reference, swing, seconds, boxes)
    if round(longest_step * FADE_RATE) >= FADE_START:
        print(f"mid-swing: a frame of {longest_step:.3f} s faded every segment at once: the streak has ended")
        check(not pixels.any(), f"mid-swing: {int(pixels.sum())} streak pixels after the streak ended")
        return
    # Past the hit only after a frame longer than the time from MID to the hit: one after the
    # attack's own ends the streak (above); the attack's own (no frame since) made every segment.
    check(seconds < hit or longest_step == 0.0,
          f"the mid-swing shot came at {seconds:.3f} s, after the swing's end at {hit:.3f} s")
    check(along >= MIN_STREAK_PIXELS, f"mid-swing: {along} streak pixels on the segments, fewer than {MIN_STREAK_PIXELS}")
    check(away == 0, f"mid-swing: {away} streak pixels away from the segments")


def check_after(image, reference, swing, seconds, hit, boxes):
    left = streak_pixels(image, reference, boxes)
    keep_overlay("after", image, reference, swing, seconds, None, boxes)
    print(f"shot {seconds - hit:.3f} s after the swing's end: {int(left.sum())} streak pixels")
    check_sword("late", image, reference, swing, seconds, boxes)
    check(seconds >= hit + AFTER, f"the late shot came at {seconds:.3f} s, before {hit + AFTER:.3f} s")
    check(not left.any(), f"{int(left.sum())} streak pixels left {seconds - hit:.3f} s after the swing's end")


def attack_once_drawn(game, trace, stop):
    """The attack ATTACK_DELAY after the client has waited for the server's time (its message 12),
    once the trace shows the fighter's view drawing its model and the sword."""
    from frame_input_check import read
    if game.wait_for(timeout=120, event="message", code=12) is None or stop.wait(ATTACK_DELAY):
        return
    while not DRAWN_LINE.search(read(trace)):
        if stop.wait(0.1):
            return
    game.send(161, ATTACK, 1)


def scene(word, fighter_id, map_id, sword_id):
    """The armed run's messages, the fighter facing the player."""
    send = V.armed(word, fighter_id, map_id, sword_id, False)
    for message in send:
        if message[0] == 33 and message[1][0] == V.NPC_AGENT:
            V.facing(message, FACING)
    return send


def main():
    import composite_check
    from first_frame_check import as_rgb
    wine_run, exe, tool = sys.argv[1:4]
    content = ov_content(exe)
    word, textures, skeleton = V.player_pieces(content)
    fighter_id = composite_check.model_id(content, "char_link_fighter")
    sword_id = composite_check.model_id(content, "link_sword")
    fighter, sword = description(content, fighter_id), description(content, sword_id)
    traces = {}
    with tempfile.TemporaryDirectory(prefix="ov-streak-") as folder:
        map_id, map_files = ov_map_files(exe)
        copy = composite_check.display_copy(wine_run, exe, tool, folder, textures, list(map_files))
        if copy is None:
            return summary("streak")
        auth = AuthServer(host=V.AUTH_HOST, port=0, log_path=os.path.join(folder, "auth.log"), limit=400).start()
        game = GameServer(host=V.GAME_HOST, port=V.GAME_PORT, log_path=os.path.join(folder, "game.log"), limit=400,
                          rules=[{"on": "ready", "conn": 1, "send": scene(word, fighter_id, map_id, sword_id)},
                                 {"on": "ready", "conn": 2,
                                  "send": V.without_figures(scene(word, fighter_id, map_id, sword_id))}]).start()
        stop = threading.Event()
        attacker = threading.Thread(target=attack_once_drawn, args=(game, os.path.join(folder, "s-trace.txt"), stop),
                                    daemon=True)
        attacker.start()
        try:
            V.shot(wine_run, copy, folder, auth.port, FRAMES, "s", traces,
                   ("-devshotafter", f"AvStreakCreate@{MID},{HIT + AFTER}"), label="streak", framing=FRAMING)
            shots = {}
            for k in (1, 2):
                path = os.path.join(folder, f"s-{k}.tga")
                if check(os.path.exists(path), f"no timed shot {k}"):
                    if os.environ.get("OV_CTL_SHOTS"):
                        subprocess.run(["convert", path, os.path.join(os.environ["OV_CTL_SHOTS"], f"streak-s-{k}.png")],
                                       timeout=60)
                    with open(path, "rb") as f:
                        shots[k] = as_rgb(f.read(), "tga")
            # The reference: no attack comes (the attack above was the only one).
            reference = V.shot(wine_run, copy, folder, auth.port, REFERENCE_FRAMES, "bare", traces, label="streak",
                               framing=FRAMING)
        finally:
            stop.set()
            attacker.join()
            game.stop()
            auth.stop()
    lines = traces.get("s", [])
    streaks = [(int(m.group(1)), float(m.group(2))) for line in lines for m in [STREAK_LINE.search(line)] if m]
    times = {int(m.group(1)): float(m.group(2)) for line in lines for m in [SHOT_LINE.search(line)] if m}
    steps = {int(m.group(1)): float(m.group(3)) for line in lines for m in [SHOT_LINE.search(line)] if m}
    played = [sid for slot, sid in V.played_slots(lines, V.NPC_AGENT) if slot == V.ATTACK_SLOT]
    print(f"streaks {streaks}; attack sequences {[hex(s) for s in played]}; timed shots {times}; longest frames "
          f"since the call {steps}")
    check(played == [fighter["swing"]["sequence"]], f"the attack played {played}, not the swing")
    drawn = next((i for i, line in enumerate(lines) if DRAWN_LINE.search(line)), None)
    made = next((i for i, line in enumerate(lines) if STREAK_LINE.search(line)), None)
    check(drawn is not None and made is not None and drawn < made, "the attack came before the fighter was drawn")
    if not check(len(streaks) == 1 and streaks[0][0] == STREAK_KIND and abs(streaks[0][1] - HIT) < 1e-5,
                 f"streaks made: {streaks}"):
        return summary("streak")
    hit = streaks[0][1]
    swing = Swing(fighter, sword, hit)
    if 1 not in shots or 2 not in shots or set(times) != {1, 2}:
        return summary("streak")
    if not check(reference is not None and reference.shape == shots[1].shape, "no reference shot"):
        return summary("streak")
    h, w = shots[1].shape[:2]
    boxes = [V.bounds((0.0, 0.0), V.model_size(content, skeleton), w, h),
             V.bounds(V.NPC_START, V.model_size(content, fighter_id), w, h)]
    frames = [float(m.group(1)) for line in lines for m in [FRAME_LINE.search(line)] if m]
    check_mid(shots[1], reference, swing, times[1], hit, boxes, steps[1], frames)
    check_after(shots[2], reference, swing, times[2], hit, boxes)
    return summary("streak")


if __name__ == "__main__":
    sys.exit(main())
