"""pregame_check.py's "account-edit" run: the account management wizard and the concise skill
description offer on screen, over the loopback authentication server (tools/ui_screen.py's login
session).

"edit": after the typed login the selection's "EditAcct" reports code 6 to the pre-game screen, whose
code 7 makes the game screen create the wizard as its child 2 on its options page (15 for the default account
type: traced), which draws (capture). xdotool picks "TypePasswordBtn", which shows "BtnNext"; each
press of "BtnNext" asks first and, answered, opens page 17: the -devurllog file holds page 17's
address (tools/url_pages.py's model) twice, and the wizard stays on its page. "BtnCancel" brings the
selection screen back (screen state 2).

"offer": an account of type 8 (the auth server's "type") whose preference blob
(tools/prefs_blob.py --account) has numeric preference 37 on: after the login the offer shows
(capture); its concise button uploads the account's preferences (auth messages 33 and 32), whose
blob decodes to 37 off and 50 on. "EditAcct" then opens the wizard on page 21 (trace).

"again": the next login of that account, with the blob the server stored: no offer.
"""
import os
import re
import time

import prefs_blob
import ui_screen
from check_util import check
from frame_input_check import wait_for

URL_LOG = "urls.txt"
ACCOUNT_PAGE = 17
WIZARD = re.compile(r"^0 ActEdit: ActEdit is frame (\d+)$", re.M)
PAGE = re.compile(r"^0 ActEdit: page (\d+)$", re.M)
OFFER = re.compile(r"^0 ActDlgConciseSkillTextOffer: ActDlgConciseSkillTextOffer is frame (\d+)$", re.M)
CODE_6 = re.compile(r"^0 UiPregame: frame \d+ notified by frame \d+ child 1 code 6 ", re.M)
OFFER_PREF, CONCISE_PREF = 37, 50
ACCOUNT_TYPE_QUILLA = 8
SIZE_MESSAGE, CHUNK_MESSAGE = 33, 32
# Distinct colours a drawn rectangle shows at least.
DRAWN_COLOURS = 4


def messages(auth, code):
    return [e["fields"] for e in auth.entries if e.get("event") == "message" and e.get("code") == code]


def states(pc, screen):
    return pc.SCREEN_STATE.findall(screen.trace())


def drawn(screen, shot, place):
    return len({tuple(p) for p in screen.area(shot, place).tolist()}) >= DRAWN_COLOURS


def shown(screen, pc, owner, name):
    trace = screen.trace()
    return pc.shown(trace, owner, pc.frame_of(trace, owner, name) or 0)


def open_wizard(screen, pc):
    """From the selection to the wizard; its page, or None."""
    button = ui_screen.settled(screen, "UiChSelect", ["EditAcct"], 60)
    if not check(button, "the selection's EditAcct was not placed"):
        return None
    wizards = len(WIZARD.findall(screen.trace()))
    # Clicked once the selection draws over the scene.
    screen.capture(lambda s: drawn(screen, s, button["EditAcct"]), "selection")
    screen.click(button["EditAcct"])
    if not check(wait_for(lambda: len(WIZARD.findall(screen.trace())) > wizards
                          and len(PAGE.findall(screen.trace())) > wizards, 30), "EditAcct brought no wizard"):
        return None
    check(CODE_6.search(screen.trace()), "the selection's code 6 did not reach the pre-game screen")
    return int(PAGE.findall(screen.trace())[-1])


def opened(screen):
    log = os.path.join(screen.folder, URL_LOG)
    return open(log, encoding="utf-8").read().splitlines() if os.path.exists(log) else []


