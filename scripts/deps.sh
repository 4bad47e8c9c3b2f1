#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
# Usage: scripts/deps.sh [bench | format | clang]
set -euo pipefail
packages=(g++ cmake make pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libfreetype-dev libfontconfig-dev fontconfig libpng-dev libjpeg62-turbo-dev
          fonts-dejavu-core fonts-liberation libsdl2-dev xvfb libxtst-dev xclip openbox libboost-dev
          libegl1 libgl1-mesa-dri libwayland-dev xkb-data sway grim)
# Text in any script: fallback fonts for CJK and colour emoji, grapheme clusters for
# editing, and Unicode's own segmentation test data for the tests.
packages+=(fonts-noto-cjk fonts-noto-color-emoji libunistring-dev unicode-data)
# The format check needs clang-format alone: the same one for everyone, so that its verdict
# does not move. The clang check reads the tree with clang's front end.
if [ "${1:-}" = format ]; then
  packages=(clang-format)
fi
if [ "${1:-}" = clang ]; then
  packages=(clang-14 python3)
fi
if [ "${1:-}" = bench ]; then
  packages+=(libeigen3-dev libgsl-dev libopenblas-dev liblapacke-dev libfftw3-dev librdkit-dev libboost-dev
             libopenbabel-dev)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
