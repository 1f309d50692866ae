#!/usr/bin/env python3
"""The map's sound sources on a walk through the generator's map, replayed on a model of its own:
the test program opens the generated map, walks the camera target east through the sound discs
(a cinematic on the way) with MapUpdate and writes what the recording sound device received. The
model computes from the generator's sources (content/terrain/sections.json) each frame's ambient
and background requests (weights by distance, the best-placed background), the mixers' runs (at
most four entries, older requests and the lightest dropped first) and the volumes, in 32-bit
floats as the program does, and checks the device's lines against them: every voice started for
the sound the model starts, in the same order; each frame's last level of every live voice the
model's volume in mB above its layer's base; every dropped voice faded over 1,000 ms (500 ms when
its layer was turned off), level by level on each decode pass, down to silence.

  map_sound_check.py --run [LAUNCHER] test_Engine_Map.exe
"""
import json
import math
import os
import re
import struct
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from check_util import check, ov_content, run_arguments, run_writer, summary  # noqa: E402

FRAME_MS = 100
MAX_PLAYING = 4
DROP_FADE_MS, OFF_FADE_MS = 1000, 500
AMBIENT, BACKGROUND = 0, 3          # the layers' sound flags
DEFAULT_KEY = -1


def f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def milli_bel(volume):
    if volume < 0.01:
        return -10000
    return int(2000.0 * math.log10(volume))


def share(part, whole):
    return min(max(f32(part / whole), 0.0), 1.0) if whole > 0.0 else 1.0


def file_id(first, second):
    return (second - 256) * 65280 + (first - 256) + 1


class Mixer:
    def __init__(self, flags):
        self.flags, self.enabled, self.stamp, self.entries = flags, True, 0, []

    def request(self, key, name, weight):
        if not self.enabled:
            return
        for entry in self.entries:
            if entry["key"] == key:
                if entry["stamp"] == self.stamp:
                    entry["weight"] = f32(entry["weight"] + weight)
                else:
                    entry["stamp"], entry["weight"] = self.stamp, weight
                return
        self.entries.append({"key": key, "name": name, "weight": weight, "stamp": self.stamp, "voice": None,
                             "layer": self.flags})

    def run(self, events):
        if not self.enabled or not self.entries:
            return
        entries = sorted(self.entries, key=lambda e: (e["stamp"], -e["weight"]))
        i = 0
        while i < len(entries):
            if entries[i]["stamp"] == self.stamp and i < MAX_PLAYING:
                i += 1
                continue
            events["drops"].append((entries[i], DROP_FADE_MS))
            entries[i] = entries[-1]
            entries.pop()
        self.entries = entries
        total = 0.0
        for entry in entries:
            total = f32(total + entry["weight"])
            if entry["voice"] is None:
                entry["voice"] = "new"
                events["starts"].append(entry)
        total = max(total, 1.0)
        for entry in entries:
            entry["volume"] = min(max(f32(entry["weight"] / total), 0.0), 1.0)

    def disable(self, events):
        self.enabled = False
        for entry in self.entries:
            events["drops"].append((entry, OFF_FADE_MS))
        self.entries = []


def replaces(own, d2, best, h):
    if h <= best["inner2"]:
        return d2 <= own["inner2"] and d2 <= h
    if h <= best["background2"]:
        return d2 <= own["background2"] and (d2 <= own["inner2"] or d2 <= h)
    return d2 <= own["background2"] or d2 <= h


def update(sections, ambient, background, x, y):
    """One MapSoundUpdate at (x, y): the requests on both mixers."""
    ambient.stamp += 1
    background.stamp += 1
    total, best, best_index, best_d2 = 0.0, None, DEFAULT_KEY, 0.0
    for i, source in enumerate(sections["sound_sources"]):
        dx, dy = f32(x - source["x"]), f32(y - source["y"])
        d2 = f32(f32(dx * dx) + f32(dy * dy))
        if d2 > source["outer2"]:
            continue
        if source["ambient"] is not None:
            weight = 1.0 if d2 < source["inner2"] else share(f32(source["outer2"] - d2),
                                                             f32(source["outer2"] - source["inner2"]))
            ambient.request(i, source["ambient"], weight)
            total = f32(total + weight)
        if source["background"] is not None and (best is None or replaces(source, d2, best, best_d2)):
            best, best_index, best_d2 = source, i, d2
    default_ambient, default_background = sections["sound_defaults"]
    if total < 1.0 and default_ambient is not None:
        ambient.request(DEFAULT_KEY, default_ambient, f32(1.0 - total))
    if best is None:
        if default_background is not None:
            background.request(DEFAULT_KEY, default_background, 1.0)
    elif best_d2 <= best["background2"]:
        weight = 1.0 if best_d2 <= best["inner2"] else share(f32(best["background2"] - best_d2),
                                                             f32(best["background2"] - best["inner2"]))
        background.request(best_index, best["background"], weight)
    elif default_background is not None:
        background.request(DEFAULT_KEY, default_background,
                           share(f32(best_d2 - best["background2"]), f32(best["outer2"] - best["background2"])))


