#!/usr/bin/env python3
"""Checks every web page address in every language against a model of the page table.

Usage: url_pages.py LAUNCHER TEST_PROGRAM
Runs the program's Url.DISABLED_AllPagesGolden test, which prints "URL <page> <language> <address>"
lines, and compares each with the address this script builds on its own.
"""
import subprocess
import sys

SITES = {
    "main": "https://main.test", "account": "https://account.test", "support": "https://support.test",
    "wiki": "http://wiki.test", "help": "https://help.pub.test", "secure": "https://secure.pub.test",
    "psupport": "https://psupport.test", "store": "https://store.test", "newer": "https://newer.test",
}
# The program's own defaults, until the configuration names the real sites.
DEFAULT_SITES = {
    "main": "https://www.example.invalid", "account": "https://account.example.invalid",
    "support": "https://support.example.invalid", "wiki": "https://wiki.example.invalid",
    "help": "https://help.publisher.example.invalid", "secure": "https://secure.publisher.example.invalid",
    "psupport": "https://support.product.example.invalid", "store": "https://store.example.invalid",
    "newer": "https://newer.example.invalid",
}
LANGS = ["en", "kr", "fr", "de", "it", "es", "cht", "chs", "jpn", "pl", "ru"]

# page -> (kind, text); for whole addresses (kind 3) text is (site, path).
ROWS = {
    1: (4, "3d-init-failure"), 2: (4, "unsupported-hardware"), 3: (5, "List_of_fansites"), 4: (0, ""),
    5: (5, "Category:Guides"), 6: (4, "graphics-driver-failure"), 7: (4, "hardware-failure"),
    8: (4, "networknews"), 9: (4, "new-player-faq"), 10: (3, ("account", "")), 11: (1, "password-reset"),
    12: (3, ("account", "/modals/change-pw")), 13: (4, "blocked-region"), 14: (4, "gold-buying"),
    15: (3, ("psupport", "/hc/en-us/articles/100000000015")), 16: (4, "open-proxy"),
    17: (3, ("psupport", "/hc")), 18: (6, ""), 19: (5, "Game_updates"), 20: (5, ""),
    26: (3, ("main", "/support/account_create-chs.html")), 27: (3, ("main", "/support/account_create-jpn.html")),
    28: (3, ("main", "/support/account_create-kr.html")), 29: (3, ("store", "")),
    30: (3, ("main", "/support/account_create-cht.html")), 31: (3, ("main", "/support/account_edit-chs.html")),
    32: (3, ("main", "/support/account_edit-jpn.html")), 33: (3, ("secure", "/cgi-bin/accountManagement.pl")),
    34: (3, ("main", "/support/account_edit-quilla.html")), 35: (3, ("main", "/support/account_edit-cht.html")),
    36: (3, ("main", "/support/account_edit_password-cht.html")), 37: (3, ("secure", "/login")),
    38: (3, ("newer", "")), 39: (4, "articles/100000000039-Error-Code-45"), 48: (3, ("store", "")),
}
for page, text in zip(range(21, 26), "24513"):
    ROWS[page] = (2, text)
for page, text in zip(list(range(40, 48)) + [49, 50, 51], ["11", "12", "13", "14", "15", "16", "17", "18", "20", "21", "23"]):
    ROWS[page] = (7, text)


def address(page, lang, sites=SITES):
    kind, text = ROWS[page]
    code = LANGS[lang]
    if kind == 0:
        return f"{sites['main']}/{text}/{code}" if text else f"{sites['main']}/{code}"
    if kind == 1:
        return f"{sites['account']}/{text}"
    if kind in (2, 7):
        return f"{sites['main']}/news/default.php?id={text}&lang={code}"
    if kind == 3:
        return sites[text[0]] + text[1]
    if kind == 4:
        return f"{sites['support']}/hc/{'en-us' if lang == 0 else code}/{text}"
    if kind == 5:
        return f"{sites['wiki']}/wiki/{text or 'Main_Page'}"
    own = code if lang in (1, 2, 3, 4, 5, 8) else "default"
    return f"{sites['help']}/password-help/{own}"


def main():
    launcher, program = sys.argv[1:3]
    cmd = ([launcher] if launcher else []) + [program, "--gtest_filter=Url.DISABLED_AllPagesGolden",
                                                     "--gtest_also_run_disabled_tests"]
    out = subprocess.run(cmd, capture_output=True, text=True, timeout=300).stdout
    got = {}
    for line in out.splitlines():
        if line.startswith("URL "):
            _, page, lang, url = line.rstrip("\r").split(" ", 3)
            got[(int(page), int(lang))] = url
    bad = 0
    for lang in range(11):
        for page in range(1, 52):
            want = address(page, lang)
            if got.get((page, lang)) != want:
                bad += 1
                print(f"page {page} language {lang}: got {got.get((page, lang))!r}, want {want!r}")
    print(f"{len(got)} addresses, {bad} wrong")
    return 1 if bad or len(got) != 51 * 11 else 0


if __name__ == "__main__":
    sys.exit(main())
