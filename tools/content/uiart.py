#!/usr/bin/env python3
"""The UI controls' art: every art file the controls name, as an uncompressed 32-bit TGA (rows
top down) at its fixed archive id. Each cell of a sheet and each piece of a nine-part frame is one
flat colour of its own, distinct over all files, with its index drawn in black, so a capture shows
which cell was drawn (the test profile; the play profile's drawn art of the same files is
uiart_play.py's, under OUT/play/uiart). The arrow cursor is the frames' built-in pointer
(tools/cursor_arrow.py's table: black, white, grey and clear texels), so a drawn pointer is found
by one table whichever of the two is shown.

  uiart.py --out DIR      writes DIR/<id>.tga
  uiart.py --check        writes the files to a temporary folder and reads them back with
                          ImageMagick's identify (size, depth, channels) and Pillow (each cell's
                          colour and its drawn index); needs /usr/bin/python3 for Pillow
"""
import argparse
import itertools
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.dirname(HERE))

import cursor_arrow  # noqa: E402
import ids  # noqa: E402
import rng  # noqa: E402
from files import write_if_changed  # noqa: E402

INDEX_RGB = (0, 0, 0)
ARROW_FILE = 8957
# The arrow table's codes as texels.
ARROW_TEXELS = {cursor_arrow.BLACK: (0, 0, 0, 255), cursor_arrow.WHITE: (255, 255, 255, 255),
                cursor_arrow.GREY: (128, 128, 128, 255), cursor_arrow.CLEAR: (0, 0, 0, 0)}
# Cells are distinct by at least this much in one channel, and never near grey.
MIN_DISTANCE = 24
MIN_SATURATION = 64

# 3 x 5 digits, rows top down.
DIGITS = ("111101101101111", "010110010010111", "111001111100111", "111001111001111", "101101111001001",
          "111100111001111", "111100111101111", "111001001001001", "111101111101111", "111101111001111")


