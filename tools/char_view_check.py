#!/usr/bin/env python3
"""Characters on screen from the loopback game server, under Wine: a copy of Ov.exe with the
generator's models and piece textures in its archive (the composite data file among its start-up
files) enters the game by -devgame, its authentication connection served by tools/auth_server.py
on 127.0.0.2 (-authsrv), as a logged-in program's travel follows its authentication requests.
The game server (tools/game_server.py on 127.0.0.41:6112, the client port) sends the instance's
load notice of the generator's map (its file and terrain textures in the archive), creates the own
player's character with a composite appearance and an NPC of the generator's hue-shifted monster
class (the stand-in character model with its skin) on the
map's level ground, and reports the player's character ready, which brings the in-game
view; on the second connection the NPC walks 200 units once the client has waited for the
server's time. Runs of 90 and 360 frames must end with exit code 0 and both travels reach the game
server; in each shot the figures lie inside the projected boxes of the characters' size records,
projected through the camera the view traced last in that run, and everywhere else the shot is that
of its scene without them (a reference run of the same frames with every figure but the camera's
player far behind the camera, or left out: the in-game view draws the map under the figures); the
NPC's figure moved by its walk's
projection (3 pixels). The -devtrace lines name the NPC's animation slots: a stance slot and its
sequence while it stands, a movement slot and its sequence while it walks, each the sequence
tools/agent_view_check.py resolves for the model. On the first connection the NPC attacks the
player (agent value 4): the trace names its attack slot and then the attack's first hit (trigger 6),
and after it the player's health change sent with the attack (character effect 2). The first connection's server names a region's
music: the trace shows the call and the sound engine's music state, the region's pair of the table.
Both connections' servers drop an item (the generator's item model) beside the NPC: the first
shot shows its figure inside its projected box; on the second connection the NPC picks it up once
the server's time has come (the item client's pick-up and the pick-up value 39), and the second
shot shows no figure outside the characters' boxes.
Two more runs show an NPC of the generator's fighter (its hand link point on its axis) to which
the server's equipment message gives the generated sword: held upright at the hand it stands out
above the fighter's box around the projected hand point (from the generator's JSON); in the run
whose script unequips it again, nothing shows there. A fifth run's server places a mannequin of
the player's look behind it and dresses it: its figure shows inside the box of the player's size
record scaled 2.5 times at that place.
Two more runs of the first connection's scene click once (-devpick) through the in-game view's pick
and select: at the NPC's pixel nearest the middle of its figure in the first shot, the trace names
the NPC's agent as selected; at the shot's bottom-left pixel, on the ground, none, and the selection marker goes
where the ray through that pixel meets the level ground (within the map query's step along the
ray), a click on the NPC placing none. In both the server takes the NPC
to half health (its health state): its health bar shows above its head, wide on the selected NPC
and plain on the other, its drawn span its projected length within 3 % and its filled part half
of it (but for the frame's outline) within 2 pixels. A last run of that scene clicks at the same
pixel through the pointer (xdotool on the window, once the NPC's view plays and the in-game view's
log has its camera on the player's place on the ground): the in-game view's own pick and select
name the NPC's agent.

  char_view_check.py WINE_RUN OV_EXE ARCHIVE_TOOL
"""
import json
import os
import re
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))

import agent_view_check  # noqa: E402
from auth_server import AuthServer  # noqa: E402
from char_client_check import START, TEAM, create  # noqa: E402
from check_util import FRAMING, check, ov_content, ov_map_files, summary  # noqa: E402
from game_server import GameServer  # noqa: E402

AUTH_HOST = "127.0.0.2"
# The connection layer opens game connections on the client port (6112 without downloads), as every
# travel does; -devgame names the address alone: the game server gets a loopback address of its own.
GAME_HOST, GAME_PORT = "127.0.0.41", 6112
PLAYER_AGENT, NPC_AGENT = 10, 11
# The own player's number, in the instance's load notice as in its player entry and identity: the
# character views tell the own character by it (no health bar over it).
OWN_PLAYER = 1
# Where the player stands: the generator's map is level ground at height 0 west of its middle
# (terrain samples 96-127 from the north, 0-29 from the west, 96 units apart), so the characters'
# ground is one height and the camera sees them as on flat ground; the camera's look-at point,
# kept at z -20 or higher, stays near them. The other places are relative to it.
PLAYER_PLACE = (1400.0, 7600.0)
NPC_START = (-100.0, 150.0)
WALK = 200.0  # units along x, 100 units a second for 2 s of the server's time
UNSCALED = 100 << 24
CELL = 96.0  # terrain units between height samples
# The item lying beside the NPC, relative to the player's place.
ITEM_AGENT, ITEM, ITEM_PLACE, ITEM_TYPE = 20, 5, (-150.0, 60.0), 2
DEFAULT_COLOUR = 57400
PICK_UP_VALUE = 39


def facing(message, direction):
    """Message 33 with the agent facing `direction`: the composite's flat pieces lie across +y, so
    a character facing +y shows them whole to the camera (which looks along +y), where one facing
    +x would show their edges."""
    message[1][6] = direction
    return message


def on_map(place):
    """A place relative to the player's, on the map."""
    return (PLAYER_PLACE[0] + place[0], PLAYER_PLACE[1] + place[1])


ATTACK_VALUE, BINDER_VALUE, HEALTH_STATE = 4, 1, 16
ATTACK_SLOT, FIRST_HIT = 41, 6
DAMAGE_EFFECT = 2


def f32_bits(value):
    return struct.unpack("<I", struct.pack("<f", value))[0]

# The region whose music the first connection's server names; the music state it sets follows in
# the trace.
MUSIC_REGION = 5


