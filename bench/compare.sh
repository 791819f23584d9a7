#!/bin/bash
# compare.sh - the project's hot paths beside their peers, measured in the
# same runs: the benchmarks under Wine, the peers natively (FFTW's estimate
# plan, soxr, glibc memcpy), interleaved, repeated, and one table of the
# medians and their ratios.  Run by hand after a build:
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

def row(what, mine, peer, unit, lower_is_better=False, peername=""):
    if mine not in med or peer not in med:
        print("%-44s  (missing %s)" % (what, mine if mine not in med else peer))
        return
    a, b = med[mine], med[peer]
    ratio = b / a if lower_is_better else a / b
    print("%-44s %12.2f %-6s %-22s %12.2f %8.2f" % (what, a, unit, peername, b, ratio))

print("%-44s %12s %-6s %-22s %12s %8s" % ("what", "project", "", "peer", "peer", "ratio"))
row("real FFT 4096 float", "fft4096.us", "peer.fft4096", "us", True, "FFTW estimate")
for mode in ["sinc", "sinc.lowpass4", "linear", "linear.lowpass4"]:
    for q in ["QQ", "MQ", "HQ"]:
        row("resample 44.1->48k %s" % mode, "resample.44.1.48k.%s.xrt" % mode, "peer.soxr.%s" % q, "x", False,
            "soxr %s" % q)
row("peak scan 16-bit stereo, in cache", "peaks.16.bit.stereo.64k", "peer.memcpy.64k", "MB/s", False, "memcpy")
row("peak scan float stereo, in cache", "peaks.float.stereo.64k", "peer.memcpy.64k", "MB/s", False, "memcpy")
row("peak scan 16-bit stereo, beyond cache", "peaks.16.bit.stereo.64m", "peer.memcpy.64m", "MB/s", False, "memcpy")
row("peak file build 16-bit", "peak.build.16.MBs", "plain.read.MBs", "MB/s", False, "plain ReadFile")
row("peak file build 8-bit", "peak.build.8.MBs", "plain.read.MBs", "MB/s", False, "plain ReadFile")
row("WAV ReadAt", "readat.MBs", "readfile.MBs", "MB/s", False, "positional ReadFile")
for size, peer in [("64k", "peer.memcpy.64k"), ("64m", "peer.memcpy.64m")]:
    for k in ["16.bit.to.float", "float.to.16.bit", "float.to.24.bit", "24.bit.to.float"]:
        row("%s %s" % (k.replace(".", " "), size), "%s.%s" % (k, size), peer, "MB/s", False, "memcpy")
for size, peer in [("in.cache", "peer.memcpy.64k"), ("no.cache", "peer.memcpy.64m")]:
    for k in ["mix.f32.into.f32.gains.0.7.0.5", "ramped.mix.f32.into.f32.parabola", "ramped.mix.f32.into.f32.line",
              "ramped.mix.s16.into.f32.line", "mix.s16.into.s16.unity", "mix.s16.into.f32.gains.0.7.0.5"]:
        row("%s %s" % (k.replace(".", " ")[:34], size.replace(".", " ")), "%s.%s" % (k, size), peer, "MB/s", False,
            "memcpy")
for k in ["kernel.gain", "kernel.matrix", "kernel.ramp", "kernel.pan.ramp.right"]:
    row("track %s SSE2" % k.replace(".", " "), "%s.sse2" % k, "%s.plain" % k, "MB/s", False, "plain loop")
PY
