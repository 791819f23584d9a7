#!/bin/bash
# Prepares the run-time environment of a build folder for the tests:
# a Wine prefix, a home folder whose ALSA default device writes to a file
# (the "sound card" of the tests), and a running wineserver.
# Usage: scripts/prepare-env.sh BUILD_DIR
# A test run in a world of its own (tests/isolate.sh) names its prefix,
# home and sound file in TALUN_WINEPREFIX, TALUN_HOME and TALUN_SOUND_SINK.
set -euo pipefail
BUILD=$(realpath "${1:-build}")
SINK=${TALUN_SOUND_SINK:-$BUILD/sound/out.raw}
export WINEPREFIX="${TALUN_WINEPREFIX:-$BUILD/wineprefix}" WINEDEBUG=-all HOME="${TALUN_HOME:-$BUILD/home}"
mkdir -p "$HOME" "$(dirname "$SINK")"

cat > "$HOME/.asoundrc" <<ASOUND
pcm.!default {
  type file
  slave.pcm "null"
  file "$SINK"
  format "raw"
}
ASOUND

WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "prepare-env: creating Wine prefix in $WINEPREFIX"
  if ! wine wineboot -i >"$BUILD/wineboot.log" 2>&1; then
    echo "prepare-env: wineboot failed; see $BUILD/wineboot.log" >&2
    rm -f "$WINEPREFIX/system.reg"  # the next run makes the prefix again
    exit 1
  fi
  "$WINESERVER" -w
fi
# The symbol font the frames draw their caption buttons and scroll arrows
# with: Wine looks for it among the prefix's fonts, where the package's copy
# is not put by itself.
MARLETT=/usr/share/wine/fonts/marlett.ttf
if [ -f "$MARLETT" ] && ! cmp -s "$MARLETT" "$WINEPREFIX/drive_c/windows/Fonts/marlett.ttf"; then
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  cp "$MARLETT" "$WINEPREFIX/drive_c/windows/Fonts/marlett.ttf"
fi
# Windows are not handed to a window manager (the display has none): a
# managed window that hides or closes waits for the manager's answer, two
# seconds each time, which GUI tests would pay for every dialog.
if ! grep -q '^"Managed"="N"' "$WINEPREFIX/user.reg" 2>/dev/null; then
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || true
fi
# The product's COM servers registered in the prefix as its installation
# registers them: the kernel's class (the video plug-in host creates it),
# the media readers, the track effects (the plug-in chooser lists the
# effects of the DirectShow filter category at the program's first start)
# and the MP3 codec component (the MP3 filter creates it by its class id).
# A server is registered again when its file is newer than its stamp.
STAMPS="$WINEPREFIX/talun-servers"
mkdir -p "$STAMPS"
for server in talunk darvix pravex yqcorv1 yqmp3codec; do
  dll="$BUILD/bin/$server.dll"
  [ -f "$dll" ] || continue
  [ "$STAMPS/$server" -nt "$dll" ] && continue
  if wine regsvr32 /s "$(winepath -w "$dll" 2>/dev/null)" >/dev/null 2>&1; then
    touch "$STAMPS/$server"
  else
    echo "prepare-env: $server.dll could not be registered" >&2
  fi
done
# Keep one wineserver for the whole test run.
"$WINESERVER" -p >/dev/null 2>&1 || true
# Start Wine's background services now, detached from any test's output,
# so that no test process leaves them holding CTest's pipes.
wine cmd /c exit >/dev/null 2>&1 </dev/null || true