def lying(item_model):
    """The item's details and its agent (kind 4) lying at ITEM_PLACE."""
    agent = create(ITEM_AGENT, ITEM, *on_map(ITEM_PLACE))
    agent[1][2:4] = [4, 0]
    return [[357, [ITEM, item_model, ITEM_TYPE, 0, DEFAULT_COLOUR, 0, 0, 0, 0, 50, 1, 'Pouch', []]], agent]


def own_instance(word, map_id, position, character=None):
    """A connection's start for player number 1 of instance kind 0: the instance's load notice of
    the map `map_id` with the start `position`, then the own character (`character`, by default
    created at the player's place) with the composite appearance `word`, reported ready."""
    x, y = PLAYER_PLACE
    return [
        [32, [START]],
        [425, [1, 200, 0, 8, 4, 0, map_id, list(position), 0, 128, 2, 'Vale', bytes(range(8)).hex()]],
        [243, [TEAM]],
        [89, [1, PLAYER_AGENT, word, 0, 0, 0, 'Ann']],
        character or create(PLAYER_AGENT, 0x30000001, x, y),
        [35, [PLAYER_AGENT, 3]],
        [160, [0, PLAYER_AGENT, word]],
        [172, []],
    ]


def ready(word, monster, map_id, walk, item_model, skin=0, look=UNSCALED):
    """The messages of a ready connection: the load notice of the map `map_id`, the own player with
    the composite appearance `word` and the report that it is ready (the in-game view comes and
    runs the agent view from then on), and an NPC of the model file `monster` (with the skin
    texture file and appearance word of its class), sent walking if `walk` (the server's time
    stands still until WALKED)."""
    send = [
        [32, [START]],
        [425, [OWN_PLAYER, 200, 1, 8, 4, 1, map_id, list(PLAYER_PLACE), 0, 128, 2, 'Vale', bytes(range(8)).hex()]],
        [243, [TEAM]],
        [86, [3, monster, skin, look, 0, 0x30, 5, 7, chr(0x105)]],
        [89, [OWN_PLAYER, PLAYER_AGENT, word, 0, 0, 0, 'Ann']],
        facing(create(PLAYER_AGENT, 0x30000000 + OWN_PLAYER, *PLAYER_PLACE), (0.0, 1.0)),
        [35, [PLAYER_AGENT, 3]],
        [160, [0, PLAYER_AGENT, word]],
        [172, []],
        create(NPC_AGENT, 0x20000003, *on_map(NPC_START)),
    ] + lying(item_model)
    if walk:
        send.append([42, [NPC_AGENT, on_map((NPC_START[0] + 5 * WALK, NPC_START[1])), 0, 0]])
    else:
        send.append([416, [MUSIC_REGION]])
        # The NPC attacks the player (agent value 4 with the target) with its first-hit binder
        # (agent value 1), and the player loses a quarter of its health to it (state 16).
        send.append([161, [ATTACK_VALUE, NPC_AGENT, PLAYER_AGENT, 0]])
        send.append([160, [BINDER_VALUE, NPC_AGENT, 0]])
        send.append([164, [HEALTH_STATE, PLAYER_AGENT, NPC_AGENT, f32_bits(-0.25)]])
    return send


# Where the reference runs put the figures that are judged: behind the camera, beyond any shadow.
FAR_BEHIND = (-100.0, -3000.0)


def without_figures(scene):
    """The scene with every agent but the player's (the camera's) created FAR_BEHIND: its shot is
    the ground and the player under the scene's other figures."""
    out = []
    for code, fields in scene:
        if code == 33 and fields[0] != PLAYER_AGENT:
            fields = list(fields)
            fields[4] = on_map(FAR_BEHIND)
        out.append([code, fields])
    return out


# Frames of the armed runs: enough beyond the travel for the equipment's models, also on a busy machine.
ARMED_FRAMES = 180
# The sword the fighter NPC equips (item type 2, held in the hand) and the equipment message of
# one slot (record index 0, the first weapon).
SWORD_ITEM, SWORD_TYPE, EQUIP_SLOT_MESSAGE = 6, 2, 111
HAND = 0x5F19EA9B


def armed(word, fighter, map_id, sword_model, unequip):
    """The messages of a ready connection whose NPC is the fighter, given the sword (and, with
    `unequip`, relieved of it again)."""
    send = ready(word, fighter, map_id, False, 0)[:10]
    send.append([357, [SWORD_ITEM, sword_model, SWORD_TYPE, 0, DEFAULT_COLOUR, 0, 0, 0, 0, 50, 1, 'Blade', []]])
    send.append([EQUIP_SLOT_MESSAGE, [NPC_AGENT, 0, SWORD_ITEM]])
    if unequip:
        send.append([EQUIP_SLOT_MESSAGE, [NPC_AGENT, 0, 0]])
    return send


def sword_box(content, fighter, sword):
    """Where the sword stands out above the fighter: the column of its half width around the hand
    link point, from the fighter's widened box up to the sword's tip, as (position, (radius,
    top, bottom)) in world units (heights up from the ground)."""
    with open(os.path.join(content, "models", f"{fighter}.json"), encoding="utf-8") as f:
        hand = next(offset for key, offset in json.load(f)["links"] if key == HAND)
    with open(os.path.join(content, "models", f"{sword}.json"), encoding="utf-8") as f:
        half = json.load(f)["half"]
    return -hand[2], -hand[2] + 2 * half[2], half[0]


def box_rect(position, radius, low, high, width, height):
    """The pixel rectangle of an upright box at `position` (x, y) from height `low` to `high`."""
    import itertools
    x, y = position
    corners = list(itertools.product((x - radius, x + radius), (y - radius, y + radius), (-low, -high)))
    px, py = project(corners, (0.0, 0.0, 0.0), width, height)
    return (max(0, int(px.min()) - BOUNDS_MARGIN), max(0, int(py.min()) - BOUNDS_MARGIN),
            min(width, int(px.max()) + 1 + BOUNDS_MARGIN), min(height, int(py.max()) + 1 + BOUNDS_MARGIN))


