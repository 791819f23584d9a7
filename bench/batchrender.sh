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
# sampled every millisecond), with the share in which two or more ran at
# once and the mean number running: a run that keeps one thread busy is told
# from one that keeps several.  The ratio of each case is taken in each
# round from the two runs of that round (the machine may be shared with
# other work that changes between rounds) and its median printed.
# Beside the one-event projects, "example" is the example project's shape
# (examples/make-example.sh: two audio tracks with fades, an offset and a
# half gain, and the Video Ruler track that talun.exe's save adds) with its
# times stretched to the file's length (bench/batchproject.cpp's /demo),
# against sox copying the same file.  The phases of a run are timed from outside
# as well: start-up (until the render's work file appears beside the
# output), the render (until the work file is renamed to the output) and
# the end (until the process has exited), each with its busy share, and the
# threads that ran most.  A run that shows the first window of the Wine
# session in more than a second waits in its start-up for Wine's desktop
# process (explorer /desktop) to start: about 0.14 s on a quiet machine, up
# to a second on a busy one.  The runs that started it are counted and
# their number printed beside each case's start-up.  Run by hand after a build:
#
#   bench/batchrender.sh [rounds]    (default 3; build folder: $BUILD or build)
#   BATCH_MINUTES="1 10" bench/batchrender.sh   other lengths
#   BATCH_EXAMPLE=0 bench/batchrender.sh         without the example's case
#   BATCH_TRACKS=32 bench/batchrender.sh         tracks of the many-track case (0: none)
#   BATCH_BASELINE=/path/bin bench/batchrender.sh another build's talun.exe
#                                                (its bin folder) beside this one
#
# The many-track case renders BATCH_TRACKS tracks (default 64), each its own
# file of the first length (44.1 kHz 16-bit stereo), all from the
# timeline's start: the program on every processor, and again bound to one
# processor (its render helpers then do nothing: the tracks are rendered
# and mixed one after another on its render threads, as before they had
# helpers), beside the reading floor measured in the same round: the
# sources read from the page cache by eight readers at once, and by one.
# Its line gives the ratio of the program's time to the eight readers'
# (the aim: at most 3), the same for its render phase alone (the time from
# the work file's appearance to its rename), and the number of threads
# running on average in each phase of the run.
# With BATCH_BASELINE, another build's program (an earlier commit's bin
# folder) renders the many-track case in each round as well, right after
# this build's run: its time, its render phase and its ratio to the eight
# readers are printed beside this build's, paired by round.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${BUILD:-$root/build}
rounds=${1:-3}
minutes=${BATCH_MINUTES:-10 30}
. "$here/batchenv.sh"
batch_env batchrender 200 249 "$build/bin/talun.exe" "$build/bin/batchproject.exe"
for m in $minutes; do
    sox -n -r 48000 -b 24 -c 2 "$dir/m$m.wav" synth $((m * 60)) sine 440 sine 660 gain -6
    wine "$build/bin/batchproject.exe" "$(winpath "$dir/m$m.wav")" "$(winpath "$dir/p$m.tal")" 2>/dev/null
