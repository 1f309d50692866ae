#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent: quick when everything is
# already there. Writes nothing into the user's home folder.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  cmake ninja-build ccache python3
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 googletest libz-mingw-w64-dev
  wine64 wine64-tools xvfb xauth libgl1-mesa-dri x11-apps x11-utils imagemagick xdotool
  libnss-myhostname python3-aiosmtpd liblnk-utils
  python3-cryptography
  python3-numpy python3-scipy
  clang-14 libclang-rt-14-dev libsquish-dev libstb-dev libglm-dev python3-pil
  fonts-dejavu-core
  libpixman-1-dev libmeshoptimizer-dev
  tzdata
  osslsigncode openssl libssl-dev
  netpbm libjpeg-turbo-progs libnvtt-bin
  sox lame mpg123
  locales iproute2
  ffmpeg libmpg123-dev
  python3-shapely libgeos-dev
  librecast-dev
  tesseract-ocr tesseract-ocr-eng
)
# The packages of the programs the checks call.
while read -r _ package; do packages+=("$package"); done < <(awk '!/^#/ && NF' "$here/scripts/tools.txt")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  sudo_cmd=""
  if [ "$(id -u)" != 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "These packages are missing; install them as root (apt-get install ${missing[*]}), then run this again." >&2
      exit 1
    fi
    sudo_cmd="sudo"
  fi
  mkdir -p "$here/build"
  log=$here/build/setup-packages.log
  echo "setup.sh: installing ${#missing[@]} packages (the first time: several minutes); output in $log" >&2
  if ! { $sudo_cmd apt-get update && $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"; } \
      >"$log" 2>&1; then
    tail -n 20 "$log" >&2
    echo "setup.sh: the package installation failed; the whole output is in $log" >&2
    exit 1
  fi
fi
# A package may install without the program the checks call (renamed, or left to a recommended one).
absent=()
while read -r program package; do
  command -v "$program" >/dev/null || absent+=("$program (package $package)")
done < <(awk '!/^#/ && NF' "$here/scripts/tools.txt")
if [ ${#absent[@]} -gt 0 ]; then
  echo "setup.sh: these programs the checks call are missing after the installation: ${absent[*]}" >&2
  exit 1
fi