def check_sword(content, shots, player_size, fighter, sword, reference):
    """Run c: the sword's figure above the fighter's box around the hand; run d (unequipped):
    nothing outside the characters' boxes."""
    hand, tip, half = sword_box(content, fighter, sword)
    fighter_size = model_size(content, fighter)
    for name, image in shots.items():
        if image is None:
            continue
        use_camera(name)
        h, w = image.shape[:2]
        places = {"player": bounds((0.0, 0.0), player_size, w, h), "npc": bounds(NPC_START, fighter_size, w, h)}
        above = box_rect(NPC_START, half * BOUNDS_WIDEN, fighter_size[1] * BOUNDS_WIDEN, tip, w, h)
        print(f"run {name}: the hand at height {hand}, the sword's tip at {tip}; above the fighter {above}")
        if name == "c":
            places["sword"] = above
        # Run c: the sword's own pixels above the fighter; run d: none outside the characters.
        own = check_figures(name, image, places, reference)
        if "sword" in own:
            print(f"run c: {int(own['sword'].sum())} sword pixels above the fighter")


# The fifth connection's mannequin (slot 0): the player's appearance standing behind and beside
# the player at 2.5 times its size, facing the camera; its place comes before its dress.
MANNEQUIN_PLACE = (120.0, 150.0)
MANNEQUIN_SCALE = 2.5
MANNEQUIN_PLACE_MESSAGE, MANNEQUIN_DRESS_MESSAGE = 137, 135


def level_ground(content):
    """The z of the level ground where the characters stand: the height sample at the player's place."""
    import numpy as np
    import terrain
    from terrain_codec import to_linear
    tiles = np.fromfile(os.path.join(content, "terrain", "map.heights"), dtype="<f4")
    heights = to_linear(tiles, terrain.WIDTH, terrain.HEIGHT)
    row = int(round((terrain.HEIGHT * CELL - PLAYER_PLACE[1]) / CELL))
    return float(heights[row, int(round(PLAYER_PLACE[0] / CELL))])


def dressed(word, monster, map_id, ground):
    """The messages of a ready connection with the player alone and a mannequin of its look, on the
    ground at z `ground` (the server places it; the agents stand on the terrain)."""
    send = ready(word, monster, map_id, False, 0)[:9]
    x, y = on_map(MANNEQUIN_PLACE)
    send.append([MANNEQUIN_PLACE_MESSAGE, [0, (f32_bits(x), f32_bits(y), f32_bits(ground)), (0.0, 1.0)]])
    send.append([MANNEQUIN_DRESS_MESSAGE, [0, word, 0] + [0] * 15])
    return send


def check_mannequin(image, player_size, reference):
    """Run e: the mannequin's figure in the box of the player's look scaled 2.5 times, nothing
    else beside the player's."""
    if image is None:
        return
    use_camera("e")
    h, w = image.shape[:2]
    size = tuple(v * MANNEQUIN_SCALE for v in player_size)
    own = check_figures("e", image, {"player": bounds((0.0, 0.0), player_size, w, h),
                                     "mannequin": bounds(MANNEQUIN_PLACE, size, w, h)}, reference)
    if "mannequin" in own and own["mannequin"].any():
        # Scaled, not as the look stands: taller than 1.5 times the unscaled look's projected height.
        rows = own["mannequin"].any(axis=1).nonzero()[0]
        _, y = project([(*MANNEQUIN_PLACE, 0.0), (*MANNEQUIN_PLACE, -player_size[1])], (0.0, 0.0, 0.0), w, h)
        plain = abs(y[1] - y[0])
        tall = rows.max() - rows.min() + 1
        print(f"run e: {int(own['mannequin'].sum())} mannequin pixels, {tall} rows tall; the unscaled look {plain:.1f}")
        check(tall > 1.5 * plain, "run e: the mannequin is not drawn at its scale")


# Once the client has waited for the server's time (its message 12), the walk's 2 s pass and the
# NPC stops WALK units on: the client shows the walk frame by frame, its NPC already standing.
WALKED = [[31, [2000]], [41, [NPC_AGENT]],
          [349, [ITEM, NPC_AGENT]], [160, [PICK_UP_VALUE, NPC_AGENT, ITEM]]]
# Frames of the walking run: at 60 a second (the cap of a window out of focus) 6 s, beyond the
# start, the travel, the wait for the server's time (1.25 s) and the walk.
WALK_FRAMES = 360


# The view's camera of each drawn frame, and the place it follows when that changes, in the
# development trace.
CAMERA_LINE = re.compile(r"Game view camera on \((\S+), (\S+), (\S+)\)")
CAMERA_TRACE = re.compile(r"trace view camera eye \((\S+), (\S+), (\S+)\) look-at \((\S+), (\S+), (\S+)\) fov (\S+)")


def traced_cameras(lines):
    """The traced cameras in order: ((eye x, y, z), (look-at x, y, z), vertical field of view)."""
    out = []
    for m in map(CAMERA_TRACE.search, lines):
        if m:
            v = [float(g) for g in m.groups()]
            out.append((tuple(v[0:3]), tuple(v[3:6]), v[6]))
    return out


# Each shot's camera: the view's last traced camera of its run, relative to the place the camera
# followed last (the own character's view, standing on the ground), by shot name; project() uses
# the current one, the last shot's unless use_camera() names another.
SHOT_CAMERAS = {}
CURRENT_CAMERA = [None]


