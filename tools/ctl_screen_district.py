"""The district gallery of ctl_screen_check.py (-devctls district): a district control in travel
mode over made-up territories, with the UI art and the string files imported into the copy's
archive. A click on the list (xdotool) asks for counts first: the trace holds the request and its
answer, then the pop-up opens by itself; the capture shows the pop-up's art inside its traced
rectangle, and the trace holds its rows' centres and values. A click on district 2's row opens the
confirmation box; Return answers it, and the trace holds exactly one travel with that district.
The game-screen frame travels too and, with no connection, shows its connection error, which
Return closes. Once the stand-in aborted the travel, the list opens again at once (counts fresh) and a click on
the dialog entry opens the dialog: its three lists show the drop list's field art, and a click on
OK reports 70 with the dialog's choice.
"""
import re
import time

import ctl_screen_check as base
from check_util import check
from frame_input_check import read, wait_for
from ov_window_check import xdotool

FRAMES = ("backdrop", "district", "district-list")
ROW = re.compile(r"UiCtlGallery: district row (\d+) value ([0-9A-F]{8}) at (\S+) (\S+)")
TRAVEL = re.compile(r"UiCtlGallery: travel to district map (\d+) territory (-?\d+) language (-?\d+) number (\d+)")
REPORT = re.compile(r"UiCtlGallery: dialog reports 70 map (\d+) territory (-?\d+) language (-?\d+) number (\d+)")
ASKED = "UiCtlGallery: district counts of map 10, territory 2 asked"
ANSWERED = "UiCtlGallery: district counts answered"
ABORTED = "UiCtlGallery: travel aborted"
FAILED = "trace ui game connection failed code"
DROP_FIELD, DROP_POPUP, MIDDLE = 134713, 134714, 4
# Territory 2, language 0: entry kind 3 (numbered) with district 2, and the dialog entry (kind 2).
DISTRICT_2 = 0x02003002
DIALOG_KIND = 2


def ready(trace):
    return all(f in base.layout(trace) for f in FRAMES)


def run(exe, wine_run, tool, shots):
    name = "district"

    def prepare(folder):
        return base.import_art(exe, wine_run, tool, folder, base.string_files(exe))

    base.run_in_copy(exe, wine_run, name, prepare, ready, "the district control",
                     lambda window, trace_path, shots: play(window, trace_path, name, shots), shots)


def rows(trace, since):
    """{value: (x, y)} of the rows the last pop-up traced after offset `since` and after its last
    placement (the gallery traces them again whenever they change), the last of each."""
    trace = trace[since:]
    popups = [m[2] for m in base.NAMED.finditer(trace) if m[1] == "popup"]
    if not popups:
        return {}
    placed = [m.end() for m in re.finditer(rf"UiCtlGallery: frame {popups[-1]} at ", trace)]
    return {int(m[2], 16): (float(m[3]), float(m[4])) for m in ROW.finditer(trace[placed[-1] if placed else 0:])}


