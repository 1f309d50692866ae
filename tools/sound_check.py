#!/usr/bin/python3
"""Measures the audio kit's mixer: KitTool plays files made by sox and writes what it mixed; and
checks the level meter against a model of its own.

  sound_check.py --run LAUNCHER KITTOOL
  sound_check.py --meter LAUNCHER TEST_ENGINE_SOUND
  sound_check.py --addon LAUNCHER TEST_ENGINE_SOUND_WIN32   (OV_MUSIC_ADDON names the add-on's folder)

Checks (44.1 kHz stereo output, measured with numpy):
  - a mono 1 kHz tone at 2 and at 8 times the minimum distance, straight ahead: 12.04 dB apart (± 0.1),
    both sides alike;
  - pan -1 leaves the right channel silent; the centre is 3.01 dB (± 0.05) down on each side;
  - a 1 kHz tone sampled at 22,050 Hz peaks at 1 kHz, and an octave up at pitch 2.0 (± 2 Hz);
  - two stereo tones mix to the sum of their separate mixes within 1 LSB;
  - two full-scale tones saturate at the 16-bit limits instead of wrapping;
  - an endless loop keeps playing; once its loop count is set to 0 it stops at its data's end.
The level meter (--meter): speech-like PCM made here (noise bursts at several levels between
pauses; mono and stereo, 8 to 44.1 kHz) goes through the program's meter block by block, and every
level it queues must equal this model's within 1e-6: blocks of rate / 1000 sample frames, the peak
over the channels, the rise and fall limits and the 0..0.4 range, in 32-bit floats.
The music add-on (--addon): the test program plays a music through the test add-on on the kit
device with its WAV output, master and music volumes full; the file must hold the add-on's 440 Hz
sine (± 1 Hz) on both channels, alike, at its amplitude of 10,000 lowered by its volume of -600 mB
(± 0.1 dB).
Needs sox and numpy (scripts/setup.sh installs them).
"""
import os
import subprocess
import sys
import tempfile
import wave

import numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import check, run_writer, summary  # noqa: E402

RATE = 44100


def sox(folder, name, rate, channels, *effects):
    path = os.path.join(folder, name)
    subprocess.run(["sox", "-n", "-r", str(rate), "-c", str(channels), "-b", "16", path, "synth"] + list(effects),
                   check=True)
    return name


def render(launcher, tool, folder, name, frames, *sounds):
    command = ([os.path.abspath(launcher)] if launcher else []) + [os.path.abspath(tool), "render", name,
                                                                     str(frames)] + list(sounds)
    result = subprocess.run(command, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            timeout=120)
    if result.returncode != 0:
        sys.stderr.write(result.stderr)
        raise SystemExit(f"KitTool render {name}: exit code {result.returncode}")
    with wave.open(os.path.join(folder, name)) as w:
        assert w.getnchannels() == 2 and w.getframerate() == RATE and w.getsampwidth() == 2
        data = numpy.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(numpy.float64)
    return data.reshape(-1, 2)


def read_mono(folder, name):
    with wave.open(os.path.join(folder, name)) as w:
        return numpy.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(numpy.float64)


def rms(samples):
    return float(numpy.sqrt(numpy.mean(samples ** 2)))


def db(a, b):
    return 20 * numpy.log10(a / b)


def peak_hz(samples):
    spectrum = numpy.abs(numpy.fft.rfft(samples * numpy.hanning(len(samples))))
    return float(numpy.argmax(spectrum)) * RATE / len(samples)


