"""The play profile's English texts, by text id: what the built screens show, each with the tokens of
its parameters (named_ids.PARAMETER_SLOTS, and LOADING_SLOTS below) where the sentence shows them. Ids
left out keep their number form. Names of professions, campaigns and places are invented for this game.

In the languages other than English the same text shows, marked with the language's number.
"""

import english_errors
import english_keys

# Buttons and answers many dialogs share.
COMMON = {
    23: "OK",
    24: "Cancel",
    25: "Yes",
    26: "No",
    30: "Revert",
    33: "Submit",
    22: "Restore defaults",
    27: "Back",
    28: "Next",
    31: "Send",
    342: "Waiting for the server...",
    1416: "%str1% Closing in %num1% seconds.",
    1130: "%str1%:%str2%",
}

LOGIN = {
    171: "E-mail",
    172: "Password",
    173: "Log in",
    174: "Create account",
    177: "Forgot password",
    82770: "Network diagnostics",
    47364: "Territory",
    47369: "Northreach",
    47368: "Amberdale",
    47759: "Southmarch",
    89049: "Account security",
    89050: "Only on a computer of your own.",
    89051: "Remember my e-mail",
    1345: "Options",
    73187: "Rated for players aged 12 and over",
    33250: "Announcements",
    # Licence.
    82: "Licence agreement",
    83: "Accept",
    84: "Decline",
    # Second login prompt after a lost connection.
    343: "Log in again",
    344: "Log in",
    345: "Log out",
    # Matrix card.
    58760: "Matrix card",
    58761: "Type the numbers of your card's fields shown below.",
    61655: "Clear",
    # E-mail validation and change of address.
    333: "E-mail not validated",
    334: "Your address %str1% has not been validated yet.",
    310: "Change the e-mail address of %str1%",
    311: "Change e-mail",
    312: "New e-mail",
    313: "New e-mail again",
    315: "Your e-mail changed from %str1% to %str2%.",
    316: "The two addresses differ.",
    317: "That is your current address.",
    338: "A validation message was sent to %str1%.",
    1276: "%str1% is not a valid e-mail address.",
    # Second authentication.
    88922: "A code was sent to your phone.",
    99707: "Type the code to finish logging in.",
    99708: "The code for %str1% was not accepted.",
    100276: "Code",
    100277: "Remember this computer",
    100278: "Help for %str1%",
    # The concise skill text offer.
    81865: "Concise",
    81866: "Full",
    81867: "Which form of skill descriptions do you prefer?",
    81868: "%str1%: %str2%",
    81869: "%str1%: %str2%",
}

CHARACTERS = {
    452: "Characters",
    451: "Play",
    447: "Create",
    448: "Delete",
    449: "Edit account",
    450: "Log out",
    87533: "Rename",
    36213: "Sort by",
    33901: "Last played",
    33903: "Name",
    34767: "Level",
    71968: "Playing",
    71969: "Away",
    71970: "Offline",
    71971: "Online",
    455: "In %str1%",
    456: "No guild",
    457: "Guild",
    458: "Level %num1%",
    460: "Unreadable character",
    511: "Last seen",
    767: "%str1% / %str2%",
    469: "Type %str1% to delete this character.",
    444: "Cancel",
    445: "Rename",
    446: "Current name: %str1%",
    87530: "%num1% renames left for %str1%",
    87531: "Type the current name",
    87532: "New name",
    87734: "Checking the name...",
    87735: "The names do not match.",
    87736: "The names match.",
    87755: "Rename this character?",
    41843: "%num2% of %num1% slots used",
}

