#!/usr/bin/env python3
"""Feeds every server message of the character group (codes 49-254 but the unused 79, 85, 127 and
142) through the client's registered incoming table, one message each with values by a fixed
rule, and compares the notifications and outside calls the character client made for each with
the reviewed fixture tests/Client/Character/CharCliTable.txt (--rewrite writes it anew).

  char_table_check.py LAUNCHER TEST_PROGRAM FIXTURE [--rewrite]
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from check_util import check, summary, windows_path  # noqa: E402
from gc_groups_check import value  # noqa: E402
from netproto import char_tables, codec  # noqa: E402

ENCODED_PIECE = chr(0x105)  # an encoded text: text 5
# Values that take a handler past its checks where the rule's would not.
OVERRIDES = {
    93: [ENCODED_PIECE], 128: [ENCODED_PIECE],
    139: [32, 16, 0], 138: [[0x1F000002]], 140: [3, 4],
    141: [4, (1.5, 2.5), 3, 9, 8, 7, 'm'], 143: [4], 144: [4, 5], 145: [4, 6],
    239: [2, 5], 137: [1, (2, 3, 4), (1.5, 2.5)], 169: [(1.5, 2.5), 0, 700], 170: [5, 700],
}


def cases():
    out = []
    for code, text in sorted(char_tables.SERVER.items()):
        fmt = codec.Format(code, text)
        values = OVERRIDES.get(code) or [value(code, i, f) for i, f in enumerate(fmt.fields, 1)]
        out.append('msg %d %s' % (code, fmt.encode(values).hex()))
    return out


def main():
    launcher, program, fixture = sys.argv[1:4]
    rewrite = '--rewrite' in sys.argv[4:]
    lines = cases()
    check(len(lines) == 202, '%d messages, 202 expected' % len(lines))
    with tempfile.TemporaryDirectory() as tmp:
        path, out = os.path.join(tmp, 'cases.txt'), os.path.join(tmp, 'out.txt')
        with open(path, 'w') as f:
            f.write('\n'.join(lines) + '\n')
        env = dict(os.environ, OV_CHAR_TABLE_CASES=windows_path(path), OV_CHAR_TABLE_OUT=windows_path(out))
        status = subprocess.run([launcher, program, '--gtest_filter=CharCliTableCases.*', '--gtest_brief=1'],
                                env=env).returncode
        got = open(out, encoding='utf-8').read() if os.path.exists(out) else ''
    check(status == 0, 'the test program failed (%d)' % status)
    if rewrite:
        with open(fixture, 'w', encoding='utf-8') as f:
            f.write(got)
        print('fixture written: %s' % fixture)
    else:
        want = open(fixture, encoding='utf-8').read()
        for i, (a, b) in enumerate(zip(got.splitlines(), want.splitlines()), 1):
            if a != b:
                check(False, 'line %d: %s, expected %s' % (i, a, b))
                break
        check(len(got.splitlines()) == len(want.splitlines()),
              '%d lines, %d expected' % (len(got.splitlines()), len(want.splitlines())))
    return summary('character message table')


if __name__ == '__main__':
    sys.exit(main())
