"""The game server's world scene: a map entered as a session's travel enters it.

Once a travel's key exchange is done (any travel but one the creation scene, attached before it,
took for character creation), the scene sends what entering the generated map takes, in the order a
session gets it: the clock's start (32), the instance's load notice of the map (425) as an outpost
(instance kind 0) or an explorable instance (kind 1), the own team (243), the NPC's class (86:
its model, skin and look, its info flags and its name, an encoded text), the own player entry
(89) and character (33) of the account's character on the auth server (its name, and the
appearance word of its summary data, unless one is given), its readiness (agent notice 35 with
bits 0 and 1), its appearance value (160 value 0) and the report that the agents come (172), then
the NPC (33) and a second player (89, 33).

Key action 149 (Tab) cycles through the agents of its label mask, which depends on the kind
alone: the outpost's mask (0x2000001) takes allegiance 1, so there the NPC is of the own team
with info flags 0x30 and stands nearer to the player than the second player does; the
explorable instance's mask (0x2008) takes another team's, so there the NPC is of another team.

The server's clock then runs: every TICK seconds the connection gets the elapsed time (31), and
each scripted walk {agent, goal (x, y), at (seconds of the server's time after the entry)} is
sent as a move (42) once its time has come (walk() sends one at once); agents walk at their
creation's speed. The scene
logs "world_entered" {kind, map, player}, "walk" {agent, goal} and "tick" {ms} every second.

Request answers: HANDLERS maps a client message code to the name of the scene's method that
answers it (conn, msg, rule), as the game server calls its handlers; later answers add a row and
a method (or a subclass does). The own character's moves are answered as a server does: a
keyboard move (67: position, plane, velocity toward the target 768 units ahead, kind) and a move
to a point (68) send the own agent there at its speed (agent message 42), a stop (77: the
position where the character stopped) stops it (41); a turn in place (70) is only logged. Each
logs "own_move" {kind, position, goal}, "own_move_to" {goal}, "own_turn" {angle, factor} or "own_stop"
{position}. A chat line (106) logs "chat" {agent, text} and comes back as a server sends it: the
text (93) and the own player's line on the prefix's channel (97); a line beginning "hello" gets the
NPC's answer (93, 95 from the NPC named NPC_SPEAKER), each logged as "chat_reply" {channel, text};
error_line(text) sends a line on the error channel, state_flags(flags) the player's state flags
(0x10: dead), cinematic(script) plays a cinematic script. ready_split sends the readiness bits 0 and 1 in two notices, the second after the
others of the entry (a character set before the view exists).

speak() makes the agents talk at once: the NPC's own line NPC_LINE (character message 166, a
literal text), the second player's line OTHER_LINE of 40 characters on channel 3 (93, 97) and a
gain of POINTS on the own character's counter 0 (239: a floating text over the player), logged as
"speech" {npc, other, points}.

Heroes and pets (COMMANDER_HEROES, COMMANDER_PETS for the commander check): each hero's pool data
(116), its character (33) and activation (114) in its behaviour mode, then the own party with
the player and the heroes in order (471, 464, 455 each, 472, 439); each pet's character and its
entry (179). The commanders' requests are confirmed as a server does: a behaviour mode (23)
with message 98, a target (24) with 99, each logged as "command" {code, agent, value};
remove_hero(agent) takes a hero out of the party (456).

    scene = WorldScene(game, auth, map_id, kind=1, walks=[{"agent": PLAYER, "goal": (x, y), "at": 1.0}])
"""
import os
import sys
import threading

from netproto import codec

_CONTENT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), 'content')
if _CONTENT not in sys.path:
    sys.path.insert(0, _CONTENT)
from formats import textenc  # noqa: E402

