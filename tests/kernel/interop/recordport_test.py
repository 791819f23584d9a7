"""A recording through a record input port: the test driver class's input
device delivers a WAV file written here (seeded noise) at the device's pace;
a 2 s record run hands the frames to the program's record callback at their
record positions.  numpy finds the recording's lag against the source by
cross-correlation, and the aligned recording must equal the source sample
for sample (correlation 1.0)."""
import os
import sys
import wave

try:
    import numpy as np
except ImportError:  # a python without numpy first on the path: use the system's
    if os.path.exists("/usr/bin/python3") and sys.executable != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

from talun_interop import scratch_dir, run_windows, check, finish, win_path

RATE = 44100
out = scratch_dir("recordport")
rng = np.random.default_rng(21)
source = (rng.standard_normal((RATE * 3, 2)) * 6000).clip(-32768, 32767).astype("<i2")
path = os.path.join(out, "source.wav")
with wave.open(path, "wb") as w:
    w.setnchannels(2)
    w.setsampwidth(2)
    w.setframerate(RATE)
    w.writeframes(source.tobytes())

run_windows("RecordPorts.DISABLED_WritesTheRecording", out, extra_env={"TALUN_RECORD_SOURCE": win_path(path)})
recorded = np.fromfile(os.path.join(out, "recorded.raw"), dtype="<i2").reshape(-1, 2)
frames = len(recorded)
print("recorded %d frames (%.2f s)" % (frames, frames / RATE))
check(frames >= int(RATE * 1.8), "about 2 s were recorded (%d frames)" % frames)
if frames >= RATE:
    # The lag: the peak of the cross-correlation of the left channels over
    # the first second.
    probe = recorded[:RATE, 0].astype(float)
    ref = source[: RATE + RATE // 2, 0].astype(float)
    corr = np.correlate(ref, probe, mode="valid")
    lag = int(np.argmax(corr))
    print("lag against the source: %d frames" % lag)
    check(lag == 0, "the recording starts at the source's first frame (lag %d)" % lag)
    n = min(frames, len(source) - lag)
    a = recorded[:n].astype(float).ravel()
    b = source[lag:lag + n].astype(float).ravel()
    r = float(np.corrcoef(a, b)[0, 1])
    print("correlation %.9f" % r)
    check(r > 0.999999999, "the recording correlates with the source at 1.0 (%.9f)" % r)
    differing = int(np.count_nonzero(recorded[:n] != source[lag:lag + n]))
    check(differing == 0, "sample-exact after alignment (%d samples differ)" % differing)
finish()
