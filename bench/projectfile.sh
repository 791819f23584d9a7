#!/bin/bash
# projectfile.sh - the project file's open and save in the whole program,
# beside copying the same file, measured in the same run:
#
#   talun.exe /NOWINDOW /OPEN:eN.tal /EXIT                 (open)
#   talun.exe /NOWINDOW /OPEN:eN.tal /SAVEAS:out.tal /EXIT  (open and save)
#   talun.exe /NOWINDOW /EXIT                              (start and end alone)
#   cp eN.tal copy.tal                                     (the peer)
#
# for projects of 10,000, 100,000 and 200,000 events (bench/batchproject.cpp's
# /events: ten tracks of tenth-of-a-second events on one file).  The open's
# time is the first run's less the start and end alone, the save's the
# second's less the first; each is printed beside the copy's time and as a
# multiple of it, with the microseconds per event, and the memory of the
# open above that of the start alone (the largest resident size) per event.
# The save flushes its file to the disk before it replaces the old one and
# the copy does not, so the save's figure also moves with the disk's load.
# The runs alternate in each round and the medians are printed; the machine
# may be shared with other work, so only figures of the same run are set
# side by side.  Run by hand after a build:
#
#   bench/projectfile.sh [rounds]    (default 3; build folder: $BUILD or build)
#   BATCHPROJECT=other/bin/batchproject.exe BUILD=old bench/projectfile.sh
#                                    an older build, with the projects made
#                                    by this one's writer
#   PROJECTFILE_EVENTS="10000" bench/projectfile.sh   other sizes ("": none)
#   PROJECTFILE_MEDIA=64 bench/projectfile.sh         media files of the
#                                    many-media case (default 64, 0: none)
#   PROJECTFILE_BASELINE=/path/bin bench/projectfile.sh   another build's
#                                    talun.exe (its bin folder) opens the
#                                    many-media project as well, in each round
#
# The many-media case opens a project of PROJECTFILE_MEDIA tracks, each
# with its own 10-second WAV file (bench/batchproject.cpp), where the open's
# time is mostly the media files' checks and opens; its time is the open
# run's less the start and end alone, per file, and with a baseline its
# ratio to the baseline's, paired by round.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${BUILD:-$root/build}
rounds=${1:-3}
maker=$(realpath -m "${BATCHPROJECT:-$build/bin/batchproject.exe}")
. "$here/batchenv.sh"
batch_env projectfile 250 299 "$build/bin/talun.exe" "$maker"
sox -n -r 44100 -b 16 -c 2 "$dir/t.wav" synth 60 sine 300 gain -10
sizes=${PROJECTFILE_EVENTS-10000 100000 200000}
for n in $sizes; do
    wine "$maker" /events $n "$(winpath "$dir/t.wav")" "$(winpath "$dir/e$n.tal")" 2>/dev/null
done
media=${PROJECTFILE_MEDIA:-64}
baseline=${PROJECTFILE_BASELINE:+$(realpath -m "$PROJECTFILE_BASELINE")/talun.exe}
if [ "$media" -gt 0 ]; then
    names=()
    for i in $(seq 0 $((media - 1))); do
        sox -n -r 44100 -b 16 -c 2 "$dir/f$i.wav" synth 10 sine $((200 + i * 13)) gain -36
        names+=("$(winpath "$dir/f$i.wav")")
    done
    wine "$maker" "${names[@]}" "$(winpath "$dir/media.tal")" 2>/dev/null
fi
{ command -v wineserver >/dev/null && wineserver -p 60 || /usr/lib/wine/wineserver -p 60; } 2>/dev/null || true
wine cmd /c exit >/dev/null 2>&1 || true
python3 - "$build/bin/talun.exe" "$dir" "$rounds" "$media" "${baseline:-}" $sizes <<'PY'
import os, resource, shutil, statistics, subprocess, sys, tempfile, time

exe, folder, rounds, media, baseline = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
sizes = [int(n) for n in sys.argv[6:]]
if baseline and not os.path.exists(baseline):
    sys.exit("projectfile: no %s" % baseline)


def win(path):
    return "Z:" + path.replace("/", "\\")


