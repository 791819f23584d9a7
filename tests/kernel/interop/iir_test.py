"""Filter designs of the kernel against scipy.signal: the poles of
Butterworth, Chebyshev (1 dB) and Bessel (phase-normalised) low, high, band
pass and band stop designs, and the shape of their responses."""
import os
import sys

import scipy_env

scipy_env.require()

import numpy as np  # noqa: E402
from scipy import signal  # noqa: E402

from talun_interop import scratch_dir, run_windows, check, finish

out = scratch_dir("iir")
run_windows("DISABLED_DspIIRInterop.*", out)

btypes = {0: "lowpass", 1: "highpass", 2: "bandstop", 3: "bandpass"}
lines = open(os.path.join(out, "iir.txt")).read().split("\n")
count = 0
for line in lines:
    if not line.strip():
        continue
    v = line.split()
    kind, resp, order = int(v[0]), int(v[1]), int(v[2])
    freq, octaves = float(v[3]), float(v[4])
    poles = int(v[5])
    gain, direct = float(v[6]), float(v[7])
    fb = np.array([float(x) for x in v[8:8 + poles]])
    ff = np.array([float(x) for x in v[8 + poles:8 + 2 * poles]])
    b = gain * np.concatenate(([direct], ff))
    a = np.concatenate(([1.0], -fb))
    if kind in (2, 3):
        r = np.sqrt(2.0 ** octaves)
        wn = [freq / r, min(freq * r, 0.5)]
    else:
        wn = freq
    bt = btypes[kind]
    if resp == 1:
        z, p, k = signal.cheby1(order, 1, wn, btype=bt, output="zpk", fs=1)
    elif resp == 2:
        z, p, k = signal.bessel(order, wn, btype=bt, norm="phase", output="zpk", fs=1)
    else:
        z, p, k = signal.butter(order, wn, btype=bt, output="zpk", fs=1)
    name = "kind %d response %d order %d f %g" % (kind, resp, order, freq)
    ours = np.roots(a)
    check(len(ours) == len(p), name + ": pole count %d vs %d" % (len(ours), len(p)))
    # Bessel poles come from a 7-digit table.
    tol = 2e-5 if resp == 2 else 1e-7
    key = lambda c: (round(c.real, 4), round(c.imag, 4))
    po, ps = sorted(ours, key=key), sorted(p, key=key)
    err = max(abs(x - y) for x, y in zip(po, ps))
    check(err < tol, name + ": poles differ by %g" % err)
    # Same response up to one complex constant (the normalisation).
    bs, as_ = signal.zpk2tf(z, p, k)
    w = np.linspace(0.001, 0.499, 400)
    _, hs = signal.freqz(bs, as_, worN=w, fs=1)
    _, ho = signal.freqz(b, a, worN=w, fs=1)
    sel = np.abs(hs) > 1e-3 * np.max(np.abs(hs))
    ratio = np.abs(ho[sel] / hs[sel])
    spread = (ratio.max() - ratio.min()) / ratio.mean()
    check(spread < 1e-4, name + ": response shape differs (spread %g)" % spread)
    if kind in (0, 1) and not (resp == 1 and order % 2 == 0):
        check(abs(ratio.mean() - 1) < 1e-4, name + ": gain differs from scipy (%g)" % ratio.mean())
    if resp == 1 and order % 2 == 0 and kind in (0, 1):
        # scipy puts even-order Chebyshev pass bands at 0..-1 dB, the kernel at 0..+1 dB.
        check(abs(20 * np.log10(ratio.mean()) - 1.0) < 1e-3, name + ": ripple normalisation")
    count += 1

check(count >= 19, "designs read: %d" % count)
finish()
