#!/usr/bin/env python3
"""Runs the client groups' loopback test against tools/game_server.py: the server sends one of
every server message of the cinematic, gadget, guild, item, trade, mission and party groups and
every character message whose handler takes the fields in order, each field with its own value,
and this script checks that each reached its handler (by name, in order) with the values sent, and
that every request of these groups the client sent decodes to the values the test passed
(tests/Net/Game/Protocol/GcGroupsRequests.cpp writes them by the same rule as VALUE below).

  gc_groups_check.py LAUNCHER TEST_PROGRAM
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from check_util import check, summary, windows_path  # noqa: E402
from netproto import (char_tables, cine_tables, codec, gadget_tables, guild_tables,  # noqa: E402
                      item_tables, mission_tables, party_tables, trade_tables)

# The mission messages whose handlers are the mission client's own.
MISSION_BUILT = [371, 383, 384, 386, 388, 389, 390, 391, 392, 393, 394, 395, 396, 397, 398, 399, 400, 401, 402, 403,
                 404, 405, 406, 409, 410, 411, 412, 413, 414, 415, 416, 420, 421, 422, 423, 424, 425, 426, 427, 428,
                 429, 430, 431, 432, 433, 434, 435, 436, 437, 438]
# Each group's server messages and the handler each reaches (None: accepted without a call).
HANDLERS = [
    # The character messages whose glue passes the fields on in order (the others build records
    # or positions: tools/gc_game_check.py sends those).
    (char_tables, {
        49: 'CharCliOnPendingRecordCreate', 50: 'CharCliOnPendingRecordSetText',
        51: 'CharCliOnPendingRecordSetValues', 52: 'CharCliOnMsg52', 53: 'CharCliOnMsg53',
        54: 'CharCliOnAgentScale', 55: 'CharCliOnAttribChangeAck', 56: 'CharCliOnAttribSetAdd',
        57: 'CharCliOnAttribFreePoints', 58: 'CharCliOnAttribTotalPoints', 60: 'CharCliOnAttribUpdate',
        61: 'CharCliOnMsg61', 62: 'CharCliOnAgentDataRemove', 63: 'CharCliOnBuffSourceAdd',
        64: 'CharCliOnBuffSourceRemove', 65: 'CharCliOnBuffTargetAdd', 66: 'CharCliOnBuffTargetAddTimed',
        67: 'CharCliOnBuffTargetExtendTimed', 68: 'CharCliOnBuffTargetRemove', 69: 'CharCliOnMsg69',
        72: 'CharCliOnMsg72', 74: 'CharCliOnQuestComplete', 76: 'CharCliOnQuestTexts',
        78: 'CharCliOnQuestMsg78', 80: 'CharCliOnQuestAddEx', 82: 'CharCliOnQuestRemove',
        84: 'CharCliOnQuestText84', 88: 'CharCliOnPlayerName', 90: 'CharCliOnPlayerRemove',
        91: 'CharCliOnClientFlags', 92: 'CharCliOnOwnEffect3', 93: 'CharCliOnCodedTextAppend',
        94: 'CharCliOnPlayerChat', 97: 'CharCliOnPlayerChat97', 98: 'CharCliOnCommanderMsg98',
        99: 'CharCliOnCommanderMsg99', 100: 'CharCliOnSkillMsg100', 101: 'CharCliOnSkillMsg101',
        104: 'CharCliOnSkillMsg104', 105: 'CharCliOnSkillMsg105', 106: 'CharCliOnDownloadRequest',
        107: 'CharCliOnMsg107', 108: 'CharCliOnMsg108', 111: 'CharCliOnEquipmentSlot',
        112: 'CharCliOnFormationValue', 113: 'CharCliOnHenchmanAdd', 114: 'CharCliOnHeroActivate',
        117: 'CharCliOnHeroDeactivate', 118: 'CharCliOnHeroDisable', 119: 'CharCliOnHeroEnable',
        121: 'CharCliOnHeroMsg121', 122: 'CharCliOnMsg122', 123: 'CharCliOnMsg123', 124: 'CharCliOnValue124',
        125: 'CharCliOnValue125', 128: 'CharCliOnDialogTextAppend', 129: 'CharCliOnDialogShow',
        130: 'CharCliOnMsg130', 132: 'CharCliOnStringList', 133: 'CharCliOnVendorMsg133',
        134: 'CharCliOnVendorMsg134', 136: 'CharCliOnMannequinClear', 138: 'CharCliOnExploreGridData',
        143: 'CharCliOnMapMarkerRemove', 144: 'CharCliOnMapMarkerUpdate144',
        145: 'CharCliOnMapMarkerUpdate145', 148: 'CharCliOnEffectListSet', 150: 'CharCliOnProgressBit',
        151: 'CharCliOnLocationMsg151', 152: 'CharCliOnLocationMsg152', 153: 'CharCliOnMsg153',
        154: 'CharCliOnMsg154', 155: 'CharCliOnAgentAppearanceOverride', 156: 'CharCliOnAgentNameSet',
        157: 'CharCliOnMorale', 158: 'CharCliOnCharacterMsg158', 161: 'CharCliOnAgentValueUpdate',
        164: 'CharCliOnAgentStateUpdate', 166: 'CharCliOnMsg166', 167: 'CharCliOnAgentTableValue',
        168: 'CharCliOnAgentViewAction12', 170: 'CharCliOnAgentSound', 171: 'CharCliOnMinionAdd',
        172: 'CharCliOnAgentInitReporting', 173: 'CharCliOnObserveAgent', 174: 'CharCliOnObserverMsg174',
        175: 'CharCliOnAppearanceSwitch', 176: 'CharCliOnOwnNameOverride', 177: 'CharCliOnPlayerObserverTimer',
        178: 'CharCliOnPlayerObserve', 179: 'CharCliOnPetAdd', 180: 'CharCliOnPetRemove',
        181: 'CharCliOnPetRename', 182: 'CharCliOnMsg182', 183: 'CharCliOnProfessionSecondaryBits',
        184: 'CharCliOnProfessionSet', 185: 'CharCliOnMsg185', 186: 'CharCliOnDamageMonitorAdd',
        187: 'CharCliOnDamageMonitorClear', 188: 'CharCliOnMissionAdd', 189: 'CharCliOnMissionMsg189',
        190: 'CharCliOnMissionMsg190', 191: 'CharCliOnCharacterRefresh', 192: 'CharCliOnMsg192',
        194: 'CharCliOnScoresSet', 195: 'CharCliOnScoresAppend', 196: 'CharCliOnNpcWindow196',
        197: 'CharCliOnInteractionAgent', 198: 'CharCliOnNpcWindow198', 199: 'CharCliOnVendorReply',
        201: 'CharCliOnNpcWindow201', 202: 'CharCliOnNpcWindow202', 203: 'CharCliOnNpcWindow203',
        204: 'CharCliOnNpcWindow204', 205: 'CharCliOnVendorNotice', 206: 'CharCliOnNpcWindow206',
        207: 'CharCliOnVendorMsg207', 208: 'CharCliOnSkillMsg208', 209: 'CharCliOnSkillMsg209',
        210: 'CharCliOnSkillMsg210', 211: 'CharCliOnSkillMsg211', 213: 'CharCliOnMsg213',
        214: 'CharCliOnMsg214', 215: 'CharCliOnSkillMsg215', 216: 'CharCliOnStringList',
        217: 'CharCliOnListSet217', 218: 'CharCliOnSkillMsg218', 220: 'CharCliOnSkillMsg220',
        221: 'CharCliOnSkillMsg221', 222: 'CharCliOnSkillMsg222', 223: 'CharCliOnSkillMsg223',
        224: 'CharCliOnSkillPrefs', 226: 'CharCliOnVendorMsg226', 227: 'CharCliOnSkillMsg227',
        228: 'CharCliOnSkillMsg227', 229: 'CharCliOnSkillMsg229', 230: 'CharCliOnSkillMsg230',
        231: 'CharCliOnSkillMsg231', 232: 'CharCliOnSkillMsg232', 233: 'CharCliOnSkillMsg233',
        235: 'CharCliOnFactionPoints1', 236: 'CharCliOnFactionPoints2', 237: 'CharCliOnFactionPoints3',
        238: 'CharCliOnFactionPoints4', 239: 'CharCliOnOwnCharacterEffect', 240: 'CharCliOnUnlockBits',
        241: 'CharCliOnCharacterMsg241', 242: 'CharCliOnCharacterMsg242', 243: 'CharCliOnPlayerTeam',
        245: 'CharCliOnPlayerTitle', 246: 'CharCliOnTitleUpdate', 248: 'CharCliOnTraderMsg248',
        249: 'CharCliOnAgentCharacterRemove', 250: 'CharCliOnListSet217', 252: 'CharCliOnEffectMsg252',
        253: 'CharCliOnEffectValues253', 254: 'CharCliOnMsg254',
    }),
    (cine_tables, {
        256: 'CiCliOnMsg256', 257: 'CiCliOnMsg257', 258: 'CiCliOnMsg258', 259: 'CiCliOnMsg259',
        260: 'CiCliOnMsg260', 261: 'CiCliOnMsg261', 262: 'CiCliOnMsg262', 263: 'CiCliOnMsg263',
    }),
    # The gadget client's own handlers record nothing (its tests check them).
    (gadget_tables, {**{code: None for code in gadget_tables.SERVER}, 269: 'CharCliOnNpcInteraction'}),
    # The guild client's own handlers record nothing (tools/guild_client_check.py checks them).
    (guild_tables, {code: None for code in guild_tables.SERVER}),
    # The item and trade clients' own handlers record nothing (their tests check them).
    (item_tables, {code: None for code in item_tables.SERVER}),
    (trade_tables, {code: None for code in trade_tables.SERVER}),
    # The mission client's own handlers record nothing (tools/ms_client_check.py,
    # tools/ms_tourn_check.py and tools/ms_session_check.py check them), nor does the party
    # client's 417.
    (mission_tables, {**{code: None for code in MISSION_BUILT},
        **{code: None for code in list(range(372, 383)) + [407, 408, 418, 419]}, 417: None,
    }),
    # The party client's own handlers record nothing (tools/party_client_check.py checks them).
    (party_tables, {code: None for code in party_tables.SERVER}),
]
WIDTH = {1: 0xFF, 2: 0xFFFF}
# The handlers that take the fields themselves rather than the record.
TYPED = ('CiCli', 'CharCli')


def value(code, i, f):
    """The value of field i (from 1) of message or request code, as the test writes them too."""
    if f.kind == 'int':
        return (code * 100 + i) & WIDTH.get(f.size, 0xFFFFFFFF)
    if f.kind == 'raw32':
        return code * 100 + i
    if f.kind == 'dword2':
        return [1.5, 2.5]
    if f.kind == 'blob':
        return bytes(range(f.size)).hex()
    if f.kind == 'string':
        return 't%d' % code
    if f.kind == 'array':
        return [1, 2]
    if f.kind == 'group':
        return [[value(code, j, g) for j, g in enumerate(f.fields, 1)]]
    raise ValueError(f.kind)


def values(code, text):
    return [value(code, i, f) for i, f in enumerate(codec.Format(code, text).fields, 1)]


def expected_call(name, code, text):
    """The line the handler's stand-in records for the message's values."""
    fields = codec.Format(code, text).fields
    vals = values(code, text)
    if not name.startswith(TYPED):
        if all(f.kind in ('int', 'raw32') for f in fields):
            return '%s([%s])' % (name, ' '.join(str(v) for v in vals))
        return None
    args = []
    for f, v in zip(fields, vals):
        if f.kind == 'string':
            args.append('"%s"' % v)
        elif f.kind == 'array':
            args += [str(len(v)), '[%s]' % ' '.join(map(str, v))]
        else:
            args.append(str(v))
    return '%s(%s)' % (name, ', '.join(args))


def main():
    launcher, program = sys.argv[1], sys.argv[2]
    sent, expected = [], []
    for module, names in HANDLERS:
        for code, text in sorted(module.SERVER.items()):
            if code not in names:
                continue
            sent.append([code, values(code, text)])
            if names[code]:
                expected.append((names[code], expected_call(names[code], code, text)))
    with tempfile.TemporaryDirectory() as tmp:
        log, script, calls = (os.path.join(tmp, n) for n in ('game.log', 'script.json', 'calls.txt'))
        with open(script, 'w') as f:
            json.dump([{'on': 'ready', 'conn': 1, 'send': sent}], f)
        env = dict(os.environ, OV_GROUPS_CALLS=windows_path(calls))
        status = subprocess.run([sys.executable, os.path.join(HERE, 'game_server.py'), '--port', '0',
                                 '--limit', '240', '--log', log, '--script', script, '--run', launcher, program,
                                 '--gtest_filter=GcGroupsLoopback.*', '--gtest_brief=1'], env=env).returncode
        with open(log, encoding='utf-8') as f:
            events = [json.loads(line) for line in f if line.strip()]
        got = open(calls, encoding='utf-8').read().splitlines() if os.path.exists(calls) else []
    check(status == 0, 'the test program failed (%d)' % status)
    check(len(got) == len(expected), '%d handler calls, %d expected' % (len(got), len(expected)))
    for line, (name, want) in zip(got, expected):
        if not line.startswith(name + '(') or (want is not None and line != want):
            check(False, 'call %s, expected %s' % (line, want or name))
    # Every request carries the batch bit, the code-only ones (105, trade 1, ...) too.
    if not all(e['batch'] for e in events if e['event'] == 'message'):
        check(False, 'a request without the batch bit')
    requests = [(e['code'], e['fields']) for e in events if e['event'] == 'message' and e['code'] != 9]
    # Message 399 asks to observe: request 144 goes out once before the test's own.
    if [c for c, _ in requests].count(144) == 2:
        requests.remove((144, []))
    # Trade message 0 opens a trade, answered with request 0 before or after the test's own.
    if [c for c, _ in requests].count(0) == 2:
        requests.remove((0, values(0, trade_tables.CLIENT[0])))
    # The mission client answers the server's instance, manifest and load messages (142, 143 and
    # 151-154) before the test's own requests: only the last of each counts, and the test sends
    # no 153 of its own.
    for code in (142, 143, 151, 152, 153, 154):
        for earlier in [r for r in requests if r[0] == code][:None if code == 153 else -1]:
            requests.remove(earlier)
    want = {}
    for module in (cine_tables, guild_tables, item_tables, trade_tables, mission_tables, party_tables):
        for code, text in module.CLIENT.items():
            want[code] = values(code, text)
    got_requests = dict(requests)
    check(len(got_requests) == len(requests), 'a request sent twice')
    for code in sorted(got_requests):
        if json.dumps(got_requests[code]) != json.dumps(want.get(code)):
            check(False, 'request %d: decoded %s, expected %s' % (code, got_requests[code], want.get(code)))
    check(len(got_requests) == 91, '%d requests, 91 expected' % len(got_requests))
    if any(e['event'] == 'bad_message' for e in events):
        check(False, 'the server could not decode a request')
    return summary('client groups')


if __name__ == '__main__':
    sys.exit(main())
