#!/usr/bin/env python3
"""Checks the system information record that the test program prints against the host.

  sysinfo_check.py --run <emulator> <test_Os.exe>

The processor (vendor, family, model, stepping, feature bits) must match /proc/cpuinfo, the
memory /proc/meminfo, and the Direct3D code (printed beside the record; the record keeps its
low 16 bits) the version of the Wine prefix's d3d9.dll (read with winedump).
"""
import argparse
import os
import re
import struct
import subprocess
import sys

RECORD = struct.Struct('<BBHBBHHH12sBBHIIIIHH24s16sI')
FIELDS = ('version zero1 size processors zero5 features clock signature vendor os_major os_minor '
          'memory probes adapter_device driver_build adapter_vendor video_memory direct3d '
          'sound_device sound_vendor sound_caps').split()

# Record feature bit -> /proc/cpuinfo flag.
FLAGS = {0x2: 'cmov', 0x4: 'est', 0x8: 'ht', 0x10: 'mmx', 0x20: 'pn', 0x40: 'sse', 0x80: 'sse2',
         0x100: 'pni', 0x200: 'tsc'}


def cpuinfo():
    info = {}
    with open('/proc/cpuinfo') as f:
        for line in f:
            if not line.strip():
                break  # the first processor is enough
            key, _, value = line.partition(':')
            info[key.strip()] = value.strip()
    return info


def expected_features(info):
    flags = set(info['flags'].split())
    bits = sum(bit for bit, flag in FLAGS.items() if flag in flags)
    if info['vendor_id'] == 'AuthenticAMD' and '3dnow' in flags:
        bits |= 0x1
    return bits


def expected_signature(info):
    family, model, stepping = int(info['cpu family']), int(info['model']), int(info['stepping'])
    return min(family, 15) << 8 | (model & 15) << 4 | stepping


def memory_mb():
    with open('/proc/meminfo') as f:
        for line in f:
            if line.startswith('MemTotal:'):
                return (int(line.split()[1]) * 1024 + 0x80000) >> 20
    return None


def d3d9_major(prefix):
    dll = os.path.join(prefix, 'drive_c', 'windows', 'system32', 'd3d9.dll')
    dump = subprocess.run(['/usr/lib/wine/winedump', '-j', 'resource', dll], capture_output=True, text=True).stdout
    data = bytearray()
    for line in dump.splitlines():
        match = re.match(r'\s+[0-9a-f]{8}: ((?:[0-9a-f]{2}[ -]){1,16})', line)
        if match:
            data += bytes.fromhex(match.group(1).replace('-', ' '))
    at = data.find(b'\xbd\x04\xef\xfe')  # the fixed file information's signature
    if at < 0:
        return None
    file_version_ms = struct.unpack_from('<I', data, at + 8)[0]
    return file_version_ms >> 16


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--run', nargs=2, metavar=('EMULATOR', 'PROGRAM'), required=True)
    args = parser.parse_args()
    env = dict(os.environ, OV_SYSINFO_DUMP='1')
    run = subprocess.run([args.run[0], args.run[1], '--gtest_filter=OsSysInfoDump.*'], env=env,
                         capture_output=True, text=True, timeout=240)
    match = re.search(r'OV_SYSINFO ([0-9a-f]{184})', run.stdout)
    if not match:
        print(run.stdout, run.stderr)
        sys.exit('no record printed')
    record = dict(zip(FIELDS, RECORD.unpack(bytes.fromhex(match.group(1)))))
    directx = int(re.search(r'OV_DIRECTX ([0-9a-f]{8})', run.stdout).group(1), 16)

    info = cpuinfo()
    repo = os.path.dirname(os.path.dirname(os.path.abspath(args.run[0])))
    prefix = os.environ.get('WINEPREFIX') or os.path.join(repo, 'build', 'wineprefix')
    major = d3d9_major(prefix)
    checks = [
        ('version', record['version'], 3),
        ('size', record['size'], 92),
        ('vendor', record['vendor'].decode('latin-1'), info['vendor_id']),
        ('signature', hex(record['signature']), hex(expected_signature(info))),
        ('features', hex(record['features']), hex(expected_features(info))),
        ('clock present', record['clock'] != 0, bool(record['features'] & 0x200)),
        ('memory', record['memory'], min(memory_mb(), 0xFFFF)),
        ('direct3d code', hex(directx), hex(major << 16 | 0x9020) if major is not None else None),
        ('direct3d field', hex(record['direct3d']), hex(directx & 0xFFFF)),
        ('modem probe', record['probes'] & 3 != 3, True),
        ('drive probe', record['probes'] & 12 != 12, True),
        ('sound', (record['sound_device'], record['sound_caps']), (bytes(24), 0)),
    ]
    # The processor count: Wine may see all processors or only those the process may use.
    counts = {os.cpu_count() & 0xFF, len(os.sched_getaffinity(0)) & 0xFF}
    checks.append(('processors', record['processors'] in counts, True))
    failed = [(name, got, want) for name, got, want in checks if got != want]
    for name, got, want in checks:
        print(f'{name}: {got}' + ('' if got == want else f'  (expected {want})'))
    if failed:
        sys.exit(f'{len(failed)} field(s) differ')


if __name__ == '__main__':
    main()