OUTPOST, EXPLORABLE = 0, 1
CLOCK_START = 1000
TICK = 0.1   # seconds between the clock's messages
TEAM, OTHER_TEAM = 0x74656131, 0x74656132
OWN_PLAYER, SECOND_PLAYER = 1, 2
PLAYER, NPC, OTHER = 10, 11, 12   # agent ids
NPC_CLASS = 3
NPC_FLAGS = 0x30   # info flags that make an NPC of the own team allegiance 1
NPC_NAME = 5       # an encoded text: the number word of text 5
READY_BITS = 3     # agent notice 35: bits 0 and 1
PLAYER_IDENTITY, NPC_IDENTITY = 0x30000000, 0x20000000
# Chat: the channels of the tabs' prefixes (any other line is on channel 3), the text that holds a
# literal, the NPC's name in its lines and its answer to a greeting.
CHAT_CHANNELS = {'!': 3, '%': 0, '@': 9, '#': 11, '$': 12}
CHAT_TEXT_LITERAL = 8
NPC_SPEAKER, NPC_ANSWER = 'Keeper', 'Well met, traveller.'
# speak(): the NPC's line, the second player's 40 characters and the own character's gain.
NPC_LINE = 'Fair winds to you.'
OTHER_LINE = 'The eastern pass is open again, friends!'
POINTS = 50
ERROR_CHANNEL = 7
# Places relative to the player's: the NPC nearer than the second player.
NPC_OFFSET, OTHER_OFFSET = (-100.0, 150.0), (300.0, 400.0)
# On the generator's level ground at height 0 (the camera's look-at point stays at z -20 or higher).
LEVEL_PLACE = (1400.0, 7600.0)
PARTY = 1
# The commander check's heroes of the player and the pet of the first one, beside the player.
COMMANDER_HEROES = ({'hero': 3, 'agent': 13, 'name': 'Ivo', 'mode': 1, 'offset': (60.0, -80.0)},
                    {'hero': 7, 'agent': 14, 'name': 'Lia', 'mode': 0, 'offset': (-60.0, -80.0)})
COMMANDER_PETS = ({'agent': 15, 'owner': 13, 'name': 'Rex', 'mode': 1, 'offset': (0.0, -120.0)},)
UNSCALED = 100 << 24
SPEED = 100.0   # units a second


def character(agent, identity, place, team=TEAM, facing=(1.0, 0.0), speed=SPEED):
    """Message 33 (JSON form) for a standing character agent."""
    inf = float('inf')
    radius = 0x41A00000   # 20.0 as float bits
    return [33, [agent, identity, 1, 1, list(place), 0, list(facing), 1, speed, 1.0, radius, team,
                 radius, 0, 0, CLOCK_START, 0, [0.0, 0.0], [inf, inf], 0, 0, [inf, inf], 0]]


MAP_NUMBER = 200  # the instance's map: its mission record shows no title


def load_notice(map_id, kind, place, number=MAP_NUMBER):
    """The instance's load notice (mission message 425) of the map file, of the instance kind, as
    the map of that number."""
    return [425, [OWN_PLAYER, number, kind, 8, 4, kind, map_id, list(place), 0, 128, 2, 'Vale',
                  bytes(range(8)).hex()]]


def named(entry):
    """(name, appearance word of the summary data) of an account's character record."""
    import char_summary
    decoded = char_summary.read(bytes(entry.get('data', [])))
    return entry['name'], decoded[0][0] if decoded else 0


def account_character(auth, preamble):
    """(name, appearance word) of the preamble's character on the auth server: of its account
    the character of its record, else the first; a travel of no account (-devgame's) the first
    account's first; None when there is none."""
    accounts = auth.data.get('accounts', []) if auth else []
    account = next((a for a in accounts if a.get('account_id') == preamble.get('account_id')),
                   accounts[0] if accounts else None)
    characters = account.get('characters', []) if account else []
    entry = next((c for c in characters if c.get('record') == preamble.get('character')),
                 characters[0] if characters else None)
    return named(entry) if entry else None


