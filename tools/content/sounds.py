#!/usr/bin/env python3
"""The generator's sound module: the sound categories and reverb environments files, a few
sounds and the sound name keys.

  sounds.py --out DIR                  writes DIR/sounds/0x2ac58.ini, the categories file,
                                       DIR/sounds/0x2ac57.ini, the reverb environments file, the
                                       sounds of SOUNDS (sox signals encoded by lame -t), the
                                       archive sounds of FIXED_SOUNDS and of the agent view
                                       (AGENT_SOUND_NAMES) and the sound scripts of SCRIPTS
  sounds.py --run LAUNCHER PROGRAM     writes the categories file, the test files and 2,000
                                       damaged copies, 10,000 random names with their keys, the
                                       sounds with mpg123's PCM lengths, the environments file,
                                       voice cases and 2,000 damaged environments files, runs the
                                       C++ checks of test_Engine_Sound over them, then checks the
                                       environment and voice records the device received against
                                       the records packed here with struct
  sounds.py --key NAME...              prints the keys

The categories file is a profile text (UTF-16, byte-order mark FF FE): one section per category,
keys Volume, Effects, MinSounds, MaxSounds, SoundType, 3DMode, Solo, Mute. The environments file
is one too: one section per environment, numbered in file order, keys of REVERB_FIELDS.
"""
import argparse
import functools
import math
import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from check_util import windows_path  # noqa: E402
from files import write_if_changed  # noqa: E402
from formats import sndscript  # noqa: E402
from rng import Rng  # noqa: E402

CATEGORIES_FILE_ID = 0x2AC58
NAME_KEY_BASE = 0x30000000
NAME_KEY_CHARS = 7
# Letters as base-23 digits; pairs share one: j and k, q and v, x and z.
LETTER_DIGITS = {c: d for c, d in zip("abcdefghijklmnopqrstuvwxyz",
                                      (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                       15, 20, 21, 22, 21))}
DEFAULT_KEY = 0xD2FA8D3F
MUSIC_KEY = 0x300A2B5B
MUTATION_FILES = 2000
RANDOM_NAMES = 10000


def name_key(name):
    """The key of a name: its first seven characters in the ANSI code page (1252 here), letters
    as base-23 digits with the first character the least significant, anything else neutral."""
    data = name.encode("cp1252", errors="replace")[:NAME_KEY_CHARS]
    digits = [0] * NAME_KEY_CHARS
    radices = [1] * NAME_KEY_CHARS
    for i, byte in enumerate(data):
        if byte == 0:
            break
        c = chr(byte)
        if c in LETTER_DIGITS:
            digits[i], radices[i] = LETTER_DIGITS[c], 23
    key = digits[-1]
    for i in range(NAME_KEY_CHARS - 2, -1, -1):
        key = (key * radices[i] + digits[i]) & 0xFFFFFFFF
    return (key + NAME_KEY_BASE) & 0xFFFFFFFF


# The program's categories: (name, values); keys left out take their defaults.
CATEGORIES = [
    ("default", {"Volume": 0, "Effects": -2000, "MinSounds": 6, "MaxSounds": 16}),
    ("music", {"SoundType": 3, "MinSounds": 1, "MaxSounds": 2, "Effects": -10000}),
    ("ambient", {"Volume": -300, "Effects": -1200, "MinSounds": 4, "MaxSounds": 10, "SoundType": 4,
                 "3DMode": 2}),
    ("ui", {"SoundType": 1, "MinSounds": 4, "MaxSounds": 8}),
    ("voice", {"Volume": -100, "SoundType": 2, "MinSounds": 2, "MaxSounds": 4, "3DMode": 1}),
    ("weapon", {"Effects": -800, "MinSounds": 8, "MaxSounds": 20, "3DMode": 1}),
]

