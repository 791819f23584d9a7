"""Play from the Tracks view plays its time selection.

A source of 10 s of stereo noise is written here with python's wave module;
the Windows half puts it on a track from 0, draws the time selection
[5 s, 8 s) from its end (the cursor at 8 s) in the Tracks view and plays:
the transport plays into the ALSA file sink of a private home.  numpy finds
the source's frames of 5 s to 8 s in the sink, as one piece, and nothing of
the source before 5 s or after 8 s."""
import os
import wave

import numpy as np

from talun_interop import alsa_file_sink, check, finish, run_windows, scratch_dir

RATE = 44100
out = scratch_dir("tracksplay")
home, sink = alsa_file_sink(out)

rng = np.random.default_rng(47)
src = np.round(rng.uniform(-0.5, 0.5, (10 * RATE, 2)) * 32767).astype("<i2")
with wave.open(os.path.join(out, "source.wav"), "wb") as w:
    w.setnchannels(2)
    w.setsampwidth(2)
    w.setframerate(RATE)
    w.writeframes(src.tobytes())

run_windows("DISABLED_TracksPlaySink.*", out, extra_env={"HOME": home})

start, end = [int(x) for x in open(os.path.join(out, "range.txt")).read().split()]
check((start, end) == (50000000, 80000000), "the view asked for [5 s, 8 s): %d %d" % (start, end))
check(os.path.exists(sink), "the sink file was written")
played = np.fromfile(sink, dtype="<i2").reshape(-1, 2).astype(np.float64) if os.path.exists(sink) else np.zeros((0, 2))
sound = np.nonzero(np.abs(played).max(axis=1) > 0)[0] if len(played) else np.zeros(0, int)
print("played %d frames, %d of them sounding" % (len(played), len(sound)))
check(len(sound) > 0, "something sounded")
if len(sound):
    first, last = int(sound[0]), int(sound[-1]) + 1
    print("sound from frame %d to %d (%.3f s)" % (first, last, (last - first) / RATE))
    check(abs((last - first) - 3 * RATE) <= RATE // 100, "the sound lasts 3 s (%d frames)" % (last - first))
    piece = played[first:first + 3 * RATE]
    ref = src[5 * RATE:8 * RATE].astype(np.float64)
    if len(piece) == len(ref):
        gain = float((piece * ref).sum() / (ref * ref).sum())
        residual = np.abs(piece - gain * ref).max()
        print("gain %.4f, largest residual %.2f" % (gain, residual))
        check(gain > 0.3, "the selection's frames are there (gain %.3f)" % gain)
        check(residual <= 2 + 0.001 * 32767, "frame for frame (largest residual %.2f)" % residual)
        # The frames just outside the selection do not match what played.
        for what, other in (("before 5 s", src[4 * RATE:7 * RATE]), ("after 8 s", src[6 * RATE:9 * RATE])):
            o = other.astype(np.float64)
            g = float((piece * o).sum() / (o * o).sum())
            check(abs(g) < 0.2, "the sink does not hold the source %s aligned there (%.3f)" % (what, g))
    else:
        check(False, "the sink holds 3 s from the first sounding frame (%d frames)" % len(piece))
finish()
