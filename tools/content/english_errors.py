"""The play profile's English error texts, by text id: every text the error tables can show (the
generic table, the replies' special texts, suspensions, the territory texts, the address suffixes and
the store's sub-code texts). The error box adds each code's number, so texts whose cause the tables
leave open say what failed in plain words.
"""

GENERIC = {
    17: "Choose your territory on the login screen and try again.",
    1243: "The server is too busy. Please try again in a few minutes.",
    1244: "The server is down for maintenance. Please try again later.",
    1245: "Your game version is out of date. Restart the game to update it.",
    1246: "The server asks you to confirm this action. Go on?",
    1247: "The request timed out. Please try again.",
    1248: "That character could not be found.",
    1249: "That character is already playing.",
    1250: "Your account has no room for another character.",
    1251: "That character cannot be deleted now.",
    1252: "That e-mail address is already used by another account.",
    1253: "The server refused the request.",
    1254: "The game data on this computer is damaged. Restart the game to repair it.",
    1255: "The connection to the server was refused.",
    1256: "The server did not answer in time.",
    1257: "The connection to the game server was lost.",
    1258: "The login server could not be reached.",
    1259: "Your account is locked. Contact support.",
    1261: "Your account has not been activated yet.",
    1263: "That map cannot be entered now.",
    1264: "That name is already taken.",
    1265: "The network connection was closed.",
    1266: "The server is full. Please try again later.",
    1267: "Your party cannot travel there.",
    1268: "You do not have access to that map.",
    1269: "No account uses that e-mail address.",
    1270: "The name %str1% is already taken.",
    1271: "Your account has been suspended.",
    1273: "The name %str1% is already taken.",
    1274: "The name %str1% is not allowed.",
    1275: "The name %str1% is reserved.",
    1277: "%str1% is not a known account.",
    1278: "%str1% could not be changed.",
    1279: "The game server closed the connection.",
    1280: "Too many failed logins. Please wait a while before trying again.",
    1281: "That character belongs to another campaign.",
    1282: "That district is full.",
    1283: "The connection was interrupted.",
    1284: "Your account has been closed.",
    1285: "The account request failed.",
    1286: "The account service is not available.",
    1287: "The account data could not be read.",
    1288: "Your trial has ended.",
    1289: "The map moved to another server. Please travel again.",
    1290: "The map is not available on this server.",
    1291: "The map's instance is full.",
    1297: "That item cannot be used here.",
    1298: "That character cannot be renamed now.",
    1299: "Your account is already logged in elsewhere.",
    1300: "You were logged out because your account logged in elsewhere.",
    1301: "The login was cancelled.",
    1302: "That name does not meet the naming rules.",
    1303: "The request is not allowed for this account.",
    1304: "The game session expired.",
    1305: "This computer is not allowed to log in.",
    1306: "Logins from your network are blocked.",
    31412: "The account's security check",
    31413: "%str1% failed. Please try again.",
    41983: "The game has been updated. Restart it to go on.",
    47358: "The game could not be resumed.",
    59815: "The server is restarting. Please try again shortly.",
    61773: "This character is locked while a transfer is under way.",
    81475: "The character's data is being moved. Please try again later.",
    81862: "The licence agreement",
    81864: "The account's validation",
    81871: "Your account needs to be validated before you log in.",
    81872: "%str1% has not been accepted yet.",
    81873: "%str1% is not finished yet.",
    82873: "Your account has been moved. Log in with its new address.",
    87738: "The name %str1% cannot be used for a paid rename.",
    88054: "%str1% has been renamed too recently.",
    89055: "Your account is not available in your region.",
    99707: "Type the code to finish logging in.",
}

# Suspensions: permanent (by reason), then for a number of hours.
SUSPENSIONS = {
    1307: "Your account has been closed for cheating.",
    1308: "Your account has been closed for abusive language.",
    1309: "Your account has been closed for trading with real money.",
    1310: "Your account has been closed.",
    1311: "Your account has been closed for using another player's account.",
    1312: "Your account has been closed for payment fraud.",
    1313: "Your account has been closed for harassment.",
    1314: "Your account has been closed for exploiting faults.",
    1315: "Your account has been closed for automated play.",
    81870: "Your account has been closed at its holder's request.",
    81874: "Your account has been closed for sharing its password.",
    81875: "Your account has been closed for a breach of the licence.",
    88053: "Your account has been closed. Contact support for details.",
    1316: "Your account is suspended for %num1% hours for cheating.",
    1317: "Your account is suspended for %num1% hours for abusive language.",
    1318: "Your account is suspended for %num1% hours for trading with real money.",
    1319: "Your account is suspended for %num1% hours for spamming.",
    1320: "Your account is suspended for %num1% hours for disrupting play.",
    1321: "Your account is suspended for %num1% hours for an offensive name.",
    1322: "Your account is suspended for %num1% hours for automated play.",
    1323: "Your account is suspended for %num1% hours.",
    1324: "Your account is suspended for %num1% hours for leaving matches.",
    1325: "Your account is suspended for %num1% hours for harassment.",
    1326: "Your account is suspended for %num1% hours for exploiting faults.",
    1327: "Your account is suspended for %num1% hours for impersonation.",
    1328: "Your account is suspended for %num1% hours for scamming.",
    1329: "Your account is suspended for %num1% hours for a payment dispute.",
    1330: "Your account is suspended for %num1% hours for sharing its password.",
    1331: "Your account is suspended for %num1% hours for advertising.",
    1332: "Your account is suspended.",
    1333: "Your account is suspended for %num1% hours while it is checked.",
    1334: "Your account is suspended for %num1% hours at its holder's request.",
    79423: "%str1% Your account is suspended for %num1% hours.",
    81877: "A security check found a problem.",
    85985: "Your account is suspended for %num1% hours for a breach of the licence.",
}

# The territory texts and the servers' addresses after a message.
ADDRESSES = {
    1241: "%str1%\nServer: %str2%",
    38864: "%str1%\nServer: %str2%, last game: %str3%",
    1295: "Your account belongs to the %str1% territory. %str2%",
    1296: "Your account belongs to the %str1% territory (server %str2%). %str3%",
}

STORE = {
    40825: "The store is closed for now. Please try again later.",
    41252: "The store could not reach your account.",
}
# The store's sub-code texts, as runs: each says what step failed; the box shows the full number.
_STORE_RUNS = [
    ("The store could not complete the order.", [(39372, 39488), (38529, 38535), (40463, 40463), (40833, 40833)]),
    ("The store could not take the payment.", [(81326, 81472), (81086, 81096), (58887, 58887), (68153, 68153)]),
    ("The store could not deliver the item.", [(78168, 78168), (77601, 77602), (77643, 77643)]),
]
for _text, _runs in _STORE_RUNS:
    for _first, _last in _runs:
        STORE.update({text_id: _text for text_id in range(_first, _last + 1)})

TEXTS = {}
for _group in (GENERIC, SUSPENSIONS, ADDRESSES, STORE):
    TEXTS.update(_group)
