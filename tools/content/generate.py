#!/usr/bin/env python3
"""Makes all content of the program: C++ of the constant tables, string files, data/*.json and the
model files of models/ (models.py) with the health bar's art (bar_art.py), the selection rings (marker_models.py), the streak
textures (streak_art.py) and the blob shadow texture
(pictures.py), the composite data file, the tabard art and the monster classes of composites/
(composites.py), the model-effects files of effects/ (qmet.py), the sound categories file of sounds/ (sounds.py),
the form file of forms/ (forms.py), the font range files of fonts/ (fonts.py), the footprint atlas of footprints/ (footprints.py), the UI controls' art of uiart/ (uiart.py) and play/uiart/ (uiart_play.py), the licence texts of
eula/ (eula.py) and the stored terrain section of terrain/ (terrain.py).

  generate.py --out DIR [--languages 0,3]   (default language 0; "none" writes no string files)

Deterministic: every product draws from its own named stream of rng.py.
"""
import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import bar_art  # noqa: E402
import marker_models  # noqa: E402
import streak_art  # noqa: E402
import composites  # noqa: E402
import eula  # noqa: E402
import fonts  # noqa: E402
import footprints  # noqa: E402
import forms  # noqa: E402
import ids  # noqa: E402
from files import write_if_changed  # noqa: E402
import models  # noqa: E402
import motd  # noqa: E402
import pictures  # noqa: E402
import qmet  # noqa: E402
import sounds  # noqa: E402
import terrain  # noqa: E402
import uiart  # noqa: E402
from tables import attrib, char, font, item, mission, sealed, skill, store, text, txtemb, view, world  # noqa: E402

# Order matters: products take their ids from the registry in this order, and the secured-string
# mask (text) leaves every id of the tables before it clear.
TABLES = (txtemb, skill, mission, font, item, store, attrib, char, world, view, text, sealed)
# Tables that take no ids.
from tables import chatfilter  # noqa: E402
TABLES += (chatfilter,)


class Context:
    def __init__(self):
        self.registry = ids.Registry()
        self.data = {}
        self.secured = []


def parse_languages(value):
    if value == "none":
        return []
    languages = [int(x) for x in value.split(",")]
    for language in languages:
        if language not in text.FILLED_LANGUAGES:
            raise SystemExit(f"language {language} has no string files")
    return languages


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--out", required=True)
    parser.add_argument("--languages", default="0")
    args = parser.parse_args()
    languages = parse_languages(args.languages)

    ctx = Context()
    sources = {}
    for module in TABLES:
        sources.update(module.build(ctx))
    model_ids = models.build(ctx, args.out)
    bar_art.build(ctx, args.out)
    marker_models.build(ctx, args.out)
    streak_art.build(ctx, args.out)
    pictures.build(ctx, args.out)
    composites.build(ctx, args.out, model_ids)
    composites.build_tabards(ctx, args.out)
    qmet.build(ctx, args.out)
    sounds.build(ctx, args.out)
    forms.build(ctx, args.out)
    fonts.build(ctx, args.out)
    footprints.build(ctx, args.out)
    uiart.build(ctx, args.out)
    eula.build(ctx, args.out)
    motd.build(ctx, args.out)
    terrain.build(ctx, args.out, model_ids)
    composites.build_monsters(ctx, args.out, model_ids)
    cpp_dir = os.path.join(args.out, "cpp")
    data_dir = os.path.join(args.out, "data")
    os.makedirs(cpp_dir, exist_ok=True)
    os.makedirs(data_dir, exist_ok=True)
    for name, cpp in sorted(sources.items()):
        write_if_changed(os.path.join(cpp_dir, name), cpp.text())
    write_if_changed(os.path.join(data_dir, "tables.json"), json.dumps(ctx.data, sort_keys=True, ensure_ascii=False))

    import strings  # needs python3-cryptography; imported only here so the tables alone need nothing
    strings.build(ctx, args.out, languages)
    write_if_changed(os.path.join(data_dir, "strings.json"),
                     json.dumps(ctx.data.pop("strings"), sort_keys=True, ensure_ascii=False))
    return 0


if __name__ == "__main__":
    sys.exit(main())
