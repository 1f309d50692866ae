"""One registry of the text ids and archive file ids that the content uses.

Fixed ids (those the program names) are reserved first; every product then takes its ids
from its own range, skipping reserved ones, so products never collide and never move each
other's ids when they grow.
"""
import named_ids

TEXT_NONE = named_ids.NONE
TEXT_LOW_RESERVED = 100   # ids 0..99 are the program's own small texts

# Ranges of generated text ids per kind: [first, end).
TEXT_RANGES = {
    "skill": (3000, 14000),
    "map": (14000, 16000),
    "item": (16000, 18500),
    "char": (18500, 19500),
    "pvp": (19500, 21000),
    "store": (21000, 21500),
    "credits": (21500, 22500),
    "misc": (22500, 23500),
}

# Archive file ids: fixed ones, and ranges per kind.
FILE_MANIFEST = 379779
FILE_MODEL_EFFECTS = 206255     # inside the world-tile range: the ranges skip it
FILE_FORMS = 96337              # the form file UI start loads
FILE_COMPOSITE_DATA = 13290     # the composite data file start-up loads (composites.py)
# The UI controls' art files (uiart.py): inside the model range, and beyond every range.
UI_ART_FILES = {8957, 106033, 122679, 122681, 122683, 134682, 134684, 134686, 134688, 134690, 134692, 134694, 134696, 134697,
                134698, 134699, 134700, 134702, 134703, 134704, 134705, 134707, 134708, 134709, 134710, 134711,
                134712, 134731, 134733, 143762, 144524, 144535, 151338, 156340, 158484, 164426, 164437, 164469,
                191395, 192402, 192403, 192404, 195338, 205455, 293020, 293021}
# Views, scroll bars, lists, drop lists, tab pages and expand buttons.
UI_ART_FILES |= {134713, 134714, 134715, 134720, 134721, 134722, 134723, 134724, 134725, 134726, 134727, 134728,
                 193142, 300838}
# The progress bars' art (the bars' strips, borders, pulses, highlights and arrows).
UI_ART_FILES |= {31522, 198581, 198582, 198583} | set(range(205419, 205442))
# Edit boxes, input-method windows, tooltips and hints.
UI_ART_FILES |= {8959, 134716, 134717, 143005, 151817, 151818, 151819, 151820, 157942, 284000, 344369}
# The small controls: bullets, auto-complete popup, dividers, selection ring.
UI_ART_FILES |= {108147, 142998, 143760, 164397, 294789, 329728}
# The message of the day's border.
UI_ART_FILES |= {192406}
# The icon pictures' overlays and placeholder.
UI_ART_FILES |= {104946, 122685}
# The product slider's track and thumb.
UI_ART_FILES |= {134729, 134730, 205451, 205452}
# The guild tabard view's cape art.
UI_ART_FILES |= {107270}
# The loading screen's pictures and its strip.
UI_ART_FILES |= {134761, 134763, 134765, 134767, 134769, 134771, 134773, 134775, 164516, 164518, 164520, 164522,
                 205491, 205493, 205495, 205497, 205499, 283969, 283971, 283973, 283975, 293929, 337357, 337359,
                 337361, 337363, 369352, 205453}
# The play-mode page's card faces: the role-playing and the player-versus-player character; the
# card chooser's frame.
UI_ART_FILES |= {164471, 164473, 164307}
# The login frame's logos, rating images and rating reason.
UI_ART_FILES |= {164475, 164477, 164479, 164481, 164483}
# The matrix card's cell border.
UI_ART_FILES |= {282827}
# The character list selector's empty card, region pictures and band.
UI_ART_FILES |= ({164398, 200570, 293931} | set(range(164400, 164423, 2)) | set(range(256670, 256679, 2))
                 | set(range(283980, 283987, 2)))
# Character creation's step buttons and highlight, campaign, profession and sex pictures.
UI_ART_FILES |= ({144533, 164424, 164429, 164431, 205456, 164433, 164435, 205462, 205464}
                 | set(range(164441, 164456, 2)))
