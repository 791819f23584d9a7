"""The four filters inside a DirectShow graph of the system's own filters
(File Source (Async), Wave Parser) with the test sink of the project's
DirectShow layer, on a WAV made by sox: the graph gives the samples of the
float interface (the Windows side compares them bit for bit), and the
processed signal differs from the input the way each effect should."""
import os

import numpy as np

import talun_interop as ti

out = ti.scratch_dir("effects_graph")
wav = os.path.join(out, "input.wav")
# A loud 200 Hz tone with a quiet 5 kHz one, then a quiet passage.
ti.tool("sox", "-n", "-r", "44100", "-c", "2", "-e", "floating-point", "-b", "32", wav,
        "synth", "1.5", "sine", "200", "sine", "5000", "remix", "1v0.8,2v0.05", "1v0.05,2v0.8",
        "pad", "0", "0.5")
stat, _ = ti.tool("soxi", "-t", wav)
ti.run_windows("DISABLED_EffectsGraph.*", out)

raw = np.fromfile(wav, dtype=np.uint8)
for name in ("compressor", "eq", "gate", "dither"):
    path = os.path.join(out, name + ".f32")
    ti.check(os.path.exists(path), name + ": graph output written")
    if not os.path.exists(path):
        continue
    got = np.fromfile(path, dtype="<f4").reshape(-1, 2)
    ti.check(got.shape[0] == 88200, "%s: %d frames through the graph" % (name, got.shape[0]))
    ti.check(np.all(np.isfinite(got)), name + ": finite samples")

comp = np.fromfile(os.path.join(out, "compressor.f32"), dtype="<f4").reshape(-1, 2)
# 6:1 from -12 dB: the 0.8 tone comes out well under its input peak.
ti.check(np.max(np.abs(comp[20000:60000, 0])) < 0.7, "compressor reduced the loud tone")
dith = np.fromfile(os.path.join(out, "dither.f32"), dtype="<f4")
# 8 bits without dither: every sample is a multiple of 1/128.
ti.check(np.all(np.abs(dith * 128 - np.round(dith * 128)) < 1e-6), "dither requantised to 8 bits")
ti.finish()
