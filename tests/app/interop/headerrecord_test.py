"""A recording armed from a track header, from the test driver class's
input: the source is a 441 Hz sine, its left channel rising from 0.1 to 0.9
of full scale over four seconds and its right steady at 0.25.  The take
must read with python's wave module and sox and equal a run of the source
sample for sample (numpy); the header's input meter, read while the take
ran, must show the right channel's 0.25, never more than the left's
amplitude at the time, and rise with it.  Twice: armed on the driver's one
input, and armed on an input that refuses every format, which moves the
track to the next input."""
import os
import sys
import wave

try:
    import numpy as np
except ImportError:  # a python without numpy first on the path: use the system's
    if os.path.exists("/usr/bin/python3") and sys.executable != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

from talun_interop import check, finish, run_windows, scratch_dir, tool, win_path

RATE = 44100
source_dir = scratch_dir("headerrecord_source")
n = RATE * 4
tone = np.sin(2 * np.pi * 441 * np.arange(n) / RATE)
left_amp = 0.1 + 0.8 * np.arange(n) / n
source = np.stack([tone * left_amp, tone * 0.25], axis=1)
source = np.round(source * 32767).astype("<i2")
source_path = os.path.join(source_dir, "source.wav")
with wave.open(source_path, "wb") as w:
    w.setnchannels(2)
    w.setsampwidth(2)
    w.setframerate(RATE)
    w.writeframes(source.tobytes())


def unix_path(path):
    return path[2:].replace("\\", "/") if path[1:2] == ":" else path


def judge(test, folder):
    out = scratch_dir(folder)
    for name in ("take.txt", "meters.txt"):
        if os.path.exists(os.path.join(out, name)):
            os.remove(os.path.join(out, name))
    run_windows(test, out, extra_env={"TALUN_RECORD_SOURCE": win_path(source_path)})
    take = unix_path(open(os.path.join(out, "take.txt")).read().strip())
    name = os.path.basename(take)
    with wave.open(take, "rb") as w:
        check((w.getnchannels(), w.getsampwidth(), w.getframerate()) == (2, 2, RATE),
              name + ": wave reads 2 channels of 16 bits at 44100 Hz")
        frames = w.getnframes()
        data = np.frombuffer(w.readframes(frames), dtype="<i2").reshape(-1, 2)
    print("%s: %d frames (%.2f s)" % (name, frames, frames / RATE))
    check(frames >= RATE, name + ": at least a second recorded (%d frames)" % frames)
    info, _ = tool("sox", "--i", take)
    fields = dict((k.strip(), v.strip()) for k, v in (line.split(":", 1) for line in info.splitlines() if ":" in line))
    check(fields.get("Channels") == "2", name + ": sox sees 2 channels")
    check(fields.get("Sample Rate") == str(RATE), name + ": sox sees 44100 Hz")
    samples, _ = tool("sox", "--i", "-s", take)
    check(samples.strip() == str(frames), name + ": sox counts %s samples, wave %d" % (samples.strip(), frames))
    stats, err = tool("sox", take, "-n", "remix", "2", "stat")
    rms = dict((k.strip(), v.strip()) for k, v in (line.split(":", 1) for line in (stats + err).splitlines() if ":" in line))
    right_peak = float(rms.get("Maximum amplitude", "nan"))
    check(abs(right_peak - 0.25) < 0.01, name + ": sox measures the right channel's peak %.4f (0.25)" % right_peak)

    # Where in the source the take starts: the left channel's amplitude rises,
    # so its first 64 samples match the source at one frame only.
    windows = np.lib.stride_tricks.sliding_window_view(source[:, 0], 64)
    starts = np.flatnonzero((windows == data[:64, 0]).all(axis=1))
    check(len(starts) == 1, name + ": the take's first frames occur once in the source (%d)" % len(starts))
    lag = int(starts[0]) if len(starts) else 0
    print("the take starts at source frame %d" % lag)
    check(lag + frames <= n, name + ": the take lies within the source (lag %d)" % lag)
    if lag + frames <= n:
        differing = int(np.count_nonzero(data != source[lag:lag + frames]))
        check(differing == 0, name + ": sample-exact after alignment (%d samples differ)" % differing)

    # The meter readings: seconds of take written, then left and right peaks.
    readings = np.loadtxt(os.path.join(out, "meters.txt"), ndmin=2)
    lit = readings[(readings[:, 1] > 0) & (readings[:, 2] > 0)]
    print("%d meter readings, %d lit" % (len(readings), len(lit)))
    check(len(lit) >= 20, "the meter was lit through the take (%d readings)" % len(lit))
    if len(lit) >= 20:
        right = lit[:, 2]
        wrong = int(np.count_nonzero(np.abs(right - 0.25) > 0.01))
        check(wrong == 0, "the right meter shows 0.25 (%d of %d readings off, range %.4f..%.4f)"
              % (wrong, len(right), right.min(), right.max()))
        top = left_amp[min(n - 1, lag + frames)] + 0.01
        check(lit[:, 1].max() <= top, "the left meter never shows more than the input (%.4f, at most %.4f)"
              % (lit[:, 1].max(), top))
        quarter = max(1, len(lit) // 4)
        first, last = lit[:quarter, 1].mean(), lit[-quarter:, 1].mean()
        check(last > first + 0.05, "the left meter rises with the input (%.4f, then %.4f)" % (first, last))


judge("HeaderRecord.ARecordingArmedFromTheHeaderWritesTheTakeWithTheMetersMoving", "headerrecord")
judge("HeaderRecordNextPort.ArmingOnAnInputThatRefusesTheFormatRecordsFromTheNextInput", "headerrecord_nextport")
finish()
