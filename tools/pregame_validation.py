"""pregame_check.py's "validation" runs: the login road's smaller panels on screen, over the
loopback authentication server and the portal's stand-in (tools/ui_screen.py's login session).

- An account of status 2: after the typed login the validation notice shows (capture); its "send
  again" link sends request 23, whose answer 0 continues (code 9), the sent notice's box closes with
  Return and the login reaches the character selection (screen state 2).
- Status 3: the notice's change link opens the e-mail change form; the new address twice and a wrong
  password bring the server's refusal (result 13, the error dialog); closed, the form is back with
  its password empty (Submit hidden); the right password sends request 5 with the new address, the
  changed box (text 315) shows and the login dialog comes back.
- The portal's stand-in asks for a second step (value 4): the panel shows text 99707's frame; the
  typed code and the checked box reach the stand-in and the login completes.
- Logged in, the selection request for another character is answered with code 14: the error
  dialog hosts the re-authentication dialog; the password typed there logs in again (a second
  message 56).
"""
import os
import re
import time

import gc_portal_check
import ui_screen
from check_util import check
from frame_input_check import wait_for
from netproto import crypto

NEW_ADDRESS = "fresh.harbour@example.invalid"
SECOND_CODE = "4711"
NOTICE = re.compile(r"^0 ActDlgValidationError: ValidationError is frame (\d+)$", re.M)
NOTICE_CODE = re.compile(r"^0 ActFrLogin: frame \d+ notified by frame \d+ child 14 code (\d+) ", re.M)
FORM = re.compile(r"^0 ActCtlChangeEmail: Rename is frame (\d+)$", re.M)
FORM_REFUSED = re.compile(r"^0 ActCtlChangeEmail: box child 10 kind 16 code 13 texts", re.M)
CHANGED_BOX = re.compile(r"^0 ActFrLogin: box child 0 .* texts (.*)$", re.M)
REAUTH = re.compile(r"^0 ActDlgAuth: ActDlgAuth is frame (\d+)$", re.M)
REAUTH_CODE = 14
SECOND_PANEL = re.compile(r"^0 ActDlgSecondAuth: SecondAuth is frame (\d+)$", re.M)
LOGIN_PASSED = re.compile(r"^0 UiPregame: frame \d+ notified by frame (\d+) child 0 code 6 ", re.M)


def messages(auth, code):
    return [e["fields"] for e in auth.entries if e.get("event") == "message" and e.get("code") == code]


def link(place, width=60):
    """The left end of a text whose link starts it."""
    x, y, w, h, sw, sh = place
    return [x, y, min(w, width), h, sw, sh]


def notice(screen, pc):
    if not pc.typed_login(screen):
        return None
    if not check(wait_for(lambda: NOTICE.search(screen.trace()), 60), "the validation notice did not come"):
        return None
    places = ui_screen.settled(screen, "ActDlgValidationError", ["TxtAddress", "TxtChange", "TxtResend", "BtnLogout"])
    if not check(places, f"the notice's children were not placed: {screen.places('ActDlgValidationError')}"):
        return None
    shot = screen.capture(lambda s: len({tuple(p) for p in screen.area(s, places["TxtResend"]).tolist()}) > 2,
                          "notice")
    check(len({tuple(p) for p in screen.area(shot, places["TxtResend"]).tolist()}) > 2,
          "the notice's links do not show")
    return places


def resend(screen, auth, pc):
    places = notice(screen, pc)
    if not places:
        return
    screen.click(link(places["TxtResend"]))
    check(wait_for(lambda: messages(auth, 23), 30), "the send-again link sent no request 23")
    check(wait_for(lambda: "9" in NOTICE_CODE.findall(screen.trace()), 30),
          f"the notice did not continue with code 9: {NOTICE_CODE.findall(screen.trace())}")
    time.sleep(1)
    screen.key("Return")
    check(wait_for(lambda: LOGIN_PASSED.search(screen.trace()), 60),
          "after the sent notice the login did not reach the pre-game screen")


def change_email(screen, auth, pc):
    places = notice(screen, pc)
    if not places:
        return
    screen.click(link(places["TxtChange"]))
    if not check(wait_for(lambda: FORM.search(screen.trace()), 30), "the change link opened no form"):
        return
    fields = ui_screen.settled(screen, "ActCtlChangeEmail", ["EditEmail1", "EditEmail2", "EditPass", "BtnSubmit"])
    if not check(fields, f"the form's fields were not placed: {screen.places('ActCtlChangeEmail')}"):
        return
    screen.capture(lambda s: True, "form")
    for name, text in (("EditEmail1", NEW_ADDRESS), ("EditEmail2", NEW_ADDRESS), ("EditPass", pc.WRONG)):
        pc.type_into(screen, fields[name], text)
    screen.click(fields["BtnSubmit"])
    check(wait_for(lambda: FORM_REFUSED.search(screen.trace()), 30), "the wrong password brought no error dialog")
    screen.capture(lambda s: True, "refused")
    screen.key("Return")
    time.sleep(1)
    # Back with the password empty: Submit hides until it is typed again.
    submit = pc.frame_of(screen.trace(), "ActCtlChangeEmail", "BtnSubmit")
    check(submit and pc.shown(screen.trace(), "ActCtlChangeEmail", submit) == "0",
          "the form came back with its password kept")
    pc.type_into(screen, fields["EditPass"], pc.PASSWORD)
    screen.click(fields["BtnSubmit"])
    check(wait_for(lambda: CHANGED_BOX.search(screen.trace()), 30), "the change brought no box")
    sent = messages(auth, 5)
    print(f"change requests: {len(sent)}; box texts {CHANGED_BOX.findall(screen.trace())}")
    check(len(sent) == 2 and NEW_ADDRESS in [str(f) for f in sent[-1]],
          f"request 5 did not carry the new address: {sent}")
    check(any("315" in t for t in CHANGED_BOX.findall(screen.trace())), "the changed box is not text 315")