# Files the C++ checks load: named cases of the loader's rules.
TEST_FILES = {
    # A 9-letter section is skipped, a 7-letter one loads.
    "names": [("longnames", {"MinSounds": 1, "MaxSounds": 1}), ("weather", {"Volume": -700})],
    "limits": [("spells", {"MinSounds": 4, "MaxSounds": 8})],
    "solo": [("spells", {"MinSounds": 4, "MaxSounds": 8, "Solo": 1}),
             ("weather", {"MinSounds": 4, "MaxSounds": 8})],
    # Loaded after "limits": the category changes in place.
    "second": [("spells", {"Volume": -500, "MinSounds": 2, "MaxSounds": 2})],
}


def profile_text(sections):
    lines = []
    for name, values in sections:
        lines.append(f"[{name}]")
        lines.extend(f"{key}={value}" for key, value in values.items())
        lines.append("")
    return ("\ufeff" + "\r\n".join(lines)).encode("utf-16-le")


def write_profile(out, file_id, data):
    """OUT/sounds/<file id>.ini; its path."""
    folder = os.path.join(out, "sounds")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, f"{file_id:#x}.ini")
    write_if_changed(path, data)
    return path


def write(out):
    return write_profile(out, CATEGORIES_FILE_ID, profile_text(CATEGORIES))


# ---- reverb environments ----------------------------------------------------------------------

REVERBS_FILE_ID = 0x2AC57
# The listener environment record (92 bytes) field by field: key, struct code, values of the key
# (comma-separated), minimum, maximum, default of each value.
REVERB_FIELDS = [
    ("RoomEffect", "i", 1, -10000, 0, [-1000]),
    ("RoomEffectHF", "i", 1, -10000, 0, [-100]),
    ("RoomEffectLF", "i", 1, -10000, 0, [0]),
    ("RoomRolloffFactor", "f", 1, 0.0, 10.0, [0.0]),
    ("DecayTime", "f", 1, 0.1, 20.1, [1.49]),
    ("DecayHFRatio", "f", 1, 0.1, 2.0, [0.83]),
    ("DecayLFRatio", "f", 1, 0.1, 2.0, [1.0]),
    ("Reflections", "i", 1, -10000, 1000, [-2602]),
    ("ReflectionsDelay", "f", 1, 0.0, 0.3, [0.007]),
    ("ReflectionsPan", "f", 3, -1.0, 1.0, [0.0, 0.0, 0.0]),
    ("EchoTime", "f", 1, 0.075, 0.25, [0.25]),
    ("EchoDepth", "f", 1, 0.0, 1.0, [0.0]),
    ("ModulationTime", "f", 1, 0.04, 4.0, [0.25]),
    ("ModulationDepth", "f", 1, 0.0, 1.0, [0.0]),
    ("Reverb", "i", 1, -10000, 2000, [200]),
    ("ReverbDelay", "f", 1, 0.0, 1.0, [0.011]),
    ("ReverbPan", "f", 3, -1.0, 1.0, [1.0, 0.0, 0.0]),
    ("EnvironmentDiffusion", "f", 1, 0.0, 1.0, [0.0]),
    ("AirAbsorptionHF", "f", 1, -100.0, 0.0, [-5.0]),
]
REVERB_FORMAT = "<" + "".join(code * count for _, code, count, _, _, _ in REVERB_FIELDS)
# The voice send record (48 bytes): name, struct code, minimum, maximum (None: not clamped), default.
VOICE_FIELDS = [
    ("direct", "i", -10000, 1000, 0), ("directHF", "i", -10000, 0, 0), ("room", "i", -10000, 1000, 0),
    ("roomHF", "i", -10000, 0, 0), ("roomRolloff", "f", 0.0, 10.0, 0.0), ("obstruction", "i", -10000, 0, 0),
    ("occlusionRoomRatio", "f", None, None, 1.5), ("obstructionLFRatio", "f", 0.0, 1.0, 0.25),
    ("occlusion", "i", -10000, 0, 0), ("occlusionLFRatio", "f", 0.0, 1.0, 0.25),
    ("exclusion", "i", -10000, 0, 0), ("exclusionLFRatio", "f", 0.0, 1.0, 1.0),
]
VOICE_FORMAT = "<" + "".join(code for _, code, _, _, _ in VOICE_FIELDS)
assert struct.calcsize(REVERB_FORMAT) == 92 and struct.calcsize(VOICE_FORMAT) == 48

