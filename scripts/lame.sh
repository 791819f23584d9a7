#!/bin/bash
# Builds the MP3 encoder library libmp3lame (LAME) for 64-bit Windows into
# a build folder, from the Debian source package "lame" of the machine's
# own release, fetched with apt (which verifies its checksums).  No source
# of it is kept in the repository.
# Usage: scripts/lame.sh [BUILD_DIR]   (default: build beside scripts/)
# Result: BUILD_DIR/lame/include/lame/lame.h and BUILD_DIR/lame/lib/libmp3lame.a;
# a later run finds them and does nothing.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(realpath -m "${1:-$ROOT/build}")
OUT="$BUILD/lame"
HOST=x86_64-w64-mingw32
# apt's configuration folder (a test names another one, with an apt-get
# of its own first in PATH).
APT=${TALUN_APT_ETC:-/etc/apt}

fail() {
  echo "lame.sh: $*" >&2
  echo "lame.sh: the MP3 encoder cannot be built; MP3 files cannot be written without it." >&2
  exit 1
}

if [ -f "$OUT/lib/libmp3lame.a" ] && [ -f "$OUT/include/lame/lame.h" ] && [ -f "$OUT/.built" ]; then
  exit 0
fi

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
WAIT=(-o DPkg::Lock::Timeout=600)

# A source entry of the same release as the machine's binary entries, when
# there is none: apt's own sources in the one-line and deb822 forms.
has_deb_src() {
  grep -qsE '^[[:space:]]*deb-src[[:space:]]' "$APT/sources.list" "$APT"/sources.list.d/*.list && return 0
  grep -qsiE '^Types:.*deb-src' "$APT"/sources.list.d/*.sources && return 0
  return 1
}
add_deb_src() {
  local list="$APT/sources.list.d/talun-deb-src.list" tmp
  tmp=$(mktemp)
  # One-line entries: each "deb" line again as "deb-src".
  { grep -hsE '^[[:space:]]*deb[[:space:]]' "$APT/sources.list" "$APT"/sources.list.d/*.list || true; } |
    sed -E 's/^[[:space:]]*deb[[:space:]]/deb-src /' >>"$tmp"
  # deb822 entries: each stanza of type "deb" again as "deb-src".
  local f
  for f in "$APT"/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { RS=""; ORS="\n\n" }
         /(^|\n)Types:[^\n]*deb/ && !/(^|\n)Enabled:[[:space:]]*no/ {
           gsub(/(^|\n)#[^\n]*/, "");
           sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" >>"$tmp.sources"
  done
  if [ -s "$tmp.sources" ]; then
    $SUDO cp "$tmp.sources" "$APT/sources.list.d/talun-deb-src.sources"
  fi
  if [ -s "$tmp" ]; then
    $SUDO cp "$tmp" "$list"
  fi
  rm -f "$tmp" "$tmp.sources"
  has_deb_src || fail "no package source entry to take a source entry from ($APT/sources.list*)"
}

if ! command -v dpkg-source >/dev/null || ! command -v make >/dev/null; then
  fail "dpkg-dev and make are needed (scripts/setup.sh installs them)"
fi
if ! command -v "$HOST-gcc-posix" >/dev/null; then
  fail "the compiler $HOST-gcc-posix is needed (scripts/setup.sh installs it)"
fi

SRC="$OUT/src"
rm -rf "$SRC"
mkdir -p "$SRC"
if ! ( cd "$SRC" && apt-get source --only-source -q lame >"$SRC/apt.log" 2>&1 ); then
  # The first try may lack a source entry or a current package list.
  has_deb_src || add_deb_src
  echo "lame.sh: updating the package lists for the source package lame" >&2
  $SUDO apt-get "${WAIT[@]}" update -q >"$SRC/update.log" 2>&1 || { cat "$SRC/update.log" >&2; fail "apt-get update failed"; }
  rm -rf "$SRC" && mkdir -p "$SRC"
  if ! ( cd "$SRC" && apt-get source --only-source -q lame >"$SRC/apt.log" 2>&1 ); then
    cat "$SRC/apt.log" >&2
    fail "the source package lame could not be fetched (apt-get source lame)"
  fi
fi
DIR=$(find "$SRC" -mindepth 1 -maxdepth 1 -type d -name 'lame-*' | head -n 1)
[ -n "$DIR" ] && [ -f "$DIR/configure" ] || fail "the source package lame unpacked no source tree in $SRC"

echo "lame.sh: building libmp3lame for $HOST from $(basename "$DIR")" >&2
(
  cd "$DIR"
  ./configure --host="$HOST" CC="$HOST-gcc-posix" CFLAGS="-O2 -msse2" \
    --disable-shared --enable-static --disable-frontend --disable-decoder \
    --disable-analyzer-hooks --disable-gtktest --disable-dependency-tracking \
    --prefix="$OUT" >"$SRC/configure.log" 2>&1 || { tail -n 30 "$SRC/configure.log" >&2; exit 1; }
  make -C libmp3lame -j "$(nproc)" >"$SRC/make.log" 2>&1 || { tail -n 30 "$SRC/make.log" >&2; exit 1; }
) || fail "building libmp3lame failed (logs in $SRC)"

LIB=$(find "$DIR/libmp3lame" -name 'libmp3lame.a' | head -n 1)
[ -n "$LIB" ] || fail "the build made no libmp3lame.a"
mkdir -p "$OUT/lib" "$OUT/include/lame"
cp "$LIB" "$OUT/lib/libmp3lame.a"
cp "$DIR/include/lame.h" "$OUT/include/lame/lame.h"
cp "$DIR/COPYING" "$OUT/COPYING" 2>/dev/null || true
basename "$DIR" >"$OUT/.built"
# The unpacked sources are not needed any more.
rm -rf "$SRC"
echo "lame.sh: libmp3lame is in $OUT" >&2
