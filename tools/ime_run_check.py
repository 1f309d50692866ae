"""The edit gallery (-devctls edits) in tests/Ui/ImeRun's program: its input-method edit composes
through the game window's real input method, IMM32 forced. Run as `engine` the edit is the
engine's with the engine's candidate list; as `product` it is the product's edit box with the
product's windows.

The input-method edit is clicked (xdotool), the product's box shows its focused art, and the
program's steps are let through one by one (ImeRunDriver.cpp): the input method is opened and the edit told an indicator; a string is
composed with the Japanese layout, and the trace shows the composition and its clauses. The
capture shows each clause's colour (the edit's background kinds 5-11, with the selection over
the clauses with no target) blended over the box inside the text rectangle the input method
received, and that rectangle lies over the edit, from the composition's start to the edit's
right edge. The composition completed, the edit's text in the trace is the composed string.
Then a two-page candidate list without a selection comes through the text-services sink: the list
is placed beneath the caret's line at the text rectangle's left edge, and its page text "1/2"
shows light glyph pixels in its traced rectangle. The second candidate selected, the page text
reads "2/14"; the product's list shows its border art (134697) and the selected row's text in
0xFFFFEAB8. Last the list is closed: the edit destroys it.
"""
import os
import re
import subprocess
import sys
import tempfile

import numpy

import ctl_screen_check as base
from check_util import check, summary
from ctl_screen_skins import count, count_file
from frame_input_check import read, wait_for
from ov_window_check import find_window, xdotool

COMPOSED = "velmora"
STEPS_FILE = "imerun-steps.txt"
FRAMES = ("container", "ime")
# The edit's background kinds of clause attributes 0-6 and of the selection (ARGB).
CLAUSE_ARGB = (0x80C8C832, 0xFF64C864, 0x8064C864, 0xFF32C8C8, 0x80FA3232, 0x4032C8C8, 0x40C8C832)
SELECTION_ARGB = 0x60A096DC
TARGETS = (1, 3)  # attributes of the clauses the selection covers while composing
CAND_BORDER, BOX_FOCUSED = 134697, 134717
SELECTED_RGB, ENTRY_RGB = (0xFF, 0xEA, 0xB8), (0xF0, 0xF0, 0xF0)
TEXT_RECT = re.compile(r"Ime: ImeSetTextRect (-?\d+) (-?\d+) (-?\d+) (-?\d+)")
IME_CALL = re.compile(r"GrDeviceImeControl: code (\d+) list \d+ index \d+")
ENOUGH = 12


def blend(argb, under):
    alpha = (argb >> 24) / 255
    return tuple(round(c * alpha + u * (1 - alpha)) for c, u in zip(base.rgb(argb), under))


def pixel_rect(rect):
    """A traced text rectangle (window pixels, y down): rows and columns."""
    left, top, right, bottom = rect
    return top, bottom, left, right


def light(shot, place):
    """Light glyph pixels inside a traced rectangle (the backdrops are dark)."""
    top, bottom, left, right = base.box(place, shot.shape[1], shot.shape[0], 0)
    return int((shot[top:bottom, left:right] >= 0xB0).all(axis=2).sum())


def count_near(shot, rows_cols, colour, slack):
    top, bottom, left, right = rows_cols
    area = shot[max(top, 0):bottom, max(left, 0):right].astype(int)
    return int((abs(area - colour) <= slack).all(axis=2).sum()) if area.size else 0


def run(mode, exe, wine_run, tool, shots):
    name = f"ime-{mode}"
    env_before = os.environ.get("OV_IME_RUN_EDIT")
    os.environ["OV_IME_RUN_EDIT"] = mode
    try:
        with tempfile.TemporaryDirectory() as folder:
            if not base.import_art(exe, wine_run, tool, folder, base.string_files(exe)):
                return
            program, trace_path = base.start(wine_run, "edits", folder)
            try:
                window = find_window(program, 60)
                ready = window and wait_for(lambda: all(f in base.layout(read(trace_path)) for f in FRAMES), 30)
                if check(ready, f"{name}: no window with the edits laid out"):
                    play(mode, name, window, folder, trace_path, shots)
                    xdotool("key", "--window", window, "alt+F4")
                program.wait(timeout=60)
            except subprocess.TimeoutExpired:
                program.kill()
    finally:
        if env_before is None:
            os.environ.pop("OV_IME_RUN_EDIT", None)
        else:
            os.environ["OV_IME_RUN_EDIT"] = env_before