# The program's environments: (name, values); keys left out take their defaults, a list is a pan.
ENVIRONMENTS = [
    ("plain", {}),
    ("hall", {"RoomEffect": -800, "RoomEffectHF": -400, "DecayTime": 3.2, "DecayHFRatio": 0.7,
              "Reflections": -1800, "ReflectionsDelay": 0.02, "Reverb": -300, "ReverbDelay": 0.03,
              "EnvironmentDiffusion": 0.9}),
    ("cavern", {"RoomEffect": -600, "RoomEffectLF": -200, "DecayTime": 4.8, "DecayLFRatio": 1.3,
                "Reflections": -1200, "EchoTime": 0.15, "EchoDepth": 0.35, "ModulationTime": 1.25,
                "ModulationDepth": 0.2, "Reverb": 400, "ReverbPan": [0.5, -0.25, 0.125],
                "AirAbsorptionHF": -12.5}),
    ("meadow", {"RoomEffect": -2500, "RoomEffectHF": -2000, "RoomRolloffFactor": 0.5, "DecayTime": 0.9,
                "ReflectionsPan": [-0.5, 0.0, 0.25], "Reverb": -1800, "ReverbPan": [0.75],
                "AirAbsorptionHF": -3.0}),
    ("tunnel", {"RoomEffect": -1100, "DecayTime": 2.6, "DecayHFRatio": 1.4, "Reflections": 300,
                "ReflectionsDelay": 0.15, "Reverb": 1200, "ReverbDelay": 0.5, "EchoTime": 0.09,
                "EchoDepth": 1.0}),
]


def value_text(value):
    return ",".join(repr(v) for v in value) if isinstance(value, list) else str(value)


def reverbs_text(environments):
    return profile_text([(name, {key: value_text(v) for key, v in values.items()})
                         for name, values in environments])


def write_reverbs(out):
    return write_profile(out, REVERBS_FILE_ID, reverbs_text(ENVIRONMENTS))


def reverb_values(values):
    """The record's values of an environment of the file, clamped as a full-volume blend does."""
    record = []
    for key, code, count, low, high, defaults in REVERB_FIELDS:
        given = values.get(key, defaults)
        given = given if isinstance(given, list) else [given]
        for i in range(count):
            v = given[i] if i < len(given) else defaults[i]
            record.append(min(max(v, low), high))
    return record


def reverb_limits():
    """The minimum and maximum records as the device sees them (floats rounded to 32 bits)."""
    lows, highs = [], []
    for _, _, count, low, high, _ in REVERB_FIELDS:
        lows += [low] * count
        highs += [high] * count
    return struct.unpack(REVERB_FORMAT, struct.pack(REVERB_FORMAT, *lows)), \
        struct.unpack(REVERB_FORMAT, struct.pack(REVERB_FORMAT, *highs))


def millibels(level):
    return -10000 if level < 0.01 else int(2000 * math.log10(level))


# Voices the C++ side plays for the layout check: category, environment level, x, y (z is the
# ears' height). Its map blocks lines at half way, but towards positive y only at 0.8 (no block).
VOICES = [("default", "1.0", 6000, 0), ("ambient", "0.5", 0, 6000), ("weapon", "0.25", 100, 50),
          ("music", "0.125", -7000, -100), ("voice", "1.0", 0, 7000)]
NEAR_SQ = 240 * 240


def voice_values(category, level, x, y):
    effects = dict(CATEGORIES)[category].get("Effects", -10000)
    d2 = x * x + y * y
    target = 1.0
    if d2 > NEAR_SQ and y <= 0:
        far = d2 * 2.7822294e-8
        target = 0.4 - 0.2 * min(far, 1.0)
    values = {name: default for name, _, _, _, default in VOICE_FIELDS}
    values.update(room=effects, roomHF=effects, occlusion=min(millibels(target), millibels(float(level))))
    record = []
    for name, _, low, high, _ in VOICE_FIELDS:
        v = values[name]
        record.append(v if low is None else min(max(v, low), high))
    return record


