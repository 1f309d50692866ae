#!/usr/bin/env python3
"""The generator's forms module: the form file that UI start loads (archive file FILE_FORMS), and
the cases that drive the frame tests over it.

  forms.py --out DIR                 writes DIR/forms/<FILE_FORMS>.ini
  forms.py --run LAUNCHER PROGRAM    writes the form file, an archive holding it (tools/archive.py),
                                     the edge-case files, MUTATIONS damaged copies and one file of
                                     BIG_LINES control lines, then runs FrFormContent.* of
                                     test_Engine_Frame over them (the seed is printed)

A form file is a profile text (UTF-16, byte-order mark FF FE): one section per form, "DefSize" =
default width, height; every other key a control named like a child frame: x, y, width, height,
anchor letters (B, L, R, T, S), minimum width, minimum height; y runs down from the form's top.
"""
import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import ids  # noqa: E402
from check_util import windows_path  # noqa: E402
from files import write_if_changed  # noqa: E402
from rng import Rng  # noqa: E402
from sounds import profile_text  # noqa: E402
from strhash import str_hash_iw  # noqa: E402

MUTATIONS = 2000
BIG_LINES = 70000
CONTROLS_MAX = 0xFFFF

# The account management wizard's band along the bottom, and an options page: the explanation
# at the top, the topics in a column inside the border, the login service's explanation below.
ACT_EDIT_BAR = [("BottomBar", "0,536,800,64,LRB"), ("BtnCancel", "150,553,130,30,B"), ("BtnNext", "520,553,130,30,B"),
                ("BtnReset", "520,553,130,30,B")]


def act_edit_options(account_name):
    topics = (["TypeAccountNameBtn"] if account_name else []) + ["TypePasswordBtn", "TypeAddressBtn"]
    return ([("TopBarText", "150,40,500,36,"), ("TypeExplainText", "140,84,520,140,"),
             ("Border", "140,230,520,284,")]
            + [(name, f"180,{250 + 40 * row},440,30,") for row, name in enumerate(topics)]
            + [("QuillaExplain", "160,440,480,60,")] + ACT_EDIT_BAR)


# (form, default size or None, [(control, values)]); the UI issues add their forms here.
# The in-game view's HUD elements, by the names the view gives its children.
GM_VIEW_HUD = [
    ("Compass", "8,8,192,192,LT"), ("Perf", "208,8,160,60,LT"), ("District", "412,8,200,44,T"),
    ("StClock", "940,8,76,20,RT"), ("Target", "362,56,300,40,T"), ("MissionStatus", "814,60,200,160,RT"),
    ("MissionProgress", "814,228,200,40,RT"), ("Blurb", "312,100,400,80,T"), ("NpcDialogue1", "312,190,400,60,T"),
    ("NpcDialogue2", "312,256,400,60,T"), ("NotifyText", "312,322,400,40,T"), ("Bundle", "8,208,120,40,LT"),
    ("SkillMonitor", "8,256,200,200,LT"), ("ObservedPartiesHud", "214,256,200,200,LT"),
    ("ObserveAuto", "814,276,200,200,RT"), ("Hint", "712,484,300,60,R"), ("DamageMonitor", "8,464,200,48,L"),
    ("Chat", "8,520,400,200,LB"), ("SkillWarmup", "412,600,200,20,B"), ("Effects", "312,628,400,24,B"),
    ("StatHealth", "312,658,196,16,B"), ("StatEnergy", "516,658,196,16,B"), ("BtnTrade", "720,654,80,24,B"),
    ("WeaponBar", "262,684,44,48,B"), ("SkillBar", "312,684,400,48,B"), ("SkillUpkeep", "720,684,200,24,B"),
    ("LevelProgress", "312,740,400,16,B"), ("DnStat", "8,744,300,20,LB"), ("StartMenuBar", "824,740,192,24,RB"),
]

