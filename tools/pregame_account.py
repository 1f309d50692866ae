"""pregame_check.py's "account-create" run: the account creation wizard on screen, over the loopback
authentication server (tools/ui_screen.py's login session, nobody logged in).

"BtnCreate" of the login dialog makes the login frame report code 7; the game screen creates the
wizard as its child 1 and its start page shows (capture: the banner's art in its rectangle). xdotool
chooses to create, fills the holder's name and address (the error mark turns from the invalid to
the valid entry), picks the first country after "__" ("CA") in the list with the keys (the Return
that closes the list does not reach the default "BtnNext": the page stays), types a
mixed-case e-mail and a password twice and presses "BtnCreate": the server logs request 3 with the
address lower-cased and the digest `tools/auth_server.py --digest` prints for it, then request 40
with the seven holder fields in order; box 298 shows, and closing it returns to the login dialog
(capture) and logs out (message 13). The same address again: the server refuses it with 45, the
error dialog of kind 13 shows; closed by Return, the e-mail page comes back as it was (capture).
"""
import re
import subprocess
import os
import sys
import time

import ui_screen
from check_util import check
from ctl_screen_check import art
from frame_input_check import wait_for

EMAIL = "Wren.Hollow@Example.invalid"
PASSWORD = "tallow-heron-42"
HOLDER = [("NameFirstEdit", "Wren"), ("NameLastEdit", "Hollow"), ("Address1Edit", "4 Mill Lane"),
          ("CityEdit", "Ashby"), ("PostalEdit", "AB1 2C")]
# The details request's fields: first and last name, the address lines, postal code, city, country.
DETAILS = ["Wren", "Hollow", "4 Mill Lane", "", "AB1 2C", "Ashby", "CA"]
MARKS, BANNER = 164462, 164463
MARK_VALID, MARK_INVALID = 1, 3
WIZARD = re.compile(r"^0 ActCreate: ActCreate is frame (\d+)$", re.M)
CODE_7 = re.compile(r"^0 UiPregame: frame \d+ notified by frame \d+ child 0 code 7 ", re.M)
CREATED_BOX = re.compile(r"^0 ActCreate: box child 19 kind 0 code 0 texts (.*)$", re.M)
REFUSED = re.compile(r"^0 ActCreate: box child 18 kind 13 code 45 texts", re.M)
EMAIL_PAGE = re.compile(r"^0 ActCreate: Email is frame \d+$", re.M)
LOGIN_BUTTON = re.compile(r"^0 ActDlgLogin: BtnLogin is frame (\d+)$", re.M)
MARK_NAMES = ["ErrorEmailImg", "ErrorEmailVerifyImg", "ErrorPasswordImg", "ErrorPasswordVerifyImg"]
# The share of a rectangle's pixels its art must cover, and of a page's pixels that must match.
ART_SHARE, SAME_SHARE = 0.5, 0.9
HERE = os.path.dirname(os.path.abspath(__file__))


def messages(auth, code):
    return [e["fields"] for e in auth.entries if e.get("event") == "message" and e.get("code") == code]


def digest(email, password):
    """The digest as the server's tool prints it."""
    out = subprocess.run([sys.executable, "-B", os.path.join(HERE, "auth_server.py"), "--digest", email, password],
                         capture_output=True, text=True, check=True)
    return out.stdout.strip()


def shown(screen, pc, owner, name):
    """The last traced shown state of a named frame."""
    trace = screen.trace()
    return pc.shown(trace, owner, pc.frame_of(trace, owner, name) or 0)


def open_wizard(screen, pc):
    """From the login dialog to the wizard's start page; the wizard's places, or None."""
    trace = screen.trace
    if not check(wait_for(lambda: pc.dialog_place(trace()) and LOGIN_BUTTON.search(trace()), 60),
                 "the login dialog did not come"):
        return None
    links = ui_screen.settled(screen, "ActDlgLogin", ["BtnCreate"])
    panel = pc.dialog_place(trace())
    if not check(links and panel, "the login dialog's create link was not placed"):
        return None
    # Clicked once the dialog draws: until then the start-up update's window may cover it.
    screen.capture(lambda s: len({tuple(p) for p in screen.area(s, panel).tolist()}) > 8, "dialog")
    wizards = len(WIZARD.findall(trace()))
    screen.click(links["BtnCreate"])
    if not check(wait_for(lambda: len(WIZARD.findall(trace())) > wizards, 30), "no wizard came"):
        return None
    check(CODE_7.search(trace()), "the login frame's code 7 did not reach the pre-game screen")
    return ui_screen.settled(screen, "ActCreate", ["Login", "BtnCancel", "TopBarText", "BottomBar"])