def parse(lines):
    """(sound id -> file id, layer bases, frames of (x, y, suspend, resume, device lines))."""
    sounds, bases, frames = {}, {}, []
    for line in lines:
        words = line.split()
        if words[0] == "sound":
            sounds[int(words[1])] = file_id(int(words[2]), int(words[3]))
        elif words[0] == "base":
            bases[int(words[1])] = int(words[2])
        elif words[0] == "frame":
            frames.append({"x": float(words[2]), "y": float(words[3]), "suspend": "suspend" in words,
                           "resume": "resume" in words, "lines": []})
        else:
            frames[-1]["lines"].append(line)
    return sounds, bases, frames


def replay(sections, sounds, bases, frames):
    ambient, background = Mixer(AMBIENT), Mixer(BACKGROUND)
    voice_sound, levels, fades = {}, {}, []   # fades: [voice, start ms, fade ms, base level]
    for f, frame in enumerate(frames):
        before = f * FRAME_MS          # the cinematic switches before the clock moves
        now = before + FRAME_MS
        events = {"starts": [], "drops": []}
        if frame["suspend"]:
            background.disable(events)
        if frame["resume"]:
            background.enabled = ambient.enabled = True
        drops_at = [(entry, fade, before) for entry, fade in events["drops"]]
        events["drops"] = []
        update(sections, ambient, background, frame["x"], frame["y"])
        ambient.run(events)
        background.run(events)
        drops_at += [(entry, fade, now) for entry, fade in events["drops"]]

        # The device's lines of the frame.
        started = []
        for line in frame["lines"]:
            if m := re.match(r"CreateVoice\((\d+)\) = (\d+)", line):
                voice_sound[int(m[2])] = sounds.get(int(m[1]))
            elif m := re.match(r"PlaySound\((\d+), 0x([0-9a-f]+), (-?\d+) mB\)", line):
                started.append(int(m[1]))
                levels[int(m[1])] = int(m[3])
            elif m := re.match(r"SetVolume\((\d+), (-?\d+)\)", line):
                levels[int(m[1])] = int(m[2])
        want = [entry["name"] for entry in events["starts"]]
        got = [voice_sound.get(v) for v in started]
        check(got == want, f"frame {f}: voices started for {got}, the model starts {want}")
        for entry, voice in zip(events["starts"], started):
            entry["voice"] = voice
        for entry, fade, at in drops_at:
            if isinstance(entry["voice"], int):
                fades.append([entry["voice"], at, fade, entry["level"]])
        for entry in ambient.entries + background.entries:
            if isinstance(entry["voice"], int):
                entry["level"] = milli_bel(entry["volume"]) + bases[entry["layer"]]
                got_level = levels.get(entry["voice"])
                check(got_level is not None and abs(got_level - entry["level"]) <= 1,
                      f"frame {f}: voice {entry['voice']} (layer {entry['layer']}, key {entry['key']}) at "
                      f"{got_level} mB, the model's volume {entry['volume']:.4f} is {entry['level']} mB")
        for fading in fades[:]:
            voice, start, fade, base = fading
            level = max(1.0 - (now - start) / fade, 0.0)
            expected = milli_bel(level) + base
            check(levels.get(voice) is not None and abs(levels[voice] - expected) <= 1,
                  f"frame {f}: fading voice {voice} at {levels.get(voice)} mB, expected {expected} "
                  f"({now - start} of {fade} ms)")
            if level == 0.0:
                fades.remove(fading)
    return ambient, background, fades


def main():
    args = run_arguments(sys.argv, __doc__)
    if not args:
        return 2
    with open(os.path.join(ov_content(args[1]), "terrain", "sections.json")) as f:
        sections = json.load(f)
    with tempfile.TemporaryDirectory() as folder:
        if check(run_writer(*args, "MapSoundWalk.DISABLED_Trace", "OV_MAP_SOUND_DIR", folder),
                 "the test program failed"):
            with open(os.path.join(folder, "walk.txt")) as f:
                sounds, bases, frames = parse(f.read().splitlines())
            check(len(frames) > 20 and len(sounds) == len(sections["sound_files"]), "the walk is too short")
            _, _, fades = replay(sections, sounds, bases, frames)
            starts = sum(1 for frame in frames for line in frame["lines"] if line.startswith("PlaySound"))
            print(f"{len(frames)} frames, {starts} voices started, {len(fades)} fades still running")
    return summary("map_sound_check")


if __name__ == "__main__":
    sys.exit(main())