class WorldScene:
    HANDLERS = {67: 'on_own_move', 68: 'on_own_move_to', 70: 'on_own_turn', 77: 'on_own_stop', 106: 'on_chat',
                23: 'on_command_mode', 24: 'on_command_target'}

    def __init__(self, game, auth, map_id, kind=EXPLORABLE, place=LEVEL_PLACE, facing=(1.0, 0.0),
                 appearance=None, npc_model=(1, 2, UNSCALED), walks=(), speed=SPEED, extra=(), name='Ann',
                 ready_split=False, heroes=(), pets=(), number=MAP_NUMBER):
        """place, facing: the player's; appearance: the player's appearance word (None: its
        summary's on the auth server); npc_model: (model file, skin file, look) of the NPC's class;
        walks: [{agent, goal, at}]; extra: more messages (JSON form) after the entry; heroes:
        [{hero, agent, name, mode, offset}] of the player; pets: [{agent, owner, name, mode, offset}];
        number: the map's number the instance loads as."""
        self.game, self.auth, self.map_id, self.kind = game, auth, map_id, kind
        self.place, self.facing, self.speed = tuple(place), tuple(facing), speed
        self.appearance, self.npc_model, self.name = appearance, npc_model, name
        self.walks = [dict(w) for w in walks]
        self.extra = list(extra)
        self.ready_split = ready_split
        self.heroes, self.pets = [dict(h) for h in heroes], [dict(p) for p in pets]
        self.number = number
        game.scenes.append(self)
        for code, method in self.HANDLERS.items():
            game.handlers[code] = getattr(self, method)

    def at(self, offset):
        return (self.place[0] + offset[0], self.place[1] + offset[1])

    def entry(self, conn):
        """The entry's messages (JSON form)."""
        found = account_character(self.auth, conn.preamble)
        name, word = found if found else (self.name, 0)
        if self.appearance is not None:
            word = self.appearance
        conn.state['world'] = {'player': name, 'appearance': word}
        own = self.kind == OUTPOST
        model, skin, look = self.npc_model
        return [
            [32, [CLOCK_START]],
            load_notice(self.map_id, self.kind, self.place, self.number),
            [243, [TEAM]],
            [86, [NPC_CLASS, model, skin, look, 0, NPC_FLAGS if own else 0, 5, 7, chr(0x100 + NPC_NAME)]],
            [89, [OWN_PLAYER, PLAYER, word, 0, 0, 0, name]],
            character(PLAYER, PLAYER_IDENTITY + OWN_PLAYER, self.place, facing=self.facing, speed=self.speed),
            [35, [PLAYER, 1 if self.ready_split else READY_BITS]],
            [160, [0, PLAYER, word]],
            [172, []],
            character(NPC, NPC_IDENTITY + NPC_CLASS, self.at(NPC_OFFSET), TEAM if own else OTHER_TEAM),
            [89, [SECOND_PLAYER, OTHER, word, 0, 0, 0, 'Bo']],
            character(OTHER, PLAYER_IDENTITY + SECOND_PLAYER, self.at(OTHER_OFFSET)),
        ] + self.party() + ([[35, [PLAYER, 2]]] if self.ready_split else []) + self.extra

    def party(self):
        """The heroes, their party and the pets (JSON form); nothing without heroes and pets."""
        out = []
        for h in self.heroes:
            out += [[116, [h['hero'], 10, 1, 2, 0, 0, 0, 0, 0] + [0] * 10 + [h['name']]],
                    character(h['agent'], NPC_IDENTITY + NPC_CLASS, self.at(h['offset'])),
                    [114, [h['hero'], h['agent'], 0, h['mode']]]]
        if self.heroes:
            out += [[471, [PARTY]], [464, [PARTY, OWN_PLAYER, 0]]]
            out += [[455, [PARTY, OWN_PLAYER, h['agent'], h['hero'], 0]] for h in self.heroes]
            out += [[472, [PARTY]], [439, [PARTY, 1]]]
        for p in self.pets:
            out += [character(p['agent'], NPC_IDENTITY + NPC_CLASS, self.at(p['offset'])),
                    [179, [p['agent'], p['owner'], p['name'], 0, 0, p['mode']]]]
        return out

    def on_command_mode(self, conn, msg, rule):
        agent, mode = msg.values
        conn.send(98, [agent, mode])
        conn.log('command', code=23, agent=agent, value=mode)

    def on_command_target(self, conn, msg, rule):
        agent, target = msg.values
        conn.send(99, [agent, target])
        conn.log('command', code=24, agent=agent, value=target)

    def remove_hero(self, agent, number=None):
        """The hero out of the party, on the newest connection unless a number is given."""
        conn = self.game.connection(number)
        self.send_json(conn, 456, [PARTY, OWN_PLAYER, agent])
        conn.log('hero_removed', agent=agent)

    def on_own_move(self, conn, msg, rule):
        """A keyboard move: the own agent walks toward position + velocity (the client's target)."""
        (x, y), plane, (vx, vy), kind = msg.values
        goal = (x + vx, y + vy)
        conn.send(42, [PLAYER, goal, plane, plane])
        conn.log('own_move', kind=kind, position=[x, y], goal=list(goal))

    def on_own_move_to(self, conn, msg, rule):
        point, plane = msg.values
        conn.send(42, [PLAYER, tuple(point), plane, plane])
        conn.log('own_move_to', goal=list(point))

    def on_own_turn(self, conn, msg, rule):
        import struct
        angle, factor = (struct.unpack('<f', struct.pack('<I', v))[0] for v in msg.values)
        conn.log('own_turn', angle=angle, factor=factor)

    def on_own_stop(self, conn, msg, rule):
        point, _plane = msg.values
        conn.send(41, [PLAYER])
        conn.log('own_stop', position=list(point))

    def on_chat(self, conn, msg, rule):
        """A chat line (request 106): logged, sent back, and a greeting answered by the NPC."""
        agent, text = msg.values
        conn.log('chat', agent=agent, text=text)
        channel = CHAT_CHANNELS.get(text[:1], 3)
        said = text[1:] if text[:1] in CHAT_CHANNELS else text
        self.send_chat_text(conn, said)
        conn.send(97, [OWN_PLAYER, channel])
        conn.log('chat_reply', channel=channel, text=said)
        if said.lower().startswith('hello'):
            self.send_chat_text(conn, NPC_ANSWER)
            conn.send(95, [NPC, channel, NPC_SPEAKER])
            conn.log('chat_reply', channel=channel, text=NPC_ANSWER)

    def speak(self, number=None):
        """The NPC's line, the second player's line on channel 3 and the own character's gain, on
        the newest connection unless a number is given."""
        conn = self.game.connection(number)
        conn.send(166, [NPC, ''.join(chr(w) for w in textenc.encode(CHAT_TEXT_LITERAL, (7, NPC_LINE))[:-1])])
        self.send_chat_text(conn, OTHER_LINE)
        conn.send(97, [SECOND_PLAYER, 3])
        conn.send(239, [0, POINTS])
        conn.log('speech', npc=NPC_LINE, other=OTHER_LINE, points=POINTS)

    def send_chat_text(self, conn, said):
        """Message 93: the encoded text of a literal, cut to what the message holds."""
        words = textenc.encode(CHAT_TEXT_LITERAL, (7, said[:100]))
        conn.send(93, [''.join(chr(w) for w in words[:-1])])

    def error_line(self, said, number=None):
        """A line on the error channel now (93, then the own player's line 94 on channel 7), on the
        newest connection unless a number is given; logged as "error_line" {text}."""
        conn = self.game.connection(number)
        self.send_chat_text(conn, said)
        conn.send(94, [OWN_PLAYER, ERROR_CHANNEL])
        conn.log('error_line', text=said)

    def state_flags(self, flags, agent=PLAYER, number=None):
        """An agent's whole state flags now (241; 0x10 dead), on the newest connection unless a
        number is given; logged as "state_flags" {agent, flags}."""
        conn = self.game.connection(number)
        conn.send(241, [agent, flags])
        conn.log('state_flags', agent=agent, flags=flags)

    def cinematic(self, script, number=None):
        """A cinematic now: the script's bytes in chunks of 1,024 (262, an empty one ending them),
        its begin (261), section 1 started (258) and marked finishing (263); logged as "cinematic"
        {bytes}."""
        conn = self.game.connection(number)
        for at in range(0, len(script), 1024):
            self.send_json(conn, 262, [list(script[at:at + 1024])])
        for code, values in ((262, [[]]), (261, []), (258, [1]), (263, [])):
            self.send_json(conn, code, values)
        conn.log('cinematic', bytes=len(script))

    def send_json(self, conn, code, values):
        conn.send(code, codec.from_json(self.game.server_table[code].fields, values))

    def on_ready(self, conn):
        if not conn.preamble.get('ok') or conn.state.get('creation'):
            return
        for code, values in self.entry(conn):
            self.send_json(conn, code, values)
        conn.log('world_entered', kind=self.kind, map=self.map_id, player=conn.state['world']['player'])
        threading.Thread(target=self.run_clock, args=(conn,), daemon=True).start()

    def send_walk(self, conn, agent, goal):
        conn.send(42, [agent, tuple(float(v) for v in goal), 0, 0])
        conn.log('walk', agent=agent, goal=list(goal))

    def walk(self, agent, goal, number=None):
        """A walk now, on the newest connection unless a number is given (a check's, once the
        client shows what it waits for)."""
        self.send_walk(self.game.connection(number), agent, goal)

    def run_clock(self, conn):
        """The server's time: TICK seconds each tick, the walks whose time has come."""
        ms, waiting = 0, sorted(self.walks, key=lambda w: w['at'])
        step = int(TICK * 1000)
        while not conn.closed.wait(TICK):
            ms += step
            try:
                conn.send(31, [step])
                while waiting and waiting[0]['at'] * 1000 <= ms:
                    walk = waiting.pop(0)
                    self.send_walk(conn, walk['agent'], walk['goal'])
            except OSError:
                return
            except Exception:   # the connection's key or socket went: the clock ends with it
                return
            if ms % 1000 == 0:
                conn.log('tick', ms=ms)


