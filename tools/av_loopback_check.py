#!/usr/bin/env python3
"""Runs the agent view's loopback test against tools/game_server.py: on the ready connection the
server sets its clock and team, defines two NPCs and creates three of their character agents
(10, 11, 12); then, one step per request 94 of the test, it sends agent 11 walking (a move order
and 2 s of its time), stops it, removes agent 10, creates agent 13 and agent 10 again and removes
agent 12. Each step ends with a player title (245, 7 and the step's number). The test checks the
views after every step; this script checks that every step went out and the client left.

With --monsters, the server announces the generator's monster classes (content
composites/monsters.txt: model, skin texture and appearance word) as NPC entries 1-3, creates
agents 10-13 of classes 1, 2, 2 and 3 and ends with the title marker; the test checks the monster
composites their character views make.

  av_loopback_check.py LAUNCHER TEST_PROGRAM
  av_loopback_check.py --monsters CONTENT LAUNCHER TEST_PROGRAM
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from char_client_check import START, TEAM, create  # noqa: E402
from check_util import check, run_game_script, summary  # noqa: E402

NPC = 0x20000000


def marker(step):
    return [245, [7, step]]


READY = [[32, [START]], [243, [TEAM]],
         [86, [1, 0x1E001, 0, 100 << 24, 0, 0x30, 5, 7, chr(0x105)]],
         [86, [2, 0x1E002, 0, 100 << 24, 0, 0x30, 5, 7, chr(0x105)]],
         create(10, NPC + 1, 200.0, 300.0), create(11, NPC + 2, 300.0, 400.0), create(12, NPC + 1, 500.0, 500.0),
         marker(1)]
STEPS = [
    [[42, [11, (700.0, 400.0), 0, 0]], [31, [2000]], marker(2)],
    [[41, [11]], [34, [10]], marker(3)],
    [create(13, NPC + 2, 450.0, 250.0), create(10, NPC + 1, 250.0, 350.0), marker(4)],
    [[34, [12]], marker(5)],
]


def run_steps(launcher, program, test_filter, variable, ready, steps):
    """The ready messages, then one step per request 94 of the test (its marker last): the test
    passed, every message went out, the test asked for every step and the server decoded all."""
    rules = [{"on": "ready", "send": ready}] + [{"on": 94, "times": 1, "send": s} for s in steps]
    status, events, _ = run_game_script(launcher, program, test_filter, rules, variable)
    check(status == 0, f"the test program failed ({status})")
    sent = [e for e in events if e["event"] == "sent"]
    expected = len(ready) + sum(len(s) for s in steps)
    check(len(sent) == expected, f"the server sent {len(sent)} of {expected} messages")
    marks = [e["fields"][0] for e in events if e["event"] == "message" and e["code"] == 94]
    check(marks == list(range(1, len(steps) + 2)), f"the test asked for the steps {marks}")
    check(not any(e["event"] == "bad_message" for e in events), "the server could not decode a message")


def monsters_ready(content):
    sys.path.insert(0, os.path.join(HERE, "content"))
    import composites
    classes = composites.monster_classes(content)
    defined = [[86, [n, model, skin, word, 0, 0x30, 5, 7, chr(0x105)]]
               for n, (_, model, skin, word) in enumerate(classes, 1)]
    agents = [create(10 + i, NPC + c, 200.0 + 100 * i, 300.0) for i, c in enumerate((1, 2, 2, 3))]
    return [[32, [START]], [243, [TEAM]]] + defined + agents + [marker(1)]


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "--monsters":
        launcher, program = sys.argv[3], sys.argv[4]
        run_steps(launcher, program, "AvMonsterLoopback.*", "OV_AV_LOOPBACK_OUT", monsters_ready(sys.argv[2]), [])
        return summary("monster classes on the loopback")
    launcher, program = sys.argv[1], sys.argv[2]
    run_steps(launcher, program, "AvLoopback.*", "OV_AV_LOOPBACK_OUT", READY, STEPS)
    return summary("agent view loopback")


if __name__ == "__main__":
    sys.exit(main())