def sheet(size, cell, count):
    """Cells in rows from the upper-left corner."""
    per_row = size[0] // cell[0]
    return [((i % per_row) * cell[0], (i // per_row) * cell[1], (i % per_row + 1) * cell[0],
             (i // per_row + 1) * cell[1]) for i in range(count)]


def nine(size):
    """The nine pieces of a frame whose insets are a third of the texture, row by row from the top."""
    xs = [0, round(size[0] / 3), round(2 * size[0] / 3), size[0]]
    ys = [0, round(size[1] / 3), round(2 * size[1] / 3), size[1]]
    return [(xs[c], ys[r], xs[c + 1], ys[r + 1]) for r in range(3) for c in range(3)]


# id: (width, height, cells). Later control issues add theirs here and in ids.UI_ART_FILES.
ART = {
    8957: (32, 32, [(0, 0, 32, 32)]),                   # cursor: arrow
    106033: (256, 128, [(0, 0, 256, 128)]),             # rating image
    122679: (16, 16, nine((16, 16))),                   # state highlight: hovered
    122681: (16, 16, nine((16, 16))),                   # state highlight: selected
    122683: (16, 16, nine((16, 16))),                   # state highlight: selected and hovered
    134682: (32, 32, [(0, 0, 32, 32)]),                 # cursor: hand
    134684: (32, 32, [(0, 0, 32, 32)]),                 # cursor: over a character of status 3
    134686: (32, 32, [(0, 0, 32, 32)]),                 # cursor: over any other agent
    134688: (32, 32, [(0, 0, 32, 32)]),                 # cursor: sizing, first
    134690: (32, 32, [(0, 0, 32, 32)]),                 # cursor: sizing, second
    134692: (32, 32, [(0, 0, 32, 32)]),                 # cursor: sizing, third
    134694: (32, 32, [(0, 0, 32, 32)]),                 # cursor: sizing, fourth
    9075: (32, 32, [(0, 0, 32, 32)]),                   # cursor: drop accepted
    89820: (32, 32, [(0, 0, 32, 32)]),                  # cursor: drop refused
    134696: (32, 32, nine((32, 32))),                   # panel border, flag 0x02
    134697: (32, 32, nine((32, 32))),                   # panel border, flag 0x04
    134698: (32, 32, nine((32, 32))),                   # panel border, plain
    134699: (128, 32, sheet((128, 32), (21, 21), 6)),   # check boxes
    134700: (32, 32, [(0, 0, 32, 32)]),                 # button glow
    134702: (32, 32, nine((32, 32))),                   # default button
    134703: (32, 32, nine((32, 32))),                   # disabled button
    134704: (32, 32, nine((32, 32))),                   # pressed button
    134705: (32, 32, nine((32, 32))),                   # button
    134707: (32, 32, nine((32, 32))),                   # compact button, disabled
    134708: (32, 32, nine((32, 32))),                   # compact button, pressed
    134709: (32, 32, nine((32, 32))),                   # compact button
    134710: (128, 128, nine((128, 128))),               # window border, untitled
    134711: (128, 128, nine((128, 128))),               # window body, resizable both ways
    134712: (128, 128, nine((128, 128))),               # window body, titled
    # views, scroll bars, lists, drop lists, tab pages and expand buttons
    134713: (128, 32, nine((128, 32))),                 # drop list field
    134714: (32, 32, nine((32, 32))),                   # drop list pop-up
    134715: (128, 32, nine((128, 32))),                 # drop list field, open
    134720: (32, 32, nine((32, 32))),                   # page body
    134721: (32, 32, nine((32, 32))),                   # current tab
    134722: (32, 32, nine((32, 32))),                   # tab
    134723: (64, 16, sheet((64, 16), (16, 16), 4)),     # vertical arrows: back, forward, each then held
    134724: (64, 16, sheet((64, 16), (16, 16), 4)),     # horizontal arrows: back, forward, each then held
    134725: (16, 16, [(0, 0, 16, 16)]),                 # vertical track
    134726: (16, 16, [(0, 0, 16, 16)]),                 # horizontal track
    134727: (16, 16, nine((16, 16))),                   # vertical thumb
    134728: (16, 16, nine((16, 16))),                   # horizontal thumb
    193142: (32, 32, sheet((32, 32), (16, 16), 4)),     # expand: collapsed, hovered; expanded, hovered
    300838: (128, 32, nine((128, 32))),                 # drop list field, disabled
    134731: (128, 32, nine((128, 32))),                 # window title bar
    134733: (64, 16, sheet((64, 16), (16, 16), 3)),     # close button: normal, hovered, pressed
    143762: (128, 32, sheet((128, 32), (21, 21), 6)),   # window buttons: exit, restore, minimise; each then pressed
    143778: (128, 128, nine((128, 128))),               # start menu list border
    143780: (128, 128, sheet((128, 128), (128, 27), 4)),  # start menu bar: normal, lit; checked, lit
    143781: (256, 256, sheet((256, 256), (24, 24), 72)),  # start menu icons: four per group
    144524: (32, 32, nine((32, 32))),                   # panel border, layer 9
    144535: (256, 64, sheet((256, 64), (64, 64), 3)),   # message box icons
    151338: (64, 32, sheet((64, 32), (32, 16), 3)),     # small art button: normal, lit, disabled
    156340: (32, 32, nine((32, 32))),                   # panel border, inset
    158484: (128, 128, nine((128, 128))),               # window body, resizable with a tint
    164426: (256, 64, [(0, 0, 256, 64)]),               # backdrop strip
    164437: (128, 128, nine((128, 128))),               # framed panel
    164469: (512, 32, nine((512, 32))),                 # text panel
    191395: (32, 32, nine((32, 32))),                   # panel border, flag 0x10
    192402: (16, 16, [(0, 0, 16, 16)]),                 # list bullet of mark-up texts
    192403: (16, 16, [(0, 0, 16, 16)]),                 # mark-up image, first
    192404: (16, 16, [(0, 0, 16, 16)]),                 # mark-up image, second
    192406: (128, 128, nine((128, 128))),               # message-of-the-day border
    195338: (32, 32, nine((32, 32))),                   # default button, pressed
    205455: (512, 128, [(0, 0, 384, 128), (384, 0, 512, 128)]),  # loading band: side, middle
    293020: (128, 128, nine((128, 128))),               # window body, resizable one way
    293021: (128, 128, nine((128, 128))),               # window body, resizable the other way
    # Edit boxes, input-method windows, tooltips and hints.
    8959: (128, 128, sheet((128, 128), (17, 17), 24)),  # input-mode icons
    134716: (32, 16, nine((32, 16))),                   # edit box
    134717: (32, 16, nine((32, 16))),                   # edit box, focused and editable
    143005: (32, 32, nine((32, 32))),                   # tooltip border
    151817: (32, 32, nine((32, 32))),                   # hint border
    151818: (32, 16, sheet((32, 16), (16, 16), 2)),     # hint close button: normal, lit
    151819: (32, 32, nine((32, 32))),                   # hint border, variant 0x02
    151820: (32, 16, sheet((32, 16), (16, 16), 2)),     # hint close button of the variants: normal, lit
    157942: (64, 64, sheet((64, 64), (32, 32), 4)),     # candidate page button's check: the cell at 32, 0
    284000: (32, 32, nine((32, 32))),                   # tooltip border, tinted
    344369: (32, 32, nine((32, 32))),                   # hint border, variant 0x04
    # The product slider: track (enabled, disabled) and thumb (shown, hidden).
    134729: (32, 16, nine((32, 16))),                   # slider track
    205451: (32, 16, nine((32, 16))),                   # slider track, disabled
    134730: (32, 32, [(0, 0, 32, 32)]),                 # slider thumb
    205452: (32, 32, [(0, 0, 32, 32)]),                 # slider thumb, hidden
    # The guild tabard view's second stage over the cape.
    107270: (64, 128, [(0, 0, 64, 128)]),               # tabard cape art
}

# The progress bars. The strips the screen check reads (A's kind 0, D's type 0 and team art) are
# split at their lead column into the part before and the part after, so that a capture tells the
# two ends apart; the other strips are one cell. Borders, pulses and highlights are clear, so the
# bars show through them.
PROGRESS_TEAM = 205435  # D's team art, tinted by the team records
ART.update({f: (256, 16, [(0, 0, 256, 16)]) for f in range(205420, 205423)})  # A: kinds 1-3
ART[205419] = (256, 16, [(0, 0, 180, 16), (180, 0, 256, 16)])                 # A: kind 0
ART.update({f: (32, 32, []) for f in range(205423, 205426)})                  # A: pulse 0, border, pulse 1
ART.update({198581: (16, 16, [(0, 0, 16, 16)]), 198582: (16, 16, [(0, 0, 16, 16)]),  # B: lower, upper bar
            198583: (16, 16, [])})                                           # B: border
ART.update({f: (16, 16, [(0, 0, 16, 16)]) for f in range(205427, 205437)})    # D: types 1-9
ART.update({f: (16, 16, [(0, 0, 5, 16), (5, 0, 16, 16)]) for f in (205426, PROGRESS_TEAM)})  # D: type 0, team
ART.update({f: (16, 16, []) for f in range(205437, 205442)})                  # D: borders, highlights
ART[31522] = (32, 16, sheet((32, 16), (10, 16), 2))                           # arrows: left, right
# The small controls: bullets (off, on), the auto-complete popup's frame, the dividers (plain,
# plain of style 0x1000, bordered) and the selection ring's band (outer half above, inner below).
ART.update({108147: (32, 16, sheet((32, 16), (13, 13), 2)), 142998: (32, 32, nine((32, 32))),
            143760: (32, 4, [(0, 0, 32, 1)]), 329728: (32, 4, [(0, 0, 32, 1)]),
            294789: (32, 16, [(0, 0, 5, 16), (5, 0, 27, 16), (27, 0, 32, 16)]),
            164397: (64, 16, [(0, 0, 64, 8), (0, 8, 64, 16)])})
# The play-mode page's card faces, one flat colour each, and the cards' frame, whose corners take
# the texture's corner cells.
ART.update({164471: (128, 128, [(0, 0, 128, 128)]), 164473: (128, 128, [(0, 0, 128, 128)]),
            164307: (64, 64, nine((64, 64)))})

# Icon pictures: the overlays (picture frame, empty slot, skill frame, two marks) and the
# placeholder of a skill picture.
ART.update({104946: (256, 128, sheet((256, 128), (56, 56), 5)), 122685: (64, 64, [(0, 0, 64, 64)])})

# The loading screen: its 27 pictures (each one flat cell, its index drawn in) and the strip over
# the top. Run-length coded, as a flat picture of this size shrinks from 2 MB to a few KB.
LOADING_PICTURES = (134761, 134767, 134771, 134773, 134769, 134763, 134775, 134765, 164522, 164516, 164520, 164518,
                    205497, 205495, 205491, 205493, 205499, 283969, 283975, 283971, 283973, 293929, 337363, 337357,
                    337361, 337359, 369352)
LOADING_STRIP = 205453
LOADING_ART = set(LOADING_PICTURES) | {LOADING_STRIP}
ART.update({f: (1024, 512, [(0, 0, 1024, 512)]) for f in LOADING_PICTURES})
ART[LOADING_STRIP] = (64, 32, [(0, 0, 64, 32)])

# The login frame: the logos of the languages (other, Traditional Chinese, Simplified Chinese), the
# rating images (three cells of 85 x 128) and the rating reason, whose left 167 texels show.
# Run-length coded like the loading art; their colours come after all others, so that adding them
# changed none.
LOGIN_LOGOS = (164475, 164477, 164479)
LOGIN_RATING, LOGIN_RATING_REASON = 164481, 164483
LOGIN_ART = set(LOGIN_LOGOS) | {LOGIN_RATING, LOGIN_RATING_REASON}
ART.update({LOGIN_LOGOS[0]: (512, 128, [(0, 0, 512, 128)]), LOGIN_LOGOS[1]: (512, 256, [(0, 0, 512, 256)]),
            LOGIN_LOGOS[2]: (512, 256, [(0, 0, 512, 256)]),
            LOGIN_RATING: (256, 128, sheet((256, 128), (85, 128), 3)),
            LOGIN_RATING_REASON: (256, 128, [(0, 0, 167, 128), (167, 0, 256, 128)])})
# The matrix card's cell border: clear, so that the cells' state colours show through it.
ART[282827] = (32, 32, [])

# The character list selector: the empty card, the region pictures and the band along its upper
# edge, each one flat colour without its index, so that a portrait's figure is told from its
# backdrop by colour alone. Run-length coded; their colours come after all others.
SELECTOR_PICTURES = ((164398,) + tuple(range(164400, 164423, 2)) + tuple(range(256670, 256679, 2))
                     + tuple(range(283980, 283987, 2)) + (293931,))
SELECTOR_BAND = 200570
SELECTOR_ART = set(SELECTOR_PICTURES) | {SELECTOR_BAND}
SELECTOR_MAX_RED = 0x90
ART.update({f: (128, 128, [(0, 0, 128, 128)]) for f in SELECTOR_PICTURES})
ART[SELECTOR_BAND] = (512, 512, [(0, 0, 512, 512)])
# The character selection's info backdrop: one flat cell, its colour after the selector's.
INFO_BACKDROP = 296984
INFO_ART = {INFO_BACKDROP}
ART[INFO_BACKDROP] = (128, 128, [(0, 0, 128, 128)])

# Character creation: the step buttons (cells 0-3 of 32 x 32: 1 the done mark, 2 the disc), the
# current step's highlight (left cap, stretched middle, right cap), the campaign and profession
# pictures and the sex cards' pictures for devices without render targets. The pictures are one
# flat colour without an index, so that a capture tells them from a live rendering and from each
# other by colour. Run-length coded; their colours come after the selector's.
CREATION_CAMPAIGNS = (164429, 164431, 205456)
CREATION_PROFESSIONS = tuple(range(164441, 164456, 2)) + (205462, 205464)
CREATION_SEXES = (164433, 164435)
CREATION_PICTURES = CREATION_CAMPAIGNS + CREATION_PROFESSIONS + CREATION_SEXES
CREATION_ART = set(CREATION_PICTURES) | {144533, 164424}
ART.update({144533: (64, 64, sheet((64, 64), (32, 32), 4)),
            164424: (64, 64, [(0, 0, 16, 64), (16, 0, 48, 64), (48, 0, 64, 64)])})
ART.update({f: (128, 128, [(0, 0, 128, 128)]) for f in CREATION_CAMPAIGNS})
ART.update({f: (256, 256, [(0, 0, 256, 256)]) for f in CREATION_PROFESSIONS})
ART.update({f: (128, 256, [(0, 0, 128, 256)]) for f in CREATION_SEXES})

# The creation steps' hosted controls. The item image: backdrop and frame (cells of 52 x 64), the
# hotkey digits (cells of 24 x 24: 0-8 the digits 1-9, 9 the digit 0, 10-21 the function keys),
# the quantity digits (cells of 20 x 20, the same file as overlay A), the fixed icon, overlay B and
# the loading image (one cell of 56 x 56). The colour picker's swatches (0 the frame, 2 the lit
# frame, 3 the shape that is tinted), flat, without an index, so that a tinted shape shows one
# colour. Their colours come after all others, so that adding them changed none.
PARTS_ART = {108152, 108154, 107278, 143031, 197730, 337391, 257172, 175123}
ART.update({108152: (128, 128, sheet((128, 128), (52, 64), 4)), 108154: (128, 128, sheet((128, 128), (52, 64), 4)),
            107278: (128, 64, sheet((128, 64), (20, 20), 10)), 143031: (128, 128, sheet((128, 128), (24, 24), 22)),
            197730: (64, 64, [(0, 0, 64, 64)]), 337391: (64, 64, [(0, 0, 64, 64)]),
            257172: (64, 64, [(0, 0, 56, 56)]),
            # The frames (cells 0 and 2) only along their upper edge, clear below, so that the swatch's
            # colour shows through them.
            175123: (128, 32, [(0, 0, 32, 4), (32, 0, 64, 32), (64, 0, 96, 4), (96, 0, 128, 32)])})
FLAT_ART = SELECTOR_ART | set(CREATION_PICTURES) | {175123}
# A section's title bar. Its colours come after all others.
TITLE_BAR = 134732
TITLE_ART = {TITLE_BAR}
ART[TITLE_BAR] = (128, 32, nine((128, 32)))
# The account wizards: the two page bands (one flat cell each, their colours shifted by the pages),
# the validation marks (cell 1 valid, 3 invalid) and the start page's banner. Their colours come
# after all others.
ACCOUNT_BANDS, ACCOUNT_MARKS, ACCOUNT_BANNER = (164457, 164459), 164462, 164463
ACCOUNT_ART = set(ACCOUNT_BANDS) | {ACCOUNT_MARKS, ACCOUNT_BANNER}
ART.update({f: (128, 128, [(0, 0, 128, 128)]) for f in ACCOUNT_BANDS})
ART.update({ACCOUNT_MARKS: (64, 64, sheet((64, 64), (32, 32), 4)), ACCOUNT_BANNER: (512, 64, [(0, 0, 512, 64)])})
FLAT_ART |= set(ACCOUNT_BANDS) | {ACCOUNT_BANNER}
# The creation doll's download indicator: eight 32 x 32 icon cells, by equipment slot. Their colours
# come after all others.
DOLL_ICONS = 122641
DOLL_ART = {DOLL_ICONS}
ART[DOLL_ICONS] = (128, 64, sheet((128, 64), (32, 32), 8))
# Character creation's appearance pickers: the picker's border (nine pieces), the labels' band, the
# figures' frame (four edges around a clear middle, flat, so that a figure shows inside it) and the
# body scale slider's marker (nine pieces). Their colours come after all others.
APPEARANCE_BORDER, APPEARANCE_BAND, APPEARANCE_FRAME, APPEARANCE_MARKER = 164465, 164467, 164491, 164493
APPEARANCE_ART = {APPEARANCE_BORDER, APPEARANCE_BAND, APPEARANCE_FRAME, APPEARANCE_MARKER}
ART.update({APPEARANCE_BORDER: (128, 128, nine((128, 128))), APPEARANCE_BAND: (256, 64, [(0, 0, 256, 64)]),
            APPEARANCE_FRAME: (64, 64, [(0, 0, 64, 4), (0, 60, 64, 64), (0, 4, 4, 60), (60, 4, 64, 60)]),
            APPEARANCE_MARKER: (32, 32, nine((32, 32)))})
FLAT_ART |= {APPEARANCE_FRAME}
# The creation wizard's camera help picture: one flat cell. Its colour comes after all others.
CAMERA_HELP = 175120
CAMERA_HELP_ART = {CAMERA_HELP}
ART[CAMERA_HELP] = (256, 128, [(0, 0, 256, 128)])
FLAT_ART |= CAMERA_HELP_ART
# The overhead labels: the name plates' marker icon and the party markers' one 16 x 16 cell (the
# plates' two-line border is the tooltip border). Their colours come after all others.
LABEL_MARKER, LABEL_PARTY = 379423, 9125
LABEL_ART = {LABEL_MARKER, LABEL_PARTY}
ART.update({LABEL_MARKER: (32, 32, [(0, 0, 32, 32)]), LABEL_PARTY: (16, 16, [(0, 0, 16, 16)])})
# The body scale panel's strip down its right edge: one flat cell. Its colour comes after all others.
BODY_STRIP = 164461
BODY_STRIP_ART = {BODY_STRIP}
ART[BODY_STRIP] = (64, 64, [(0, 0, 64, 64)])
FLAT_ART |= BODY_STRIP_ART
# The hero and pet commanders' buttons: the behaviour modes (each unselected, then selected), the
# target button's four states, the pets' modes and the hover image. Their colours come after all
# others.
COMMANDER_ART = {265563, 265564, 152636, 283999}
ART.update({265563: (128, 64, sheet((128, 64), (32, 32), 6)), 265564: (128, 32, sheet((128, 32), (32, 32), 4)),
            152636: (32, 32, [(0, 0, 32, 32)]), 283999: (128, 64, sheet((128, 64), (32, 32), 6))})
# The compass: the map's fallback pattern (one flat cell), the flag buttons (27 cells of 64 x 64),
# the flag icons (8 of 32 x 32) and the cursors of a flag drag. Their colours come after all others.
COMPASS_FALLBACK, COMPASS_BUTTONS, COMPASS_ICONS = 9153, 256681, 256682
# The refused drop's cursor is the start menu's.
COMPASS_CURSORS = (265536, 265538, 265540, 265542)
COMPASS_ART = {COMPASS_FALLBACK, COMPASS_BUTTONS, COMPASS_ICONS} | set(COMPASS_CURSORS)
ART.update({COMPASS_FALLBACK: (32, 32, [(0, 0, 32, 32)]), COMPASS_BUTTONS: (256, 512, sheet((256, 512), (64, 64), 27)),
            COMPASS_ICONS: (128, 64, sheet((128, 64), (32, 32), 8))})
ART.update({f: (32, 32, [(0, 0, 32, 32)]) for f in COMPASS_CURSORS})
FLAT_ART |= {COMPASS_FALLBACK}
# The compass's parts: the agent dots (plain and alternate, each 32 x 31), the ring (the same two
# halves), the quest marker (icon, arrow), its burst, the dial's three faces (clear, so that the map
# and dots show through), the player arrow (playing, observing) and two map-marker icons the world
# scene places. Flat, so that a capture finds their colours.
COMPASS_DOTS, COMPASS_RING, COMPASS_QUEST, COMPASS_BURST = 50465, 50466, 111829, 111831
COMPASS_DIAL = (143015, 143016, 143017)
COMPASS_ARROW, COMPASS_ARROW_OBSERVING = 23867, 158487
COMPASS_MARKER_ICONS = (388801, 388802)
COMPASS_PARTS_ART = ({COMPASS_DOTS, COMPASS_RING, COMPASS_QUEST, COMPASS_BURST, COMPASS_ARROW, COMPASS_ARROW_OBSERVING}
                     | set(COMPASS_DIAL) | set(COMPASS_MARKER_ICONS))
ART.update({COMPASS_DOTS: (64, 64, [(0, 0, 32, 31), (32, 0, 64, 31)]),
            COMPASS_RING: (64, 64, [(0, 0, 32, 32), (32, 0, 64, 32)]),
            COMPASS_QUEST: (64, 32, [(0, 0, 32, 32), (32, 0, 64, 32)]),
            COMPASS_BURST: (32, 32, [(0, 0, 32, 32)]),
            COMPASS_ARROW: (32, 32, [(0, 0, 32, 32)]), COMPASS_ARROW_OBSERVING: (32, 32, [(0, 0, 32, 32)])})
ART.update({f: (128, 128, []) for f in COMPASS_DIAL})
ART.update({f: (32, 32, [(0, 0, 32, 32)]) for f in COMPASS_MARKER_ICONS})
COMPASS_ART |= COMPASS_PARTS_ART
FLAT_ART |= COMPASS_PARTS_ART
# The chat's tab border and its state button (closed, open).
ART.update({134756: (32, 32, nine((32, 32))), 143014: (64, 64, sheet((64, 64), (40, 32), 2))})
# The speech bubble: its body, one flat cell. Its colour comes after all others.
BUBBLE = 144538
BUBBLE_ART = {BUBBLE}
ART[BUBBLE] = (64, 64, [(0, 0, 64, 64)])
FLAT_ART |= BUBBLE_ART

# The target frame's clear button: normal, hovered, pressed. Its colours come after all others.
TARGET_CLEAR = 293019
HUD_PARTS_ART = {TARGET_CLEAR}
ART[TARGET_CLEAR] = (64, 16, sheet((64, 16), (16, 16), 3))


def colours():
    """{(id, cell): (r, g, b)}: flat, saturated and far apart from each other, from a grid of
    levels MIN_DISTANCE apart in a seeded order, then from its midpoints. The loading art takes its
    colours after the controls' art, whose colours the screen checks already know."""
    levels = range(0x30, 0x100, MIN_DISTANCE)
    grid = [c for c in itertools.product(levels, repeat=3) if max(c) - min(c) >= MIN_SATURATION]
    rng.Rng("uiart").shuffle(grid)
    # Once the grid is used up, colours from the grid's midpoints (half the distance from every
    # grid colour), so that the colours taken so far stay as they were.
    middles = range(0x30 + MIN_DISTANCE // 2, 0x100, MIN_DISTANCE)
    extra = [c for c in itertools.product(middles, repeat=3) if max(c) - min(c) >= MIN_SATURATION]
    rng.Rng("uiart-middles").shuffle(extra)
    grid += extra
    order = sorted(ART, key=lambda file_id: (file_id in HUD_PARTS_ART, file_id in BUBBLE_ART, file_id in COMPASS_ART, file_id in COMMANDER_ART, file_id in BODY_STRIP_ART, file_id in LABEL_ART, file_id in CAMERA_HELP_ART, file_id in APPEARANCE_ART, file_id in DOLL_ART, file_id in TITLE_ART,
                                             file_id in PARTS_ART, file_id in CREATION_ART, file_id in INFO_ART,
                                             file_id in SELECTOR_ART,
                                             file_id in LOGIN_ART,
                                             file_id in LOADING_ART, file_id))
    cells = [(file_id, cell) for file_id in order for cell in range(len(ART[file_id][2]))]
    if len(cells) > len(grid):
        raise ValueError("no colour left for another art cell")
    # The selector's pictures lie behind the portraits' red pieces: they take the colours left with
    # the least red first, so that a figure shows over each. The selection's info backdrop and the
    # creation art take what is left, in that order.
    others = [c for c in cells if c[0] not in SELECTOR_ART | INFO_ART | CREATION_ART | PARTS_ART | TITLE_ART
                                                 | ACCOUNT_ART | DOLL_ART | APPEARANCE_ART | CAMERA_HELP_ART
                                                 | LABEL_ART | BODY_STRIP_ART | COMMANDER_ART | COMPASS_ART
                                                 | BUBBLE_ART | HUD_PARTS_ART]
    chosen = dict(zip(others, grid))
    left = sorted(grid[len(others):], key=lambda c: c[0] > SELECTOR_MAX_RED)
    last = ([c for c in cells if c[0] in SELECTOR_ART] + [c for c in cells if c[0] in INFO_ART]
            + [c for c in cells if c[0] in CREATION_ART] + [c for c in cells if c[0] in PARTS_ART]
            + [c for c in cells if c[0] in TITLE_ART] + [c for c in cells if c[0] in ACCOUNT_ART]
            + [c for c in cells if c[0] in DOLL_ART] + [c for c in cells if c[0] in APPEARANCE_ART]
            + [c for c in cells if c[0] in CAMERA_HELP_ART] + [c for c in cells if c[0] in LABEL_ART]
            + [c for c in cells if c[0] in BODY_STRIP_ART] + [c for c in cells if c[0] in COMMANDER_ART]
            + [c for c in cells if c[0] in COMPASS_ART] + [c for c in cells if c[0] in BUBBLE_ART]
            + [c for c in cells if c[0] in HUD_PARTS_ART])
    chosen.update(zip(last, left))
    return chosen


def digit_pixels(index, cell):
    """The pixels of the index's digits drawn in the middle of a cell, scaled to its size."""
    x0, y0, x1, y1 = cell
    text = str(index)
    side = min(x1 - x0, y1 - y0)
    # Big enough to read on a capture of a whole-screen picture.
    scale = side // 64 if side >= 256 else 2 if side >= 20 else 1
    width, height = (4 * len(text) - 1) * scale, 5 * scale
    left, top = x0 + (x1 - x0 - width) // 2, y0 + (y1 - y0 - height) // 2
    pixels = set()
    for n, ch in enumerate(text):
        rows = DIGITS[int(ch)]
        for row in range(5):
            for column in range(3):
                if rows[row * 3 + column] == "1":
                    for dy in range(scale):
                        for dx in range(scale):
                            pixels.add((left + (4 * n + column) * scale + dx, top + row * scale + dy))
    return pixels


def arrow_image():
    """The built-in pointer's texels, rows top down."""
    return [[ARROW_TEXELS[code] for code in row] for row in cursor_arrow.arrow()]


def image(file_id, palette):
    """Rows top down of (r, g, b, a)."""
    if file_id == ARROW_FILE:
        return arrow_image()
    width, height, cells = ART[file_id]
    rows = [[(0, 0, 0, 0)] * width for _ in range(height)]
    for index, cell in enumerate(cells):
        x0, y0, x1, y1 = cell
        colour = palette[(file_id, index)] + (255,)
        for y in range(y0, y1):
            rows[y][x0:x1] = [colour] * (x1 - x0)
        if file_id in FLAT_ART:
            continue
        # A loading picture shows its own index among the 27, not its one cell's.
        number = LOADING_PICTURES.index(file_id) if file_id in LOADING_PICTURES else index
        for x, y in digit_pixels(number, cell):
            rows[y][x] = INDEX_RGB + (255,)
    return rows


def tga(rows, coded=False):
    """32-bit TGA, rows stored top down (descriptor: 8 alpha bits, upper-left origin); `coded`
    run-length codes each row (type 10): runs of up to 128 equal texels, the texels between them
    raw."""
    height, width = len(rows), len(rows[0])
    head = struct.pack("<BBBHHBHHHHBB", 0, 0, 10 if coded else 2, 0, 0, 0, 0, 0, width, height, 32, 0x28)
    if not coded:
        return head + b"".join(struct.pack("4B", b, g, r, a) for row in rows for (r, g, b, a) in row)
    out = [head]
    for row in rows:
        raw = []
        for texel, group in itertools.groupby(row):
            count = len(list(group))
            if count == 1:
                raw.append(texel)
                continue
            raw_packets(out, raw)
            raw = []
            while count:
                n = min(count, 128)
                out.append(bytes((0x80 | (n - 1),)) + texel_bytes(texel))
                count -= n
        raw_packets(out, raw)
    return b"".join(out)


def texel_bytes(texel):
    r, g, b, a = texel
    return bytes((b, g, r, a))


def raw_packets(out, texels):
    for at in range(0, len(texels), 128):
        part = texels[at:at + 128]
        out.append(bytes((len(part) - 1,)) + b"".join(texel_bytes(t) for t in part))


def write(out):
    os.makedirs(out, exist_ok=True)
    palette = colours()
    for file_id in sorted(ART):
        write_if_changed(os.path.join(out, f"{file_id}.tga"),
                         tga(image(file_id, palette),
                             file_id in LOADING_ART | LOGIN_ART | SELECTOR_ART | INFO_ART | CREATION_ART))


def build(ctx, out):
    """generate.py's entry: the test pattern, and the play profile's drawn art under play/."""
    write(os.path.join(out, "uiart"))
    import uiart_play
    uiart_play.write(os.path.join(out, "play", "uiart"))


# ---- the check --------------------------------------------------------------------------------

def check_files(folder):
    from check_util import check
    from PIL import Image
    check(set(ART) == ids.UI_ART_FILES, f"the art ids {sorted(ART)} are not the reserved {sorted(ids.UI_ART_FILES)}")
    check(ids.UI_ART_FILES <= ids.RESERVED_FILES, "the art ids are not reserved")
    palette = colours()
    for file_id, (width, height, cells) in sorted(ART.items()):
        check(width & (width - 1) == 0 and height & (height - 1) == 0, f"{file_id}: {width} x {height} not powers of two")
        path = os.path.join(folder, f"{file_id}.tga")
        info = subprocess.run(["identify", "-format", "%w %h %z %[channels]", path], capture_output=True, text=True)
        check(info.returncode == 0 and info.stdout.split()[:3] == [str(width), str(height), "8"]
              and info.stdout.split()[3].startswith("srgba"),
              f"{file_id}: identify says {info.stdout!r} {info.stderr[-200:]!r}, not {width} x {height} of 8-bit RGBA")
        with Image.open(path) as picture:
            check(picture.mode == "RGBA" and picture.size == (width, height), f"{file_id}: Pillow reads {picture.mode} "
                  f"{picture.size}")
            pixels = picture.load()
            if file_id == ARROW_FILE:
                check([[pixels[x, y] for x in range(width)] for y in range(height)] == arrow_image(),
                      f"{file_id}: not the built-in arrow's texels")
                continue
            number = LOADING_PICTURES.index(file_id) if file_id in LOADING_PICTURES else None
            for index, cell in enumerate(cells):
                digits = set() if file_id in FLAT_ART else digit_pixels(index if number is None else number, cell)
                drawn = {pixels[x, y] for x, y in digits}
                want = palette[(file_id, index)] + (255,)
                check(not digits or drawn == {INDEX_RGB + (255,)},
                      f"{file_id} cell {index}: the index is not drawn in black")
                # The rest of the cell: the digits painted over in the cell's colour, one colour left.
                area = picture.crop(cell)
                for x, y in digits:
                    if cell[0] <= x < cell[2] and cell[1] <= y < cell[3]:
                        area.putpixel((x - cell[0], y - cell[1]), want)
                found = area.getcolors(4) or [(0, "many")]
                check([c for _, c in found] == [want], f"{file_id} cell {index}: colours {found[:3]}, not {want}")
    values = list(palette.values())
    check(len(set(values)) == len(values), "two cells share a colour")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out")
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    if args.out:
        write(args.out)
    if not args.check:
        return 0
    sys.path.insert(0, os.path.dirname(HERE))
    from check_util import summary
    with tempfile.TemporaryDirectory() as folder:
        write(folder)
        check_files(folder)
    return summary("uiart")


if __name__ == "__main__":
    sys.exit(main())
