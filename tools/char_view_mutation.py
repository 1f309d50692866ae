#!/usr/bin/env python3
"""Random character values from tools/game_server.py to the character client's test program,
which runs real character views: on the ready connection the server defines NPCs and players,
then sends 20,000 random messages of a fixed, printed seed: creations and removals of character
agents (ids around the id limit and beyond, positions that are not numbers), NPC definitions with
any model file and scale, player records with any appearance word, value updates (160) with
composite appearance words, looks and glows, and typed updates (163) of the bars and morale
with NaN, infinite, zero and huge values; a player title (245) ends the run. The test program
fails on an assertion or crash and checks after every pump that the views' table and the
character records stay within the id limit; this script checks that it ran to the end and that
the server could decode everything it was sent back.

  char_view_mutation.py LAUNCHER TEST_PROGRAM
"""
import json
import os
import random
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from char_client_check import START, TEAM, create  # noqa: E402
from check_util import check, summary  # noqa: E402

SEED = 0x183C
VALUES = 20000
ID_LIMIT = 1 << 20  # the agent model's id limit
END = [245, [99, 2]]

INF, NAN = float("inf"), float("nan")
FLOATS = [NAN, INF, -INF, 0.0, -0.0, 1.0e30, -1.0e30, 0.5, 100.0, -3.0]
# Value types that reach the views: composite appearance (0, 14, 15), NPC look (11), flags (12),
# glow (29), model value (31), table bytes (36, 37); the rest at random.
WORD_TYPES = [0, 0, 14, 15, 11, 12, 29, 31, 36, 37]
# Typed floats: the three bars (16-18) and morale (52-56).
FLOAT_TYPES = [16, 17, 18, 52, 53, 55, 56]


def f32_bits(value):
    return struct.unpack("<I", struct.pack("<f", value))[0]


def messages(rng):
    """The run's messages after the set-up, VALUES of them."""
    def agent():
        pick = rng.randrange(8)
        if pick == 0:
            return rng.choice([0, ID_LIMIT - 1, ID_LIMIT, ID_LIMIT + 1, 0xFFFFFFFF])
        if pick == 1:
            return rng.getrandbits(32)
        return 10 + rng.randrange(12)

    def word():
        pick = rng.randrange(4)
        if pick == 0:
            return rng.choice([0, 1, 0xFFFFFFFF, 0x80000000, 0x100000])
        return rng.getrandbits(32) if pick == 1 else rng.getrandbits(rng.choice([8, 16, 24]))

    def coordinate():
        return rng.choice(FLOATS) if rng.randrange(4) == 0 else rng.uniform(-2000.0, 2000.0)

    out = []
    for _ in range(VALUES):
        kind = rng.randrange(10)
        if kind == 0:
            n = rng.randrange(6)
            identity = (0x30000000 if rng.randrange(2) else 0x20000000) + n
            out.append(create(agent(), identity, coordinate(), coordinate()))
        elif kind == 1:
            out.append([34, [agent()]])
        elif kind == 2:
            out.append([86, [rng.randrange(1, 6), word(), 0, word(), 0, rng.getrandbits(8), 5, 7, chr(0x105)]])
        elif kind == 3:
            out.append([89, [rng.randrange(1, 6), agent(), word(), 0, 0, 0, "Ann"]])
        elif kind in (4, 5, 6):
            value_type = rng.choice(WORD_TYPES) if rng.randrange(4) else rng.randrange(70)
            out.append([160, [value_type, agent(), word()]])
        else:
            value_type = rng.choice(FLOAT_TYPES)
            value = rng.choice(FLOATS) if rng.randrange(2) else rng.uniform(-1.0e6, 1.0e6)
            out.append([163, [value_type, agent(), f32_bits(value)]])
    return out


def main():
    launcher, program = sys.argv[1], sys.argv[2]
    print(f"seed {SEED:#x}, {VALUES} values")
    rng = random.Random(SEED)
    setup = [[32, [START]], [243, [TEAM]]]
    setup += [[86, [n, 0x1E000 + n, 0, 100 << 24, 0, 0x30, 5, 7, chr(0x105)]] for n in range(1, 6)]
    setup += [[89, [n, 9 + n, 0x100000 * n, 0, 0, 0, "Ann"]] for n in range(1, 6)]
    rules = [{"on": "ready", "send": setup + messages(rng) + [END]}]
    with tempfile.TemporaryDirectory() as tmp:
        log, script = os.path.join(tmp, "game.log"), os.path.join(tmp, "script.json")
        with open(script, "w") as f:
            json.dump({"rules": rules}, f)
        status = subprocess.run([sys.executable, os.path.join(HERE, "game_server.py"), "--port", "0",
                                 "--limit", "500", "--log", log, "--script", script, "--run", launcher, program,
                                 "--gtest_filter=CharViewMutation.*", "--gtest_brief=1"]).returncode
        with open(log, encoding="utf-8") as f:
            events = [json.loads(line) for line in f if line.strip()]
    check(status == 0, f"the test program failed ({status})")
    sent = [e for e in events if e["event"] == "sent"]
    check(len(sent) == len(rules[0]["send"]), f"the server sent {len(sent)} of {len(rules[0]['send'])} messages")
    check(any(e["event"] == "message" and e["code"] == 9 for e in events), "the client did not leave")
    check(not any(e["event"] == "bad_message" for e in events), "the server could not decode a message")
    return summary("character view mutation")


if __name__ == "__main__":
    sys.exit(main())