def compare(kind, got, want):
    """Integers exactly, floats within 1e-5; the first difference or None."""
    for i, (g, w) in enumerate(zip(got, want)):
        if isinstance(w, int) and not isinstance(w, bool) and isinstance(g, int):
            if g != w:
                return f"{kind} word {i}: {g} != {w}"
        elif abs(g - w) > 1e-5:
            return f"{kind} word {i}: {g} != {w}"
    return None


def check_records(path, damaged_files):
    """The records the C++ side wrote: the generator's environments and voices field by field,
    every blend of a damaged file within the limits."""
    lows, highs = reverb_limits()
    envs = voices = mixes = 0
    problems = []
    with open(path) as f:
        for line in f:
            kind, *rest = line.split()
            data = bytes.fromhex(rest[-1])
            if kind == "env":
                index = int(rest[0])
                got = struct.unpack(REVERB_FORMAT, data)
                problems.append(compare(f"environment {index}", got, reverb_values(ENVIRONMENTS[index][1])))
                envs += 1
            elif kind == "voice":
                got = struct.unpack(VOICE_FORMAT, data)
                problems.append(compare(f"voice {voices}", got, voice_values(*VOICES[voices])))
                voices += 1
            elif kind == "mix":
                got = struct.unpack(REVERB_FORMAT, data)
                bad = [i for i, v in enumerate(got) if not lows[i] <= v <= highs[i]]
                problems.append(f"a blend outside the limits at words {bad}: {got}" if bad else None)
                mixes += 1
    problems = [p for p in problems if p]
    if envs != len(ENVIRONMENTS) or voices != len(VOICES) or not mixes:
        problems.append(f"records: {envs} environments, {voices} voices, {mixes} blends of {damaged_files} files")
    for problem in problems[:20]:
        print(problem)
    print(f"records: {envs} environments, {voices} voices and {mixes} blends checked")
    return not problems


# Sounds to play by name: sampling frequency, channels, sox effects, lame options. sox -R keeps
# the noise the same from run to run, so the files are too.
SOUNDS = {
    "chime.mp3": (22050, 1, ["synth", "0.8", "sine", "880", "fade", "0", "0.8", "0.6"], ["-b", "64", "-m", "m"]),
    "drone.mp3": (44100, 2, ["synth", "3", "sine", "110", "vol", "0.5"], ["-b", "128", "-m", "j"]),
    "rustle.mp3": (44100, 2, ["synth", "2", "pinknoise", "vol", "0.3"], ["-b", "128", "-m", "j"]),
    "tick.mp3": (44100, 1, ["synth", "0.05", "square", "1200", "fade", "0", "0.05", "0.04"], ["-b", "96", "-m", "m"]),
}


# The sounds the model catalogue's sound events name, made into archive files of their own: a
# noisy rattle and two sweeps, whose correlation with a mix finds them at one offset only, and a
# steady hum for the looping ambient sound.
MODEL_SOUNDS = {
    "Creak": (44100, 1, ["synth", "0.5", "sawtooth", "180-420", "fade", "0", "0.5", "0.2"], ["-b", "128", "-m", "m"]),
    "Rattle": (44100, 1, ["synth", "0.4", "whitenoise", "tremolo", "25", "90", "vol", "0.6"], ["-b", "128", "-m", "m"]),
    "Hum": (44100, 1, ["synth", "1", "sine", "120", "vol", "0.2"], ["-b", "128", "-m", "m"]),
    "Ping": (44100, 1, ["synth", "0.4", "sine", "1200-2400", "fade", "0", "0.4", "0.3"], ["-b", "128", "-m", "m"]),
}


def mp3_bytes(rate, channels, effects, lame):
    """The MP3 file of a sox signal (16-bit samples) encoded by lame -t."""
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "signal.wav")
        mp3 = os.path.join(tmp, "sound.mp3")
        subprocess.run(["sox", "-V1", "-D", "-R", "-n", "-r", str(rate), "-c", str(channels), "-b", "16", wav]
                       + effects, check=True)
        subprocess.run(["lame", "-t", "--quiet"] + lame + [wav, mp3], check=True)
        with open(mp3, "rb") as f:
            return f.read()


