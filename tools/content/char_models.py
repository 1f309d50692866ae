"""Character models whose sequence sets exercise the animation slots' fallbacks: the unarmed
stance alone, a full weapon stance, ids reached only through the fallback table, idle
variations, and 300 distinct ids. Each is a still box with sequences of its own; sequence
times are in units of 10 microseconds, event times from the sequence's start.

Key events: 1 first hit, 2 and 6 footsteps, 18 swing, 19 draw, 21 second hit."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import agent_view_check as A  # noqa: E402

# Slot family keys by use.
STANCE_4000, STANCE_2000, STANCE, ALERT = 0, 1, 2, 3
WALK, RUN_FORWARD, ATTACK, ATTACK_DRAWN, DEAD, DYING = 17, 24, 41, 44, 61, 62
WALK_ROW = (17, 18, 19, 20)  # forward, backward, back to either side
UNARMED, BOW, DAGGERS, HAMMER = 0, 4, 9, 3
# The idle-variation ids the data lists.
IDLE_IDS = (0x3036F616, 0x313AC9D1, 0x358F8A7B)
# Ids no slot reaches: fillers of the 300-id model.
FILLER_SEED = 0x5EED0184

SECOND = 100000


def key(slot):
    return A.SLOT_TABLE[slot][0]


def sid(slot, stance):
    return A.stance_id(key(slot), stance)


def seq(sequence_id, length=SECOND, events=()):
    """(id, length, [(time, event)])."""
    return (sequence_id, length, list(events))


WALK_EVENTS = [(30000, 2), (80000, 6)]
ATTACK_EVENTS = [(20000, 19), (40000, 18), (50000, 1), (70000, 21)]


def unarmed():
    """Only the unarmed stance: two variants of the stance, walking with footsteps, running
    without, an attack with every hit event, dying and dead."""
    return [seq(sid(STANCE, UNARMED), SECOND), seq(sid(STANCE, UNARMED), 2 * SECOND),
            seq(sid(STANCE_4000, UNARMED)), seq(sid(ALERT, UNARMED), 150000),
            seq(sid(WALK, UNARMED), SECOND, WALK_EVENTS), seq(sid(RUN_FORWARD, UNARMED), 60000),
            seq(sid(ATTACK, UNARMED), SECOND, ATTACK_EVENTS), seq(sid(DYING, UNARMED), 50000),
            seq(sid(DEAD, UNARMED))]


def armed():
    """Every keyed slot in the bow stance, the stances also unarmed; attacks without events."""
    out = [seq(sid(n, BOW), SECOND, WALK_EVENTS if n == WALK else ()) for n in range(A.SLOTS)
           if key(n) is not None]
    out += [seq(sid(n, UNARMED)) for n in (STANCE_4000, STANCE_2000, STANCE)]
    return out


def aliased():
    """The drawn attack only unarmed: other stances reach it through the fallback table (its
    first fallback is the attack, here in the hammer stance) before they try it unarmed."""
    return [seq(sid(STANCE, DAGGERS)), seq(sid(ATTACK, HAMMER), SECOND, ATTACK_EVENTS[2:]),
            seq(sid(ATTACK_DRAWN, UNARMED)),
            seq(sid(ALERT, UNARMED)), seq(sid(RUN_FORWARD, DAGGERS), SECOND, WALK_EVENTS[:1])]


def idle():
    """The stance with idle variations, listed by the data when the character asks for them."""
    return [seq(sid(STANCE, UNARMED)), seq(sid(STANCE + 4, UNARMED), 50000)] + [seq(i, 80000) for i in IDLE_IDS]


def many():
    """300 distinct ids: the unarmed stance and the unarmed alert stance are runs 0 and 255 (the
    lower id first), the rest ids no slot reaches."""
    low, high = sorted((sid(STANCE, UNARMED), sid(ALERT, UNARMED)))
    reached = {A.stance_id(k, g) for k, _, _, _ in A.SLOT_TABLE if k is not None for g in range(A.STANCES)}
    reached |= set(IDLE_IDS)
    state = FILLER_SEED

    def filler(lo, hi):
        nonlocal state
        while True:
            state = (state * 1103515245 + 12345) % (1 << 31)
            v = lo + 1 + state % (hi - lo - 1)
            if v not in reached:
                reached.add(v)
                return v
    ids = [low] + [filler(low, high) for _ in range(254)] + [high] + [filler(high, 1 << 32) for _ in range(44)]
    return [seq(i, 50000) for i in sorted(ids)]


# The unarmed fighter of the action and effect tests, with known hit times: the attack with every
# hit event, the flagged attack with its first hit only, the ready pose, the pre-cast pose, casts,
# and a knockdown's half-second fall and get-up with lying between.
FLAGGED, READY_POSE, PICK_UP, PRE_CAST, CAST_SHORT, CAST_MEDIUM = 42, 35, 33, 36, 52, 50
FALL, LIE, GET_UP = 56, 57, 58
FLAGGED_EVENTS = [(50000, 1)]
CAST_SHORT_EVENTS = [(30000, 1)]
CAST_MEDIUM_EVENTS = [(50000, 1)]
PICK_UP_EVENTS = [(25000, 1)]


def fighter():
    """The stance, alert stance (also the ready pose), attacks, pick-up, pre-cast, casts and the
    knockdown."""
    return [seq(sid(STANCE, UNARMED), SECOND), seq(sid(ALERT, UNARMED), 150000),
            seq(sid(ATTACK, UNARMED), SECOND, ATTACK_EVENTS), seq(sid(FLAGGED, UNARMED), SECOND, FLAGGED_EVENTS),
            seq(sid(PICK_UP, UNARMED), 50000, PICK_UP_EVENTS), seq(sid(PRE_CAST, UNARMED), SECOND),
            seq(sid(CAST_SHORT, UNARMED), SECOND, CAST_SHORT_EVENTS),
            seq(sid(CAST_MEDIUM, UNARMED), SECOND, CAST_MEDIUM_EVENTS), seq(sid(DEAD, UNARMED)),
            seq(sid(FALL, UNARMED), SECOND // 2), seq(sid(LIE, UNARMED)), seq(sid(GET_UP, UNARMED), SECOND // 2)]


MODELS = (("char_anim_unarmed", unarmed), ("char_anim_armed", armed), ("char_anim_aliased", aliased),
          ("char_anim_idle", idle), ("char_anim_many", many))
# Made after every other model, so that the others keep their file ids.
LATE_MODELS = (("char_anim_fighter", fighter),)


def animation(sequences, base):
    """The still box's animation with the sequences, ascending by id (the file's order), each
    with its own events."""
    ordered = sorted(sequences, key=lambda s: s[0])  # stable: variants keep their order
    events, records = [], []
    for sequence_id, length, evs in ordered:
        first = len(events)
        events += [(t, e) for t, e in evs]
        records.append({"id": sequence_id, "start": 0, "end": length, "first": first, "end_event": len(events),
                        "c": 0xC, "d": 0xD})
    return dict(base, events=events, sequences=records)
