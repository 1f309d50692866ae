#!/usr/bin/env bash
# Configures and builds one target: scripts/build.sh x86_64|i686 [--target T] [extra cmake options]
# (everything unless a target is named).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
arch=$1; shift
targets=()
if [ "${1:-}" = --target ]; then
  targets=(--target "$2"); shift 2
fi
dir=$here/build/$arch
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchain-$arch.cmake" "$@" >/dev/null
elif [ $# -gt 0 ]; then
  cmake "$dir" "$@" >/dev/null
fi
cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
