#!/usr/bin/python3
"""The generated map's ambient sound, heard where its sources are: Ov.exe -devmap flies its camera
over the generator's map (two laps of its loop) with -devsoundwav and -devtrace, on a machine
without a sound card (ALSA's null device, as scripts/test.sh sets it). The trace names each frame's
look-at point, the target that the map's sound sources are weighed around, and says on one clock
when the kit's WAV output started and when each sound file was asked for and voiced.

The sources' ambient sound (tools/content/maps.py MAP_SOUNDS[0], decoded from the generator's MP3
by mpg123) is found in the WAV by normalised cross-correlation (numpy) above HIGH_PASS_HZ, where
the background chord playing under it has nothing:
  - it is asked for, and voiced, only in frames whose target lies inside an ambient source's disc
    (within its outer radius), and it is asked for at least once;
  - the opening of each voice (OPENING_MS) is found almost unchanged (correlation >= MIN_MATCH)
    where it started, no earlier than EARLY_MS before and no later than LATE_MS after;
  - while the target stays beyond every outer radius, once the dropped sound's fade is over, the
    WAV holds nothing of it: no offset there matches the sound's opening (correlation below
    QUIET_MATCH) and the level above HIGH_PASS_HZ stays under QUIET_SHARE of the level the voices
    had.

  map_sound_play_check.py WINE_RUN OV_EXE ARCHIVE_TOOL
"""
import json
import os
import re
import subprocess
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from check_util import archive_import, check, ov_content, ov_copy, ov_map_files, summary  # noqa: E402
from model_sound_check import RATE, correlation, decode_mp3, high_pass, read_wav  # noqa: E402

# Two laps of the view's loop (241 frames at a cell a frame) at a capped frame rate.
FRAMES, FPS = 500, 30
HIGH_PASS_HZ = 500
MIN_MATCH, QUIET_MATCH = 0.85, 0.5
EARLY_MS, LATE_MS = 50, 100
FADE_MS = 1000             # a dropped ambient sound's fade
OPENING_MS = 300           # the part of the sound looked for
QUIET_SHARE = 0.05
LOOK = re.compile(r"0 trace terrain frame (\d+) .* look (-?[\d.]+) (-?[\d.]+) (-?[\d.]+)$")
CLOCK = re.compile(r"0 trace evt \d+ thread \d+ worker \d+ us (\d+)$")
SOUND = re.compile(r"0 trace sound (play|voice) (0x[0-9a-f]+) us (\d+)$")
OUTPUT = re.compile(r"0 trace sound output us (\d+)$")


def read_trace(path, sound_id):
    """(frames as (us, x, y), asks and voices of the sound as (us, frame index)), output us."""
    frames, asks, voices, output, now = [], [], [], None, 0
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.strip()
            if m := CLOCK.match(line):
                now = int(m[1])
            elif m := LOOK.match(line):
                frames.append((now, float(m[2]), float(m[3])))
            elif m := OUTPUT.match(line):
                output = output if output is not None else int(m[1])
            elif (m := SOUND.match(line)) and int(m[2], 16) == sound_id:
                # A frame's sounds are asked for in its update, before its own trace line.
                (asks if m[1] == "play" else voices).append((int(m[3]), len(frames)))
    return frames, asks, voices, output


def inside(sources, x, y):
    return any((x - s["x"]) ** 2 + (y - s["y"]) ** 2 <= s["outer2"] for s in sources)


