#!/usr/bin/env bash
# Profile files in the encodings the reader must take, made with iconv; runs the Windows test
# on them and checks the file it saves by converting it back with iconv.
# Usage: profile_files.sh LAUNCHER TEST_PROGRAM
set -euo pipefail
launcher=$1 program=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

utf16le() { iconv -f UTF-8 -t UTF-16LE; }
utf16be() { iconv -f UTF-8 -t UTF-16BE; }
bom=$'\xef\xbb\xbf'

text="; settings
top=1
[Video]
Width = 800 ; the window
list=a,,\"b;c\" ; note
name=café 中
bad line without equals
[Other]
k=x;y
"
printf '%s%s' "$bom" "$text" | utf16le > "$dir/le_bom.txt"
printf '%s%s' "$bom" "$text" | utf16be > "$dir/be_bom.txt"
printf '%s%s' "$bom" "$text" | tr '\n' '\r' | utf16le > "$dir/cr_only.txt"
printf '%s' "$text" | utf16le > "$dir/no_bom.txt"
printf '%s[S]\nk="abc\nnext=1\n' "$bom" | utf16le > "$dir/unterminated.txt"
printf '%s[V]\r\nWidth=800\r\nlist=a,b,c\r\n' "$bom" | utf16le > "$dir/merge_a.txt"
printf '%s[v]\r\nwidth=1024\r\nlist=,B\r\n[W]\r\n' "$bom" | utf16le > "$dir/merge_b.txt"

export OV_PROFILE_FIXTURES="Z:${dir//\//\\}"
${launcher:+"$launcher"} "$program" --gtest_filter='ProfileFiles.*' --gtest_brief=1

want=$(printf '%s[V]\r\nWidth=1024\r\nlist=,B,c\r\n\r\n[W]\r\n\r\n[New]\r\ntext=" a, b "\r\n\r\n' "$bom" | od -An -tx1)
got=$(iconv -f UTF-16LE -t UTF-8 < "$dir/saved.txt" | od -An -tx1)
if [ "$want" != "$got" ]; then
  echo "saved profile differs:"; echo "want $want"; echo "got  $got"; exit 1
fi
echo "saved profile matches"
