"""Built-in texts by language: 72 rows of 12 columns of byte strings in each column's code page.

Column 0 is English; columns 1-10 carry the English row after the language's own name (so a
test sees which column answered), encoded in the language's ANSI code page; column 11 is
unused. Rows 38 and 39 are the site settings and stay null here; the default installation
folder (row 35) is a path and keeps its English form in every column.
"""
from formats.cpp import CppFile

COLUMNS = 12
# Column -> (the language's own name, Python codec of its ANSI code page).
LANGUAGES = [
    ("English", "cp1252"), ("한국어", "cp949"), ("Français", "cp1252"), ("Deutsch", "cp1252"),
    ("Italiano", "cp1252"), ("Español", "cp1252"), ("繁體中文", "cp950"), ("简体中文", "cp936"),
    ("日本語", "cp932"), ("Polski", "cp1250"), ("Русский", "cp1251"),
]
SITE_ROWS = (38, 39)
PATH_ROWS = (35,)

ENGLISH = [
    'Orvalis is currently installed at this location:',  # 0
    'What would you like to do?',  # 1
    'Internet Cafe Setup',  # 2
    '> Run Orvalis from its current location',  # 3
    '> Reinstall Orvalis to its current location',  # 4
    '> Uninstall Orvalis',  # 5
    '> Patch Orvalis',  # 6
    'Repairing data archive...',  # 7
    'Unable To Connect\n\nOrvalis is unable to connect to the Tallomer network. Please verify that your Internet connection is working, or try again in a few minutes.',  # 8
    'Unable To Install\n\nThe installer could not write Orvalis to the specified directory. Please check that you have administrative access, that you have permission to install programs in the specified directory, and that there is sufficient space available on the drive.',  # 9
    'Unable To Open Archive File\n\nOrvalis is unable to access its archive file %S. Please verify that this file is accessible and writeable, and that no other program is currently using it.',  # 10
    'Already Running\n\nOrvalis is unable to start because another copy is already running on this computer, or because the application has insufficient rights to successfully detect whether another copy is already running on this computer.',  # 11
    'Change...',  # 12
    'OK',  # 13
    'Connecting to Tallomer',  # 14
    'Connecting to Tallomer...',  # 15
    'Downloading...',  # 16
    'Downloading %u.%uMB (%uKB/sec)',  # 17
    'Downloading %uKB (%uKB/sec)',  # 18
    'Decompressing',  # 19
    'Loading',  # 20
    'Download failed!',  # 21
    '%u file remaining',  # 22
    '%u files remaining',  # 23
    'Installing data archive...',  # 24
    'Please insert disc %u.',  # 25
    'Disable virus scanner if you experience installation issues.',  # 26
    'Orvalis',  # 27
    '&Location',  # 28
    '&Folders',  # 29
    'Select installation folder',  # 30
    'Invalid folder name',  # 31
    'Error: unable to create folder.',  # 32
    'OK',  # 33
    'Cancel',  # 34
    'C:\\Program Files',  # 35
    'Orvalis Web Site',  # 36
    'Orvalis Support Web Site',  # 37
    None,  # 38: the site setting
    None,  # 39: the site setting
    "The location you've chosen to install Orvalis is on a disk that doesn't have enough free space.\n    Required:  %u MB\n    Available: %u MB\n\nPlease choose an alternate location or free additional disk space to proceed with installation.",  # 40
    'Uninstall Successful',  # 41
    '&Send report to Tallomer',  # 42
    "Don't send",  # 43
    'A serious error has occurred that prevents the program from continuing to run; however, your help can help prevent this error from occurring in the future by reporting the error to Tallomer. Please press the send button to report this error.',  # 44
    'Your assistance in tracking this error is greatly appreciated, and your email address will not be used for any purpose other than in relation to this error report.',  # 45
    '&Please enter any notes you think might be helpful to solving this problem.',  # 46
    '&Include email reply address',  # 47
    'Your error log has been sent to Tallomer. Your help is appreciated!',  # 48
    'An error prevented your email from being sent to Tallomer!',  # 49
    'Cancel send:%u',  # 50
    'Sho&w details >>',  # 51
    'Orvalis',  # 52
    'Yes',  # 53
    'No',  # 54
    'OK',  # 55
    'Do you want to continue?',  # 56
    'Orvalis has detected that your System’s Video Card is an unsupported hardware device. Please be certain that your Video Card meets the minimum system requirements to play Orvalis as intended.',  # 57
    'Orvalis has encountered an unrecoverable graphics driver error and must terminate.\n\nClicking on the URL below will open a web page with more information.',  # 58
    'Unable to initialize 3D output. Please verify that you have installed DirectX 8 and an updated video driver.\n\nClick the URL below to open a web page with more information.',  # 59
    'Unable to revert to previous video settings. Please verify that you have installed DirectX 8 and an updated video driver.\n\nClick the URL below to open a web page with more information.',  # 60
    'Gathering adapter settings',  # 61
    'Detecting network connections',  # 62
    'Discovering external address',  # 63
    'Checking server connectivity',  # 64
    'Tracing network routes',  # 65
    'Running DirectX diagnostic',  # 66
    'Testing',  # 67
    'Complete',  # 68
    '&Cancel',  # 69
    'Canceling',  # 70
    '&View results',  # 71
]


def column_text(row, column):
    """The Unicode text of a cell, or None."""
    english = ENGLISH[row]
    if english is None or column >= len(LANGUAGES):
        return None
    if column == 0 or row in PATH_ROWS:
        return english
    return LANGUAGES[column][0] + " " + english


def build(ctx):
    cpp = CppFile("Built-in texts by language.")
    rows, data = [], []
    for row in range(len(ENGLISH)):
        cells, texts = [], []
        for column in range(COLUMNS):
            text = column_text(row, column)
            texts.append(text)
            cells.append(None if text is None else text.encode(LANGUAGES[column][1]))
        rows.append(cells)
        data.append(texts)
    cpp.table("char * const", "EMBEDDED_TEXTS", rows, "CONST_EMBEDDED_TEXTS", "[CONST_EMBEDDED_COLUMNS]")
    ctx.data["embedded_texts"] = {"columns": [[name, codec] for name, codec in LANGUAGES], "rows": data}
    return {"ConstDataTxtEmb.cpp": cpp}
