#!/usr/bin/env python3
"""The login screens of Ov.exe on the virtual display: a copy with the portal's stand-in library in
its archive (accepting one password), tools/file_server.py on 127.0.0.1 and tools/auth_server.py
on 127.0.0.2, where -devlocal points (tools/ui_screen.py's login session).

"login": the pre-game screen shows the login dialog inside the login frame (its traced rectangle
inside the client area, drawn there, its edit boxes inside it); "BtnForgot" and the answered
question open page 11's address (tools/url_pages.py's model, in the -devurllog file); xdotool types the e-mail and then a
password into the boxes, and "BtnLogin" shows only once both are filled. A click with the wrong
password brings the error dialog of kind 14 with code 13 and sends nothing to the server; closing
it brings the dialog's controls back without the button (the password box is empty). Typing only
the right password then logs in with the kept e-mail and that password alone (the traced logins'
account and password length); the server drops the connection on that first login: one error
dialog, nothing sent again. Typed once more, the login goes through: message 56 carries the user id the stand-in derives from the e-mail
(tools/portal_standin.py), the login frame passes code 6 to the pre-game screen and the screen
state becomes 2. The password is in neither the trace, a file the program wrote nor the server's
log.

"login-road": the login frame around the dialog, twice. The backdrop band's art colour fills its
traced rectangle along the bottom. With the server announcing region 1 the
rating notice's children come, their art inside their traced rectangles (the rating image's third
cell, the reason's left part); the language 0 logo's colour shows centred along the top. The login
frame notifies the pre-game screen as its child 0; the e-mail and password typed for an account of
status 0 (no validation, its licence accepted, no matrix card) reach the character selection
(screen state 2). With region 0 announced, no rating child is made.

"scene": the account has two characters, each with a summary of a body the generated composites
build (one-colour red piece textures in the copy's archive). After the typed login the selection
shows the first, the account's current character, on the stand: once
the selection's camera has settled, the capture's red pixels lie inside the box
tools/model_check.py gives the body at the stand, projected through the traced camera, and there
are enough of them to be the character (between the selection's upper children and its cards,
whose art and portraits show red too).

"licence": an account of territory 0 that accepted licence version 16 and has a matrix card
(cells 3, 41, 77), with the generator's licence texts in the archive. After the typed login the
login frame opens the licence panel as its child 10: it draws in its traced rectangle and its traced
lines are the file's, heading first. Accepting sends message 38 with the version 17 and opens the
matrix-card page as child 12: the three requested cells show the marks' green over the plain cells'
colour, the row labels their blue. xdotool clicks the answer's digits on the keypad (wherever it put
them) and send: message 50 carries that text, the verdict 0 reaches the character selection. A
second login with a wrong answer brings the error dialog of the verdict; closing it logs out
(message 13) and gives the login dialog back.

"motd": the server's data file is the generator's test message of the day (tools/content/motd.py)
and its hello announces region 2. The login frame's child 4 "Motd" lists, in order, the file's
sections for language 0 and region 2 ("Harbour bells ring at dawn", "Evening lanterns"; the one
with an unknown token logged and left out) before the seasonal and rotation entries (trace), the
headers inside the panel's traced rectangle and drawn there (capture). A click on the second
header shows its body in its traced rectangle; the first body's web link asks first and, answered,
opens its address (the -devurllog file); its "file:" link opens nothing and is refused in the log.
A new data file pushed by the server (application message 51) rebuilds the list.

"select": the character selection after the typed login. Three characters (one summary the
client cannot read) and two extra slots: four slots traced, the current character selected, the
slot-count text of 4 and 3, the info panel's backdrop in its traced rectangle (the language's
string files served); the Right key picks
the next card and Return ("Play") sends the selection request (message 10) with its name. Two characters and
no extra slot: both create buttons hidden, the text of 2 and 2. A selection the server refuses, and
one whose connection drops: one error dialog of kind 35, the list not built again.

"validation": the e-mail validation notice, the e-mail change form and the second login step
(tools/pregame_validation.py says what each run checks).

"full": the pre-game road in one server run, from the login screen through renaming and deleting
characters to the game server's preamble (tools/pregame_full.py says what each run checks).

"create": character creation over loopback (tools/pregame_create.py says what the run checks).
"create-mutate": the creation wizard under random server data (tools/pregame_create_mutate.py).

"account-create": the account creation wizard from the login dialog (tools/pregame_account.py says
what the run checks).

"account-edit": the account management wizard from the selection and the concise skill description
offer after a login (tools/pregame_edit.py says what the run checks).

With OV_CTL_SHOTS set to a folder, each step's capture is written there as a PNG.

Usage: pregame_check.py <Ov.exe> <wine-run script> <OvArchiveTool.exe> <OvPortalStandIn.dll>
       login|login-road|scene|licence|motd|select|validation|full|account-create|account-edit|create|create-mutate
"""
import itertools
import json
import os
import re
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))
from check_util import check, ov_content, summary  # noqa: E402
from frame_input_check import wait_for  # noqa: E402
from ov_window_check import xdotool  # noqa: E402
import form_layout  # noqa: E402
import gc_portal_check  # noqa: E402
import portal_standin  # noqa: E402
import ui_screen  # noqa: E402
from ctl_screen_check import art, box, colours, dominant  # noqa: E402
from ui_shell_check import SCREEN_STATE, SELECT_MODE, SceneJudge, dialog_place, press_play, settled_pose  # noqa: E402

PASSWORD = "copper-kestrel-58"
WRONG = "copper-kestrel-59"
ERROR_BOX = re.compile(r"^0 ActDlgLogin: box child \d+ kind 14 code 13 texts", re.M)
ANY_BOX = re.compile(r"^0 ActDlgLogin: box child \d+ kind (\d+) code (\d+) texts", re.M)
URL_LOG = "urls.txt"
FORGOT_PAGE = 11
# The server drops the connection on the first login message, sending nothing back.
DROP = [{"on": gc_portal_check.LOGIN_MESSAGE, "times": 1, "withhold": True, "drop": True}]
# Code 6 from the login frame (child 0) at the pre-game screen.
LOGIN_PASSED = re.compile(r"^0 UiPregame: frame \d+ notified by frame (\d+) child 0 code 6 ", re.M)
SUBMITTED = re.compile(r"^0 ActDlgLogin: login (\S+) password length (\d+)$", re.M)
# The share of the dialog's pixels that a dialog over it must change.
SAME_SHARE = 0.9