@functools.lru_cache(maxsize=None)
def model_sound(name):
    return mp3_bytes(*MODEL_SOUNDS[name])


# Archive files the program names (sounds/<id>.mp3): the pre-game screen's opening chord and its
# login music, a slow two-tone swell; the card chooser's highlight tick, a card's rising sweep, the
# buttons' click and the choice's two-note chime.
FIXED_SOUNDS = {
    96693: (44100, 2, ["synth", "1.5", "sine", "330", "sine", "495", "fade", "0.05", "1.5", "1", "vol", "0.4"],
            ["-b", "128", "-m", "j"]),
    134812: (44100, 2, ["synth", "8", "sine", "196", "sine", "247", "tremolo", "0.5", "40", "vol", "0.3"],
             ["-b", "128", "-m", "j"]),
    175324: (44100, 1, ["synth", "0.06", "square", "1500", "fade", "0", "0.06", "0.05", "vol", "0.3"],
             ["-b", "96", "-m", "m"]),
    175326: (44100, 1, ["synth", "0.3", "sine", "300-900", "fade", "0", "0.3", "0.2", "vol", "0.4"],
             ["-b", "96", "-m", "m"]),
    175328: (44100, 1, ["synth", "0.04", "square", "900", "fade", "0", "0.04", "0.03", "vol", "0.3"],
             ["-b", "96", "-m", "m"]),
    175330: (44100, 1, ["synth", "0.5", "sine", "660", "sine", "990", "fade", "0", "0.5", "0.4", "vol", "0.4"],
             ["-b", "96", "-m", "m"]),
    # Leaving a map: a falling tone.
    175332: (44100, 1, ["synth", "0.6", "sine", "880-330", "fade", "0", "0.6", "0.4", "vol", "0.4"],
             ["-b", "96", "-m", "m"]),
    # The player's death, a low fall; coming back, a rise; an error, two short buzzes.
    175334: (44100, 1, ["synth", "1.2", "sine", "220-110", "fade", "0", "1.2", "0.8", "vol", "0.4"],
             ["-b", "96", "-m", "m"]),
    175336: (44100, 1, ["synth", "0.8", "sine", "330-660", "fade", "0", "0.8", "0.5", "vol", "0.4"],
             ["-b", "96", "-m", "m"]),
    175338: (44100, 1, ["synth", "0.2", "square", "180", "tremolo", "10", "90", "fade", "0", "0.2", "0.05", "vol",
                        "0.3"], ["-b", "96", "-m", "m"]),
    # A new quest marker on the compass: a short rising two-tone.
    122702: (44100, 1, ["synth", "0.35", "sine", "520-1040", "sine", "780-1560", "fade", "0", "0.35", "0.25", "vol",
                        "0.4"], ["-b", "96", "-m", "m"]),
}


