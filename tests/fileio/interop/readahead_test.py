"""WAV files written through the read-ahead stream (create flag bit 0),
read by python's wave and sox.

The script makes the raw samples; the Windows side writes them to WAV files
with and without read-ahead (also from a source that hands out short
pieces, and converted to 32-bit float).  The files written with read-ahead
must equal those written without it byte for byte, python's wave must give
back the source samples, and sox must read the float file as the source
scaled to +-1.
"""
import os
import wave

import numpy as np

from talun_interop import check, finish, run_windows, scratch_dir, tool

out = scratch_dir("readahead")
P = lambda name: os.path.join(out, name)

rng = np.random.default_rng(11)
frames = 48000 * 3 + 777  # many blocks of the writer, and a partial one
t = np.arange(frames) / 48000.0
left = 12000 * np.sin(2 * np.pi * 440 * t)
right = rng.integers(-32768, 32768, frames)
src = np.stack([left, right], axis=1).astype("<i2")
open(P("src_s16.raw"), "wb").write(src.tobytes())

run_windows("DISABLED_ReadAheadInterop.*", out)

read = lambda name: open(P(name), "rb").read()
check(read("ahead_s16.wav") == read("plain_s16.wav"), "16-bit: read-ahead file differs from the direct one")
check(read("ahead_pieces_s16.wav") == read("plain_s16.wav"), "16-bit from short pieces differs")
check(read("ahead_f32.wav") == read("plain_f32.wav"), "float: read-ahead file differs from the direct one")

for name in ("ahead_s16.wav", "ahead_pieces_s16.wav"):
    with wave.open(P(name), "rb") as w:
        check((w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()) == (2, 2, 48000, frames),
              "%s: wave params %r" % (name, w.getparams()))
        data = w.readframes(frames + 10)
    check(data == src.tobytes(), "%s: samples differ from the source" % name)

for name in ("ahead_s16.wav", "ahead_f32.wav"):
    info = [tool("soxi", flag, P(name))[0].strip() for flag in ("-r", "-c", "-s")]
    check(info == ["48000", "2", str(frames)], "%s: soxi %r" % (name, info))
raw, _ = tool("sox", P("ahead_f32.wav"), "-t", "raw", "-e", "floating-point", "-b", "32", P("ahead_f32.raw"))
got = np.frombuffer(read("ahead_f32.raw"), dtype="<f4").reshape(-1, 2)
check(got.shape == src.shape, "float: sox decoded %r frames" % (got.shape,))
if got.shape == src.shape:
    err = np.max(np.abs(got - src / 32768.0))
    check(err < 1e-4, "float: sox reads the samples %.6f away from the source" % err)

finish()
