"""pregame_check.py's "create" run: character creation over loopback, tools/auth_server.py and
tools/game_server.py with its creation scene (tools/netproto/creation_scene.py) in this process
(tools/ui_screen.py's login session with the portal's stand-in).

- The typed login reaches the selection of two characters and one free slot, SlotOrder listing
  the two; "CharCreate" opens the play-mode page, whose "Next" (Return) travels to no map (the
  default redirect): the scene sends mission message 399 and the game screen makes the creation
  wizard (its traced children); the capture shows the campaign cards in the "Chapter" rectangle.
- Left picks the second campaign, then "StateNext" steps through the campaign, profession, sex,
  appearance and body steps (each step's panel traced as made). At the profession step Right twice
  picks two professions at once; at the body step two swatches of each of three pieces are
  clicked at once. At the name step the name typed is "Tessa Marrow", which the scene refuses:
  request 145 with that name, the refusal traced with the server's code (capture). Return closes
  the dialog: the name step's controls come back.
- "Tessa Vane" typed and "StateCreate": request 145 with it and the appearance word the wizard
  traced, the new character on the auth server's account, the selection request 10 with the name.
  The game server's log holds the outfit requests (102), each followed by its burst of dye
  requests (138) for the creation slots' equipment slots, and the dye changes' own 138s, as the
  program traced sending them: the outfit requests at least 50 ms apart, the dye changes at least
  500 ms apart by its clock. The doll put the scene's items on, and neither the item client nor
  the doll refused any.
- The game entry: the travel to the map of the new character's summary asked of the game server
  (party request 184), which the scene answers with the travel to itself (426); the new connection
  for that map gets the clock and the instance's load notice, the loading screen (screen state 7)
  comes, and the agent model's report brings the in-game view (screen state 8). Once the loading
  screen has faded out and closed, the capture shows the in-game view's mission picture in its
  border.
- Closed, the program has uploaded SlotOrder with the new character's byte between the other two,
  by name.
"""
import json
import re
import time

import prefs_blob
import ui_screen
import ui_shell_check
from check_util import check
from frame_input_check import wait_for

REFUSED_NAME, NEW_NAME = "Tessa Marrow", "Tessa Vane"
OTHER_NAME = "Mira Fenn"  # one of the account's two characters
GAME_HOST = "127.0.0.43"
SELECT_MESSAGE, CREATE_REQUEST, TRAVEL_REQUEST = 10, 145, 184
OWNER = "CharCreate"
REFUSAL = re.compile(r"^0 CharCreate: creation of '(.+)' refused with code (\d+)$", re.M)
PAGE_STATE = re.compile(r"^0 UiPregameScene: screen state 3$", re.M)
SUBMITTED = re.compile(r"^0 CharCreate: submitting '(.+)' appearance ([0-9A-F]{8})$", re.M)
WORN = re.compile(r"^0 CrDoll: equipment slot (\d+) item (\d+)$", re.M)
OUTFIT_REQUEST, DYE_REQUEST = 102, 138
SLOT_ORDER, SLOT_ORDER_BEFORE, SLOT_ORDER_AFTER = 1, [1, 2], [1, 3, 2]
# Each outfit request's dyes: the equipment slots of creation slots 0-6.
BURST_SLOTS = [4, 2, 3, 6, 5, 0, 1]
OUTFIT_SPACING_MS, DYE_SPACING_MS = 50, 500
OUTFIT_SENT = re.compile(r"^0 Creation: outfit request (\d+) (\d+) at (\d+) ms$", re.M)
DYE_SENT = re.compile(r"^0 Creation: dye request (\d+) (\d+) at (\d+) ms$", re.M)
STEP_PANELS = ["Chapter", "Profession", "Sex", "Appearance", "BodyScale", "Name"]
DYED_PIECES = ["Torso", "Legs", "Feet"]
CAMPAIGN = 2


def auth_messages(auth, code):
    return [e["fields"] for e in auth.entries if e.get("event") == "message" and e.get("code") == code]


def game_entries(game, event, **match):
    return [e for e in game.entries if e.get("event") == event and all(e.get(k) == v for k, v in match.items())]


def type_name(screen, name):
    """Replaces the name entry's text (the name step keeps the keyboard focus)."""
    ui_screen.xdotool("windowfocus", "--sync", screen.current())
    ui_screen.xdotool("key", "--delay", "40", *(["BackSpace"] * 24))
    ui_screen.xdotool("type", "--delay", "60", name)
    time.sleep(1)


