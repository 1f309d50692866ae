#!/usr/bin/python3
"""The sounds a model shown by -devmodel starts, and the pre-game screen's opening sound in a run
without it, found in what the audio kit played.

  model_sound_check.py WINE_RUN OV_EXE ARCHIVE_TOOL

A copy of Ov.exe with the generated catalogue and the opening sound in its archive shows each model
of CASES, or only the pre-game screen, with -devsoundwav and -devtrace, on a machine without a sound card (ALSA's null device, as
scripts/test.sh sets it). The trace says, on one clock, when the kit's WAV output started, when
each sound file was asked for and when the engine started its voice on the device (at a frame's
update once the file is decoded). The sound the model's first sequence fires is decoded from the
generator's MP3 by mpg123, and found in the WAV by normalised cross-correlation (numpy) on either
channel:
  - the file was asked for, and its voice started after that;
  - the best match holds the sound almost unchanged (correlation >= MIN_MATCH) and stands out
    (no other offset, further than SIDE_MS away, reaches SIDE_LIMIT);
  - it starts where the voice started: no earlier than EARLY_MS before (the output's lag behind
    the clock) and no later than LATE_MS after (one output block and the output's lag).
A steady sound (the geometry's looping ambient hum, the opening chord) matches all along: it is found
almost unchanged, no earlier than its voice started. The other sounds than the hum are compared
above HUM_CUT_HZ, where the hum playing under them has nothing.
"""
import os
import re
import subprocess
import sys
import tempfile
import wave

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))

from check_util import check, ov_content, summary  # noqa: E402
import model_check  # noqa: E402

RATE = 44100
# The pre-game screen's opening sound, played as the screen is made (the generator's content file).
OPENING_SOUND = 96693
# (catalogue model or None for the pre-game screen alone, catalogue sound name or content file id,
# steady): the sounds the first sequence fires, the strip's ambient hum, which starts as the model
# is built, and the opening sound.
CASES = [("skinned_strip", "Rattle", False), ("skinned_strip", "Hum", True), ("picture_box", "Ping", False),
         (None, OPENING_SOUND, True)]
# Long enough that a voice started late on a busy machine still plays out before the end.
# At the cap the run lasts FRAMES / FPS seconds however fast the machine draws, long enough for the
# longest sound to be heard whole (a cap under the display's refresh rate, which vertical sync would
# lift).
FRAMES, FPS = 120, 30
MIN_MATCH = 0.9
SIDE_MS, SIDE_LIMIT = 20, 0.5
EARLY_MS, LATE_MS = 50, 50
HUM_CUT_HZ = 300


def read_wav(path):
    with wave.open(path) as w:
        if not check(w.getnchannels() == 2 and w.getframerate() == RATE and w.getsampwidth() == 2,
                     f"{path}: {w.getnchannels()} channels, {w.getframerate()} Hz, {w.getsampwidth()} bytes"):
            return None
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64)
    return data.reshape(-1, 2)


def decode_mp3(path, folder):
    """The MP3's samples, one column per channel, decoded by mpg123."""
    out = os.path.join(folder, "reference.wav")
    subprocess.run(["mpg123", "-q", "-r", str(RATE), "-w", out, path], check=True, timeout=60)
    with wave.open(out) as w:
        assert w.getsampwidth() == 2
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64)
        return data.reshape(-1, w.getnchannels())


def correlation(signal, reference):
    """Normalised cross-correlation of the reference at every offset inside the signal."""
    n, m = len(signal), len(reference)
    if n < m:
        return np.zeros(0)
    size = 1 << (n + m).bit_length()
    product = np.fft.irfft(np.fft.rfft(signal, size) * np.conj(np.fft.rfft(reference, size)), size)[:n - m + 1]
    energy = np.concatenate(([0.0], np.cumsum(signal * signal)))
    window = energy[m:] - energy[:-m]
    scale = np.sqrt(np.maximum(window, 1e-9) * np.dot(reference, reference))
    return product / scale


def high_pass(signal, hz):
    """The signal without its content below hz."""
    spectrum = np.fft.rfft(signal)
    spectrum[:int(hz * len(signal) / RATE) + 1] = 0
    return np.fft.irfft(spectrum, len(signal))


def trace_times(path, file_id):
    """{"output", "play", "voice"}: the first time of each for the file, in seconds, from the trace."""
    times = {}
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            if m := re.match(r"0 trace sound output us (\d+)$", line.strip()):
                times.setdefault("output", int(m.group(1)) / 1e6)
            elif m := re.match(r"0 trace sound (play|voice) (0x[0-9a-f]+) us (\d+)$", line.strip()):
                if int(m.group(2), 16) == file_id:
                    times.setdefault(m.group(1), int(m.group(3)) / 1e6)
    return times