# The in-game registry's windows open at one default rectangle, in the middle of the screen.
GM_VIEW_WINDOWS = [(name, "312,134,400,500,") for name in (
    "AgentCommander0", "AgentCommander1", "AgentCommander2", "AgentCommander3", "AgentCommander4",
    "AgentCommander5", "AgentCommander6", "Announcement", "Attributes", "AutoTourn", "DeckBuilder", "Dye",
    "FeatBoard", "Friends", "Guild", "HairStyle", "HelpGuide", "Inventory", "InvAccount", "InvAggregate",
    "InvAuxiliary", "InvEquipSet", "InvUpgrade", "MapWindow", "MercenaryRoster", "NPCInteract", "ObserveSelect",
    "PartyBattle", "PartyMinions", "PartySearch", "PetCommanderPlayer", "PetCommanderHero0", "PetCommanderHero1",
    "PetCommanderHero2", "PetCommanderHero3", "PetCommanderHero4", "PetCommanderHero5", "PetCommanderHero6",
    "PvpItemCreate", "Quest", "Salvage", "ScoreChart", "SelectMission", "DlgSkillCapture", "DlgSkillPlace",
    "SkillTome", "TempltCodeEquip", "TempltCodeSkill", "TempltLoadEquip", "TempltLoadSkill", "TempltManage",
    "TempltSaveEquip", "TempltSaveSkill", "DlgTrade", "Vendor", "Vote")]