def shot_camera(lines):
    """(eye, look-at, field of view) of the run's last traced camera relative to the point it
    followed last, or None."""
    import numpy as np
    cameras = traced_cameras(lines)
    followed = [tuple(float(v) for v in m.groups()) for m in map(CAMERA_LINE.search, lines) if m]
    if not cameras or not followed:
        return None
    eye, look, fov = cameras[-1]
    origin = np.array(followed[-1])
    return np.array(eye) - origin, np.array(look) - origin, fov


def use_camera(name):
    """The camera of the shot `name` becomes the current one."""
    CURRENT_CAMERA[0] = SHOT_CAMERAS.get(name)


def camera_frame():
    """(eye, forward, side, up, tan of half the field of view) of the current camera (up is -z)."""
    import numpy as np
    camera = CURRENT_CAMERA[0]
    check(camera is not None, "no traced camera for the shot")
    eye, look, fov = camera if camera is not None else (np.array((0.0, -1.0, 0.0)), np.zeros(3), 1.0)
    f = look - eye
    f /= np.linalg.norm(f)
    s = np.cross((0.0, 0.0, -1.0), f)
    s /= np.linalg.norm(s)
    return eye, f, s, np.cross(f, s), np.tan(fov / 2)


GROUND_REACH = 3000.0  # units from the eye: the ground the figures' checks judge
MIN_FIGURE_PIXELS = 15  # the smallest figure, the sword at the checks' framing, covers about twenty


def ground_rows(width, height, reach):
    """The rows whose rays through the current camera meet the player's ground level within
    `reach` units of the eye (the camera looks low: the rows above show the sky)."""
    import numpy as np
    eye, f, s, u, t = camera_frame()
    y = (1 - 2 * (np.arange(height) + 0.5) / height) * t
    down = f[2] + y * u[2]
    return (down > 0) & (-eye[2] * np.sqrt(1 + (t * width / height) ** 2 + y ** 2) <= reach * down)


def project(points, target, width, height):
    """Pixel positions (x, y) of points relative to the own character's place (its ground at height
    0) seen by the current shot's traced camera (which looks at `target`, the character, in these
    coordinates), as the graphics back end's look-at and vertical-angle perspective place them."""
    import numpy as np
    eye, f, s, u, t = camera_frame()
    rel = np.array(points, dtype=np.float64) - eye
    depth = rel @ f
    x = (rel @ s) / (depth * t * width / height)
    y = (rel @ u) / (depth * t)
    return (x + 1) / 2 * width, (1 - y) / 2 * height


BOUNDS_WIDEN = 1.25  # the models' size records widened: poses of the looping sequence, composite scale
BOUNDS_MARGIN = 4    # pixels around the projected bounds
MOVE_TOLERANCE = 3   # pixels


def model_size(content, file_id):
    """(radius, height) of a model file's size record 0: its radius, and the larger of its top and bottom."""
    from formats import mdlread as R
    with open(os.path.join(content, "models", f"{file_id}.mdl"), "rb") as f:
        _, chunks = R.chunks(f.read())
    radius, top, bottom = next(s[1:] for s in R.animation(dict(chunks)[3001])["sizes"] if s[0] == 0)
    return radius, max(abs(top), abs(bottom))


def bounds(position, size, width, height):
    """The pixel rectangle (x0, y0, x1, y1) of a box around a character standing at `position` (x, y):
    its radius across, its height up and down from the ground (world z 0), widened."""
    import itertools
    x, y = position
    r, h = (v * BOUNDS_WIDEN for v in size)
    corners = list(itertools.product((x - r, x + r), (y - r, y + r), (-h, h)))
    px, py = project(corners, (0.0, 0.0, 0.0), width, height)
    return (max(0, int(px.min()) - BOUNDS_MARGIN), max(0, int(py.min()) - BOUNDS_MARGIN),
            min(width, int(px.max()) + 1 + BOUNDS_MARGIN), min(height, int(py.max()) + 1 + BOUNDS_MARGIN))


# How far a channel may stray from the reference shot's and still be the same ground.
REFERENCE_TOLERANCE = 4


def differs(image, reference):
    """The pixels of the shot off its reference shot's."""
    import numpy as np
    return np.any(np.abs(image.astype(int) - reference.astype(int)) > REFERENCE_TOLERANCE, axis=2)


def figure_masks(image, places, reference):
    """The shot's figure pixels (off the reference shot of its scene without the figures) and each
    rectangle's mask, by name."""
    import numpy as np
    h, w = image.shape[:2]
    figure = differs(image, reference)
    masks = {}
    for who, (x0, y0, x1, y1) in places.items():
        masks[who] = np.zeros((h, w), bool)
        masks[who][y0:y1, x0:x1] = True
    return figure, masks


def check_figures(name, image, places, reference):
    """Figure pixels (off the reference shot) inside every character's rectangle and nowhere else;
    the figure pixels of each rectangle's own part (outside the others), by name. The player, the
    camera's, stands in the reference shot too: its rectangle only holds what differs."""
    import numpy as np
    h, w = image.shape[:2]
    if not check(reference is not None and reference.shape == image.shape, f"shot {name}: no reference shot"):
        return {}
    figure, masks = figure_masks(image, places, reference)
    inside = np.logical_or.reduce(list(masks.values()))
    # Judged on the ground: above the horizon the sky's clouds drift with the clock between runs.
    use_camera(name)
    outside = ~inside & ground_rows(w, h, GROUND_REACH)[:, None]
    print(f"shot {name}: {w} x {h}, rectangles {places}, {int(figure[inside].sum())} figure pixels inside, "
          f"{int(figure[outside].sum())} outside on the ground")
    check(not figure[outside].any(), f"shot {name}: off the reference shot outside the characters' rectangles")
    own = {}
    for who, mask in masks.items():
        others = np.logical_or.reduce([m for o, m in masks.items() if o != who])
        own[who] = figure & mask & ~others
        if who != "player":
            check(own[who].sum() >= MIN_FIGURE_PIXELS, f"shot {name}: no {who} inside its rectangle")
    return own


