#!/usr/bin/env python3
"""The README run's screens read back by OCR: scripts/run.sh -windowed on a virtual display of this
check's own, with its English texts (the play profile). The login screen, its wrong-password box,
the character list, the options window, a rename, a deletion and every step of the creation wizard
are captured as a person drives them (keys and clicks through xdotool, the places from the run's
trace) and read with tesseract: each shows its fixed list of the texts the generator wrote (one or
two characters of slack per word), and none shows a text that starts with "#", the number form of a
text without wording. The new character then enters the game: the loading screen, then the in-game
view over the generated map. No capture holds the UI art's test pattern (tools/play_art_check.py).
With --docs DIR the login and
creation (profession step) captures are written there as login.png and creation.png (the README
shows them from docs/).

Usage: readme_screens.py <checkout, built> <scratch folder> [--docs DIR]
"""
import argparse
import io
import os
import re
import shutil
import subprocess
import sys
import time

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))
import english  # noqa: E402
import play_art_check  # noqa: E402
import pregame_check as pc  # noqa: E402
import pregame_create  # noqa: E402
import pregame_full  # noqa: E402
import ui_screen  # noqa: E402
import ui_shell_check  # noqa: E402
from check_util import check, summary, windows_path  # noqa: E402
from frame_input_check import wait_for  # noqa: E402
from ov_window_check import find_window, titled_windows  # noqa: E402
from ui_shell_check import dialog_place  # noqa: E402

WIZARD = re.compile(r"^0 CharCreate: ", re.M)
NUMBER_FORM = re.compile(r"#\d")
ACCOUNT = re.compile(r"e-mail: (\S+) +password: (\S+)")
CHARACTERS = ("Ada Quill", "Tovik Oakes")
RENAMED = "Tovik Fenwright"
CREATED = "Nela Brightwater"
GAME_VIEW = "0 trace ui game view screen 8"
T = english.TEXTS
# What each capture must show, as the generator wrote it.
LOGIN_TEXTS = [T[171], T[172], T[173]]
ERROR_TEXTS = [T[1262], T[23]]
LIST_TEXTS = [T[451], T[452]]
OPTIONS_TEXTS = [T[38697], T[38700], T[38701]]
# The wizard's step titles in step order: campaign, profession, sex, appearance, body, name.
STEP_TITLES = [362, 364, 366, 360, 361, 365]
START_LIMIT = 300


def slack(word):
    return 1 if len(word) <= 5 else 2


def distance(a, b):
    row = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        prev, row[0] = row[0], i
        for j, cb in enumerate(b, 1):
            prev, row[j] = row[j], min(row[j] + 1, row[j - 1] + 1, prev + (ca != cb))
    return row[-1]


def read_words(image):
    """The words tesseract reads in a capture: as it stands, and enlarged three times with only its
    light, unsaturated pixels kept as black on white at two thresholds (the texts are drawn light
    over the UI art's colours, which confuse the reading)."""
    big = Image.fromarray(image).resize((image.shape[1] * 3, image.shape[0] * 3), Image.BICUBIC)
    pixels = np.asarray(big).astype(int)
    light, grey = pixels.min(axis=2), pixels.max(axis=2) - pixels.min(axis=2) < 70
    images = [Image.fromarray(image)]
    images += [Image.fromarray(np.where((light > threshold) & grey, 0, 255).astype(np.uint8)) for threshold in (160, 200)]
    words = []
    for picture in images:
        buffer = io.BytesIO()
        picture.save(buffer, format="PNG")
        out = subprocess.run(["tesseract", "stdin", "stdout", "--psm", "11"], input=buffer.getvalue(),
                             capture_output=True, check=True).stdout.decode(errors="replace")
        words += out.split()
    return words


def missing(words, texts):
    """The texts of which some word is not read (within its slack)."""
    cleaned = [w.strip(".,:;!?()\"'").lower() for w in words]
    return [text for text in texts
            if not all(any(distance(want, got) <= slack(want) for got in cleaned)
                       for want in (w.strip(".,:;!?()\"'").lower() for w in text.split()))]


def reads(screen, shot, step, texts):
    words = read_words(shot)
    lost = missing(words, texts)
    numbered = sorted({w for w in words if NUMBER_FORM.match(w)})
    print(f"{step}: read {' '.join(words)[:300]!r}")
    check(not lost, f"{step}: not read: {lost}")
    check(not numbered, f"{step}: texts in their number form: {numbered}")
    return not lost


def captured(screen, step, texts, limit=30):
    """A capture that reads as `texts` (the screen may still be fading in), or the last one."""
    end = time.monotonic() + limit
    while True:
        shot = screen.capture(lambda s: True, step)
        if not missing(read_words(shot), texts) or time.monotonic() > end:
            reads(screen, shot, step, texts)
            return shot
        time.sleep(2)


def save(shot, docs, name):
    if docs:
        os.makedirs(docs, exist_ok=True)
        Image.fromarray(shot).save(os.path.join(docs, name))


