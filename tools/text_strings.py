#!/usr/bin/env python3
"""String files of languages 0 and 3 made by the content generator, packed into an archive
under the ids of the language file lists, and the texts the program must decode from them.

  text_strings.py --run LAUNCHER TEST_EXE   (the archive lies beside the case file)

Case lines: "decode LANGUAGE ID FORM WORDS TEXT": WORDS the encoded string (server-style, with
the 64-bit value of an enciphered record) as hex words joined by commas, TEXT the UTF-16 units
of the expected text the same way ("-" for an empty text).
"""
import json
import os
import re
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))
import archive  # noqa: E402
import case_file  # noqa: E402
import strings  # noqa: E402
from formats import strrec, textenc  # noqa: E402

LANGUAGES = (0, 3)
SEED = 0x7E47


def hex_words(words):
    return ",".join(f"{w:04x}" for w in words) if words else "-"


def record_at(data, index):
    pos = 0
    for _ in range(index):
        pos += struct.unpack_from("<H", data, pos)[0]
    return strrec.parse(data, pos)


def form_of(text_id, size, base, bits, body, meta):
    if text_id in meta["samples"]["odd_plain"]:
        return "odd_plain"
    if text_id in meta["samples"]["wide_packed"]:
        return "wide_packed"
    if size == strrec.HEADER:
        return "empty"
    return "plain" if base == 0 and bits == 16 and len(body) % 2 == 0 else "packed"


def write_cases(path):
    folder = os.path.dirname(path)
    gen = os.path.join(folder, "gen")
    subprocess.run([sys.executable, "-B", os.path.join(HERE, "content", "generate.py"), "--out", gen,
                    "--languages", ",".join(map(str, LANGUAGES))], check=True)
    with open(os.path.join(gen, "data", "tables.json"), encoding="utf-8") as f:
        file_ids = json.load(f)["language_files"]
    with open(os.path.join(gen, "data", "strings.json"), encoding="utf-8") as f:
        meta = json.load(f)
    files = {}
    for language in LANGUAGES:
        for file_id in file_ids[str(language)]:
            with open(os.path.join(gen, "strings", str(language), f"{file_id}.str"), "rb") as f:
                files[file_id] = f.read()
    with open(os.path.join(folder, "strings.dat"), "wb") as f:
        f.write(archive.pack(files))

    secured = {int(k): int(v, 16) for k, v in meta["securedValues"].items()}
    fixed = {int(k) for k in meta["fixedTexts"]}
    # The first, a middle and the last files, plain and enciphered, the odd forms, an empty record.
    chosen = [1023, 1024, 50001, 100297, 100300]
    for anchor in (0, 50000, 100000):
        chosen.append(next(n for n in range(anchor, strings.STRING_IDS) if n not in secured and n not in fixed))
    chosen += meta["samples"]["odd_plain"][:2] + meta["samples"]["wide_packed"][:2]
    lines = []
    for language in LANGUAGES:
        for text_id in chosen:
            if text_id in fixed:
                continue
            data = files[file_ids[str(language)][text_id // strings.PER_FILE]]
            size, base, bits, body = record_at(data, text_id % strings.PER_FILE)
            form = form_of(text_id, size, base, bits, body, meta)
            if text_id in secured:
                form = "enciphered_" + form
            # Tokens without parameters render as nothing; the texts hold no tags.
            text = re.sub("%[^%]*%", "", strings.text_of(text_id, language))
            words = textenc.encode(text_id, extra=secured.get(text_id))
            lines.append(f"decode {language} {text_id} {form} {hex_words(words)} {hex_words(textenc.units(text))}")
    forms = {line.split()[3] for line in lines}
    for needed in ("packed", "odd_plain", "wide_packed", "empty", "enciphered_packed"):
        assert needed in forms, needed
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return len(lines)


if __name__ == "__main__":
    sys.exit(case_file.main(__doc__, write_cases, "OV_TEXT_STRINGS", "TextStrings", SEED))
