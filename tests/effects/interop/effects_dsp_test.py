"""The track effects through their float interface, judged with numpy:
the EQ's impulse responses (gain at DC, at the band centre and at Nyquist
against the design targets), dither from 16 to 8 bits without dither
against round-half-away, and the shaped requantisation error rising toward
Nyquist."""
import os

import numpy as np
from scipy import signal

import talun_interop as ti

out = ti.scratch_dir("effects_dsp")
ti.run_windows("DISABLED_EffectsDump.EqImpulseResponses:DISABLED_EffectsDump.DitherSixteenToEightAndShapedError", out)
RATE = 44100.0


def response_db(name, freqs):
    ir = np.fromfile(os.path.join(out, name), dtype="<f4").astype(np.float64)
    spectrum = np.fft.rfft(ir)
    bins = np.fft.rfftfreq(len(ir), 1.0 / RATE)
    return [20 * np.log10(np.abs(spectrum[np.argmin(np.abs(bins - f))])) for f in freqs]


dc, mid, nyq = response_db("eq_lowshelf.f32", [0, 2000, RATE / 2])
ti.check(abs(dc - 6.0) < 0.01, "low shelf +6 dB at DC: %.4f dB" % dc)
ti.check(abs(nyq) < 0.05, "low shelf 0 dB at Nyquist: %.4f dB" % nyq)

dc, centre, nyq = response_db("eq_band.f32", [0, 1000, RATE / 2])
ti.check(abs(centre - 6.0) < 0.15, "one-octave band about +6 dB at 1 kHz: %.4f dB" % centre)
ti.check(abs(dc) < 0.01 and abs(nyq) < 0.01, "band flat away from it: %.4f / %.4f dB" % (dc, nyq))

dc, nyq = response_db("eq_highshelf.f32", [0, RATE / 2])
ti.check(abs(nyq + 6.0) < 0.01 and abs(dc) < 0.01, "high shelf -6 dB at Nyquist: %.4f dB" % nyq)

# The notch is far narrower than an FFT bin: evaluate the response on a
# fine grid around 60 Hz directly from the impulse response.
ir = np.fromfile(os.path.join(out, "eq_notch.f32"), dtype="<f4").astype(np.float64)
n = np.arange(len(ir))
fine = np.arange(58.0, 62.0, 0.01)
depth = min(20 * np.log10(abs(np.sum(ir * np.exp(-2j * np.pi * f * n / RATE)))) for f in fine)
flat = 20 * np.log10(abs(np.sum(ir)))
ti.check(depth < -45 and abs(flat) < 0.1, "minus-infinity band notches 60 Hz: %.1f dB" % depth)

# 16 to 8 bits, no dither, no shaping: round half away from zero.
src = np.fromfile(os.path.join(out, "dither_in.f32"), dtype="<f4").astype(np.float64)
got = np.fromfile(os.path.join(out, "dither_8bit.f32"), dtype="<f4").astype(np.float64)
steps = src * 128
want = np.sign(steps) * np.floor(np.abs(steps) + 0.5) / 128
ti.check(len(got) == 65536, "every 16-bit value requantised")
bad = np.nonzero(want.astype(np.float32) != got.astype(np.float32))[0]
ti.check(len(bad) == 0, "round-half-away to 8 bits (%d differ, first %s)" % (len(bad), bad[:5]))
ti.check(np.all(np.abs(got * 32768 - np.round(got * 32768 / 256) * 256) < 1e-6), "multiples of 256")

# Error spectra: plain dither is flat, shaping pushes the noise up high.
tone = np.fromfile(os.path.join(out, "tone.f32"), dtype="<f4").astype(np.float64)
bands = {}
for shape in (0, 1, 2):
    y = np.fromfile(os.path.join(out, "dither_shape%d.f32" % shape), dtype="<f4").astype(np.float64)
    f, pxx = signal.welch(y - tone, fs=RATE, nperseg=4096)
    low = 10 * np.log10(np.mean(pxx[(f > 100) & (f < 2000)]))
    high = 10 * np.log10(np.mean(pxx[(f > 18000) & (f < 21000)]))
    bands[shape] = (low, high)
    print("shape %d: error %.1f dB low, %.1f dB high" % (shape, low, high))
ti.check(abs(bands[0][1] - bands[0][0]) < 3, "unshaped error is flat")
for shape in (1, 2):
    # |1 - z^-1|^2 and |1 - z^-1 + 0.75 z^-2|^2 rise by well over 10 dB.
    ti.check(bands[shape][1] - bands[shape][0] > 10, "shape %d error rises toward Nyquist" % shape)
ti.finish()
