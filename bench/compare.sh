#!/bin/bash
# compare.sh - the project's hot paths beside their peers, measured in the
# same runs: the benchmarks under Wine, the peers natively (FFTW's estimate
# plan, soxr, glibc memcpy), interleaved, repeated, and one table of the
# medians and their ratios.  The copies and scans of memory are set beside
# memcpy twice: inside the benchmark's own Wine process (the peer of the
# ratio: the same process, heap and pages as the code measured) and native
# glibc (the last two columns), which runs faster than memcpy under Wine.
# The machine may be shared: only figures of the same run are set side by
# side.  Run by hand after a build:
#
#   bench/compare.sh [rounds]        (default 5; build folder: $BUILD or build)
#   bench/compare.sh --table LOG     the table of figures kept earlier
#
# With COMPARE_LOG set, the run's raw figures are also appended to that
# file, so that runs of two builds taken in turns can be tabled apart.
# Ratios above 1 mean the project is faster than the peer.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${BUILD:-$root/build}
if [ "${1:-}" = "--table" ]; then
    log=$2
else
rounds=${1:-5}
bin=$build/bin
peers=$build/bench-peers
mkdir -p "$peers"

need() {
    if ! dpkg -s "$1" >/dev/null 2>&1; then
        echo "installing $1" >&2
        apt-get install -y "$1" >/dev/null
    fi
}
need libfftw3-dev
need libsoxr-dev

cc=${CC:-gcc}
$cc -O2 -o "$peers/fftwpeer" "$here/peers/fftwpeer.c" -lfftw3f -lm
$cc -O2 -o "$peers/soxrpeer" "$here/peers/soxrpeer.c" -lsoxr -lm
$cc -O2 -o "$peers/memcpypeer" "$here/peers/memcpypeer.c"

export WINEPREFIX=${WINEPREFIX:-$build/wineprefix} WINEDEBUG=-all HOME=${HOME_OVERRIDE:-$build/home}
runwin() { if [ -e "$bin/$1.exe" ]; then (cd "$build" && wine "$bin/$1.exe" 2>/dev/null | tr -d '\r') || echo "compare: $1 failed" >&2; else echo "compare: no $1.exe" >&2; fi; }

log=$(mktemp)
trap 'rm -f "$log"' EXIT
for ((r = 1; r <= rounds; ++r)); do
    echo "round $r of $rounds" >&2
    runwin dsp >>"$log"
    "$peers/fftwpeer" >>"$log"
    "$peers/soxrpeer" >>"$log"
    runwin audiokernels >>"$log"
    "$peers/memcpypeer" >>"$log"
    runwin audiomix >>"$log"
    runwin peaks >>"$log"
    runwin wavread >>"$log"
    runwin trackmix >>"$log"
done
if [ -n "${COMPARE_LOG:-}" ]; then
    cat "$log" >>"$COMPARE_LOG"
fi
fi

python3 - "$log" <<'PY'
import statistics, sys
vals = {}
for line in open(sys.argv[1]):
    if line.startswith("@"):
        k, v = line[1:].split()
        vals.setdefault(k, []).append(float(v))
med = {k: statistics.median(v) for k, v in vals.items()}

def row(what, mine, peer, unit, lower_is_better=False, peername="", native=None):
    if mine not in med or peer not in med:
        print("%-44s  (missing %s)" % (what, mine if mine not in med else peer))
        return
    a, b = med[mine], med[peer]
    ratio = b / a if lower_is_better else a / b
    line = "%-44s %12.2f %-6s %-22s %12.2f %8.2f" % (what, a, unit, peername, b, ratio)
    if native and native in med:
        line += " %12.2f %8.2f" % (med[native], a / med[native])
    print(line)


def memcpy_row(what, mine, size, native=None):
    """A copy or scan beside memcpy in its own process (its key's size) and
    native glibc's (of the same bytes)."""
    row(what, mine, "memcpy." + size, "MB/s", False, "memcpy in process", "peer.memcpy." + (native or size))


print("%-44s %12s %-6s %-22s %12s %8s %12s %8s" % ("what", "project", "", "peer", "peer", "ratio",
                                                   "native", "ratio"))
for size in ["64k", "64m"]:
    row("memcpy in process %s" % size, "memcpy." + size, "peer.memcpy." + size, "MB/s", False, "native glibc memcpy")
row("real FFT 4096 float", "fft4096.us", "peer.fft4096", "us", True, "FFTW estimate")
for mode in ["sinc", "sinc.lowpass4", "linear", "linear.lowpass4"]:
    for q in ["QQ", "MQ", "HQ"]:
        row("resample 44.1->48k %s" % mode, "resample.44.1.48k.%s.xrt" % mode, "peer.soxr.%s" % q, "x", False,
            "soxr %s" % q)
memcpy_row("peak scan 16-bit stereo, in cache", "peaks.16.bit.stereo.64k", "64k")
memcpy_row("peak scan float stereo, in cache", "peaks.float.stereo.64k", "64k")
memcpy_row("peak scan 16-bit stereo, beyond cache", "peaks.16.bit.stereo.64m", "64m")
row("peak file build 16-bit", "peak.build.16.MBs", "plain.read.MBs", "MB/s", False, "plain ReadFile")
row("peak file build 8-bit", "peak.build.8.MBs", "plain.read.MBs", "MB/s", False, "plain ReadFile")
row("WAV ReadAt", "readat.MBs", "readfile.MBs", "MB/s", False, "positional ReadFile")
for size in ["64k", "64m"]:
    for k in ["16.bit.to.float", "float.to.16.bit", "float.to.24.bit", "24.bit.to.float"]:
        memcpy_row("%s %s" % (k.replace(".", " "), size), "%s.%s" % (k, size), size)
for size, native in [("in.cache", "64k"), ("no.cache", "64m")]:
    for k in ["mix.f32.into.f32.gains.0.7.0.5", "ramped.mix.f32.into.f32.parabola", "ramped.mix.f32.into.f32.line",
              "ramped.mix.s16.into.f32.line", "mix.s16.into.s16.unity", "mix.s16.into.f32.gains.0.7.0.5"]:
        memcpy_row("%s %s" % (k.replace(".", " ")[:34], size.replace(".", " ")), "%s.%s" % (k, size), size, native)
for k in ["kernel.gain", "kernel.matrix", "kernel.ramp", "kernel.pan.ramp.right"]:
    row("track %s SSE2" % k.replace(".", " "), "%s.sse2" % k, "%s.plain" % k, "MB/s", False, "plain loop")
PY