CREATION = {
    379: "Choose how to play",
    380: "Adventure: play through the story with friends and helpers.",
    382: "Arena: fight other players at the highest level from the start.",
    362: "Choose a campaign",
    364: "Choose a profession",
    366: "Choose a sex",
    360: "Choose an appearance",
    361: "Choose a build",
    365: "Choose a name",
    348: "Campaign",
    349: "Profession",
    351: "Sex",
    346: "Appearance",
    347: "Body",
    350: "Name",
    359: "Character name",
    418: "Height",
    419: "Hair style",
    416: "Hair colour",
    415: "Face",
    417: "Skin colour",
    420: "Male",
    421: "Female",
    438: "Drag to turn the character; the wheel zooms.",
    684: "Loading...",
    385: "Head",
    386: "Torso",
    387: "Legs",
    388: "Hands",
    389: "Feet",
    409: "Show headgear",
    425: "Wardens hold the line with shield and blade.",
    426: "Thornwrights raise snares and vines.",
    427: "Lanternists heal and shelter their allies.",
    428: "Emberseers call fire and ash.",
    429: "Tidecallers bend water and frost.",
    430: "Gloomweavers drain and curse.",
    431: "Windrunners strike from afar.",
    432: "Stonesingers shake the ground.",
    31546: "Veilblades strike from the shadows.",
    31547: "Chimeists call spirits of the wild.",
}

# The name editor: its label, rule sets and their explanations, the summary, and each rule's line
# (the broken rule's text, then the met one's).
NAMES = {
    1165: "Name rules",
    1166: "Standard", 1167: "Accented letters", 1168: "Wide letters", 1169: "Narrow letters", 1170: "Tags",
    1171: "%num1% rules still to meet",
    1172: "The name meets every rule.",
    1173: "The name is too long.",
    1175: "Letters and single spaces.", 1176: "Letters with their accents.", 1177: "Letters of the wide script.",
    1178: "Letters of the narrow script.",
    1179: "At most %num1% letters", 1180: "At most %num1% letters",
    1181: "At least %num1% letters", 1182: "At least %num1% letters",
    18430: "Only plain letters", 18431: "Only plain letters",
    1185: "Only letters of this script", 1186: "Only letters of this script",
    1187: "Only letters of the wide script", 1188: "Only letters of the wide script",
    1189: "Only letters of the narrow script", 1190: "Only letters of the narrow script",
    1191: "A space between two words", 1192: "A space between two words",
    1193: "No signs or digits", 1194: "No signs or digits",
    1195: "No signs or digits", 1196: "No signs or digits",
    1197: "No signs or digits", 1198: "No signs or digits",
    1199: "No signs or digits", 1200: "No signs or digits",
    1201: "No signs or digits", 1202: "No signs or digits",
    1203: "Only letters and digits in a tag", 1204: "Only letters and digits in a tag",
    1205: "At most one space in a row", 1206: "At most one space in a row",
}

ACCOUNT = {
    160: "Create an account",
    162: "Create",
    43: "Please fill in every field.",
    44: "The account holder's name and address",
    45: "First name",
    46: "Last name",
    47: "Address",
    48: "Address, second line",
    49: "City",
    50: "Postal code",
    51: "Country",
    79: "(none)",
    54: "We never share your address.",
    31429: "The e-mail address is your account's name.",
    55: "E-mail",
    56: "E-mail again",
    57: "Password again",
    52: "That is not a valid e-mail address.",
    129: "The two e-mail addresses differ.",
    297: "The password needs at least %num1% characters.",
    53: "The two passwords differ.",
    298: "Your account was created.",
    136: "Choose what to change.",
    137: "Account name",
    138: "Address",
    140: "Password",
    97913: "Account web page",
}

