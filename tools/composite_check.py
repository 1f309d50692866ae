#!/usr/bin/env python3
"""Player composites of the generated composite data file against an independent model of the
asset search and the piece layouts (standard library only).

  composite_check.py --run LAUNCHER PROGRAM CONTENT
  composite_check.py --layouts LAUNCHER PROGRAM
                                every profession, sex, blit id 0-2, position and resolution: the
                                texels a piece fills on its composite texture and how far it moved
                                there, as the recording device holds them, against the layout
                                tables written out below; every rectangle inside its texture
  composite_check.py --pixels LAUNCHER PROGRAM
                                pieces drawn by content/pictures.py, stored as DXT files with their
                                half-resolution companions, fetched through the piece cache and
                                blitted into the composite textures of blit ids 0-2 at both
                                resolutions: each texture as the recording device holds it,
                                decoded by Pillow, against Pillow's placement of the pieces as
                                Pillow decodes them
  composite_check.py --display WINE_RUN OV_EXE ARCHIVE_TOOL
                                a copy of Ov.exe with the catalogue and one-colour piece textures
                                in its archive shows a player composite wearing an armour piece
                                (-devcomposite), once undyed and once dyed: the figure inside the
                                projected bounds of its parts, the clear colour outside, the two
                                shots different only inside

The test program builds a player composite for every race 0-2, sex and profession 0-10 with the
rest of the appearance word 0 and writes, for each, the race, sex and profession it was built as
(or that it was refused), its part files in order and the file and layout rectangles of every
texture layer it places. This model computes the same from content/composites/13290.bin and the
layout table of content/data/tables.json:

- search: the word's own race, sex and profession first; then race + 1 mod 3, the sex toggled
  when the race comes round, the profession + 1 mod 11 when the sex comes round; refused when the
  profession comes round too. A triple is usable with a skeleton (list 1, its geometry for the
  sex), faces (list 11, or 10 for sex 1), hair (13, or 12), skin and hair colours for the race and
  profession, and lists 3-6 whose first records have geometry for the sex;
- pieces: the face and hair entry 0 of the option set that holds value 0 of the profession (race
  0 for professions 1-6, race 1 for 7 and 8, race 2 for 9 and 10), the first ids of lists 3, 5, 6
  and 4 for positions 3-6; part files in position order, each piece's geometry (field 10, else
  field 0 or 5 by sex);
- places: texture layer 2 to blit id 0 and layer 0 to blit id 1 at the layout of (profession,
  sex, blit id, position).
"""
import json
import os
import re
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))

from check_util import archive_import, check, run_writer, summary  # noqa: E402
import composites  # noqa: E402

RACES, SEXES, PROFESSIONS = 3, 2, 11
SKELETON, FACES, HAIRS = 1, {0: 11, 1: 10}, {0: 13, 1: 12}
CHECKED_BODY_LISTS = (3, 4, 5, 6)
BODY = {3: 3, 4: 5, 5: 6, 6: 4}   # position: list
# Races whose skin and hair colour rows of a profession are not empty (the program's colour
# tables; the same for both sexes).
COLOURED = {0: set(range(1, 7)), 1: set(range(1, 9)), 2: set(range(1, 7)) | {9, 10}}
# The option set (race) that holds value 0 of the face, hair style and colours of a profession.
OPTION_SET = [0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2]
# (texture layer, blit id) of the placed layers, in the program's order.
PLACED = ((2, 0), (0, 1))


def geometry(record, sex):
    _, fields = record
    return fields[10] or fields[5 * sex]


def usable(parsed, race, sex, profession):
    records = parsed[2]

    def first(t, r=race):
        ids = composites.get_list(parsed, t, r, profession)
        return records[ids[0]] if ids else None

    skeleton = first(SKELETON)
    if not skeleton or not geometry(skeleton, sex):
        return False
    if not first(FACES[sex]) or not first(HAIRS[sex]):
        return False
    if profession not in COLOURED[race]:
        return False
    return all(first(t) and geometry(first(t), sex) for t in CHECKED_BODY_LISTS)