def run(*args, program=None):
    """Wall seconds and the largest resident size (KB) of one batch run."""
    # The standard error goes to a file, not a pipe: Wine's desktop process
    # inherits it and outlives the program by a second, so reading a pipe
    # to its end would time the desktop's linger too (and let it end before
    # the next run, which then starts it again).
    with tempfile.TemporaryFile() as errors:
        t0 = time.monotonic()
        proc = subprocess.Popen(["wine", program or exe, "/NOWINDOW"] + list(args) + ["/EXIT"],
                                stdout=subprocess.DEVNULL, stderr=errors, stdin=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.monotonic() - t0
        errors.seek(0)
        err = errors.read().decode("latin-1")
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit("projectfile: talun.exe %s exit code %d\n%s" % (" ".join(args), code, err))
    return wall, usage.ru_maxrss


rows = {n: {"open": [], "save": [], "copy": [], "mem": []} for n in sizes}
many = {"open": [], "baseline": [], "ratio": []}
for r in range(1, rounds + 1):
    if media:
        path = "/OPEN:" + win(os.path.join(folder, "media.tal"))
        opened = run(path)[0] - run()[0]
        many["open"].append(max(opened, 1e-4))
        line = "round %d, %d media files: open %.3f s" % (r, media, opened)
        if baseline:
            theirs = run(path, program=baseline)[0] - run(program=baseline)[0]
            many["baseline"].append(max(theirs, 1e-4))
            many["ratio"].append(many["open"][-1] / many["baseline"][-1])
            line += ", baseline %.3f s" % theirs
        print(line, file=sys.stderr)
    for n in sizes:
        path = os.path.join(folder, "e%d.tal" % n)
        base, base_mem = run()
        opened, open_mem = run("/OPEN:" + win(path))
        saved, _ = run("/OPEN:" + win(path), "/SAVEAS:" + win(os.path.join(folder, "out.tal")))
        t0 = time.monotonic()
        shutil.copyfile(path, os.path.join(folder, "copy.tal"))
        copy = time.monotonic() - t0
        d = rows[n]
        d["open"].append(max(opened - base, 1e-4))
        d["save"].append(max(saved - opened, 1e-4))
        d["copy"].append(copy)
        d["mem"].append(max(open_mem - base_mem, 0))
        print("round %d, %d events: start and end %.2f s, open %.2f s, open and save %.2f s, copy %.3f s" %
              (r, n, base, opened, saved, copy), file=sys.stderr)
if media:
    o = statistics.median(many["open"])
    line = "%d media files: open %.3f s (%.2f ms per file)" % (media, o, 1e3 * o / media)
    if baseline:
        b = statistics.median(many["baseline"])
        line += ", baseline %.3f s (%.2f ms per file); this / baseline %.2f (paired by round)" % (
            b, 1e3 * b / media, statistics.median(many["ratio"]))
    print(line)
    print("@projectfile.media%d.open %.4f" % (media, o))
    if baseline:
        print("@projectfile.media%d.baselineratio %.3f" % (media, statistics.median(many["ratio"])))
if not sizes:
    sys.exit(0)
print("%-24s %9s %9s %9s %9s %9s %9s %11s" % ("project file", "MB", "copy", "open", "x copy", "save", "x copy",
                                               "KB/event"))
for n in sizes:
    d = rows[n]
    mb = os.path.getsize(os.path.join(folder, "e%d.tal" % n)) / 1e6
    c, o, s = (statistics.median(d[k]) for k in ("copy", "open", "save"))
    print("%-24s %9.1f %8.3fs %8.2fs %9.0f %8.2fs %9.0f %11.2f" % ("%d events" % n, mb, c, o, o / c, s, s / c,
                                                               statistics.median(d["mem"]) / n))
    print("%-24s %s" % ("", "open %.1f us per event, save %.1f us per event" % (1e6 * o / n, 1e6 * s / n)))
    print("@projectfile.%d.open.xcopy %.1f" % (n, o / c))
    print("@projectfile.%d.save.xcopy %.1f" % (n, s / c))
# Growth between sizes: the fixed cost of a run with a project weighs on the
# first step, so linearity shows best in the last.
for small_n, big_n in zip(sizes, sizes[1:]):
    big, small = rows[big_n], rows[small_n]
    print("growth from %d to %d events: open x%.1f, save x%.1f (linear: x%.0f)" % (
        small_n, big_n, statistics.median(big["open"]) / statistics.median(small["open"]),
        statistics.median(big["save"]) / statistics.median(small["save"]), big_n / small_n))
PY