def shown(trace, owner, frame):
    """The last traced shown state of a named frame: "1", "0" or None."""
    states = re.findall(rf"^0 {owner}: frame {int(frame)} shown (\d)$", trace, re.M)
    return states[-1] if states else None


def frame_of(trace, owner, name):
    found = re.findall(rf"^0 {owner}: {name} is frame (\d+)$", trace, re.M)
    return found[-1] if found else None


def inside(inner, outer):
    """Whether a traced rectangle lies inside another (same units)."""
    return (inner[0] >= outer[0] - 0.5 and inner[1] >= outer[1] - 0.5 and
            inner[0] + inner[2] <= outer[0] + outer[2] + 0.5 and inner[1] + inner[3] <= outer[1] + outer[3] + 0.5)


def same_share(screen, a, b, place):
    return float(np.all(screen.area(a, place) == screen.area(b, place), axis=1).mean())


def type_into(screen, place, text):
    screen.click(place)
    time.sleep(0.3)
    # The keys go to the window with the input focus, which a busy machine hands over late.
    xdotool("windowfocus", "--sync", screen.current())
    xdotool("type", "--delay", "60", text)
    time.sleep(0.5)


def login(screen, auth):
    trace = screen.trace
    button = host = None
    if wait_for(lambda: dialog_place(trace()) and frame_of(trace(), "ActDlgLogin", "BtnLogin"), 60):
        button, host = frame_of(trace(), "ActDlgLogin", "BtnLogin"), frame_of(trace(), "ActDlgLogin", "Login")
    boxes = ui_screen.settled(screen, "ActCtlLogin", ["EditAccount", "EditPassword"])
    panel = dialog_place(trace())
    if not check(boxes and panel and button, "the login dialog and its boxes were not placed"):
        return
    print(f"login dialog at {panel}; boxes {boxes}")
    check(panel[0] >= 0 and panel[1] >= 0 and panel[0] + panel[2] <= panel[4] and panel[1] + panel[3] <= panel[5],
          f"the dialog {panel} leaves the screen")
    check(all(inside(boxes[n], panel) for n in boxes), f"the boxes {boxes} leave the dialog {panel}")
    # As the forms mean it: the account box above the password box above the login button, and no
    # control outside its window.
    dialog = screen.places("ActDlgLogin")
    form_layout.check_placed("ActDlgLogin", dialog, panel, "login dialog")
    if check("Login" in dialog and "BtnLogin" in dialog, f"the login dialog's host and button were not placed: {dialog}"):
        form_layout.check_placed("ActCtlLogin", screen.places("ActCtlLogin"), dialog["Login"], "login control")
        check(form_layout.placed_above(boxes["EditPassword"], dialog["BtnLogin"]),
              f"the password box {boxes['EditPassword']} is not above the login button {dialog['BtnLogin']}")

    def colours(s):
        return len({tuple(p) for p in screen.area(s, panel).tolist()})
    # Once the scene draws: until its first frame the window shows the start-up update's picture.
    sky = SceneJudge(screen, ["scene_sky"])
    empty = screen.capture(lambda s: sky(s) and colours(s) > 8, "empty")
    check(colours(empty) > 8, f"the dialog does not show in its rectangle: {colours(empty)} colours")
    check(shown(trace(), "ActDlgLogin", button) != "1", "BtnLogin shows before the boxes are filled")

    # The forgotten-password link asks first, then opens its page (into the -devurllog file).
    links = ui_screen.settled(screen, "ActDlgLogin", ["BtnForgot"])
    screen.click(links["BtnForgot"])
    check(wait_for(lambda: ui_screen.settled(screen, "UiRoot", ["UrlBox"], 1), 10), "BtnForgot asked nothing")
    ui_screen.answer_url_box(screen, URL_LOG, FORGOT_PAGE, "BtnForgot")

    type_into(screen, boxes["EditAccount"], gc_portal_check.EMAIL)
    check(shown(trace(), "ActDlgLogin", button) != "1", "BtnLogin shows with the password box empty")
    type_into(screen, boxes["EditPassword"], WRONG)
    check(wait_for(lambda: shown(trace(), "ActDlgLogin", button) == "1", 10),
          "BtnLogin does not show with both boxes filled")
    typed = screen.capture(lambda s: True, "typed")
    places = ui_screen.settled(screen, "ActDlgLogin", ["BtnLogin"])
    screen.click(places["BtnLogin"])
    refused = wait_for(lambda: ERROR_BOX.search(trace()), 30)
    check(refused, "the wrong password brought no error dialog of kind 14 with code 13")
    error = screen.capture(lambda s: same_share(screen, s, typed, panel) < SAME_SHARE, "error")
    check(same_share(screen, error, typed, panel) < SAME_SHARE, "the error dialog does not show")
    check(not gc_portal_check.login_messages(auth.entries), "the wrong password reached the server")

    # Closed, the dialog's controls come back; with the password box empty the button stays away.
    showings = len(re.findall(rf"^0 ActDlgLogin: frame {host} shown 1$", trace(), re.M))
    screen.key("Return")
    again = wait_for(lambda: len(re.findall(rf"^0 ActDlgLogin: frame {host} shown 1$", trace(), re.M)) > showings,
                     10)
    check(again, "the dialog's controls did not come back after the error dialog")
    screen.capture(lambda s: same_share(screen, s, error, panel) < SAME_SHARE, "closed")
    check(shown(trace(), "ActDlgLogin", button) != "1", "BtnLogin shows after the error: the password was kept")

    # Only the password is typed again: the login takes the kept e-mail and this password alone.
    # The server drops the connection on the first login that reaches it: one error dialog, and
    # the login is not sent again.
    type_into(screen, boxes["EditPassword"], PASSWORD)
    check(wait_for(lambda: shown(trace(), "ActDlgLogin", button) == "1", 10),
          "BtnLogin does not show again with both boxes filled")
    boxes_before = len(ANY_BOX.findall(trace()))
    screen.click(places["BtnLogin"])
    check(wait_for(lambda: len(ANY_BOX.findall(trace())) > boxes_before, 60), "the dropped login brought no error dialog")
    time.sleep(3)
    dropped = ANY_BOX.findall(trace())[boxes_before:]
    print(f"dropped connection: error dialogs {dropped}; {len(gc_portal_check.login_messages(auth.entries))} logins sent")
    check(len(dropped) == 1, f"the dropped login brought {len(dropped)} error dialogs")
    check(len(gc_portal_check.login_messages(auth.entries)) == 1, "the dropped login was sent again")
    showings = len(re.findall(rf"^0 ActDlgLogin: frame {host} shown 1$", trace(), re.M))
    screen.key("Return")
    check(wait_for(lambda: len(re.findall(rf"^0 ActDlgLogin: frame {host} shown 1$", trace(), re.M)) > showings, 10),
          "the dialog's controls did not come back after the dropped login")

    type_into(screen, boxes["EditPassword"], PASSWORD)
    check(wait_for(lambda: shown(trace(), "ActDlgLogin", button) == "1", 10),
          "BtnLogin does not show with the password typed once more")
    screen.click(places["BtnLogin"])
    passed = wait_for(lambda: LOGIN_PASSED.search(trace()) and "2" in SCREEN_STATE.findall(trace()), 60)
    submitted = [(a.lower(), int(n)) for a, n in SUBMITTED.findall(trace())]
    wanted = [(gc_portal_check.EMAIL.lower(), len(WRONG))] + [(gc_portal_check.EMAIL.lower(), len(PASSWORD))] * 2
    print(f"logins traced {submitted}")
    check(submitted == wanted, f"logins traced {submitted}, not {wanted}")
    logins = gc_portal_check.login_messages(auth.entries)
    print(f"login messages: {logins}; screen states {SCREEN_STATE.findall(trace())}")
    check(passed, "code 6 did not reach the pre-game screen, or the state did not become 2")
    user = portal_standin.user_id(gc_portal_check.EMAIL).hex()
    check(len(logins) == 2 and all(str(f[1]).lower() == user for f in logins),
          f"login messages {logins}, not two with the user id {user}")


