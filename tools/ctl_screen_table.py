"""The table gallery of ctl_screen_check.py (-devctls table): a list of three columns with a header
row and 60 rows whose texts are coloured by row (a cycle of six colours, the header white), its
texts string-file texts imported with the copy's archive. From the traced placement, metrics and
line height the check predicts each shown row's rectangle: the header at the top, the data rows
from the traced top row down, one row height and the row gap apart. A row is clicked through
xdotool: the trace holds notification 17 with its row and the highlight's rectangle, which is the
predicted one, and the capture shows the highlight colour there. Three wheel turns and Page_Down
(registered for the list's bar) move the traced top row by 3 and by the drawn rows less one; after
each the capture shows every shown row in the colour the top row predicts, and the header white
in its place.
"""
import re
import time

import ctl_screen_check as base
from check_util import check
from frame_input_check import read, wait_for
from ov_window_check import xdotool

METRICS = re.compile(r"UiCtlGallery: table metrics (\S+) (\S+) (\S+) (\S+) gap (\S+) (\S+) line (\S+)")
ROW_COLOUR = re.compile(r"UiCtlGallery: table row colour (\d+) ([0-9A-F]{8})")
TOP = re.compile(r"UiCtlGallery: table top (\d+)")
SELECTION = re.compile(r"UiCtlGallery: table selection at (\S+) (\S+) size (\S+) (\S+)")
DECODED = re.compile(r"UiCtlGallery: table texts \d+ decoded$", re.M)
HEADER_RGB = (0xFF, 0xFF, 0xFF)
ROWS = 60
DRAW_TOLERANCE = 0.25


class Table:
    """The list's place and metrics from the trace, and the rows it predicts."""

    def __init__(self, trace):
        frames = base.layout(trace)
        # Undecoded cells are 3 units high: the rows are where the check predicts once every text
        # has arrived.
        self.ready = "table" in frames and METRICS.search(trace) is not None and DECODED.search(trace) is not None
        if not self.ready:
            return
        self.frame, selection, self.place = frames["table"]
        self.selection_rgb = base.rgb(selection)
        m = METRICS.search(trace)
        self.left, self.bottom, self.right, self.top_margin, self.gap, self.column_gap, self.line = (
            float(v) for v in m.groups())
        self.colours = {int(c[1]): base.rgb(int(c[2], 16)) for c in ROW_COLOUR.finditer(trace)}
        self.row_height = self.line
        self.area = self.place[3] - self.top_margin - self.bottom

    def drawn(self):
        """Data rows that fit below the header."""
        running, count = self.row_height, 0
        while count < ROWS:
            step = self.row_height + (self.gap if count else 0)
            if running + step > self.area + DRAW_TOLERANCE:
                break
            running += step
            count += 1
        return count

    def rect(self, shown):
        """The screen rectangle (UI units, base.box's place) of the header (-1) or of the shown data
        row `shown` (0 the first below the header), over the first two columns' width."""
        x, y, w, _, sw, sh = self.place
        offset = 0 if shown < 0 else self.row_height + shown * (self.row_height + self.gap)
        row_y = self.area - offset - self.row_height + self.bottom
        return [x + self.left, y + row_y, (w - self.left - self.right) * 0.6, self.row_height, sw, sh]

    def colour(self, data_row):
        return self.colours[data_row % len(self.colours)]


def counts(shot, place, colours):
    top, bottom, left, right = base.box(place, shot.shape[1], shot.shape[0], 1)
    area = shot[top:bottom, left:right].reshape(-1, 3)
    return {c: sum(1 for p in area if base.near(tuple(int(v) for v in p), c, 6)) for c in colours}


def rows_match(shot, table, top):
    """(ok, problems): every shown row holds glyphs of its own colour more than of any other."""
    problems = []
    palette = set(table.colours.values()) | {HEADER_RGB}
    for shown in range(-1, table.drawn()):
        expected = HEADER_RGB if shown < 0 else table.colour(top + shown)
        found = counts(shot, table.rect(shown), palette)
        best = max(found, key=found.get)
        if found[expected] < 5 or best != expected:
            problems.append(f"row {shown} (data row {top + shown}): {expected} {found[expected]}, most {best} "
                            f"{found[best]}")
    return not problems, problems