def search(parsed, race, sex, profession):
    start = (race, sex, profession)
    if usable(parsed, race, sex, profession):
        return start
    while True:
        race = (race + 1) % RACES
        if race == start[0]:
            sex = (sex + 1) % SEXES
            if sex == start[1]:
                profession = (profession + 1) % PROFESSIONS
                if profession == start[2]:
                    return None
        if usable(parsed, race, sex, profession):
            return race, sex, profession


def pieces(parsed, race, sex, profession):
    """((race, sex, profession) built as, {position: composite id}, part files in position order)
    of a word with the rest 0, or None when it is refused."""
    found = search(parsed, race, sex, profession)
    if not found:
        return None
    r, s, p = found
    records = parsed[2]
    option = OPTION_SET[p]
    face = composites.get_list(parsed, FACES[s], option, p)
    hair = composites.get_list(parsed, HAIRS[s], option, p)
    if not face or not hair:
        return None
    chosen = {0: face[0], 2: hair[0]}
    for position, t in BODY.items():
        ids = composites.get_list(parsed, t, r, p)
        if ids:
            chosen[position] = ids[0]
    parts = [geometry(records[chosen[n]], s) for n in sorted(chosen) if geometry(records[chosen[n]], s)]
    return found, chosen, parts


def model(parsed, layouts, race, sex, profession):
    """The lines the program writes for one word."""
    head = f"word {race} {sex} {profession}"
    built = pieces(parsed, race, sex, profession)
    if not built:
        return [head + " refused"]
    (r, s, p), pieces_of, parts = built
    records = parsed[2]
    lines = [f"{head} as {r} {s} {p}"]
    lines.append("parts" + "".join(f" {g}" for g in parts))
    for position in sorted(pieces_of):
        _, fields = records[pieces_of[position]]
        for layer, blit in PLACED:
            texture = fields[5 * s + 1 + layer]
            if not texture:
                continue
            cell = layouts[p][s][blit]
            rects = cell["rects"][cell["offsets"][position]:cell["offsets"][position + 1]]
            lines.append(f"place {position} base {blit} {texture}" + "".join(
                f" {x0},{y0},{x1},{y1}" for x0, y0, x1, y1 in rects))
    return lines


def writer_lines(launcher, program, test_filter, variable, name):
    """The lines a writer test wrote to `name` in a temporary folder, or None when it failed."""
    with tempfile.TemporaryDirectory() as folder:
        if not check(run_writer(launcher, program, test_filter, variable, folder), "the test program failed"):
            return None
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            return f.read().splitlines()


def run(launcher, program, content):
    with open(os.path.join(content, "composites", f"{composites.FILE_ID}.bin"), "rb") as f:
        parsed = composites.parse(f.read())
    with open(os.path.join(content, "data", "tables.json"), encoding="utf-8") as f:
        layouts = json.load(f)["composite_layouts"]
    want = [line for r in range(RACES) for s in range(SEXES) for p in range(PROFESSIONS)
            for line in model(parsed, layouts, r, s, p)]
    got = writer_lines(launcher, program, "CpsPlayerForPython.*", "OV_CPS_PLAYER_DIR", "player.txt")
    if got is None:
        return summary("composite players")
    check(len(got) == len(want), f"{len(got)} lines for {len(want)}")
    for n, (g, w) in enumerate(zip(got, want)):
        if not check(g == w, f"line {n + 1}: got\n  {g}\nwant\n  {w}"):
            break
    built = sum(1 for line in want if " as " in line)
    substituted = sum(1 for line in want if " as " in line and line.split()[1:4] != line.split()[5:8])
    print(f"composite players: {built} built ({substituted} substituted), {RACES * SEXES * PROFESSIONS - built} refused")
    return summary("composite players")


# ---- the layout tables -------------------------------------------------------------------------

