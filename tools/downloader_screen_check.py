#!/usr/bin/env python3
"""Shows the downloader's windows of a child test program under the X display, reads their pixels
from screenshots (xwd, convert) and answers them on the real keyboard (xdotool).

Usage: downloader_screen_check.py <test_Net_Game_Dn.exe> <wine-run>
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from alert_screen_check import Screen, alert_window as window, finish, start, xdotool  # noqa: E402
from check_util import check, summary  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "content"))
import pictures  # noqa: E402

WIDTH, HEIGHT = 512, 360
DARK, LIGHT = (115, 115, 115), (125, 125, 125)
BLACK, WHITE = (0, 0, 0), (255, 255, 255)
GREY, LIGHT_TEXT, FRAME = (70, 70, 70), (224, 224, 224), (64, 64, 64)


def blend(under, colour, alpha):
    return tuple((u * (255 - alpha) + c * alpha + 128) // 255 for u, c in zip(under, colour))


def origin_of(screen):
    """The client's top-left corner: its bottom row starts the background pattern (two dark, two
    light pixels) with no pattern to its left."""
    for y in range(screen.height - 1, HEIGHT - 2, -1):
        for x in range(1, screen.width - WIDTH):
            if (screen.at(x, y) == DARK and screen.at(x + 1, y) == DARK and screen.at(x + 2, y) == LIGHT and
                    screen.at(x + 3, y) == LIGHT and screen.at(x - 1, y) not in (DARK, LIGHT) and
                    screen.at(x, y + 1) not in (DARK, LIGHT) and screen.at(x + WIDTH - 1, y) == LIGHT):
                return x, y - HEIGHT + 1
    return None


def shot_until(predicate, timeout=10):
    deadline = time.time() + timeout
    while True:
        try:
            screen = Screen()
        except subprocess.CalledProcessError:
            # xwd fails when a window goes away while it reads the screen; the next shot decides.
            screen = None
        origin = screen and origin_of(screen)
        if origin and predicate(lambda x, y: screen.at(origin[0] + x, origin[1] + y)):
            return True
        if time.time() > deadline:
            return False
        time.sleep(0.3)


def count(px, colour, x0, y0, x1, y1):
    return sum(1 for y in range(y0, y1) for x in range(x0, x1) if px(x, y) == colour)


def focus(win):
    xdotool("windowactivate", "--sync", win)
    xdotool("windowfocus", win)
    time.sleep(0.3)


def panel_colour(px, x, y, colour, alpha):
    return px(x, y) in (blend(DARK, colour, alpha), blend(LIGHT, colour, alpha))


def page_then_enter(program, wine_run, test, page, fault, printed):
    """A child's page drawn as the layout says; Enter on it ends the child as expected."""
    child = start(program, wine_run, test)
    win = window()
    check(win is not None, "%s: no window named Orvalis" % test)
    check(shot_until(page), fault)
    if win:
        focus(win)
        xdotool("key", "Return")
    finish(child, printed)


def error_box_page(px):
    return (panel_colour(px, 200, 250, (64, 64, 128), 240) and px(32, 158) == BLACK and px(479, 293) == BLACK
            and px(388, 258) == BLACK and count(px, WHITE, 36, 162, 476, 200) > 20)


def splash_error_page(px):
    return (px(20, 180) == (64, 32, 192) and panel_colour(px, 100, 300, (64, 32, 192), 192)
            and px(400, 308) == BLACK and count(px, WHITE, 24, 184, 470, 230) > 20)


def built_in_pictures():
    return pictures.expand(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "Net", "Game", "Download",
                                        "DnPictures.cpp"))


def logo_origin(logo):
    """The logo is centred in (28, 50)-(488, 186)."""
    return 28 + (460 - len(logo[0])) // 2, 50 + (136 - len(logo)) // 2


