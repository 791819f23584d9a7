#!/bin/bash
# Runs one test in a world of its own, so that tests run side by side:
#  - a Wine prefix made from the build's prepared prefix (an overlay over
#    it in a private mount namespace, or a copy where overlays cannot be
#    mounted): its registry, settings, plug-in caches and COM servers are
#    the test's alone;
#  - in a private mount namespace, the build's program folder as an
#    overlay of its own (what a program writes beside itself);
#  - a home whose ALSA default device (the "sound card") writes into a
#    file of the test's own;
#  - an Xvfb display of its own (screen, focus, clipboard).
# The test's environment names them (WINEPREFIX, HOME, DISPLAY; TALUN_WINEPREFIX
# and TALUN_HOME for scripts/run.sh, TALUN_SOUND_SINK for the played file).
# Its folder is removed when the test passes and kept when it fails.
#
# Usage: isolate.sh COMMAND [ARGS...], with TALUN_BUILD_DIR and
# TALUN_TEST_NAME in the environment (CTest gives both).
set -uo pipefail
BUILD=${TALUN_BUILD_DIR:?}
NAME=${TALUN_TEST_NAME:?}
TEMPLATE="$BUILD/wineprefix"
DIR="$BUILD/isolated/$NAME"

if [ "${TALUN_ISOLATE_INSIDE:-}" != 1 ]; then
  rm -rf "$DIR"
  mkdir -p "$DIR"
  # A private mount namespace: the overlay goes when the test's last
  # process does, however the test ends.
  if [ "$(id -u)" = 0 ] && unshare -m --propagation private true 2>/dev/null; then
    TALUN_ISOLATE_INSIDE=1 TALUN_ISOLATE_PRIVATE=1 exec unshare -m --propagation private "$0" "$@"
  fi
  TALUN_ISOLATE_INSIDE=1 exec "$0" "$@"
fi

mkdir -p "$DIR/upper" "$DIR/work" "$DIR/prefix" "$DIR/home" "$DIR/sound"
if ! mount -t overlay overlay -o "lowerdir=$TEMPLATE,upperdir=$DIR/upper,workdir=$DIR/work" \
       "$DIR/prefix" 2>/dev/null; then
  cp -a "$TEMPLATE/." "$DIR/prefix/"
fi
# The programs write files beside themselves (the skin's font files, which
# every copy deletes as it ends): in a private mount namespace the build's
# program folder is an overlay of the world's own too, so that a program
# ending in another world never takes them from under this one's.
BIN="$BUILD/bin"
BIN_MOUNTED=0
if [ "${TALUN_ISOLATE_PRIVATE:-}" = 1 ]; then
  mkdir -p "$DIR/binupper" "$DIR/binwork"
  mount -t overlay overlay -o "lowerdir=$BIN,upperdir=$DIR/binupper,workdir=$DIR/binwork" "$BIN" 2>/dev/null &&
    BIN_MOUNTED=1
fi

cat > "$DIR/home/.asoundrc" <<ASOUND
pcm.!default {
  type file
  slave.pcm "null"
  file "$DIR/sound/out.raw"
  format "raw"
}
ASOUND

XVFB_PID=""
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)
export WINEPREFIX="$DIR/prefix" HOME="$DIR/home"
export TALUN_WINEPREFIX="$WINEPREFIX" TALUN_HOME="$HOME" TALUN_SOUND_SINK="$DIR/sound/out.raw"

finish() {
  "$WINESERVER" -k >/dev/null 2>&1
  "$WINESERVER" -w >/dev/null 2>&1
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" >/dev/null 2>&1
  [ "$BIN_MOUNTED" = 1 ] && umount "$BIN" >/dev/null 2>&1
  umount "$DIR/prefix" >/dev/null 2>&1
}

# Xvfb picks a free display number itself and writes it when it is ready.
exec 9>"$DIR/display"
Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp >"$DIR/xvfb.log" 2>&1 &
XVFB_PID=$!
exec 9>&-
for _ in $(seq 1 100); do
  [ -s "$DIR/display" ] && break
  sleep 0.1
done
if [ ! -s "$DIR/display" ]; then
  echo "isolate.sh: Xvfb did not start for $NAME (see $DIR/xvfb.log)" >&2
  finish
  exit 1
fi
export DISPLAY=":$(head -n1 "$DIR/display")"

# Wine's loader here has no preloader and sits at a fixed address below
# 2 GB, and the kernel starts the heap of such a program anywhere in the
# gigabyte above it: about one Wine process in five thousand finds its heap
# on the page Windows' shared user data must have (0x7ffe0000) and ends at
# once with status 1, its one message hidden by WINEDEBUG=-all.  The test
# runs with address randomisation off, as every process it starts inherits.
FIXED=()
setarch "$(uname -m)" -R true 2>/dev/null && FIXED=(setarch "$(uname -m)" -R)

child=""
trap '[ -n "$child" ] && kill -TERM "$child" 2>/dev/null' TERM INT
"${FIXED[@]}" "$@" &
child=$!
wait "$child"
status=$?
# A signal ends the first wait early: wait for the test itself.
while kill -0 "$child" 2>/dev/null; do wait "$child"; status=$?; done
finish
if [ "$status" = 0 ]; then
  rm -rf "$DIR"
elif [ "$status" != 77 ]; then
  # Say how it ended, for a test that fails before it prints anything.
  echo "isolate.sh: $NAME ended with status $status (world kept in $DIR)" >&2
  tail -n 5 "$DIR/xvfb.log" >&2 2>/dev/null
fi
exit "$status"