def drive(screen, email, password, docs):
    trace = screen.trace
    if not check(wait_for(lambda: dialog_place(trace()) and pc.frame_of(trace(), "ActDlgLogin", "BtnLogin"), 120),
                 "the login dialog was not placed"):
        return
    boxes = ui_screen.settled(screen, "ActCtlLogin", ["EditAccount", "EditPassword"])
    if not check(boxes, "the login boxes were not placed"):
        return
    pc.type_into(screen, boxes["EditAccount"], email)
    pc.type_into(screen, boxes["EditPassword"], password + "x")
    button = pc.frame_of(trace(), "ActDlgLogin", "BtnLogin")
    wait_for(lambda: pc.shown(trace(), "ActDlgLogin", button) == "1", 10)
    login = captured(screen, "login", LOGIN_TEXTS)
    save(login, docs, "login.png")
    place = ui_screen.settled(screen, "ActDlgLogin", ["BtnLogin"])["BtnLogin"]
    screen.click(place)
    check(wait_for(lambda: pc.ERROR_BOX.search(trace()), 30), "wrong password: no error box")
    captured(screen, "wrong-password", ERROR_TEXTS)
    screen.key("Return")
    time.sleep(1)
    pc.type_into(screen, boxes["EditPassword"], password)
    wait_for(lambda: pc.shown(trace(), "ActDlgLogin", button) == "1", 10)
    screen.click(place)
    if not check(wait_for(lambda: pc.LOGIN_PASSED.search(trace()), 60), "the printed account did not log in"):
        return
    wait_for(lambda: ui_screen.settled(screen, "UiChSelect", ["Selector"]), 60)
    time.sleep(2)
    listed = captured(screen, "characters", LIST_TEXTS, 60)
    # The card selected shows its name; the other one's after a step along the cards.
    names = read_words(listed)
    # The next card once the selection has moved to it (a busy machine answers the key late); read
    # until its name shows, as the other screens are.
    screen.key("Right")
    wait_for(lambda: pc.SELECTED.findall(trace())[-1:] == [CHARACTERS[1]], 15)
    time.sleep(1)
    names += read_words(captured(screen, "characters-next", [CHARACTERS[1]]))
    lost = missing(names, CHARACTERS)
    print(f"characters: names not read {lost}")
    check(not lost, f"characters: not read: {lost}")
    screen.key("F11")
    time.sleep(2)
    captured(screen, "options", OPTIONS_TEXTS)
    screen.key("F11")
    time.sleep(2)
    buttons = ui_screen.settled(screen, "UiChSelect", ["CharRename", "CharDelete", "CharCreate"])
    if not check(buttons, "the selection's buttons were not placed"):
        return
    if rename(screen, buttons) and delete(screen, buttons):
        create(screen, docs)


def filled(screen, button, owner, confirm, typed, step):
    """The dialog opened by `button`, `typed` {edit: text} typed into it, read back, and its
    `confirm` button (shown once the texts are valid) clicked."""
    places = pregame_full.open_dialog(screen, button, owner, [*typed, confirm], step)
    if places is None:
        return False
    for edit, text in typed.items():
        pc.type_into(screen, places[edit], text)
    if not check(wait_for(lambda: pregame_full.shown_frame(screen.trace(), owner, confirm), 10),
                 f"{step}: the typed texts did not show {confirm}"):
        return False
    captured(screen, step, list(typed.values())[-1:])
    screen.click(places[confirm])
    return True


def rename(screen, buttons):
    """The second character renamed through the paid rename (the run's account has one)."""
    if not pregame_full.pick(screen, pc, CHARACTERS[1]):
        return False
    if not filled(screen, buttons["CharRename"], "UiChPaidRename", "Rename",
                  {"Current": CHARACTERS[1], "NameEdit": RENAMED}, "rename"):
        return False
    time.sleep(1)
    screen.key("Return")  # the confirmation box's "yes"
    if not check(wait_for(lambda: pc.SELECTED.findall(screen.trace())[-1:] == [RENAMED], 30),
                 f"rename: the selection did not take the new name: {pc.SELECTED.findall(screen.trace())[-3:]}"):
        return False
    time.sleep(2)
    captured(screen, "renamed", [RENAMED])
    return True


def delete(screen, buttons):
    """The renamed character deleted: its name typed, the list rebuilt without it."""
    lists = len(pc.SELECT_LIST.findall(screen.trace()))
    if not filled(screen, buttons["CharDelete"], "UiChDelete", "Delete", {"Edit": RENAMED}, "delete"):
        return False
    rebuilt = wait_for(lambda: len(pc.SELECT_LIST.findall(screen.trace())) > lists, 30)
    slots = pc.last_list(screen.trace()) or []
    print(f"after the deletion: slots {slots}")
    time.sleep(2)
    return check(rebuilt and RENAMED not in slots and CHARACTERS[0] in slots,
                 f"delete: the list was not rebuilt without {RENAMED}: {slots}")


