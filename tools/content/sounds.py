#!/usr/bin/env python3
"""The generator's sound module: the sound categories file, a few sounds and the sound name keys.

  sounds.py --out DIR                  writes DIR/sounds/0x2ac58.ini, the categories file, the
                                       sounds of SOUNDS (sox signals encoded by lame -t) and the
                                       sound scripts of SCRIPTS
  sounds.py --run LAUNCHER PROGRAM     writes the categories file, the test files and 2,000
                                       damaged copies, 10,000 random names with their keys and the
                                       sounds with mpg123's PCM lengths,
                                       and runs the C++ checks of test_Engine_Sound over them
  sounds.py --key NAME...              prints the keys

The categories file is a profile text (UTF-16, byte-order mark FF FE): one section per category,
keys Volume, Effects, MinSounds, MaxSounds, SoundType, 3DMode, Solo, Mute.
"""
import argparse
import os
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


def write(out):
    folder = os.path.join(out, "sounds")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, f"{CATEGORIES_FILE_ID:#x}.ini")
    write_if_changed(path, profile_text(CATEGORIES))
    return path


# Sounds to play by name: sampling frequency, channels, sox effects, lame options. sox -R keeps
# the noise the same from run to run, so the files are too.
SOUNDS = {
    "chime.mp3": (22050, 1, ["synth", "0.8", "sine", "880", "fade", "0", "0.8", "0.6"], ["-b", "64", "-m", "m"]),
    "drone.mp3": (44100, 2, ["synth", "3", "sine", "110", "vol", "0.5"], ["-b", "128", "-m", "j"]),
    "rustle.mp3": (44100, 2, ["synth", "2", "pinknoise", "vol", "0.3"], ["-b", "128", "-m", "j"]),
    "tick.mp3": (44100, 1, ["synth", "0.05", "square", "1200", "fade", "0", "0.05", "0.04"], ["-b", "96", "-m", "m"]),
}


def write_sounds(out):
    folder = os.path.join(out, "sounds")
    os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for name, (rate, channels, effects, lame) in SOUNDS.items():
            wav = os.path.join(tmp, "signal.wav")
            mp3 = os.path.join(tmp, "sound.mp3")
            subprocess.run(["sox", "-V1", "-D", "-R", "-n", "-r", str(rate), "-c", str(channels), "-b", "16", wav]
                           + effects, check=True)
            subprocess.run(["lame", "-t", "--quiet"] + lame + [wav, mp3], check=True)
            with open(mp3, "rb") as f:
                write_if_changed(os.path.join(folder, name), f.read())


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


# ---- the C++ checks ---------------------------------------------------------------------------

def hex_text(text):
    return ",".join(f"{ord(c):x}" for c in text) if text else "-"


def random_key_name(r):
    # Only characters the ANSI code page holds exactly, so both sides convert them alike.
    alphabet = [chr(c) for c in range(0x20, 0x7F)] + [chr(c) for c in range(0xC0, 0x100)]
    alphabet += list("abcdefghijklmnopqrstuvwxyz") * 3
    return "".join(r.choice(alphabet) for _ in range(r.between(0, 12)))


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
    r = Rng("sound-categories-damage", seed)
    folder = os.path.join(tmp, "damaged")
    os.makedirs(folder)
    for i in range(MUTATION_FILES):
        path = os.path.join(folder, f"{i}.ini")
        with open(path, "wb") as f:
            f.write(damaged_text(r))
        lines.append(f"damaged {windows_path(path)}")
    # The generator's sounds with the PCM bytes mpg123 decodes from them (no gapless trimming).
    write_sounds(tmp)
    for name in SOUNDS:
        path = os.path.join(tmp, "sounds", name)
        pcm = subprocess.run(["mpg123", "-q", "--no-gapless", "-e", "s16", "-s", path], check=True,
                             stdout=subprocess.PIPE).stdout
        lines.append(f"sound {windows_path(path)} {len(pcm)}")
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
        write_sounds(args.out)
        write_scripts(args.out)
    if args.run:
        print(f"seed {args.seed}")
        with tempfile.TemporaryDirectory() as tmp:
            env = dict(os.environ, OV_SND_CASES=windows_path(write_cases(tmp, args.seed)))
            return subprocess.run(args.run + ["--gtest_filter=SndContent*.*", "--gtest_brief=1"], env=env).returncode
    return 0


if __name__ == "__main__":
    sys.exit(main())
