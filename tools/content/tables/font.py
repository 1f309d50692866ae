"""Fonts (5 families x 3 styles x 8 sizes), text styles and the user agreement's pages."""
from formats.cpp import CppFile
from ids import file_name_units
from rng import Rng

FAMILIES = (0, 1, 6, 7, 8)
FONT_LANGUAGES = 13
# The DejaVu face of each family (fonts.py renders the range files).
FACES = {0: "sans", 1: "serif", 6: "sans-bold", 7: "mono", 8: "serif-bold"}
# The columns of the glyph ranges that get files, with the codes drawn into them (first, last):
# Latin, Latin-1, Latin Extended-A and the general punctuation up to the ellipsis. DejaVu has no
# glyphs of the East Asian ranges; the Greek and Cyrillic one is left out for size. A range file
# may end before its range does: the codes after its last glyph have none.
DRAWN_COLUMNS = {0: (33, 126), 1: (161, 254), 2: (256, 383), 4: (8208, 8230)}
# Named text styles: row -> (name, red, green, blue).
NAMED_STYLES = {0: ("Body", 240, 240, 240), 1: ("Emphasis", 255, 255, 255), 2: ("Deemphasis", 180, 180, 180),
                7: ("Header1", 255, 245, 223), 8: ("Header2", 255, 234, 184), 9: ("BannerSub", 235, 215, 160),
                10: ("Banner", 255, 236, 170)}
EULA_NUMBERS = (17, 1, 23, 10, 0, 0, 0)
EULA_LANGUAGES = 11


def build(ctx):
    rng = Rng("fonts")
    reg = ctx.registry
    cpp = CppFile("Fonts, text styles and agreement pages.")
    # One range file per face, line height and column, shared by the fonts of that face and line.
    files = {}
    rows, data = [], []
    for family in FAMILIES:
        for style in range(3):
            for size in range(8):
                pixel = 8 + 2 * size + rng.below(2)
                rec = {"family": family, "style": style, "sizeClass": size, "flag": rng.below(2),
                       "pixelHeight": pixel}
                rec["cellHeight"] = pixel + rng.between(2, 5)
                names, ids = [], []
                for language in range(FONT_LANGUAGES):
                    if (language not in DRAWN_COLUMNS or (family, language) in ((7, 1), (8, 6), (8, 7))
                            or (language > 10 and family != 0)):
                        names.append(None)
                        ids.append(0)
                        continue
                    key = (FACES[family], rec["cellHeight"], language)
                    if key not in files:
                        fid = reg.file("font")
                        files[key] = (fid, cpp.wide(file_name_units(fid)))
                    ids.append(files[key][0])
                    names.append(files[key][1])
                rec["files"] = ids
                data.append(rec)
                rows.append([family, style, size, rec["flag"], pixel, rec["cellHeight"], names])
    ctx.data["font_files"] = [{"id": fid, "face": face, "lineHeight": line, "first": DRAWN_COLUMNS[column][0],
                               "last": DRAWN_COLUMNS[column][1]}
                              for (face, line, column), (fid, _) in sorted(files.items(), key=lambda i: i[1][0])]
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