def play(mode, name, window, folder, trace_path, shots):
    frames, place, geometry, width, height = base.settle(window, trace_path, name)
    edit = frames["ime"][0]

    def capture(step, wanted):
        return base.capture_when(geometry, width, height, wanted, shots, f"{name}-{step}")

    def step(number, done, what):
        with open(os.path.join(folder, STEPS_FILE), "w") as f:
            f.write(str(number))
        ok = wait_for(lambda: f"ImeRun: step {number} done" in read(trace_path) and done(read(trace_path)), 15)
        if not ok:
            print("\n".join(line for line in read(trace_path).splitlines()
                            if "UiCtlGallery" in line or "Ime" in line or "rror" in line)[-3000:])
        return check(ok, f"{name}: step {number}: {what}")

    x, y = base.pixel_centre(place["ime"], width, height)
    xdotool("mousemove", "--window", window, str(x), str(y))
    xdotool("click", "1")
    if not check(wait_for(lambda: "1" in IME_CALL.findall(read(trace_path)), 10),
                 f"{name}: clicking the input-method edit did not attach the input method"):
        return

    if mode == "product":
        # The focused box's art is loaded once the edit has the focus: the clauses are seen over it.
        shot = capture("focused", lambda s: count_file(s, place["ime"], BOX_FOCUSED) >= ENOUGH)
        found = count_file(shot, place["ime"], BOX_FOCUSED) if shot is not None else 0
        check(found >= ENOUGH, f"{name}: the focused edit shows {found} pixels of its box art {BOX_FOCUSED}")
    indicator = re.compile(rf"UiCtlGallery: frame {edit} input state \d+ indicator [1-9]")
    if not step(1, indicator.search, "opening the input method told the edit no indicator"):
        return
    composition = re.compile(rf"UiCtlGallery: frame {edit} composition (\d+)-(\d+) composing 1 clauses (\d+)")
    if not step(2, lambda t: composition.search(t) and TEXT_RECT.search(t.split("ImeRun: step 2 done")[-1]),
                "the composition reached the edit without a text rectangle after it"):
        return
    trace = read(trace_path)
    start, end, count = (int(v) for v in composition.findall(trace)[-1])
    clauses = [tuple(int(v) for v in c) for c in re.findall(
        rf"UiCtlGallery: frame {edit} clause (\d+)-(\d+) attribute (\d+)", trace)][-count:] if count else []
    print(f"{name}: composition {start}-{end}, clauses {clauses}")
    check((start, end) == (0, len(COMPOSED)), f"{name}: the composition covers {start}-{end}, not 0-{len(COMPOSED)}")
    rect = [int(v) for v in TEXT_RECT.findall(trace)[-1]]
    check_text_rect(name, rect, place["ime"], width, height)
    if check(clauses and all(a <= 6 for _, _, a in clauses), f"{name}: the composition has the clauses {clauses}"):
        check_clauses(name, capture, rect, clauses)

    ended = re.compile(rf'UiCtlGallery: frame {edit} composition {len(COMPOSED)}-{len(COMPOSED)} composing 0 .*\n'
                       rf'(.*\n)*.*UiCtlGallery: frame {edit} text "{COMPOSED}"\n')
    step(3, lambda t: ended.search(t.split("ImeRun: step 3 done")[-1]),
         f'the result string did not end the composition with "{COMPOSED}" in the edit')

    shown = ("candidates", "cand-page")
    if not step(4, lambda t: all(f in base.layout(t) for f in shown) and 'page text "1/2"' in t,
                'the candidate list with the page text "1/2" was not laid out'):
        return
    frames = base.layout(read(trace_path))
    rect = [int(v) for v in TEXT_RECT.findall(read(trace_path))[-1]]
    check_beside_caret(name, frames["candidates"][2], place["ime"], rect, width, height)
    page = frames["cand-page"][2]
    shot = capture("candidates", lambda s: light(s, page) > 10)
    pixels = light(shot, page) if shot is not None else 0
    print(f"{name}: {pixels} light pixels in the page text at {page}")
    check(pixels > 10, f"{name}: only {pixels} light glyph pixels in the page text's rectangle {page}")

    if step(5, lambda t: 'page text "2/14"' in t, 'selecting the second candidate did not show "2/14"') and \
            mode == "product":
        frames = base.layout(read(trace_path))
        if check("cand-row-1" in frames and "cand-row-2" in frames, f"{name}: the first two rows were not laid out"):
            check_product_list(name, capture, frames["candidates"][2], frames["cand-row-1"][2],
                               frames["cand-row-2"][2])
    listed = base.layout(read(trace_path))["candidates"][0]
    step(6, lambda t: f"UiCtlGallery: frame {listed} destroyed" in t, "closing the list did not destroy it")


def check_text_rect(name, rect, edit, width, height):
    """The rectangle the input method received lies over the edit and reaches its right edge."""
    top, bottom, left, right = base.box(edit, width, height, 0)
    r_left, r_top, r_right, r_bottom = rect
    print(f"{name}: text rectangle {rect}, edit rows {top}-{bottom} columns {left}-{right}")
    check(left <= r_left < r_right <= right + 1 and top <= r_top < r_bottom <= bottom + 1,
          f"{name}: the text rectangle {rect} does not lie over the edit (rows {top}-{bottom}, columns {left}-{right})")
    check(abs(r_right - right) <= 8, f"{name}: the text rectangle {rect} does not reach the edit's right edge {right}")