# ---- the compass's scene: map markers, an explored grid and a quest whose marker moves --------------

# Markers {number, offset from the player's place, team colour, flags (2: on the compass, 1: even
# where unexplored), icon file, tooltip}: two shown anywhere (one of them team-coloured), one far
# beyond the ring, one that needs its explored cell, one never on the compass. Texts of 7 units at most.
COMPASS_MARKERS = (
    {'n': 1, 'offset': (1200.0, 900.0), 'team': 0, 'flags': 3, 'icon': 388801, 'text': 'Well'},
    {'n': 2, 'offset': (-1800.0, -1500.0), 'team': 2, 'flags': 3, 'icon': 388802, 'text': 'Mill'},
    {'n': 3, 'offset': (20000.0, 0.0), 'team': 0, 'flags': 3, 'icon': 388801, 'text': 'Ford'},
    {'n': 4, 'offset': (500.0, -2500.0), 'team': 0, 'flags': 2, 'icon': 388802, 'text': 'Cairn'},
    {'n': 5, 'offset': (-2500.0, 600.0), 'team': 0, 'flags': 1, 'icon': 388801, 'text': 'Hollow'},
)
COMPASS_GRID = (32, 32)  # cells, none explored
COMPASS_QUEST = {'id': 7, 'offset': (-600.0, 1800.0), 'moved': (12000.0, 3000.0), 'name': 'Lantern'}


