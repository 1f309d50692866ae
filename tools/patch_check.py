#!/usr/bin/env python3
"""Self-patching across processes under Wine, with a stand-in program image that records
each start: generation n writes the image as ".tmp" and starts it, the ".tmp" copy waits
for n to end, copies itself over ".exe" and starts it, and the new ".exe" clears the
leftovers; arguments pass through; the self-update mutex serialises the generations and is
taken over from an owner that died holding it.

Usage: patch_check.py <stand-in.exe> <wine-run script>
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import check, summary, windows_path  # noqa: E402

ARGS = ["-email", "a@b.c", "-password", "hunter2", "-character", "Some Name"]



def records(folder):
    try:
        with open(os.path.join(folder, "patch_record.txt"), encoding="utf-8") as f:
            return [line.rstrip("\n").split("|", 3) for line in f]
    except FileNotFoundError:
        return []


def wait_for(folder, predicate, limit=60):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        lines = records(folder)
        if predicate(lines):
            return lines
        time.sleep(0.1)
    return records(folder)


def start(wine_run, exe, args):
    # No pipes: Wine's helper processes would hold them open.
    return subprocess.Popen([wine_run, exe] + args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def settle(folder):
    """The last generation has recorded its start; give it time to end."""
    time.sleep(1.5)


def sequence(stand_in, wine_run, image_flag):
    name = "image flag" if image_flag else "plain"
    with tempfile.TemporaryDirectory() as folder:
        game = os.path.join(folder, "Game.exe")
        shutil.copy(stand_in, game)
        with open(stand_in, "rb") as f:
            image = f.read() + b"\0new image\0"  # an overlay: the same program, other bytes
        with open(os.path.join(folder, "image.bin"), "wb") as f:
            f.write(image)
        for leftover in ("Game.000", "Game.001", "Game.005"):
            with open(os.path.join(folder, leftover), "wb") as f:
                f.write(b"old")
        with open(os.path.join(folder, "patch_request.txt"), "w") as f:
            f.write(windows_path(os.path.join(folder, "image.bin")) + "\n" + ("1" if image_flag else "0"))
        start(wine_run, game, ARGS).wait(60)
        lines = wait_for(folder, lambda ls: len(ls) >= 4)
        settle(folder)
        lines = records(folder)
        steps = [(line[0], line[1]) for line in lines]
        check(steps == [("Game.exe", "runs"), ("Game.exe", "patching"), ("Game.tmp", "handed over"),
                        ("Game.exe", "runs")], f"{name}: generations {steps}")
        if len(lines) == 4:
            first = lines[0][3]
            check(first.split() == ARGS[:5] + ['"Some', 'Name"'] or first.split() == ARGS[:5] + ["Some", "Name"],
                  f"{name}: arguments reach the program: {first!r}")
            later = first + (" -image" if image_flag else "")
            check(lines[2][3] == later, f"{name}: the .tmp copy gets {lines[2][3]!r}, expected {later!r}")
            check(lines[3][3] == later, f"{name}: the new .exe gets {lines[3][3]!r}, expected {later!r}")
        with open(game, "rb") as f:
            check(f.read() == image, f"{name}: Game.exe holds the new image")
        tmp = os.path.join(folder, "Game.tmp")
        check(os.path.exists(tmp) and os.path.getsize(tmp) == 0, f"{name}: Game.tmp is left empty")
        left = sorted(n for n in os.listdir(folder) if n.startswith("Game.0"))
        # Numbered names are deleted in order until one is missing.
        check(left == ["Game.005"], f"{name}: numbered leftovers {left}")


def mutex(stand_in, wine_run, mode):
    with tempfile.TemporaryDirectory() as folder:
        game = os.path.join(folder, "Game.exe")
        shutil.copy(stand_in, game)
        holder = start(wine_run, game, [mode, "1500"])
        wait_for(folder, lambda ls: any(l[1] == "locked" for l in ls))
        follower = start(wine_run, game, ["-lock"])
        lines = wait_for(folder, lambda ls: sum(l[1] == "locked" for l in ls) >= 2 and ls[-1][1] == "released"
                         and ls[-1][3].startswith(" -lock"), 60)
        holder.wait(60)
        follower.wait(60)
        events = [(l[1], l[3].split()[0]) for l in lines]
        print(f"{mode}: {events}")
        locks = [int(l[2]) for l in lines if l[1] == "locked"]
        check(len(locks) == 2, f"{mode}: both processes took the mutex")
        if len(locks) == 2:
            check(locks[1] - locks[0] >= 1400, f"{mode}: the second waited for the first ({locks[1] - locks[0]} ms)")
        if mode == "-hold":
            check(events.index(("released", "-hold")) < events.index(("locked", "-lock")),
                  "-hold: taken only after the live holder released it")
        else:
            check(("released", "-abandon") not in events, "-abandon: the holder died without releasing")


def main():
    stand_in, wine_run = sys.argv[1], sys.argv[2]
    sequence(stand_in, wine_run, False)
    sequence(stand_in, wine_run, True)
    mutex(stand_in, wine_run, "-hold")
    mutex(stand_in, wine_run, "-abandon")
    return summary("self-patching")


if __name__ == "__main__":
    sys.exit(main())
