#!/usr/bin/env python3
"""Checks the chat filter and the chat dumps against files of standard tools: the player's
"ChatFilter.ini" is written by iconv (UTF-8 to UTF-16 with its byte-order mark), the test
program filters chat lines with it, and the dump it writes is read back by iconv from UTF-16LE.
The filtered lines are compared with this script's own model of the filter rules.

  ct_chat_check.py LAUNCHER TEST_PROGRAM
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from check_util import check, run_writer, summary  # noqa: E402

FILTER = """[ChatFilter]
dusk=
moth=Suppress,Word
ember=suppress
gloom=Censor,Word
ash=Shout
elk=Censor,Anywhere
"""
LINES = ["at Dusk and dusk", "dusklamp", "a moth flies", "mothball", "embers glow", "gloomy gloom",
         "the gloom; near", "ash and ashes", "Elkhound", "nothing here"]
DUMP = "first line\nsecond line\n"
BOUNDARY = ' ",-.:;<>'


def model(line):
    """The filter's rules: suppress lists first, then censor, first occurrence only."""
    entries = []
    for row in FILTER.splitlines()[1:]:
        key, _, value = row.partition('=')
        parts = [p.strip().lower() for p in value.split(',')] if value else []
        action = parts[0] if parts and parts[0] else 'censor'
        word = len(parts) > 1 and parts[1] == 'word'
        if action in ('censor', 'suppress'):
            entries.append((action, key.lower(), word))

    def find(text, phrase, word):
        at = text.lower().find(phrase)
        if at < 0 or not word:
            return at
        end = at + len(phrase)
        if (at > 0 and text[at - 1] not in BOUNDARY) or (end < len(text) and text[end] not in BOUNDARY):
            return -1
        return at

    for action, phrase, word in entries:
        if action == 'suppress' and find(line, phrase, word) >= 0:
            return '<suppressed>'
    for action, phrase, word in entries:
        if action == 'censor':
            at = find(line, phrase, word)
            if at >= 0:
                line = line[:at] + '-' * len(phrase) + line[at + len(phrase):]
    return line


def main():
    launcher, program = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        ini = subprocess.run(['iconv', '-f', 'UTF-8', '-t', 'UTF-16'], input=FILTER.replace('\n', '\r\n').encode(),
                             capture_output=True, check=True).stdout
        check(ini[:2] == b'\xff\xfe', 'iconv wrote no little-endian byte-order mark')
        with open(os.path.join(folder, 'ChatFilter.ini'), 'wb') as f:
            f.write(ini)
        with open(os.path.join(folder, 'lines.txt'), 'w') as f:
            f.write('\n'.join(LINES) + '\n')
        with open(os.path.join(folder, 'dump.txt'), 'w') as f:
            f.write(DUMP)
        if check(run_writer(launcher, program, 'CtDumpTest.DISABLED_FilesOfStandardTools', 'OV_CHAT_FILES', folder),
                 'the test program failed'):
            with open(os.path.join(folder, 'filtered.txt')) as f:
                got = f.read().splitlines()
            check(got == [model(line) for line in LINES], 'filtered lines %r' % got)
            with open(os.path.join(folder, 'dump.bin'), 'rb') as f:
                text = subprocess.run(['iconv', '-f', 'UTF-16LE', '-t', 'UTF-8'], input=f.read(),
                                      capture_output=True, check=True).stdout.decode()
            check(text == DUMP.replace('\n', '\r\n') + '\0', 'dump text %r' % text)
    return summary('chat files')


if __name__ == '__main__':
    sys.exit(main())