def picture_probes():
    """(x, y, colour or None for the pattern, what) from the built-in pictures as the source holds
    them, expanded here: a logo texel, a transparent logo texel, a folder-symbol texel, and a
    banner pixel that multiplies the dark pattern column."""
    shown = built_in_pictures()
    logo, banner = shown["logo"], shown["banner"]
    lx, ly = logo_origin(logo)
    shade = tuple((115 * p + 128) // 255 for p in banner[6][5][:3])
    check(not logo[0][0][3], "the logo's corner texel is not transparent")
    return [texel(logo, lx, ly, "logo texel"), (lx, ly, None, "transparent logo texel"),
            texel(shown["folder"], 22, 234, "folder symbol texel"), (5, 220, shade, "banner shade")]


def texel(picture, x0, y0, what):
    """A probe on the first opaque texel of the picture's middle row, drawn at (x0, y0)."""
    y = len(picture) // 2
    x = next(x for x in range(len(picture[0])) if picture[y][x][3])
    return x0 + x, y0 + y, picture[y][x][:3], what


def show_probes(probes, page):
    """Prints what the screen holds at each probe, then fails the page."""
    shot_until(lambda px: [print("%s at (%d, %d): %s" % (what, x, y, px(x, y))) for x, y, _, what in probes]
               and False, 0)
    check(False, "%s: a picture not as the pictures hold it" % page)


def pictures_shown(px, probes):
    for x, y, colour, _ in probes:
        want = colour if colour else (DARK if x % 4 < 2 else LIGHT)
        if px(x, y) != want:
            return False
    return True


def chinese_logo(program, wine_run):
    """Under a simplified-Chinese locale the error box shows the second logo; a click on its OK
    button ends it (the window's title is then not the English one)."""
    shown = built_in_pictures()
    logo, chinese = shown["logo"], shown["logo_chinese"]
    lx, ly = logo_origin(logo)
    y = len(logo) // 2
    x = next(x for x in range(len(logo[0])) if logo[y][x][3] and chinese[y][x][3] and logo[y][x] != chinese[y][x])
    child = subprocess.Popen([wine_run, program, "--gtest_also_run_disabled_tests",
                              "--gtest_filter=DnScreenChild.DISABLED_ErrorBox"],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                             env=dict(os.environ, LC_ALL="zh_CN.UTF-8"))
    at = []

    def shows_chinese(px):
        at.append(px(lx + x, ly + y))
        return at[-1] == chinese[y][x][:3]
    check(shot_until(shows_chinese, 20), "simplified Chinese: logo texel %s, not the second logo's %s"
          % (at[-1:], chinese[y][x][:3]))
    screen = Screen()
    origin = origin_of(screen)
    if origin:
        xdotool("mousemove", str(origin[0] + 420), str(origin[1] + 270), "click", "1")
    finish(child, "ErrorBox returned")


def folder_page(px):
    """The folder page with OK as the default button beside the folder box."""
    return px(20, 245) == (200, 208, 212) and px(15, 230) == FRAME and px(417, 258) == BLACK \
        and px(417, 230) != BLACK


def install_failed_page(px):
    """The error panel with the corner picture below it: "Unable To Install"."""
    return error_box_page(px) and pictures_shown(px, [texel(built_in_pictures()["corner"], 415, 292, "corner")])


def install_folder(program, wine_run):
    child = start(program, wine_run, "DnScreenChild.DISABLED_InstallFolder")
    win = window()

    def change_default(px):
        return px(417, 230) == BLACK and px(417, 258) != BLACK
    check(shot_until(folder_page, 20), "folder page: OK is not the default button beside the folder box")
    probes = picture_probes()
    if not shot_until(lambda px: pictures_shown(px, probes)):
        show_probes(probes, "folder page")
    if win:
        focus(win)
        xdotool("key", "Tab")
        check(shot_until(change_default), "folder page: after Tab, Change is not the default")
        xdotool("key", "shift+Tab")
        check(shot_until(folder_page), "folder page: after Shift+Tab, OK is not the default again")
        xdotool("key", "Return")
        download_page()
    finish(child, "Splash ready")


def status_page(px, page):
    """The connecting and download pages: the grey line (22 pixels) at (60, 298)-(502, 326) over the
    bar (80, 330)-(404, 334), the corner picture at (415, 292)."""
    return count(px, GREY, 60, 298, 415, 326) > 20 and pictures_shown(px, [texel(built_in_pictures()["corner"], 415,
                                                                                  292, page)])


def download_page():
    """OK on the folder page brings the download page: a quarter downloaded, so the bar (80, 330)-(404, 334)
    is filled up to x 80 + 324 / 4 and the background pattern from there; the folder box is gone."""
    def shown(px):
        return (status_page(px, "download page") and all(px(x, y) == GREY for x in (80, 160) for y in (330, 333))
                and all(px(x, y) in (DARK, LIGHT) for x in (161, 240, 403) for y in (330, 333))
                and px(20, 245) in (DARK, LIGHT))
    check(shot_until(shown), "download page: line, quarter-filled bar or corner picture not where the layout puts them")


def connecting(program, wine_run):
    """While the server is being reached the connecting bar grows from its left end."""
    child = start(program, wine_run, "DnScreenChild.DISABLED_Connecting")
    check(window() is not None, "connecting page: no window named Orvalis")

    def shown(px):
        return status_page(px, "connecting page") and px(80, 330) == GREY and px(80, 333) == GREY \
            and px(80, 334) in (DARK, LIGHT) and px(403, 331) in (DARK, LIGHT)
    check(shot_until(shown), "connecting page: line, growing bar or corner picture not where the layout puts them")
    finish(child, "Connecting shown")


def install_location(program, wine_run):
    """The installed path in its box; the choices are links, the focused one light. Tab moves the
    focus to the second choice, Enter picks it."""
    xdotool("mousemove", "0", "0")  # a pointer resting on a choice would take the focus
    child = start(program, wine_run, "DnScreenChild.DISABLED_InstallLocation")
    win = window()
    check(win is not None, "install location: no window named Orvalis")
    box = (136, 144, 148)

    def focused(px, y0):
        return count(px, LIGHT_TEXT, 54, y0, 502, y0 + 24) > 10

    def page(px):
        return (count(px, GREY, 54, 180, 502, 204) > 20 and px(54, 204) == FRAME and px(55, 205) == FRAME
                and px(465, 227) == FRAME and px(56, 206) == box and px(400, 216) == box
                and count(px, BLACK, 81, 208, 464, 226) > 20 and count(px, GREY, 54, 240, 502, 264) > 20
                and focused(px, 264) and count(px, GREY, 54, 288, 502, 336) > 20 and not focused(px, 288))
    check(shot_until(page, 20), "install location: text, box, path or choices not where the layout puts them")
    probes = [texel(built_in_pictures()["folder"], 61, 208, "folder symbol texel")]
    if not shot_until(lambda px: pictures_shown(px, probes)):
        show_probes(probes, "install location")
    if win:
        focus(win)
        xdotool("key", "Tab")
        check(shot_until(lambda px: focused(px, 288) and not focused(px, 264)),
              "install location: after Tab, the second choice is not the focused one")
        xdotool("key", "Return")
    finish(child, "Install location choice 1")


def insert_disc(program, wine_run):
    """The prompt for a disc: the pattern redrawn below y 230 only, the logo above stays; the message
    in light text and the default button; Enter asks again (no disc description yet), closing the
    window ends the install."""
    shown = built_in_pictures()
    lx, ly = logo_origin(shown["logo"])
    # Above y 230 the install page's pattern, seen through the logo's transparent corner too.
    logo = [texel(shown["logo"], lx, ly, "logo texel"), (lx, ly, None, "transparent logo texel"),
            (0, 0, None, "pattern"), (511, 229, None, "pattern")]
    child = start(program, wine_run, "DnScreenChild.DISABLED_InsertDisc")
    win = window()
    check(win is not None, "insert disc: no window named Orvalis")

    def page(px):
        return (px(0, 230) in (DARK, LIGHT) and pictures_shown(px, logo)
                and count(px, LIGHT_TEXT, 28, 250, 484, 300) > 20 and px(360, 320) == GREY and px(350, 308) == BLACK
                and px(483, 331) == BLACK and count(px, LIGHT_TEXT, 354, 312, 480, 328) > 5)
    check(shot_until(page, 20), "insert disc: pattern, message or OK button not where the layout puts them")
    if win:
        focus(win)
        xdotool("key", "Return")
        check(shot_until(page), "insert disc: after Enter the prompt is not shown again")
        xdotool("key", "alt+F4")
    finish(child, "Disc install returned 0")


def percent_page(program, wine_run, test, fill_end):
    """The simple splash's progress page of a child at a fixed percentage: the percentage bar's
    outline at (28, 254)-(484, 278), its fill from x 30 to fill_end, the pattern to the inner right
    edge, the light percentage in the middle, the download line on the left and the files remaining on
    the right. Alt+F4 ends the child; returns the bar's pixels."""
    child = start(program, wine_run, test)
    win = window()
    check(win is not None, "%s: no window named Orvalis" % test)
    bar = []

    def shown(px):
        bar[:] = [px(x, y) for y in range(254, 278) for x in range(28, 484)]
        inside = [px(x, y) for x in (fill_end, 481) for y in (256, 275)] if fill_end < 482 else []
        return (px(28, 254) == GREY and px(483, 277) == GREY and px(30, 256) == GREY and px(fill_end - 1, 275) == GREY
                and all(p in (DARK, LIGHT) for p in inside) and count(px, LIGHT_TEXT, 230, 256, 282, 276) > 5
                and count(px, LIGHT_TEXT, 28, 234, 200, 254) > 20 and count(px, LIGHT_TEXT, 380, 234, 484, 254) > 10)
    check(shot_until(shown, 20), "%s: percentage bar not filled to x %d, or its texts missing" % (test, fill_end))
    if win:
        focus(win)
        xdotool("key", "alt+F4")
    finish(child, "Progress shown")
    return bar


def percent_end(percent):
    """Where the percentage bar's fill ends."""
    return 30 + (452 * percent + 50) // 100


def percentages(program, wine_run):
    """37 % fills (452 * 37 + 50) / 100 pixels; 150 % is drawn as 100 %, text and all; the page
    follows the progress inside an event handler, where the thread's clock stands still."""
    percent_page(program, wine_run, "DnScreenChild.DISABLED_Progress", percent_end(37))
    full = percent_page(program, wine_run, "DnScreenChild.DISABLED_ProgressFull", 482)
    over = percent_page(program, wine_run, "DnScreenChild.DISABLED_ProgressOver", 482)
    # Shown at 37 % first, then followed on to 80 % while the context's clock stands still.
    percent_page(program, wine_run, "DnScreenChildInContext.DISABLED_ProgressUnderStandingClock", percent_end(80))
    check(full and over == full, "150 %% is not drawn as 100 %%: %d pixels differ"
          % sum(1 for a, b in zip(full, over) if a != b))


def main():
    program, wine_run = sys.argv[1], sys.argv[2]
    page_then_enter(program, wine_run, "DnScreenChild.DISABLED_ErrorBox", error_box_page,
                    "error box: panel, frame, default OK button or white message not where the layout puts them",
                    "ErrorBox returned")
    page_then_enter(program, wine_run, "DnScreenChild.DISABLED_SplashError", splash_error_page,
                    "splash error page: not drawn as the layout says", "Splash ended")
    install_folder(program, wine_run)
    install_location(program, wine_run)
    connecting(program, wine_run)
    percentages(program, wine_run)
    insert_disc(program, wine_run)
    chinese_logo(program, wine_run)
    return summary("downloader screens")


if __name__ == "__main__":
    sys.exit(main())