def open_wizard(screen, pc, game):
    buttons = ui_screen.settled(screen, "UiChSelect", ["CharCreate"])
    if not check(buttons, "the create button was not placed"):
        return None
    time.sleep(2)
    screen.capture(lambda s: True, "create-select")
    # The free slot's card picked, whose Return is the create button's.
    for _ in range(2):
        screen.key("Right")
        time.sleep(1.5)
    print(f"selected: {pc.SELECTED.findall(screen.trace())[-2:]}")
    screen.key("Return")
    if not wait_for(lambda: PAGE_STATE.search(screen.trace()), 15):
        screen.click(buttons["CharCreate"])
        wait_for(lambda: PAGE_STATE.search(screen.trace()), 15)
    if not check(PAGE_STATE.search(screen.trace()), "the play-mode page did not open"):
        return None
    time.sleep(2)
    screen.capture(lambda s: True, "create-page")
    screen.key("Return")  # the page's Next
    started = wait_for(lambda: game_entries(game, "creation_started"), 90)
    preambles = game_entries(game, "preamble")
    print(f"game server preambles: {[(p.get('ok'), p.get('character')) for p in preambles]}")
    if not check(started, "no creation travel reached the game server"):
        return None
    places = ui_screen.settled(screen, OWNER, ["Chapter", "State", "StateNext", "StateCancel"], 60)
    if not check(places, "the creation wizard's first step was not placed"):
        return None
    time.sleep(2)
    shot = screen.capture(lambda s: len(pc.colours(s, places["Chapter"])) > 16, "create-campaign")
    check(len(pc.colours(shot, places["Chapter"])) > 16, "the campaign cards do not show")
    return places


def choose_professions(screen):
    """Two profession cards chosen at once (Right twice): the second one's outfit waits its turn."""
    ui_screen.xdotool("windowfocus", "--sync", screen.current())
    ui_screen.xdotool("key", "--window", screen.current(), "--delay", "5", "Right", "Right")
    time.sleep(1.5)


def swatch_click(screen, place, column):
    """xdotool's words for a click on the swatch in `column` of a picker's upper row (four columns
    of square swatches over two rows, laid from the bottom)."""
    x, y, w, h, sw, sh = place
    side = min(w / 4, h)
    cell = [x + column * side, y + h - side, side, side, sw, sh]
    px, py = ui_screen.pixel_centre(cell, screen.width, screen.height)
    return ["mousemove", "--window", screen.current(), str(px), str(py), "sleep", "0.05", "click", "1"]


def dye_pieces(screen):
    """Two swatches of each of three pieces clicked at once: the second always changes the dye
    (the first may pick the dye the piece had), so three dyes change within a moment."""
    pickers = ui_screen.settled(screen, "CrItemColor", DYED_PIECES, 30)
    if not check(pickers, f"the pickers of {DYED_PIECES} were not placed"):
        return
    screen.measure()
    words = []
    for piece in DYED_PIECES:
        for column in (0, 1):
            words += swatch_click(screen, pickers[piece], column)
    ui_screen.xdotool(*words)
    # Two deferred dyes, half a second apart at least, then their answers.
    time.sleep(3)


def steps(screen, places):
    """The second campaign chosen (Left from the third, which the step starts with: the generated
    characters come in the first two), then Next through the five steps before the name; the name
    step's places, or None."""
    screen.key("Left")
    time.sleep(1.5)
    for step, panel in enumerate(STEP_PANELS[1:], 1):
        screen.click(places["StateNext"])
        if not check(wait_for(lambda: pc_frame(screen, panel), 30), f"step {step}: no {panel} panel"):
            return None
        time.sleep(1.5)
        if panel == "Profession":
            choose_professions(screen)
        elif panel == "BodyScale":
            dye_pieces(screen)
        screen.capture(lambda s: True, f"create-step-{step}")
    found = ui_screen.settled(screen, OWNER, ["Name", "StatePrev", "CameraHelp"], 30)
    check(found, "the name step was not placed")
    return found


def pc_frame(screen, name):
    return re.search(rf"^0 {OWNER}: {name} is frame \d+$", screen.trace(), re.M)