def second_step(screen, pc):
    if not pc.typed_login(screen):
        return
    if not check(wait_for(lambda: SECOND_PANEL.search(screen.trace()), 60), "the second-step panel did not come"):
        return
    places = ui_screen.settled(screen, "ActDlgSecondAuth", ["TxtMessage", "EditCode", "BtnSend"])
    if not check(places, f"the panel's children were not placed: {screen.places('ActDlgSecondAuth')}"):
        return
    screen.capture(lambda s: True, "second-step")
    pc.type_into(screen, places["EditCode"], SECOND_CODE)
    screen.click(places["BtnSend"])
    log = os.path.join(screen.folder, ui_screen.PORTAL_LOG)
    wanted = f"PortalLoginSecondaryAuth {SECOND_CODE} 1"

    def called():
        return os.path.exists(log) and wanted in open(log, encoding="utf-8", errors="replace").read()
    if not check(wait_for(called, 30), f"the stand-in was not called with {wanted!r}"):
        print(open(log, encoding="utf-8", errors="replace").read()[-2000:] if os.path.exists(log) else "no stand-in log")
    check(wait_for(lambda: LOGIN_PASSED.search(screen.trace()), 60), "the login did not complete after the step")


def reauthenticate(screen, auth, pc):
    """Logged in, the selection request for another character answered with code 14: the error
    dialog hosts the re-authentication dialog for the logged-in account; the password typed there
    logs in again."""
    if pc.selection_up(screen, 2) is None or not pc.select_other(screen, "Tovik Oakes"):
        return
    if not check(wait_for(lambda: REAUTH.search(screen.trace()), 60),
                 "a selection answered with code 14 opened no re-authentication dialog"):
        return
    fields = ui_screen.settled(screen, "ActCtlLogin", ["EditPassword"])
    if not check(fields, "the re-authentication dialog's password box was not placed"):
        return
    screen.capture(lambda s: True, "reauth")
    pc.type_into(screen, fields["EditPassword"], pc.PASSWORD)
    login = lambda: pc.frame_of(screen.trace(), "ActDlgAuth", "BtnLogin")  # noqa: E731
    if not check(wait_for(lambda: login() and pc.shown(screen.trace(), "ActDlgAuth", login()) == "1", 10),
                 "the re-authentication dialog's login button does not show"):
        return
    screen.click(ui_screen.settled(screen, "ActDlgAuth", ["BtnLogin"])["BtnLogin"])
    check(wait_for(lambda: len(gc_portal_check.login_messages(auth.entries)) == 2, 30),
          f"the re-authentication sent {len(gc_portal_check.login_messages(auth.entries))} logins in all, not 2")


def served_strings(exe, texts):
    """(file id, path) of language 0's string files holding the texts, for the file server: the
    panels' texts decode once their file arrives."""
    from check_util import ov_content
    return [(n, os.path.join(ov_content(exe), "strings", "0", f"{n}.str"))
            for n in sorted({100000 + text // 1024 for text in texts})]


def keep_trace(screen, shots):
    if shots:
        with open(os.path.join(shots, f"{screen.name}-trace.txt"), "w", encoding="utf-8") as f:
            f.write(screen.trace())


def run(exe, wine_run, tool, stand_in, pc, shots):
    """The three runs; `pc` is pregame_check with its login helpers and passwords."""
    digest = crypto.password_digest(gc_portal_check.EMAIL, pc.PASSWORD).hex()
    strings = served_strings(exe, (334, 310, 88922, 99707, 100276))
    with ui_screen.login_session(exe, wine_run, tool, stand_in, pc.PASSWORD, [], "validation-resend", shots,
                                 status=2, served_more=strings) as (screen, auth):
        if screen is not None:
            resend(screen, auth, pc)
            keep_trace(screen, shots)
    with ui_screen.login_session(exe, wine_run, tool, stand_in, pc.PASSWORD, [], "validation-email", shots,
                                 status=3, password_digest=digest, served_more=strings) as (screen, auth):
        if screen is not None:
            change_email(screen, auth, pc)
            keep_trace(screen, shots)
    with ui_screen.login_session(exe, wine_run, tool, stand_in, pc.PASSWORD, [], "second-step", shots,
                                 portal="second=4", served_more=strings) as (screen, auth):
        if screen is not None:
            second_step(screen, pc)
            keep_trace(screen, shots)
    rules = [{"on": pc.SELECT_MESSAGE, "times": 1, "result": REAUTH_CODE}]
    with ui_screen.login_session(exe, wine_run, tool, stand_in, pc.PASSWORD, [], "reauth", shots, rules=rules,
                                 characters=pc.select_characters(2), status=0, served_more=strings) as (screen, auth):
        if screen is not None:
            reauthenticate(screen, auth, pc)
            keep_trace(screen, shots)