# The login frame's art (tools/content/uiart.py): the backdrop band, the language 0 logo, the
# rating image's third cell and the rating reason's shown part.
BACKDROP, LOGO, RATING, RATING_REASON = 164426, 164475, 164481, 164483
RATING_NAMES = ["RatingKorea", "RatingKoreaReason", "RatingKoreaTxt"]
# The share of a rectangle's pixels its art must cover.
ART_SHARE = 0.5
LOGIN_FRAME = re.compile(r"^0 ActFrLogin: ActFrLogin is frame (\d+)$", re.M)


def share(shot, place, colour):
    top, bottom, left, right = box(place, shot.shape[1], shot.shape[0])
    area = shot[top:bottom, left:right].reshape(-1, 3)
    return float(np.all(area == colour, axis=1).mean()) if area.size else 0.0


def typed_login(screen):
    """Types the e-mail and the password and clicks "BtnLogin"; false when the dialog never came."""
    trace = screen.trace
    wait_for(lambda: dialog_place(trace()) and frame_of(trace(), "ActDlgLogin", "BtnLogin"), 60)
    boxes = ui_screen.settled(screen, "ActCtlLogin", ["EditAccount", "EditPassword"])
    button = frame_of(trace(), "ActDlgLogin", "BtnLogin")
    panel = dialog_place(trace())
    if not check(boxes and button and panel, "the login dialog and its boxes were not placed"):
        return False
    # Typed into once it draws: until then the start-up update's window may cover it.
    screen.capture(lambda s: len({tuple(p) for p in screen.area(s, panel).tolist()}) > 8, "dialog")
    type_into(screen, boxes["EditAccount"], gc_portal_check.EMAIL)
    type_into(screen, boxes["EditPassword"], PASSWORD)
    if not check(wait_for(lambda: shown(trace(), "ActDlgLogin", button) == "1", 10), "BtnLogin does not show"):
        return False
    screen.click(ui_screen.settled(screen, "ActDlgLogin", ["BtnLogin"])["BtnLogin"])
    return True


def login_road(screen, auth, region):
    trace = screen.trace
    check(wait_for(lambda: LOGIN_FRAME.search(trace()), 60), "the login frame was not traced")
    frame = LOGIN_FRAME.search(trace())
    names = ["ActFrLogin", "BottomBar"] + (RATING_NAMES if region == 1 else [])
    places = ui_screen.settled(screen, "ActFrLogin", names, 60)
    if not check(places, f"the login frame's children were not placed: {screen.places('ActFrLogin')}"):
        return
    wanted = {"BottomBar": art(BACKDROP, 0)}
    if region == 1:
        print(f"rating notice: {[places[n] for n in RATING_NAMES]}")
        # The logo: centred in the frame's upper part, in the language 0 logo's colour.
        x, y, w, h, sw, sh = places["ActFrLogin"]
        places["logo"] = [x + w / 2 - 128, y + h - 96, 256, 64, sw, sh]
        wanted.update({"RatingKorea": art(RATING, 2), "RatingKoreaReason": art(RATING_REASON, 0),
                       "logo": art(LOGO, 0)})
    shot = screen.capture(lambda s: all(share(s, places[n], c) >= ART_SHARE for n, c in wanted.items()),
                          "rating" if region == 1 else "backdrop")
    for name, colour in wanted.items():
        got = share(shot, places[name], colour)
        print(f"{name}: {got:.2f} of its rectangle in its art's colour {colour}")
        check(got >= ART_SHARE, f"{name}'s art covers {got:.2f} of its rectangle")
    if not typed_login(screen):
        return
    passed = wait_for(lambda: LOGIN_PASSED.search(trace()) and "2" in SCREEN_STATE.findall(trace()), 60)
    states = SCREEN_STATE.findall(trace())
    print(f"screen states {states}; logins {len(gc_portal_check.login_messages(auth.entries))}")
    check(passed, f"the login did not reach the character selection: states {states}")
    notified = LOGIN_PASSED.search(trace())
    check(notified and frame and notified[1] == frame[1],
          f"code 6 came from frame {notified and notified[1]}, not the login frame {frame and frame[1]}")
    made = [n for n in RATING_NAMES if re.search(rf"^0 ActFrLogin: {n} is frame", trace(), re.M)]
    print(f"rating children made with region {region}: {made}")
    check(made == (RATING_NAMES if region == 1 else []), f"rating children {made} with region {region}")

# The account's characters as (race, sex, profession, body value); the first is shown.
SCENE_CHARACTERS = [(0, 0, 1, 5), (0, 1, 3, -4)]
# The pieces' pictures (blue, green, red): a red no model of the scene has; their masks clear, so
# that the skin colour leaves it as it is. The character's lights pale it on screen.
PIECE_RED, CLEAR_MASK = (20, 20, 220), (0, 0, 0, 0)
# A red pixel: its hue within this many degrees of red, at least this saturated and bright.
RED_HUE, RED_SATURATION, RED_VALUE = 15, 0.2, 100
# Pixels around the projected box (the edges' smoothing), and the red pixels the character shows.
BOX_MARGIN, CHARACTER_PIXELS = 3, 20


