#!/bin/bash
# startup.sh - the phases of a batch run that does no work, beside Wine
# starting and ending a program that does nothing, in the same run:
#
#   talun.exe /NOWINDOW /EXIT       (the program's start-up and end)
#   wine cmd /c exit                (the peer: Wine's own cost of a process)
#
# The program's run is split by the libraries the system loads into it, in
# the order start-up reaches them (Wine's load trace with time stamps):
#   libraries   from the process's start to the last of the program's own
#               libraries (talunk, darvix, yqfileio)
#   display     to the display driver (the first window and the desktop)
#   codecs      to the sound system's device layer (the file library's
#               types and codecs, the settings, the splash and the common
#               controls are in between)
#   audio devs  to the MIDI mapper (the wave and MIDI device discovery)
#   video devs  to the last library loaded (video capture and DirectShow
#               device enumeration)
#   the rest    to the end of the process (the frame, the engine's threads,
#               the message loop and the shut-down)
# Each round runs both; the medians of each phase and of the whole are
# printed, the whole beside the peer and as a multiple of it.  The machine
# may be shared: only figures of the same run are set side by side.  Run by
# hand after a build:
#
#   bench/startup.sh [rounds]    (default 5; build folder: $BUILD or build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${BUILD:-$root/build}
rounds=${1:-5}
. "$here/batchenv.sh"
batch_env startup 300 349 "$build/bin/talun.exe"
{ command -v wineserver >/dev/null && wineserver -p 60 || /usr/lib/wine/wineserver -p 60; } 2>/dev/null || true
wine cmd /c exit >/dev/null 2>&1 || true
python3 - "$build/bin/talun.exe" "$rounds" <<'PY'
import os, re, statistics, subprocess, sys, time

exe, rounds = sys.argv[1], int(sys.argv[2])
PHASES = ["libraries", "display", "codecs", "audio devs", "video devs", "the rest"]
# The library whose load ends each phase but the last (the last of the
# program's own libraries ends the first).
MARKS = [None, "winex11.drv", "mmdevapi.dll", "midimap.dll"]
OWN = ("talunk.dll", "darvix.dll", "yqfileio.dll")


def traced():
    env = dict(os.environ, WINEDEBUG="+timestamp,+loaddll")
    t0 = time.monotonic()
    proc = subprocess.run(["wine", exe, "/NOWINDOW", "/EXIT"], env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
    wall = time.monotonic() - t0
    if proc.returncode != 0:
        sys.exit("startup: talun.exe exit code %d" % proc.returncode)
    loads = []
    pid = None
    for line in proc.stderr.decode("latin-1").splitlines():
        m = re.match(r"(\d+\.\d+):([0-9a-f]+):trace:loaddll:\S+ Loaded L\"([^\"]+)\"", line)
        if not m:
            continue
        stamp, who, path = float(m.group(1)), m.group(2), m.group(3).lower()
        if pid is None and path.endswith("talun.exe"):
            pid = who
        if who == pid:
            loads.append((stamp, path.rsplit("\\", 1)[-1]))
    if not loads:
        sys.exit("startup: no load trace from talun.exe")
    first = loads[0][0]
    ends = [max(s for s, n in loads if n in OWN)]
    for mark in MARKS[1:]:
        found = [s for s, n in loads if n == mark]
        ends.append(found[0] if found else ends[-1])
    ends.append(loads[-1][0])
    ends = [max(e, ends[i - 1]) if i else e for i, e in enumerate(ends)]
    spans = [ends[0] - first] + [ends[i] - ends[i - 1] for i in range(1, len(ends))]
    spans.append(max(wall - (ends[-1] - first), 0.0))  # the rest, to the process's end
    return wall, spans


def untraced():
    t0 = time.monotonic()
    subprocess.run(["wine", exe, "/NOWINDOW", "/EXIT"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   stdin=subprocess.DEVNULL, check=True)
    return time.monotonic() - t0


def peer():
    t0 = time.monotonic()
    subprocess.run(["wine", "cmd", "/c", "exit"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   stdin=subprocess.DEVNULL)
    return time.monotonic() - t0


walls, peers, spans, ratios = [], [], [], []
for r in range(1, rounds + 1):
    _, s = traced()
    w = untraced()
    p = peer()
    walls.append(w)
    peers.append(p)
    ratios.append(w / p)
    spans.append(s)
    print("round %d: talun.exe %.3f s, wine cmd /c exit %.3f s; phases (traced run) %s" %
          (r, w, p, ", ".join("%s %.3f" % (n, v) for n, v in zip(PHASES, s))), file=sys.stderr)
print("%-34s %9s" % ("batch run start-up to exit, no work", "seconds"))
for i, name in enumerate(PHASES):
    print("  %-32s %9.3f" % (name, statistics.median(s[i] for s in spans)))
print("%-34s %9.3f" % ("talun.exe /NOWINDOW /EXIT", statistics.median(walls)))
print("%-34s %9.3f" % ("wine cmd /c exit (peer)", statistics.median(peers)))
print("%-34s %9.2f" % ("multiple of the peer (by round)", statistics.median(ratios)))
print("@startup.xpeer %.2f" % statistics.median(ratios))
PY
