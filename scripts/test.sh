#!/bin/bash
# Installs what is missing, builds Talun and runs every test under Wine.
# Usage: scripts/test.sh [--build-only] [--suite REGEX] [BUILD_DIR]   (default: build)
#   --build-only   packages, configuration and build; no Wine, no tests
#   --suite REGEX  runs only the CTest tests whose names match
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_ONLY=0
SUITE=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) BUILD_ONLY=1; shift ;;
    --suite) SUITE="$2"; shift 2 ;;
    *) break ;;
  esac
done
BUILD=$(realpath -m "${1:-$ROOT/build}")

"$ROOT/scripts/setup.sh" "$BUILD"

cmake -S "$ROOT" -B "$BUILD" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The compiler cache (when there is one) names sources relative to the
# checkout, so that another clone of the same code on this machine finds
# what an earlier build compiled.
export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
cmake --build "$BUILD" -j "${TALUN_BUILD_JOBS:-$(nproc)}"
[ "$BUILD_ONLY" = 1 ] && exit 0

export WINEPREFIX="$BUILD/wineprefix" WINEDEBUG=-all HOME="$BUILD/home"
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)
XVFB_PID=""
cleanup() {
  "$WINESERVER" -k >/dev/null 2>&1 || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" >/dev/null 2>&1 || true
}
trap cleanup EXIT

# The GUI tests need a display that answers: fail when there is none
# rather than letting them skip.
. "$ROOT/scripts/display.sh"
talun_display test.sh 90 140 || exit 1

# Wine's background services, which prepare-env.sh starts, keep the display
# they start with: the display comes first.  Address randomisation is off
# for them as for the tests (tests/isolate.sh says why).
FIXED=()
setarch "$(uname -m)" -R true 2>/dev/null && FIXED=(setarch "$(uname -m)" -R)
"${FIXED[@]}" "$ROOT/scripts/prepare-env.sh" "$BUILD"
# Each test runs in a world of its own made from this prefix (an overlay
# over it, tests/isolate.sh): nothing may write the prefix while they run.
"$WINESERVER" -k >/dev/null 2>&1 || true
"$WINESERVER" -w >/dev/null 2>&1 || true
rm -rf "$BUILD/isolated"

# The contact sheet shows this run's screenshots and no older ones.
rm -rf "$BUILD/screenshots"
status=0
ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" ${SUITE:+-R "$SUITE"} || status=$?
LOGS="$BUILD/Testing/Temporary/LastTest.log"
# A test that failed in the crowded parallel run gets one more try, two at a
# time: a machine loaded by fifteen Wine sessions can starve a test's timing.
# What passed only the second time is named on the standard error.
if [ "$status" != 0 ] && [ -s "$BUILD/Testing/Temporary/LastTestsFailed.log" ]; then
  cp "$BUILD/Testing/Temporary/LastTestsFailed.log" "$BUILD/Testing/Temporary/FirstTryFailed.log"
  cp "$LOGS" "$BUILD/Testing/Temporary/FirstTry.log"
  echo "test.sh: trying the failed tests once more:" >&2
  sed 's/^[0-9]*:/  /' "$BUILD/Testing/Temporary/FirstTryFailed.log" >&2
  status=0
  ctest --test-dir "$BUILD" --output-on-failure -j 2 --rerun-failed || status=$?
  if [ "$status" = 0 ]; then
    echo "test.sh: these failed in the parallel run and passed on their own (flaky under load):" >&2
    sed 's/^[0-9]*:/  /' "$BUILD/Testing/Temporary/FirstTryFailed.log" >&2
  fi
  LOGS="$BUILD/Testing/Temporary/FirstTry.log $LOGS"
fi
if ! "$ROOT/scripts/contact-sheet.sh" "$BUILD"; then
  echo "test.sh: the contact sheet of the screenshots could not be made" >&2
  [ "$status" = 0 ] && status=1
fi

# A skipped test passes only for a limit of the machine listed beside the
# tests; any other skip fails the run.
LIMITS="$ROOT/tests/platform-limits.txt"
unlisted=$( { grep -h '^TALUN-SKIP: ' $LOGS 2>/dev/null || true; } | sort -u |
  while IFS= read -r line; do
    reason=${line#TALUN-SKIP: *: }
    listed=0
    while IFS= read -r limit; do
      case "$limit" in ''|'#'*) continue ;; esac
      [ "${reason#"$limit"}" != "$reason" ] && listed=1 && break
    done <"$LIMITS"
    [ "$listed" = 1 ] || echo "$line"
  done)
if [ -n "$unlisted" ]; then
  echo "test.sh: tests skipped for reasons that are not limits of the platform ($LIMITS):" >&2
  echo "$unlisted" >&2
  [ "$status" = 0 ] && status=1
fi
exit "$status"