STANCE_SLOTS = (0, 1, 2, 3, 7)
MOVEMENT_SLOTS = tuple(range(17, 31))
SLOT_LINE = re.compile(r"AvCharPlaySlot\((\d+), (\d+), (\d+)\)")


def played_slots(lines, agent):
    """(slot, sequence id) of each slot the agent's view played, in order."""
    out = []
    for line in lines:
        m = SLOT_LINE.search(line)
        if m and int(m.group(1)) == agent:
            out.append((int(m.group(2)), int(m.group(3))))
    return out


def check_slots(name, lines, agent, sequence_ids, slots, what):
    """The agent played one of `slots`, with the sequence the model resolves it to (unarmed)."""
    table = agent_view_check.fallbacks(TABLE_ROWS)
    run_ids = [r[0] for r in agent_view_check.runs(sequence_ids)]
    played = played_slots(lines, agent)
    print(f"run {name}: agent {agent} played {played}")
    found = [(slot, sid) for slot, sid in played if slot in slots]
    if check(found, f"run {name}: no {what} slot traced for agent {agent}"):
        for slot, sid in found:
            want = agent_view_check.resolve(run_ids, table, 0, slot)
            check(want is not None and want[0] == sid, f"run {name}: slot {slot} played {sid:#x}, resolves to {want}")


TABLE_ROWS = []


def check_attack(lines, sequence_ids):
    """The NPC's attack played the attack slot, with the sequence the model resolves it to, and
    its first hit (trigger 6) fired after it."""
    check_slots("a", lines, NPC_AGENT, sequence_ids, [ATTACK_SLOT], "attack")
    attack = next((i for i, line in enumerate(lines) if f"AvCharPlaySlot({NPC_AGENT}, {ATTACK_SLOT}," in line), None)
    hits = [line for line in lines[attack or 0:] if f"AvCharTrigger({NPC_AGENT}, {FIRST_HIT})" in line]
    print(f"run a: agent {NPC_AGENT} traced {len(hits)} first hits after its attack")
    check(attack is not None and hits, f"run a: no trigger {FIRST_HIT} traced after the attack")
    # The player's damage waits for the hit: applied once, right after the first hit.
    hit = next((i for i, line in enumerate(lines) if f"AvCharTrigger({NPC_AGENT}, {FIRST_HIT})" in line), None)
    damage = [i for i, line in enumerate(lines) if f"AvCharEffect({PLAYER_AGENT}, {DAMAGE_EFFECT})" in line]
    check(len(damage) == 1 and hit is not None and damage[0] > hit,
          f"run a: the player's damage traced at lines {damage}, the first hit at line {hit}")


def check_item_road(traces):
    """The item client made the item's view in both runs; in the second the NPC picked it up."""
    made = f"AvCreateItemView({ITEM_AGENT}, {ITEM})"
    picked = f"AvItemPickedUp({ITEM_AGENT}, {NPC_AGENT})"
    for name in "ab":
        check(any(made in line for line in traces.get(name, [])), f"run {name}: {made} not traced")
    check(any(picked in line for line in traces.get("b", [])), f"run b: {picked} not traced")


def check_region_music(lines, pair):
    """The region message reached the agent view, and the sound engine's music state is the
    region's pair of the generated table."""
    want = [f"AvSetRegionMusic({MUSIC_REGION})", f"music state ({pair[0]}, {pair[1]})"]
    got = [line[line.index("Av"):] if "AvSetRegionMusic" in line else line[line.index("music"):]
           for line in lines if "AvSetRegionMusic" in line or "music state" in line]
    check(got == want, f"run a: region music traced as {got}, not {want}")


def shot(wine_run, copy, folder, auth_port, frames, name, traces, options=(), label="char-view", seconds=180,
         framing=FRAMING):
    """One run of the copy with the extra `options`; its shot as an RGB array, or None (kept as
    OV_CTL_SHOTS/<label>-<name>.png when that names a folder), the run given `seconds`. Its trace
    lines go to `traces`."""
    from first_frame_check import as_rgb
    output = os.path.join(folder, f"{name}.txt")
    with open(output, "wb") as f:
        code = subprocess.run([wine_run, copy, "-nosound", "-windowed", "-devnodownload", "-authsrv",
                               f"{AUTH_HOST}:{auth_port}", "-devgame", GAME_HOST, "-devquitframes",
                               str(frames), "-devshot", f"{name}.tga", "-devtrace", f"{name}-trace.txt", *framing,
                               *options],
                              cwd=folder, timeout=seconds, stdout=subprocess.DEVNULL, stderr=f,
                              env=dict(os.environ, OV_LOG_STDERR="1", OV_CRASH_HEADLESS="1")).returncode
    with open(output, encoding="utf-8", errors="replace") as f:
        errors = [line for line in f.read().splitlines() if line.startswith("log 2 ")]
    print(f"{frames} frames: exit code {code}; {len(errors)} warnings {errors[:5]}")
    check(code == 0, f"{frames} frames: exit code {code}")
    trace = os.path.join(folder, f"{name}-trace.txt")
    if os.path.exists(trace):
        with open(trace, encoding="utf-8", errors="replace") as f:
            traces[name] = f.read().splitlines()
    SHOT_CAMERAS[name] = shot_camera(traces.get(name, []))
    use_camera(name)
    print(f"run {name}: the shot's camera (eye, look-at, field of view) {SHOT_CAMERAS[name]}")
    path = os.path.join(folder, f"{name}.tga")
    if not check(os.path.exists(path), f"{frames} frames: no shot"):
        return None
    shots = os.environ.get("OV_CTL_SHOTS")
    if shots:
        os.makedirs(shots, exist_ok=True)
        subprocess.run(["convert", path, os.path.join(shots, f"{label}-{name}.png")], timeout=60)
    with open(path, "rb") as f:
        return as_rgb(f.read(), "tga")