FORMS = [
    ("EdgeLT", (400, 300), [("Caption", "10,20,80,24,LT")]),
    ("EdgeStretch", (400, 300), [("Bar", "0,0,300,24,LRT")]),
    ("EdgeCentred", (400, 300), [("Middle", "150,10,100,20,T")]),
    ("EdgeScreen", (400, 300), [("Corner", "30,40,60,20,LTS")]),
    ("EdgeMeasured", (200, 100), [("Sized", "5,5,0,24,LT,90,0")]),
    ("EdgeAnchors", (400, 300), [("LowRight", "-10,-5,50,20,BR,10,5"), ("Centre", "0,0,40,40,"),
                                 ("Tall", "5,10,30,200,LTB")]),
    # The root frame: its game-screen child over the whole screen; the window buttons in the
    # upper right corner and the rating image in the upper left.
    ("SCREEN", (1024, 768), [("Game", "0,0,1024,768,LRTB")]),
    ("UiRoot", (1024, 768), [("BtnMin", "955,2,21,21,RT"), ("BtnRestore", "978,2,21,21,RT"),
                             ("BtnExit", "1001,2,21,21,RT"), ("RatingKorea", "20,20,256,128,LT")]),
    # The loading screen: the map's name across the top, the game server's address in the lower
    # left corner (its bar, lines, strip and picture are placed by the screen itself).
    ("Loading", (1024, 768), [("Mission", "0,120,1024,40,LRT"), ("ServerIp", "12,740,320,20,LB")]),
    # The pre-game screen: the connection and download indicator in the lower left corner (its
    # login frame, selection and page fill it).
    ("UiPregame", (1024, 768), [("DnStat", "8,740,320,20,LB")]),
    # The character selection: the title across the top, the sort choice, the slot count and the
    # online status at the upper right, the info panel at the upper left, the character cards along
    # the lower part, Logout and account editing in the lower left corner, the character buttons in
    # the lower right (Play and PlayNoChar, CharCreate and CharCreateNoChar share their places).
    ("UiCharSelect", (1024, 768), [("Title", "0,8,1024,40,LRT"), ("Info", "20,90,300,180,LT"),
                                   ("Sort", "704,60,300,24,RT"), ("SlotCount", "704,92,300,20,RT"),
                                   ("StatusOverride", "844,120,160,24,RT"), ("Selector", "0,470,1024,230,LRB"),
                                   ("Logout", "20,714,132,34,LB"), ("EditAcct", "162,714,132,34,LB"),
                                   ("CharRename", "446,714,132,34,RB"), ("CharDelete", "588,714,132,34,RB"),
                                   ("CharCreate", "730,714,132,34,RB"), ("CharCreateNoChar", "730,714,132,34,RB"),
                                   ("Play", "872,714,132,34,RB"), ("PlayNoChar", "872,714,132,34,RB")]),
    # The play-mode page: the title across the top, Back in the lower left and Next in the lower
    # right corner (the unnamed card chooser fills the page).
    ("CharCreate-PvpPvm", (1024, 768), [("Title", "0,28,1024,40,LRT"), ("Back", "20,718,120,30,LB"),
                                        ("Next", "884,718,120,30,RB")]),
    # The profession cards: the profession's name above its text, which the panel places itself
    # (the unnamed card chooser fills the panel).
    ("CharCreate-Profession", (1024, 768), [("Name", "0,600,1024,32,LRB")]),
    # The creation doll: its download indicator in the lower left corner.
    ("CharCreate-Doll", (1024, 768), [("Download", "20,700,480,28,LB")]),
    # The item colour group: a label above each piece's picker, in a column along the right edge;
    # without a head dye the head's picker is as short as the others.
    ("CharCreate-ItemColorGroup", (1024, 768), [
        ("HeadLabel", "784,40,220,20,RT"), ("Head", "784,62,220,104,RT"),
        ("TorsoLabel", "784,178,220,20,RT"), ("Torso", "784,200,220,80,RT"),
        ("LegsLabel", "784,292,220,20,RT"), ("Legs", "784,314,220,80,RT"),
        ("HandsLabel", "784,406,220,20,RT"), ("Hands", "784,428,220,80,RT"),
        ("FeetLabel", "784,520,220,20,RT"), ("Feet", "784,542,220,80,RT")]),
    ("CharCreate-ItemColorGroupNoHelmColor", (1024, 768), [
        ("HeadLabel", "784,40,220,20,RT"), ("Head", "784,62,220,80,RT"),
        ("TorsoLabel", "784,154,220,20,RT"), ("Torso", "784,176,220,80,RT"),
        ("LegsLabel", "784,268,220,20,RT"), ("Legs", "784,290,220,80,RT"),
        ("HandsLabel", "784,382,220,20,RT"), ("Hands", "784,404,220,80,RT"),
        ("FeetLabel", "784,496,220,20,RT"), ("Feet", "784,518,220,80,RT")]),
    # A picker: the item's icon beside its eight dyes in two rows; the head's check box below them,
    # or, where the head piece takes no dye, beside the icon in the place of the dyes, which shrink away.
    ("CharCreate-ItemColorPick", (220, 80), [("ItemIcon", "0,8,64,64,LT"), ("Colors", "72,8,144,72,LT")]),
    ("CharCreate-ItemColorPickHead", (220, 104), [("ItemIcon", "0,8,64,64,LT"), ("Colors", "72,8,144,72,LT"),
                                                  ("ShowHead", "0,82,220,20,LT")]),
    ("CharCreate-ItemColorNoHelmColor", (220, 80), [("ItemIcon", "0,8,64,64,LT"), ("ShowHead", "72,30,148,20,LT"),
                                                    ("Colors", "216,8,0,0,LT")]),
    # The creation wizard, one form per step: the title and the step bar across the top, the step's
    # panel between them and the buttons (cancel or back in the lower left corner, next or create in
    # the lower right); the doll and the colour group fill the screen and place their own parts.
    ("CharCreate-StateChapterSelection", (1024, 768), [("StateTitle", "212,16,600,40,T"), ("State", "212,60,600,48,T"), ("Chapter", "0,110,1024,590,LRTB"), ("StateCancel", "20,714,132,34,LB"), ("StateNext", "872,714,132,34,RB")]),
    ("CharCreate-StateProfession", (1024, 768), [("StateTitle", "212,16,600,40,T"), ("State", "212,60,600,48,T"), ("Profession", "0,110,1024,590,LRTB"), ("StatePrev", "20,714,132,34,LB"), ("StateNext", "872,714,132,34,RB")]),
    ("CharCreate-StateSex", (1024, 768), [("StateTitle", "212,16,600,40,T"), ("State", "212,60,600,48,T"), ("Sex", "0,110,1024,590,LRTB"), ("StatePrev", "20,714,132,34,LB"), ("StateNext", "872,714,132,34,RB")]),
    ("CharCreate-StateAppearance", (1024, 768), [("StateTitle", "212,16,600,40,T"), ("State", "212,60,600,48,T"), ("Doll", "0,0,1024,768,LRTB"), ("Appearance", "0,110,1024,590,LRTB"), ("StatePrev", "20,714,132,34,LB"), ("StateNext", "872,714,132,34,RB")]),
    ("CharCreate-StateBody", (1024, 768), [("StateTitle", "212,16,600,40,T"), ("State", "212,60,600,48,T"), ("Doll", "0,0,1024,768,LRTB"), ("BodyScale", "0,110,1024,590,LRTB"), ("ItemColor", "0,0,1024,768,LRTB"), ("StatePrev", "20,714,132,34,LB"), ("StateNext", "872,714,132,34,RB")]),
    ("CharCreate-StateName", (1024, 768), [("StateTitle", "212,16,600,40,T"), ("State", "212,60,600,48,T"), ("Doll", "0,0,1024,768,LRTB"), ("Name", "352,620,320,60,B"), ("CameraHelp", "704,120,300,200,RT"), ("StatePrev", "20,714,132,34,LB"), ("StateCreate", "872,714,132,34,RB")]),
    # The name step's camera help: its line of text over the picture.
    ("CharCreate-CameraHelp", (300, 200), [("TxtHelp", "10,10,280,40,LRT"), ("ImgHelp", "22,60,256,128,T")]),
    # The login control: account, remember box, password, then the optional security name.
    ("ActCtlLogin", (320, 210), [("TxtAccount", "0,2,320,20,LRT"), ("EditAccount", "0,24,320,26,LRT"),
                                 ("BtnRemember", "0,54,320,20,LT"), ("TxtPassword", "0,78,320,20,LRT"),
                                 ("EditPassword", "0,100,320,26,LRT"), ("TxtSecurityTitle", "0,130,320,20,LRT"),
                                 ("TxtSecurityDesc", "0,150,320,30,LRT"), ("EditSecurity", "0,184,320,26,LRT")]),
    # The login dialog, from the top down: the login control's host, the login button, the territory
    # choice, then the links, each a line of the link font high.
    ("ActDlgLogin", (360, 400), [("Login", "20,10,320,230,LT"), ("BtnLogin", "120,246,120,30,LT"),
                                 ("TxtTerritory", "20,284,120,20,LT"), ("DrpTerritory", "150,282,100,24,LT"),
                                 ("BtnCreate", "20,312,320,24,LT"), ("BtnForgot", "20,338,320,24,LT"),
                                 ("BtnNetDiag", "20,364,150,24,LT"), ("UrlSupport", "190,364,150,24,LT")]),
    # The login frame: the backdrop band along the bottom with the hide-interface box at its left and
    # the options button at its right; the login dialog in the middle, the message of the day at the
    # right; the rating notice in the upper left corner; the panels of the login road centred.
    ("ActFrLogin", (1024, 768), [("BottomBar", "0,704,1024,64,LRB"), ("HideUi", "16,726,240,24,LB"),
                                 ("OptionsBtn", "884,724,120,28,RB"), ("Login", "332,184,360,400,"),
                                 ("Motd", "724,184,280,400,RT"), ("RatingKorea", "20,40,85,128,LT"),
                                 ("RatingKoreaReason", "124,40,167,128,LT"), ("RatingKoreaTxt", "20,184,280,40,LT"),
                                 ("Eula", "212,134,600,500,"), ("MatrixCard", "287,134,450,460,"),
                                 ("Rename", "312,184,400,400,"), ("ValidationError", "312,234,400,300,")]),
    # The licence panel: the title across the top, the text below it, the answer buttons along the
    # bottom.
    ("ActDlgEula", (560, 440), [("TxtTitle", "10,6,540,28,LRT"), ("TxtEula", "10,40,540,344,LRTB"),
                                ("BtnAccept", "140,398,130,30,B"), ("BtnDecline", "290,398,130,30,B")]),
    # The e-mail change form: the title, the new address twice and the password from the top
    # down, the buttons along the bottom.
    ("ActCtlChangeEmail", (400, 400), [("TxtTitle", "20,16,360,50,LRT"), ("TxtEmail1", "20,80,360,20,LRT"),
                                       ("EditEmail1", "20,102,360,26,LRT"), ("TxtEmail2", "20,140,360,20,LRT"),
                                       ("EditEmail2", "20,162,360,26,LRT"), ("TxtPass", "20,200,360,20,LRT"),
                                       ("EditPass", "20,222,360,26,LRT"), ("BtnSubmit", "60,350,130,30,B"),
                                       ("BtnCancel", "210,350,130,30,B")]),
    # The account creation wizard: the page title, the page in the middle, the backdrop band with
    # the buttons along the bottom (back or cancel at the left, next or create at the right).
    ("ActCreate-Base", (800, 600), [("TopBarText", "150,40,500,36,"), ("Address", "140,84,520,430,"),
                                    ("Email", "140,84,520,430,"), ("Login", "140,84,520,430,"),
                                    ("BottomBar", "0,536,800,64,LRB"), ("BtnCancel", "150,553,130,30,B"),
                                    ("BtnPrev", "150,553,130,30,B"), ("BtnNext", "520,553,130,30,B"),
                                    ("BtnCreate", "520,553,130,30,B")]),
    # Its start page: the banner over the header, the button below them.
    ("ActCreate-CreateLogin", (520, 430), [("BorderCreate", "10,10,500,410,LT"), ("ImgBanner", "4,30,512,64,LT"),
                                           ("Header", "30,110,460,100,LT"), ("BtnCreate", "170,300,180,34,LT")]),
    # The holder's page: the explanation, the labelled fields from the top down, the country list,
    # the error mark and text at the bottom.
    ("ActCrAddress", (520, 430), [("AddressExplainText", "20,8,480,44,LT"), ("BorderAddress", "10,56,500,290,LT")]
     + [(f"{name}Text", f"30,{72 + 34 * row},150,24,LT") for row, name in enumerate(
        ("NameFirst", "NameLast", "Address1", "Address2", "City", "Postal", "Country"))]
     + [(f"{name}Edit", f"190,{70 + 34 * row},280,26,LT") for row, name in enumerate(
        ("NameFirst", "NameLast", "Address1", "Address2", "City", "Postal"))]
     + [("CountryDroplist", "190,274,160,26,LT"), ("ErrorAddressImg", "30,360,32,32,LT"),
        ("ErrorAddress", "70,364,420,26,LT")]),
    # The e-mail page: the policy and explanation, the four fields with their marks at the right,
    # the four error texts below.
    ("ActCrEmail", (520, 430), [("EmailPolicyText", "20,6,480,40,LT"), ("EmailExplain", "20,46,480,30,LT"),
                                ("BorderEmail", "10,80,500,170,LT")]
     + [(f"{name}Text", f"30,{96 + 34 * row},150,24,LT") for row, name in enumerate(
        ("Email", "EmailVerify", "Password", "PasswordVerify"))]
     + [(f"{name}Edit", f"190,{94 + 34 * row},280,26,LT") for row, name in enumerate(
        ("Email", "EmailVerify", "Password", "PasswordVerify"))]
     + [(f"Error{name}Img", f"476,{91 + 34 * row},32,32,LT") for row, name in enumerate(
        ("Email", "EmailVerify", "Password", "PasswordVerify"))]
     + [(f"Error{name}", f"30,{262 + 30 * row},460,26,LT") for row, name in enumerate(
        ("Email", "EmailVerify", "Password", "PasswordVerify"))]),
    # The account management wizard: the page title, the page in the middle (the password help
    # page's notice, or the options page's explanation behind its border and topics), the backdrop
    # band with cancel at the left and next or reset at the right along the bottom.
    ("ActEdit-Base", (800, 600), [("TopBarText", "150,40,500,36,"), ("PasswordReset", "140,84,520,430,"),
                                  ("Border", "140,84,520,430,")] + ACT_EDIT_BAR),
    ("ActEdit-TypeDefault", (800, 600), act_edit_options(True)),
    ("ActEdit-TypePellixCoin", (800, 600), act_edit_options(False)),
    ("ActEdit-TypeQuilla", (800, 600), act_edit_options(False)),
    # The password help page's notice: its title at the top.
    ("ActEditWeb", (520, 430), [("Title", "20,20,480,60,LT")]),
    # The re-authentication dialog: the title, the login control's host, the buttons along the
    # bottom.
    ("ActDlgAuth", (380, 340), [("TxtTitle", "10,10,360,28,LRT"), ("CtlLogin", "30,44,320,230,LT"),
                                ("BtnLogin", "50,296,130,30,B"), ("BtnCancel", "200,296,130,30,B")]),
    # The message of the day: its title above the list of entries.
    ("Motd", (248, 368), [("Announce", "0,0,248,24,LRT"), ("List", "0,28,248,340,LRTB")]),
    # The group header: its expand button at the left, the text beside it over the rest.
    ("UiCtlGroupHeader", (200, 20), [("CheckOpen", "0,2,16,16,LT"), ("TxtName", "20,0,180,20,LRT")]),
    # The reconnect question: the icon beside the message, the countdown above the buttons' right
    # end, the buttons along the bottom.
    # The options window, centred on the screen.
    ("UiOptions", (1024, 768), [("Options", "232,124,560,520,")]),
    # The in-game view: the HUD around the edges of the world view. Its variants (a windowed or a
    # full-screen window open, a dialogue, a popup) keep the same places for now.
    ("GmView", (1024, 768), GM_VIEW_HUD),
    ("GmView-Windowed", (1024, 768), GM_VIEW_HUD),
    ("GmView-FullScreen", (1024, 768), GM_VIEW_HUD),
    ("GmView-Dialog", (1024, 768), GM_VIEW_HUD + GM_VIEW_WINDOWS),
    # A popup adds the error text across the top.
    ("GmView-Popup", (1024, 768), GM_VIEW_HUD + [("TxtError", "262,160,500,30,T")]),
    # The chat panel: the filter strip along the top, the log under it, the tab strip above the
    # input line with the state button at its left; in the open modes the message alone, or the
    # whisper name before it.
    ("GmChat", (400, 200), [("Filters", "0,0,400,20,LRT"), ("Log", "0,22,400,128,LRTB"),
                            ("Tabs", "28,152,372,22,LRB"), ("BtnStateSwitch", "0,176,24,24,LB"),
                            ("EditMessage", "28,176,372,24,LRB"), ("EditName", "28,176,120,24,LB")]),
    ("GmChat-MessageOnly", (400, 200), [("EditMessage", "28,176,372,24,LRB")]),
    ("GmChat-NameAndMessage", (400, 200), [("EditName", "28,176,120,24,LB"), ("EditMessage", "152,176,248,24,LRB")]),
    ("DlgReconnect", (420, 176), [("ImgIcon", "14,14,64,64,LT"), ("TxtMessage", "90,14,316,86,LRT"),
                                  ("TxtTimer", "226,102,180,20,RT"), ("BtnYes", "90,126,150,36,LT"),
                                  ("BtnNo", "256,126,150,36,LT")]),
]

