"""World objects of the agent view's gadget and item views: gadgets with their idle, activation
and launch sequences (one without a launch), an item lying on the ground, and the item glow and
drop carrier at the file ids the program names. Each is a still box of one flat colour that
takes the skin of a model made before it (no texture of its own: the ids after the catalogue stay
where they were). Sequence times are in units of 10 microseconds, event times from the sequence's
start; key event 1 is the activation's release moment and the launch's execute time."""
import char_models
from model_catalogue import ROOT_BONE_HEAD, geometry_base, one_texture, scene_boxes, sequence, animation_base

GADGET_IDLE, GADGET_ACTIVATE, GADGET_LAUNCH = 0x36F05E31, 0x35E6AE29, 0x6EBF21C4
ITEM_REST = 0x303E5306
# The file ids and link point the program names.
ITEM_GLOW_FILE, ITEM_CARRIER_FILE = 0x01005B39, 0x01014C67
CARRIER_LINK = 0x8EBF
SECOND = char_models.SECOND
ACTIVATE_KEY, LAUNCH_KEY, CARRIER_LENGTH = 40000, 25000, 50000
# Half sizes (x, y, height) of the boxes standing on their origin.
GADGET_HALF = (30.0, 30.0, 40.0)
ITEM_HALF = (12.0, 12.0, 8.0)
GLOW_HALF = (6.0, 6.0, 2.0)


def box_model(skin_strings, half, sequences, links=()):
    """A box standing on its origin (up is -z) with the size record (radius, height), the
    sequences [(id, length, [(time, event)])] ascending by id, and link locations (key, offset)."""
    import struct
    from formats import mdlpack as P
    mesh = scene_boxes([((0.0, 0.0, -half[2]), half)])
    bone = {"head": list(ROOT_BONE_HEAD), "pos_times": [], "positions": [], "rot_times": [], "angles": [],
            "scale_times": [], "scales": []}
    events, records = [], []
    for seq_id, length, evs in sorted(sequences, key=lambda s: s[0]):
        first = len(events)
        events += evs
        records.append(sequence(seq_id, 0, length, first, len(events)))
    anim = animation_base([bone], records, events)
    anim["bone_value"] = 1
    anim["sizes"] = [(0, (max(half[0], half[1]), 2 * half[2], 0.0))]
    if links:
        bone["head"][3] |= len(links) << 8
        anim["sections"] = {P.ANIM_LINKS: P.counted([struct.pack("<I3f", key, *offset) + bytes(8)
                                                     for key, offset in links])}
    return {"geometry": geometry_base([one_texture(0x4000C, 0)], [], [mesh], slot_flag=0), "animation": anim,
            "strings": dict(skin_strings), "truth": {"half": list(half)}}


def object_models(registry, skin_of):
    """(name, file id, type, description) of the world objects; `skin_of` is the description of
    the model whose skin files they name."""
    skin = {k: v for k, v in skin_of["strings"].items() if k in (3003, 3008)}
    gadget = [(GADGET_IDLE, SECOND, []), (GADGET_ACTIVATE, SECOND, [(ACTIVATE_KEY, 1)])]
    return [
        ("gadget_launcher", registry.file("model"),
         box_model(skin, GADGET_HALF, gadget + [(GADGET_LAUNCH, SECOND, [(LAUNCH_KEY, 1)])])),
        ("gadget_chest", registry.file("model"), box_model(skin, GADGET_HALF, gadget)),
        ("item_pouch", registry.file("model"), box_model(skin, ITEM_HALF, [(ITEM_REST, SECOND, [])])),
        ("item_glow", ITEM_GLOW_FILE, box_model(skin, GLOW_HALF, [(0x10, SECOND, [])])),
        ("item_carrier", ITEM_CARRIER_FILE,
         box_model(skin, GLOW_HALF, [(0, CARRIER_LENGTH, [])], links=[(CARRIER_LINK, (0.0, 0.0, -20.0))])),
    ]