# The agent view's sounds: short shapes, each written under every archive name of its kind (names
# are two units, first/second, as the agent sound tables give them; item sounds by file number).
AGENT_SHAPES = {
    "hit": (22050, 1, ["synth", "0.15", "brownnoise", "fade", "0", "0.15", "0.12", "vol", "0.7"],
            ["-b", "64", "-m", "m"]),
    "crowd": (22050, 1, ["synth", "1.2", "pinknoise", "tremolo", "6", "60", "fade", "0.3", "1.2", "0.5", "vol", "0.4"],
              ["-b", "64", "-m", "m"]),
    "step": (22050, 1, ["synth", "0.08", "brownnoise", "lowpass", "600", "fade", "0", "0.08", "0.06"],
             ["-b", "64", "-m", "m"]),
    "swing": (22050, 1, ["synth", "0.3", "pinknoise", "bandpass", "1500", "2q", "fade", "0.1", "0.3", "0.15"],
              ["-b", "64", "-m", "m"]),
    "knock": (22050, 1, ["synth", "0.12", "sine", "160-90", "fade", "0", "0.12", "0.1"], ["-b", "64", "-m", "m"]),
    "item": (22050, 1, ["synth", "0.2", "sine", "700", "sine", "1050", "fade", "0", "0.2", "0.15", "vol", "0.4"],
             ["-b", "64", "-m", "m"]),
}
AGENT_HIT_NAMES = """39C6/0101 56E4/0101 39CD/0101 39D3/0101 AF5D/0102 6080/0101 39DE/0101 39DF/0101 AF63/0102
    33E5/0101 B6EE/0101 33FB/0101 3406/0101 AF69/0102 3411/0101 34B9/0101 AF6D/0102 366E/0101 3679/0101 3684/0101
    3689/0101 AF73/0102 B6EF/0101 369F/0101 36AA/0101 AF74/0102 AF85/0102 AF90/0102 AF9B/0102 AFA6/0102 AFA7/0102
    AFB2/0102 AFBD/0102 AFC3/0102 AFCE/0102 26F3/0103 26FE/0103 2709/0103 2714/0103 2715/0103 2720/0103 272B/0103
    2736/0103 2741/0103 274C/0103 2757/0103 2762/0103 276D/0103 276E/0103 2779/0103 2784/0103 278F/0103 279A/0103
    3C14/0101 36C0/0101 36C9/0101 388F/0101 AFD3/0102 B6F0/0101 36EC/0101 36F7/0101 AFD7/0102
    B6F1/0101 A6E1/0101 B6F2/0101 A6D9/0101 B6F4/0101 A6DD/0101 B6F3/0101"""
AGENT_SOUND_NAMES = {
    "hit": AGENT_HIT_NAMES.split(),
    "crowd": ["3667/0101", "3668/0101", "AF7A/0102", "26E8/0103", "89D2/0100"],
    "step": ["86EF/0103", "868C/0103", "86CE/0103", "86AD/0103", "86FA/0103", "8697/0103", "86D9/0103", "86B8/0103"],
    "swing": ["9D39/0104", "3E45/0104"],
    "knock": ["8731/0103"],
    # Drop and pick-up sounds of the item views.
    "item": [f"{n:04X}/0101" for n in (0x67D1, 0x67D2, 0x67D3, 0x67D4, 0x67D5, 0x67D6, 0x67DA, 0x67DB, 0x67DC,
                                        0x67DD, 0x67E0, 0x67E1, 0x67E2, 0x67E3, 0x67E9, 0x67EA)],
}


def name_file_id(name):
    """The file number of an archive name given as first/second unit."""
    first, second = (int(u, 16) for u in name.split("/"))
    return (second - 256) * 65280 + (first - 256) + 1


def write_sounds(out):
    folder = os.path.join(out, "sounds")
    os.makedirs(folder, exist_ok=True)
    for name, shape in SOUNDS.items():
        write_if_changed(os.path.join(folder, name), mp3_bytes(*shape))
    for file_id, shape in FIXED_SOUNDS.items():
        write_if_changed(os.path.join(folder, f"{file_id}.mp3"), mp3_bytes(*shape))
    for shape, names in AGENT_SOUND_NAMES.items():
        data = mp3_bytes(*AGENT_SHAPES[shape])
        for name in names:
            write_if_changed(os.path.join(folder, f"{name_file_id(name)}.mp3"), data)


# Sound scripts beside the sounds they play (a script named by a disk path finds its strings in
# its own folder).
SCRIPTS = {
    # A chime to the left, then one to the right.
    "chimes.snd": """
        push -50
        pan
        push "chime.mp3"
        play
        push 400
        wait
        push 50
        pan
        push "chime.mp3"
        play
        waitsounds
    """,
    # Rustling that fades in over 1.5 s and loops for 4 s.
    "wind.snd": """
        push 0
        push -3000
        volenv
        push 1500
        push 0
        volenv
        push 4000
        loop
        push "rustle.mp3"
        play
        waitsounds
    """,
    # Eight ticks 150 to 400 ms apart.
    "ticks.snd": """
    again:
        push "tick.mp3"
        play
        push 150
        push 400
        rand
        wait
        load 0
        push 1
        add
        store 0
        push 8
        less
        jnz again
    """,
}