OPTIONS = {
    38697: "General",
    38698: "Customise",
    38699: "Key bindings",
    38700: "Graphics",
    38701: "Sound",
    38702: "General options",
    1349: "Graphics options",
    1410: "Sound options",
    38704: "Interface windows",
    1351: "Windowed",
    78864: "Borderless window",
    100267: "Full screen",
    1350: "Resolution",
    1352: "%str1%",
    1353: "Refresh rate",
    1354: "%num1% Hz",
    1355: "Default",
    1356: "The display refused this mode.",
    1357: "Quality",
    1358: "Low",
    1359: "High",
    1360: "None",
    1361: "2x",
    1362: "4x",
    1363: "8x",
    100268: "16x",
    1364: "Multisampling",
    1395: "Interface size",
    1373: "Keep this display mode?",
    1374: "Keep",
    1366: "Detailed settings",
    1367: "Detect",
    1368: "Gamma",
    1365: "Post-processing",
    1369: "Vertical sync",
    1370: "Interface %str1%",
    1372: "Interface",
    1388: "Terrain",
    1383: "Reflections",
    1406: "Texture detail",
    1400: "Shadows",
    44168: "Shaders",
    78865: "Frame rate limit",
    73189: "Force filtering",
    94122: "Native resolution",
    78869: "Full detail at distance",
    78870: "Master volume",
    1411: "Background",
    1412: "Effects",
    1413: "Music",
    83470: "Speakers: %str1%",
    1377: "Text language",
    56290: "Spoken language",
    1378: "Chat filter",
    1379: "Off",
    1380: "Mild",
    1381: "Strict",
    78873: "Clock",
    78874: "Off",
    78875: "12 hours",
    78876: "24 hours",
    31686: "Combat text size",
    100272: "Field of view",
    100273: "Turning speed",
    78871: "Lock the compass",
    1393: "Mouse does not walk",
    1394: "Invert mouse",
    1415: "Double tap to run",
    1392: "Mouse does not act",
    1405: "Highlight target",
    55111: "Keep windows open",
    55110: "No hotkey tips",
    55297: "No skill effect tips",
    56289: "Show skill names",
    73529: "Auto-target in combat",
    73530: "Auto-target outside combat",
    78225: "Fade far name tags",
    76863: "Concise skill texts",
    100269: "Whispers from friends only",
    100271: "Chat timestamps",
    100286: "Collapse bags",
    100287: "Show rarity",
    1476: "Show others' names",
    1478: "Show targets' names",
    73953: "Show age ratings",
    1346: "Build %num1% of %str1%",
    1553: "F%num1%",
    56291: "Same as the text language",
    # The languages' names, then their second names (party search).
    2563: "English", 2564: "Korean", 2565: "French", 2566: "German", 2567: "Italian", 2568: "Spanish",
    2569: "Language 6", 2570: "Language 7", 57795: "Language 8", 44179: "Language 9", 58781: "Language 10",
    2572: "Language 17",
    57796: "English", 57797: "Korean", 57798: "French", 57799: "German", 57800: "Italian", 57801: "Spanish",
    57802: "Language 6", 57803: "Language 7", 57804: "Language 8", 57805: "Language 9", 58782: "Language 10",
    57806: "Language 17",
    41930: "Reset",
    41982: "Undo",
    758: "Default place",
    760: "Show",
}

ERRORS = {
    1240: "%str1% (error %str2%)",
    1262: "The e-mail address or the password is wrong.",
    1272: "An unknown error occurred.",
    1260: "Your account could not be reached.",
    47342: "The game session ended.",
    47343: "The game session failed.",
    47344: "Resume the game",
    47358: "The game could not be resumed.",
    1145: "Quit the game?",
    484: "Please log in again to go on.",
    68604: "This link opens a web page outside the game. Open it?",
    68605: "Do not ask again",
    69099: "The guide pages are written by players.",
    58772: "Character selection",
}

LOADING = {
    680: "Connecting...",
    681: "%num1% KB at %num2% KB/s",
    682: "%num1%.%num2% MB at %num3% KB/s",
    683: "Unpacking...",
    685: "Loading failed.",
    686: "%num1% files left",
}
# Parameters the loading screen gives its download counters (kilobytes and rate; megabytes, tenths
# and rate; files left), which the test profile's number forms leave out.
LOADING_SLOTS = {681: [1, 2], 682: [1, 2, 3], 686: [1]}

# Tooltips: the password field's Caps Lock warning, the music add-on's states, the level button.
TIPS = {
    42: "Caps Lock is on.",
    481: "The music add-on is playing.",
    482: "The music add-on is installed but not playing.",
    483: "The music add-on is not installed.",
    822: "Level progress",
}

