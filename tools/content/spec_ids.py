"""The text ids that the program's own code names, with the parameter slots their texts use.

Slots 1-6 are the numeric tokens %num1%..%num6%; 7-9 and 10-12 are %str1%..%str3%. Ids whose
whole text is fixed (line break, gender markers) are in FIXED_TEXTS instead.
"""

NONE = 100298  # no text

# Texts that are not "#id": the string file holds exactly these.
FIXED_TEXTS = {
    2: "\n",
    8: "%str1%",
    10: "[female]",
    11: "[male]",
}


def _span(first, last):
    return list(range(first, last + 1))


# Ids of the fixed tables and of the program's own messages, by where they are used.
TABLE_IDS = {
    "chapter": [41844, 41845, 41846, 41847, 57896, 72577, 2153, 2155, 40924, 40926, 57897, 72578,
                2154, 40923, 40925, 40927, 57898, 72579],
    "dye": _span(2156, 2166) + [53231, 53649, 92318],
    "modifier": _span(24968, 24984)[::2] + _span(2001, 2026) + _span(2028, 2039) + _span(2397, 2408),
    "faction": [27709, 27710, 27711, 95122],
    "quest_reward": [33633, 33635, 33634],
    "profession": _span(2040, 2048) + [31548, 31549] + _span(2049, 2057) + [31553, 31554]
                  + _span(2058, 2066) + [31556, 34524],
    "account_feature": [2073, 2074, 2075, 2076, 2077, 78987],
    "store_state": _span(40400, 40460),
    "tournament": [59135, 75506] + _span(81892, 81921),
    "observe": _span(2663, 2669) + [65454, 69103, 69104],
    "observe_kind": _span(2684, 2698) + [34457, 31743] + _span(59957, 59966),
    "country": _span(203, 398),
    "calendar": _span(1592, 1629) + [1632, 1633, 1636, 1637, 1638, 1639, 1640, 1641, 1642],
    "motd": _span(100057, 100082),
}

# Ids whose texts take parameters: id -> slots.
PARAMETER_SLOTS = {
    2498: [1], 2499: [1], 2500: [1, 2], 2501: [1, 2],              # money amounts
    1630: [2, 3, 4], 61774: [2, 3, 4], 1631: [2, 4, 10, 12],       # dates
    31896: [8, 9], 31895: [7, 8, 9], 1635: [1, 10], 59835: [1, 2, 10, 11],
    1634: [7, 8, 12], 100275: [7, 8, 12],                          # times of day
    73504: [1, 2], 73499: [1, 2], 73500: [1, 2], 73501: [1, 2], 73497: [1, 2], 73496: [1, 2],
}


def token(slot):
    return f"%num{slot}%" if slot <= 6 else f"%str{(slot - 7) % 3 + 1}%"


def all_ids():
    """Every id named here, sorted."""
    ids = set(FIXED_TEXTS) | set(PARAMETER_SLOTS)
    for group in TABLE_IDS.values():
        ids.update(group)
    return sorted(ids)
