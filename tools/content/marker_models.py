"""What the selection puts on the ground: the two ring textures at their fixed ids (A a plain band,
B the same band in eight arcs), as 32-bit TGAs beside the models, and the selection marker and
the eight flag models, still boxes in the stand-in character's skin, each flag a little taller
than the one before so that they tell apart. Made after every other model, so that the others
keep their file ids. generate.py writes the textures (build) and model_catalogue.py takes the
models (marker_models).
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.dirname(HERE))

from files import write_if_changed  # noqa: E402
from uiart import tga  # noqa: E402

RING_BAND, RING_ARCS = 0x0101A2C1, 0x0101A2C2
MARKER_FILE = 0x0101A2C3
FLAG_FILES = tuple(range(0x0101A2D0, 0x0101A2D8))
RING_SIZE = 64
# The band's inner and outer radius, as shares of the half width; arcs of B and the gaps between.
BAND = (0.78, 0.96)
ARCS, ARC_SHARE = 8, 0.75
RING, CLEAR = (255, 255, 255, 255), (0, 0, 0, 0)
MARKER_HALF = (6.0, 6.0, 6.0)
FLAG_HALF = (2.0, 2.0, 20.0)
FLAG_STEP = 2.0  # each flag's half height over the one before


def ring_image(arcs):
    """The band around the texture's middle, sampled at texel centres; with `arcs`, only the first
    ARC_SHARE of each eighth of the turn."""
    half = RING_SIZE / 2
    rows = []
    for y in range(RING_SIZE):
        row = []
        for x in range(RING_SIZE):
            dx, dy = (x + 0.5 - half) / half, (y + 0.5 - half) / half
            inside = BAND[0] <= math.hypot(dx, dy) <= BAND[1]
            if inside and arcs:
                turn = (math.atan2(dy, dx) / (2 * math.pi)) % 1.0
                inside = (turn * ARCS) % 1.0 < ARC_SHARE
            row.append(RING if inside else CLEAR)
        rows.append(row)
    return rows


def write(out):
    folder = os.path.join(out, "models")
    os.makedirs(folder, exist_ok=True)
    for file_id, arcs in ((RING_BAND, False), (RING_ARCS, True)):
        write_if_changed(os.path.join(folder, f"{file_id}.tga"), tga(ring_image(arcs)))


def build(ctx, out):
    """generate.py's entry."""
    write(out)


def marker_models(skin_of):
    """(name, file id, description) of the marker and the flags; `skin_of` is the description
    whose skin files they name."""
    from object_models import box_model
    skin = {k: v for k, v in skin_of["strings"].items() if k in (3003, 3008)}
    still = [(0x10, 1000, [])]
    models = [("select_marker", MARKER_FILE, box_model(skin, MARKER_HALF, still))]
    for i, file_id in enumerate(FLAG_FILES):
        half = (FLAG_HALF[0], FLAG_HALF[1], FLAG_HALF[2] + i * FLAG_STEP)
        models.append((f"select_flag_{i}", file_id, box_model(skin, half, still)))
    return models