# Composite texture sizes at full resolution (blit ids 0-2).
TEXTURE_SIZES = {0: (512, 256), 1: (512, 512), 2: (256, 128)}
# Blit id 0, both sexes: positions 0-6 of each group of professions ("x0,y0-x1,y1" joined by ";").
HEAD = "0,0-256,128"
SKIN_TABLE = {
    (0, 1, 2, 3, 4, 8, 9, 10): [HEAD, HEAD, HEAD, "256,128-512,256;384,0-512,128", "256,0-384,128",
                                "128,128-256,256", "0,128-128,256"],
    (7,): [HEAD, HEAD, HEAD, "256,128-512,256;384,0-512,128", "256,0-384,128", "0,128-256,256", ""],
    (5, 6): [HEAD, HEAD, HEAD, "256,0-512,256", "", "0,128-256,256", ""],
}
# Blit id 1, sex 0.
DETAIL_TABLE = {
    (0, 1, 2, 6, 9): ["384,448-512,512", "256,448-384,512", "256,256-512,384;256,384-512,448",
                      "0,0-256,256;256,0-512,128", "256,128-512,256", "0,256-256,384", "0,384-256,512"],
    (3,): ["384,448-512,512", "256,448-384,512", "256,256-512,384;256,384-512,448", "0,0-256,256;384,0-512,128",
           "256,128-512,256", "0,256-256,512", "256,0-384,128"],
    (4,): ["", "256,448-384,512", "256,256-512,384;256,384-512,448;384,448-512,512", "0,0-256,256;256,0-512,128",
           "256,128-512,256", "0,256-256,384", "0,384-256,512"],
    (5,): ["384,448-512,512", "256,384-384,512", "256,256-512,384;384,384-512,448",
           "0,0-256,256;256,0-384,128;256,128-512,256", "384,0-512,128", "0,256-256,384", "0,384-256,512"],
    (7,): ["384,448-512,512", "256,384-384,512", "256,256-512,384;384,384-512,448", "0,0-256,256;256,0-384,128",
           "0,256-256,384", "384,0-512,128;256,128-512,256", "0,384-256,512"],
    (8,): ["384,448-512,512", "256,448-384,512", "256,256-512,384;256,384-512,448", "0,0-256,256",
           "256,0-512,128", "0,256-256,512", "256,128-512,256"],
    (10,): ["384,448-512,512", "", "256,256-512,384;256,384-512,448;256,448-384,512", "0,0-256,128;256,0-384,128",
            "256,128-512,256", "0,128-256,256;0,256-256,512", "384,0-512,128"],
}
# Blit id 1, sex 1: no face; the hair takes its area.
FACE = "384,448-512,512"
HAIR_SEX1 = {5: "256,256-512,384;384,384-512,512", 7: "256,256-512,384;384,384-512,512", 10: "256,256-512,512"}
TABARD = "0,0-256,128"


def rects_of(cell):
    return [tuple(int(v) for v in re.split("[,-]", r)) for r in cell.split(";") if r]


def table_row(table, profession):
    return next(row for professions, row in table.items() if profession in professions)


def layout(profession, sex, blit, position):
    """The full-resolution rectangles of a piece, as the layout tables give them."""
    if blit == 2:
        return rects_of(TABARD) if position == 7 else []
    if position == 7:
        return []
    if blit == 0:
        return rects_of(table_row(SKIN_TABLE, profession)[position])
    row = list(table_row(DETAIL_TABLE, profession))
    if sex == 1:
        row[0] = ""
        if profession in HAIR_SEX1:
            row[2] = HAIR_SEX1[profession]
        elif FACE not in row[2].split(";"):
            row[2] += ";" + FACE
    return rects_of(row[position])


