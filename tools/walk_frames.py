#!/usr/bin/env python3
"""How long the frames of a walk across the generated map take: a copy of Ov.exe enters the
explorable instance by -devgame (tools/game_view_check.py's loopback servers), waits until the view
draws steadily, and the world scene walks the player from the map's western edge to its eastern one
along a row that crosses the hill, at a speed that takes about 30 seconds. The frames' times come
from the event trace (one loop event a frame, on the program's clock). Prints the worst frame, the
median and the 99th percentile of the walk's frames; a measurement, judged by nobody (it depends on
the machine and its load), for the terrain's per-frame cost.

Usage: walk_frames.py <Ov.exe> <wine-run script> <OvArchiveTool.exe> [seconds]
"""
import os
import re
import sys
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_view_check as G  # noqa: E402
import terrain_query  # noqa: E402
from check_util import check, summary  # noqa: E402

ROW = 36                 # the hill's row (game_view_check's rig)
EDGE = 10                # cells kept from the map's edges
FRAME_EVENT = re.compile(r"^0 trace evt 41 thread \d+ worker \d+ us (\d+)", re.M)


def main(exe, wine_run, tool, seconds="30"):
    seconds = float(seconds)
    x0, y1, z = terrain_query.generated_heights()
    columns = z.shape[1] - 1
    y = y1 - terrain_query.CELL * ROW
    start = (x0 + terrain_query.CELL * EDGE, y)
    goal = (x0 + terrain_query.CELL * (columns - EDGE), y)
    speed = (goal[0] - start[0]) / seconds
    with G.devgame(exe, wine_run, tool, "walk-frames", G.EXPLORABLE, None, place=start, facing=(1.0, 0.0),
                   speed=speed) as run:
        if not check(G.in_game(run) and G.wait_for(lambda: len(run.cameras()) >= G.STEADY, 90),
                     "walk-frames: the in-game view did not come"):
            return summary("walk frames")
        before = len(FRAME_EVENT.findall(run.screen.trace()))
        run.scene.walk(G.PLAYER, goal)
        time.sleep(seconds + 2)
        stamps = [int(v) for v in FRAME_EVENT.findall(run.screen.trace())[before:]]
    if not check(len(stamps) > 10, f"walk-frames: {len(stamps)} frames traced during the walk"):
        return summary("walk frames")
    frames = np.diff(np.array(stamps, dtype=np.float64)) / 1000.0
    worst = int(np.argmax(frames))
    print(f"walk-frames: {len(frames)} frames over {(stamps[-1] - stamps[0]) / 1e6:.1f} s at {speed:.0f} units a "
          f"second from {start} to {goal}: median {np.median(frames):.1f} ms, 99th percentile "
          f"{np.percentile(frames, 99):.1f} ms, worst {frames[worst]:.1f} ms (frame {worst})")
    return summary("walk frames")


if __name__ == "__main__":
    if len(sys.argv) not in (4, 5):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
