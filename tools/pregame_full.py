"""pregame_check.py's "full" run: the pre-game road from start to the game server in one run of
tools/auth_server.py (and tools/game_server.py with its creation scene), each step checked in a
capture and in the servers' logs (tools/ui_screen.py's login sessions with the portal's stand-in),
the program started twice.

- Start: the login dialog shows. A wrong password brings the error dialog of kind 14 with code 13
  and sends nothing; closed, the right password logs in (message 56).
- The character list: two characters and two empty slots, the cards traced and drawn.
- "CharCreate" on the free slot: tools/pregame_create.py's creation (the play-mode page, the
  creation scene, the wizard's steps with their outfit and dye requests, "Tessa Marrow" refused,
  "Tessa Vane" accepted: requests 145 and 10), the game entry stopped at the in-game view; closed,
  the program has uploaded SlotOrder with the new character between the other two.
- Started again and logged in: the list holds the new character in the slot it was made in
  (SlotOrder's byte for it).
- "CharRename" opens the rename service dialog (child 19, over the screen that stepped aside):
  the current name typed again with extra spaces and the new name "Tessa Lark" show "Rename";
  its confirmation (Return) sends request 55 with both names, and the selection's card takes the
  new name. Renamed again to a taken name ("Tessa Marrow"), the server's refusal brings the error
  dialog of kind 203 over the dialog, which stays with its controls.
- "CharDelete" (child 15): the typed name shows "Delete", which sends request 7; the list comes
  again with an empty card where the character was and the others in their slots (SlotOrder
  written: by name they would have moved up).
- Another character picked and played: request 10 with its name, then the game server's preamble
  with that character's record; closed, the program has uploaded SlotOrder without the deleted
  character, the renamed one first by its new name.

A second run: the connection dropped while a deletion waits brings one error dialog of kind 33 and
leaves the list as it was (not built again, the character still listed). A third: the account of
"select" with as many characters as slots (no create button, the slot text of 2 and 2).
"""
import os
import re
import shutil
import tempfile
import time

import gc_portal_check
import ui_screen
from check_util import check
from frame_input_check import wait_for

NEW_NAME = "Tessa Lark"
TAKEN_NAME = "Tessa Marrow"
RENAME_MESSAGE, RENAME_REPLY = 55, 203
DELETE_MESSAGE, SELECT_MESSAGE, LOGIN_MESSAGE = 7, 10, 56
GAME_HOST = "127.0.0.43"
SERVER_LIMIT = 900
RENAME_BOX = re.compile(r"^0 UiChPaidRename: box child 3 kind 203 code (\d+)", re.M)
DELETE_BOX = re.compile(r"^0 UiChSelect: box child 26 kind 33 code (\d+)", re.M)
DIALOG_FRAME = re.compile(r"^0 UiChSelect: (DeleteDialog|PaidRenameDialog) is frame (\d+)$", re.M)


def messages(auth, code):
    return [e["fields"] for e in auth.entries if e.get("event") == "message" and e.get("code") == code]


def characters(mission):
    """Tessa Vane, Mira Fenn and Tovik Oakes, each with a summary in `mission`."""
    import char_summary
    values = [0] * char_summary.VALUES
    values[23] = mission
    data = list(char_summary.write6(values))
    return [{"name": "Tessa Vane", "record": "d1" + "0" * 29 + "1", "data": data},
            {"name": "Mira Fenn", "record": "d2" + "0" * 29 + "2", "data": data},
            {"name": "Tovik Oakes", "record": "d3" + "0" * 29 + "3", "data": data}]


def shown_frame(trace, owner, name):
    """Whether the named frame's last traced shown state is 1."""
    frame = re.findall(rf"^0 {owner}: {name} is frame (\d+)$", trace, re.M)
    if not frame:
        return False
    states = re.findall(rf"^0 {owner}: frame {frame[-1]} shown (\d)$", trace, re.M)
    return bool(states) and states[-1] == "1"


