#!/usr/bin/env python3
"""Start positions the game server puts in the instance's load notice (message 425), under Wine:
a copy of Ov.exe with the generator's map enters the game by -devgame on the loopback servers as
tools/footprint_check.py's runs do, the map drawn under the agents. The server's
first notices carry positions that are no numbers (NaN, then an infinity): each is refused with
one logged line and message 146, and the map is not opened for it. The next carries a finite
position far beyond the map (1e30, -1e30): the map opens, its first frame and the frames after
it are drawn with the view kept to the map's reach. Then the own character stands on the map as
in the footprint runs; the program draws its frames and exits 0.

  map_notice_check.py WINE_RUN OV_EXE ARCHIVE_TOOL
"""
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))

import char_view_check as V  # noqa: E402
from auth_server import AuthServer  # noqa: E402
from check_util import check, ov_content, ov_map_files, summary  # noqa: E402
from game_server import GameServer  # noqa: E402

FRAMES = 120
RUN_SECONDS = 280
REFUSED = "comes without a usable start position"
UNUSABLE = [(float("nan"), 2000.0), (float("inf"), float("-inf"))]
FAR = (1e30, -1e30)


def messages(word, map_id):
    """The unusable notices, then the far one with the own character's arrival."""
    start = V.own_instance(word, map_id, FAR)
    return start[:1] + [V.own_instance(word, map_id, p)[1] for p in UNUSABLE] + start[1:]


def main():
    import composite_check
    wine_run, exe, tool = sys.argv[1:4]
    content = ov_content(exe)
    word, textures, _ = V.player_pieces(content)
    with tempfile.TemporaryDirectory(prefix="ov-notice-") as folder:
        map_id, map_files = ov_map_files(exe)
        copy = composite_check.display_copy(wine_run, exe, tool, folder, textures, list(map_files))
        if copy is None:
            return summary("map notice")
        auth = AuthServer(host=V.AUTH_HOST, port=0, log_path=os.path.join(folder, "auth.log"), limit=400).start()
        game = GameServer(host=V.GAME_HOST, port=V.GAME_PORT, log_path=os.path.join(folder, "game.log"), limit=400,
                          rules=[{"on": "ready", "conn": 1, "send": messages(word, map_id)}]).start()
        traces = {}
        try:
            image = V.shot(wine_run, copy, folder, auth.port, FRAMES, "notice", traces, [], "map-notice",
                           RUN_SECONDS)
        finally:
            game.stop()
            auth.stop()
        with open(os.path.join(folder, "notice.txt"), encoding="utf-8", errors="replace") as f:
            log = f.read().splitlines()
    refused = [line for line in log if REFUSED in line]
    answers = [e["code"] for e in game.entries if e["event"] == "message" and e["code"] == 146]
    print(f"refused notices {refused}; {len(answers)} answers 146")
    check(len(refused) == len(UNUSABLE), f"{len(refused)} notices refused, {len(UNUSABLE)} carried no usable position")
    check(len(answers) == len(UNUSABLE), f"the game server got {len(answers)} answers 146")
    check(image is not None, "no frame of the map drawn")
    check(not any(e["event"] == "bad_message" for e in game.entries), "the game server could not decode a message")
    return summary("map notice")


if __name__ == "__main__":
    sys.exit(main())