# The account management wizard: its pages' titles and its link to the login service.
ACCOUNT_EDIT = {
    339: "Password help",
    149: "Manage your account",
    150: "Manage your trial account",
    151: "Manage your coin account",
    152: "Manage your account",
    153: "Manage your partner account",
    47370: "Manage your shared account",
    41047: "Your account logs in through the login service. <a=1>About the login service</a>",
}

# The in-game view: its HUD elements' captions, the trade button, the guild's and heroes' notes on
# entering a map, the items' unlock states.
HUD = {
    731: "Dialogue", 732: "Second dialogue", 733: "Unlocks", 734: "Bundle", 735: "Compass", 736: "District",
    737: "Effects", 738: "Energy", 739: "Level progress", 740: "Health", 741: "Hints", 742: "Map progress",
    743: "Observe", 744: "Observed parties", 745: "Skill bar", 746: "Skill monitor", 747: "Skill warm-up",
    748: "Upkeep", 749: "Menu", 750: "Target", 752: "Weapon sets", 845: "Chat", 1094: "Trade",
    39368: "Trade", 51742: "Damage monitor", 51771: "Notices", 57883: "Downloads", 59866: "Map status",
    78872: "Clock",
    32921: "%num1% alliance invitations wait for your guild.",
    32922: "%num1% players ask to join your guild.",
    32923: "%num1% guild invitations wait for you.",
    56362: "I have %num1% attribute points to spend. Press %str1% to spend them.",
    56560: "My skill bar is empty. Press %str1% to choose my skills.",
    56561: "I have no weapon. Press %str1% to give me one.",
    82876: "A new chapter opens: %str1%",
    82779: "The Hollow Crown",
    **{text_id: "Unlocked for your account" for text_id in (8624, 8625, 8626, 8627, 8628, 21694, 39535, 39536, 53717)},
    **{text_id: "Not yet unlocked"
       for text_id in (8629, 8636, 8637, 8638, 8639, 8640, 21697, 39539, 39540, 39659, 39660, 39661)},
    39906: "Unlocked for every character",
}

# Districts: the territories' and regions' names, the groups and the entries of the district lists.
DISTRICTS = {
    2575: "International", 2576: "Northreach", 2577: "Southmarch", 2578: "Amberdale", 2579: "Farrow Isles",
    2580: "Kestrel Coast", 2581: "Highmoor",
    68152: "Choose a district",
    68155: "Any district",
    68157: "District %num1%",
    68159: "%str1% - %str2%",
    68160: "%str1% (%str2%)",
    68161: "Northreach", 68162: "Eastern Shores", 68163: "Amberdale", 68164: "International",
    68165: "More districts...",
    687: "Travel",
}

# The account's countable features.
ACCOUNT_FEATURES = {2073: "Account feature", 2074: "Character slots", 2075: "Storage panes", 2076: "Name changes",
                    2077: "Appearance changes", 78987: "Skill resets"}

# The sound page's speaker modes.
SPEAKERS = {83471: "unknown", 83472: "two speakers", 83473: "headphones", 83474: "four speakers",
            83475: "surround", 83476: "Optimise for stereo"}

# The message of the day's seasonal entries (header, then text) and its weekly ones.
SEASONS = [
    ("Lantern New Year", "Lanterns over the bay."),
    ("Thaw Market", "Hill cheese on sale."),
    ("Day of Upside Hats", "Wear your hat askew."),
    ("Kite Races", "Kites race the cliffs."),
    ("Blossom Weeks", "The orchards bloom."),
    ("Midsummer Bonfires", "Fires on every hill."),
    ("Fisher's Fortnight", "Double catches."),
    ("Harvest Songs", "Singers in the square."),
    ("Star Watch", "Stars fall at night."),
    ("Fog Nights", "Odd lights on moors."),
    ("Turnip Lanterns", "Carved turnips grin."),
    ("Feast of Quilts", "Quilts air in the sun."),
    ("Winter Candles", "Candles in every hall."),
]
WEEKLY = [
    ("Treasure week", "More coins in chests."),
    ("Hunters' week", "Extra hides to gather."),
    ("Scholars' week", "Lessons teach double."),
    ("Arena week", "Double arena wins."),
    ("Miners' week", "Ore veins run rich."),
    ("Sailors' week", "Free ferry crossings."),
    ("Builders' week", "Repairs cost half."),
    ("Cooks' week", "Meals last longer."),
    ("Riders' week", "Mounts run faster."),
    ("Archers' week", "Ranges give prizes."),
    ("Gardeners' week", "Seeds sprout at once."),
    ("Scouts' week", "Hidden paths appear."),
    ("Potters' week", "Clay by every river."),
    ("Weavers' week", "Cloth sells for more."),
    ("Minstrels' week", "Songs on every road."),
]
MOTD = {}
for _first, _entries in ((99835, SEASONS), (100057, WEEKLY)):
    for _n, (_header, _body) in enumerate(_entries):
        MOTD[_first + 2 * _n], MOTD[_first + 2 * _n + 1] = _header, _body

