#!/bin/bash
# batchrender.sh - the program's batch render as a user runs it, beside sox
# doing the same work, whole processes measured in the same run:
#
#   talun.exe /NOWINDOW /OPEN:pN.tal /RENDERAS:out.wav /EXIT
#   sox mN.wav out.wav
#
# for 10- and 30-minute 48 kHz stereo 24-bit WAV files, each played whole
# by the one event of its project (bench/batchproject.cpp writes them with
# the program's own project code).  The runs alternate; each case prints
# the medians of both wall times, their ratio (sox / talun: 1 is as fast as
# sox), the program's CPU time, and the share of the program's wall time in
# which at least one of its threads was running (its threads' states are
# sampled every millisecond).  Run by hand after a build:
#
#   bench/batchrender.sh [rounds]    (default 3; build folder: $BUILD or build)
#   BATCH_MINUTES="1 10" bench/batchrender.sh   other lengths
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${BUILD:-$root/build}
rounds=${1:-3}
minutes=${BATCH_MINUTES:-10 30}
for exe in talun batchproject; do
    if [ ! -e "$build/bin/$exe.exe" ]; then
        echo "batchrender: no $build/bin/$exe.exe (build first)" >&2
        exit 2
    fi
done
"$root/scripts/prepare-env.sh" "$build" >/dev/null
export WINEPREFIX=${WINEPREFIX:-$build/wineprefix} WINEDEBUG=-all HOME=${HOME_OVERRIDE:-$build/home}
export WINEPATH="$build/bin"
dir=$(mktemp -d)
XVFB_PID=""
trap 'rm -rf "$dir"; [ -n "$XVFB_PID" ] && kill "$XVFB_PID" >/dev/null 2>&1 || true' EXIT
# The program starts as it does for a user: with a display (a private Xvfb
# when the session has none).
. "$root/scripts/display.sh"
talun_display batchrender 200 249 || exit 1
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
for m in $minutes; do
    sox -n -r 48000 -b 24 -c 2 "$dir/m$m.wav" synth $((m * 60)) sine 440 sine 660 gain -6
    wine "$build/bin/batchproject.exe" "$(winpath "$dir/m$m.wav")" "$(winpath "$dir/p$m.tal")" 2>/dev/null
done
# The Wine session stays up between the runs, as it does for a user who
# works on: no run pays for starting it.
{ command -v wineserver >/dev/null && wineserver -p 60 || /usr/lib/wine/wineserver -p 60; } 2>/dev/null || true

wine cmd /c exit >/dev/null 2>&1 || true
python3 - "$build/bin/talun.exe" "$dir" "$rounds" $minutes <<'PY'
import os, statistics, subprocess, sys, time

exe, folder, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
cases = [int(m) for m in sys.argv[4:]]


def win(path):
    return "Z:" + path.replace("/", "\\")


def tasks_running(pid):
    """How many of the process's threads run (or wait for a CPU) now."""
    n = 0
    try:
        for tid in os.listdir("/proc/%d/task" % pid):
            try:
                with open("/proc/%d/task/%s/stat" % (pid, tid)) as f:
                    text = f.read()
            except OSError:
                continue
            if text[text.rindex(")") + 2] == "R":
                n += 1
    except OSError:
        return None
    return n


def run_talun(m):
    out = os.path.join(folder, "out.wav")
    if os.path.exists(out):
        os.remove(out)
    args = ["wine", exe, "/NOWINDOW", "/OPEN:" + win(os.path.join(folder, "p%d.tal" % m)),
            "/RENDERAS:" + win(out), "/EXIT"]
    t0 = time.monotonic()
    proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    samples = busy = 0
    while proc.poll() is None:
        n = tasks_running(proc.pid)
        if n is not None:
            samples += 1
            busy += n > 0
        time.sleep(0.001)
    wall = time.monotonic() - t0
    err = proc.stderr.read().decode("utf-8", "replace")
    if proc.returncode != 0:
        sys.exit("batchrender: talun.exe exit code %s\n%s" % (proc.returncode, err))
    frames = (os.path.getsize(out) - 44) // 6
    if abs(frames - m * 60 * 48000) > 48:
        sys.exit("batchrender: out.wav holds %d frames, not %d" % (frames, m * 60 * 48000))
    return wall, busy / samples if samples else 0.0


def cpu_of_children():
    r = os.times()
    return r.children_user + r.children_system


def run_sox(m):
    out = os.path.join(folder, "out.wav")
    if os.path.exists(out):
        os.remove(out)
    t0 = time.monotonic()
    subprocess.run(["sox", "-V0", os.path.join(folder, "m%d.wav" % m), out], check=True)
    return time.monotonic() - t0


results = {m: {"talun": [], "sox": [], "busy": [], "cpu": []} for m in cases}
for r in range(1, rounds + 1):
    for m in cases:
        c0 = cpu_of_children()
        wall, busy = run_talun(m)
        cpu = cpu_of_children() - c0
        peer = run_sox(m)
        d = results[m]
        d["talun"].append(wall)
        d["sox"].append(peer)
        d["busy"].append(busy)
        d["cpu"].append(cpu)
        print("round %d, %2d min: talun.exe %.2f s (CPU %.2f s, threads busy %.0f%%), sox %.2f s" %
              (r, m, wall, cpu, 100 * busy, peer), file=sys.stderr)
print("%-40s %10s %10s %8s %10s %13s" % ("batch render, 48 kHz stereo 24-bit", "talun.exe", "sox", "ratio",
                                        "talun CPU", "threads busy"))
for m in cases:
    d = results[m]
    a, b = statistics.median(d["talun"]), statistics.median(d["sox"])
    print("%-40s %9.2fs %9.2fs %8.2f %9.2fs %12.0f%%" % ("%d minutes, one event" % m, a, b, b / a,
                                                      statistics.median(d["cpu"]),
                                                      100 * statistics.median(d["busy"])))
    print("@batchrender.%dmin.ratio %.3f" % (m, b / a))
    print("@batchrender.%dmin.busy %.3f" % (m, statistics.median(d["busy"])))
PY