def fill_pages(screen, pc, first):
    """The start page's choice, the holder's page and the e-mail page; the e-mail page's place."""
    start = ui_screen.settled(screen, "ActCreateStart", ["BtnCreate", "ImgBanner"])
    if not check(start, f"the start page was not placed: {screen.places('ActCreateStart')}"):
        return None
    if first:
        shot = screen.capture(lambda s: pc.share(s, start["ImgBanner"], art(BANNER, 0)) >= ART_SHARE, "start")
        got = pc.share(shot, start["ImgBanner"], art(BANNER, 0))
        print(f"start page: the banner covers {got:.2f} of its rectangle")
        check(got >= ART_SHARE, f"the start page's banner covers {got:.2f} of its rectangle")
    check(shown(screen, pc, "ActCreate", "BtnNext") != "1", "BtnNext shows before creation was chosen")
    screen.click(start["BtnCreate"])
    check(wait_for(lambda: shown(screen, pc, "ActCreate", "BtnNext") == "1", 10), "BtnNext did not show")
    wizard = ui_screen.settled(screen, "ActCreate", ["BtnNext"])
    screen.click(wizard["BtnNext"])
    names = [n for n, _ in HOLDER] + ["CountryDroplist", "ErrorAddressImg"]
    fields = ui_screen.settled(screen, "ActCrAddress", names)
    if not check(fields, f"the address page was not placed: {screen.places('ActCrAddress')}"):
        return None
    mark = fields["ErrorAddressImg"]
    if first:
        shot = screen.capture(lambda s: pc.share(s, mark, art(MARKS, MARK_INVALID)) >= ART_SHARE, "address")
        check(pc.share(shot, mark, art(MARKS, MARK_INVALID)) >= ART_SHARE, "the address mark is not the invalid one")
    for name, text in HOLDER:
        pc.type_into(screen, fields[name], text)
    check(shown(screen, pc, "ActCreate", "BtnNext") != "1", "BtnNext shows without a country")
    # The list opens on a click; Down moves to the entry after "__", Return closes the list with it
    # and goes no further: the default button, "BtnNext", is not pressed.
    email_pages = len(EMAIL_PAGE.findall(screen.trace()))
    screen.click(fields["CountryDroplist"])
    time.sleep(0.5)
    screen.key("Down")
    screen.key("Return")
    check(wait_for(lambda: shown(screen, pc, "ActCreate", "BtnNext") == "1", 10),
          "BtnNext did not show with the holder's fields complete")
    check(len(EMAIL_PAGE.findall(screen.trace())) == email_pages, "the Return that closed the list pressed BtnNext")
    if first:
        shot = screen.capture(lambda s: pc.share(s, mark, art(MARKS, MARK_VALID)) >= ART_SHARE, "address-valid")
        check(pc.share(shot, mark, art(MARKS, MARK_VALID)) >= ART_SHARE, "the address mark is not the valid one")
    check(shown(screen, pc, "ActCreate", "BtnNext") == "1", "BtnNext does not show with the holder's page complete")
    screen.click(wizard["BtnNext"])
    email = ui_screen.settled(screen, "ActCrEmail", ["EmailEdit", "EmailVerifyEdit", "PasswordEdit",
                                                     "PasswordVerifyEdit"])
    if not check(email, f"the e-mail page was not placed: {screen.places('ActCrEmail')}"):
        return None
    for name, text in (("EmailEdit", EMAIL), ("EmailVerifyEdit", EMAIL), ("PasswordEdit", PASSWORD),
                       ("PasswordVerifyEdit", PASSWORD)):
        pc.type_into(screen, email[name], text)
    if not check(wait_for(lambda: shown(screen, pc, "ActCreate", "BtnCreate") == "1", 10),
                 "BtnCreate did not show with the e-mail page complete"):
        return None
    places = ui_screen.settled(screen, "ActCreate", ["Email", "BtnCreate"])
    return places and {**places, **email, **ui_screen.settled(screen, "ActCrEmail", MARK_NAMES)}


