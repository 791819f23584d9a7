#!/bin/bash
# Installs what is missing, builds Talun and runs every test under Wine.
# Usage: scripts/test.sh [BUILD_DIR]      (default: build)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(realpath -m "${1:-$ROOT/build}")

"$ROOT/scripts/setup.sh"

cmake -S "$ROOT" -B "$BUILD" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" -j "$(nproc)"

"$ROOT/scripts/prepare-env.sh" "$BUILD"
export WINEPREFIX="$BUILD/wineprefix" WINEDEBUG=-all HOME="$BUILD/home"
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)

XVFB_PID=""
cleanup() {
  "$WINESERVER" -k >/dev/null 2>&1 || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" >/dev/null 2>&1 || true
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
      XVFB_PID=$!
      export DISPLAY=":$n"
      break
    fi
  done
  sleep 1
fi

# The contact sheet shows this run's screenshots and no older ones.
rm -rf "$BUILD/screenshots"
rc=0
ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" || rc=$?
"$ROOT/scripts/contact-sheet.sh" "$BUILD" || true
exit $rc
