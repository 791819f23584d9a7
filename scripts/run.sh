#!/bin/bash
# Runs the program talun.exe under Wine with the arguments given, e.g.
#   scripts/run.sh /NOWINDOW /OPEN:examples/demo.tal /RENDERAS:out.wav /EXIT
# Builds the program first when it is missing or older than its sources,
# prepares the Wine prefix of the build folder, and uses the display of
# the session, or a private Xvfb display when there is none.  The exit
# code is the program's (a batch run: 0 done, 1 cancelled, 2 failed).
# The build folder is build/ beside this script's folder, or TALUN_BUILD.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(realpath -m "${TALUN_BUILD:-$ROOT/build}")
EXE="$BUILD/bin/talun.exe"

# Build when the program is missing or any source is newer than it.
needs_build() {
  [ -f "$EXE" ] || return 0
  [ -n "$(find "$ROOT/app" "$ROOT/kernel" "$ROOT/fileio" "$ROOT/effects" "$ROOT/dshowbase" "$ROOT/include" \
            "$ROOT/CMakeLists.txt" "$ROOT/cmake" -newer "$EXE" -type f -print -quit 2>/dev/null)" ]
}
if needs_build; then
  echo "run.sh: building talun.exe in $BUILD" >&2
  if [ -f "$BUILD/build.ninja" ]; then
    cmake --build "$BUILD" -j "${TALUN_BUILD_JOBS:-8}" --target talun >&2
  else
    "$ROOT/scripts/setup.sh" >&2
    cmake -S "$ROOT" -B "$BUILD" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
    cmake --build "$BUILD" -j "${TALUN_BUILD_JOBS:-8}" --target talun >&2
  fi
fi

XVFB_PID=""
cleanup() {
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" >/dev/null 2>&1 || true
}
trap cleanup EXIT

# The display of the session, or a private one.
. "$ROOT/scripts/display.sh"
talun_display run.sh 150 199 || exit 1

# The Wine prefix of the build folder; the program plays through the sound
# devices of the session (HOME is the caller's).
( "$ROOT/scripts/prepare-env.sh" "$BUILD" ) >&2
export WINEPREFIX="$BUILD/wineprefix" WINEDEBUG="${WINEDEBUG:--all}" WINEPATH="$BUILD/bin"

status=0
wine "$EXE" "$@" || status=$?
exit "$status"
