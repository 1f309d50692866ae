#!/usr/bin/python3
"""Accuracy of the MP3 decoder's PCM against two reference decoders.

  mp3_check.py --run LAUNCHER TOOL     corpus into a temporary folder, Mp3Tool decodes it with the
                                       portable stages and with the processor's variants, checks
                                       that both give the same samples, then checks the accuracy
  mp3_check.py OURS.pcm REFERENCE.f32  figures of one pair (16-bit ours, 32-bit float reference)

The corpus: the framing corpus of sound_fixtures.py (free format aside, which gives no samples
here), lame's --allshort files, and the frames of mp3_frames.py (mixed blocks, intensity stereo,
scfsi, preflag, count1 table B, random side information within legal ranges).
References: `mpg123 -q --no-gapless -e f32 -s` and `ffmpeg -v error -c:a mp3float -i F -f f32le -`.
With x = ours / 32768 and r a reference, every stream must have the reference's length and
  (a) every sample within 1 LSB of r rounded to 16 bits (halves to even, saturated), the RMS of
      that difference at most 1/sqrt(12) LSB, and max |x - clamp(r, -1, 1)| <= 2^-14;
  (b) RMS(x - clamp(r, -1, 1)) < 2^-11 / sqrt(12).
(b) must hold against both references, (a) against both or, where the two differ from each other
beyond it, against one of them; the streams that meet (a) against one only are listed.
A reference's samples beyond full scale (a 0 dBFS tone overshoots) are compared clamped, as ours
saturate. Figures are printed per file and reference. Needs numpy, sox, lame, mpg123 and ffmpeg.
"""
import math
import os
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mp3_frames  # noqa: E402
import sound_fixtures  # noqa: E402

LSB = 2.0 ** -15
ALLSHORT = [
    sound_fixtures.case("short_44100_joint", 44100, 2, "bursts", ["-b", "128", "-m", "j", "--allshort"]),
    sound_fixtures.case("short_22050_mono", 22050, 1, "sweep", ["-b", "48", "-m", "m", "--allshort"]),
    sound_fixtures.case("short_8000_stereo", 8000, 2, "noise", ["-b", "24", "-m", "s", "--allshort"]),
    sound_fixtures.case("short_48000_vbr", 48000, 2, "noise", ["-V", "3", "--allshort"]),
]
# A tone at 0 dBFS: the references overshoot full scale, ours saturates.
LOUD = [sound_fixtures.case("loud_44100", 44100, 2, "tone", ["-b", "192"])]


def references(path):
    mpg = subprocess.run(["mpg123", "-q", "--no-gapless", "-e", "f32", "-s", path], check=True,
                         stdout=subprocess.PIPE).stdout
    ff = subprocess.run(["ffmpeg", "-v", "error", "-c:a", "mp3float", "-i", path, "-f", "f32le", "-"], check=True,
                        stdout=subprocess.PIPE).stdout
    return {"mpg123": np.frombuffer(mpg, "<f4"), "ffmpeg": np.frombuffer(ff, "<f4")}


def figures(ours, ref):
    """The figures of one stream against one reference, and whether they pass."""
    if len(ours) != len(ref):
        return {"length": (len(ours), len(ref))}, False
    if not len(ref):
        return {"samples": 0}, False
    x = ours.astype(np.float64) / 32768
    r = ref.astype(np.float64)
    grid = np.clip(np.round(r * 32768), -32768, 32767)   # numpy rounds halves to even
    lsb = ours.astype(np.float64) - grid
    clamped = np.clip(r, -1.0, 1.0)
    f = {
        "max_lsb": float(np.abs(lsb).max()),
        "rms_lsb": float(np.sqrt(np.mean(lsb ** 2))),
        "max_abs": float(np.abs(x - clamped).max()),
        "rms": float(np.sqrt(np.mean((x - clamped) ** 2))),
        "over": int(np.count_nonzero(np.abs(r) > 1.0)),
    }
    f["a"] = f["max_lsb"] <= 1 and f["rms_lsb"] <= 1 / math.sqrt(12) and f["max_abs"] <= 2.0 ** -14
    f["b"] = f["rms"] < 2.0 ** -11 / math.sqrt(12)
    return f, f["a"] and f["b"]


def show(name, reference, f, good):
    if "max_lsb" in f:
        text = "max=%.0f LSB rms=%.4f LSB max|x-r|=%.2e rms(x-r)=%.2e over=%d (a)=%s (b)=%s" % (
            f["max_lsb"], f["rms_lsb"], f["max_abs"], f["rms"], f["over"], "ok" if f["a"] else "no",
            "ok" if f["b"] else "no")
    else:
        text = " ".join("%s=%s" % kv for kv in f.items())
    verdict = "ok" if good else "(b) only" if f.get("b") else "FAIL"
    print("%-26s %-6s %s %s" % (name, reference, text, verdict))


def corpus(folder):
    paths = {n: p for n, p in sound_fixtures.make(folder).items() if not sound_fixtures.is_free(n)}
    paths.update(sound_fixtures.make(folder, cases=ALLSHORT + LOUD))
    paths.update(mp3_frames.write_set(folder))
    return paths


def check(launcher, tool):
    failures = []
    with tempfile.TemporaryDirectory(prefix="ov-mp3-check-") as folder:
        paths = corpus(folder)
        names = sorted(paths)
        command = ([os.path.abspath(launcher)] if launcher else []) + [os.path.abspath(tool)]
        files = [os.path.basename(paths[n]) for n in names]

        def decode(*options):
            result = subprocess.run(command + list(options) + ["pcm"] + files, cwd=folder,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=600)
            if result.returncode != 0:
                sys.stderr.write(result.stderr)
                raise SystemExit("Mp3Tool pcm: exit code %d" % result.returncode)
            return {n: open(paths[n] + ".pcm", "rb").read() for n in names}

        # The processor's variants must give the portable stages' samples exactly.
        portable = decode("--portable")
        chosen = decode()
        differ = [n for n in names if portable[n] != chosen[n]]
        if differ:
            raise SystemExit("the processor's variants and the portable stages differ on: " + ", ".join(differ))
        apart = []
        for name in names:
            ours = np.fromfile(paths[name] + ".pcm", "<i2")
            full = []
            for reference, ref in references(paths[name]).items():
                f, good = figures(ours, ref)
                show(name, reference, f, good)
                if not f.get("b"):
                    failures.append("%s/%s" % (name, reference))
                full.append(f.get("a", False))
                if not f.get("a"):
                    apart.append("%s/%s" % (name, reference))
            # Where the references disagree with each other, ours must match one of them fully.
            if not any(full):
                failures.append("%s (a)" % name)
    if apart:
        print("within (b) only: " + ", ".join(apart))
    if failures:
        raise SystemExit("failed: " + ", ".join(failures))
    print("all %d files meet (b) against both references and (a) against %s" % (
        len(names), "both" if not apart else "at least one"))


def main():
    args = sys.argv[1:]
    if len(args) == 3 and args[0] == "--run":
        check(args[1], args[2])
        return 0
    if len(args) == 2 and not args[0].startswith("-"):
        ours = np.fromfile(args[0], "<i2")
        ref = np.fromfile(args[1], "<f4")
        f, good = figures(ours, ref)
        show(os.path.basename(args[0]), "ref", f, good)
        return 0 if good else 1
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