PICK_FRAMES = 180  # the click comes on the view's 30th drawn frame

# The NPC's health bar (tools/agent_view_check.py's model of its quads), 2.25 times as large on a
# selected character, 16 units above the head (the model's size record 1: 40 units high at the
# class's scale 1); the generator's frame outline covers 2 of the 252 texels it reads at each end.
BAR_WIDE, BAR_RAISE, NPC_HEIGHT = 2.25, 16.0, 40.0
BAR_OUTLINE = 2.0 / 252.0
BAR_SPAN_SHARE, BAR_FILL_TOLERANCE = 0.03, 2.0
HALF_HEALTH = [[164, [HEALTH_STATE, NPC_AGENT, 0, f32_bits(-0.5)]]]


def check_bar(name, image, wide, reference):
    """The NPC's bar at half health in the shot: of the rows around its projected middle, one with
    the most of its filled part; there the drawn span from the first to the last pixel off the
    reference shot (the scene without the NPC) around it, and the filled part (the bright ones)."""
    import numpy as np
    if image is None or not check(reference is not None and reference.shape == image.shape,
                                  f"run {name}: no reference shot"):
        return
    h, w = image.shape[:2]
    scale = BAR_WIDE if wide else 1.0
    quads = agent_view_check.bar_quads(0.5, 1 if wide else 0)
    # Along the bar: its ends, and the fill (quads 0-2) inside the frame's outline.
    start = min(c[1] for q in quads for c in q)
    end = max(c[1] for q in quads for c in q)
    outline = BAR_OUTLINE * (end - start)
    along = (start, end, start + outline, min(max(c[1] for q in quads[:3] for c in q), end - outline))
    z = -NPC_HEIGHT - BAR_RAISE
    # The bar faces the camera, which looks along +y: it runs along x.
    px, py = project([(NPC_START[0] + scale * v, NPC_START[1], z) for v in along], (0.0, 0.0, 0.0), w, h)
    projected = abs(px[1] - px[0])
    fill = abs(px[3] - px[2])
    x0, x1 = int(min(px)) - 20, int(max(px)) + 20
    y = int(round(py.mean()))
    drawn = differs(image, reference)
    bright = drawn & (image.max(axis=2) > 128)
    rows = range(max(0, y - 6), min(h, y + 7))
    # Of the rows with the most, the one nearest the projection (the bar is several rows high).
    row = max(rows, key=lambda r: (int(bright[r, max(0, x0):x1].sum()), -abs(r - y)))
    columns = np.nonzero(drawn[row, max(0, x0):x1])[0]
    filled = int(bright[row, max(0, x0):x1].sum())
    if not check(len(columns) > 0 and filled > 0, f"run {name}: no bar drawn around row {y}, columns {x0}..{x1}"):
        return
    span = columns.max() - columns.min() + 1
    print(f"run {name}: the bar in row {row} (projected {y}) drawn over {span} px, projected {projected:.1f}; "
          f"{filled} px filled, {fill:.1f} wanted")
    check(abs(span - projected) <= BAR_SPAN_SHARE * projected, f"run {name}: the bar's span is not its projection")
    check(abs(filled - fill) <= BAR_FILL_TOLERANCE, f"run {name}: the bar's fill does not cover half")


def npc_pixel(own):
    """The NPC's figure pixel (x, y) nearest the middle of its figure."""
    import numpy as np
    ys, xs = np.nonzero(own)
    cy, cx = ys.mean(), xs.mean()
    i = int(np.argmin((ys - cy) ** 2 + (xs - cx) ** 2))
    return int(xs[i]), int(ys[i])


# How long the pointer's run may take to show the NPC with the camera on the player.
POINTER_LIMIT = 240


# The views stand a unit above the ground's sample.
CAMERA_GROUND_SLACK = 1.5


def camera_on_player(lines, ground):
    """Whether the in-game view's last camera line looks at the player's place on the ground."""
    points = [tuple(float(v) for v in m.groups()) for m in map(CAMERA_LINE.search, lines) if m]
    if not points:
        return False
    x, y, z = points[-1]
    return (x, y) == PLAYER_PLACE and abs(z - ground) <= CAMERA_GROUND_SLACK


def pointer_click(wine_run, copy, folder, auth_port, pixel, ground, traces, name="h"):
    """A run clicked once at `pixel` of its window through the pointer, ended by Alt+F4 once the
    in-game view logged the click; its trace lines go to `traces`."""
    from frame_input_check import read, wait_for
    from ov_window_check import find_window, titled_windows, xdotool
    trace = os.path.join(folder, f"{name}-trace.txt")
    others = titled_windows(visible=False)
    program = subprocess.Popen([wine_run, copy, "-nosound", "-windowed", "-devnodownload", "-authsrv",
                                f"{AUTH_HOST}:{auth_port}", "-devgame", GAME_HOST, "-devtrace", trace, *FRAMING],
                               cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               env=dict(os.environ, OV_CRASH_HEADLESS="1"))
    try:
        window = find_window(program, POINTER_LIMIT, others)
        plays = f"AvCharPlaySlot({NPC_AGENT},"
        # The camera looks at the player's view: the shots' camera once the view stands on the ground.
        ready = lambda: plays in read(trace) and camera_on_player(read(trace).splitlines(), ground)  # noqa: E731
        shown = window is not None and wait_for(ready, POINTER_LIMIT)
        check(shown, f"run {name}: no window, NPC view or camera on the player within {POINTER_LIMIT} s")
        if shown:
            xdotool("mousemove", "--window", window, str(pixel[0]), str(pixel[1]))
            xdotool("click", "1")
            clicked = wait_for(lambda: "Game view click" in read(trace), 60)
            check(clicked, f"run {name}: the pointer's click reached no pick")
        if program.poll() is None:
            xdotool("key", "--window", window, "alt+F4")
            program.wait(timeout=60)
    except subprocess.TimeoutExpired:
        check(False, f"run {name}: the program did not end after Alt+F4")
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
    traces[name] = read(trace).splitlines()


