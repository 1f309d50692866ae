#!/usr/bin/env bash
# Configures and builds one target: scripts/build.sh x86_64|i686 [--target T | --shipping]
# [extra cmake options] (everything unless a target is named; --shipping: every program and
# library but the test programs).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
arch=$1; shift
targets=()
shipping=
if [ "${1:-}" = --target ]; then
  targets=(--target "$2"); shift 2
elif [ "${1:-}" = --shipping ]; then
  shipping=1; shift
fi
dir=$here/build/$arch
# Compiler cache keys relative to the checkout, so another copy of it (a second clone, the README
# check's copy) reuses this one's objects.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$here}
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchain-$arch.cmake" "$@" >/dev/null
elif [ $# -gt 0 ]; then
  cmake "$dir" "$@" >/dev/null
fi
if [ -n "$shipping" ]; then
  # The programs, DLLs and source libraries the build makes, but the test programs.
  mapfile -t made < <({ ninja -C "$dir" -t targets | sed -n 's/^\([A-Za-z0-9_.+-]*\.\(exe\|dll\)\): phony$/\1/p'
                        ninja -C "$dir" -t targets all | grep -o '^src/lib[A-Za-z0-9_]*\.a'; } | grep -v '^test_')
  targets=(--target "${made[@]}")
fi
cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