def quiet_spans(frames, sources):
    """(start us, end us) spans whose frames all have their target beyond every outer radius,
    from FADE_MS after the last frame inside."""
    spans, start, last_inside = [], None, None
    for us, x, y in frames:
        if inside(sources, x, y):
            if start is not None and us > start:
                spans.append((start, us))
            start, last_inside = None, us
        elif start is None:
            start = us if last_inside is None else max(us, last_inside + FADE_MS * 1000)
    if start is not None and frames and frames[-1][0] > start:
        spans.append((start, frames[-1][0]))
    return spans


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    wine_run, exe, tool = (os.path.abspath(a) for a in sys.argv[1:])
    content = ov_content(exe)
    with open(os.path.join(content, "terrain", "sections.json")) as f:
        sections = json.load(f)
    ambient = sections["sound_files"][0]
    sources = [s for s in sections["sound_sources"] if s["ambient"] == ambient]
    map_id, map_files = ov_map_files(exe)
    sounds = [(i, os.path.join(content, "sounds", f"{i}.mp3")) for i in sections["sound_files"]]
    with tempfile.TemporaryDirectory(prefix="ov-mapsound-") as folder:
        copy = ov_copy(exe, folder)
        pairs = [x for file_id, path in list(map_files) + sounds for x in (str(file_id), path)]
        run = archive_import(wine_run, tool, os.path.join(folder, "Ov.dat"), pairs)
        if not check(run.returncode == 0, f"importing the map and its sounds: {run.stderr[-400:]}"):
            return summary("map sounds")
        code = subprocess.run([wine_run, copy, "-windowed", "-devnodownload", "-devmap", str(map_id),
                               "-devsoundwav", "s.wav", "-devtrace", "t.txt", "-devquitframes", str(FRAMES),
                               "-fps", str(FPS)], cwd=folder, timeout=300, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode
        check(code == 0, f"exit code {code}")
        wav, trace = os.path.join(folder, "s.wav"), os.path.join(folder, "t.txt")
        if not check(os.path.exists(wav) and os.path.exists(trace), "no WAV file or no trace"):
            return summary("map sounds")
        frames, asks, voices, output = read_trace(trace, ambient)
        mix = read_wav(wav)
        reference = decode_mp3(os.path.join(content, "sounds", f"{ambient}.mp3"), folder)
    if not check(len(frames) > FRAMES // 2 and output is not None and mix is not None,
                 f"{len(frames)} traced frames, output {output}"):
        return summary("map sounds")
    check(asks, "the ambient sound was never asked for")
    for what, events in (("asked for", asks), ("voiced", voices)):
        for us, frame in events:
            at = frames[min(frame, len(frames) - 1)]
            check(inside(sources, at[1], at[2]),
                  f"the ambient sound {what} at {us / 1e6:.3f} s, the target ({at[1]:.0f}, {at[2]:.0f}) outside "
                  f"every disc")

    ours = high_pass(reference.mean(axis=1), HIGH_PASS_HZ)
    signal = high_pass(mix.mean(axis=1), HIGH_PASS_HZ)
    # The sound's opening, heard before the target moves far in its disc: its level follows the
    # weight, which the correlation's normalising forgives only over a short stretch.
    opening = ours[:OPENING_MS * RATE // 1000]
    c = correlation(signal, opening)
    levels = []
    for us, _ in voices:
        start = (us - output) / 1e6
        lo, hi = int((start - EARLY_MS / 1000) * RATE), int((start + LATE_MS / 1000) * RATE)
        if not check(0 <= lo and hi < len(c), f"the voice at {start:.3f} s lies outside the WAV"):
            continue
        at = lo + int(c[lo:hi].argmax())
        print(f"voice at {start:.3f} s: correlation {c[at]:.3f} at {at / RATE:.3f} s")
        check(c[at] >= MIN_MATCH, f"the voice at {start:.3f} s: best correlation {c[at]:.3f} near it")
        levels.append(np.sqrt(np.mean(signal[at:at + len(opening)] ** 2)))
    heard = max(levels) if levels else 0.0
    for begin, end in quiet_spans(frames, sources):
        lo, hi = max(0, int((begin - output) / 1e6 * RATE)), int((end - output) / 1e6 * RATE)
        if hi - lo < len(opening):
            continue
        span = f"{(begin - output) / 1e6:.3f} to {(end - output) / 1e6:.3f} s"
        best = float(np.abs(c[lo:hi - len(opening)]).max()) if hi - len(opening) > lo else 0.0
        level = float(np.sqrt(np.mean(signal[lo:hi] ** 2)))
        print(f"beyond the discs {span}: best correlation {best:.3f}, level {level:.1f} (voices {heard:.1f})")
        check(best < QUIET_MATCH, f"beyond the discs {span}: the sound's opening matches {best:.3f}")
        check(level < QUIET_SHARE * heard, f"beyond the discs {span}: level {level:.1f} against {heard:.1f}")
    return summary("map sounds")


if __name__ == "__main__":
    sys.exit(main())
