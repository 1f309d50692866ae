"""The skins gallery of ctl_screen_check.py (-devctls skins): a product view with its product scroll
bar, a product list with a selected and a disabled row and its own bar, a product drop list, a
product tab control, two links and an expand button, with the UI art of tools/content/uiart.py and
the string files imported into the copy's archive. At rest each part shows its art cells inside
its traced rectangle: the bars their tracks, thumbs and arrow cells at rest, the list the selected
state's frame, the drop list its field, the tabs the current and the other tab's frames (any of
their nine pieces: a tab is small), the page its body, the links their colour and the expand button its collapsed cell. The selected row's
glyphs are in 0xFFFFEAB8 and the disabled row's in 0xFFA0A0A0, as a 4-bit glyph page keeps them
(2 per channel; glyph edges, shaded darker or lighter, do not match). While xdotool's mousedown
holds the view bar's lower arrow it shows the held cell; a click on the expand button turns it to
the expanded and hovered cell and notifies 7 (checked).
"""
import re
import time

import ctl_screen_check as base
from check_util import check
from frame_input_check import read, wait_for
from ov_window_check import xdotool

FRAMES = ("backdrop", "view", "view-bar", "list", "list-bar", "droplist", "pages", "page-0", "tab-0", "tab-1",
          "link-0", "link-1", "expand")
DECODED = re.compile(r"UiCtlGallery: skins texts (\d+) decoded")
LIST = re.compile(r"UiCtlGallery: skins list line (\S+) selected (\d+) disabled (\d+)")
# Twelve rows, two drop list items and two links.
TEXTS = 16
ARROWS_V, TRACK_V, THUMB_V = 134723, 134725, 134727
BACK, FORWARD, FORWARD_HELD = 0, 1, 3
STATE_SELECTED = 122681
DROP_FIELD, PAGE_BODY, TAB_CURRENT, TAB = 134713, 134720, 134721, 134722
EXPAND, COLLAPSED, EXPANDED_HOVERED = 193142, 0, 3
MIDDLE = 4
LINK_ARGB, SELECTED_ARGB, DISABLED_ARGB = 0xFF64BEEB, 0xFFFFEAB8, 0xFFA0A0A0
# The list's metrics: top margin and row gap.
LIST_TOP, ROW_GAP = 2, 2
ARROW = 16
ENOUGH = 12


def ready(trace):
    decoded = [int(m) for m in DECODED.findall(trace)]
    return all(f in base.layout(trace) for f in FRAMES) and bool(decoded) and max(decoded) >= TEXTS


def run(exe, wine_run, tool, shots):
    name = "skins"

    def prepare(folder):
        return base.import_art(exe, wine_run, tool, folder, base.string_files(exe))

    base.run_in_copy(exe, wine_run, name, prepare, ready, "the skinned controls",
                     lambda window, trace_path, shots: play(window, trace_path, name, shots), shots)


def page_colours(argb):
    """The colours a 4-bit glyph page may hold for an ARGB colour: each channel's upper four bits
    repeated, or rounded to the nearest of the sixteen levels."""
    channels = base.rgb(argb)
    return {tuple((c >> 4) * 17 for c in channels), tuple(round(c / 17) * 17 for c in channels)}


def count(shot, place, colour, slack=3, inset=1):
    top, bottom, left, right = base.box(place, shot.shape[1], shot.shape[0], inset)
    area = shot[top:bottom, left:right].reshape(-1, 3)
    return sum(1 for p in area if base.near(tuple(int(v) for v in p), colour, slack))


def count_file(shot, place, file_id, slack=3):
    """Pixels of any of an art file's cells: a tab is too small for its middle piece alone."""
    return sum(count(shot, place, base.art(file_id, cell), slack) for cell in range(len(base.uiart.ART[file_id][2])))


def row_place(list_place, line, row):
    """A row's rectangle from the list's top margin, line height and row gap (UI units, y up)."""
    x, y, w, h, sw, sh = list_place
    top = y + h - LIST_TOP - row * (line + ROW_GAP)
    return [x, top - line, w - ARROW, line, sw, sh]