def create(screen, docs):
    """A free slot's create, the play-mode page, the wizard's steps, each with its title, then the
    new character made and entered: the loading screen, the in-game view."""
    buttons = ui_screen.settled(screen, "UiChSelect", ["CharCreate"])
    if not check(buttons, "the create button was not placed"):
        return
    screen.key("Right")
    time.sleep(1.5)
    screen.key("Return")
    if not wait_for(lambda: pregame_create.PAGE_STATE.search(screen.trace()), 15):
        screen.click(buttons["CharCreate"])
    if not check(wait_for(lambda: pregame_create.PAGE_STATE.search(screen.trace()), 30),
                 "the play-mode page did not open"):
        return
    time.sleep(2)
    captured(screen, "play-mode", [T[379]])
    # The page's Next: Return, again while the wizard has not begun (a busy machine hands the focus
    # over late).
    screen.press_until("Return", lambda: WIZARD.search(screen.trace()), tries=3, gap=30)
    places = ui_screen.settled(screen, pregame_create.OWNER, ["Chapter", "StateNext"], 120)
    if not check(places, "the creation wizard's first step was not placed"):
        return
    time.sleep(2)
    for step, panel in enumerate(pregame_create.STEP_PANELS):
        if step:
            screen.click(places["StateNext"])
            if not check(wait_for(lambda: pregame_create.pc_frame(screen, panel), 30), f"step {step}: no {panel} panel"):
                return
            time.sleep(2)
        shot = captured(screen, f"create-{panel}", [T[STEP_TITLES[step]]])
        if panel == "Profession":
            save(shot, docs, "creation.png")
    enter(screen)


def enter(screen):
    pregame_create.type_name(screen, CREATED)
    button = ui_screen.settled(screen, pregame_create.OWNER, ["StateCreate"], 30)
    if not check(button, "the name step's create button was not placed"):
        return
    screen.click(button["StateCreate"])
    states = lambda: ui_shell_check.screen_states(screen.trace())
    if not check(wait_for(lambda: 7 in states(), 120), f"{CREATED}: no loading screen: states {states()}"):
        return
    if not check(wait_for(lambda: GAME_VIEW in screen.trace(), 120), f"the in-game view did not come: {states()}"):
        return
    check(wait_for(lambda: ui_shell_check.LOADING_CLOSED in screen.trace(), 30), "the loading screen did not close")
    time.sleep(3)
    shot = screen.capture(lambda s: True, "in-game")
    reads(screen, shot, "in-game", [])
    # The world drawn under the HUD, around the player the camera follows: the middle of the view
    # is the map, not the clear colour.
    height, width = shot.shape[:2]
    middle = shot[height // 4:3 * height // 4, width // 4:3 * width // 4].reshape(-1, 3)
    dark = (middle.max(axis=1) < 8).mean()
    print(f"in-game: {dark:.1%} of the view's middle is black")
    check(dark < 0.05 and len(np.unique(middle, axis=0)) > 64, "in-game: the view's middle shows no world")
    check(wait_for(lambda: "Game view camera on" in screen.trace(), 10), "in-game: the camera follows no character")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("checkout")
    parser.add_argument("scratch")
    parser.add_argument("--docs")
    args = parser.parse_args()
    checkout, scratch = os.path.abspath(args.checkout), os.path.abspath(args.scratch)
    docs = os.path.abspath(args.docs) if args.docs else None
    shutil.rmtree(scratch, ignore_errors=True)
    shots = os.path.join(scratch, "shots")
    os.makedirs(shots)
    # The display's number comes back on a pipe (-displayfd).
    ready, written = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(written), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=(written,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(written)
    run = None
    try:
        with os.fdopen(ready) as f:
            display = ":" + f.readline().strip()
        env = dict(os.environ, DISPLAY=display)
        os.environ["DISPLAY"] = display
        trace_path = os.path.join(scratch, "t.txt")
        log = open(os.path.join(scratch, "run.txt"), "w")
        run = subprocess.Popen(["bash", "scripts/run.sh", "-windowed", "-nosound", "-devtrace", windows_path(trace_path)],
                               cwd=checkout, env=env, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        account = None
        end = time.monotonic() + START_LIMIT
        while account is None and time.monotonic() < end and run.poll() is None:
            account = ACCOUNT.search(open(log.name, encoding="utf-8", errors="replace").read())
            time.sleep(0.5)
        window = find_window(run, START_LIMIT, ()) if account else None
        if check(account and window, f"run.sh printed no account or showed no window ({titled_windows()})"):
            screen = ui_screen.Screen(run, window, (), scratch, shots, "readme", env)
            drive(screen, account[1], account[2], docs)
    finally:
        if run is not None and run.poll() is None:
            run.send_signal(2)
            try:
                run.wait(timeout=60)
            except subprocess.TimeoutExpired:
                os.killpg(run.pid, 9)
        xvfb.terminate()
        xvfb.wait()
    # The captures show the play profile's drawn art, not the test pattern.
    play_art_check.check_shots(shots)
    return summary("README run's screens")


if __name__ == "__main__":
    sys.exit(main())
