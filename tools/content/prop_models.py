"""The placed models the generated map's Props section names beside the catalogue's: a sign, a
still box tall enough to be seen from the loading camera, whose texture stage draws from the
instance's texture slot 1 (the slot the game's prop colours and painters take), with the
gadgets' idle and activation sequences that the game plays on props. Its fixed id comes after
every other model, so that the others keep their file ids.
"""
PROP_SIGN_FILE = 0x0101A2E0
# Props with collision outlines, after the sign: a bridge deck to stand on (a collision mesh 150
# units above its origin) and a fence; and a post. Their file flags give the surfaces the map's
# ground types read (0x100 before 0x10 before 0x80).
PROP_BRIDGE_FILE, PROP_FENCE_FILE, PROP_POST_FILE = 0x0101A2E1, 0x0101A2E2, 0x0101A2E3
BRIDGE_HALF = (520.0, 620.0, 10.0)
BRIDGE_DECK = 150.0
BRIDGE_RADIUS, FENCE_RADIUS = 800.0, 300.0
BRIDGE_FLAGS, FENCE_FLAGS, POST_FLAGS = 0x1000 | 0x100 | 0x80, 0x1000 | 0x10 | 0x80, 0x1000 | 0x80
CHAIN_END, STOP = 0x02, 0x01
# Outline points (group, flags, link, second group, x, y, z): chains closed by a chain end, one
# ending in the middle of the list, nearly straight runs, links and second groups, and linked
# points without a group (the pairs).
BRIDGE_OUTLINE = [
    (1, 0, 0, 0, -500.0, -600.0, 0.0), (1, 0, 0, 0, 0.0, -599.25, 0.0), (1, 0, 0, 0, 250.0, -600.5, 0.0),
    (1, 0, 0, 0, 500.0, -600.0, 0.0), (1, 0, 1, 2, 500.0, 600.0, 0.0), (1, CHAIN_END, 0, 0, -500.0, 600.0, 0.0),
    (2, STOP, 0, 0, -500.0, -600.0, -150.0), (2, 0, 0, 0, -500.0, 0.0, -150.0),
    (2, CHAIN_END, 2, 1, -500.0, 600.0, -150.0),
    (0, 0, 3, 0, 600.0, 0.0, 0.0), (0, CHAIN_END, 0, 0, 700.0, 0.4, 0.0),
]
FENCE_OUTLINE = [
    (0, 0, 1, 0, -200.0, 0.0, 0.0), (0, 0, 0, 0, -100.0, 0.7, 0.0), (0, 0, 0, 0, 0.0, -0.6, 0.0),
    (0, 0, 0, 0, 100.0, 0.2, 0.0), (0, CHAIN_END, 0, 0, 200.0, 0.0, 0.0),
    (1, 0, 0, 0, -10.0, -10.0, 0.0), (1, 0, 0, 0, -10.2, -9.9, 0.0), (1, 0, 2, 0, 10.0, -10.0, 0.0),
    (1, CHAIN_END, 0, 0, 10.0, 10.0, 0.0),
]
PROP_SIGN_HALF = (150.0, 40.0, 300.0)  # half width, half depth, half height (up is -z)
STORED_SLOT_1 = 2                       # the stored slot code of instance slot 1


def prop_models(skin_of):
    """(name, file id, description) of the prop models; `skin_of` is the description whose skin
    files they name."""
    from object_models import GADGET_ACTIVATE, GADGET_IDLE, SECOND, box_model
    skin = {k: v for k, v in skin_of["strings"].items() if k in (3003, 3008)}
    sign = box_model(skin, PROP_SIGN_HALF, [(GADGET_IDLE, SECOND, []), (GADGET_ACTIVATE, SECOND, [])])
    geometry = dict(sign["geometry"], slot_flag=1)
    geometry["textures"] = [dict(t, stages=[dict(s, slot=STORED_SLOT_1) for s in t["stages"]])
                            for t in geometry["textures"]]
    return [("prop_sign", PROP_SIGN_FILE, dict(sign, geometry=geometry)),
            ("prop_bridge", PROP_BRIDGE_FILE, outline_model(skin, BRIDGE_HALF, BRIDGE_FLAGS, BRIDGE_OUTLINE,
                                                              BRIDGE_RADIUS, BRIDGE_DECK)),
            ("prop_fence", PROP_FENCE_FILE, outline_model(skin, (200.0, 10.0, 60.0), FENCE_FLAGS, FENCE_OUTLINE,
                                                            FENCE_RADIUS)),
            ("prop_post", PROP_POST_FILE, outline_model(skin, (15.0, 15.0, 80.0), POST_FLAGS, None, 0.0))]


def outline_records(points):
    """Chunk 3002: version 2, the count, 16-byte outline points."""
    import struct
    return struct.pack("<II", 2, len(points)) + b"".join(struct.pack("<4B3f", *p) for p in points)


def outline_model(skin, half, flags, outline, radius, deck=None):
    """A box of `half` standing on its origin with the file flags; with an outline its points and
    the size record of its outline radius; with a deck height a flat collision mesh there."""
    from formats import mdlpack as P
    from model_catalogue import _grid
    from object_models import GADGET_IDLE, SECOND, box_model
    model = box_model(skin, half, [(GADGET_IDLE, SECOND, [])])
    geometry = dict(model["geometry"], flags=flags)
    if deck is not None:
        geometry["sections"] = {P.GEO_COLLISION: P.collision_meshes(
            [_grid(-half[0], -half[1], half[0], half[1], 4, lambda x, y: deck)])}
    model["geometry"] = geometry
    if outline:
        model["raw"] = {3002: outline_records(outline)}
        model["animation"] = dict(model["animation"], sizes=[(0, (radius, 2 * half[2], 0.0))])
    return model
