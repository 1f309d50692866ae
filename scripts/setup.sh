#!/usr/bin/env bash
# Installs what the build and the tests need, then prepares the Wine prefix.
# Idempotent: quick when everything is already there.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  cmake ninja-build ccache python3
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 googletest libz-mingw-w64-dev
  wine64 wine64-tools xvfb xauth libgl1-mesa-dri x11-apps imagemagick xdotool
  libnss-myhostname python3-aiosmtpd liblnk-utils
  python3-cryptography
  python3-numpy
  clang-14 libclang-rt-14-dev libsquish-dev libstb-dev python3-pil
  fonts-dejavu-core
  libpixman-1-dev
  tzdata
  osslsigncode openssl
  netpbm libjpeg-turbo-progs
  sox lame mpg123
)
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
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Silent sound device for DirectSound under Wine.
[ -f "$HOME/.asoundrc" ] || printf 'pcm.!default { type null }\n' > "$HOME/.asoundrc"