# The map query walks a picking ray in 512 steps over 25,000 units.
MARKER_TOLERANCE = 25000.0 / 512 + 1.0
MARKER_LINE = re.compile(r"AvCreateSelectionMarker\((\S+), (\S+), (\d+)\)")


def ground_under(pixel, width, height):
    """The map point (x, y) where the current camera's ray through the pixel's centre meets the
    player's ground level: project()'s camera undone."""
    eye, f, s, u, t = camera_frame()
    x = (2 * (pixel[0] + 0.5) / width - 1) * t * width / height
    y = (1 - 2 * (pixel[1] + 0.5) / height) * t
    ray = f + x * s + y * u
    point = eye + ray * (-eye[2] / ray[2])
    return PLAYER_PLACE[0] + point[0], PLAYER_PLACE[1] + point[1]


def ground_click(width, height):
    """Run g's pixel: the ground straight ahead, far beyond the figures (the character walks
    there without turning, so the camera keeps looking along +y)."""
    return width // 2, height // 5


def check_picks(traces, size):
    """Run f clicked on the NPC: its agent selected, no marker; run g clicked on the ground ahead:
    the selection left alone, the marker on the ground under the click (seen through the camera
    of the click's frame, run f's: the character walks on after it)."""
    for name in "fgh":
        markers = [tuple(float(v) for v in m.groups()) for m in map(MARKER_LINE.search, traces.get(name, [])) if m]
        print(f"run {name}: markers {markers}")
        if name != "g":
            check(not markers, f"run {name}: a click on the NPC placed a marker")
        elif check(len(markers) == 1, "run g: no marker where the click met the ground"):
            use_camera("f")
            want = ground_under(ground_click(*size), *size)
            off = ((markers[0][0] - want[0]) ** 2 + (markers[0][1] - want[1]) ** 2) ** 0.5
            print(f"run g: the ground under the click at ({want[0]:.1f}, {want[1]:.1f}), the marker {off:.1f} off")
            check(off <= MARKER_TOLERANCE and markers[0][2] == 0, "run g: the marker is not under the click")
    for name, agent in (("f", NPC_AGENT), ("g", 0), ("h", NPC_AGENT)):
        lines = traces.get(name, [])
        clicks = [line[line.index("Game view click"):] for line in lines if "Game view click" in line]
        selected = [line[line.index("AvSelectAgent"):] for line in lines if "AvSelectAgent(" in line]
        print(f"run {name}: {clicks}, {selected}")
        check(len(clicks) == 1 and clicks[0].endswith(f"agent {agent}"), f"run {name}: the click picked {clicks}")
        if agent:
            check(f"AvSelectAgent({agent})" in selected, f"run {name}: agent {agent} not selected")
        else:
            check(not selected, f"run {name}: the ground click changed the selection ({selected})")


def player_pieces(content):
    """The own character's composite appearance word, its piece textures ({id: bytes}) and the
    model file of its skeleton."""
    import composite_check
    import composites
    with open(os.path.join(content, "composites", f"{composites.FILE_ID}.bin"), "rb") as f:
        parsed = composites.parse(f.read())
    word, _, textures, _ = composite_check.display_pieces(
        parsed, composite_check.model_id(content, "composite_low_legs"))
    skeleton = composite_check.geometry(parsed[2][composites.get_list(
        parsed, composite_check.SKELETON, 0, composite_check.DISPLAY_PROFESSION)[0]], composite_check.DISPLAY_SEX)
    return word, textures, skeleton