SCREEN = {
    50513: "Hide interface",
    40153: "Game site",
    59044: "Support site",
    89069: "Account site",
    **{87515 + n: f"Guide, chapter {n + 1}" for n in range(10)},
}

# Professions 0-10 (none, then the ten the creation describes): names, short forms, plurals; their
# text ids in the named tables' order.
PROFESSIONS = ["No profession", "Warden", "Emberseer", "Tidecaller", "Gloomweaver", "Windrunner", "Stonesinger",
               "Thornwright", "Lanternist", "Veilblade", "Chimeist"]
# The creation cards' labels: one short word each, as the narrowest card holds about five letters a line.
CARD_LABELS = ["None", "Ward", "Ember", "Tide", "Gloom", "Wind", "Stone", "Thorn", "Lamp", "Veil", "Chime"]
PROFESSION_IDS = [list(range(2040, 2049)) + [31548, 31549], list(range(2049, 2058)) + [31553, 31554],
                  list(range(2058, 2067)) + [31556, 34524]]
PROFESSION_TEXTS = {}
for _n, _name in enumerate(PROFESSIONS):
    PROFESSION_TEXTS[PROFESSION_IDS[0][_n]] = _name
    PROFESSION_TEXTS[PROFESSION_IDS[1][_n]] = "--" if _n == 0 else _name[:2]
    PROFESSION_TEXTS[PROFESSION_IDS[2][_n]] = CARD_LABELS[_n]
PROFESSION_TEXTS[3] = PROFESSIONS[0]

# The six campaigns: names, then a line and a longer line about each.
CAMPAIGNS = [
    ("Ashen Vale", "Where it all began.", "Rebuild the burnt valley and drive out the raiders."),
    ("Tidewake Isles", "Islands of the drowned kings.", "Sail between the isles and wake their sleeping lords."),
    ("Glassfen", "Marshes of mirrored water.", "Find the lost village that only shows in reflections."),
    ("Copperhold", "The mountain of a thousand forges.", "Settle the feud of the smith guilds."),
    ("Brinmoor", "Moors of endless fog.", "Follow the lights that lead travellers astray."),
    ("Hollow Crown", "The sky city adrift.", "Bring the floating city back to the ground."),
]
CAMPAIGN_IDS = [[41844, 41845, 41846, 41847, 57896, 72577], [2153, 2155, 40924, 40926, 57897, 72578],
                [2154, 40923, 40925, 40927, 57898, 72579]]
CAMPAIGN_TEXTS = {ids[_n]: texts[_k] for _n, texts in enumerate(CAMPAIGNS) for _k, ids in enumerate(CAMPAIGN_IDS)}

TEXTS = {}
for _group in (COMMON, LOGIN, CHARACTERS, CREATION, NAMES, ACCOUNT, ACCOUNT_EDIT, ACCOUNT_FEATURES, OPTIONS, SPEAKERS,
               english_errors.TEXTS, ERRORS, english_keys.TEXTS, LOADING, TIPS, HUD, DISTRICTS, MOTD, SCREEN,
               PROFESSION_TEXTS, CAMPAIGN_TEXTS):
    TEXTS.update(_group)

