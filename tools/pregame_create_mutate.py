"""pregame_check.py's "create-mutate" run: the creation wizard over loopback under server data of a
fixed, printed seed (tools/pregame_create.py's road to the wizard, the program reporting failed
assertions without a window).

While the wizard shows its first step, the game server's creation scene sends, in random order:
refusals (mission message 400) with random codes, item messages of every kind the creation
character's items come in (inventories, bags, placements, removals, updates, 351 and 353) with
random owners, bags and items (agents nobody knows, items that do not exist), profession reports
of the creation character with any profession; the auth server sends replies (message 3) to
requests never made (a selection result before any acceptance). Then acceptances (mission message
397) with data lengths from 0 to 255 (the edges first), random records, maps and names, each
after the previous one's selection ended (the auth server refuses names not on the account: the
selection error); the last one names a character of the account, whose selection succeeds and
enters the game with the random data as its summary. Throughout, the program neither asserts nor
crashes: it ends with code 0 when closed, and the trace holds no report.
"""
import os
import random
import re
import time

import pregame_create
import ui_screen
from check_util import check
from frame_input_check import wait_for
from gc_game_mutation import random_values
from netproto.creation_scene import CREATION_AGENT, CreationScene

SEED = 0x208C4EA7
ROUNDS = 120
ACCEPTANCES = 12
EDGE_LENGTHS = [0, 1, 63, 64, 65, 255]
ITEM_CODES = [321, 322, 325, 327, 328, 336, 351, 353, 354, 357]
REFUSED, ACCEPTED, PROFESSION, AUTH_REPLY = 400, 397, 184, 3
SELECT_FAILED = re.compile(r"^0 CharCreate: box child 18 kind 35 code (\d+)", re.M)
ASSERTED = re.compile(r"assert|Crash report", re.I)


def round_message(rng, game):
    """One random message of the first phase: (server, code, values)."""
    kind = rng.choice(["refusal", "items", "items", "items", "profession", "reply"])
    if kind == "refusal":
        return "game", REFUSED, [rng.getrandbits(32)]
    if kind == "profession":
        return "game", PROFESSION, [CREATION_AGENT, rng.getrandbits(8), 0, 0]
    if kind == "reply":
        return "auth", AUTH_REPLY, [rng.getrandbits(32), rng.choice([0, 1, 77, rng.getrandbits(32)])]
    code = rng.choice(ITEM_CODES)
    values = random_values(rng, game.server_table[code].fields)
    # Now and then about the creation character or a small item id, which the scene's items use.
    if code not in (351, 353, 354, 357) and rng.random() < 0.3:
        values[0] = CREATION_AGENT
    elif rng.random() < 0.3:
        values[0] = rng.randrange(100, 140)
    return "game", code, values


def acceptance(rng, length, name):
    record = bytes(rng.getrandbits(8) for _ in range(16))
    return [record, name, rng.getrandbits(16), [rng.getrandbits(8) for _ in range(length)]]


def mutate(screen, auth, game):
    rng = random.Random(SEED)
    print(f"seed {SEED:#x}: {ROUNDS} rounds, {ACCEPTANCES} acceptances")
    conn = game.connection()
    for _ in range(ROUNDS):
        server, code, values = round_message(rng, game)
        (auth if server == "auth" else game).send(code, values)
        time.sleep(rng.choice([0, 0, 0.02, 0.1]))
        if not check(screen.program.poll() is None, f"the program ended after message {code} {values}"):
            return
    lengths = EDGE_LENGTHS + [rng.randrange(256) for _ in range(ACCEPTANCES - len(EDGE_LENGTHS))]
    for n, length in enumerate(lengths):
        last = n == len(lengths) - 1
        name = pregame_create.OTHER_NAME if last else "".join(
            chr(rng.randrange(0x41, 0x7B)) for _ in range(rng.randrange(1, 21)))
        failed = len(SELECT_FAILED.findall(screen.trace()))
        game.send(ACCEPTED, acceptance(rng, length, name))
        if last:
            break
        ended = wait_for(lambda: len(SELECT_FAILED.findall(screen.trace())) > failed, 30)
        check(ended, f"acceptance {n} ({length} bytes, '{name}'): no selection error")
        if not check(screen.program.poll() is None, f"the program ended after acceptance {n}"):
            return
    entered = wait_for(lambda: "0 trace ui game enter target" in screen.trace(), 30)
    check(entered, f"the last acceptance ({pregame_create.OTHER_NAME}) did not enter the game")
    time.sleep(5)
    print(f"selection errors: {SELECT_FAILED.findall(screen.trace())}; connection {conn.number if conn else None}")


def run(exe, wine_run, tool, stand_in, pc, shots):
    import shutil
    import tempfile

    import pregame_full
    from game_server import GameServer
    from ui_shell_check import CLIENT_PORT, session_map
    mission = session_map(exe)
    chars = pregame_full.characters(mission)[1:]
    folder = tempfile.mkdtemp(prefix="ov-create-mutate-")
    game = GameServer(host=pregame_create.GAME_HOST, port=CLIENT_PORT, log_path=os.path.join(folder, "game.log"),
                      limit=280).start()
    try:
        with ui_screen.login_session(exe, wine_run, tool, stand_in, pc.PASSWORD, [], "create-mutate", shots,
                                     characters=chars, extra_slots=1, status=0,
                                     environment={"OV_CRASH_HEADLESS": "1"}) as (screen, auth):
            if screen is None:
                return
            auth.data["game_server"] = {"host": pregame_create.GAME_HOST, "port": CLIENT_PORT}
            CreationScene(game, auth)
            if pc.selection_up(screen, 3) is None:
                return
            if pregame_create.open_wizard(screen, pc, game):
                mutate(screen, auth, game)
            screen.key("alt+F4")
            code = screen.wait_exit(60)
            trace = screen.trace()
            if shots:
                with open(os.path.join(shots, "create-mutate-trace.txt"), "w", encoding="utf-8") as out:
                    out.write(trace)
            reports = [line for line in trace.splitlines() if ASSERTED.search(line)]
            print(f"exit code {code}; {len(reports)} report lines")
            check(code == 0, f"the program ended with {code}")
            check(not reports, f"reported: {reports[:3]}")
            check(not [e for e in game.entries if e.get("event") == "bad_message"], "the game server could not decode a request")
    finally:
        game.stop()
        shutil.rmtree(folder, ignore_errors=True)
