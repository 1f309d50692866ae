"""What characters carry: two fighters with the attach points the character view links to (one
at file scale 1.0, one at 1.5), a sword, and the sheathed-weapon and bundle parts at the file ids
the program names, and the water splashes and wading ripples. The sword's edge carries the streak
key point pair. Each is a box in the stand-in character's skin; the fighters keep the action
tests' sequences, and their attack swings the hand (so a sword held there leaves its trail).
Made after every other model, so that the others keep their file ids."""
import char_models
from model_catalogue import ARM_NO_SLOT, ARM_POP_ONE, float_word
from object_models import box_model

HAND, BACK, MARKER, HEAD, BUNDLE = 0x5F19EA9B, 0x0932B878, 0x8EBF, 0x9A20, 0x002AE38F
# The streak key point pair: the two ends of the edge a swung weapon leaves its trail from.
STREAK = 0x5D820664
SWORD_EDGE = [(STREAK, (0.0, 0.0, -10.0)), (STREAK, (0.0, 0.0, -55.0))]
# (key, offset) of the fighters' link locations; up is -z. The hand is on the figure's axis, so a
# sword held upright there stands out above its head whatever way the figure faces.
FIGHTER_LINKS = [(BACK, (0.0, -10.0, -25.0)), (MARKER, (0.0, 0.0, -45.0)), (HEAD, (0.0, 0.0, -40.0)),
                 (BUNDLE, (0.0, 10.0, -20.0)), (HAND, (0.0, 0.0, -20.0))]
FIGHTER_HALF = (12.0, 12.0, 20.0)
# The attack's swing: a bone of its own for the hand, turning about the figure's forward axis
# (y) from upright through SWING_DEGREES by the attack's first hit (the trail's end) and back by
# the sequence's end: a cut across the figure's front. The attack plays from a time range of its own, so the other sequences leave
# the hand still. Times in the file's units (10 microseconds).
SWING_START = 10 * char_models.SECOND
SWING_DEGREES, SWING_STEPS = 120, 4
SWING_HIT = char_models.ATTACK_EVENTS[2][0]
REST_ANGLES = (32768, 32768, 32768)
SWORD_HALF = (3.0, 3.0, 30.0)
PART_HALF = (4.0, 4.0, 8.0)
SHEATHED_FILES = (0x01025B14, 0x01025B17, 0x01025B1A, 0x01025B1D, 0x01025B20, 0x01025B23, 0x010285B0,
                  0x01041286, 0x01041287)
BUNDLE_FILES = (0x0105A8CF, 0x0105A8CE, 0x0105A8CB, 0x01003937, 0x01026DB9, 0x0102B20C, 0x0103892C)
# The directional sparks of a hit, kinds 0-2.
DIRECTIONAL_FILES = (0x010024D3, 0x01045A74, 0x01013DCA)
# The profession aura of characters without a profession.
PROFESSION_AURA = 0x0102388B
# Water entry by water kind: the splash that follows the character, and the wading ripple with its
# two sequences (moving, standing).
WATER_SPLASHES = (0x0100A922, 0x0101233E)
WATER_RIPPLES = (0x0100A786, 0x0101233D, 0x010234AD)
WADE, STILL_WATER = 0x58EF8DB8, 0xC45A93E0


def swing_angles(degrees):
    """The angle codes (x, y, z) of a turn about y by `degrees` (code 32768 is no turn)."""
    return (32768, 32768 + round(degrees * 32768 / 180), 32768)


def _swinging(desc):
    """The fighter's hand on a bone of its own (its link at the bone's pivot) swinging in the
    attack, which moves to its own time range."""
    anim = desc["animation"]
    root = anim["tracks"][0]
    root["head"][3] = (root["head"][3] & ~0x1F00) | ((len(FIGHTER_LINKS) - 1) << 8)
    step = SWING_HIT // SWING_STEPS
    ups = [(SWING_START + k * step, swing_angles(SWING_DEGREES * k / SWING_STEPS)) for k in range(SWING_STEPS + 1)]
    back = [(SWING_START + SWING_HIT + (k + 1) * step, swing_angles(SWING_DEGREES * (SWING_STEPS - 1 - k) / SWING_STEPS))
            for k in range(SWING_STEPS)]
    keys = [(0, REST_ANGLES)] + ups + back
    pivot = dict(FIGHTER_LINKS)[HAND]
    anim["tracks"].append({"head": [*(float_word(v) for v in pivot), ARM_POP_ONE | ARM_NO_SLOT | 1 << 8],
                           "pos_times": [], "positions": [], "rot_times": [t for t, _ in keys],
                           "angles": [a for _, a in keys], "scale_times": [], "scales": []})
    attack = char_models.sid(char_models.ATTACK, char_models.UNARMED)
    for record in anim["sequences"]:
        if record["id"] == attack:
            record["start"], record["end"] = SWING_START, SWING_START + record["end"] - record["start"]
    desc["truth"]["swing"] = {"bone": 1, "sequence": attack}
    return desc


def _scaled(desc, scale):
    desc["animation"]["value40"] = float_word(scale)
    desc["truth"]["file_scale"] = scale
    return desc


def link_models(registry, skin_of):
    """(name, file id, description) of the carried models; `skin_of` is the description whose
    skin files they name."""
    skin = {k: v for k, v in skin_of["strings"].items() if k in (3003, 3008)}
    fighter = char_models.fighter()
    models = []
    for name, scale in (("char_link_fighter", 1.0), ("char_link_giant", 1.5)):
        # The hand's link sits at its bone's pivot: last in the table, placed by that bone.
        packed = [(key, (0.0, 0.0, 0.0) if key == HAND else offset) for key, offset in FIGHTER_LINKS]
        desc = _swinging(_scaled(box_model(skin, FIGHTER_HALF, fighter, links=packed), scale))
        desc["truth"]["links"] = [[key, list(offset)] for key, offset in FIGHTER_LINKS]
        models.append((name, registry.file("model"), desc))
    # The sword names the hand as its own link location; its edge has the streak pair.
    sword = _scaled(box_model(skin, SWORD_HALF, [(0x10, 1000, [])], links=SWORD_EDGE), 1.0)
    sword["truth"]["links"] = [[key, list(offset)] for key, offset in SWORD_EDGE]
    sword["animation"]["value36"] = HAND
    sword["truth"]["half"] = list(SWORD_HALF)
    models.append(("link_sword", registry.file("model"), sword))
    for i, file_id in enumerate(SHEATHED_FILES + BUNDLE_FILES + DIRECTIONAL_FILES + (PROFESSION_AURA,)):
        models.append(("link_part_%d" % i, file_id, _scaled(box_model(skin, PART_HALF, [(0x10, 1000, [])]), 1.0)))
    for i, file_id in enumerate(WATER_SPLASHES):
        models.append(("water_splash_%d" % i, file_id, _scaled(box_model(skin, PART_HALF, [(0x10, 1000, [])]), 1.0)))
    ripple = [(WADE, 1000, []), (STILL_WATER, 1000, [])]
    for i, file_id in enumerate(WATER_RIPPLES):
        models.append(("water_ripple_%d" % i, file_id, _scaled(box_model(skin, PART_HALF, ripple), 1.0)))
    return models