def pick(screen, pc, name, renamed=None):
    """Steps the cards with Left and Right until `name` is selected; `renamed` maps the names of
    the last list built to those the cards took since."""
    for _ in range(8):
        if pc.SELECTED.findall(screen.trace())[-1:] == [name]:
            return True
        slots = [(renamed or {}).get(s, s) for s in pc.last_list(screen.trace()) or []]
        selected = (pc.SELECTED.findall(screen.trace()) or ["-"])[-1]
        here = slots.index(selected) if selected in slots else -1
        screen.key("Right" if here < slots.index(name) else "Left")
        wait_for(lambda: pc.SELECTED.findall(screen.trace())[-1:] == [name], 3)
    return check(pc.SELECTED.findall(screen.trace())[-1:] == [name], f"{name} could not be selected")


def wrong_then_right(screen, auth, pc):
    """The wrong password's error dialog, nothing sent; then the right one's login."""
    trace = screen.trace
    wait_for(lambda: pc.dialog_place(trace()) and pc.frame_of(trace(), "ActDlgLogin", "BtnLogin"), 60)
    boxes = ui_screen.settled(screen, "ActCtlLogin", ["EditAccount", "EditPassword"])
    panel = pc.dialog_place(trace())
    if not check(boxes and panel, "start: the login dialog was not placed"):
        return False
    start = screen.capture(lambda s: len({tuple(p) for p in screen.area(s, panel).tolist()}) > 8, "start")
    check(len({tuple(p) for p in screen.area(start, panel).tolist()}) > 8, "start: the login dialog does not show")
    pc.type_into(screen, boxes["EditAccount"], gc_portal_check.EMAIL)
    pc.type_into(screen, boxes["EditPassword"], pc.WRONG)
    button = pc.frame_of(trace(), "ActDlgLogin", "BtnLogin")
    wait_for(lambda: pc.shown(trace(), "ActDlgLogin", button) == "1", 10)
    place = ui_screen.settled(screen, "ActDlgLogin", ["BtnLogin"])["BtnLogin"]
    typed = screen.capture(lambda s: True, "wrong-typed")
    screen.click(place)
    check(wait_for(lambda: pc.ERROR_BOX.search(trace()), 30), "wrong password: no error dialog of kind 14, code 13")
    error = screen.capture(lambda s: pc.same_share(screen, s, typed, panel) < pc.SAME_SHARE, "wrong-password")
    check(pc.same_share(screen, error, typed, panel) < pc.SAME_SHARE, "wrong password: the error dialog does not show")
    check(not messages(auth, LOGIN_MESSAGE), "the wrong password reached the server")
    screen.key("Return")
    time.sleep(1)
    pc.type_into(screen, boxes["EditPassword"], pc.PASSWORD)
    wait_for(lambda: pc.shown(trace(), "ActDlgLogin", button) == "1", 10)
    screen.click(place)
    passed = wait_for(lambda: pc.LOGIN_PASSED.search(trace()) and messages(auth, LOGIN_MESSAGE), 60)
    print(f"logins: {len(messages(auth, LOGIN_MESSAGE))}")
    return check(passed and len(messages(auth, LOGIN_MESSAGE)) == 1, "the right password did not log in once")


def cards(screen, pc, expected, step="cards"):
    """The list: the slots `expected` (the characters by SlotOrder, then an empty one)."""
    wait_for(lambda: len(pc.last_list(screen.trace()) or []) == len(expected) and pc.SELECTED.search(screen.trace()),
             90)
    slots = pc.last_list(screen.trace())
    print(f"list: {slots}")
    if not check(slots == expected, f"list: slots {slots}, not {expected}"):
        return None
    places = ui_screen.settled(screen, "UiChSelect", ["Selector", "CharRename", "CharDelete"])
    if not check(places, "list: the selector and the buttons were not placed"):
        return None
    time.sleep(1)
    shot = screen.capture(lambda s: len(pc.colours(s, places["Selector"])) > 16, step)
    check(len(pc.colours(shot, places["Selector"])) > 16, "list: the cards do not show")
    return places


def open_dialog(screen, button, owner, names, kind):
    """Clicks the button and waits for the dialog's named children; their places, or None."""
    before = len(DIALOG_FRAME.findall(screen.trace()))
    screen.click(button)
    if not check(wait_for(lambda: len(DIALOG_FRAME.findall(screen.trace())) > before, 20), f"no {kind} dialog came"):
        return None
    time.sleep(1)
    places = ui_screen.settled(screen, owner, names)
    check(places, f"the {kind} dialog's children were not placed")
    return places


