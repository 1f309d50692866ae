#!/usr/bin/env python3
"""Runs the agent view's attack road against tools/game_server.py: on the ready connection the
server sets the instance (player 1), defines an NPC and the own player (agent 10, health of 100
points) and creates both characters near each other; on the test's request 94 it sends in one
packet the NPC's (agent 11) attack on the player (agent value 4), its first-hit binder (agent
value 1) and the player's health change of -0.25 from the NPC (state 16). Each part ends with a
player title (245, 7 and the part's number). The test checks when the hit shows; this script
checks that everything went out in the parts asked for and the client left.

  av_attack_road_check.py LAUNCHER TEST_PROGRAM
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from char_client_check import START, TEAM, create  # noqa: E402
from check_util import check, run_game_script, summary  # noqa: E402

NPC = 0x20000000
PLAYER_AGENT, NPC_AGENT = 10, 11
HEALTH_MAX = 42  # agent value: the health bar's maximum


def f32(value):
    return struct.unpack("<I", struct.pack("<f", value))[0]


def marker(step):
    return [245, [7, step]]


READY = [[32, [START]], [414, [1, 10, 1, 0, 0, 0]], [243, [TEAM]],
         [86, [1, 0x1E001, 0, 100 << 24, 0, 0x30, 5, 7, chr(0x105)]],
         [89, [1, PLAYER_AGENT, 0, 0, 0, 0, 'Ann']],
         create(PLAYER_AGENT, 0x30000001, 400.0, 400.0), create(NPC_AGENT, NPC + 1, 450.0, 400.0),
         [160, [HEALTH_MAX, PLAYER_AGENT, 100]],
         marker(1)]
ATTACK = [[161, [4, NPC_AGENT, PLAYER_AGENT, 0]], [160, [1, NPC_AGENT, 0]],
          [164, [16, PLAYER_AGENT, NPC_AGENT, f32(-0.25)]], marker(2)]


def main():
    launcher, program = sys.argv[1], sys.argv[2]
    rules = [{"on": "ready", "send": READY}, {"on": 94, "times": 1, "send": ATTACK}]
    status, events, _ = run_game_script(launcher, program, "AvAttackRoad.*", rules, "OV_AV_ROAD_OUT")
    check(status == 0, f"the test program failed ({status})")
    sent = [e for e in events if e["event"] == "sent"]
    expected = len(READY) + len(ATTACK)
    check(len(sent) == expected, f"the server sent {len(sent)} of {expected} messages")
    marks = [e["fields"][0] for e in events if e["event"] == "message" and e["code"] == 94]
    check(marks == [1], f"the test asked for the parts {marks}")
    check(not any(e["event"] == "bad_message" for e in events), "the server could not decode a message")
    return summary("agent view attack road")


if __name__ == "__main__":
    sys.exit(main())
