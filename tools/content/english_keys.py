"""The play profile's English names of the key actions (short and long, each long name the id after
its short one) and of the keys, as the key bindings and customise pages show them.
"""

# Short name id: (short name, long name). Numbered actions carry their number as %num1% (heroes' skills
# the hero's number as %num2%).
ACTIONS = {
    1417: ("Interact", "Act on the target"),
    1419: ("Stop", "Stop what you are doing"),
    1421: ("Weapon set %num1%", "Use weapon set %num1%"),
    1423: ("Autorun", "Run on without a key"),
    1425: ("Backpack", "Open the backpack"),
    1427: ("Belt pouch", "Open the belt pouch"),
    1429: ("Bag %num1%", "Open bag %num1%"),
    1431: ("Free look", "Look around freely"),
    1433: ("Command", "Start a chat command"),
    1435: ("Close windows", "Close every window"),
    1437: ("Next weapons", "Switch weapon sets"),
    1439: ("Quit", "Quit the game"),
    1441: ("Chat", "Write a chat message"),
    1443: ("Options", "Open the options in a map"),
    1445: ("Friends", "Open the friends list"),
    1447: ("Guild", "Open the guild window"),
    1449: ("Attributes", "Open the attributes"),
    1451: ("Inventory", "Open the inventory"),
    1453: ("World map", "Show the world map"),
    1455: ("Map", "Open the map window"),
    1457: ("Observe", "Watch other matches"),
    1459: ("Options", "Open the options"),
    1461: ("Party", "Open the party window"),
    1463: ("Quest log", "Open the quest log"),
    1465: ("Scores", "Open the score chart"),
    1469: ("Reply", "Reply to the last whisper"),
    1471: ("Look back", "Look behind you"),
    1473: ("Screenshot", "Take a screenshot"),
    1475: ("Show names", "Show every name while held"),
    1477: ("Target names", "Show targets' names while held"),
    1479: ("Strafe left", "Step to the left"),
    1481: ("Strafe right", "Step to the right"),
    1483: ("Nearest target", "Select the nearest target"),
    1485: ("Nearest object", "Select the nearest object"),
    1487: ("Nearest ally", "Select the nearest ally"),
    1489: ("Next ally", "Select the next ally"),
    1491: ("Previous ally", "Select the previous ally"),
    1493: ("Next foe", "Select the next foe"),
    1495: ("Party member %num1%", "Select party member %num1%"),
    1497: ("Previous foe", "Select the previous foe"),
    1499: ("Last in party", "Select the party's last member"),
    1501: ("Yourself", "Select yourself"),
    1503: ("Storage", "Open the storage"),
    1505: ("Chat window", "Show or hide the chat"),
    1507: ("English peek", "Show English texts while held"),
    1509: ("Turn left", "Turn to the left"),
    1511: ("Turn right", "Turn to the right"),
    1513: ("Skill %num1%", "Use skill %num1%"),
    1515: ("Move back", "Walk backward"),
    1517: ("Turn around", "Face the other way"),
    1519: ("Move forward", "Walk forward"),
    31094: ("Alternate", "Hold for the other form of an action"),
    36702: ("Attack", "Attack the target"),
    36634: ("Drop item", "Drop the carried item"),
    36636: ("Zoom in", "Move the camera closer"),
    36638: ("Zoom out", "Move the camera away"),
    50544: ("Signal 1", "Send compass signal 1"),
    50546: ("Signal 2", "Send compass signal 2"),
    50548: ("Signal 3", "Send compass signal 3"),
    50550: ("Signal 4", "Send compass signal 4"),
    100288: ("Signal 5", "Send compass signal 5"),
    100290: ("Signal 6", "Send compass signal 6"),
    100292: ("Signal 7", "Send compass signal 7"),
    100294: ("Signal 8", "Send compass signal 8"),
    50552: ("Skill deck", "Open the deck builder"),
    50554: ("Arena gear", "Make arena equipment"),
    50556: ("Load gear", "Load an equipment template"),
    50558: ("Load skills", "Load a skill template"),
    50560: ("Templates", "Manage the templates"),
    50562: ("Save gear", "Save an equipment template"),
    50564: ("Save skills", "Save a skill template"),
    52274: ("Clear signals", "Clear the compass signals"),
    56225: ("Hero 1 orders", "Show hero 1's orders"),
    56227: ("Hero 2 orders", "Show hero 2's orders"),
    56229: ("Hero 3 orders", "Show hero 3's orders"),
    93713: ("Hero 4 orders", "Show hero 4's orders"),
    93715: ("Hero 5 orders", "Show hero 5's orders"),
    93717: ("Hero 6 orders", "Show hero 6's orders"),
    93719: ("Hero 7 orders", "Show hero 7's orders"),
    58777: ("Pet orders", "Show your pet's orders"),
    61669: ("Hero 1 pet", "Show the orders of hero 1's pet"),
    61671: ("Hero 2 pet", "Show the orders of hero 2's pet"),
    61673: ("Hero 3 pet", "Show the orders of hero 3's pet"),
    93721: ("Hero 4 pet", "Show the orders of hero 4's pet"),
    93723: ("Hero 5 pet", "Show the orders of hero 5's pet"),
    93725: ("Hero 6 pet", "Show the orders of hero 6's pet"),
    93727: ("Hero 7 pet", "Show the orders of hero 7's pet"),
    59881: ("Clear target", "Select nothing"),
    69100: ("Guide", "Open the help guide"),
    80955: ("Hero %num2% skill %num1%", "Hero %num2%: use skill %num1%"),
    88055: ("Minions", "Open the party's minions"),
}
# The two actions whose long name is not the id after the short one: next and previous in the party.
PARTY_CYCLE = {31096: "Next in party", 31097: "Next in party", 31424: "Select the next party member",
               31425: "Previous in party", 31426: "Select the previous party member"}

# Keys 0-31, then the letters, the numeric pad's signs and its own keys, mouse buttons and the last four.
KEYS = ["Alt", "Ctrl", "Shift", "Apostrophe", "Backslash", "Caps Lock", "Comma", "Minus", "Equals", "Esc",
        "Left bracket", "Num Lock", "Full stop", "Right bracket", "Semicolon", "Slash", "Print Screen", "Grave",
        "Backspace", "Delete", "Enter", "Space", "Tab", "End", "Home", "Insert", "Page Down", "Page Up", "Down",
        "Left", "Right", "Up"]
KEY_TEXTS = {1521 + n: name for n, name in enumerate(KEYS)}
KEY_TEXTS.update({1554 + n: chr(ord("A") + n) for n in range(26)})
KEY_TEXTS.update({1580: "Num +", 1581: "Num .", 1582: "Num /", 1583: "Num *", 1584: "Num %num1%",
                  1585: "Num Enter", 1586: "Num -", 1587: "Mouse button %num1%", 1588: "Kana",
                  1589: "Kanji", 1590: "Right Alt", 1591: "Right Ctrl"})
# Text 1: the name of a key without one, and the loading screen's count line without a count.
KEY_TEXTS[1] = " "

# The key bindings page: its header, labels, the capture field's line and its buttons.
PAGE = {38703: "Key bindings", 167: "Actions", 169: "Bound keys", 168: "Press a key", 164: "Now: %str1%",
        165: "nothing", 20: "Bind", 21: "Remove"}

TEXTS = dict(PARTY_CYCLE)
TEXTS.update(PAGE)
for _short, (_name, _long) in ACTIONS.items():
    TEXTS[_short], TEXTS[_short + 1] = _name, _long
TEXTS.update(KEY_TEXTS)
