"""String-file lists by language and the secured-string mask."""
import hashlib

from formats.cpp import CppFile
from ids import file_name_units, string_file_id, TEXT_LOW_RESERVED

STRING_IDS = 100298
SECURED = 72069
FILES_PER_LANGUAGE = 99
LANGUAGES = 18
FILLED_LANGUAGES = tuple(range(11)) + (17,)
MASK_WORDS = (STRING_IDS + 31) // 32


def secured_rank(text_id):
    """An id's fixed place in the order the mask takes its ids in."""
    return hashlib.sha256(f"secured-{text_id}".encode()).digest()


def secured_ids(registry):
    """Ids the client may not encode: the first SECURED ids of a fixed order of every id but the
    named and the tables' ones. An id that becomes named hands its place to the next one only, so
    the rest of the mask stays as it was."""
    clear = set(range(TEXT_LOW_RESERVED)) | set(registry.table_text_ids())
    rest = [n for n in range(STRING_IDS) if n not in clear]
    return sorted(sorted(rest, key=secured_rank)[:SECURED])


def build(ctx):
    cpp = CppFile("String-file lists and the secured-string mask.")
    rows = []
    for language in range(LANGUAGES):
        if language in FILLED_LANGUAGES:
            rows.append([cpp.wide(file_name_units(string_file_id(language, i))) for i in range(FILES_PER_LANGUAGE)])
        else:
            rows.append([None] * FILES_PER_LANGUAGE)
    cpp.table("wchar_t * const", "LANGUAGE_FILES", rows, "CONST_LANGUAGES", "[CONST_LANGUAGE_FILES]")

    secured = secured_ids(ctx.registry)
    words = [0] * MASK_WORDS
    for n in secured:
        words[n // 32] |= 1 << (n % 32)
    cpp.table("uint32_t", "SECURE_MASK", words, "CONST_SECURE_MASK_WORDS")
    ctx.secured = secured
    ctx.data["language_files"] = {str(lang): [string_file_id(lang, i) for i in range(FILES_PER_LANGUAGE)]
                                  for lang in FILLED_LANGUAGES}
    ctx.data["secure_mask"] = {"ids": STRING_IDS, "words": words, "count": len(secured)}
    return {"ConstDataText.cpp": cpp}