def compass_messages(place):
    """The compass's scene after the entry (JSON form, for WorldScene's `extra`): the grid (139, 138),
    the markers (141) and the quest (73), all around `place`."""
    width, height = COMPASS_GRID
    words = width * height // 32
    out = [[139, [width, height, words * 4]], [138, [[0] * words]]]
    for m in COMPASS_MARKERS:
        at = (place[0] + m['offset'][0], place[1] + m['offset'][1])
        out.append([141, [m['n'], at, 0, m['team'], m['flags'], m['icon'], m['text']]])
    q = COMPASS_QUEST
    out.append([73, [q['id'], (place[0] + q['offset'][0], place[1] + q['offset'][1]), 0, 0, 0, q['name'], '', '', 0]])
    return out


def move_quest(scene, number=None):
    """The quest's marker to its moved place (83), on the newest connection unless a number is given."""
    q = COMPASS_QUEST
    conn = scene.game.connection(number)
    at = (scene.place[0] + q['moved'][0], scene.place[1] + q['moved'][1])
    scene.send_json(conn, 83, [q['id'], at, 0, 0])
    conn.log('quest_moved', quest=q['id'], goal=list(at))


def remove_marker(scene, n, number=None):
    """Marker n taken off the map (143)."""
    conn = scene.game.connection(number)
    scene.send_json(conn, 143, [n])
    conn.log('marker_removed', marker=n)