# Two different names with one hash, for the within-section collision.
COLLIDING_KEYS = ("KTACAA", "KDQCAA")

# Files the edge cases load on top of the form file: (name, sections).
EDGE_FILES = {
    "section": [("edgelt", {"DefSize": "100,100", "Other": "1,2,3,4,LT"})],
    "keys": [("EdgeKeys", {"DefSize": "100,100", COLLIDING_KEYS[0]: "1,2,3,4,LT", COLLIDING_KEYS[1]: "5,6,7,8,LT",
                           "Caption": "1,1,10,10,LT", "CAPTION": "2,2,20,20,LT"})],
    "defsize": [("EdgeNoSize", {"Loose": "1,2,3,4"})],
    "wide": [("EdgeWide", {"DefSize": "100000,70000", "Huge": "1,2,70000,4,LT", "Far": "40000,0,10,10,LT",
                           "Fits": "-32768,32767,65535,0,LT,65535,1", "Plain": "1,2,3,4,B"})],
}


def sections_of(forms):
    out = []
    for name, size, controls in forms:
        values = {}
        if size is not None:
            values["DefSize"] = f"{size[0]},{size[1]}"
        values.update(controls)
        out.append((name, values))
    return out


def form_text():
    return profile_text(sections_of(FORMS))


def write(out):
    folder = os.path.join(out, "forms")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, f"{ids.FILE_FORMS}.ini")
    write_if_changed(path, form_text())
    return path