def edit(screen, auth, pc):
    import url_pages
    if not pc.typed_login(screen):
        return
    if not check(wait_for(lambda: "2" in states(pc, screen), 90), "the login did not reach the selection"):
        return
    page = open_wizard(screen, pc)
    print(f"edit: the wizard opened on page {page}")
    check(page == 15, f"the default account type opened page {page}, not 15")
    names = ["TopBarText", "TypeExplainText", "TypePasswordBtn", "TypeAddressBtn", "TypeAccountNameBtn", "BtnCancel",
             "Border"]
    places = ui_screen.settled(screen, "ActEdit", names)
    if not check(places, f"the wizard's children were not placed: {screen.places('ActEdit')}"):
        return
    art = ("TypeExplainText", "Border", "TypeAccountNameBtn", "TypePasswordBtn", "TypeAddressBtn")
    shot = screen.capture(lambda s: all(drawn(screen, s, places[n]) for n in art), "wizard")
    check(all(drawn(screen, shot, places[n]) for n in art), "the wizard's explanation, border and topics do not show")
    check(shown(screen, pc, "ActEdit", "BtnNext") != "1", "BtnNext shows before a topic was chosen")
    screen.click(places["TypePasswordBtn"])
    if not check(wait_for(lambda: shown(screen, pc, "ActEdit", "BtnNext") == "1", 10),
                 "choosing a topic did not show BtnNext"):
        return
    following = ui_screen.settled(screen, "ActEdit", ["BtnNext"])
    wanted = url_pages.address(ACCOUNT_PAGE, 0, url_pages.DEFAULT_SITES)
    boxes = re.compile(r"^0 UiRoot: UrlBox is frame", re.M)
    for n in (1, 2):
        asked = len(boxes.findall(screen.trace()))
        screen.click(following["BtnNext"])
        check(wait_for(lambda: len(boxes.findall(screen.trace())) > asked, 10), f"BtnNext ({n}) asked nothing")
        check(len(opened(screen)) == n - 1, f"BtnNext ({n}) opened before the box was answered")
        screen.key("Return")
        wait_for(lambda: len(opened(screen)) == n, 10)
    print(f"edit: addresses opened {opened(screen)}")
    check(opened(screen) == [wanted, wanted], f"opened {opened(screen)}, not page {ACCOUNT_PAGE}'s {wanted!r} twice")
    check(len(PAGE.findall(screen.trace())) == 1 and len(WIZARD.findall(screen.trace())) == 1,
          "the wizard changed its page")
    check(shown(screen, pc, "ActEdit", "TypePasswordBtn") != "0", "the options page went away")
    screen.capture(lambda s: True, "wizard-opened")
    before = len(states(pc, screen))
    screen.click(places["BtnCancel"])
    check(wait_for(lambda: "2" in states(pc, screen)[before:], 30),
          f"BtnCancel did not bring the selection back: screen states {states(pc, screen)}")
    print(f"edit: screen states {states(pc, screen)}")
    button = ui_screen.settled(screen, "UiChSelect", ["EditAcct"])
    shot = screen.capture(lambda s: drawn(screen, s, button["EditAcct"]), "selection-again")
    check(drawn(screen, shot, button["EditAcct"]), "the selection does not show after the wizard closed")


def uploaded_numbers(auth):
    blob = bytes.fromhex(auth.data["accounts"][0].get("prefs", ""))
    return prefs_blob.account_numbers(blob) or {}


