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
{position}. ready_split sends the readiness bits 0 and 1 in two notices, the second after the
others of the entry (a character set before the view exists).

    scene = WorldScene(game, auth, map_id, kind=1, walks=[{"agent": PLAYER, "goal": (x, y), "at": 1.0}])
"""
import threading

from netproto import codec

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
# Places relative to the player's: the NPC nearer than the second player.
NPC_OFFSET, OTHER_OFFSET = (-100.0, 150.0), (300.0, 400.0)
# On the generator's level ground at height 0 (the camera's look-at point stays at z -20 or higher).
LEVEL_PLACE = (1400.0, 7600.0)
UNSCALED = 100 << 24
SPEED = 100.0   # units a second


def character(agent, identity, place, team=TEAM, facing=(1.0, 0.0), speed=SPEED):
    """Message 33 (JSON form) for a standing character agent."""
    inf = float('inf')
    radius = 0x41A00000   # 20.0 as float bits
    return [33, [agent, identity, 1, 1, list(place), 0, list(facing), 1, speed, 1.0, radius, team,
                 radius, 0, 0, CLOCK_START, 0, [0.0, 0.0], [inf, inf], 0, 0, [inf, inf], 0]]


def load_notice(map_id, kind, place):
    """The instance's load notice (mission message 425) of the map, of the instance kind."""
    return [425, [OWN_PLAYER, 200, kind, 8, 4, kind, map_id, list(place), 0, 128, 2, 'Vale', bytes(range(8)).hex()]]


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
    HANDLERS = {67: 'on_own_move', 68: 'on_own_move_to', 70: 'on_own_turn', 77: 'on_own_stop'}

    def __init__(self, game, auth, map_id, kind=EXPLORABLE, place=LEVEL_PLACE, facing=(1.0, 0.0),
                 appearance=None, npc_model=(1, 2, UNSCALED), walks=(), speed=SPEED, extra=(), name='Ann',
                 ready_split=False):
        """place, facing: the player's; appearance: the player's appearance word (None: its
        summary's on the auth server); npc_model: (model file, skin file, look) of the NPC's class;
        walks: [{agent, goal, at}]; extra: more messages (JSON form) after the entry."""
        self.game, self.auth, self.map_id, self.kind = game, auth, map_id, kind
        self.place, self.facing, self.speed = tuple(place), tuple(facing), speed
        self.appearance, self.npc_model, self.name = appearance, npc_model, name
        self.walks = [dict(w) for w in walks]
        self.extra = list(extra)
        self.ready_split = ready_split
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
            load_notice(self.map_id, self.kind, self.place),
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
        ] + ([[35, [PLAYER, 2]]] if self.ready_split else []) + self.extra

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
