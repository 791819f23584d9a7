#!/bin/bash
# Writes the example project of this folder, demo.tal with its media
# demo-tone.wav, with the program's own project code: the test program's
# generator (DISABLED_ExampleProject.WritesTheDemo) builds the document
# through the project library and saves it with the project file's save;
# then talun.exe, with its engine bound, opens it without a window and
# saves it in place, so that the mixer list holds the engine's buses as
# every project the program saves does.  The files are made in
# C:\talun-example of the build's Wine prefix, so that the paths stored in
# the project do not depend on where the repository lies (the program
# finds the media beside the project).
# Usage: examples/make-example.sh [BUILD_DIR]   (default: build)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(realpath -m "${1:-$ROOT/build}")
cmake --build "$BUILD" -j "${TALUN_BUILD_JOBS:-8}" --target talun_app_tests talun
"$ROOT/scripts/prepare-env.sh" "$BUILD"
export WINEPREFIX="$BUILD/wineprefix" WINEDEBUG=-all HOME="$BUILD/home" WINEPATH="$BUILD/bin"
WORK="$WINEPREFIX/drive_c/talun-example"
rm -rf "$WORK"
mkdir -p "$WORK"
TALUN_OUT='C:\talun-example' \
  wine "$BUILD/bin/talun_app_tests.exe" --gtest_filter='DISABLED_ExampleProject.WritesTheDemo' \
  --gtest_also_run_disabled_tests
# The program starts a Wine session of its own on run.sh's display.
"$(command -v wineserver || echo /usr/lib/wine/wineserver)" -k || true
TALUN_BUILD="$BUILD" "$ROOT/scripts/run.sh" /NOWINDOW '/OPEN:C:\talun-example\demo.tal' \
  '/SAVEAS:C:\talun-example\demo.tal' /EXIT
cp "$WORK/demo.tal" "$WORK/demo-tone.wav" "$ROOT/examples/"
rm -rf "$WORK"