def rename(screen, auth, pc, buttons):
    if not pick(screen, pc, "Tessa Vane"):
        return
    aside = screen.capture(lambda s: True, "rename-before")
    places = open_dialog(screen, buttons["CharRename"], "UiChPaidRename", ["Current", "NameEdit", "Rename", "Cancel"],
                         "rename")
    if places is None:
        return
    pc.type_into(screen, places["Current"], "  Tessa   Vane ")
    pc.type_into(screen, places["NameEdit"], NEW_NAME)
    ready = wait_for(lambda: shown_frame(screen.trace(), "UiChPaidRename", "Rename"), 10)
    shot = screen.capture(lambda s: pc.same_share(screen, s, aside, places["Current"]) < pc.SAME_SHARE, "rename-typed")
    check(pc.same_share(screen, shot, aside, places["Current"]) < pc.SAME_SHARE, "rename: the dialog does not show")
    if not check(ready, "rename: the confirmed current name and a valid new one did not show Rename"):
        return
    screen.click(places["Rename"])
    time.sleep(1)
    screen.key("Return")  # the confirmation box's "yes"
    sent = wait_for(lambda: messages(auth, RENAME_MESSAGE), 30)
    print(f"rename requests: {messages(auth, RENAME_MESSAGE)}")
    check(sent and messages(auth, RENAME_MESSAGE)[0][1:] == ["Tessa Vane", NEW_NAME],
          f"rename: request 55 {messages(auth, RENAME_MESSAGE)}")
    renamed = wait_for(lambda: pc.SELECTED.findall(screen.trace())[-1:] == [NEW_NAME], 30)
    check(renamed, f"rename: the selection did not take the new name: {pc.SELECTED.findall(screen.trace())[-3:]}")
    screen.capture(lambda s: True, "renamed")

    # A taken name: refused, the error dialog over the dialog, which stays.
    places = open_dialog(screen, buttons["CharRename"], "UiChPaidRename", ["Current", "NameEdit", "Rename"], "rename")
    if places is None:
        return
    pc.type_into(screen, places["Current"], NEW_NAME)
    pc.type_into(screen, places["NameEdit"], TAKEN_NAME)
    if not check(wait_for(lambda: shown_frame(screen.trace(), "UiChPaidRename", "Rename"), 10),
                 "taken name: Rename did not show"):
        return
    screen.click(places["Rename"])
    time.sleep(1)
    screen.key("Return")
    refused = wait_for(lambda: RENAME_BOX.search(screen.trace()), 30)
    print(f"taken name: error dialogs {RENAME_BOX.findall(screen.trace())}; requests {messages(auth, RENAME_MESSAGE)}")
    check(refused and RENAME_BOX.findall(screen.trace()) == ["29"], "taken name: no error dialog of kind 203, code 29")
    back = wait_for(lambda: shown_frame(screen.trace(), "UiChPaidRename", "Cancel"), 10)
    check(back, "taken name: the dialog's controls did not come back under the error dialog")
    screen.capture(lambda s: True, "taken-name")
    check(pc.SELECTED.findall(screen.trace())[-1:] == [NEW_NAME], "taken name: the character was renamed")
    screen.key("Return")  # the error dialog
    time.sleep(1)
    cancel = ui_screen.settled(screen, "UiChPaidRename", ["Cancel"])
    screen.click(cancel["Cancel"])
    time.sleep(1)