def scene_words(parsed):
    """The appearance words of SCENE_CHARACTERS, each built as itself."""
    import composite_check
    import model_check
    words = []
    for race, sex, profession, body in SCENE_CHARACTERS:
        assert composite_check.search(parsed, race, sex, profession) == (race, sex, profession)
        words.append(model_check.with_body(race << 30 | profession << 20 | sex, body))
    return words


def scene_files(parsed, words, folder):
    """(file id, path) of the red piece textures of the words' pieces, written into the folder."""
    import composite_check
    import model_check
    textures = {}
    for word in words:
        race, sex, profession, _ = model_check.word_fields(word)
        _, chosen, _ = composite_check.pieces(parsed, race, sex, profession)
        textures.update(composite_check.piece_textures(parsed[2], list(chosen.values()), sex, lambda n: PIECE_RED,
                                                       CLEAR_MASK))
    return composite_check.texture_files(textures, folder)


def red(shot):
    rgb = shot.astype(float)
    high, low = rgb.max(axis=2), rgb.min(axis=2)
    r, g, b = rgb[..., 0], rgb[..., 1], rgb[..., 2]
    hue = np.degrees(np.arctan2(np.sqrt(3) * (g - b), 2 * r - g - b))
    return (np.abs(hue) <= RED_HUE) & (high - low >= RED_SATURATION * high) & (high >= RED_VALUE)


def stand():
    """The stand point and the character's facing there (the setting's key point, its direction
    made horizontal)."""
    import model_catalogue as C
    direction = np.array(C.apply(C.angle_matrix(C.SCENE_SETTING_ANGLES), (0.0, 1.0, 0.0)))
    direction[2] = 0
    return np.array(C.SCENE_STAND_POINT), direction / np.linalg.norm(direction)


def projected_box(content, word, pose, width, height):
    """(x0, y0, x1, y1): the pixels of the body's box at the stand through the pose, widened."""
    import model_check
    import pregame_camera
    point, facing = stand()
    low, high = model_check.body_box(content, word, point, facing)
    corners = [np.array(c) for c in itertools.product(*zip(low, high))]
    xs, ys = zip(*(pregame_camera.project(pose["eye"], pose["look"], pose["fov"], width, height, c) for c in corners))
    return (max(0, int(min(xs)) - BOX_MARGIN), max(0, int(min(ys)) - BOX_MARGIN),
            min(width, int(np.ceil(max(xs))) + BOX_MARGIN), min(height, int(np.ceil(max(ys))) + BOX_MARGIN))


def scene(exe, wine_run, tool, stand_in, shots):
    import char_summary
    import composites
    content = ov_content(exe)
    with open(os.path.join(content, "composites", f"{composites.FILE_ID}.bin"), "rb") as f:
        parsed = composites.parse(f.read())
    words = scene_words(parsed)
    # The default account's two characters with summaries of the words.
    with open(os.path.join(HERE, "netproto", "accounts.json")) as f:
        characters = json.load(f)["accounts"][0]["characters"]
    check(len(characters) == len(words), f"the account has {len(characters)} characters")
    for character, word in zip(characters, words):
        values = [0] * char_summary.VALUES
        values[0] = word
        character["data"] = list(char_summary.write6(values))
    with tempfile.TemporaryDirectory() as folder:
        files = scene_files(parsed, words, folder)
        with ui_screen.login_session(exe, wine_run, tool, stand_in, PASSWORD, [], "pregame-scene", shots,
                                     more=files, characters=characters) as (screen, auth):
            if screen is None or not typed_login(screen):
                return
            # The selection shows the account's current character, the first, on the stand.
            check(settled_pose(screen, SELECT_MODE) is not None, "the selection's camera did not settle")
            cards = ui_screen.settled(screen, "UiChSelect", ["Selector", "StatusOverride", "Sort", "Info"])
            if not check(cards, "the selection's children were not placed"):
                return
            shot = screen.capture(lambda s: red(s).sum() >= CHARACTER_PIXELS, "selection")
            pose = settled_pose(screen, SELECT_MODE)
            if not check(pose is not None, "the selection's camera moved on"):
                return
            if shots:
                with open(os.path.join(shots, "pregame-scene-trace.txt"), "w", encoding="utf-8") as out:
                    out.write(screen.trace())
    height, width = shot.shape[:2]
    x0, y0, x1, y1 = projected_box(content, words[0], pose, width, height)
    inside = np.zeros((height, width), bool)
    inside[y0:y1, x0:x1] = True
    figure = red(shot)
    # The selection's own art and the cards' portraits (the characters too) are no scene: its
    # children's rectangles and everything from the cards' top edge down are left out.
    # Drop lists draw their frames past their rectangles: the rows of the upper children go whole.
    upper = max(box(cards[n], width, height, inset=0)[1] for n in ("StatusOverride", "Sort", "Info"))
    figure[:max(upper + BOX_MARGIN, 0), :] = False
    figure[max(box(cards["Selector"], width, height, inset=0)[0], 0):, :] = False
    print(f"the first character's box at x {x0}-{x1} y {y0}-{y1} for the camera at {pose['eye'].round(3)}: "
          f"{int(figure[inside].sum())} red pixels inside, {int(figure[~inside].sum())} outside")
    check(figure[inside].sum() >= CHARACTER_PIXELS, "the character does not show on the stand")
    check(not figure[~inside].any(), "red pixels outside the character's projected box")


