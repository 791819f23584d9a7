#!/bin/bash
# Installs what building and testing Talun needs on Debian 12, and builds
# the MP3 encoder library into the build folder (scripts/lame.sh).
# Usage: scripts/setup.sh [BUILD_DIR]   (default: build beside scripts/)
# Idempotent: installs only the packages that are missing, and builds the
# encoder only when the build folder has none.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(realpath -m "${1:-$ROOT/build}")

PACKAGES=(
  cmake ninja-build ccache
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 googletest xvfb xauth x11-utils xclip xdotool
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  sox libsox-fmt-all ffmpeg python3 python3-numpy python3-scipy python3-mido imagemagick
  fonts-wine
  dpkg-dev make
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  # Another installer holding the package lock is waited for (up to ten
  # minutes), not taken as a failure.
  WAIT=(-o DPkg::Lock::Timeout=600)
  $SUDO apt-get "${WAIT[@]}" update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get "${WAIT[@]}" install -y -q --no-install-recommends "${missing[@]}"
else
  echo "setup: all packages present"
fi

# The MP3 encoder, from the Debian source package of this release.
"$ROOT/scripts/lame.sh" "$BUILD"
