#!/bin/bash
# startup.sh - the phases of a batch run that does no work, beside Wine
# starting and ending a program that does nothing, in the same run:
#
#   talun.exe /NOWINDOW /EXIT       (the program's start-up and end)
#   wine cmd /c exit                (the peer: Wine's own cost of a process)
#   windowpeer.exe                  (the window peer: Wine's own cost of a
#                                   process that shows a window, as the batch
#                                   run's frame is shown; bench/windowpeer.cpp)
#
# The program tells the end of each phase of its start-up and shut-down to
# the system's debug output ("Talun phase: NAME"); Wine's trace of it and of
# the libraries it loads, with time stamps on the clock this script reads,
# splits the run:
#   process start     from the launch to the program's image in memory
#   library loads     to the last library the program imports (yqfileio)
#   library start-up  to the program's own start-up: the libraries' entry
#                     points (the kernel's settings, fonts and controls; the
#                     common controls, which start Wine's desktop process)
#   settings          OLE, the settings store, the language, the file
#                     library's types and the preferences
#   display           the file I/O manager, the splash (not without a
#                     window), the palette and the common controls' classes
#   devices           the transport and its sync settings (the audio, MIDI
#                     and video devices are looked for when first asked for:
#                     a batch run with nothing to do looks for none; one
#                     with work finds the audio devices as its command line
#                     starts, in "post-start")
#   project           the start-up project and the engine's buses (with a
#                     window; without one the buses wait for work)
#   engine threads    the track render and disk read-ahead threads
#   frame             the main frame: its classes, the skin (not without a
#                     window), its status bar and the first window of the run
#   shown             the frame placed and shown
#   post-start        the message loop, to the post-start message
#   batch jobs        the command line's work (opening, rendering, saving)
#   close             the frame closing and the message loop's end
#   shut-down         the program's shut-down
#   process end       to the end of the process (the libraries' detach)
# Each round runs all three, the peers right after the program (so that
# Wine's desktop process, which outlives a program that showed a window by
# a second, is up for each of them alike); the medians of each phase and of
# the whole are printed, the whole beside the peers and as a multiple of
# each, and the program's time above the window peer's: the part of the
# run that is the program's own and not Wine's.  The machine
# may be shared: only figures of the same run are set side by side.  Run by
# hand after a build:
#
#   bench/startup.sh [rounds]    (default 5; build folder: $BUILD or build)
#   STARTUP_ARGS="/OPEN:Z:\\p.tal /RENDERAS:Z:\\o.wav" bench/startup.sh
#                                the same split of a run with work
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${BUILD:-$root/build}
rounds=${1:-5}
. "$here/batchenv.sh"
batch_env startup 300 349 "$build/bin/talun.exe" "$build/bin/windowpeer.exe"
{ command -v wineserver >/dev/null && wineserver -p 60 || /usr/lib/wine/wineserver -p 60; } 2>/dev/null || true
wine cmd /c exit >/dev/null 2>&1 || true
python3 - "$build/bin/talun.exe" "$build/bin/windowpeer.exe" "$rounds" ${STARTUP_ARGS:-} <<'PY'
import os, re, statistics, subprocess, sys, tempfile, time

exe, window_peer, rounds, extra = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
ARGS = ["/NOWINDOW"] + extra + ["/EXIT"]
MARKS = ["libraries", "settings", "display", "devices", "project", "engine threads", "frame", "shown",
         "post-start", "batch jobs", "close", "shut-down"]
PHASES = ["process start", "library loads", "library start-up"] + MARKS[1:] + ["process end"]
LAST_IMPORT = "yqfileio.dll"


def clock():
    # Wine stamps its trace with the raw monotonic clock.
    return time.clock_gettime(time.CLOCK_MONOTONIC_RAW)


