"""String files of a language: 99 files of 1,024 records, every id present.

Two profiles write the same files at the same ids. "test": the text of id N is "#N" in language 0,
"#N/L" in language L, followed by its parameters' tokens, so checks can tell texts by number.
"play" (under OUT/play/): the English wording of english.py where it has one, in the other languages
marked with the language's code; ids it leaves out keep the test form. In both a few ids have fixed
texts, ids from 100,298 on are empty records and each secured id's body is enciphered with RC4 under
the key folded from the id's own 64-bit value.
"""
import os
import sys

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms

import english
import named_ids
from formats import strrec
from ids import string_file_id
from rng import Rng

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from crypt_vectors import fold  # noqa: E402  the program's key folding

STRING_IDS = 100298
PER_FILE = 1024
FILES = 99
SAMPLES_PER_FORM = 4


PROFILES = ("test", "play")


def play_texts(tables):
    """The play profile's wording: english.py's texts and the invented names of the tables' maps."""
    texts = english.map_names(tables["missions"])
    texts.update(english.TEXTS)
    return texts


def text_of(text_id, language, play=None):
    """The test profile's text, or with `play` (play_texts) the play profile's."""
    if text_id >= STRING_IDS:
        return ""
    if play is not None and text_id in play:
        return english.in_language(play[text_id], language)
    if text_id in named_ids.FIXED_TEXTS:
        return named_ids.FIXED_TEXTS[text_id]
    head = f"#{text_id}" if language == 0 else f"#{text_id}/{language}"
    return " ".join([head] + named_ids.tokens(text_id))


def cipher_key(value):
    return fold(value.to_bytes(8, "little"))


def rc4(key, data):
    encryptor = Cipher(algorithms.ARC4(key), mode=None).encryptor()
    return encryptor.update(data) + encryptor.finalize()


def secured_values(secured):
    rng = Rng("secured-values")
    values = {}
    for n in sorted(secured):
        value = 0
        while value == 0:
            value = rng.next64()
        values[n] = value
    return values


def pick_samples(ctx, secured_set):
    """Ids written in the odd forms: generated (not named) ids that are not secured."""
    rng = Rng("string-samples")
    candidates = [n for n in sorted(ctx.registry.text_owner) if n not in secured_set]
    picked = rng.sample(candidates, 2 * SAMPLES_PER_FORM)
    rng.shuffle(picked)
    return {"odd_plain": sorted(picked[:SAMPLES_PER_FORM]), "wide_packed": sorted(picked[SAMPLES_PER_FORM:])}


def record_of(text_id, language, keys, forms, play=None):
    text = text_of(text_id, language, play)
    if not text:
        return strrec.EMPTY
    form = forms.get(text_id)
    if form == "odd_plain":
        body, base, bits = strrec.odd_plain(text)
    elif form == "wide_packed":
        body, base, bits = strrec.wide_packed(text)
    else:
        body, base, bits = strrec.smallest(text)
    if text_id in keys:
        body = rc4(keys[text_id], body)
    return strrec.record(body, base, bits)


def profile_dir(out_dir, profile):
    return out_dir if profile == "test" else os.path.join(out_dir, profile)


def write_language(out_dir, language, keys, samples, play):
    """Both profiles' files of a language: the play profile's records differ only at its worded ids."""
    forms = {n: form for form, ids in samples.items() for n in ids}
    for index in range(FILES):
        first = index * PER_FILE
        parts = [record_of(n, language, keys, forms) for n in range(first, first + PER_FILE)]
        for profile in PROFILES:
            if profile == "play":
                for n in play.keys() & range(first, first + PER_FILE):
                    parts[n - first] = record_of(n, language, keys, forms, play)
            folder = os.path.join(profile_dir(out_dir, profile), "strings", str(language))
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, f"{string_file_id(language, index)}.str"), "wb") as f:
                f.write(b"".join(parts))


def build(ctx, out_dir, languages):
    secured_set = set(ctx.secured)
    values = secured_values(ctx.secured)
    samples = pick_samples(ctx, secured_set)
    keys = {n: cipher_key(v) for n, v in values.items()} if languages else {}
    play = play_texts(ctx.data)
    for language in languages:
        write_language(out_dir, language, keys, samples, play)
    ctx.data["strings"] = {
        "ids": STRING_IDS, "perFile": PER_FILE, "files": FILES, "languages": list(languages),
        "fixedTexts": {str(k): v for k, v in named_ids.FIXED_TEXTS.items()},
        "parameterSlots": {str(k): v for k, v in named_ids.PARAMETER_SLOTS.items()},
        "samples": samples,
        "securedValues": {str(k): f"{v:016x}" for k, v in values.items()},
    }
