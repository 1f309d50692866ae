"""The placed models the generated map's Props section names beside the catalogue's: a sign, a
still box tall enough to be seen from the loading camera, whose texture stage draws from the
instance's texture slot 1 (the slot the game's prop colours and painters take), with the
gadgets' idle and activation sequences that the game plays on props. Its fixed id comes after
every other model, so that the others keep their file ids.
"""
PROP_SIGN_FILE = 0x0101A2E0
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
    return [("prop_sign", PROP_SIGN_FILE, dict(sign, geometry=geometry))]
