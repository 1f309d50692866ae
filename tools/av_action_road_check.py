#!/usr/bin/env python3
"""Runs the agent view's action road against tools/game_server.py: on the ready connection the
server defines an NPC and creates two characters of it (agents 3 and 11); on the test's requests
94 it sends, one part each, NPC 11's three cheers (agent values 25, 26 and 27 with their ranks,
each followed by the sequence, value 22), its activation end with effect (49) and an
interruption (59), a map marker numbered 3 far from agent 3 followed by the observer's turn to
watch that marker (message 174), casts and attack skills of skills 1-12 and 42 at agent 3 (agent
values 60 and 50), and a bow (item message 357) that NPC 11 equips (111) and attacks agent 3 with
(agent value 4), then the look of another NPC entry that NPC 11 borrows and returns (175). Each
part ends with a player title (245, 7 and the part's number). A second
run's server makes an explorable battle instance in which the own party takes an NPC henchman,
listed by its name. The tests check the ghosts, the sound, the focus, the streak and the allies;
this script checks that every part went out in the order asked for and the client left.

  av_action_road_check.py LAUNCHER TEST_PROGRAM
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from av_loopback_check import run_steps  # noqa: E402
from char_client_check import START, TEAM, create  # noqa: E402
from check_util import summary  # noqa: E402

NPC = 0x20000000
WATCHED, CHEERING = 3, 11
# Cast (agent value 60), then used as attack skills (50); 42 is an attack skill of the generated
# skill table.
SKILLS = list(range(1, 13)) + [42]
BOW, BOW_TYPE = 6, 5  # the item (type 5) NPC 11 takes in hand (equipment message 111) and attacks with
# The look NPC 11 borrows (message 175) and returns: NPC entry 4 of the generator's plain monster
# model, which the test stores in its archive.
LOOK, LOOK_MODEL = 4, 124738


def marker(step):
    return [245, [7, step]]


def value(kind, agent, word):
    return [160, [kind, agent, word]]


READY = [[32, [START]], [243, [TEAM]],
         [86, [1, 0x1E001, 0, 100 << 24, 0, 0x30, 5, 7, chr(0x105)]],
         create(WATCHED, NPC + 1, 200.0, 300.0), create(CHEERING, NPC + 1, 450.0, 400.0),
         marker(1)]
STEPS = [
    [value(25, CHEERING, 1), value(22, CHEERING, 0x3730E023),
     value(26, CHEERING, 9), value(22, CHEERING, 0x3730E024),
     value(27, CHEERING, 2), value(22, CHEERING, 0x3730E025), marker(2)],
    [value(49, CHEERING, 0), value(59, CHEERING, 0), marker(3)],
    [[141, [WATCHED, (800.0, 900.0), 0, 0, 0, 0, 'gate']], [174, [WATCHED, 0]], marker(4)],
    [[161, [60, CHEERING, WATCHED, skill]] for skill in SKILLS] +
    [[161, [50, CHEERING, WATCHED, skill]] for skill in SKILLS] + [marker(5)],
    [[357, [BOW, 0x1E001, BOW_TYPE, 0, 57400, 0, 0, 0, 0, 50, 1, 'Bow', []]], [111, [CHEERING, 0, BOW]],
     [161, [4, CHEERING, WATCHED, 0]], marker(6)],
    [[86, [LOOK, LOOK_MODEL, 0, 100 << 24, 0, 0x30, 5, 7, chr(0x108)]], [175, [CHEERING, LOOK]], marker(7)],
    [[175, [CHEERING, 0]], marker(8)],
]


# The allies by name: an explorable battle instance (kind 1); two NPC entries whose info lists them
# by name (0x20), one named as the henchman the own party takes (messages 471, 452, 472, 439).
HENCHMAN, STRANGER = 12, 13
BATTLE_READY = [[32, [START]], [414, [1, 10, 1, 0, 0, 1]], [243, [TEAM]], marker(1)]
BATTLE_STEPS = [
    [[86, [2, 0x1E001, 0, 100 << 24, 0, 0x20, 5, 7, chr(0x106)]],
     [86, [3, 0x1E001, 0, 100 << 24, 0, 0x20, 5, 7, chr(0x107)]],
     create(HENCHMAN, NPC + 2, 300.0, 300.0), create(STRANGER, NPC + 3, 350.0, 300.0),
     [471, [1]], [452, [1, HENCHMAN, chr(0x106), 1, 2]], [472, [1]], [439, [1, 1]], marker(2)],
]


def main():
    launcher, program = sys.argv[1], sys.argv[2]
    run_steps(launcher, program, "AvActionRoad.Cheers*", "OV_AV_ACTION_ROAD_OUT", READY, STEPS)
    run_steps(launcher, program, "AvActionRoad.Henchmen*", "OV_AV_ACTION_ROAD_OUT", BATTLE_READY, BATTLE_STEPS)
    return summary("agent view action road")


if __name__ == "__main__":
    sys.exit(main())