# The account's licence and matrix card: version 16 accepted, territory 0 is at 17.
LICENCE_ACCEPTED, LICENCE_CURRENT = 16, 17
MATRIX = {"cells": [3, 41, 77], "answer": "4071"}
WRONG_ANSWER = "999"
# The grid's cell ids (row * 10 + column) of the challenge, a plain cell and a row label.
MARKED = [(c // 9 + 1) * 10 + c % 9 + 1 for c in MATRIX["cells"]]
PLAIN_CELL, LABEL_CELL = 22, 30
# The cells' state colours (ARGB 0x7F00FF00 marks, 0x7F0000FF labels) as (r, g, b) and their
# cover; a marked cell shows the mark blended over the plain cell's colour within SLACK.
MARK_RGB, LABEL_RGB, STATE_ALPHA, SLACK = (0, 255, 0), (0, 0, 255), 0x7F / 255, 4
MESSAGE_38, MESSAGE_50, MESSAGE_LOGOUT = 38, 50, 13
NOTIFIED = re.compile(r"^0 ActFrLogin: frame \d+ notified by frame \d+ child (\d+) code (\d+) value (\d+)$", re.M)
VERDICT_BOX = re.compile(r"^0 ActFrLogin: box child 7 kind 191 code (\d+)", re.M)


def messages(auth, code):
    return [e["fields"] for e in auth.entries if e.get("event") == "message" and e.get("code") == code]


def eula_files(exe):
    folder = os.path.join(ov_content(exe), "eula")
    return [(int(n.split(".")[0]), os.path.join(folder, n)) for n in sorted(os.listdir(folder))]


def heading_of(exe, territory, language):
    """The first line of the generator's licence text of the territory and language."""
    with open(os.path.join(ov_content(exe), "data", "tables.json"), encoding="utf-8") as f:
        page = json.load(f)["eula_pages"][territory]
    with open(os.path.join(ov_content(exe), "eula", f"{page['files'][language]}.txt"), "rb") as f:
        return f.read()[2:].decode("utf-16-le").split("\r\n")[0]


def traced_lines(trace):
    """The licence panel's lines of its last layout."""
    lines, count = [], None
    for m in re.finditer(r"^0 ActDlgEula: (?:(\d+) lines|line \d+ (.*))$", trace, re.M):
        if m[1] is not None:
            lines, count = [], int(m[1])
        else:
            lines.append(m[2])
    return lines, count


def enter_answer(screen, answer):
    """Clicks the answer's digits where the keypad put them (it may move them on a new layout),
    then send."""
    for digit in answer:
        keys = ui_screen.settled(screen, "MatrixCard", [f"Key{digit}"])
        if not check(keys, f"key {digit} was not placed"):
            return False
        screen.click(keys[f"Key{digit}"])
        time.sleep(0.5)
    send = ui_screen.settled(screen, "MatrixCard", ["BtnSend"])
    if not check(send and wait_for(lambda: shown(screen.trace(), "MatrixCard", frame_of(screen.trace(), "MatrixCard",
                                                                                          "BtnSend")) == "1", 10),
                 "the send button does not show with the answer typed"):
        return False
    screen.click(ui_screen.settled(screen, "MatrixCard", ["BtnSend"])["BtnSend"])
    return True


def licence_road(exe, screen, auth):
    trace = screen.trace
    if not typed_login(screen):
        return
    check(wait_for(lambda: frame_of(trace(), "ActDlgEula", "Eula"), 60), "the licence panel did not open")
    places = ui_screen.settled(screen, "ActDlgEula", ["Eula", "BtnAccept", "TxtEula"], 60)
    if not check(places, f"the licence panel was not placed: {screen.places('ActDlgEula')}"):
        return
    heading = heading_of(exe, 0, 0)
    check(wait_for(lambda: traced_lines(trace())[0][:1] == [heading], 20),
          f"the licence's first traced line is not {heading!r}")
    lines, count = traced_lines(trace())
    print(f"licence panel at {places['Eula']}: {count} lines, the first {lines[:1]}")
    check(count is not None and count == len(lines) and count > 3, f"{count} lines traced as {len(lines)}")
    # The panel draws in its rectangle (the display tests' archive has no font, so the lines show
    # only in the trace).
    shot = screen.capture(lambda s: len({tuple(p) for p in screen.area(s, places["Eula"]).tolist()}) > 8, "licence")
    colours = len({tuple(p) for p in screen.area(shot, places["Eula"]).tolist()})
    check(colours > 8, f"the licence panel does not show: {colours} colours in its rectangle")
    check(not messages(auth, MESSAGE_38), "message 38 went out before the answer")

    screen.click(places["BtnAccept"])
    check(wait_for(lambda: messages(auth, MESSAGE_38), 20), "accepting sent no message 38")
    sent = messages(auth, MESSAGE_38)
    print(f"message 38: {sent}")
    check(len(sent) == 1 and LICENCE_CURRENT in sent[0], f"message 38 carried {sent}, not the version {LICENCE_CURRENT}")
    notes = [(int(c), int(k), int(v)) for c, k, v in NOTIFIED.findall(trace())]
    check((10, 6, LICENCE_CURRENT) in notes, f"the login frame's child 10 did not accept: {notes}")

    names = [f"Cell{n}" for n in MARKED + [PLAIN_CELL, LABEL_CELL]]
    cells = ui_screen.settled(screen, "MatrixCard", ["MatrixCard"] + names, 60)
    if not check(cells, f"the matrix card was not placed: {sorted(screen.places('MatrixCard'))[:8]}"):
        return

    def seen(s):
        plain = np.array(dominant(s, cells[f"Cell{PLAIN_CELL}"]), float)
        wanted = plain * (1 - STATE_ALPHA) + np.array(MARK_RGB) * STATE_ALPHA
        marks = [np.array(dominant(s, cells[f"Cell{n}"]), float) for n in MARKED]
        return plain, wanted, marks, np.array(dominant(s, cells[f"Cell{LABEL_CELL}"]), float)

    def marked(s):
        _, wanted, marks, _ = seen(s)
        return all(np.abs(m - wanted).max() <= SLACK for m in marks)
    shot = screen.capture(marked, "matrix")
    plain, wanted, marks, label = seen(shot)
    print(f"plain cell {plain.tolist()}, a mark over it {wanted.round().tolist()}: marked cells {[m.tolist() for m in marks]}"
          f"; the row label {label.tolist()}")
    for n, m in zip(MARKED, marks):
        check(np.abs(m - wanted).max() <= SLACK, f"cell {n} shows {m.tolist()}, not the mark {wanted.round().tolist()}")
    # Over whatever lies under the label column, its blue leads.
    check(label[2] > label[0] + 40 and label[2] > label[1] + 40, f"the row label does not show its blue: {label.tolist()}")
    check((12, 7, 0) not in notes, "the matrix card answered before a click")

    if not enter_answer(screen, MATRIX["answer"]):
        return
    check(wait_for(lambda: messages(auth, MESSAGE_50), 20), "send brought no message 50")
    answers = [f[-1] for f in messages(auth, MESSAGE_50)]
    print(f"message 50 answers {answers}")
    check(answers == [MATRIX["answer"]], f"message 50 carried {answers}, not [{MATRIX['answer']!r}]")
    passed = wait_for(lambda: LOGIN_PASSED.search(trace()) and "2" in SCREEN_STATE.findall(trace()), 60)
    check(passed, f"the verdict 0 did not reach the character selection: states {SCREEN_STATE.findall(trace())}")
    screen.capture(lambda s: True, "selection")


def wrong_answer(screen, auth):
    trace = screen.trace
    if not typed_login(screen):
        return
    places = ui_screen.settled(screen, "ActDlgEula", ["BtnAccept"], 60)
    if not check(places, "the licence panel was not placed"):
        return
    screen.click(places["BtnAccept"])
    if not check(ui_screen.settled(screen, "MatrixCard", ["Key9"], 60), "the matrix card did not open"):
        return
    if not enter_answer(screen, WRONG_ANSWER):
        return
    check(wait_for(lambda: VERDICT_BOX.search(trace()), 30), "the wrong answer brought no error dialog")
    box = VERDICT_BOX.search(trace())
    print(f"wrong answer: messages 50 {messages(auth, MESSAGE_50)}; error dialog of code {box and box[1]}")
    check(not LOGIN_PASSED.search(trace()), "the wrong answer reached the character selection")
    screen.capture(lambda s: True, "verdict")
    check(not messages(auth, MESSAGE_LOGOUT), "logged out before the error dialog closed")
    screen.key("Return")
    check(wait_for(lambda: messages(auth, MESSAGE_LOGOUT), 20), "closing the error dialog did not log out")
    button = frame_of(trace(), "ActDlgLogin", "Login")
    check(wait_for(lambda: shown(trace(), "ActDlgLogin", button) == "1", 10), "the login dialog did not come back")


def licence(exe, wine_run, tool, stand_in, shots):
    account = dict(status=0, territory=0, licence=LICENCE_ACCEPTED, matrix=MATRIX)
    for name, road in (("licence", lambda screen, auth: licence_road(exe, screen, auth)),
                       ("licence-wrong", wrong_answer)):
        with ui_screen.login_session(exe, wine_run, tool, stand_in, PASSWORD, [], name, shots, more=eula_files(exe),
                                     **account) as (screen, auth):
            if screen is not None:
                road(screen, auth)
                if shots:
                    with open(os.path.join(shots, f"{name}-trace.txt"), "w", encoding="utf-8") as f:
                        f.write(screen.trace())


# The message of the day (tools/content/motd.py): the headers region 2 sees, in file order.
MOTD_REGION = 2
MOTD_HEADERS = ["Harbour bells ring at dawn", "Evening lanterns"]
MOTD_ENTRY = re.compile(r"^0 UiMotd: entry (\d+) header (.*)$", re.M)
MOTD_UNKNOWN = "Unknown flag token 'LangMarsh' in MotD file"
MOTD_REFUSED = "Url: refusing to open 'file:///C:/windows/notepad.exe'"
MOTD_FRESH = "Fresh catch at the pier"
# The language 0 string files (1,024 texts each, file 100000 + block) of the text that wraps the
# file's strings, the panel's title and the seasonal and rotation texts: the served start-up set
# lacks them, and a text file the program asks the file server for must be there.
MOTD_STRINGS = sorted({100000 + text // 1024 for text in (8, 33250, 99835, 100086)})
# Distinct colours a rectangle with text drawn in it shows at least.
TEXT_COLOURS = 4


def motd_lists(trace):
    """The headers of each traced build of the list, in order."""
    builds = []
    for number, header in MOTD_ENTRY.findall(trace):
        if number == "0":
            builds.append([])
        if builds:
            builds[-1].append(header)
    return builds


def motd_parts(screen, names):
    """The entries' parts once laid out: a part is first placed with no size."""
    found = {}

    def ready():
        found.update(screen.places("UiMotd"))
        return all(n in found and found[n][2] > 0 and found[n][3] > 0 for n in names)
    return found if wait_for(ready, 30) else {}


def motd(screen, auth):
    import motd as motd_content
    trace = screen.trace
    check(wait_for(lambda: any(b[:2] == MOTD_HEADERS for b in motd_lists(trace())), 60),
          f"the file's headers were not listed: {motd_lists(trace())}")
    lists = motd_lists(trace())
    print(f"message-of-the-day lists: {lists}")
    last = lists[-1] if lists else []
    check(last[:2] == MOTD_HEADERS and not any(h in last for h in ("Broken moorings", "Northern pass",
                                                                    "Tide tables for the week")),
          f"the list {last} is not the file's sections for region {MOTD_REGION} first")
    check(MOTD_UNKNOWN in trace(), "the unknown token was not logged")
    check(re.search(r"^0 ActFrLogin: Motd is frame \d+", trace(), re.M), "the login frame made no Motd child")
    places = ui_screen.settled(screen, "ActFrLogin", ["Motd"], 30) or {}
    parts = motd_parts(screen, ["Header0", "Header1", "Body0"])
    if not check("Motd" in places and parts, f"the panel's parts were not placed: {places} {parts}"):
        return
    panel = places["Motd"]
    print(f"panel at {panel}; headers {parts['Header0']} {parts['Header1']}; body {parts['Body0']}")
    check(all(inside(parts[n], panel) for n in ("Header0", "Header1")), "a header leaves the panel's rectangle")

    def drawn(shot, place):
        return len({tuple(p) for p in screen.area(shot, place).tolist()}) >= TEXT_COLOURS
    shot = screen.capture(lambda s: drawn(s, parts["Header0"]) and drawn(s, parts["Header1"]), "motd")
    check(drawn(shot, parts["Header0"]) and drawn(shot, parts["Header1"]), "the headers do not show")

    # The second header opens its body.
    body = frame_of(trace(), "UiMotd", "Body1")
    screen.click(parts["Header1"])
    check(wait_for(lambda: shown(trace(), "UiMotd", body) == "1", 10), "the second header's body did not show")
    time.sleep(1)
    opened = motd_parts(screen, ["Body1", "Body0"])
    if check("Body1" in opened, "the second body was not placed"):
        shot = screen.capture(lambda s: drawn(s, opened["Body1"]), "motd-opened")
        check(drawn(shot, opened["Body1"]), f"the second body does not show in {opened['Body1']}")

    # The first body's links: its first line starts with the web link, its second with "file:".
    x, y, w, h, sw, sh = opened.get("Body0", parts["Body0"])
    line = h / 2
    web, local = [x, y + h - line, 40, line, sw, sh], [x, y, 40, line, sw, sh]
    screen.click(web)
    check(wait_for(lambda: ui_screen.settled(screen, "UiRoot", ["UrlBox"], 1), 10), "the web link asked nothing")
    log = os.path.join(screen.folder, URL_LOG)
    screen.key("Return")
    wait_for(lambda: os.path.exists(log), 10)
    time.sleep(0.5)
    addresses = open(log, encoding="utf-8").read().splitlines() if os.path.exists(log) else []
    print(f"addresses opened: {addresses}")
    check(addresses == [motd_content.NEWS_URL], f"opened {addresses}, not [{motd_content.NEWS_URL}]")
    boxes = len(re.findall(r"^0 UiRoot: UrlBox is frame", trace(), re.M))
    screen.click(local)
    check(wait_for(lambda: MOTD_REFUSED in trace(), 10), "the file: link was not refused")
    time.sleep(1)
    check(len(re.findall(r"^0 UiRoot: UrlBox is frame", trace(), re.M)) == boxes, "the file: link asked to open")
    addresses = open(log, encoding="utf-8").read().splitlines() if os.path.exists(log) else []
    check(addresses == [motd_content.NEWS_URL], f"the file: link opened something: {addresses}")

    # A new data file: the list is built again from it.
    builds = len(motd_lists(trace()))
    text = motd_content.profile([("Fresh", {"header": MOTD_FRESH})])
    for chunk in range(0, len(motd_content.data_file(text)), 4096):
        auth.send(23, [list(motd_content.data_file(text)[chunk:chunk + 4096])])
    auth.send(23, [[]])
    check(wait_for(lambda: len(motd_lists(trace())) > builds and motd_lists(trace())[-1][:1] == [MOTD_FRESH], 30),
          f"the new file did not rebuild the list: {motd_lists(trace())[builds:]}")


# The character selection's trace lines.
SELECT_LIST = re.compile(r"^0 UiChSelect: list (\d+) slots$", re.M)
SELECT_SLOT = re.compile(r"^0 UiChSelect: slot (\d+) (.+)$", re.M)
SELECT_TEXT = re.compile(r"^0 UiChSelect: slot text (\d+) slots (\d+) characters$", re.M)
SELECTED = re.compile(r"^0 UiChSelect: selected (.+)$", re.M)
SELECT_BOX = re.compile(r"^0 UiChSelect: box child 26 kind 35 code (\d+)", re.M)
SELECT_MESSAGE = 10
INFO_BACKDROP = 296984
# The share of the info panel's rectangle its backdrop's colour covers at least (its lines over it).
INFO_SHARE = 0.2


def select_characters(count):
    """Ada Quill and Mira Fenn with summaries the client reads, Tovik Oakes with one it cannot."""
    import char_summary
    readable = list(char_summary.write6([0] * char_summary.VALUES))
    characters = [{"name": "Ada Quill", "record": "c1" + "0" * 29 + "1", "data": readable},
                  {"name": "Tovik Oakes", "record": "c2" + "0" * 29 + "2", "data": [7, 0, 1, 2, 3]},
                  {"name": "Mira Fenn", "record": "c3" + "0" * 29 + "3", "data": readable}]
    return characters[:count]


def last_list(trace):
    """The slots of the last list the selection built ("-" for an empty one)."""
    lists = list(SELECT_LIST.finditer(trace))
    if not lists:
        return None
    return [name for _, name in SELECT_SLOT.findall(trace[lists[-1].end():])][:int(lists[-1][1])]


def selection_up(screen, slots):
    """Logs in and waits for a list of that many slots; its names, or None."""
    if not typed_login(screen):
        return None
    wait_for(lambda: (last_list(screen.trace()) or []).__len__() == slots and SELECTED.search(screen.trace()), 90)
    names = last_list(screen.trace())
    print(f"slots {names}, selected {SELECTED.findall(screen.trace())}")
    return names if check(names is not None and len(names) == slots, f"the selection listed {names}") else None


def select_other(screen, name):
    """Steps the cards on to the next character (it must be `name`) and presses Return, which
    "Play" takes."""
    screen.key("Right")
    if not check(wait_for(lambda: SELECTED.findall(screen.trace())[-1:] == [name], 20),
                 f"the next card did not select {name}: {SELECTED.findall(screen.trace())}"):
        return False
    return check(press_play(screen), f"Return did not play {name}")


def selects(auth):
    return [e["fields"] for e in auth.entries if e.get("event") == "message" and e.get("code") == SELECT_MESSAGE]


def select_cards(screen, auth):
    """Three characters and two extra slots: four cards, the current one's info, another played."""
    names = selection_up(screen, 4)
    if names is None:
        return
    check(names == ["Ada Quill", "Mira Fenn", "Tovik Oakes", "-"], f"slots {names}")
    check(SELECT_TEXT.findall(screen.trace())[-1:] == [("4", "3")],
          f"slot-count text {SELECT_TEXT.findall(screen.trace())}")
    check(SELECTED.findall(screen.trace())[-1:] == ["Ada Quill"], "the current character is not selected")
    places = ui_screen.settled(screen, "UiChSelect", ["Info", "Selector"])
    if not check(places, "the info panel was not placed"):
        return
    colour = art(INFO_BACKDROP, 0)
    shot = screen.capture(lambda s: share(s, places["Info"], colour) >= INFO_SHARE, "select-cards")
    got = share(shot, places["Info"], colour)
    print(f"info panel: {got:.2f} of its rectangle in the backdrop's colour {colour}, "
          f"{len(colours(shot, places['Info']))} colours")
    check(got >= INFO_SHARE, "the info panel's backdrop does not show")
    if not select_other(screen, "Mira Fenn"):
        return
    check(wait_for(lambda: any("Mira Fenn" in str(f) for f in selects(auth)), 30),
          f"no selection request for Mira Fenn: {selects(auth)}")


def select_full(screen):
    """Two characters and no extra slot: both create buttons hidden, the text of 2 and 2."""
    if selection_up(screen, 2) is None:
        return
    trace = screen.trace()
    check(SELECT_TEXT.findall(trace)[-1:] == [("2", "2")], f"slot-count text {SELECT_TEXT.findall(trace)}")
    for name in ("CharCreate", "CharCreateNoChar"):
        frame = frame_of(trace, "UiChSelect", name)
        check(frame and shown(trace, "UiChSelect", frame) == "0", f"{name} shows")
    screen.capture(lambda s: True, "select-full")


def select_failed(screen, auth, what):
    """A selection the server refuses, or whose connection drops: one error dialog of kind 35,
    the screen back and its list as it was."""
    if selection_up(screen, 2) is None:
        return
    lists = len(SELECT_LIST.findall(screen.trace()))
    if not select_other(screen, "Tovik Oakes"):
        return
    check(wait_for(lambda: SELECT_BOX.search(screen.trace()), 60), f"{what}: no error dialog of kind 35")
    time.sleep(2)
    trace = screen.trace()
    print(f"{what}: error dialogs {SELECT_BOX.findall(trace)}; requests {selects(auth)}")
    check(len(SELECT_BOX.findall(trace)) == 1, f"{what}: {len(SELECT_BOX.findall(trace))} error dialogs")
    check(len(SELECT_LIST.findall(trace)) == lists, f"{what}: the list was built again")
    screen.capture(lambda s: True, f"select-{what}")


def select(exe, wine_run, tool, stand_in, shots):
    runs = [("cards", select_characters(3), 2, []),
            ("full", select_characters(2), 0, []),
            ("refused", select_characters(2), 0, [{"on": SELECT_MESSAGE, "result": 12}]),
            ("dropped", select_characters(2), 0, [{"on": SELECT_MESSAGE, "withhold": True, "drop": True}])]
    # The screen's texts: every language 0 string file, which the served start-up set lacks.
    folder = os.path.join(ov_content(exe), "strings", "0")
    strings = [(int(n[:-4]), os.path.join(folder, n)) for n in sorted(os.listdir(folder)) if n.endswith(".str")]
    for name, characters, extra, rules in runs:
        with ui_screen.login_session(exe, wine_run, tool, stand_in, PASSWORD, [], f"select-{name}", shots, rules=rules,
                                     characters=characters, extra_slots=extra, status=0,
                                     served_more=strings) as (screen, auth):
            if screen is None:
                continue
            if name == "cards":
                select_cards(screen, auth)
            elif name == "full":
                select_full(screen)
            else:
                select_failed(screen, auth, name)
            if shots:
                with open(os.path.join(shots, f"select-{name}-trace.txt"), "w", encoding="utf-8") as out:
                    out.write(screen.trace())


def main():
    if len(sys.argv) != 6 or sys.argv[5] not in ("login", "login-road", "scene", "licence", "motd", "select",
                                                  "validation", "full", "account-create", "account-edit",
                                                  "create", "create-mutate"):
        print(__doc__, file=sys.stderr)
        return 2
    exe, wine_run, tool, stand_in, what = sys.argv[1:6]
    shots = os.environ.get("OV_CTL_SHOTS")
    if shots:
        os.makedirs(shots, exist_ok=True)
    if what == "select":
        select(exe, wine_run, tool, stand_in, shots)
        return summary("character selection over loopback")
    if what == "scene":
        scene(exe, wine_run, tool, stand_in, shots)
        return summary("pre-game character on the stand")
    if what == "full":
        import pregame_full
        pregame_full.run(exe, wine_run, tool, stand_in, sys.modules[__name__], shots)
        return summary("the pre-game road over loopback")
    if what == "validation":
        import pregame_validation
        pregame_validation.run(exe, wine_run, tool, stand_in, sys.modules[__name__], shots)
        return summary("login road's panels on screen")
    if what == "create":
        import pregame_create
        pregame_create.run(exe, wine_run, tool, stand_in, sys.modules[__name__], shots)
        return summary("character creation over loopback")
    if what == "create-mutate":
        import pregame_create_mutate
        pregame_create_mutate.run(exe, wine_run, tool, stand_in, sys.modules[__name__], shots)
        return summary("character creation under random server data")
    if what == "account-create":
        import pregame_account
        pregame_account.run(exe, wine_run, tool, stand_in, sys.modules[__name__], shots)
        return summary("account creation wizard on screen")
    if what == "account-edit":
        import pregame_edit
        pregame_edit.run(exe, wine_run, tool, stand_in, sys.modules[__name__], shots)
        return summary("account management wizard and concise offer on screen")
    if what == "licence":
        licence(exe, wine_run, tool, stand_in, shots)
        return summary("licence and matrix card on screen")
    if what == "motd":
        data = os.path.join(ov_content(exe), "motd", "motd.bin")
        strings = [(n, os.path.join(ov_content(exe), "strings", "0", f"{n}.str")) for n in MOTD_STRINGS]
        with ui_screen.login_session(exe, wine_run, tool, stand_in, PASSWORD, ["-devurllog", URL_LOG], "motd", shots,
                                     hello_value=MOTD_REGION, data_file=data,
                                     served_more=strings) as (screen, auth):
            if screen is not None:
                motd(screen, auth)
                if shots:
                    with open(os.path.join(shots, "motd-trace.txt"), "w", encoding="utf-8") as f:
                        f.write(screen.trace())
        return summary("message of the day on screen")
    if what == "login-road":
        for region in (1, 0):
            with ui_screen.login_session(exe, wine_run, tool, stand_in, PASSWORD, [], f"login-road-{region}", shots,
                                         hello_value=region, status=0) as (screen, auth):
                if screen is not None:
                    login_road(screen, auth, region)
                    if shots:
                        with open(os.path.join(shots, f"login-road-{region}-trace.txt"), "w", encoding="utf-8") as f:
                            f.write(screen.trace())
        return summary("login road on screen")
    with ui_screen.login_session(exe, wine_run, tool, stand_in, PASSWORD, ["-devurllog", URL_LOG],
                                 "pregame-login", shots,
                                 rules=DROP) as (screen, auth):
        if screen is not None:
            login(screen, auth)
            trace = screen.trace()
            if shots:
                with open(os.path.join(shots, "pregame-login-trace.txt"), "w", encoding="utf-8") as out:
                    out.write(trace)
            # Ended here, so that the files it wrote can be read before its folders go.
            xdotool("key", "--window", screen.current(), "alt+F4")
            screen.wait_exit(60)
            prefix = screen.env["WINEPREFIX"]
            folders = [screen.folder, os.path.join(prefix, "drive_c", "users")] + \
                [os.path.join(prefix, n) for n in ("user.reg", "system.reg")]
            for password in (PASSWORD, WRONG):
                check(password not in trace, "a password is in the trace")
                files = ui_screen.files_holding(folders, password)
                check(not files, f"a password is in {files}")
    for password in (PASSWORD, WRONG):
        check(all(password not in str(e) for e in auth.entries), "a password is in the server's log")
    return summary("pre-game login on screen")


if __name__ == "__main__":
    sys.exit(main())
