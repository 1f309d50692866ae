#!/usr/bin/env python3
"""Runs the gadget and item views' loopback test against tools/game_server.py: on the ready
connection the server announces gadget 2 (the test archive's gadget model 0x6d01) and items 5
and 6 of type 2 (the item model 0x6d03), says the gadget agent 30 holds item agents 20 and 21
(message 364), defines an NPC class and creates the player's character 10, the gadget and the
two items. One step per request 94 of the test: the gadget's state turns active (message 280),
which opens it; then the item client's pick-up of item 5 by agent 10 (349) and the character's
pick-up value 39 (160). Each step ends with a player title (245, 7 and the step's number). The
test compares its views' states, sounds and notices with the order they must take; this script
checks that every step went out and the client left.

  av_gadget_item_check.py LAUNCHER TEST_PROGRAM
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from av_loopback_check import NPC, marker, run_steps  # noqa: E402
from char_client_check import START, TEAM, create  # noqa: E402
from check_util import summary  # noqa: E402
from gd_client_check import create as create_object  # noqa: E402

PLAYER, GADGET_AGENT, ITEM_AGENTS, ITEMS = 10, 30, (20, 21), (5, 6)
GADGET, GADGET_MODEL, ITEM_MODEL, ITEM_TYPE = 2, 0x6D01, 0x6D03, 2
DEFAULT_COLOUR = 57400
ACTIVE = 0x1


def details(item):
    return [357, [item, ITEM_MODEL, ITEM_TYPE, 0, DEFAULT_COLOUR, 0, 0, 0, 0, 50, 1, 'x', []]]


READY = [[32, [START]], [243, [TEAM]],
         [86, [1, 0x1E001, 0, 100 << 24, 0, 0x30, 5, 7, chr(0x105)]],
         [266, [GADGET, GADGET_MODEL, 0x4, 100, 'Chest']],
         details(ITEMS[0]), details(ITEMS[1]),
         create(PLAYER, NPC + 1, 100.0, 100.0),
         create_object(GADGET_AGENT, GADGET, 2),
         [364, [ITEM_AGENTS[0], GADGET_AGENT]], [364, [ITEM_AGENTS[1], GADGET_AGENT]],
         create_object(ITEM_AGENTS[0], ITEMS[0], 4), create_object(ITEM_AGENTS[1], ITEMS[1], 4),
         marker(1)]
STEPS = [
    [[280, [GADGET_AGENT, ACTIVE]], marker(2)],
    [[349, [ITEMS[0], PLAYER]], [160, [39, PLAYER, ITEMS[0]]], marker(3)],
]


def main():
    launcher, program = sys.argv[1], sys.argv[2]
    run_steps(launcher, program, "AvGadgetItemLoopback.*", "OV_AV_GADGET_OUT", READY, STEPS)
    return summary("gadget and item views loopback")

if __name__ == "__main__":
    sys.exit(main())
