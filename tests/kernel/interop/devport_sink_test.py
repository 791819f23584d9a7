"""A device port plays 2 s of a 440 Hz sine (rendered by its render callback
as float) through wave output 0 into an ALSA file sink of a private home.
numpy finds the expected 16-bit samples in the played stream and checks them
sample for sample after aligning the start; an FFT finds the tone at 440 Hz."""
import os
import sys

try:
    import numpy as np
except ImportError:  # a python without numpy first on the path: use the system's
    if os.path.exists("/usr/bin/python3") and sys.executable != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

from talun_interop import scratch_dir, run_windows, check, finish

out = scratch_dir("devport_sink")
home = os.path.join(out, "home")
os.makedirs(home)
sink = os.path.join(out, "played.raw")
with open(os.path.join(home, ".asoundrc"), "w") as f:
    f.write('pcm.!default {\n  type file\n  slave.pcm "null"\n  file "%s"\n  format "raw"\n}\n' % sink)

run_windows("DISABLED_DevicePortSink.*", out, extra_env={"HOME": home})

expected = np.fromfile(os.path.join(out, "expected.raw"), dtype="<i2").reshape(-1, 2)
handed = np.fromfile(os.path.join(out, "handed.raw"), dtype="<i2").reshape(-1, 2)
check(os.path.exists(sink), "the sink file was written")
played = np.fromfile(sink, dtype="<i2").reshape(-1, 2) if os.path.exists(sink) else np.zeros((0, 2), "<i2")
print("expected %d, handed %d, played %d frames" % (len(expected), len(handed), len(played)))

# What the port handed its device starts with the sine at position 0.
n = min(len(handed), len(expected))
check(n == len(expected), "the port handed the whole 2 s (%d frames)" % n)
if n:
    d = np.abs(handed[:n].astype(int) - expected[:n].astype(int)).max()
    check(d <= 1, "handed samples match the sine from position 0 (largest difference %d)" % d)

check(len(played) >= len(expected), "the sink holds at least 2 s")
if len(played) >= len(expected):
    # The start of the sine in the played stream (the sound system may put
    # silence before it): the first lag whose first 64 frames match.
    from numpy.lib.stride_tricks import sliding_window_view
    room = len(played) - len(expected)
    windows = sliding_window_view(played[: room + 64, 0].astype(int), 64)
    far = np.abs(windows - expected[:64, 0].astype(int)).max(axis=1)
    hits = np.nonzero(far <= 1)[0]
    check(len(hits) > 0, "the sine's first frames are in the played stream")
    lag = int(hits[0]) if len(hits) else 0
    print("sine found at frame", lag)
    seg = played[lag:lag + len(expected)]
    check(len(seg) == len(expected), "the whole sine follows its start")
    if len(seg) == len(expected):
        diff = np.abs(seg.astype(int) - expected.astype(int)).max()
        check(diff <= 1, "played samples equal the expected ones (largest difference %d)" % diff)
        spectrum = np.abs(np.fft.rfft(seg[:, 0].astype(float) * np.hanning(len(seg))))
        peak = np.argmax(spectrum) * 44100.0 / len(seg)
        print("spectral peak %.2f Hz" % peak)
        check(abs(peak - 440.0) < 1.0, "the tone is at 440 Hz (%.2f)" % peak)
        rms = np.sqrt(np.mean((seg[:, 1].astype(float) / 32768.0) ** 2))
        check(abs(rms - 0.5 / np.sqrt(2.0)) < 0.003, "RMS %.4f" % rms)
finish()
