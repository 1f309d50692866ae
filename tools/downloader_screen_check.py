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
        screen = Screen()
        origin = origin_of(screen)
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
    return pictures.expand(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "Net", "Game",
                                        "DnPictures.cpp"))


def logo_origin(logo):
    """The logo is centred in (28, 50)-(488, 186)."""
    return 28 + (460 - len(logo[0])) // 2, 50 + (136 - len(logo)) // 2


def picture_probes():
    """(x, y, colour or None for the pattern, what) from the built-in pictures as the source holds
    them, expanded here: a logo texel, a transparent logo texel, a folder-symbol texel, and a
    banner pixel that multiplies the dark pattern column."""
    shown = built_in_pictures()
    logo, folder, banner = shown["logo"], shown["folder"], shown["banner"]
    lx, ly = logo_origin(logo)
    y = len(logo) // 2
    x = next(x for x in range(len(logo[0])) if logo[y][x][3])
    fy = len(folder) // 2
    fx = next(x for x in range(len(folder[0])) if folder[fy][x][3])
    shade = tuple((115 * p + 128) // 255 for p in banner[6][5][:3])
    check(not logo[0][0][3], "the logo's corner texel is not transparent")
    return [(lx + x, ly + y, logo[y][x][:3], "logo texel"), (lx, ly, None, "transparent logo texel"),
            (22 + fx, 234 + fy, folder[fy][fx][:3], "folder symbol texel"), (5, 220, shade, "banner shade")]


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


def install_folder(program, wine_run):
    child = start(program, wine_run, "DnScreenChild.DISABLED_InstallFolder")
    win = window()

    def ok_default(px):
        return px(20, 245) == (200, 208, 212) and px(15, 230) == (64, 64, 64) and px(417, 258) == BLACK \
            and px(417, 230) != BLACK

    def change_default(px):
        return px(417, 230) == BLACK and px(417, 258) != BLACK
    check(shot_until(ok_default, 20), "folder page: OK is not the default button beside the folder box")
    probes = picture_probes()
    if not shot_until(lambda px: pictures_shown(px, probes)):
        shot_until(lambda px: [print("%s at (%d, %d): %s" % (what, x, y, px(x, y))) for x, y, _, what in probes]
                   and False, 0)
        check(False, "folder page: the logo, folder symbol or banner shade not as the pictures hold them")
    if win:
        focus(win)
        xdotool("key", "Tab")
        check(shot_until(change_default), "folder page: after Tab, Change is not the default")
        xdotool("key", "shift+Tab")
        check(shot_until(ok_default), "folder page: after Shift+Tab, OK is not the default again")
        xdotool("key", "Return")
    finish(child, "Splash ready")


def main():
    program, wine_run = sys.argv[1], sys.argv[2]
    page_then_enter(program, wine_run, "DnScreenChild.DISABLED_ErrorBox", error_box_page,
                    "error box: panel, frame, default OK button or white message not where the layout puts them",
                    "ErrorBox returned")
    page_then_enter(program, wine_run, "DnScreenChild.DISABLED_SplashError", splash_error_page,
                    "splash error page: not drawn as the layout says", "Splash ended")
    install_folder(program, wine_run)
    chinese_logo(program, wine_run)
    return summary("downloader screens")


if __name__ == "__main__":
    sys.exit(main())
