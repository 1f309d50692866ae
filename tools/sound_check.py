#!/usr/bin/env python3
"""Independent packings of the DirectSound device's reverb records.

`sound_check.py records OUT` writes, for the device's test, a listener environment (92 bytes)
and a voice send (48 bytes) with distinct values, followed by the records the device must write
from them: the level-2 listener (56) and buffer (52) records and the level-3 listener (112) and
buffer (72) records, packed here with struct from their field lists.
"""
import struct
import sys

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


def main():
    if len(sys.argv) != 3 or sys.argv[1] != 'records':
        sys.exit('usage: sound_check.py records OUT')
    with open(sys.argv[2], 'wb') as out:
        out.write(records())


if __name__ == '__main__':
    main()