def created(screen, auth, pc):
    wizard = open_wizard(screen, pc)
    if not check(wizard, "the wizard's start page was not placed"):
        return
    places = fill_pages(screen, pc, True)
    if not places:
        return
    screen.click(places["BtnCreate"])
    check(wait_for(lambda: CREATED_BOX.search(screen.trace()), 30), "no box after the creation")
    check(wait_for(lambda: messages(auth, 40), 30), "the holder's details were not sent")
    creations, details = messages(auth, 3), messages(auth, 40)
    print(f"request 3: {creations}; request 40: {details}; box texts {CREATED_BOX.findall(screen.trace())}")
    wanted = [EMAIL.lower(), digest(EMAIL.lower(), PASSWORD)]
    check(len(creations) == 1 and creations[0][1:3] == wanted, f"request 3 carried {creations}, not {wanted}")
    check(len(details) == 1 and details[0][1:] == DETAILS, f"request 40 carried {details}, not {DETAILS}")
    check(any(t.split()[:1] == ["298"] for t in CREATED_BOX.findall(screen.trace())), "the box is not text 298")
    check(all(PASSWORD not in str(e) for e in auth.entries), "the password is in the server's log")
    screen.capture(lambda s: True, "created")
    logouts = len(messages(auth, 13))
    screen.key("Return")
    check(wait_for(lambda: len(messages(auth, 13)) > logouts, 30), "closing the wizard did not log out")
    panel = pc.dialog_place(screen.trace())
    if check(panel, "the login dialog is not placed"):
        def colours(s):
            return len({tuple(p) for p in screen.area(s, panel).tolist()})
        shot = screen.capture(lambda s: colours(s) > 8, "login-again")
        check(colours(shot) > 8, "the login dialog does not show after the wizard closed")


def refused(screen, auth, pc):
    if not check(open_wizard(screen, pc), "the second wizard's start page was not placed"):
        return
    places = fill_pages(screen, pc, False)
    if not places:
        return
    # The fields the focus leaves alone, and the marks.
    kept = [places[n] for n in ["EmailVerifyEdit", "PasswordEdit"] + MARK_NAMES]
    before = screen.capture(lambda s: all(pc.share(s, places[n], art(MARKS, MARK_VALID)) >= ART_SHARE
                                          for n in MARK_NAMES), "again")
    screen.click(places["BtnCreate"])
    check(wait_for(lambda: REFUSED.search(screen.trace()), 30), "the same address brought no error dialog of kind 13")
    screen.capture(lambda s: True, "refused")
    check(screen.press_until("Return", lambda: shown(screen, pc, "ActCreate", "Email") == "1"),
          "the e-mail page did not come back")
    import numpy as np

    def same(s):
        return min(float(np.all(screen.area(s, p) == screen.area(before, p), axis=1).mean()) for p in kept)
    after = screen.capture(lambda s: same(s) >= SAME_SHARE, "kept")
    print(f"the e-mail page's fields and marks after the error: at least {same(after):.2f} of their pixels as before")
    check(same(after) >= SAME_SHARE, "the e-mail page's fields did not come back as they were")
    check(len(messages(auth, 3)) == 2 and len(messages(auth, 40)) == 1,
          f"requests 3 {messages(auth, 3)}, 40 {messages(auth, 40)}")


def run(exe, wine_run, tool, stand_in, pc, shots):
    """`pc` is pregame_check with its login helpers."""
    import pregame_validation
    strings = pregame_validation.served_strings(exe, (24, 298, 447, 31429))
    with ui_screen.login_session(exe, wine_run, tool, stand_in, pc.PASSWORD, [], "account-create", shots,
                                 served_more=strings) as (screen, auth):
        if screen is not None:
            created(screen, auth, pc)
            refused(screen, auth, pc)
            pregame_validation.keep_trace(screen, shots)