def outfits(screen, game):
    """The outfit requests (102) in the game server's log, each followed by its burst of dye
    requests (138, one per equipment slot of the creation slots), and the dye changes' own 138s;
    by the program's clock (its trace of each request) the outfit requests at least 50 ms apart and
    the dye changes at least 500 ms after the one before (the server's arrival times also hold the
    wait for the connection's next flush, a frame or more on a busy machine); the scene's items put
    on by the doll."""
    requests = [e for e in game.entries if e.get("event") == "message" and e.get("code") in (OUTFIT_REQUEST, DYE_REQUEST)]
    print(f"outfit and dye requests: {[(e['t'], e['code'], e['fields']) for e in requests]}")
    asked, lone, at = [], [], 0
    while at < len(requests):
        entry = requests[at]
        if entry["code"] == OUTFIT_REQUEST:
            asked.append(entry["fields"])
            burst = [e["fields"][0] for e in requests[at + 1:at + 1 + len(BURST_SLOTS)] if e["code"] == DYE_REQUEST]
            check(burst == BURST_SLOTS, f"request 102 at {entry['t']}: its dyes {burst}, not {BURST_SLOTS}")
            at += 1 + len(burst)
        else:
            lone.append(entry["fields"])
            at += 1
    trace = screen.trace()
    sent = [([int(a), int(b)], int(ms)) for a, b, ms in OUTFIT_SENT.findall(trace)]
    dyed = [([int(a), int(b)], int(ms)) for a, b, ms in DYE_SENT.findall(trace)]
    print(f"outfits for (campaign, profession) {asked}, sent at {[ms for _, ms in sent]} ms; "
          f"dyes {lone}, sent at {[ms for _, ms in dyed]} ms")
    check([v for v, _ in sent] == asked, f"the server's outfit requests {asked}, the program's {sent}")
    check([v for v, _ in dyed] == lone, f"the server's dye changes {lone}, the program's {dyed}")
    check(len(asked) >= 2 and asked[-1][0] == CAMPAIGN, f"outfit requests {asked}: not the campaign's and "
          f"the professions' of campaign {CAMPAIGN}")
    # The clock wraps (the program starts it near the wrap).
    gaps = [(b - a) % 2**32 for (_, a), (_, b) in zip(sent, sent[1:])]
    check(all(g >= OUTFIT_SPACING_MS for g in gaps), f"outfit requests {gaps} ms apart")
    check(len(lone) >= len(DYED_PIECES), f"{len(lone)} dye changes sent, not {len(DYED_PIECES)}")
    gaps = [(b - a) % 2**32 for (_, a), (_, b) in zip(dyed, dyed[1:])]
    check(all(g >= DYE_SPACING_MS for g in gaps), f"dye changes {gaps} ms apart")
    worn = {int(item) for _slot, item in WORN.findall(screen.trace())}
    items = {i for e in game.entries if e.get("event") == "outfit" for i in e["items"]}
    print(f"the scene's items {sorted(items)}; the doll put on {sorted(worn - {0})}")
    check(worn & items, "the doll put on none of the scene's items")
    refused = sorted(set(re.findall(r"^2 (Item .* refused.*|Composite item .*|Invalid item .*)$", screen.trace(), re.M)))
    check(not refused, f"the item client or the doll refused the scene's items: {refused[:4]}")


def create(exe, screen, auth, game, places, mission):
    """The refused name, then the new one created and entered."""
    type_name(screen, REFUSED_NAME)
    button = ui_screen.settled(screen, OWNER, ["StateCreate"], 30)
    if not check(button, "StateCreate was not placed"):
        return
    screen.click(button["StateCreate"])
    refused = wait_for(lambda: REFUSAL.search(screen.trace()), 30)
    print(f"refusals: {REFUSAL.findall(screen.trace())}")
    check(refused and REFUSAL.findall(screen.trace())[0] == (REFUSED_NAME, "31"),
          f"{REFUSED_NAME}: no refusal with the scene's code")
    requests = [e for e in game_entries(game, "message", code=CREATE_REQUEST)]
    check(requests and requests[0]["fields"][0] == REFUSED_NAME, f"request 145: {requests[:1]}")
    screen.capture(lambda s: True, "create-refused")
    screen.key("Return")
    time.sleep(1.5)
    type_name(screen, NEW_NAME)
    screen.click(button["StateCreate"])
    wait_for(lambda: game_entries(game, "created"), 30)
    created = game_entries(game, "created")
    check(created and created[0]["name"] == NEW_NAME, f"{NEW_NAME}: not created: {game_entries(game, 'created')}")
    if not created:
        return
    # The server's 145 carried the appearance word the wizard read.
    submitted = SUBMITTED.findall(screen.trace())
    print(f"submitted: {submitted}; created {created[0]['name']} appearance {created[0]['appearance']:08X}")
    check(submitted and submitted[-1] == (NEW_NAME, f"{created[0]['appearance']:08X}"),
          f"request 145 of {NEW_NAME} with appearance {created[0]['appearance']:08X}, the trace's {submitted}")
    check(wait_for(lambda: [f for f in auth_messages(auth, SELECT_MESSAGE) if NEW_NAME in f], 30),
          f"no request 10 for {NEW_NAME}: {auth_messages(auth, SELECT_MESSAGE)}")
    outfits(screen, game)
    # The entry asks the game server for the travel to the map of the new character's summary
    # (the record's map value is the "none" map), party request 184; the scene answers it.
    wait_for(lambda: game_entries(game, "message", code=TRAVEL_REQUEST), 60)
    travels = game_entries(game, "message", code=TRAVEL_REQUEST)
    print(f"travel requests: {[t['fields'] for t in travels]}")
    if not check(travels and travels[0]["fields"][0] == mission, f"no travel to map {mission} asked for"):
        return
    states = lambda: ui_shell_check.screen_states(screen.trace())
    loading = wait_for(lambda: 7 in states(), 120)
    if not check(loading, f"no loading screen after the travel: states {states()}"):
        return
    # The loading screen comes before the connection for the map: its entry messages follow the
    # key exchange.
    entered = wait_for(lambda: game_entries(game, "sent", code=ui_shell_check.CLOCK_START[0]), 60)
    entries = [p for p in game_entries(game, "preamble") if (p.get("values") or [0, 0])[1] == mission]
    print(f"entry preambles: {[(p.get('ok'), p.get('values')) for p in entries]}")
    entry = game.connection()
    if not check(entered and entry and entry.preamble.get("values", [0, 0])[1] == mission,
                 "no connection for the map got the entry messages"):
        return
    entry.send(*ui_shell_check.AGENT_INIT_REPORTING)
    check(wait_for(lambda: "0 trace ui game view screen 8" in screen.trace(), 60),
          f"the in-game view did not come: states {states()}")
    print(f"traced screen states {states()}")
    # The loading screen fades out over the in-game view for a second and a half, its picture
    # dimmed, then goes: the in-game view's own art shows unblended.
    check(wait_for(lambda: ui_shell_check.LOADING_CLOSED in screen.trace(), 30), "the loading screen did not close")
    return ui_shell_check.mission_picture(exe, screen, mission, "create") is not None


