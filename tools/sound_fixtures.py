#!/usr/bin/python3
"""MP3 test corpus made by standard tools, and the checks of the decoder's tool against mpg123.

  sound_fixtures.py FOLDER                  write the corpus into FOLDER (list.txt names each file)
  sound_fixtures.py --run LAUNCHER TOOL     corpus into a temporary folder, then the checks with Mp3Tool
  sound_fixtures.py --fuzz FUZZER ARGS...   short corpus files and mp3_frames.py's as seeds, then a bounded fuzzer run
  sound_fixtures.py --cache FOLDER          the sound cache's files: lame sounds, long ones cut to 0x40000 and
                                            0x40001 bytes, copies behind "AMP" headers, and an
                                            archive of two of them (tools/archive.py pack)

sox synthesises tones, sweeps, noise and bursts at every sampling frequency from 8 to 48 kHz;
lame -t (no tag frame) encodes them at 32 to 320 kbit/s and VBR, in mono, stereo and joint
stereo, with CRC (-p), without the bit reservoir (--nores) and in free format.
Checks (--run):
  - framing: for every file but the free-format ones, the PCM bytes the decoder produces equal
    the length of `mpg123 -q --no-gapless -e s16 -s`; free-format files give nothing but the odd
    frame of a false sync in their payload (under a tenth of mpg123's length).
  - the decode command writes as many bytes as it counts.
  - the fixed-seed mutation test (flipped header and side-information bits, every truncation)
    over short files: the tool must end cleanly.
Needs sox, lame and mpg123 (scripts/setup.sh installs them).
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mp3_frames  # noqa: E402

SECONDS = "0.6"

# Signals as sox synth effects; {nyquist} is a little under half the sampling frequency.
SIGNALS = {
    "tone": ["synth", SECONDS, "sine", "440"],
    "sweep": ["synth", SECONDS, "sine", "60-{nyquist}"],
    "noise": ["synth", SECONDS, "whitenoise", "vol", "0.3"],
    "bursts": ["synth", SECONDS, "sine", "660", "synth", "square", "amod", "6"],
}


def case(name, rate, channels, signal, lame):
    return {"name": name, "rate": rate, "channels": channels, "signal": signal, "lame": lame}


# name, sampling frequency, channels, signal, lame options.
CASES = [
    # Every sampling frequency of the three versions.
    case("r8000_mono", 8000, 1, "tone", ["-b", "8", "-m", "m"]),
    case("r8000_joint", 8000, 2, "sweep", ["-b", "32", "-m", "j"]),
    case("r11025_stereo", 11025, 2, "noise", ["-b", "48", "-m", "s"]),
    case("r12000_vbr", 12000, 1, "bursts", ["-V", "4"]),
    case("r16000_crc", 16000, 1, "noise", ["-b", "64", "-p"]),
    case("r16000_stereo", 16000, 2, "tone", ["-b", "160", "-m", "s"]),
    case("r22050_nores", 22050, 2, "bursts", ["-b", "96", "--nores"]),
    case("r24000_vbr", 24000, 2, "sweep", ["-V", "2"]),
    case("r32000_mono", 32000, 1, "sweep", ["-b", "32", "-m", "m"]),
    case("r32000_320", 32000, 2, "noise", ["-b", "320", "-m", "s"]),
    case("r44100_32", 44100, 2, "tone", ["-b", "32", "-m", "j"]),
    case("r44100_128_crc", 44100, 2, "noise", ["-b", "128", "-p", "-m", "s"]),
    case("r44100_192_nores", 44100, 2, "sweep", ["-b", "192", "--nores", "-m", "j"]),
    case("r44100_320", 44100, 2, "bursts", ["-b", "320"]),
    case("r44100_vbr0", 44100, 2, "noise", ["-V", "0"]),
    case("r44100_vbr9_mono", 44100, 1, "bursts", ["-V", "9", "-m", "m"]),
    case("r48000_64_mono_crc", 48000, 1, "tone", ["-b", "64", "-m", "m", "-p"]),
    case("r48000_256", 48000, 2, "sweep", ["-b", "256", "-m", "s"]),
    case("r48000_vbr", 48000, 2, "bursts", ["-V", "5", "-p"]),
    # Free format: no bitrate index, so no main data here; the decoder gives nothing.
    case("free_44100", 44100, 2, "tone", ["--freeformat", "-b", "400"]),
    case("free_22050", 22050, 1, "noise", ["--freeformat", "-b", "40", "-m", "m"]),
]

# Short files for the mutation test and the fuzzer's seeds: the three versions, CRC and mono.
SHORT = ["r44100_128_crc", "r22050_nores", "r8000_mono", "r48000_64_mono_crc"]


def is_free(name):
    return name.startswith("free_")


def make(folder, names=None, cases=None):
    """Writes the corpus (or the named files, or other cases) into folder; returns the paths by name."""
    paths = {}
    for c in CASES if cases is None else cases:
        if names is not None and c["name"] not in names:
            continue
        wav = os.path.join(folder, c["name"] + ".wav")
        mp3 = os.path.join(folder, c["name"] + ".mp3")
        effects = [a.format(nyquist=c["rate"] * 9 // 20) for a in SIGNALS[c["signal"]]]
        subprocess.run(["sox", "-V1", "-D", "-R", "-n", "-r", str(c["rate"]), "-c", str(c["channels"]), "-b", "16", wav] + effects,
                       check=True)
        subprocess.run(["lame", "-t", "--quiet"] + c["lame"] + [wav, mp3], check=True)
        os.remove(wav)
        paths[c["name"]] = mp3
    with open(os.path.join(folder, "list.txt"), "w") as f:
        for name, path in paths.items():
            f.write("%s %s\n" % (name, os.path.basename(path)))
    return paths


def mpg123_bytes(path):
    out = subprocess.run(["mpg123", "-q", "--no-gapless", "-e", "s16", "-s", path], check=True,
                         stdout=subprocess.PIPE).stdout
    return len(out)


def run_tool(launcher, tool, args, cwd):
    command = ([os.path.abspath(launcher)] if launcher else []) + [os.path.abspath(tool)] + args
    result = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            timeout=240)
    if result.returncode != 0:
        sys.stderr.write(result.stderr)
        raise SystemExit("%s %s: exit code %d" % (os.path.basename(tool), args[0], result.returncode))
    return result.stdout


def check(launcher, tool):
    failures = []
    with tempfile.TemporaryDirectory(prefix="ov-mp3-") as folder:
        paths = make(folder)
        names = list(paths)
        # One Wine start for all files: paths relative to the folder.
        out = run_tool(launcher, tool, ["lengths"] + [os.path.basename(paths[n]) for n in names], folder)
        ours = {}
        for line in out.splitlines():
            count, file = line.split(" ", 1)
            ours[file] = int(count)
        for name in names:
            got = ours.get(os.path.basename(paths[name]))
            want = mpg123_bytes(paths[name])
            if is_free(name):
                # mpg123 decodes free format; here only a header that happens to appear in the
                # payload (a false sync) may give a frame or two.
                good = got is not None and max(got, 0) * 10 <= want
            else:
                good = got == want and want > 0
            print("%-22s ours=%s mpg123=%s %s" % (name, got, want, "ok" if good else "FAIL"))
            if not good:
                failures.append(name)

        out = run_tool(launcher, tool, ["decode", os.path.basename(paths["r44100_128_crc"]), "out.pcm"], folder)
        size = os.path.getsize(os.path.join(folder, "out.pcm"))
        if int(out.strip()) != size or size != ours[os.path.basename(paths["r44100_128_crc"])]:
            failures.append("decode wrote %d bytes, counted %s" % (size, out.strip()))

        for seed, name in enumerate(SHORT, start=84):
            out = run_tool(launcher, tool, ["mutate", os.path.basename(paths[name]), str(seed), "1500"], folder)
            print("mutate %-16s %s" % (name, out.strip()))
    if failures:
        raise SystemExit("failed: " + ", ".join(failures))
    print("all %d files agree" % len(CASES))


def fuzz(fuzzer, args):
    with tempfile.TemporaryDirectory(prefix="ov-mp3-fuzz-") as folder:
        seeds = os.path.join(folder, "seeds")
        os.mkdir(seeds)
        made = os.path.join(folder, "made")
        os.mkdir(made)
        paths = make(made, SHORT)
        # The frame writer's files reach what encoders never write.
        paths.update(mp3_frames.write_set(made))
        paths.update(mp3_frames.write_set(made, mp3_frames.SEEDS))
        for name, path in paths.items():
            # The fuzzer's inputs are short: the first two kilobytes hold a frame or more.
            with open(path, "rb") as f, open(os.path.join(seeds, name), "wb") as out:
                out.write(f.read(2048))
        shutil.rmtree(made)
        result = subprocess.run([fuzzer] + args + [seeds])
        return result.returncode


# The sound cache's files: name, rate, channels, signal, lame options.
CACHE_SOUNDS = [
    ("tone1s_mono", 22050, 1, ["synth", "1", "sine", "440"], ["-b", "64", "-m", "m"]),
    ("tone1s_stereo", 44100, 2, ["synth", "1", "sine", "330"], ["-b", "128", "-m", "j"]),
    ("noise20s", 44100, 2, ["synth", "20", "whitenoise", "vol", "0.3"], ["-b", "96", "-m", "s"]),
    ("long44k", 44100, 2, ["synth", "24", "sine", "220-880"], ["-b", "128", "-m", "j"]),
    # Mono and long enough to stream: a sound played at a place.
    ("long22k_mono", 22050, 1, ["synth", "24", "sine", "220-880"], ["-b", "128", "-m", "m"]),
    # Half a second of silence, a second of noise, a second and a half of silence.
    ("burst", 22050, 1, ["synth", "1", "whitenoise", "vol", "0.5", "pad", "0.5", "1.5"], ["-b", "64", "-m", "m"]),
]
CUT_SIZES = {"cut40000": 0x40000, "cut40001": 0x40001}


def amp_header(start, end):
    return b"AMP" + struct.pack("<II", start, end)


def make_cache(folder):
    os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for name, rate, channels, effects, lame in CACHE_SOUNDS:
            wav = os.path.join(tmp, name + ".wav")
            subprocess.run(["sox", "-V1", "-D", "-R", "-n", "-r", str(rate), "-c", str(channels), "-b", "16", wav]
                           + effects, check=True)
            subprocess.run(["lame", "-t", "--quiet"] + lame + [wav, os.path.join(folder, name + ".mp3")], check=True)
    with open(os.path.join(folder, "long44k.mp3"), "rb") as f:
        long = f.read()
    assert len(long) > 0x40001, len(long)
    for name, size in CUT_SIZES.items():
        with open(os.path.join(folder, name + ".mp3"), "wb") as f:
            f.write(long[:size])
    # Trims of 1,105 sample frames at the start, for mono and stereo.
    for name in ("tone1s_mono", "tone1s_stereo"):
        with open(os.path.join(folder, name + ".mp3"), "rb") as f:
            data = f.read()
        with open(os.path.join(folder, name + "_amp.mp3"), "wb") as f:
            f.write(amp_header(1105, 0) + data)
    # An archive with the mono tone as file 0x10000 and its trimmed copy as 0x10001.
    with tempfile.TemporaryDirectory() as tmp:
        paths = []
        for file_id, name in ((0x10000, "tone1s_mono"), (0x10001, "tone1s_mono_amp")):
            paths.append(os.path.join(tmp, f"{file_id}.mp3"))
            shutil.copyfile(os.path.join(folder, name + ".mp3"), paths[-1])
        subprocess.run([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "archive.py"),
                        "pack", os.path.join(folder, "sounds.dat")] + paths, check=True)


def main():
    args = sys.argv[1:]
    if len(args) == 2 and args[0] == "--cache":
        make_cache(args[1])
        return 0
    if len(args) == 3 and args[0] == "--run":
        check(args[1], args[2])
        return 0
    if len(args) >= 2 and args[0] == "--fuzz":
        return fuzz(args[1], args[2:])
    if len(args) == 1 and not args[0].startswith("-"):
        os.makedirs(args[0], exist_ok=True)
        make(args[0])
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
