#!/usr/bin/env python3
"""The licence texts: one archive text file per territory and text language, at the file ids of
the agreement pages (tables/font.py), written as eula/<id>.txt. Each is UTF-16 with a byte-order
mark (FF FE): a heading naming its territory, language and version, then paragraphs of invented
words. Three files are odd on purpose: one 8-bit text, one empty file and one not written at all.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from files import write_if_changed  # noqa: E402
from rng import Rng  # noqa: E402

# (territory, language) of the odd files.
EIGHT_BIT, EMPTY, ABSENT = (1, 2), (2, 3), (3, 4)
SYLLABLES = ("ka", "lo", "mir", "ven", "tas", "ol", "dre", "fin", "gau", "bel", "so", "rum", "nie", "por")
PARAGRAPHS = (3, 6)
SENTENCES = (2, 5)
WORDS = (4, 12)


def heading(territory, language, version):
    return f"Licence of territory {territory}, language {language}, version {version}"


def word(rng):
    return "".join(rng.choice(SYLLABLES) for _ in range(rng.between(1, 3)))


def text(rng, territory, language, version):
    lines = [heading(territory, language, version), ""]
    for number in range(1, rng.between(*PARAGRAPHS) + 1):
        sentences = []
        for _ in range(rng.between(*SENTENCES)):
            words = [word(rng) for _ in range(rng.between(*WORDS))]
            sentences.append(" ".join(words).capitalize() + ".")
        lines += [f"{number}. " + " ".join(sentences), ""]
    return "\r\n".join(lines)


def files(pages):
    """{file id: bytes or None (not written)} of the pages' languages."""
    rng = Rng("eula")
    out = {}
    for page in pages:
        for language, file_id in enumerate(page["files"]):
            body = text(rng, page["page"], language, page["number"])
            key = (page["page"], language)
            if key == ABSENT:
                out[file_id] = None
            elif key == EMPTY:
                out[file_id] = b""
            elif key == EIGHT_BIT:
                out[file_id] = body.encode("ascii")
            else:
                out[file_id] = b"\xff\xfe" + body.encode("utf-16-le")
    return out


def build(ctx, out):
    """generate.py's entry, after the tables."""
    folder = os.path.join(out, "eula")
    os.makedirs(folder, exist_ok=True)
    for file_id, data in sorted(files(ctx.data["eula_pages"]).items()):
        if data is not None:
            write_if_changed(os.path.join(folder, f"{file_id}.txt"), data)
