"""The test message of the day: a profile (UTF-16 with a byte-order mark) of announcements and the
chat filter's "ChatFilter" section, and the same text as the authentication server's data file
(u32 expanded size, u32 CRC-32, the stored bytes) for tools/auth_server.py --data-file.

  OUT/motd/motd.ini   the profile
  OUT/motd/motd.bin   the server data file
"""
import os
import struct
import zlib

from files import write_if_changed

NEWS_URL = "https://news.example.invalid/harbour-notes"
FILE_URL = "file:///C:/windows/notepad.exe"

# (section, keys): in file order. The first body is two lines, each a link: a web page and a
# local file. For text language 0: "Harbour bells" for everyone, "Evening
# lanterns" only in region 2, "Tide tables" in region 0 or 1; "Broken moorings" names an unknown
# token, "Northern pass" a language other than 0.
SECTIONS = [
    ("Harbour bells", {"header": "Harbour bells ring at dawn",
                       "text": f"<a=1 text={NEWS_URL}>Read the harbour notes</a><br>"
                               f"<a=2 text={FILE_URL}>Open the harbour log</a>"}),
    ("ChatFilter", {"marsh": "Suppress,Word", "bog": ""}),
    ("Evening lanterns", {"exact": "LangEnglish LocEurope", "header": "Evening lanterns",
                          "text": "Lanterns are lit along the western quay."}),
    ("Broken moorings", {"exact": "LangEnglish\tLangMarsh", "header": "Broken moorings",
                         "text": "Never shown."}),
    ("Tide tables", {"partial": "LocAmerica LocKorea", "header": "Tide tables for the week",
                     "text": "High water comes an hour later every day."}),
    ("Northern pass", {"exact": "LangKorean", "header": "Northern pass", "text": "Snow closes the pass."}),
]


def quoted(value):
    return '"' + value.replace('"', '""') + '"' if any(c in value for c in ' ,;"=<>\t') else value


def profile(sections):
    lines = []
    for name, keys in sections:
        lines.append(f"[{name}]")
        for key, value in keys.items():
            # The filter's action and mode are two values of one key.
            lines.append(f"{key}={value}" if key not in ("header", "text", "exact", "partial") else
                         f"{key}={quoted(value)}")
        lines.append("")
    return ("\ufeff" + "\r\n".join(lines)).encode("utf-16-le")


def data_file(content):
    return struct.pack("<II", len(content), zlib.crc32(content)) + content


def build(ctx, out):
    folder = os.path.join(out, "motd")
    os.makedirs(folder, exist_ok=True)
    text = profile(SECTIONS)
    write_if_changed(os.path.join(folder, "motd.ini"), text)
    write_if_changed(os.path.join(folder, "motd.bin"), data_file(text))