def write_scripts(out):
    folder = os.path.join(out, "sounds")
    os.makedirs(folder, exist_ok=True)
    for name, text in SCRIPTS.items():
        write_if_changed(os.path.join(folder, name), sndscript.script_file(*sndscript.assemble(text)))


def build(ctx, out):
    """generate.py's entry."""
    write(out)
    write_reverbs(out)
    write_sounds(out)
    write_scripts(out)


# ---- damaged files ----------------------------------------------------------------------------

KEYS = ("Volume", "Effects", "MinSounds", "MaxSounds", "SoundType", "3DMode", "Solo", "Mute")
HUGE = ("2147483647", "-2147483648", "4294967295", "99999999999999", "-99999999999", "0x7fffffff",
        "0xffffffff", "1e9", "", "abc", "12abc", "-0", "0x")
COLLIDING = ("jk", "kk", "jj", "Music", "usic", "mu-sic", "music", "ab", "ba", "default", "DEFAULT", "d-e-f")


def random_name(r):
    kind = r.below(4)
    if kind == 0:
        return r.choice(COLLIDING)
    length = r.between(8, 24) if kind == 1 else r.between(1, 7)
    letters = "abcdefghijklmnopqrstuvwxyzABC0-_ \u00e9"
    return "".join(r.choice(letters) for _ in range(length)).strip() or "x"


def random_value(r, key):
    kind = r.below(6)
    if kind == 0:
        return r.choice(HUGE)
    if key == "SoundType" and kind < 4:
        bits = 1 << r.below(32) if kind == 1 else r.below(1 << 32)
        return str(bits - (1 << 32) if bits >= 1 << 31 else bits)
    if key == "3DMode" and kind == 1:
        return "7"
    return str(r.between(-20000, 20000) if kind == 2 else r.between(-3, 40))


def damaged_text(r):
    count = 1000 if r.chance(1, 50) else r.between(0, 12)
    sections = []
    for _ in range(count):
        values = {key: random_value(r, key) for key in KEYS if r.chance(2, 3)}
        sections.append((random_name(r), values))
    data = profile_text(sections)
    if r.chance(1, 10):
        # Cut short, or a stray byte: the reader must cope.
        cut = r.below(len(data) + 1)
        data = data[:cut] if r.chance(1, 2) else data[:cut] + bytes([r.below(256)]) + data[cut:]
    return data


REVERB_KEYS = [key for key, *_ in REVERB_FIELDS]
ODD_NUMBERS = ("nan", "inf", "-inf", "1e999", "-1e999", "3.4e38", "-3.4e38", "1e-45", "", "abc", "0x10", "--1",
               "99999999999", "-2147483648", "2147483647", "1,2,3,4", ",,", "1e5,", " 7 ")


def damaged_reverbs_text(r):
    count = 300 if r.chance(1, 50) else r.between(0, 12)
    sections = []
    for _ in range(count):
        values = {}
        for key in REVERB_KEYS:
            if r.chance(1, 2):
                continue
            kind = r.below(4)
            if kind == 0:
                values[key] = r.choice(ODD_NUMBERS)
            elif kind == 1:
                values[key] = str(r.between(-40000, 40000))
            else:
                values[key] = ",".join(f"{r.between(-3000, 3000) / r.between(1, 1000):.6g}"
                                       for _ in range(r.between(1, 4)))
        sections.append((random_name(r), values))
    data = profile_text(sections)
    if r.chance(1, 5):
        # A key said twice: the reader keeps one of them.
        data += profile_text([(sections[0][0] if sections else "x", {"DecayTime": "1e30"})])[2:]
    if r.chance(1, 10):
        cut = r.below(len(data) + 1)
        data = data[:cut] if r.chance(1, 2) else data[:cut] + bytes([r.below(256)]) + data[cut:]
    return data


# ---- the C++ checks ---------------------------------------------------------------------------

def hex_text(text):
    return ",".join(f"{ord(c):x}" for c in text) if text else "-"


