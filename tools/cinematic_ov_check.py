#!/usr/bin/env python3
"""A short cinematic in Ov.exe, under Wine: a copy with the generator's models and map enters the
game by -devgame on the loopback servers as tools/char_view_check.py's runs do; once the own
character is shown the game server sends a script built by tools/cinematic_script.py (a camera
key, a one-second wait) in chunks of 1,024 bytes, begins it, starts section 1 and marks it
finishing. The trace shows the begin, one camera per drawn frame (each with its own elapsed
time: a second call in a frame would see none), the end flag once after the wait, the views
refreshed and the in-game view's notices; the program exits 0.

  cinematic_ov_check.py WINE_RUN OV_EXE ARCHIVE_TOOL
"""
import os
import re
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))

import char_view_check as V  # noqa: E402
import cinematic_script as cs  # noqa: E402
from auth_server import AuthServer  # noqa: E402
from char_client_check import START, TEAM, create  # noqa: E402
from check_util import check, ov_content, ov_map_files, summary  # noqa: E402
from game_server import GameServer  # noqa: E402

FRAMES = 360
RUN_SECONDS = 280
SCRIPT = {"header": 0, "commands": [
    {"op": 23, "section": 1, "ms": 0, "a": 300, "b": 90, "c": 30, "d": 0},
    {"op": 1, "section": 1, "ms": 1000, "a": 0},
]}
CAMERA = re.compile(r"CiCliGetCamera\(([0-9.]+)\)")


def messages(word, map_id):
    x, y = V.PLAYER_PLACE
    data = cs.build(SCRIPT)
    chunks = [[262, [list(data[i:i + 1024])]] for i in range(0, len(data), 1024)]
    return [
        [32, [START]],
        [425, [1, 200, 0, 8, 4, 0, map_id, [x, y], 0, 128, 2, 'Vale', bytes(range(8)).hex()]],
        [243, [TEAM]],
        [89, [1, V.PLAYER_AGENT, word, 0, 0, 0, 'Ann']],
        create(V.PLAYER_AGENT, 0x30000001, x, y),
        [35, [V.PLAYER_AGENT, 3]],
        [160, [0, V.PLAYER_AGENT, word]],
        [172, []],
    ] + chunks + [[262, [[]]], [261, []], [258, [1]], [263, []]]


def check_trace(lines):
    begin = [i for i, line in enumerate(lines) if "CiCliBegin(1)" in line]
    cameras = [(i, float(m.group(1))) for i, line in enumerate(lines) if (m := CAMERA.search(line))]
    ended = [i for i, line in enumerate(lines) if "CiCliGetCamera(" in line and line.rstrip().endswith(" ended")]
    refreshed = [i for i, line in enumerate(lines) if "AvRefreshViews()" in line]
    print(f"cinematic: begin at {begin}, {len(cameras)} camera calls, ended at {ended}, refreshed at {refreshed}")
    for i, _ in cameras[:2]:
        print("  " + lines[i])
    warnings = [line for line in lines if line.startswith("2 ") and ("inematic" in line or "token" in line)]
    check(not warnings, f"cinematic warnings: {warnings}")
    if not check(len(begin) == 1, f"the cinematic began {len(begin)} times"):
        return
    check(any("AvBeginCinematic()" in line for line in lines[begin[0]:]), "the views never went into cinematic mode")
    check(any("cinematic begins (playing)" in line for line in lines), "the game view did not see the begin")
    check(len(ended) == 1, f"the end flag came {len(ended)} times")
    if not check(cameras and all(dt > 0.0 for _, dt in cameras), "a camera call without elapsed time: two in one frame"):
        return
    # The end comes on the first frame whose time reaches the wait's 1 s, however long frames take.
    times = [dt for i, dt in cameras if not ended or i <= ended[0]]
    total = sum(times)
    check(total >= 1.0 - 1e-3 and total - times[-1] < 1.0 + 1e-3,
          f"the cinematic ended after {total:.4f} s of frames ({times}), its wait is 1 s")
    check(ended and refreshed and refreshed[0] > ended[0], "the views were not refreshed after the end")
    check(any("cinematic ended" in line for line in lines), "the game view did not see the end")
    check(not [i for i, _ in cameras if ended and i > ended[0]], "camera calls after the cinematic ended")


def main():
    import composite_check
    wine_run, exe, tool = sys.argv[1:4]
    content = ov_content(exe)
    word, textures, _ = V.player_pieces(content)
    with tempfile.TemporaryDirectory(prefix="ov-ci-") as folder:
        map_id, map_files = ov_map_files(exe)
        copy = composite_check.display_copy(wine_run, exe, tool, folder, textures, list(map_files))
        if copy is None:
            return summary("cinematic in Ov.exe")
        auth = AuthServer(host=V.AUTH_HOST, port=0, log_path=os.path.join(folder, "auth.log"), limit=400).start()
        rules = [{"on": "ready", "conn": 1, "send": messages(word, map_id)}]
        game = GameServer(host=V.GAME_HOST, port=V.GAME_PORT, log_path=os.path.join(folder, "game.log"), limit=400,
                          rules=rules).start()
        traces = {}
        try:
            V.shot(wine_run, copy, folder, auth.port, FRAMES, "cinematic", traces, (), "cinematic", RUN_SECONDS)
        finally:
            game.stop()
            auth.stop()
    check_trace(traces.get("cinematic", []))
    return summary("cinematic in Ov.exe")


if __name__ == "__main__":
    sys.exit(main())
