#!/usr/bin/env python3
"""The auth (channel 3) and game (channel 0) groups' tables as the loopback servers' codec sees them,
against the reviewed fixture the client's tables are checked with.

  gc_tables.py --check FIXTURE   exit 1 when the codec and the fixture differ
  gc_tables.py --write FIXTURE   write the fixture from the codec

Fixture lines: CHANNEL DIR CODE SIZE WORDS, DIR out (the client's) or in, SIZE the largest
record (out limit 512, in 4,096 bytes per element), WORDS the format's words in hex.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from game_server import LAYER_GROUPS  # noqa: E402
from netproto import auth_tables, codec  # noqa: E402


def lines():
    out = []
    # The communication group is checked by its client's own loopback test.
    for channel, tables in [(3, auth_tables)] + [(0, group) for group in LAYER_GROUPS]:
        for direction, formats, limit in (('out', tables.CLIENT, 512), ('in', tables.SERVER, 4096)):
            for code, text in sorted(formats.items()):
                fmt = codec.Format(code, text)
                words = ' '.join('%x' % w for w in fmt.descriptors())
                out.append('%d %s %d %d %s' % (channel, direction, code, fmt.record_size(limit), words))
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    mode = parser.add_mutually_exclusive_group(required=True)
    mode.add_argument('--check')
    mode.add_argument('--write')
    args = parser.parse_args()
    expected = lines()
    if args.write:
        with open(args.write, 'w') as f:
            f.write('\n'.join(expected) + '\n')
        return 0
    with open(args.check) as f:
        fixture = f.read().splitlines()
    differ = sorted(set(expected) ^ set(fixture))
    for line in differ:
        print(('codec only: ' if line in expected else 'fixture only: ') + line)
    print('%d formats, %d differences' % (len(expected), len(differ)))
    return 1 if differ or len(expected) != len(fixture) else 0


if __name__ == '__main__':
    sys.exit(main())