def run(launcher, tool):
    with tempfile.TemporaryDirectory() as folder:
        tone = sox(folder, "tone1k.wav", RATE, 1, "1", "sine", "1000", "vol", "0.5")
        tone22 = sox(folder, "tone22k.wav", 22050, 1, "1", "sine", "1000", "vol", "0.5")
        stereo_a = sox(folder, "a.wav", RATE, 2, "1", "sine", "440", "sine", "660", "vol", "0.3")
        stereo_b = sox(folder, "b.wav", RATE, 2, "1", "sine", "1250", "sine", "2500", "vol", "0.3")
        loud_a = sox(folder, "loud_a.wav", RATE, 2, "1", "sine", "300", "vol", "0.99")
        loud_b = sox(folder, "loud_b.wav", RATE, 2, "1", "sine", "300", "vol", "0.99")
        blip = sox(folder, "blip.wav", RATE, 1, "0.1", "sine", "500", "vol", "0.5")
        n = RATE // 2

        near = render(launcher, tool, folder, "near.wav", n, "--sound", tone, "--at", "0,20,0", "--range", "10,1000")
        far = render(launcher, tool, folder, "far.wav", n, "--sound", tone, "--at", "0,80,0", "--range", "10,1000")
        for side in (0, 1):
            gap = db(rms(near[:, side]), rms(far[:, side]))
            check(abs(gap - 12.04) <= 0.1, f"distance 2x against 8x the minimum, side {side}: {gap:.3f} dB")
        check(abs(rms(near[:, 0]) - rms(near[:, 1])) < 1e-6 * rms(near[:, 0]) + 1,
              "a sound straight ahead is centred")

        left = render(launcher, tool, folder, "left.wav", n, "--sound", tone, "--pan", "-1")
        check(not numpy.any(left[:, 1]), "pan -1 leaves the right channel silent")
        check(rms(left[:, 0]) > 0, "pan -1 plays on the left")
        centre = render(launcher, tool, folder, "centre.wav", n, "--sound", tone)
        source = rms(read_mono(folder, tone)[:n])
        for side in (0, 1):
            level = db(rms(centre[:, side]), source)
            check(abs(level + 3.0103) <= 0.05, f"centre, side {side}: {level:.3f} dB")

        low = render(launcher, tool, folder, "rate22k.wav", RATE, "--sound", tone22)
        check(abs(peak_hz(low[:RATE // 2 * 2, 0]) - 1000) <= 2, f"22,050 Hz file peaks at {peak_hz(low[:, 0]):.1f} Hz")
        high = render(launcher, tool, folder, "pitch2.wav", RATE // 2, "--sound", tone22, "--pitch", "2")
        check(abs(peak_hz(high[:, 0]) - 2000) <= 2, f"pitch 2.0 peaks at {peak_hz(high[:, 0]):.1f} Hz")

        only_a = render(launcher, tool, folder, "only_a.wav", n, "--sound", stereo_a)
        only_b = render(launcher, tool, folder, "only_b.wav", n, "--sound", stereo_b)
        both = render(launcher, tool, folder, "both.wav", n, "--sound", stereo_a, "--sound", stereo_b)
        worst = float(numpy.max(numpy.abs(both - (only_a + only_b))))
        check(worst <= 1, f"two tones mix to their sum: worst {worst} LSB")

        loud = render(launcher, tool, folder, "loud.wav", n, "--sound", loud_a, "--sound", loud_b)
        check(loud.max() == 32767 and loud.min() == -32768, "full scale saturates at the 16-bit limits")
        single = render(launcher, tool, folder, "single.wav", n, "--sound", loud_a)
        over = numpy.abs(single * 2) > 32767
        check(numpy.all(numpy.sign(loud[over]) == numpy.sign(single[over])), "saturated samples keep their sign")

        blip_frames = len(read_mono(folder, blip))
        stop_at = int(blip_frames * 2.5)
        looped = render(launcher, tool, folder, "loop.wav", blip_frames * 6, "--sound", blip, "--loop", "-1",
                        "--stoploop-at", str(stop_at))
        end = blip_frames * 3
        check(rms(looped[end - blip_frames // 2:end, 0]) > 1000, "an endless loop plays on until its count is cleared")
        check(not numpy.any(looped[end:]), f"the loop ends at its data's end ({end} frames)")
    return summary("audio kit mixer")


# ---- the level meter ---------------------------------------------------------------------------

METER_SEED = 0x5EED
# Rate, channels and seconds of each case.
METER_CASES = [(44100, 2, 3.0), (22050, 1, 3.0), (11025, 2, 2.0), (8000, 1, 2.0)]


def speech_like(rng, rate, channels, seconds):
    """Noise bursts of 40-400 ms at several levels (the loudest clipped) between 30-300 ms pauses."""
    frames = int(rate * seconds)
    pcm = numpy.zeros((frames, channels))
    at = 0
    while at < frames:
        at += int(rate * rng.uniform(0.03, 0.3))
        length = int(rate * rng.uniform(0.04, 0.4))
        level = rng.choice([0.02, 0.1, 0.3, 0.7, 1.5])
        burst = rng.normal(0.0, level * 12000.0, size=(min(length, max(frames - at, 0)), channels))
        pcm[at:at + len(burst)] = burst
        at += length
    return numpy.clip(numpy.round(pcm), -32768, 32767).astype("<i2")


def meter_levels(pcm, rate):
    """The level after each block that the next frame closes."""
    f32 = numpy.float32
    block = max(rate // 1000, 1)
    peaks = numpy.abs(pcm.astype(numpy.int32)).max(axis=1)
    chunks = (len(pcm) + block - 1) // block
    level = velocity = f32(0.0)
    levels = []
    for k in range(chunks - 1):
        peak = f32(peaks[k * block:(k + 1) * block].max())
        d = peak * f32(2.746582e-5) - level - velocity
        d = min(max(d, f32(-0.00004)), f32(0.00009))
        velocity = f32(velocity + d)
        level = f32(level + velocity)
        if level < 0:
            level, velocity = f32(0.0), f32(0.0)
        elif level > f32(0.4):
            level, velocity = f32(0.4), f32(0.0)
        levels.append(level)
    return levels


def run_meter(launcher, exe):
    rng = numpy.random.default_rng(METER_SEED)
    print(f"seed {METER_SEED:#x}")
    with tempfile.TemporaryDirectory() as folder:
        lines, expected = [], []
        for i, (rate, channels, seconds) in enumerate(METER_CASES):
            pcm = speech_like(rng, rate, channels, seconds)
            name = f"speech{i}.pcm"
            with open(os.path.join(folder, name), "wb") as f:
                f.write(pcm.tobytes())
            lines.append(f"{rate} {channels} {name}")
            expected.append(meter_levels(pcm, rate))
        with open(os.path.join(folder, "meter.txt"), "w") as f:
            f.write("\n".join(lines) + "\n")
        if check(run_writer(launcher, exe, "SndFilterForCheck.*", "OV_SND_METER_DIR", folder),
                 "the test program failed"):
            with open(os.path.join(folder, "meter_out.txt")) as f:
                results = f.read().splitlines()
            check(len(results) == len(expected), f"{len(results)} level lines for {len(expected)} cases")
            for (rate, channels, _), line, want in zip(METER_CASES, results, expected):
                got = [numpy.frombuffer(int(word, 16).to_bytes(4, "little"), "<f4")[0] for word in line.split()]
                check(len(got) == len(want), f"{rate} Hz x{channels}: {len(got)} levels, the model {len(want)}")
                worst = max((abs(float(a) - float(b)) for a, b in zip(got, want)), default=0.0)
                check(worst <= 1e-6, f"{rate} Hz x{channels}: levels differ by up to {worst:g}")
                check(max(want) > 0.1 and min(want[len(want) // 2:]) < 0.05,
                      f"{rate} Hz x{channels}: the bursts move the level (top {max(want):.3f})")
    return summary("level meter")


# ---- the music add-on -------------------------------------------------------------------------

ADD_ON_HZ = 440
ADD_ON_AMPLITUDE = 10000
ADD_ON_VOLUME_MB = -600


def run_addon(launcher, exe):
    with tempfile.TemporaryDirectory() as folder:
        if not check(run_writer(launcher, exe, "KitMusicAddOnForCheck.*", "OV_SND_ADDON_DIR", folder),
                     "the test program failed"):
            return summary("music add-on")
        with wave.open(os.path.join(folder, "addon.wav")) as w:
            check(w.getnchannels() == 2 and w.getframerate() == RATE and w.getsampwidth() == 2,
                  "the kit writes 44.1 kHz 16-bit stereo")
            pcm = numpy.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(numpy.float64).reshape(-1, 2)
    sounding = numpy.flatnonzero(numpy.any(pcm != 0, axis=1))
    if not check(len(sounding) > RATE, f"{len(sounding)} frames of music (a second or more wanted)"):
        return summary("music add-on")
    # One second from a quarter second after the music starts (past any fade-in).
    start = sounding[0] + RATE // 4
    part = pcm[start:start + RATE]
    check(len(part) == RATE and sounding[-1] >= start + RATE, "a whole second to measure")
    check(numpy.array_equal(part[:, 0], part[:, 1]), "both channels alike")
    hz = peak_hz(part[:, 0])
    check(abs(hz - ADD_ON_HZ) <= 1, f"the music peaks at {hz:.1f} Hz")
    expected = ADD_ON_AMPLITUDE * 10 ** (ADD_ON_VOLUME_MB / 2000) / numpy.sqrt(2)
    level = db(rms(part[:, 0]), expected)
    print(f"add-on music: {hz:.2f} Hz, {level:+.4f} dB from the expected level")
    check(abs(level) <= 0.1, f"the music's level is {level:+.3f} dB from the add-on's sine at its volume")
    return summary("music add-on")


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--run":
        return run(sys.argv[2], sys.argv[3])
    if len(sys.argv) == 4 and sys.argv[1] == "--meter":
        return run_meter(sys.argv[2], sys.argv[3])
    if len(sys.argv) == 4 and sys.argv[1] == "--addon":
        return run_addon(sys.argv[2], sys.argv[3])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
