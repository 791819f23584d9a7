"""What the sound card plays is what the offline render writes.

A project (one event with fades on a panned track at 0.8 volume, from a
16-bit WAV file of two sines and noise written here with python's wave
module) is played for 2 s through the kernel's transport and mixer into
the ALSA file sink of a private home, then rendered offline by the same
mixer's render stream in the device's format.  numpy aligns the two by
cross-correlation and compares them sample for sample."""
import os
import wave

import numpy as np

from talun_interop import alsa_file_sink, check, finish, run_windows, scratch_dir

RATE = 44100
out = scratch_dir("playsink")
home, sink = alsa_file_sink(out)

t = np.arange(2 * RATE) / RATE
rng = np.random.default_rng(99)
left = 0.4 * np.sin(2 * np.pi * 440 * t) + 0.1 * rng.uniform(-1, 1, len(t))
right = 0.4 * np.sin(2 * np.pi * 660 * t) + 0.1 * rng.uniform(-1, 1, len(t))
src = np.round(np.stack([left, right], axis=1) * 32767).astype("<i2")
with wave.open(os.path.join(out, "source.wav"), "wb") as w:
    w.setnchannels(2)
    w.setsampwidth(2)
    w.setframerate(RATE)
    w.writeframes(src.tobytes())

run_windows("DISABLED_PlaySink.*", out, extra_env={"HOME": home})

check(os.path.exists(sink), "the sink file was written")
played = np.fromfile(sink, dtype="<i2").reshape(-1, 2).astype(np.int64) if os.path.exists(sink) else np.zeros((0, 2))
offline = np.fromfile(os.path.join(out, "offline.raw"), dtype="<i2").reshape(-1, 2).astype(np.int64)
print("played %d frames, rendered %d frames" % (len(played), len(offline)))
check(len(offline) == 2 * RATE, "the offline render holds 2 s")
check(np.abs(offline).max() > 8000, "and sounds (peak %d)" % np.abs(offline).max())
check(not offline[:RATE // 4 - 2].any(), "silent before the event at 0.25 s")
check(not offline[RATE * 5 // 4 + 2:].any(), "silent after its end at 1.25 s")

# The lag of the played frames against the rendered ones: the sound card may
# start with silence of its own.
ok = len(played) >= len(offline)
if ok:
    ref = offline[:, 0].astype(np.float64)
    sig = played[:, 0].astype(np.float64)
    n = 1 << int(np.ceil(np.log2(len(sig) + len(ref))))
    corr = np.fft.irfft(np.fft.rfft(sig, n) * np.conj(np.fft.rfft(ref, n)), n)
    lag = int(np.argmax(corr[:len(sig) - len(ref) + 1]))
    print("lag %d frames" % lag)
    seg = played[lag:lag + len(offline)]
    diff = np.abs(seg - offline)
    check(diff.max() == 0, "played equals rendered sample for sample (largest difference %d, %d frames differ)"
          % (diff.max(), int((diff.max(axis=1) > 0).sum())))
    check(not played[:lag].any() and not played[lag + len(offline):].any(), "nothing else was played")
else:
    check(False, "the sink holds at least the 2 s rendered (%d frames)" % len(played))
finish()
