#!/usr/bin/env python3
"""The generated files a run of Ov.exe loads, as (file id, path) pairs: those the program reads
from its archive (imported into Ov.dat) and those it fetches from the file servers (served by
tools/file_server.py). scripts/run.sh takes its files from here.

  run_files.py archive [CONTENT] [PROFILE]  one "ID PATH" line per file to import
  run_files.py served [CONTENT] [PROFILE]   one "ID PATH" line per file to serve

CONTENT is the generator's output folder (default: this checkout's x86_64 build's); PROFILE the
content's profile, "test" (numbered texts, the UI art's test pattern; the default) or "play"
(English, drawn UI art, scene skins and figures): a file the play profile has of its own
(CONTENT/play/uiart/ID.tga, CONTENT/play/models/ID.*) takes the place of the test one of its id.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import ov_content  # noqa: E402

# Named files that are no id: the sound categories and the reverb environments.
NAMED = {"sounds/0x2ac58.ini": 175192, "sounds/0x2ac57.ini": 175191, "effects/206255.qmet": 206255}
# Folders whose files are named by their ids, with the endings that are files of the program.
BY_ID = (("composites", (".bin", ".dds")), ("forms", (".ini",)), ("sounds", (".mp3",)), ("uiart", (".tga",)),
         ("models", (".mdl", ".tga", ".qmat", ".mp3")), ("fonts", (".bin",)), ("eula", (".txt",)))


def by_id(folder, endings):
    if not os.path.isdir(folder):
        return []
    return [(int(n.split(".")[0]), os.path.join(folder, n)) for n in sorted(os.listdir(folder))
            if n.endswith(endings) and n.split(".")[0].isdigit()]


def archive_files(content=None, profile="test"):
    """What start-up, the UI and the pre-game scene read from the archive: the composite data and
    its piece textures, the form file, the model effects, the sound categories and environments,
    the sounds, the UI art, the models with their skins, materials and sounds, the font ranges and
    the licence texts."""
    content = content or ov_content()
    pairs = [(file_id, os.path.join(content, name)) for name, file_id in NAMED.items()]
    for folder, endings in BY_ID:
        files = dict(by_id(os.path.join(content, folder), endings))
        if profile != "test":
            files.update(by_id(os.path.join(content, profile, folder), endings))
        pairs += sorted(files.items())
    return pairs


def served_files(content=None, profile="test"):
    """What the program downloads as it needs it: the string files of language 0 of the profile."""
    content = content or ov_content()
    texts = content if profile == "test" else os.path.join(content, profile)
    return by_id(os.path.join(texts, "strings", "0"), (".str",))


def main():
    if len(sys.argv) not in (2, 3, 4) or sys.argv[1] not in ("archive", "served") or \
            (len(sys.argv) == 4 and sys.argv[3] not in ("test", "play")):
        print(__doc__, file=sys.stderr)
        return 2
    content = sys.argv[2] if len(sys.argv) >= 3 else None
    pairs = (archive_files if sys.argv[1] == "archive" else served_files)(content, *sys.argv[3:])
    for file_id, path in pairs:
        print(file_id, path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