def play(window, trace_path, name, shots):
    frames, place, geometry, width, height = base.settle(window, trace_path, name)
    trace = read(trace_path)
    art = base.art

    def capture(step, wanted):
        return base.capture_when(geometry, width, height, wanted, shots, f"{name}-{step}")

    def move(target, offset=None):
        if target is None:
            x, y = 5, 5
        elif offset is None:
            x, y = base.pixel_centre(place[target], width, height)
        else:
            px, py, _, _, sw, sh = place[target]
            x, y = int((px + offset[0]) / sw * width), int(height - (py + offset[1]) / sh * height)
        xdotool("mousemove", "--window", window, str(x), str(y))
        time.sleep(0.3)

    def arrow(bar, at_top):
        x, y, w, h, sw, sh = place[bar]
        return [x, y + h - ARROW if at_top else y, w, ARROW, sw, sh]

    line, selected, disabled = LIST.search(trace).groups()
    line, selected, disabled = float(line), int(selected), int(disabled)
    rows = {"selected": row_place(place["list"], line, selected), "disabled": row_place(place["list"], line, disabled)}
    # (what, rectangle, colour, slack)
    at_rest = [
        ("view bar track", place["view-bar"], art(TRACK_V, 0), 3),
        ("view bar thumb", place["view-bar"], art(THUMB_V, MIDDLE), 3),
        ("view bar back arrow", arrow("view-bar", True), art(ARROWS_V, BACK), 3),
        ("view bar forward arrow", arrow("view-bar", False), art(ARROWS_V, FORWARD), 3),
        ("list bar track", place["list-bar"], art(TRACK_V, 0), 3),
        ("selected row's highlight", rows["selected"], art(STATE_SELECTED, MIDDLE), 3),
        ("drop list field", place["droplist"], art(DROP_FIELD, MIDDLE), 3),
        ("current tab", place["tab-0"], TAB_CURRENT, 3),
        ("other tab", place["tab-1"], TAB, 3),
        ("page body", place["page-0"], art(PAGE_BODY, MIDDLE), 3),
        ("expand button", place["expand"], art(EXPAND, COLLAPSED), 3),
    ]
    at_rest += [(f"{link} text", place[link], c, 2) for link in ("link-0", "link-1") for c in page_colours(LINK_ARGB)]

    def pixels(shot, rect, colour, slack):
        """Of the colour, or of any cell of the art file a number names."""
        if isinstance(colour, int):
            return count_file(shot, rect, colour, slack)
        return count(shot, rect, colour, slack)

    def shows(shot, rect, colour, slack):
        return pixels(shot, rect, colour, slack) >= ENOUGH

    def glyphs(shot, row, argb):
        return max(count(shot, rows[row], c, 2, 0) for c in page_colours(argb))

    move(None)
    shot = capture("rest", lambda s: all(shows(s, r, c, k) for w, r, c, k in at_rest if "link" not in w))
    if not check(shot is not None, f"{name}: no capture at rest"):
        return
    for what, rect, colour, slack in at_rest:
        if "link" in what:
            continue
        found = pixels(shot, rect, colour, slack)
        print(f"{name}: {what}: {found} pixels of {colour}")
        check(found >= ENOUGH, f"{name}: the {what} shows {found} pixels of its art colour {colour}")
    for link in ("link-0", "link-1"):
        found = max(count(shot, place[link], c, 2) for c in page_colours(LINK_ARGB))
        print(f"{name}: {link}: {found} glyph pixels of the link colour")
        check(found >= ENOUGH, f"{name}: {link} shows {found} pixels of the link colour")
    for row, argb, other in (("selected", SELECTED_ARGB, DISABLED_ARGB), ("disabled", DISABLED_ARGB, SELECTED_ARGB)):
        own, foreign = glyphs(shot, row, argb), glyphs(shot, row, other)
        print(f"{name}: {row} row: {own} glyph pixels of {argb:08X}, {foreign} of {other:08X}")
        check(own >= ENOUGH and foreign == 0,
              f"{name}: the {row} row holds {own} glyph pixels of {argb:08X} and {foreign} of {other:08X}")

    # The view bar's lower (forward) arrow held.
    held = arrow("view-bar", False)
    move("view-bar", (place["view-bar"][2] / 2, ARROW / 2))
    xdotool("mousedown", "1")
    shot = capture("arrow-held", lambda s: shows(s, held, art(ARROWS_V, FORWARD_HELD), 3))
    found = count(shot, held, art(ARROWS_V, FORWARD_HELD)) if shot is not None else 0
    xdotool("mouseup", "1")
    print(f"{name}: held arrow: {found} pixels of the held cell")
    check(found >= ENOUGH, f"{name}: the held arrow shows {found} pixels of its held cell")
    shot = capture("arrow-released", lambda s: shows(s, held, art(ARROWS_V, FORWARD), 3))
    check(shot is not None and shows(shot, held, art(ARROWS_V, FORWARD), 3),
          f"{name}: the released arrow does not show its cell at rest")

    # The expand button clicked: expanded, under the pointer.
    expand = frames["expand"][0]
    move("expand")
    xdotool("click", "1")
    check(wait_for(lambda: re.search(rf"notified by frame {expand} child \d+ code 7\b", read(trace_path)), 10),
          f"{name}: no notification 7 (checked) from the expand button")
    want = art(EXPAND, EXPANDED_HOVERED)
    shot = capture("expanded", lambda s: shows(s, place["expand"], want, 3))
    found = count(shot, place["expand"], want) if shot is not None else 0
    print(f"{name}: expand button after the click: {found} pixels of the expanded and hovered cell")
    check(found >= ENOUGH, f"{name}: the clicked expand button shows {found} pixels of its expanded cell")
    move(None)