def check_clauses(name, capture, rect, clauses):
    """Each clause's colour over the box, under the selection where it covers the clause: from the
    first target clause to the last, or over the whole composition when there is none."""
    rows_cols = pixel_rect(rect)
    targets = [(s, e) for s, e, a in clauses if a in TARGETS]
    selected = (targets[0][0], targets[-1][1]) if targets else (clauses[0][0], clauses[-1][1])

    def expected(shot):
        r_top, r_bottom, r_left, r_right = rows_cols
        # The box's own colour: the most common one right of the composition.
        area = shot[r_top:r_bottom, (r_left + r_right) // 2:r_right].reshape(-1, 3)
        values, counts = numpy.unique(area, axis=0, return_counts=True)
        box = tuple(int(v) for v in values[counts.argmax()])
        wanted = []
        for start, end, attribute in clauses:
            colour = blend(CLAUSE_ARGB[attribute], box)
            if selected[0] <= start and end <= selected[1]:
                colour = blend(SELECTION_ARGB, colour)
            wanted.append(colour)
        return box, wanted

    def shows(shot):
        _, wanted = expected(shot)
        return all(count_near(shot, rows_cols, c, 4) >= ENOUGH for c in wanted)

    shot = capture("composing", shows)
    if not check(shot is not None, f"{name}: no capture while composing"):
        return
    box, wanted = expected(shot)
    for colour in wanted:
        found = count_near(shot, rows_cols, colour, 4)
        print(f"{name}: box {box}: {found} pixels of the clause colour {colour} in the text rectangle")
        check(found >= ENOUGH, f"{name}: the text rectangle {rect} shows {found} pixels of the clause colour {colour}")


def check_beside_caret(name, place, edit, rect, width, height):
    """The list stands beneath the caret's line from the caret (the text rectangle's left edge),
    moved left as far as it must to end inside the text area, but not past its start. The text
    area ends at the text rectangle's right edge, as far in from the edit's edge as it starts."""
    top, _, left, right = base.box(place, width, height, 0)
    _, _, edit_left, edit_right = base.box(edit, width, height, 0)
    r_left, _, r_right, r_bottom = rect
    area_left = edit_left + edit_right - r_right
    area = r_right - area_left
    expected = area_left + max(0, min(r_left - area_left, area - (right - left)))
    print(f"{name}: candidate list at rows from {top}, columns {left}-{right}; text rectangle {rect}")
    check(abs(top - r_bottom) <= 2, f"{name}: the list's top {top} is not at the caret line's bottom {r_bottom}")
    check(abs(left - expected) <= 2, f"{name}: the list's left edge {left} is not at {expected}, from the caret {r_left}")


def check_product_list(name, capture, listed, first, second):
    """The product's list at `listed`: its border art, and the selected entry (at `second`) in the
    selected colour, which the first entry (at `first`) does not show: its colour is the plain
    entries'. Places are traced rectangles."""
    def wanted(shot):
        return count_file(shot, listed, CAND_BORDER) >= ENOUGH and count(shot, second, SELECTED_RGB, 6) >= ENOUGH

    shot = capture("selected", wanted)
    if not check(shot is not None, f"{name}: no capture of the selected candidate"):
        return
    border = count_file(shot, listed, CAND_BORDER)
    chosen, plain = count(shot, second, SELECTED_RGB, 6), count(shot, first, ENTRY_RGB, 6)
    stray = count(shot, first, SELECTED_RGB, 6)
    print(f"{name}: {border} pixels of the border art; the selected row {chosen} pixels of {SELECTED_RGB}, "
          f"the first row {plain} of {ENTRY_RGB} and {stray} of {SELECTED_RGB}")
    check(border >= ENOUGH, f"{name}: the candidate list at {listed} shows {border} pixels of art {CAND_BORDER}")
    check(chosen >= ENOUGH, f"{name}: the selected row shows {chosen} pixels of {SELECTED_RGB}")
    check(plain >= ENOUGH and stray == 0,
          f"{name}: the first row shows {plain} pixels of {ENTRY_RGB} and {stray} of {SELECTED_RGB}")


def main():
    mode, exe, wine_run, tool = sys.argv[1:5]
    shots = os.environ.get("OV_CTL_SHOTS")
    if shots:
        os.makedirs(shots, exist_ok=True)
    run(mode, exe, wine_run, tool, shots)
    return summary(f"ime_run_check {mode}")


if __name__ == "__main__":
    sys.exit(main())