def build(ctx, out):
    """generate.py's entry."""
    write(out)


# ---- damaged files ----------------------------------------------------------------------------

ODD_VALUES = ("65536", "70000", "-32769", "32768", "4294967296", "-1", "99999999999", "abc", "", "12abc", "0x10",
              "1e5", "--3", " ", "65535", "-32768")


def odd_name(r, names):
    kind = r.below(4)
    if kind == 0 and names:
        name = r.choice(names)
        return "".join(c.upper() if r.chance(1, 2) else c.lower() for c in name)
    if kind == 1:
        return "".join(r.choice("abcdefXYZ_ 09") for _ in range(r.between(100, 600)))
    return "".join(r.choice("abcdefghijklmnopqrstuvwxyzABC0_") for _ in range(r.between(1, 12)))


def mutated_text(r):
    sections = []
    for name, values in sections_of(FORMS):
        if r.chance(1, 3):
            name = odd_name(r, [n for n, _, _ in FORMS])
        changed = {}
        for key, value in values.items():
            if r.chance(1, 5):
                key = odd_name(r, list(values))
            fields = value.split(",")
            for i in range(len(fields)):
                if r.chance(1, 4):
                    fields[i] = r.choice(ODD_VALUES)
            if r.chance(1, 6):
                fields = fields[:r.below(len(fields) + 1)]
            changed[key] = ",".join(fields)
        for _ in range(r.below(4)):
            changed[odd_name(r, list(changed))] = ",".join(r.choice(ODD_VALUES + ("1", "20", "LT", "S"))
                                                          for _ in range(r.between(0, 8)))
        sections.append((name, changed))
    data = profile_text(sections)
    if r.chance(1, 3):
        # Cut short, or stray bytes: the reader must cope.
        cut = r.below(len(data) + 1)
        data = data[:cut] if r.chance(1, 2) else data[:cut] + bytes(r.below(256) for _ in range(r.between(1, 9))) + data[cut:]
    return data