def record(wine_run, copy, folder, model_id):
    """The model (or, for None, the pre-game screen alone) shown with -devsoundwav and -devtrace:
    (WAV path, trace path), or None."""
    shown = model_id or "pregame"
    wav, trace = os.path.join(folder, f"sound{shown}.wav"), os.path.join(folder, f"trace{shown}.txt")
    if os.path.exists(wav):
        return wav, trace
    model = ["-devmodel", str(model_id)] if model_id else []
    code = subprocess.run([wine_run, copy, "-windowed", "-devnodownload"] + model +
                          ["-devsoundwav", os.path.basename(wav), "-devtrace", os.path.basename(trace),
                           "-devquitframes", str(FRAMES), "-fps", str(FPS)],
                          cwd=folder, timeout=300, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    check(code == 0, f"{shown}: exit code {code}")
    return (wav, trace) if check(os.path.exists(wav), f"{shown}: no WAV file") else None


def run_case(wine_run, copy, folder, model_id, name, sound_id, mp3, steady):
    what = f"{model_id or 'pregame'}, sound {name} ({sound_id})"
    recorded = record(wine_run, copy, folder, model_id)
    if recorded is None:
        return
    wav, trace = recorded
    times = trace_times(trace, sound_id)
    if not check(len(times) == 3, f"{what}: the trace has only {sorted(times)} of output, play and voice"):
        return
    check(times["voice"] >= times["play"], f"{what}: the voice started before the sound was asked for")
    asked, voiced = times["play"] - times["output"], times["voice"] - times["output"]
    mix = read_wav(wav)
    if mix is None:
        return
    reference = decode_mp3(mp3, folder)
    if not check(voiced + len(reference) / RATE <= len(mix) / RATE,
                 f"{what}: the voice started at {voiced:.3f} s, too late to be heard whole in a WAV of "
                 f"{len(mix) / RATE:.3f} s"):
        return
    cut = name != "Hum"
    best = None
    for channel in range(2):
        # A stereo sound plays each of its channels on its side.
        ours = reference[:, min(channel, reference.shape[1] - 1)]
        if cut:
            ours = high_pass(ours, HUM_CUT_HZ)
        c = correlation(high_pass(mix[:, channel], HUM_CUT_HZ) if cut else mix[:, channel], ours)
        if len(c) and (best is None or c.max() > best.max()):
            best = c
    if not check(best is not None, f"{what}: the WAV ({len(mix)} frames) is shorter than the sound"):
        return
    at = int(best.argmax())
    side = np.abs(best).copy()
    side[max(0, at - SIDE_MS * RATE // 1000):at + SIDE_MS * RATE // 1000] = 0
    start = at / RATE
    print(f"{what}: correlation {best[at]:.3f} at {start:.3f} s (next best {side.max():.3f}), "
          f"asked for at {asked:.3f} s, voice started at {voiced:.3f} s, sound of {len(reference) / RATE:.3f} s "
          f"in a WAV of {len(mix) / RATE:.3f} s")
    check(best[at] >= MIN_MATCH, f"{what}: best correlation {best[at]:.3f}")
    if steady:
        check(start >= voiced - EARLY_MS / 1000, f"{what}: found at {start:.3f} s, before its voice at {voiced:.3f} s")
        return
    check(side.max() < SIDE_LIMIT, f"{what}: a second match of {side.max():.3f}")
    check(voiced - EARLY_MS / 1000 <= start <= voiced + LATE_MS / 1000,
          f"{what}: found at {start:.3f} s, its voice started at {voiced:.3f} s")


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    wine_run, exe, tool = (os.path.abspath(a) for a in sys.argv[1:])
    import ids
    import model_catalogue as C
    models = {name: (file_id, desc) for name, file_id, _, desc in C.catalogue(ids.Registry())}
    opening = os.path.join(ov_content(exe), "sounds", f"{OPENING_SOUND}.mp3")
    with tempfile.TemporaryDirectory() as folder:
        copy = model_check.catalogue_copy(wine_run, exe, tool, folder)
        if copy is None:
            return summary("model sounds")
        run = subprocess.run([wine_run, tool, os.path.join(folder, "Ov.dat"), "import", str(OPENING_SOUND), opening],
                             capture_output=True, text=True, timeout=300)
        if not check(run.returncode == 0, f"importing the opening sound: {run.stderr[-400:]}"):
            return summary("model sounds")
        for model, sound, steady in CASES:
            if model:
                model_id, desc = models[model]
                sound_id = desc["truth"]["sound_files"][sound]
                mp3 = os.path.join(folder, "models", f"{sound_id}.mp3")
            else:
                model_id, sound_id, mp3 = None, sound, opening
            run_case(wine_run, copy, folder, model_id, str(sound), sound_id, mp3, steady)
    return summary("model sounds")


if __name__ == "__main__":
    sys.exit(main())
