#!/usr/bin/env python3
"""Checks of the DirectSound device.

`dsound_check.py records OUT` writes, for the device's test, a listener environment (92 bytes)
and a voice send (48 bytes) with distinct values, followed by the records the device must write
from them: the level-2 listener (56) and buffer (52) records and the level-3 listener (112) and
buffer (72) records, packed here with struct from their field lists.

`dsound_check.py wine EMULATOR TEST_EXE` runs the device's Wine test (DsDevWine.*) on Wine's own
DirectSound, once per play, with ALSA (set up in a HOME of its own) writing what it plays to a
file: a one-second tone made by sox and passed through lame and back. The 2-D recording must
correlate with the decoded tone (>= 0.99) over about a second; a 3-D source at four times the
minimum distance must be 12 dB (+-1.5) quieter than one at the minimum distance.
"""
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile

# The environment, field by field in its order (i: millibels, f: float).
ENV = [
    ('room', 'i', -1234), ('roomHF', 'i', -321), ('roomLF', 'i', -55), ('roomRolloff', 'f', 0.25),
    ('decayTime', 'f', 3.5), ('decayHFRatio', 'f', 0.75), ('decayLFRatio', 'f', 1.25),
    ('reflections', 'i', -2602), ('reflectionsDelay', 'f', 0.0078125),
    ('reflectionsPan0', 'f', 0.5), ('reflectionsPan1', 'f', -0.5), ('reflectionsPan2', 'f', 0.125),
    ('echoTime', 'f', 0.1875), ('echoDepth', 'f', 0.375), ('modulationTime', 'f', 1.5),
    ('modulationDepth', 'f', 0.625), ('reverb', 'i', 150), ('reverbDelay', 'f', 0.0234375),
    ('reverbPan0', 'f', 1.0), ('reverbPan1', 'f', -0.25), ('reverbPan2', 'f', 0.0625),
    ('diffusion', 'f', 0.875), ('airAbsorptionHF', 'f', -7.5),
]
SEND = [
    ('direct', 'i', -100), ('directHF', 'i', -200), ('room', 'i', -300), ('roomHF', 'i', -400),
    ('roomRolloff', 'f', 2.5), ('obstruction', 'i', -500), ('occlusionRoomRatio', 'f', 3.0),
    ('obstructionLFRatio', 'f', 0.5), ('occlusion', 'i', -600), ('occlusionLFRatio', 'f', 0.75),
    ('exclusion', 'i', -700), ('exclusionLFRatio', 'f', 0.125),
]


def pack(fields):
    return struct.pack('<' + ''.join(kind for _, kind, _ in fields), *(value for _, _, value in fields))


def records():
    e = {name: value for name, _, value in ENV}
    s = {name: value for name, _, value in SEND}
    eax2_listener = struct.pack(
        '<iifffififIfffI', e['room'], e['roomHF'], e['roomRolloff'], e['decayTime'], e['decayHFRatio'],
        e['reflections'], e['reflectionsDelay'], e['reverb'], e['reverbDelay'], 0, 7.5, e['diffusion'],
        e['airAbsorptionHF'], 0x20)
    eax2_buffer = struct.pack(
        '<iiiifififfifI', s['direct'], s['directHF'], s['room'], s['roomHF'],
        s['roomRolloff'], s['obstruction'], s['obstructionLFRatio'], s['occlusion'], s['occlusionLFRatio'],
        0.5, 0, 0.0, 7)
    eax3_listener = struct.pack(
        '<I' + 'ff' + 'iii' + 'fff' + 'i' + 'f' + 'fff' + 'i' + 'f' + 'fff' + 'fffff' + 'fff' + 'I', 0, 7.5, e['diffusion'], e['room'], e['roomHF'], e['roomLF'],
        e['decayTime'], e['decayHFRatio'], e['decayLFRatio'], e['reflections'], e['reflectionsDelay'],
        e['reflectionsPan0'], e['reflectionsPan1'], e['reflectionsPan2'], e['reverb'], e['reverbDelay'],
        e['reverbPan0'], e['reverbPan1'], e['reverbPan2'], e['echoTime'], e['echoDepth'],
        e['modulationTime'], e['modulationDepth'], e['airAbsorptionHF'], 250.0, 250.0, e['roomRolloff'], 0x20)
    eax3_buffer = struct.pack(
        '<iiiiififffififfffI', s['direct'], s['directHF'], s['room'], s['roomHF'], s['obstruction'],
        s['obstructionLFRatio'], s['occlusion'], s['occlusionLFRatio'], 1.5, 1.0, s['exclusion'],
        s['exclusionLFRatio'], 0, 0.0, 0.0, s['roomRolloff'], 1.0, 7)
    sizes = [len(eax2_listener), len(eax2_buffer), len(eax3_listener), len(eax3_buffer)]
    assert sizes == [56, 52, 112, 72], sizes
    env, send = pack(ENV), pack(SEND)
    assert (len(env), len(send)) == (92, 48)
    return env + send + eax2_listener + eax2_buffer + eax3_listener + eax3_buffer