def offer(screen, auth, pc):
    if not pc.typed_login(screen):
        return
    if not check(wait_for(lambda: OFFER.search(screen.trace()), 90), "the offer did not come after the login"):
        return
    # Laid out once its texts arrived: the two forms of the description take their lines.
    names = ["ActDlgConciseSkillTextOffer", "BtnConcise", "BtnFull", "TxtQuestion", "TxtConcise", "TxtFull"]
    places = {}

    def laid_out():
        places.update(screen.places("ActDlgConciseSkillTextOffer"))
        return all(n in places and places[n][3] > 0 for n in names)
    if not check(wait_for(laid_out, 60), f"the offer's children were not laid out: {places}"):
        return
    print(f"offer: {places['ActDlgConciseSkillTextOffer'][:4]}; full form {places['TxtFull'][:4]}, "
          f"concise form {places['TxtConcise'][:4]}")
    art = ("ActDlgConciseSkillTextOffer", "BtnConcise", "BtnFull")
    shot = screen.capture(lambda s: all(drawn(screen, s, places[n]) for n in art), "offer")
    check(all(drawn(screen, shot, places[n]) for n in art), "the offer does not show")
    uploads = len(messages(auth, SIZE_MESSAGE))
    screen.click(places["BtnConcise"])
    check(wait_for(lambda: len(messages(auth, SIZE_MESSAGE)) > uploads and messages(auth, CHUNK_MESSAGE)
                   and uploaded_numbers(auth).get(OFFER_PREF) == 0, 90),
          "the choice was not uploaded")
    numbers = uploaded_numbers(auth)
    print(f"offer: uploaded blob holds 37={numbers.get(OFFER_PREF)} 50={numbers.get(CONCISE_PREF)}")
    check(numbers.get(OFFER_PREF) == 0 and numbers.get(CONCISE_PREF) == 1,
          f"the uploaded blob holds 37={numbers.get(OFFER_PREF)} and 50={numbers.get(CONCISE_PREF)}")
    check(not pc.frame_of(screen.trace(), "ActDlgConciseSkillTextOffer", "BtnConcise") or
          wait_for(lambda: "2" in states(pc, screen), 30), "the selection did not come")
    page = open_wizard(screen, pc)
    print(f"offer: the wizard of account type {ACCOUNT_TYPE_QUILLA} opened on page {page}")
    check(page == 21, f"account type 8 opened page {page}, not 21")
    places = ui_screen.settled(screen, "ActEdit", ["Border", "TypePasswordBtn"])
    if check(places, "the wizard's page 21 was not placed"):
        screen.capture(lambda s: all(drawn(screen, s, places[n]) for n in places), "wizard-quilla")
    check(not pc.frame_of(screen.trace(), "ActEdit", "TypeAccountNameBtn"), "page 21 made TypeAccountNameBtn")


def again(screen, pc):
    if not pc.typed_login(screen):
        return
    check(wait_for(lambda: "2" in states(pc, screen), 90), "the login did not reach the selection")
    time.sleep(3)
    check(not OFFER.search(screen.trace()), "the offer came again at the next login")
    screen.capture(lambda s: True, "no-offer")


def run(exe, wine_run, tool, stand_in, pc, shots):
    """`pc` is pregame_check with its login helpers."""
    import pregame_validation
    from check_util import ov_content
    # Every language 0 string file: the skill's name and descriptions are in the offer's texts.
    folder = os.path.join(ov_content(exe), "strings", "0")
    strings = [(int(n[:-4]), os.path.join(folder, n)) for n in sorted(os.listdir(folder)) if n.endswith(".str")]
    with ui_screen.login_session(exe, wine_run, tool, stand_in, pc.PASSWORD, ["-devurllog", URL_LOG], "account-edit",
                                 shots, served_more=strings) as (screen, auth):
        if screen is not None:
            edit(screen, auth, pc)
            pregame_validation.keep_trace(screen, shots)
    blob = prefs_blob.account_blob({OFFER_PREF: 1}).hex()
    stored = None
    with ui_screen.login_session(exe, wine_run, tool, stand_in, pc.PASSWORD, [], "account-offer", shots,
                                 served_more=strings, type=ACCOUNT_TYPE_QUILLA, prefs=blob) as (screen, auth):
        if screen is not None:
            offer(screen, auth, pc)
            stored = auth.data["accounts"][0].get("prefs")
            pregame_validation.keep_trace(screen, shots)
    if not check(stored and stored != blob, "the server holds no uploaded preferences"):
        return
    with ui_screen.login_session(exe, wine_run, tool, stand_in, pc.PASSWORD, [], "account-again", shots,
                                 served_more=strings, type=ACCOUNT_TYPE_QUILLA, prefs=stored) as (screen, auth):
        if screen is not None:
            again(screen, pc)
            pregame_validation.keep_trace(screen, shots)