def traced():
    env = dict(os.environ, WINEDEBUG="+timestamp,+loaddll,warn+debugstr")
    # A file, not a pipe: Wine's desktop process inherits the standard error
    # and outlives the program.
    with tempfile.TemporaryFile() as err:
        t0 = clock()
        proc = subprocess.run(["wine", exe] + ARGS, env=env, stdout=subprocess.DEVNULL, stderr=err,
                              stdin=subprocess.DEVNULL)
        t1 = clock()
        err.seek(0)
        text = err.read().decode("latin-1")
    if proc.returncode != 0:
        sys.exit("startup: talun.exe exit code %d" % proc.returncode)
    thread, image, imports, marks = None, None, None, {}
    for line in text.splitlines():
        m = re.match(r"(\d+\.\d+):([0-9a-f]+):trace:loaddll:\S+ Loaded L\"([^\"]+)\"", line)
        if m:
            name = m.group(3).lower().rsplit("\\", 1)[-1]
            if image is None and name == "talun.exe":
                image, thread = float(m.group(1)), m.group(2)
            elif m.group(2) == thread and name == LAST_IMPORT and imports is None:
                imports = float(m.group(1))
            continue
        m = re.match(r"(\d+\.\d+):([0-9a-f]+):warn:debugstr:OutputDebugStringA \"Talun phase: ([^\\\"]+)", line)
        if m and m.group(3) not in marks:
            marks[m.group(3)] = float(m.group(1))
    missing = [n for n in MARKS if n not in marks]
    if image is None or imports is None or missing:
        sys.exit("startup: no trace of %s" % (", ".join(missing) or "the program's libraries"))
    ends = [image, imports] + [marks[n] for n in MARKS] + [t1]
    ends = [max(e, ends[i - 1]) if i else e for i, e in enumerate(ends)]
    spans = [ends[0] - t0] + [ends[i] - ends[i - 1] for i in range(1, len(ends))]
    return t1 - t0, spans


def untraced():
    t0 = time.monotonic()
    subprocess.run(["wine", exe] + ARGS, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   stdin=subprocess.DEVNULL, check=True)
    return time.monotonic() - t0


def peer(program):
    t0 = time.monotonic()
    subprocess.run(["wine"] + program, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   stdin=subprocess.DEVNULL, check=program[0] == window_peer)
    return time.monotonic() - t0


walls, peers, window_peers, spans, ratios, window_ratios, above = [], [], [], [], [], [], []
for r in range(1, rounds + 1):
    _, s = traced()
    w = untraced()
    p = peer(["cmd", "/c", "exit"])
    q = peer([window_peer])
    walls.append(w)
    peers.append(p)
    window_peers.append(q)
    ratios.append(w / p)
    window_ratios.append(w / q)
    above.append(w - q)
    spans.append(s)
    print("round %d: talun.exe %.3f s, wine cmd /c exit %.3f s, window peer %.3f s; phases (traced run) %s" %
          (r, w, p, q, ", ".join("%s %.3f" % (n, v) for n, v in zip(PHASES, s))), file=sys.stderr)
title = "batch run start-up to exit" + (", with work" if extra else ", no work")
print("%-34s %9s" % (title, "seconds"))
for i, name in enumerate(PHASES):
    print("  %-32s %9.3f" % (name, statistics.median(s[i] for s in spans)))
print("%-34s %9.3f" % ("talun.exe " + " ".join(ARGS)[:24], statistics.median(walls)))
print("%-34s %9.3f" % ("wine cmd /c exit (peer)", statistics.median(peers)))
print("%-34s %9.3f" % ("window peer", statistics.median(window_peers)))
print("%-34s %9.2f" % ("multiple of the peer (by round)", statistics.median(ratios)))
print("%-34s %9.2f" % ("multiple of the window peer", statistics.median(window_ratios)))
print("%-34s %9.3f" % ("above the window peer (by round)", statistics.median(above)))
print("@startup.xpeer %.2f" % statistics.median(ratios))
print("@startup.xwindowpeer %.2f" % statistics.median(window_ratios))
print("@startup.abovewindowpeer %.3f" % statistics.median(above))
PY
