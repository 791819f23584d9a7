#!/bin/bash
# playrender.sh - the play engine's offline render of 32 stereo tracks x
# 60 s of 16-bit media (fades, pan and a gain envelope per track) beside
# `sox -m` of the same 32 files, measured in the same run.  Run by hand
# after a build:
#
#   bench/playrender.sh [rounds]     (default 3; build folder: $BUILD or build)
#
# The engine is timed inside its process with its files open and nothing
# written; bench/batchrender.sh times the whole program's batch render to a
# file beside sox doing the same.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${BUILD:-$root/build}
rounds=${1:-3}
export WINEPREFIX=${WINEPREFIX:-$build/wineprefix} WINEDEBUG=-all HOME=${HOME_OVERRIDE:-$build/home}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for i in $(seq 0 31); do
    f=$(printf "%s/t%02d.wav" "$dir" "$i")
    sox -n -r 44100 -b 16 -c 2 "$f" synth 60 sine $((110 + i * 37)) sine $((220 + i * 41)) gain -6
done
winedir="Z:$(echo "$dir" | tr / '\\')"
mine=() peer=()
for ((r = 1; r <= rounds; ++r)); do
    out=$(cd "$build" && wine "$build/bin/playrender.exe" "$winedir" 2>/dev/null | tr -d '\r')
    echo "$out" | grep -v '^@'
    mine+=("$(echo "$out" | sed -n 's/^@playrender.xrt //p')")
    t0=$(date +%s.%N)
    sox -V0 -m "$dir"/t*.wav -t raw -e float -b 32 /dev/null
    t1=$(date +%s.%N)
    peer+=("$(python3 -c "print(60 / ($t1 - $t0))")")
    echo "sox -m of the same 32 files: ${peer[-1]} x real time"
done
python3 - "${mine[*]}" "${peer[*]}" <<'PY'
import statistics, sys
a = statistics.median(float(x) for x in sys.argv[1].split())
b = statistics.median(float(x) for x in sys.argv[2].split())
print("median: play engine %.1f x real time, sox -m %.1f x real time, ratio %.2f" % (a, b, a / b))
PY