# The chat log's texts (its lines are fixed texts): the sender's tag, the template labels, the
# time stamp and the whisper mark.
CHAT = {
    2067: "%str1% (%str2%)",
    75648: "Skills: ",
    75647: "Equipment: ",
    100270: "<c=%str1%>[%str2%]</c>",
    57736: "(whisper) ",
}
TEXTS.update(CHAT)

# The chat panel: its tabs (the observing form of the team tab), the edits' hints, the filter
# strip's check boxes and the text check's notices.
CHAT_PANEL = {
    722: "All", 16194: "Alliance", 723: "Guild", 725: "Team", 724: "Observers", 726: "Trade", 727: "Whisper",
    728: "Press Enter to chat", 729: "Type a whisper", 730: "Name",
    716: "Emotes", 717: "Guild", 718: "All", 719: "Observers", 720: "Team", 721: "Trade", 27504: "Alliance",
    713: "The line is too long.", 714: "That character cannot be sent here.",
}
TEXTS.update(CHAT_PANEL)

# The start menu: its button and its entries.
START_MENU = {
    842: "Menu", 843: "All bags", 844: "Attributes", 35893: "Skills", 846: "Options", 847: "Friends", 848: "Guild",
    69098: "Help", 849: "Inventory", 850: "World map", 851: "Map", 852: "Observe", 853: "Stop observing",
    854: "Heroes", 855: "Party search", 47732: "Party", 856: "Quest log", 1151: "Scores",
}
TEXTS.update(START_MENU)

# The HUD's map title (the kinds of place and a guild's or guild hall's name), the mission status
# line's buttons and the character action menu's entries.
HUD_PARTS = {
    819: "Town", 23682: "Explorable area", 23681: "Outpost", 510: "%str1% [%str2%]", 31435: "Challenge",
    818: "Mission", 1213: "Arena", 820: "Battle", 32240: "Contest grounds", 31434: "Cooperative mission",
    32241: "Elite area", 71287: "Gathering place", 77605: "Proving path", 33061: "%str1% - %str2%",
    1210: "Enter", 63139: "Join the queue",
    439: "Whisper to %str1%", 440: "Invite %str1% to the party", 441: "Visit %str1%", 442: "Remove %str1%",
    443: "Add %str1% as a friend",
}
TEXTS.update(HUD_PARTS)

# Map names the tables give ids as they are generated: made of these parts, one name per map.
MAP_FIRST = ["Brack", "Fern", "Gull", "Hazel", "Iron", "Juniper", "Kestrel", "Lark", "Moss", "Nettle", "Otter",
             "Pike", "Quarry", "Rook", "Sorrel", "Thistle", "Umber", "Vetch", "Willow", "Yarrow"]
MAP_LAST = ["water Ford", "wood Hollow", "stone Bridge", "field Crossing", "mere Landing", "hill Watch",
            "brook Mill", "cliff Steps", "dale Market", "marsh Gate", "fall Camp", "reach Harbour",
            "wick Village", "shaw Ruins", "combe Outpost", "holt Shrine", "ridge Pass", "moor Tower",
            "vale Farm", "bank Quay", "gate Keep", "haven Docks", "mouth Cave", "spring Glade",
            "top Lookout", "end Square", "side Fort", "well Garden", "burn Lodge", "ness Point",
            "thorpe Green", "bury Hall", "ley Meadow", "worth Yard", "ton Common", "stead Orchard",
            "croft Barrow", "den Quarry", "sey Isle", "by Wharf", "garth Pasture", "mire Causeway",
            "hurst Grove", "lade Weir", "low Cairn"]


def map_names(missions):
    """{text id: name} of the maps' names, an invented name for each map."""
    out = {}
    for n, mission in enumerate(missions):
        out[mission["name"]] = MAP_FIRST[n % len(MAP_FIRST)] + MAP_LAST[n // len(MAP_FIRST) % len(MAP_LAST)]
    return out


def in_language(text, language):
    """English in language 0; elsewhere the same words after the language's mark."""
    return text if language == 0 else f"L{language}: {text}"