def random_key_name(r):
    # Only characters the ANSI code page holds exactly, so both sides convert them alike.
    alphabet = [chr(c) for c in range(0x20, 0x7F)] + [chr(c) for c in range(0xC0, 0x100)]
    alphabet += list("abcdefghijklmnopqrstuvwxyz") * 3
    return "".join(r.choice(alphabet) for _ in range(r.between(0, 12)))


def damaged_files(tmp, kind, r, text):
    """MUTATION_FILES files of `text`(r) in the folder `kind`, as case lines of that kind."""
    folder = os.path.join(tmp, kind)
    os.makedirs(folder)
    lines = []
    for i in range(MUTATION_FILES):
        path = os.path.join(folder, f"{i}.ini")
        with open(path, "wb") as f:
            f.write(text(r))
        lines.append(f"{kind} {windows_path(path)}")
    return lines


def write_cases(tmp, seed):
    lines = [f"seed {seed}"]
    r = Rng("sound-name-keys", seed)
    for _ in range(RANDOM_NAMES):
        name = random_key_name(r)
        lines.append(f"key {hex_text(name)} {name_key(name):x}")
    lines.append(f"file categories {windows_path(write(tmp))}")
    for name, sections in TEST_FILES.items():
        path = os.path.join(tmp, f"{name}.ini")
        with open(path, "wb") as f:
            f.write(profile_text(sections))
        lines.append(f"file {name} {windows_path(path)}")
    lines += damaged_files(tmp, "damaged", Rng("sound-categories-damage", seed), damaged_text)
    # The generator's sounds with the PCM bytes mpg123 decodes from them (no gapless trimming).
    write_sounds(tmp)
    for name in SOUNDS:
        path = os.path.join(tmp, "sounds", name)
        pcm = subprocess.run(["mpg123", "-q", "--no-gapless", "-e", "s16", "-s", path], check=True,
                             stdout=subprocess.PIPE).stdout
        lines.append(f"sound {windows_path(path)} {len(pcm)}")
    # The environments file, voices to play, and damaged environments files.
    lines.append(f"reverbs {windows_path(write_reverbs(tmp))} {len(ENVIRONMENTS)}")
    lines.extend(f"voice {category} {level} {x} {y}" for category, level, x, y in VOICES)
    lines += damaged_files(tmp, "damaged-reverbs", Rng("sound-reverbs-damage", seed), damaged_reverbs_text)
    lines.append(f"reverb-out {windows_path(os.path.join(tmp, 'records.txt'))}")
    path = os.path.join(tmp, "cases.txt")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return path


def self_check():
    cases = {"a": 0x30000000, "b": 0x30000001, "abc": 0x30000439, "Music": 0x30007130, "usic": 0x30007130,
             "mu-sic": 0x300A2B5B, "music": 0x300A2B5B, "jk": 0x300000D8, "kk": 0x300000D8, "jj": 0x300000D8,
             "ab": 0x30000017, "ba": 0x30000001, "default": DEFAULT_KEY}
    bad = [n for n, k in cases.items() if name_key(n) != k]
    if bad:
        raise SystemExit(f"name keys wrong for {bad}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out")
    parser.add_argument("--run", nargs="+", metavar="COMMAND")
    parser.add_argument("--seed", type=int, default=0x5EED)
    parser.add_argument("--key", nargs="+")
    args = parser.parse_args()
    self_check()
    if args.key:
        for name in args.key:
            print(f"{name_key(name):#010x} {name}")
    if args.out:
        print(write(args.out))
        print(write_reverbs(args.out))
        write_sounds(args.out)
        write_scripts(args.out)
    if args.run:
        print(f"seed {args.seed}")
        with tempfile.TemporaryDirectory() as tmp:
            env = dict(os.environ, OV_SND_CASES=windows_path(write_cases(tmp, args.seed)))
            code = subprocess.run(args.run + ["--gtest_filter=SndContent*.*", "--gtest_brief=1"], env=env).returncode
            if code:
                return code
            return 0 if check_records(os.path.join(tmp, "records.txt"), MUTATION_FILES) else 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