def run(exe, wine_run, tool, shots):
    name = "table"

    def prepare(folder):
        # The cells' texts are the literal parameter of a string-file text.
        return base.import_art(exe, wine_run, tool, folder, base.string_files(exe))

    base.run_in_copy(exe, wine_run, name, prepare, lambda trace: Table(trace).ready, "the table",
                     lambda window, trace_path, shots: play(window, trace_path, name, shots), shots)


def play(window, trace_path, name, shots):
    time.sleep(0.5)
    table = Table(read(trace_path))
    _, geometry = xdotool("getwindowgeometry", window)
    size = re.search(r"Geometry: (\d+)x(\d+)", geometry)
    width, height = int(size[1]), int(size[2])
    print(f"{name}: {geometry.splitlines()[-1].strip()}, list {table.place}, line {table.line}, "
          f"{table.drawn()} data rows drawn")
    xdotool("windowfocus", "--sync", window)
    xdotool("mousemove", "--window", window, "5", "5")

    def capture(index, wanted):
        return base.capture_when(geometry, width, height, wanted, shots, f"{name}-{index}")

    def expect_rows(step, index, top):
        shot = capture(index, lambda s: rows_match(s, table, top)[0])
        if check(shot is not None and shot.shape[:2] == (height, width), f"{step}: no capture"):
            ok, problems = rows_match(shot, table, top)
            check(ok, f"{step}: rows not in the colours top row {top} predicts: {problems}")
        return shot

    def traced_top():
        found = TOP.findall(read(trace_path))
        return int(found[-1]) if found else None

    expect_rows(f"{name} at rest", 0, 0)

    # A click on the fourth shown data row (row 4 with the header).
    shown = 3
    x, y = base.pixel_centre(table.rect(shown), width, height)
    xdotool("mousemove", "--window", window, str(x), str(y))
    time.sleep(0.3)
    xdotool("click", "1")
    selected = re.compile(rf"notified by frame {table.frame} child 1 code 17 value {shown + 1}\b")
    check(wait_for(lambda: selected.search(read(trace_path)), 10), f"{name}: no notification 17 for row {shown + 1}")
    check(wait_for(lambda: SELECTION.search(read(trace_path)), 10), f"{name}: no highlight traced")
    found = SELECTION.findall(read(trace_path))
    if found:
        sx, sy, sw, sh = (float(v) for v in found[-1])
        x0, y0, _, rh, screen_w, screen_h = table.rect(shown)
        check(sh >= table.line, f"{name}: the highlight is {sh} high, less than a line ({table.line})")
        table.row_height = sh
        x0, y0, _, rh, _, _ = table.rect(shown)
        list_x, list_y = table.place[0], table.place[1]
        check(abs(list_x + sx - x0) < 1 and abs(list_y + sy - y0) < 1,
              f"{name}: the highlight at {sx} {sy} in the list, not at the predicted {x0 - list_x} {y0 - list_y}")
        place = [list_x + sx, list_y + sy, sw, sh, screen_w, screen_h]
        shot = capture(1, lambda s: counts(s, place, [table.selection_rgb])[table.selection_rgb] > 50)
        if check(shot is not None, f"{name}: no capture after the click"):
            lit = counts(shot, place, [table.selection_rgb])[table.selection_rgb]
            top, bottom, left, right = base.box(place, width, height, 1)
            share = lit / max(1, (bottom - top) * (right - left))
            check(share > 0.4, f"{name}: the highlight colour covers {share:.0%} of the traced rectangle")

    # The wheel: three rows on.
    xdotool("mousemove", "--window", window, str(x), str(y))
    for _ in range(3):
        xdotool("click", "5")
        time.sleep(0.1)
    check(wait_for(lambda: traced_top() == 3, 10), f"{name}: the wheel left the top row at {traced_top()}, not 3")
    expect_rows(f"{name} after the wheel", 2, 3)

    # Page Down through the bar: the drawn rows (the header with them) less one.
    page = 3 + table.drawn()
    xdotool("key", "--window", window, "Page_Down")
    check(wait_for(lambda: traced_top() == page, 10), f"{name}: Page_Down left the top row at {traced_top()}, "
          f"not {page}")
    expect_rows(f"{name} after Page_Down", 3, page)
