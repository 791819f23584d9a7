"""Ordinary playback at the normal rate typed into the track headers.

sox writes a 1 kHz sine of 4 s; the Windows half puts it on a track, types
the normal rate 2 into the rate label of the headers (which plays from the
cursor) and lets the transport play into the ALSA file sink of a private
home.  numpy finds the sine at 2 kHz in the sink, sounding for 2 s."""
import os

import numpy as np

from talun_interop import alsa_file_sink, check, finish, run_windows, scratch_dir, tool

RATE = 44100
out = scratch_dir("playrate")
home, sink = alsa_file_sink(out)
tool("sox", "-n", "-r", str(RATE), "-c", "2", "-b", "16", os.path.join(out, "source.wav"),
     "synth", "4", "sine", "1000", "vol", "0.5")

run_windows("DISABLED_RatePlaySink.PlaysAtTheTypedNormalRate", out, extra_env={"HOME": home})

rates = [float(x) for x in open(os.path.join(out, "rate.txt")).read().split()]
check(rates == [2.0, 2.0], "the headers keep the normal rate 2 and play at it: %s" % rates)
played = np.fromfile(sink, dtype="<i2").reshape(-1, 2).astype(np.float64) if os.path.exists(sink) else np.zeros((0, 2))
loud = np.flatnonzero(np.abs(played[:, 0]) > 0.1 * 32767) if len(played) else np.zeros(0, int)
check(len(loud) > RATE // 2, "the sine sounded (%d loud frames)" % len(loud))
if len(loud) > RATE // 2:
    first, last = int(loud[0]), int(loud[-1]) + 1
    seconds = (last - first) / RATE
    print("sound for %.3f s" % seconds)
    check(abs(seconds - 2.0) < 0.05, "4 s of source play in 2 s (%.3f s)" % seconds)
    piece = played[first + RATE // 4:last - RATE // 4, 0]
    spectrum = np.abs(np.fft.rfft(piece * np.hanning(len(piece))))
    freqs = np.fft.rfftfreq(len(piece), 1.0 / RATE)
    peak = freqs[int(np.argmax(spectrum))]
    print("strongest frequency %.1f Hz" % peak)
    check(abs(peak - 2000.0) < 5.0, "the 1 kHz sine plays at 2 kHz (%.1f Hz)" % peak)
finish()