def main():
    import numpy as np
    import composite_check
    import composites
    wine_run, exe, tool = sys.argv[1:4]
    content = ov_content(exe)
    word, textures, skeleton = player_pieces(content)
    # The NPC is of the generator's hue-shifted monster class, its skin in the archive.
    _, monster, skin, look = next(c for c in composites.monster_classes(content) if c[0] == "tinted")
    item_model = composite_check.model_id(content, "item_pouch")
    fighter = composite_check.model_id(content, "char_link_fighter")
    sword = composite_check.model_id(content, "link_sword")
    with open(os.path.join(content, "data", "tables.json"), encoding="utf-8") as f:
        tables = json.load(f)
    TABLE_ROWS[:] = tables["seq_fallbacks"]
    with open(os.path.join(content, "models", f"{monster}.json"), encoding="utf-8") as f:
        monster_sequences = [s["id"] for s in json.load(f)["sequences"]]
    traces = {}
    with tempfile.TemporaryDirectory(prefix="ov-chv-") as folder:
        map_id, map_files = ov_map_files(exe)
        skin_file = (skin, os.path.join(content, "composites", f"{skin}.dds"))
        copy = composite_check.display_copy(wine_run, exe, tool, folder, textures, list(map_files) + [skin_file])
        if copy is None:
            return summary("character view")
        auth = AuthServer(host=AUTH_HOST, port=0, log_path=os.path.join(folder, "auth.log"), limit=400).start()
        scene = ready(word, monster, map_id, False, item_model, skin, look)
        # The reference runs first (connections 1-4): the scenes without their judged figures.
        alone = scene[:9]
        game = GameServer(host=GAME_HOST, port=GAME_PORT, log_path=os.path.join(folder, "game.log"), limit=400,
                          rules=[{"on": "ready", "conn": 1, "send": without_figures(scene)},
                                 {"on": "ready", "conn": 2, "send": alone},
                                 {"on": "ready", "conn": 3, "send": alone},
                                 {"on": "ready", "conn": 4, "send": without_figures(scene + HALF_HEALTH)},
                                 {"on": "ready", "conn": 5, "send": scene},
                                 {"on": "ready", "conn": 6, "send": ready(word, monster, map_id, True, item_model, skin, look)},
                                 {"on": 12, "conn": 6, "send": WALKED},
                                 {"on": "ready", "conn": 7, "send": armed(word, fighter, map_id, sword, False)},
                                 {"on": "ready", "conn": 8, "send": armed(word, fighter, map_id, sword, True)},
                                 {"on": "ready", "conn": 9, "send": dressed(word, monster, map_id, level_ground(content))},
                                 {"on": "ready", "conn": 10, "send": scene + HALF_HEALTH},
                                 {"on": "ready", "conn": 11, "send": scene + HALF_HEALTH},
                                 {"on": "ready", "conn": 12, "send": scene}]).start()
        try:
            references = {name: shot(wine_run, copy, folder, auth.port, frames, name, traces)
                          for frames, name in ((90, "ra"), (WALK_FRAMES, "rp"), (ARMED_FRAMES, "rq"), (PICK_FRAMES, "rh"))}
            shots = [shot(wine_run, copy, folder, auth.port, frames, name, traces)
                     for frames, name in ((90, "a"), (WALK_FRAMES, "b"))]
            armed_shots = {name: shot(wine_run, copy, folder, auth.port, ARMED_FRAMES, name, traces) for name in "cd"}
            # The mannequin's composite is built once its pieces have loaded: the longer run's frames.
            mannequin_shot = shot(wine_run, copy, folder, auth.port, WALK_FRAMES, "e", traces)
            # Clicks where the first shot shows the NPC, and on the ground at the bottom-left pixel.
            if shots[0] is not None:
                use_camera("a")
                h, w = shots[0].shape[:2]
                places = {"player": bounds((0.0, 0.0), model_size(content, skeleton), w, h),
                          "npc": bounds(NPC_START, model_size(content, monster), w, h),
                          "item": bounds(ITEM_PLACE, model_size(content, item_model), w, h)}
                own = check_figures("a", shots[0], places, references["ra"])
                x, y = npc_pixel(own["npc"]) if own.get("npc") is not None and own["npc"].any() else (0, 0)
                print(f"clicks at the NPC's pixel ({x}, {y}) and at {ground_click(w, h)}")
                for name, (px, py) in (("f", (x, y)), ("g", ground_click(w, h))):
                    bar = shot(wine_run, copy, folder, auth.port, PICK_FRAMES, name, traces, ("-devpick", f"{px}.5,{py}.5"))
                    check_bar(name, bar, name == "f", references["rh"])
                pointer_click(wine_run, copy, folder, auth.port, (x, y), level_ground(content), traces)
        finally:
            game.stop()
            auth.stop()
        travels = [e for e in game.entries if e["event"] == "preamble"]
        messages = [e["code"] for e in game.entries if e["event"] == "message"]
        print(f"game server: {len(travels)} travels, messages {sorted(set(messages))}")
        check(len(travels) == 12, f"{len(travels)} travels reached the game server")
        check(not any(e["event"] == "bad_message" for e in game.entries), "the game server could not decode a message")
    check_region_music(traces.get("a", []), tables["region_music"][MUSIC_REGION])
    check_slots("a", traces.get("a", []), NPC_AGENT, monster_sequences, STANCE_SLOTS, "stance")
    check_slots("b", traces.get("b", []), NPC_AGENT, monster_sequences, MOVEMENT_SLOTS, "movement")
    check_attack(traces.get("a", []), monster_sequences)
    check_item_road(traces)
    check_picks(traces, (1024, 768) if shots[0] is None else shots[0].shape[1::-1])
    player_size = model_size(content, skeleton)
    check_sword(content, armed_shots, player_size, fighter, sword, references["rq"])
    check_mannequin(mannequin_shot, player_size, references["rp"])
    if any(image is None for image in shots):
        return summary("character view")
    h, w = shots[0].shape[:2]
    npc_size = model_size(content, monster)
    walked = (NPC_START[0] + WALK, NPC_START[1])
    figures = []
    item_size = model_size(content, item_model)
    for name, image, npc, reference in zip("ab", shots, (NPC_START, walked), (references["ra"], references["rp"])):
        use_camera(name)
        places = {"player": bounds((0.0, 0.0), player_size, w, h), "npc": bounds(npc, npc_size, w, h)}
        # The item lies in the first shot; in the second it was picked up: nothing of it is left.
        if name == "a":
            places["item"] = bounds(ITEM_PLACE, item_size, w, h)
        figures.append(check_figures(name, image, places, reference))
    # The NPC's figure moved by its walk's projection: the centres of its columns, against the walk
    # at half the figure's height, where its widest columns are.
    centres = [np.nonzero(f["npc"].any(axis=0))[0] for f in figures if "npc" in f]
    if len(centres) == 2 and all(len(c) for c in centres):
        moved = (centres[1].min() + centres[1].max()) / 2 - (centres[0].min() + centres[0].max()) / 2
        middle = -npc_size[1] / 2
        x, _ = project([(*NPC_START, middle), (*walked, middle)], (0.0, 0.0, 0.0), w, h)
        print(f"the NPC moved {moved:.1f} pixels across, its walk projects to {x[1] - x[0]:.1f}")
        check(abs(moved - (x[1] - x[0])) <= MOVE_TOLERANCE, "the NPC's figure did not move by its walk")
    return summary("character view")


if __name__ == "__main__":
    sys.exit(main())
