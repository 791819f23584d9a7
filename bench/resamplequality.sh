#!/bin/bash
# resamplequality.sh - how far the program's render of 44.1 kHz media into
# a 48 kHz project lies from a very-high-quality resampling, beside the
# peers doing the same conversion in the same run:
#
#   talun.exe /NOWINDOW /OPEN:in.wav /RENDERAS:out.wav /EXIT
#       (a new project of 48 kHz, 24-bit: the new-project preferences 10114
#       and 10113 are stored, with the preferences' version, in the build's
#       Wine prefix for the run and taken out after it)
#   sox in.wav -r 48000 out.wav rate -q     (soxr's quick quality)
#   sox in.wav -r 48000 out.wav rate -h     (soxr's high quality)
#   ffmpeg -i in.wav -ar 48000 out.wav      (ffmpeg's default resampler)
#
# against `sox ... rate -v` (soxr's very high quality) as the reference.
# The source is 20 s of 24-bit stereo: tones at 1, 5, 12 and 19 kHz and
# noise low-passed at 18 kHz, at -6 dBFS.  Each output's difference from the
# reference (the first and last half-second left out, where the filters
# start and end) is printed as a level below the signal (dB, higher is
# closer), with the same in the band below 16 kHz; and each conversion's
# time.  Run by hand after a build:
#
#   bench/resamplequality.sh    (build folder: $BUILD or build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${BUILD:-$root/build}
. "$here/batchenv.sh"
batch_env resamplequality 350 399 "$build/bin/talun.exe"
key='HKCU\Software\Halvorn Ostrel\Talun\1.0\Metrics'
restore() {
    for v in 10000 10113 10114; do wine reg delete "$key" /v $v /f >/dev/null 2>&1 || true; done
}
trap 'restore; rm -rf "$dir"; [ -n "$XVFB_PID" ] && kill "$XVFB_PID" >/dev/null 2>&1 || true' EXIT
for pair in 10000:100 10113:24 10114:48000; do
    wine reg add "$key" /v "${pair%%:*}" /t REG_DWORD /d "${pair##*:}" /f >/dev/null 2>&1
done
/usr/bin/python3 - "$dir/in.wav" <<'PY'
import sys, wave
import numpy as np
rate, n = 44100, 44100 * 20
t = np.arange(n) / rate
x = sum(np.sin(2 * np.pi * f * t) for f in (1000, 5000, 12000, 19000)) / 8
noise = np.random.default_rng(7).standard_normal(n)
spec = np.fft.rfft(noise)
spec[np.fft.rfftfreq(n, 1 / rate) > 18000] = 0
noise = np.fft.irfft(spec, n)
x = x + 0.1 * noise / np.abs(noise).max()
x = 0.5 * x / np.abs(x).max()
v = np.round(np.stack([x, np.roll(x, 1000)], 1) * 8388607).astype("<i4")
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2)
    w.setsampwidth(3)
    w.setframerate(rate)
    w.writeframes(v.astype("<u4").view(np.uint8).reshape(-1, 4)[:, :3].tobytes())
PY
timed() { local t0 t1; t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N); echo "$t1 - $t0" | bc; }
in="$dir/in.wav"
t_talun=$(timed wine "$build/bin/talun.exe" /NOWINDOW "/OPEN:$(winpath "$in")" "/RENDERAS:$(winpath "$dir/talun.wav")" /EXIT)
t_ref=$(timed sox "$in" -b 24 -r 48000 "$dir/ref.wav" rate -v)
t_q=$(timed sox "$in" -b 24 -r 48000 "$dir/soxq.wav" rate -q)
t_h=$(timed sox "$in" -b 24 -r 48000 "$dir/soxh.wav" rate -h)
t_ff=$(timed ffmpeg -y -v error -i "$in" -ar 48000 -c:a pcm_s24le "$dir/ffmpeg.wav")
for name in talun ref soxq soxh ffmpeg; do
    rate=$(soxi -r "$dir/$name.wav")
    if [ "$rate" != 48000 ]; then
        echo "resamplequality: $name.wav is at $rate Hz, not 48000 (the new-project preference was not taken)" >&2
        exit 2
    fi
    sox "$dir/$name.wav" -t f32 -c 2 "$dir/$name.f32"
done
/usr/bin/python3 - "$dir" "$t_talun" "$t_q" "$t_h" "$t_ff" "$t_ref" <<'PY'
import os, sys
import numpy as np
folder = sys.argv[1]
times = dict(zip(["talun", "soxq", "soxh", "ffmpeg", "ref"], map(float, sys.argv[2:])))


def read(name):
    return np.fromfile(os.path.join(folder, name + ".f32"), "<f4").astype(np.float64).reshape(-1, 2)


ref = read("ref")
cut = slice(24000, len(ref) - 24000)


def band(x):
    spec = np.fft.rfft(x, axis=0)
    spec[np.fft.rfftfreq(len(x), 1 / 48000) > 16000] = 0
    return np.fft.irfft(spec, len(x), axis=0)


def level(a, b):
    return 10 * np.log10(np.sum(b ** 2) / max(np.sum((a - b) ** 2), 1e-30))


print("%-36s %12s %14s %9s" % ("44.1 -> 48 kHz, against soxr VHQ", "whole (dB)", "below 16 kHz", "seconds"))
for name, label in [("talun", "talun.exe render"), ("soxq", "sox rate -q"), ("soxh", "sox rate -h"),
                    ("ffmpeg", "ffmpeg default")]:
    x = read(name)
    n = min(len(x), len(ref))
    a, b = x[:n][cut], ref[:n][cut]
    print("%-36s %12.1f %14.1f %9.2f" % (label, level(a, b), level(band(a), band(b)), times[name]))
    print("@resamplequality.%s.db %.1f" % (name, level(a, b)))
print("%-36s %12s %14s %9.2f" % ("sox rate -v (the reference)", "", "", times["ref"]))
PY