def slot_order(screen, auth, before, expected=None):
    """Closed, the program has uploaded its account preferences (other than `before`, the blob the
    server held): SlotOrder is `expected`, by default the new character's slot byte (its slot 2,
    plus one) between Mira Fenn's and Tovik Oakes'."""
    expected = SLOT_ORDER_AFTER if expected is None else expected
    screen.key("alt+F4")
    check(screen.wait_exit(60) == 0, "the program did not end by itself")
    blob = bytes.fromhex(auth.data["accounts"][0].get("prefs", ""))
    strings = prefs_blob.account_strings(blob)
    print(f"SlotOrder read back: {strings and strings.get(SLOT_ORDER)}")
    check(blob.hex() != before, "the server holds no uploaded preferences")
    check(strings and strings.get(SLOT_ORDER) == expected,
          f"SlotOrder {strings and strings.get(SLOT_ORDER)}, not {expected}")


def run(exe, wine_run, tool, stand_in, pc, shots):
    import os
    import shutil
    import tempfile

    import pregame_full
    from game_server import GameServer
    from netproto.creation_scene import CreationScene
    from check_util import ov_content, ov_map_files
    from ui_shell_check import CLIENT_PORT, CLOCK_START, load_notice, session_map
    mission = session_map(exe)
    map_id, map_files = ov_map_files(exe)
    chars = pregame_full.characters(mission)[1:]
    folder = tempfile.mkdtemp(prefix="ov-create-")
    game = GameServer(host=GAME_HOST, port=CLIENT_PORT, log_path=os.path.join(folder, "game.log"), limit=280).start()
    try:
        # SlotOrder lists the two characters (slots 0 and 1) by name.
        prefs = prefs_blob.account_blob({}, {SLOT_ORDER: SLOT_ORDER_BEFORE}).hex()
        with ui_screen.login_session(exe, wine_run, tool, stand_in, pc.PASSWORD, [], "create", shots,
                                     characters=chars, extra_slots=1, status=0, more=map_files,
                                     prefs=prefs) as (screen, auth):
            if screen is None:
                return
            auth.data["game_server"] = {"host": GAME_HOST, "port": CLIENT_PORT}
            with open(os.path.join(ov_content(exe), "data", "tables.json")) as f:
                preview = json.load(f)["preview_equipment"]
            CreationScene(game, auth, refused=[REFUSED_NAME], data=chars[0]["data"],
                          entry=[CLOCK_START, load_notice(map_id)], preview=preview)
            if pc.selection_up(screen, 3) is None:
                return
            places = open_wizard(screen, pc, game)
            if places:
                found = steps(screen, places)
                if found and create(exe, screen, auth, game, found, mission):
                    slot_order(screen, auth, prefs)
            if shots:
                with open(os.path.join(shots, "create-trace.txt"), "w", encoding="utf-8") as out:
                    out.write(screen.trace())
    finally:
        game.stop()
        shutil.rmtree(folder, ignore_errors=True)