def big_text():
    """One form of BIG_LINES control lines whose names never share a hash."""
    seen, values, n = set(), {"DefSize": "500,500"}, 0
    while len(values) <= BIG_LINES:
        name = f"C{n}"
        n += 1
        if str_hash_iw(name) in seen:
            continue
        seen.add(str_hash_iw(name))
        values[name] = f"{n % 300},{n % 200},10,10,LT"
    return profile_text([("EdgeBig", values)])


def write_cases(tmp, seed):
    import archive  # noqa: E402  (tools/archive.py)
    lines = [f"seed {seed}", f"forms {windows_path(write(tmp))}"]
    path = os.path.join(tmp, "forms.dat")
    with open(path, "wb") as f:
        f.write(archive.pack({ids.FILE_FORMS: form_text()}))
    lines.append(f"archive {windows_path(path)} {ids.FILE_FORMS}")
    for name, sections in EDGE_FILES.items():
        path = os.path.join(tmp, f"edge-{name}.ini")
        with open(path, "wb") as f:
            f.write(profile_text(sections))
        lines.append(f"edge {name} {windows_path(path)}")
    folder = os.path.join(tmp, "damaged")
    os.makedirs(folder)
    r = Rng("form-damage", seed)
    for i in range(MUTATIONS):
        path = os.path.join(folder, f"{i}.ini")
        with open(path, "wb") as f:
            f.write(mutated_text(r))
        lines.append(f"damaged {windows_path(path)}")
    path = os.path.join(tmp, "big.ini")
    with open(path, "wb") as f:
        f.write(big_text())
    lines.append(f"big {windows_path(path)} {CONTROLS_MAX}")
    path = os.path.join(tmp, "cases.txt")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return path


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out")
    parser.add_argument("--run", nargs="+", metavar="COMMAND")
    parser.add_argument("--seed", type=int, default=0xF0F5)
    args = parser.parse_args()
    if str_hash_iw(COLLIDING_KEYS[0]) != str_hash_iw(COLLIDING_KEYS[1]):
        raise SystemExit("the colliding keys no longer share a hash")
    if args.out:
        print(write(args.out))
    if args.run:
        print(f"forms: {MUTATIONS} damaged files, seed {args.seed}")
        with tempfile.TemporaryDirectory() as tmp:
            env = dict(os.environ, OV_FORM_CASES=windows_path(write_cases(tmp, args.seed)), OV_CRASH_HEADLESS="1")
            return subprocess.run(args.run + ["--gtest_filter=FrFormContent*.*", "--gtest_brief=1"],
                                  env=env).returncode
    return 0


if __name__ == "__main__":
    sys.exit(main())