def delete(screen, auth, pc, buttons, name, expect_slots, renamed=None):
    """Deletes `name` through the dialog; the slots the list then shows (None: not rebuilt)."""
    if not pick(screen, pc, name, renamed):
        return None
    lists = len(pc.SELECT_LIST.findall(screen.trace()))
    places = open_dialog(screen, buttons["CharDelete"], "UiChDelete", ["Edit", "Delete"], "delete")
    if places is None:
        return None
    check(not shown_frame(screen.trace(), "UiChDelete", "Delete"), "delete: the button shows before the name")
    pc.type_into(screen, places["Edit"], name)
    if not check(wait_for(lambda: shown_frame(screen.trace(), "UiChDelete", "Delete"), 10),
                 "delete: the typed name did not show the button"):
        return None
    screen.capture(lambda s: True, f"delete-{name.split()[0].lower()}")
    screen.click(places["Delete"])
    check(wait_for(lambda: messages(auth, DELETE_MESSAGE), 30), "delete: no request 7")
    print(f"delete requests: {messages(auth, DELETE_MESSAGE)}")
    check(messages(auth, DELETE_MESSAGE)[-1][1:] == [name], f"delete: request 7 {messages(auth, DELETE_MESSAGE)}")
    if expect_slots is None:
        return None
    wait_for(lambda: len(pc.SELECT_LIST.findall(screen.trace())) > lists, 30)
    time.sleep(1)
    return pc.last_list(screen.trace()) if len(pc.SELECT_LIST.findall(screen.trace())) > lists else None


def play(screen, auth, game, pc, name, record):
    if not pick(screen, pc, name):
        return
    time.sleep(1)
    before = len([e for e in game.entries if e["event"] == "preamble"])
    screen.key("Return")
    check(wait_for(lambda: any(name in str(f) for f in messages(auth, SELECT_MESSAGE)), 30),
          f"play: no request 10 for {name}: {messages(auth, SELECT_MESSAGE)}")
    entered = wait_for(lambda: [e for e in game.entries if e["event"] == "preamble"][before:], 90)
    preambles = [e for e in game.entries if e["event"] == "preamble"][before:]
    print(f"game server preambles: {[(p.get('ok'), p.get('character')) for p in preambles]}")
    played = check(entered and preambles[0].get("ok") and preambles[0].get("character") == record,
                   f"play: the game server's preamble {preambles[:1]} does not carry the record {record}")
    screen.capture(lambda s: True, "entered")
    return played


def full(exe, wine_run, tool, stand_in, pc, shots, strings):
    """The login, the list and the creation in a first run of the program; the list, renames, the
    deletion and the play in a second, one auth server throughout."""
    import json

    import prefs_blob
    import pregame_create
    from check_util import ov_map_files
    from game_server import GameServer
    from netproto.creation_scene import CreationScene
    from ui_shell_check import CLIENT_PORT, CLOCK_START, load_notice, session_map
    mission = session_map(exe)
    map_id, map_files = ov_map_files(exe)
    chars = characters(mission)
    folder = tempfile.mkdtemp(prefix="ov-full-")
    game = GameServer(host=GAME_HOST, port=CLIENT_PORT, log_path=os.path.join(folder, "game.log"),
                      limit=SERVER_LIMIT).start()
    # Mira Fenn and Tovik Oakes in slots 0 and 1, SlotOrder listing them by name; Tessa Vane is
    # made in the run.
    prefs = prefs_blob.account_blob({}, {pregame_create.SLOT_ORDER: pregame_create.SLOT_ORDER_BEFORE}).hex()
    auth = ui_screen.auth_server(folder, limit=SERVER_LIMIT, characters=chars[1:], extra_slots=2, renames=2,
                                 prefs=prefs)
    auth.data["taken_names"] = [TAKEN_NAME]
    auth.data["game_server"] = {"host": GAME_HOST, "port": CLIENT_PORT}
    with open(os.path.join(pc.ov_content(exe), "data", "tables.json")) as f:
        preview = json.load(f)["preview_equipment"]
    CreationScene(game, auth, refused=[pregame_create.REFUSED_NAME], data=chars[0]["data"],
                  entry=[CLOCK_START, load_notice(map_id)], preview=preview)
    try:
        created = False
        with ui_screen.login_session(exe, wine_run, tool, stand_in, pc.PASSWORD, [], "full", shots,
                                     served_more=strings, more=map_files, server=auth) as (screen, _):
            if screen is None:
                return
            if wrong_then_right(screen, auth, pc) and cards(screen, pc, ["Mira Fenn", "Tovik Oakes", "-", "-"]):
                places = pregame_create.open_wizard(screen, pc, game)
                found = pregame_create.steps(screen, places) if places else None
                if found and pregame_create.create(exe, screen, auth, game, found, mission):
                    pregame_create.slot_order(screen, auth, prefs)
                    created = True
            keep(screen, shots, "full")
        if not check(created, "the creation did not end in the game"):
            return
        # Started again: the new character is listed by SlotOrder.
        uploaded = auth.data["accounts"][0].get("prefs", "")
        with ui_screen.login_session(exe, wine_run, tool, stand_in, pc.PASSWORD, [], "full-again", shots,
                                     served_more=strings, server=auth) as (screen, _):
            if screen is None:
                return
            if not check(pc.typed_login(screen), "the second login did not pass"):
                return
            # SlotOrder lists the characters by name: Tessa Vane stays in the slot it was made in.
            buttons = cards(screen, pc, ["Mira Fenn", "Tovik Oakes", "Tessa Vane", "-"], "cards-again")
            if buttons:
                rename(screen, auth, pc, buttons)
                slots = delete(screen, auth, pc, buttons, "Mira Fenn", True, {"Tessa Vane": NEW_NAME})
                print(f"after the deletion: {slots}")
                check(slots == ["-", "Tovik Oakes", NEW_NAME, "-"],
                      f"delete: slots {slots}; the others did not keep their slots")
                if play(screen, auth, game, pc, "Tovik Oakes", chars[2]["record"]):
                    # By name Tessa Lark (slot 2) comes before Tovik Oakes (slot 1).
                    pregame_create.slot_order(screen, auth, uploaded, [3, 2])
            keep(screen, shots, "full-again")
    finally:
        auth.stop()
        game.stop()
        shutil.rmtree(folder, ignore_errors=True)


