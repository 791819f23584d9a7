#!/bin/bash
# Runs the program talun.exe under Wine with the arguments given, e.g.
#   scripts/run.sh /NOWINDOW /OPEN:examples/demo.tal /RENDERAS:out.wav /EXIT
# Builds the program and every library first when one is missing or the
# program is older than its sources, prepares the Wine prefix of the build
# folder with the product's COM servers registered in it (as installing it
# does, so that the effects are listed at the first start), and uses the display of
# the session, or a private Xvfb display when there is none.  The exit
# code is the program's (a batch run: 0 done, 1 cancelled, 2 failed).
# The build folder is build/ beside this script's folder, or TALUN_BUILD.
set -euo pipefail
# Wine's loader here sits at a fixed address below 2 GB and the kernel puts
# its heap at random above it: now and then on the page Wine must map at
# 0x7ffe0000, and that start ends at once with status 1, which a batch run
# reads as cancelled.  The program and its Wine run with address
# randomisation off (tests/isolate.sh does the same for the tests).
if [ -z "${TALUN_FIXED_LAYOUT:-}" ] && setarch "$(uname -m)" -R true 2>/dev/null; then
  TALUN_FIXED_LAYOUT=1 exec setarch "$(uname -m)" -R "$0" "$@"
fi
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(realpath -m "${TALUN_BUILD:-$ROOT/build}")
EXE="$BUILD/bin/talun.exe"
# The build's prefix, or the one a test runs in (tests/isolate.sh).
PREFIX=${TALUN_WINEPREFIX:-$BUILD/wineprefix}

# The product: the program and its libraries, built together as an
# installation ships them.
PRODUCT="talun talunk yqfileio darvix pravex yqcorv1 yqmp3codec yqis yqunis"

# Build when a part of the product is missing or any source is newer than
# the program.
needs_build() {
  for target in $PRODUCT; do
    [ -f "$BUILD/bin/$target.exe" ] || [ -f "$BUILD/bin/$target.dll" ] || return 0
  done
  [ -n "$(find "$ROOT/app" "$ROOT/kernel" "$ROOT/fileio" "$ROOT/effects" "$ROOT/dshowbase" "$ROOT/include" \
            "$ROOT/mediareader" "$ROOT/mp3codec" "$ROOT/setup" "$ROOT/CMakeLists.txt" "$ROOT/cmake" \
            -newer "$EXE" -type f -print -quit 2>/dev/null)" ]
}
if needs_build; then
  echo "run.sh: building the program and its libraries in $BUILD" >&2
  if [ ! -f "$BUILD/build.ninja" ]; then
    "$ROOT/scripts/setup.sh" "$BUILD" >&2
    cmake -S "$ROOT" -B "$BUILD" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
  fi
  # shellcheck disable=SC2086
  cmake --build "$BUILD" -j "${TALUN_BUILD_JOBS:-8}" --target $PRODUCT >&2
  touch "$EXE"
fi

XVFB_PID=""
cleanup() {
  if [ -n "$XVFB_PID" ]; then
    # Wine's services started on the private display end with it.
    WINEPREFIX="$PREFIX" "$(command -v wineserver || echo /usr/lib/wine/wineserver)" -k >/dev/null 2>&1 || true
    kill "$XVFB_PID" >/dev/null 2>&1 || true
  fi
}
trap cleanup EXIT

# The display of the session, or a private one.
. "$ROOT/scripts/display.sh"
talun_display run.sh 150 199 || exit 1
if [ -n "$XVFB_PID" ]; then
  echo "run.sh: no display was set: the program runs on a private Xvfb display $DISPLAY that nobody sees." >&2
  echo "run.sh: look at it with 'DISPLAY=$DISPLAY import -window root shot.png' (or x11vnc -display $DISPLAY);" >&2
  echo "run.sh: it closes when the program ends (or: kill $XVFB_PID)." >&2
fi

# The Wine prefix of the build folder; the program plays through the sound
# devices of the session (HOME is the caller's).  A machine without a sound
# card plays into the file sink the tests use instead, and says so once.
( "$ROOT/scripts/prepare-env.sh" "$BUILD" ) >&2
export WINEPREFIX="$PREFIX" WINEDEBUG="${WINEDEBUG:--all}" WINEPATH="$BUILD/bin"
if [ ! -d /dev/snd ] || ! grep -q '[0-9] \[' /proc/asound/cards 2>/dev/null; then
  export HOME="${TALUN_HOME:-$BUILD/home}"
  TALUN_NO_CARD=1
  echo "run.sh: this machine has no sound card: what the program plays goes to ${TALUN_SOUND_SINK:-$BUILD/sound/out.raw} (raw samples)." >&2
fi

status=0
if [ "${TALUN_NO_CARD:-0}" = 1 ]; then
  # What ALSA says of the card that is not there was said once above.
  wine "$EXE" "$@" 2> >(grep -v '^ALSA lib .*\(No such file or directory\|cannot find card\)' >&2) || status=$?
else
  wine "$EXE" "$@" || status=$?
fi
exit "$status"