# The character selection's info backdrop.
UI_ART_FILES |= {296984}
# The creation steps' hosted controls: the item image's parts and the colour picker's swatches.
UI_ART_FILES |= {108152, 108154, 107278, 143031, 197730, 337391, 257172, 175123}
# A section's title bar.
UI_ART_FILES |= {134732}
# The account wizards' page bands, validation marks and banner.
UI_ART_FILES |= {164457, 164459, 164462, 164463}
# The body scale panel's strip.
UI_ART_FILES |= {164461}
# The creation doll's download icons.
UI_ART_FILES |= {122641}
# The creation wizard's camera help picture.
UI_ART_FILES |= {175120}
# Character creation's appearance pickers: border, label band, figure frame and slider marker.
UI_ART_FILES |= {164465, 164467, 164491, 164493}
# The overhead labels' marker icon and party marker.
UI_ART_FILES |= {379423, 9125}
# The start menu's list border, bar and icons, and the drop cursors.
UI_ART_FILES |= {143778, 143780, 143781, 9075, 89820}
# The hero and pet commanders' buttons.
UI_ART_FILES |= {265563, 265564, 152636, 283999}
# The compass's fallback pattern, flag buttons and icons, and the cursors of a flag drag (the
# refused drop's is the start menu's).
UI_ART_FILES |= {9153, 256681, 256682, 265536, 265538, 265540, 265542}
# The compass's dots, ring, quest marker and burst, dial, player arrows and two map-marker icons.
UI_ART_FILES |= {50465, 50466, 111829, 111831, 143015, 143016, 143017, 23867, 158487, 388801, 388802}
# The chat's tab border and state button.
UI_ART_FILES |= {134756, 143014}
# The speech bubble.
UI_ART_FILES |= {144538}

# The target frame's clear button.
UI_ART_FILES |= {293019}

# What the root frame reads as it is created: the message boxes' icons, the window buttons and the
# cursors.
ROOT_ART_FILES = (144535, 143762, 8957, 134682, 134688, 134690, 134692, 134694)
# The pre-game scene's models (model_catalogue.py) by use: the floor's lies inside the world-tile
# range, four in the content range, the stand's beyond every range.
PREGAME_SCENE_FILES = {"setting": 301007, "marker": 301072, "variant_a": 300852, "variant_b": 300851,
                       "floor": 229360, "stand": 164377, "sky": 301069, "scenery_1": 301016, "scenery_2": 301026}
# The played map's minimap and mission picture (minimap.py), outside every range.
MINIMAP_FILE = 199000
RESERVED_FILES = ({FILE_MANIFEST, FILE_MODEL_EFFECTS, FILE_FORMS, FILE_COMPOSITE_DATA, MINIMAP_FILE} | UI_ART_FILES
                  | set(PREGAME_SCENE_FILES.values()))
FILE_RANGES = {
    "strings": (100000, 102000),    # language * 100 + file
    "skill_icon": (110000, 114000),
    "map": (114000, 116000),
    "model": (120000, 140000),
    "texture": (140000, 160000),
    "font": (161000, 162000),
    "eula": (160200, 160400),
    "sound": (160400, 160600),
    "terrain_texture": (160600, 160700),
    "world_tile": (200000, 260000),
    "content": (300000, 379000),     # files only the manifests name
}


class Registry:
    def __init__(self):
        self.reserved = set(range(TEXT_LOW_RESERVED)) | set(named_ids.all_ids())
        self.next_text = {kind: first for kind, (first, _) in TEXT_RANGES.items()}
        self.next_file = {kind: first for kind, (first, _) in FILE_RANGES.items()}
        self.text_owner = {}   # generated id -> kind

    def text(self, kind):
        first, end = TEXT_RANGES[kind]
        n = self.next_text[kind]
        while n in self.reserved:
            n += 1
        if n >= end:
            raise ValueError(f"text id range of {kind} exhausted")
        self.next_text[kind] = n + 1
        self.text_owner[n] = kind
        return n

    def texts(self, kind, count):
        return [self.text(kind) for _ in range(count)]

    def file(self, kind):
        first, end = FILE_RANGES[kind]
        n = self.next_file[kind]
        while n in RESERVED_FILES:
            n += 1
        if n >= end:
            raise ValueError(f"file id range of {kind} exhausted")
        self.next_file[kind] = n + 1
        return n

    def files(self, kind, count):
        return [self.file(kind) for _ in range(count)]

    def table_text_ids(self):
        """Every id that a table carries: generated ones and the reserved named ones."""
        return sorted(set(self.text_owner) | set(named_ids.all_ids()))


def string_file_id(language, index):
    first, _ = FILE_RANGES["strings"]
    return first + language * 100 + index


def file_name_units(file_id):
    """The archive's encoded name of a file id, as UTF-16 units without the terminator."""
    return [(file_id - 1) % 65280 + 256, (file_id - 1) // 65280 + 256]
