"""Fonts (5 families x 3 styles x 8 sizes), text styles and the user agreement's pages."""
from formats.cpp import CppFile
from ids import file_name_units
from rng import Rng

FAMILIES = (0, 1, 6, 7, 8)
FONT_LANGUAGES = 13
# Named text styles: row -> (name, red, green, blue).
NAMED_STYLES = {0: ("Body", 240, 240, 240), 1: ("Emphasis", 255, 255, 255), 2: ("Deemphasis", 180, 180, 180),
                7: ("Header1", 255, 245, 223), 8: ("Header2", 255, 234, 184), 9: ("BannerSub", 235, 215, 160)}
EULA_NUMBERS = (17, 1, 23, 10, 0, 0, 0)
EULA_LANGUAGES = 11


def build(ctx):
    rng = Rng("fonts")
    reg = ctx.registry
    cpp = CppFile("Fonts, text styles and agreement pages.")
    # One font file per family, style and language, shared by the sizes.
    files = {}
    rows, data = [], []
    for family in FAMILIES:
        for style in range(3):
            for size in range(8):
                names, ids = [], []
                for language in range(FONT_LANGUAGES):
                    if (family, language) in ((7, 1), (8, 6), (8, 7)) or (language > 10 and family != 0):
                        names.append(None)
                        ids.append(0)
                        continue
                    key = (family, style, language)
                    if key not in files:
                        fid = reg.file("font")
                        files[key] = (fid, cpp.wide(file_name_units(fid)))
                    ids.append(files[key][0])
                    names.append(files[key][1])
                pixel = 8 + 2 * size + rng.below(2)
                rec = {"family": family, "style": style, "sizeClass": size, "flag": rng.below(2),
                       "pixelHeight": pixel, "cellHeight": pixel + rng.between(2, 5), "files": ids}
                data.append(rec)
                rows.append([family, style, size, rec["flag"], pixel, rec["cellHeight"], names])
    cpp.table("ConstFont", "FONTS", rows, "CONST_FONTS")

    style_rows, style_data = [], []
    for n in range(15):
        name, r, g, b = NAMED_STYLES.get(n, ("", rng.below(256), rng.below(256), rng.below(256)))
        font = rng.below(8)  # a number of the font list, not a definition's row
        flags = rng.below(4)
        style_rows.append([n, font, flags, r, g, b, name.encode()])
        style_data.append({"id": n, "font": font, "flags": flags, "rgb": [r, g, b], "name": name})
    cpp.table("ConstTextStyle", "TEXT_STYLES", style_rows, "CONST_TEXT_STYLES")

    eula_rows, eula_data = [], []
    for page, number in enumerate(EULA_NUMBERS):
        ids = reg.files("eula", EULA_LANGUAGES)
        eula_rows.append([page, number, [cpp.wide(file_name_units(f)) for f in ids]])
        eula_data.append({"page": page, "number": number, "files": ids})
    cpp.table("ConstEulaPage", "EULA_PAGES", eula_rows, "CONST_EULA_PAGES")
    ctx.data["fonts"] = data
    ctx.data["text_styles"] = style_data
    ctx.data["eula_pages"] = eula_data
    return {"ConstDataFont.cpp": cpp}