done
cases=$minutes
tracks=${BATCH_TRACKS:-64}
if [ "$tracks" -gt 0 ]; then
    m=$(echo $minutes | cut -d' ' -f1)
    names=()
    jobs=()
    for i in $(seq 0 $((tracks - 1))); do
        sox -n -r 44100 -b 16 -c 2 "$dir/s$m-$i.wav" synth $((m * 60)) sine $((200 + i * 13)) \
            sine $((300 + i * 7)) gain -36 &
        jobs+=($!)
        if [ ${#jobs[@]} = 8 ]; then
            wait "${jobs[@]}"
            jobs=()
        fi
        names+=("$(winpath "$dir/s$m-$i.wav")")
    done
    [ ${#jobs[@]} = 0 ] || wait "${jobs[@]}"
    wine "$build/bin/batchproject.exe" "${names[@]}" "$(winpath "$dir/t$m.tal")" 2>/dev/null
    cases="$cases t$m"
fi
if [ "${BATCH_EXAMPLE:-1}" = 1 ]; then
    m=$(echo $minutes | cut -d' ' -f1)
    sox -n -r 44100 -b 16 -c 2 "$dir/e$m.wav" synth $((m * 60)) sine 440 gain -6
    wine "$build/bin/batchproject.exe" /demo "$(winpath "$dir/e$m.wav")" "$(winpath "$dir/d$m.tal")" 2>/dev/null
    # Saved once by the program, as the example is: the mixer list holds
    # the engine's buses and the project its Video Ruler track.
    wine "$build/bin/talun.exe" /NOWINDOW "/OPEN:$(winpath "$dir/d$m.tal")" "/SAVEAS:$(winpath "$dir/x$m.tal")" \
        /EXIT 2>/dev/null
    cases="$cases x$m"
fi
# The Wine session stays up between the runs, as it does for a user who
# works on: no run pays for starting it.
{ command -v wineserver >/dev/null && wineserver -p 60 || /usr/lib/wine/wineserver -p 60; } 2>/dev/null || true

wine cmd /c exit >/dev/null 2>&1 || true
python3 - "$build/bin/talun.exe" "$dir" "$rounds" "$tracks" $cases <<'PY'
import os, statistics, subprocess, sys, tempfile, threading, time

exe, folder, rounds, tracks = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
cases = sys.argv[5:]


def tracks_of(case):
    return tracks


def minutes_of(case):
    return int(case.lstrip("xt"))


def project_of(case):
    return case + ".tal" if case[0] in "xt" else "p%s.tal" % case


def media_of(case):
    return ("e%d.wav" if case.startswith("x") else "m%d.wav") % minutes_of(case)


def frames_of(case):
    if case.startswith("t"):
        return minutes_of(case) * 60 * 44100
    # The example's stretched length: the file's length in 35ths.
    rate = 44100 if case.startswith("x") else 48000
    return minutes_of(case) * 60 * rate // 35 * 35 if case.startswith("x") else minutes_of(case) * 60 * rate


def label(case):
    return ("%d minutes, the example's shape" if case.startswith("x") else "%d minutes, one event") % minutes_of(case)


def win(path):
    return "Z:" + path.replace("/", "\\")


def tasks_running(pid, seen):
    """The process's threads that run (or wait for a CPU) now; seen maps
    each thread id to the order in which it was first found."""
    running = []
    try:
        for tid in os.listdir("/proc/%d/task" % pid):
            try:
                with open("/proc/%d/task/%s/stat" % (pid, tid)) as f:
                    text = f.read()
            except OSError:
                continue
            seen.setdefault(tid, len(seen))
            if text[text.rindex(")") + 2] == "R":
                running.append(tid)
    except OSError:
        return None
    return running


PHASES = ("start-up", "render", "end")
PREFIX_ENTRY = ("WINEPREFIX=" + os.environ.get("WINEPREFIX", "")).encode()
desktop_started = {}


def desktop_up():
    """Whether Wine's desktop process of this prefix runs now."""
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                args = f.read().split(b"\0")
            if not any(a.lower().endswith(b"explorer.exe") for a in args) or b"/desktop" not in args:
                continue
            with open("/proc/%s/environ" % pid, "rb") as f:
                if PREFIX_ENTRY in f.read().split(b"\0"):
                    return True
        except OSError:
            continue
    return False


baseline = os.environ.get("BATCH_BASELINE", "")
baseline = os.path.join(baseline, "talun.exe") if baseline else ""
if baseline and not os.path.exists(baseline):
    sys.exit("batchrender: no %s" % baseline)


def run_talun(m, cpus=None, program=None):
    out = os.path.join(folder, "out.wav")
    if os.path.exists(out):
        os.remove(out)
    args = ["wine", program or exe, "/NOWINDOW", "/OPEN:" + win(os.path.join(folder, project_of(m))),
            "/RENDERAS:" + win(out), "/EXIT"]
    desktop_started.setdefault(m, []).append(not desktop_up())
    # The standard error goes to a file, not a pipe: Wine's desktop process
    # inherits it and outlives the program by a second, so reading a pipe to
    # its end would wait for the desktop to end, and the next run would
    # start it again.
    errors = tempfile.TemporaryFile()
    t0 = time.monotonic()
    proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=errors,
                            preexec_fn=(lambda: os.sched_setaffinity(0, cpus)) if cpus else None)
    samples = busy = several = running_sum = 0
    seen, per_thread = {}, {}
    phase, marks = 0, [t0]
    phase_samples, phase_busy, phase_running = [0, 0, 0], [0, 0, 0], [0, 0, 0]
    while proc.poll() is None:
        running = tasks_running(proc.pid, seen)
        # The phase moves when the work file appears and when it is gone
        # renamed to the output.  The render job makes the work file once
        # and deletes it again before the mix starts (to test the folder):
        # a sample that catches that moment starts the render phase, and
        # only the output's appearance ends it.
        if phase < 2:
            names = os.listdir(folder)
            working = any(n.endswith(".rendering") for n in names)
            if phase == 0 and working or phase == 1 and not working and "out.wav" in names:
                phase += 1
                marks.append(time.monotonic())
        if running is not None:
            samples += 1
            busy += bool(running)
            several += len(running) >= 2
            running_sum += len(running)
            phase_samples[phase] += 1
            phase_busy[phase] += bool(running)
            phase_running[phase] += len(running)
            for tid in running:
                per_thread[seen[tid]] = per_thread.get(seen[tid], 0) + 1
        time.sleep(0.001)
    wall = time.monotonic() - t0
    if len(marks) < 3:
        # A sampler that never saw the work file and the output (a render
        # shorter than its step) timed no render phase: said, not hidden.
        print("batchrender: the sampler missed the render phase of this run (its figure reads 0)",
              file=sys.stderr)
    while len(marks) < 3:
        marks.append(marks[-1])
    marks.append(t0 + wall)
    errors.seek(0)
    err = errors.read().decode("utf-8", "replace")
    errors.close()
    if proc.returncode != 0:
        sys.exit("batchrender: talun.exe exit code %s\n%s" % (proc.returncode, err))
    with open(out, "rb") as f:
        head = f.read(44)
    align = head[32] | head[33] << 8
    frames = (os.path.getsize(out) - 44) // max(align, 1)
    if abs(frames - frames_of(m)) > 48:
        sys.exit("batchrender: out.wav holds %d frames, not %d" % (frames, frames_of(m)))
    phases = [(marks[i + 1] - marks[i], phase_busy[i] / phase_samples[i] if phase_samples[i] else 0.0,
               phase_running[i] / phase_samples[i] if phase_samples[i] else 0.0) for i in range(3)]
    threads = sorted(((n / samples, i) for i, n in per_thread.items()), reverse=True) if samples else []
    share = (lambda n: n / samples if samples else 0.0)
    return wall, (share(busy), share(several), share(running_sum)), phases, threads


def cpu_of_children():
    r = os.times()
    return r.children_user + r.children_system


def run_sox(m):
    out = os.path.join(folder, "out.wav")
    if os.path.exists(out):
        os.remove(out)
    t0 = time.monotonic()
    subprocess.run(["sox", "-V0", os.path.join(folder, media_of(m)), out], check=True)
    return time.monotonic() - t0


results = {m: {"talun": [], "sox": [], "ratio": [], "busy": [], "several": [], "mean": [], "cpu": [],
              "phases": []} for m in cases}
def read_floor(m, readers):
    """Seconds to read the many-track case's sources from the page cache
    with the number of readers at once (1 MB reads, each reader its share
    of the files)."""
    paths = sorted(os.path.join(folder, n) for n in os.listdir(folder)
                   if n.startswith("s%d-" % minutes_of(m)) and n.endswith(".wav"))

    def read_all(share):
        buf = bytearray(1 << 20)
        for p in share:
            with open(p, "rb", buffering=0) as f:
                while f.readinto(buf):
                    pass

    t0 = time.monotonic()
    threads = [threading.Thread(target=read_all, args=(paths[i::readers],)) for i in range(readers)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return time.monotonic() - t0


many = {m: {"talun": [], "one": [], "floor8": [], "floor1": [], "ratio": [], "renderratio": [], "phases": [],
            "cpu": [], "base": [], "baserender": [], "baseratio": []}
        for m in cases if m.startswith("t")}
for r in range(1, rounds + 1):
    for m in many:
        d = many[m]
        read_floor(m, 8)  # the sources in the page cache
        d["floor8"].append(read_floor(m, 8))
        d["floor1"].append(read_floor(m, 1))
        c0 = cpu_of_children()
        wall, busy, phases, threads = run_talun(m)
        d["cpu"].append(cpu_of_children() - c0)
        if baseline:
            bwall, _, bphases, _ = run_talun(m, program=baseline)
            d["base"].append(bwall)
            d["baserender"].append(bphases[1][0])
            d["baseratio"].append(bwall / d["floor8"][-1])
            print("round %d, baseline %s: %.2f s (render phase %.2f s), talun / 8 readers %.1f" %
                  (r, baseline, bwall, bphases[1][0], d["baseratio"][-1]), file=sys.stderr)
        one, _, _, _ = run_talun(m, {sorted(os.sched_getaffinity(0))[0]})
        d["talun"].append(wall)
        d["one"].append(one)
        d["ratio"].append(wall / d["floor8"][-1])
        d["renderratio"].append(phases[1][0] / d["floor8"][-1])
        d["phases"].append(phases)
        print("round %d, %s tracks x %d minutes: talun.exe %.2f s (threads busy %.0f%%, %.2f running on average), "
              "on one processor %.2f s; reading the sources: 8 readers %.2f s, 1 reader %.2f s; "
              "talun / 8 readers %.1f (its render phase / 8 readers %.1f)" % (
                  r, tracks_of(m), minutes_of(m), wall, 100 * busy[0], busy[2], one, d["floor8"][-1],
                  d["floor1"][-1], d["ratio"][-1], d["renderratio"][-1]), file=sys.stderr)
        print("    phases: " + ", ".join("%s %.2f s (busy %.0f%%, %.1f running)" % (PHASES[i], t, 100 * b, n)
                                       for i, (t, b, n) in enumerate(phases)), file=sys.stderr)
        print("    threads running (by start order, share of samples): " +
              ", ".join("#%d %.0f%%" % (i, 100 * share) for share, i in threads[:8]), file=sys.stderr)
    for m in cases:
        if m in many:
            continue
        c0 = cpu_of_children()
        wall, busy, phases, threads = run_talun(m)
        cpu = cpu_of_children() - c0
        peer = run_sox(m)
        d = results[m]
        d["talun"].append(wall)
        d["sox"].append(peer)
        d["ratio"].append(peer / wall)
        d["busy"].append(busy[0])
        d["several"].append(busy[1])
        d["mean"].append(busy[2])
        d["cpu"].append(cpu)
        d["phases"].append(phases)
        print("round %d, %s: talun.exe %.2f s (CPU %.2f s, threads busy %.0f%%, two or more %.0f%%, "
              "%.2f running on average), sox %.2f s, ratio %.2f" %
              (r, label(m), wall, cpu, 100 * busy[0], 100 * busy[1], busy[2], peer, peer / wall), file=sys.stderr)
        print("    phases: " + ", ".join("%s %.2f s (busy %.0f%%, %.1f running)" % (PHASES[i], t, 100 * b, n)
                                       for i, (t, b, n) in enumerate(phases)), file=sys.stderr)
        print("    threads running (by start order, share of samples): " +
              ", ".join("#%d %.0f%%" % (i, 100 * share) for share, i in threads[:6]), file=sys.stderr)
print("%-40s %10s %10s %8s %10s %13s %9s %8s" % ("batch render (ratio: paired by round)", "talun.exe", "sox",
                                                 "ratio", "talun CPU", "threads busy", "2+ busy", "running"))
for m in cases:
    if m in many:
        continue
    d = results[m]
    a, b = statistics.median(d["talun"]), statistics.median(d["sox"])
    ratio = statistics.median(d["ratio"])
    print("%-40s %9.2fs %9.2fs %8.2f %9.2fs %12.0f%% %8.0f%% %8.2f" % (
        label(m), a, b, ratio, statistics.median(d["cpu"]), 100 * statistics.median(d["busy"]),
        100 * statistics.median(d["several"]), statistics.median(d["mean"])))
    print("%-40s %s" % ("", ", ".join("%s %.2f s (busy %.0f%%)" % (
        PHASES[i], statistics.median(p[i][0] for p in d["phases"]),
        100 * statistics.median(p[i][1] for p in d["phases"])) for i in range(3))))
    print("%-40s Wine's desktop process started by %d of %d runs" % ("", sum(desktop_started[m]),
                                                                     len(desktop_started[m])))
    key = "%dmin" % minutes_of(m) if not m.startswith("x") else "example.%dmin" % minutes_of(m)
    print("@batchrender.%s.ratio %.3f" % (key, ratio))
    print("@batchrender.%s.busy %.3f" % (key, statistics.median(d["busy"])))
    print("@batchrender.%s.several %.3f" % (key, statistics.median(d["several"])))
if many:
    print("%-40s %10s %11s %10s %10s %8s %8s %10s" % ("many tracks (ratio: talun / 8 readers)", "talun.exe",
                                                      "1 processor", "8 readers", "1 reader", "ratio", "render",
                                                      "talun CPU"))
for m, d in many.items():
    med = statistics.median
    print("%-40s %9.2fs %10.2fs %9.2fs %9.2fs %8.2f %8.2f %9.2fs" % (
        "%d tracks x %d minutes" % (tracks_of(m), minutes_of(m)), med(d["talun"]), med(d["one"]),
        med(d["floor8"]), med(d["floor1"]), med(d["ratio"]), med(d["renderratio"]), med(d["cpu"])))
    print("%-40s %s" % ("", ", ".join("%s %.2f s (busy %.0f%%, %.1f running)" % (
        PHASES[i], med(p[i][0] for p in d["phases"]), 100 * med(p[i][1] for p in d["phases"]),
        med(p[i][2] for p in d["phases"])) for i in range(3))))
    print("%-40s Wine's desktop process started by %d of %d runs" % ("", sum(desktop_started[m]),
                                                                     len(desktop_started[m])))
    key = "tracks%d.%dmin" % (tracks_of(m), minutes_of(m))
    print("@batchrender.%s.floorratio %.3f" % (key, med(d["ratio"])))
    print("@batchrender.%s.renderfloorratio %.3f" % (key, med(d["renderratio"])))
    print("@batchrender.%s.speedup %.3f" % (key, med(d["one"]) / med(d["talun"])))
    if d["base"]:
        print("%-40s %9.2fs (render phase %.2f s, this build's %.2f s), ratio %.2f; this build / baseline %.2f" % (
            "  baseline", med(d["base"]), med(d["baserender"]), med(p[1][0] for p in d["phases"]),
            med(d["baseratio"]), med(a / b for a, b in zip(d["talun"], d["base"]))))
        print("@batchrender.%s.baselineratio %.3f" % (key, med(a / b for a, b in zip(d["talun"], d["base"]))))
PY