ASOUNDRC = """pcm.!default {
    type plug
    slave {
        pcm { type file; file "%s"; format "raw"; slave.pcm "null" }
        format S16_LE
        rate 44100
        channels 2
    }
}
"""


def windows_path(path):
    return 'Z:' + path.replace('/', '\\')


def samples(raw):
    return list(struct.unpack('<%dh' % (len(raw) // 2), raw[:len(raw) // 2 * 2]))


def decoded_tone(folder):
    """A 1 s 440 Hz sine, 44.1 kHz mono, through an MP3 encoding and back."""
    synth, mp3, back = (os.path.join(folder, name) for name in ('tone.wav', 'tone.mp3', 'back.raw'))
    subprocess.run(['sox', '-n', '-r', '44100', '-c', '1', '-b', '16', synth, 'synth', '1', 'sine', '440',
                    'vol', '0.4'], check=True)
    subprocess.run(['lame', '--quiet', '-t', '-b', '192', synth, mp3], check=True)
    # Raw 16-bit mono at the file's 44.1 kHz.
    subprocess.run(['lame', '--quiet', '--decode', '-t', mp3, back], check=True)
    with open(back, 'rb') as decoded:
        return decoded.read()


def play(emulator, exe, folder, tone_path, name):
    """Runs one play; the recording as (left, right) sample lists."""
    home = os.path.join(folder, 'home-' + name)
    os.makedirs(home)
    recording = os.path.join(home, 'out.raw')
    with open(os.path.join(home, '.asoundrc'), 'w') as rc:
        rc.write(ASOUNDRC % recording)
    env = dict(os.environ, HOME=home, OV_DSDEV_PLAY=name, OV_DSDEV_TONE=windows_path(tone_path))
    env.pop('ALSA_CONFIG_PATH', None)
    run = subprocess.run([emulator, exe, '--gtest_filter=DsDevWine.*', '--gtest_brief=1'], env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
    print(run.stdout)
    if run.returncode:
        sys.exit('%s: the test failed (%d)' % (name, run.returncode))
    with open(recording, 'rb') as f:
        values = samples(f.read())
    return values[0::2], values[1::2]


def onset(values, threshold):
    return next(i for i, v in enumerate(values) if abs(v) > threshold)


def correlation(a, b):
    n = min(len(a), len(b))
    ab = sum(a[i] * b[i] for i in range(n))
    aa = sum(a[i] * a[i] for i in range(n))
    bb = sum(b[i] * b[i] for i in range(n))
    return ab / math.sqrt(aa * bb) if aa and bb else 0.0


def rms(values):
    return math.sqrt(sum(v * v for v in values) / len(values))


def check_wine(emulator, exe):
    folder = tempfile.mkdtemp(prefix='ov-dsdev-')
    try:
        tone_bytes = decoded_tone(folder)
        tone_path = os.path.join(folder, 'tone.raw')
        with open(tone_path, 'wb') as f:
            f.write(tone_bytes)
        tone = samples(tone_bytes)
        failures = []

        left, _ = play(emulator, exe, folder, tone_path, '2d')
        start = onset(left, 300) - onset(tone, 300)
        best = max((correlation(left[max(start + lag, 0):], tone), lag) for lag in range(-40, 41))
        heard = [i for i, v in enumerate(left) if abs(v) > 300]
        seconds = (heard[-1] - heard[0]) / 44100.0
        print('2-D: correlation %.4f at lag %d, %.3f s heard' % (best[0], best[1], seconds))
        if best[0] < 0.99:
            failures.append('2-D correlation %.4f < 0.99' % best[0])
        if not 0.9 <= seconds <= 1.1:
            failures.append('2-D tone heard for %.3f s' % seconds)

        levels = {}
        for name in ('3d-near', '3d-far'):
            left, right = play(emulator, exe, folder, tone_path, name)
            both = [abs(l) + abs(r) for l, r in zip(left, right)]
            first = onset(both, 50)
            # The middle of the second, away from the start and the end.
            middle = slice(first + 11025, first + 33075)
            levels[name] = rms(left[middle]) + rms(right[middle])
        drop = 20 * math.log10(levels['3d-far'] / levels['3d-near'])
        print('3-D: four times the minimum distance is %.2f dB' % drop)
        if not -13.5 <= drop <= -10.5:
            failures.append('3-D drop %.2f dB, not -12 +- 1.5' % drop)
        if failures:
            sys.exit('; '.join(failures))
        print('dsound_check: Wine DirectSound checks passed')
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == 'records':
        with open(sys.argv[2], 'wb') as out:
            out.write(records())
    elif len(sys.argv) == 4 and sys.argv[1] == 'wine':
        check_wine(sys.argv[2], sys.argv[3])
    else:
        sys.exit('usage: dsound_check.py records OUT | wine EMULATOR TEST_EXE')


if __name__ == '__main__':
    main()