def play(window, trace_path, name, shots):
    time.sleep(0.5)
    frames = base.layout(read(trace_path))
    place = {n: p for n, (_, _, p) in frames.items()}
    geometry, width, height = base.window_size(window)
    screen = place["district-list"][4:6]
    print(f"{name}: {geometry.splitlines()[-1].strip()}, frames {frames}")
    xdotool("windowfocus", "--sync", window)

    def capture(step, wanted):
        return base.capture_when(geometry, width, height, wanted, shots, f"{name}-{step}")

    def shows(shot, rect, colour, inset=3):
        found = base.dominant(shot, rect, inset)
        return found is not None and base.near(found, colour, 3)

    def click_at(x, y):
        xdotool("mousemove", "--window", window, str(x), str(y))
        time.sleep(0.3)
        xdotool("click", "1")

    def click(target):
        click_at(*base.pixel_centre(base.layout(read(trace_path))[target][2], width, height))

    def click_ui(point):
        click_at(int(point[0] / screen[0] * width), int(height - point[1] / screen[1] * height))

    def open_list(wanted, what):
        start = len(read(trace_path))
        click("district-list")
        if not check(wait_for(lambda: wanted(rows(read(trace_path), start)), 10),
                     f"{name}: no pop-up row of {what} traced after the click"):
            print("\n".join(line for line in read(trace_path)[start:].splitlines() if "UiCtlGallery" in line)[-2000:])
        return rows(read(trace_path), start)

    def dialog_rows(found):
        return [v for v in found if (v >> 12) & 0xF == DIALOG_KIND]

    # Unknown counts: one request, the answer, and the pop-up opens by itself.
    found = open_list(lambda r: DISTRICT_2 in r, "district 2")
    trace = read(trace_path)
    check(trace.count(ASKED) == 1 and ANSWERED in trace, f"{name}: the counts were not asked once and answered")
    print(f"{name}: rows {[(hex(v), p) for v, p in found.items()]}")
    popup = base.layout(read(trace_path)).get("popup")
    if check(popup is not None, f"{name}: no pop-up placed in the trace"):
        colour = base.art(DROP_POPUP, MIDDLE)
        shot = capture("open", lambda s: shows(s, popup[2], colour))
        check(shot is not None and shows(shot, popup[2], colour),
              f"{name}: the pop-up does not show its art's colour {colour} inside its rectangle")

    # District 2, confirmed with Return: one travel there.
    if not check(DISTRICT_2 in found, f"{name}: no row of district 2 among {sorted(hex(v) for v in found)}"):
        return
    click_ui(found[DISTRICT_2])
    check(wait_for(lambda: "box" in base.layout(read(trace_path)), 10), f"{name}: no confirmation box after the pick")
    time.sleep(0.5)
    xdotool("key", "Return")
    check(wait_for(lambda: ABORTED in read(trace_path), 10), f"{name}: no travel traced after Return")
    travels = TRAVEL.findall(read(trace_path))
    print(f"{name}: travels {travels}")
    check(travels == [("10", "2", "0", "2")], f"{name}: the travels were {travels}, not one to district 2")
    # The game-screen frame travels too: with no connection it shows the connection error, whose
    # OK Return answers.
    if check(wait_for(lambda: FAILED in read(trace_path), 10), f"{name}: the game screen reported no failed travel"):
        time.sleep(0.5)
        xdotool("key", "Return")

    # The dialog entry: three lists with the field art; OK reports 70 with the choice.
    time.sleep(0.5)
    found = open_list(dialog_rows, "the dialog entry")
    check(read(trace_path).count(ASKED) == 1, f"{name}: fresh counts were asked for again")
    if not check(dialog_rows(found), f"{name}: no row of the dialog entry"):
        return
    click_ui(found[dialog_rows(found)[0]])
    lists = ("dialog-region", "dialog-language", "dialog-number")
    # Sized twice: at its creation, and once its texts arrived.
    check(wait_for(lambda: read(trace_path).count("UiCtlGallery: dialog sized") >= 2, 10),
          f"{name}: the dialog was not sized again")
    time.sleep(0.5)
    check(all(n in base.layout(read(trace_path)) for n in lists + ("dialog-ok",)),
          f"{name}: the dialog's lists were not laid out")
    frames = base.layout(read(trace_path))
    # A narrow list shows more of its field's caps than of its middle: any of the nine pieces.
    pieces = [base.art(DROP_FIELD, cell) for cell in range(9)]

    def field(shot, n):
        found = base.dominant(shot, frames[n][2], 6)
        return found is not None and any(base.near(found, piece, 3) for piece in pieces)

    shot = capture("dialog", lambda s: all(field(s, n) for n in lists if n in frames))
    for n in lists:
        if n in frames:
            check(shot is not None and field(shot, n),
                  f"{name}: {n} shows {base.dominant(shot, frames[n][2], 6)}, not a piece of the field's art")
    click("dialog-ok")
    check(wait_for(lambda: REPORT.search(read(trace_path)), 10), f"{name}: the dialog reported no 70 after OK")
    reports = REPORT.findall(read(trace_path))
    print(f"{name}: dialog reports {reports}")
    check(reports == [("10", "2", "0", "0")], f"{name}: the dialog reported {reports}, not territory 2's group")