def dropped_delete(exe, wine_run, tool, stand_in, pc, shots, strings):
    rules = [{"on": DELETE_MESSAGE, "withhold": True, "drop": True}]
    with ui_screen.login_session(exe, wine_run, tool, stand_in, pc.PASSWORD, [], "full-dropped", shots, rules=rules,
                                 characters=characters(0), extra_slots=2, status=0,
                                 served_more=strings) as (screen, auth):
        if screen is None:
            return
        if pc.selection_up(screen, 4) is None:
            return
        buttons = ui_screen.settled(screen, "UiChSelect", ["CharDelete"])
        lists = len(pc.SELECT_LIST.findall(screen.trace()))
        delete(screen, auth, pc, buttons, "Mira Fenn", None)
        check(wait_for(lambda: DELETE_BOX.search(screen.trace()), 60), "dropped delete: no error dialog of kind 33")
        time.sleep(2)
        trace = screen.trace()
        print(f"dropped delete: error dialogs {DELETE_BOX.findall(trace)}; lists {len(pc.SELECT_LIST.findall(trace))}")
        check(len(DELETE_BOX.findall(trace)) == 1, f"dropped delete: {len(DELETE_BOX.findall(trace))} error dialogs")
        check(len(pc.SELECT_LIST.findall(trace)) == lists, "dropped delete: the list was built again")
        check("Mira Fenn" in (pc.last_list(trace) or []), "dropped delete: the character left the list")
        screen.capture(lambda s: True, "dropped-delete")
        keep(screen, shots, "full-dropped")


def keep(screen, shots, name):
    if shots:
        with open(os.path.join(shots, f"{name}-trace.txt"), "w", encoding="utf-8") as out:
            out.write(screen.trace())


def run(exe, wine_run, tool, stand_in, pc, shots):
    """`pc` is pregame_check with its login and selection helpers."""
    folder = os.path.join(pc.ov_content(exe), "strings", "0")
    strings = [(int(n[:-4]), os.path.join(folder, n)) for n in sorted(os.listdir(folder)) if n.endswith(".str")]
    full(exe, wine_run, tool, stand_in, pc, shots, strings)
    dropped_delete(exe, wine_run, tool, stand_in, pc, shots, strings)
    with ui_screen.login_session(exe, wine_run, tool, stand_in, pc.PASSWORD, [], "full-select", shots,
                                 characters=pc.select_characters(2), extra_slots=0, status=0,
                                 served_more=strings) as (screen, auth):
        if screen is not None:
            pc.select_full(screen)
            keep(screen, shots, "full-select")