def written(profession, sex, blit, position, resolution):
    """The line the test program writes for a piece blitted at the layout: the shift from the
    piece to the texture and the texels written, as bands of rows with their runs."""
    rects = layout(profession, sex, blit, position)
    if not rects:
        return "none"
    d = 1 << resolution
    width, height = TEXTURE_SIZES[blit]
    bounds = [width, height, 0, 0]
    for x0, y0, x1, y1 in rects:
        bounds = [min(bounds[0], x0), min(bounds[1], y0), max(bounds[2], x1), max(bounds[3], y1)]
    texels = set()
    for x0, y0, x1, y1 in rects:
        texels |= {(x, y) for x in range(x0 // d, x1 // d, 4) for y in range(y0 // d, y1 // d, 4)}
    rows = {}
    for y in sorted({y for _, y in texels}):
        xs = sorted(x for x, yy in texels if yy == y)
        runs, start = [], xs[0]
        for a, b in zip(xs, xs[1:] + [None]):
            if b != a + 4:
                runs.append(f"{start}-{a + 4}")
                start = b
        rows[y] = ",".join(runs)
    bands, ys = [], sorted(rows)
    i = 0
    while i < len(ys):
        j = i
        while j + 1 < len(ys) and ys[j + 1] == ys[j] + 4 and rows[ys[j + 1]] == rows[ys[i]]:
            j += 1
        bands.append(f"{ys[i]}-{ys[j] + 4}:{rows[ys[i]]}")
        i = j + 1
    return f"shift {bounds[0] // d},{bounds[1] // d} rows " + " ".join(bands)


def layouts(launcher, program):
    cases = [(p, s, b, n, r) for b in TEXTURE_SIZES for r in range(2) for p in range(PROFESSIONS)
             for s in range(SEXES) for n in range(8)]
    for p, s, b, n, _ in cases:
        width, height = TEXTURE_SIZES[b]
        for x0, y0, x1, y1 in layout(p, s, b, n):
            check(0 <= x0 < x1 <= width and 0 <= y0 < y1 <= height,
                  f"profession {p}, sex {s}, blit id {b}, position {n}: {x0},{y0}-{x1},{y1} outside its texture")
    want = [f"{p} {s} {b} {n} {r}: {written(p, s, b, n, r)}" for p, s, b, n, r in cases]
    got = writer_lines(launcher, program, "CpsTexLayoutForPython.*", "OV_CPS_LAYOUT_DIR", "layouts.txt")
    if got is None:
        return summary("composite layouts")
    check(len(got) == len(want), f"{len(got)} lines for {len(want)}")
    wrong = [(g, w) for g, w in zip(got, want) if g != w]
    for g, w in wrong[:5]:
        check(False, f"got\n  {g}\nwant\n  {w}")
    print(f"composite layouts: {len(want)} blits, {sum(1 for w in want if w.endswith('none'))} without a place, "
          f"{len(wrong)} different")
    return summary("composite layouts")


# ---- the pixels ---------------------------------------------------------------------------------

# (profession, sex) of the composite sets: places of one rectangle and of several.
PIXEL_CASES = ((10, 1), (7, 0))
FIRST_PIXEL_PIECE = 0x70000
BC = {0: ("DXT1", 1), 1: ("DXT5", 3), 2: ("DXT5", 3)}
# Blit id 0 is blended (decoded, laid over, encoded again: within what re-encoding a DXT block
# costs, 12 as the image library's checks have it); the others are copied block by block.
PIXEL_TOLERANCE = {0: 12, 1: 0, 2: 0}


def power_of_two(n):
    return 1 << (n - 1).bit_length()


def bounds_of(rects, blit):
    width, height = TEXTURE_SIZES[blit]
    b = [width, height, 0, 0]
    for x0, y0, x1, y1 in rects:
        b = [min(b[0], x0), min(b[1], y0), max(b[2], x1), max(b[3], y1)]
    return b


def pixels(launcher, program):
    import io
    import numpy as np
    from PIL import Image
    import pictures
    lines, placed, file_id = [], [], FIRST_PIXEL_PIECE
    with tempfile.TemporaryDirectory() as folder:
        for p, s in PIXEL_CASES:
            lines.append(f"case {p} {s}")
            for blit in TEXTURE_SIZES:
                for n in range(8):
                    rects = layout(p, s, blit, n)
                    if not rects:
                        continue
                    b = bounds_of(rects, blit)
                    # Textures have sides of powers of two: the piece's place is its upper left.
                    image = pictures.piece((power_of_two(b[2] - b[0]), power_of_two(b[3] - b[1])), file_id)
                    if blit == 0:
                        image.putalpha(255)
                    half = image.resize((image.width // 2, image.height // 2), Image.BOX)
                    for fid, picture in ((file_id, image), (file_id + 1, half)):
                        with open(os.path.join(folder, f"{fid}.dds"), "wb") as f:
                            f.write(pictures.dds(picture, BC[blit][0]))
                    lines.append(f"piece {blit} {n} {file_id}")
                    placed.append((p, s, blit, rects, b, file_id))
                    file_id += 2
        with open(os.path.join(folder, "pieces.txt"), "w") as f:
            f.write("\n".join(lines) + "\n")
        if not check(run_writer(launcher, program, "CpsTexPixelsForPython.*", "OV_CPS_PIXELS_DIR", folder),
                     "the test program failed"):
            return summary("composite pixels")
        for p, s in PIXEL_CASES:
            for blit in TEXTURE_SIZES:
                for r in range(2):
                    d = 1 << r
                    width, height = TEXTURE_SIZES[blit][0] // d, TEXTURE_SIZES[blit][1] // d
                    want = np.zeros((height, width, 4), np.int32)
                    covered = np.zeros((height, width), bool)
                    for _, _, _, rects, b, fid in (x for x in placed if x[:3] == (p, s, blit)):
                        with open(os.path.join(folder, f"{fid + r}.dds"), "rb") as f:
                            decoded = np.asarray(Image.open(io.BytesIO(f.read())).convert("RGBA"), np.int32)
                        for x0, y0, x1, y1 in rects:
                            sx, sy = (x0 - b[0]) // d, (y0 - b[1]) // d
                            w, h = (x1 - x0) // d, (y1 - y0) // d
                            want[y0 // d:y0 // d + h, x0 // d:x0 // d + w] = decoded[sy:sy + h, sx:sx + w]
                            covered[y0 // d:y0 // d + h, x0 // d:x0 // d + w] = True
                    name = f"composite_{p}_{s}_{blit}_{r}.bin"
                    with open(os.path.join(folder, name), "rb") as f:
                        data = f.read()
                    fourcc, n = BC[blit]
                    if not check(len(data) == width * height * (8 if n == 1 else 16) // 16,
                                 f"{name}: {len(data)} bytes for {width} x {height} {fourcc}"):
                        continue
                    got = np.asarray(Image.frombytes("RGBA", (width, height), data, "bcn", n), np.int32)
                    worst = int(np.abs(got - want)[covered].max()) if covered.any() else 0
                    print(f"profession {p}, sex {s}, blit id {blit}, resolution {r}: {int(covered.sum())} texels "
                          f"placed, differing by up to {worst}")
                    check(worst <= PIXEL_TOLERANCE[blit],
                          f"{name}: the placed pieces differ by up to {worst} (at most {PIXEL_TOLERANCE[blit]})")
    return summary("composite pixels")


# ---- the display check -------------------------------------------------------------------------

CLEAR = (0x1E, 0x3A, 0x5F)     # the model view's clear colour
BOUNDS_MARGIN = 4              # pixels around the projected bounds
BOUNDS_WIDEN = 0.25
DISPLAY_RACE, DISPLAY_SEX, DISPLAY_PROFESSION = 0, 0, 1
DYE = (0x1234, 7)              # colour id and dye byte of the second shot
PIECE_SIZE = 512
KIND_POSITION = {14: 6, 15: 3, 16: 4, 17: 2, 18: 5, 19: 1}


def tga(width, height, bgra):
    header = bytes([0, 0, 2]) + bytes(9) + width.to_bytes(2, "little") + height.to_bytes(2, "little") + b"\x20\x28"
    return header + bytes(bgra) * (width * height)


def display_pieces(parsed, skin_part):
    """(appearance word, armour piece id, {texture id: bytes}, part files) of the display: the
    word's pieces and the first armour piece of the profession whose part samples the skin
    texture and whose second texture pair is masked."""
    records = parsed[2]
    r, s, p = search(parsed, DISPLAY_RACE, DISPLAY_SEX, DISPLAY_PROFESSION)
    word = DISPLAY_PROFESSION << 20 | r << 30 | s
    item = next(i for i, (head, fields) in enumerate(records)
                if head >> 22 in KIND_POSITION and (head >> 18) & 15 == p and geometry(records[i], s) == skin_part
                and fields[5 * s + 3] and fields[5 * s + 4])
    option = OPTION_SET[p]
    chosen = [composites.get_list(parsed, FACES[s], option, p)[0], composites.get_list(parsed, HAIRS[s], option, p)[0]]
    chosen += [composites.get_list(parsed, t, r, p)[0] for t in BODY.values()] + [item]
    parts = [geometry(records[piece], s) for piece in chosen]
    return word, item, piece_textures(records, chosen, s, lambda n: (40 + 20 * n, 90, 170)), parts


def piece_textures(records, chosen, sex, colour, mask=(255, 255, 255, 255)):
    """{texture id: TGA bytes} of the chosen pieces' texture layers for the sex and their
    half-size companions: masks of one colour (blue, green, red, alpha; opaque white: the colour
    transforms of skin and dye turn the whole picture, clear: none), pictures of piece n in
    colour(n) (blue, green, red)."""
    textures = {}
    for n, piece in enumerate(chosen):
        _, fields = records[piece]
        for layer in range(4):
            texture = fields[5 * sex + 1 + layer]
            if texture:
                bgra = mask if layer % 2 else (*colour(n), 255)
                for file_id, size in ((texture, PIECE_SIZE), (texture + 1, PIECE_SIZE // 2)):
                    textures[file_id] = tga(size, size, bgra)
    return textures


def model_id(content, name):
    """The file id of a catalogue model: the name of its description file."""
    folder = os.path.join(content, "models")
    for entry in sorted(os.listdir(folder)):
        if entry.endswith(".json"):
            with open(os.path.join(folder, entry), encoding="utf-8") as f:
                if json.load(f).get("name") == name:
                    return int(entry[:-5])
    raise KeyError(name)


def part_bounds(folder, parts, scale):
    """The box of the part files' vertices as they lie in their files, scaled and widened by a
    quarter of its size on every side (the head bends at the neck): (x0, y0, z0), (x1, y1, z1)."""
    from formats import mdlread as R
    points = []
    for part in set(parts):
        with open(os.path.join(folder, "models", f"{part}.mdl"), "rb") as f:
            _, chunks = R.chunks(f.read())
        for mesh in R.geometry(dict(chunks)[3000])["meshes"]:
            points += mesh["positions"]
    low = [min(p[k] for p in points) * scale for k in range(3)]
    high = [max(p[k] for p in points) * scale for k in range(3)]
    widen = [(h - l) * BOUNDS_WIDEN for l, h in zip(low, high)]
    return [l - w for l, w in zip(low, widen)], [h + w for h, w in zip(high, widen)]


def texture_files(textures, folder):
    """(id, path) of the textures ({id: bytes}) written to the folder as ID.tga."""
    os.makedirs(folder, exist_ok=True)
    files = []
    for file_id, data in sorted(textures.items()):
        path = os.path.join(folder, f"{file_id}.tga")
        with open(path, "wb") as f:
            f.write(data)
        files.append((file_id, path))
    return files


def display_copy(wine_run, exe, tool, folder, textures, more=()):
    """A copy of Ov.exe in `folder` with the generator's models, `textures` ({id: bytes}) and the
    files of `more` ((id, path) pairs) imported into its archive; its path, or None."""
    from check_util import ov_content, ov_copy
    import models
    content = ov_content(exe)
    copy = ov_copy(exe, folder)
    pairs = [x for i, path in models.archive_files(os.path.join(content, "models")) for x in (str(i), path)]
    for file_id, data in textures.items():
        path = os.path.join(folder, f"{file_id}.tga")
        with open(path, "wb") as f:
            f.write(data)
        pairs += [str(file_id), path]
    pairs += [x for file_id, path in more for x in (str(file_id), path)]
    run = archive_import(wine_run, tool, os.path.join(folder, "Ov.dat"), pairs)
    return copy if check(run.returncode == 0, f"importing the models and piece textures: {run.stderr[-400:]}") else None


def display(wine_run, exe, tool):
    import itertools
    import subprocess
    import numpy as np
    import model_raster
    from check_util import ov_content
    from first_frame_check import as_rgb
    from formats import mdlread as R
    content = ov_content(exe)
    with open(os.path.join(content, "composites", f"{composites.FILE_ID}.bin"), "rb") as f:
        parsed = composites.parse(f.read())
    word, item, textures, parts = display_pieces(parsed, model_id(content, "composite_low_legs"))
    skeleton = geometry(parsed[2][composites.get_list(parsed, SKELETON, 0, DISPLAY_PROFESSION)[0]], DISPLAY_SEX)
    with open(os.path.join(content, "models", f"{skeleton}.mdl"), "rb") as f:
        _, chunks = R.chunks(f.read())
    size = next(s[1:] for s in R.animation(dict(chunks)[3001])["sizes"] if s[0] == 0)
    # Profession 1 at height 0, sex 0: 1.05 - 0.08 + 8 x 0.16 / 15.
    low, high = part_bounds(content, parts, 1.05 - 0.08 + 8 * 0.16 / 15)
    with tempfile.TemporaryDirectory() as folder:
        copy = display_copy(wine_run, exe, tool, folder, textures)
        if copy is None:
            return summary("composite display")
        shots = []
        for n, spec in enumerate((f"{word},{item}", f"{word},{item}:{DYE[0]}:{DYE[1]}")):
            shot = f"shot{n}.tga"
            code = subprocess.run([wine_run, copy, "-nosound", "-windowed", "-devnodownload", "-devcomposite", spec,
                                   "-devquitframes", "30", "-devshot", shot], cwd=folder, timeout=180,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
            check(code == 0, f"-devcomposite {spec}: exit code {code}")
            path = os.path.join(folder, shot)
            if not check(os.path.exists(path), f"-devcomposite {spec}: no shot"):
                return summary("composite display")
            with open(path, "rb") as f:
                shots.append(as_rgb(f.read(), "tga"))
    h, w = shots[0].shape[:2]
    corners = list(itertools.product(*zip(low, high)))
    x, y, _ = model_raster.project(corners, size, w, h)
    x0, x1 = max(0, int(x.min()) - BOUNDS_MARGIN), min(w, int(np.ceil(x.max())) + BOUNDS_MARGIN)
    y0, y1 = max(0, int(y.min()) - BOUNDS_MARGIN), min(h, int(np.ceil(y.max())) + BOUNDS_MARGIN)
    inside = np.zeros((h, w), bool)
    inside[y0:y1, x0:x1] = True
    for name, image in zip(("undyed", "dyed"), shots):
        figure = np.any(image != CLEAR, axis=2)
        print(f"{name}: {w} x {h}, bounds x {x0}-{x1} y {y0}-{y1}, {int(figure[inside].sum())} figure pixels "
              f"inside, {int(figure[~inside].sum())} outside")
        check(figure[inside].sum() > 100, f"{name}: no figure inside its bounds")
        check(not figure[~inside].any(), f"{name}: not the clear colour outside the bounds")
    changed = np.any(shots[0] != shots[1], axis=2)
    print(f"the dye changed {int(changed[inside].sum())} pixels inside the bounds, {int(changed[~inside].sum())} outside")
    check(changed[inside].any(), "the dye changed nothing")
    check(not changed[~inside].any(), "the dye changed pixels outside the bounds")
    return summary("composite display")


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "--run":
        return run(*sys.argv[2:])
    if len(sys.argv) == 4 and sys.argv[1] == "--layouts":
        return layouts(*sys.argv[2:])
    if len(sys.argv) == 4 and sys.argv[1] == "--pixels":
        return pixels(*sys.argv[2:])
    if len(sys.argv) == 5 and sys.argv[1] == "--display":
        return display(*sys.argv[2:])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
