"""A 1 kHz sine at 44.1 kHz resampled to 48 kHz by the kernel in fixed-output
blocks of 480 frames, in each converter mode, checked with numpy/scipy: the
block positions join without a step, the tone stays at 1 kHz, and the output
matches scipy.signal.resample_poly's up to a delay (SNR)."""
import os
import sys

import scipy_env

scipy_env.require()

import numpy as np  # noqa: E402
from scipy import signal  # noqa: E402

from talun_interop import scratch_dir, run_windows, check, finish

out = scratch_dir("resampler")
run_windows("DISABLED_DspResamplerInterop.*", out)

# The sinc converter's kernel: a sinc over 13 zero crossings on each side
# under the 4-term Blackman-Harris window (scipy's coefficients), tabulated
# 1000/13 times per crossing.
bh = np.array([0.35875, 0.48829, 0.14128, 0.01168])
check(np.allclose(signal.windows.blackmanharris(5), bh[0] - bh[1] * np.cos(np.pi * np.arange(5) / 2)
                  + bh[2] * np.cos(np.pi * np.arange(5)) - bh[3] * np.cos(3 * np.pi * np.arange(5) / 2)),
      "window coefficients are scipy's Blackman-Harris")
kern = np.loadtxt(os.path.join(out, "sinckernel.txt"))
x, y = kern[:, 0], kern[:, 1]
a = np.pi * (1 + np.abs(x) / 13)
window = bh[0] - bh[1] * np.cos(a) + bh[2] * np.cos(2 * a) - bh[3] * np.cos(3 * a)
want = np.where(np.abs(x) < 13, np.sinc(x) * window, 0.0)
err = np.max(np.abs(y - want))
check(err < 2e-4, "sinc kernel differs from sinc x Blackman-Harris by %g" % err)
check(np.max(np.abs(y[np.abs(x) >= 13])) == 0 if np.any(np.abs(x) >= 13) else True, "kernel ends at 13 crossings")

src = np.fromfile(os.path.join(out, "source.f32"), dtype=np.float32).reshape(-1, 2).astype(float)
# A long Kaiser window keeps the reference itself clean to well below -100 dB.
ref = signal.resample_poly(src, 160, 147, axis=0, window=("kaiser", 12.0))

# Block positions: each block starts where the previous one ended, the
# destination advances by 480 and the source by 441 (the stream's ratio).
rows = [l.split() for l in open(os.path.join(out, "positions.txt")).read().splitlines() if l.strip()]
for mode in sorted(set(r[0] for r in rows)):
    rs = [r for r in rows if r[0] == mode]
    prev_end = None
    for name, k, before, after, dst in rs:
        k, before, after, dst = int(k), int(before), int(after), int(dst)
        if prev_end is not None:
            check(before == prev_end, "%s block %d starts at %d, previous ended at %d" % (mode, k, before, prev_end))
        prev_end = after
        check(dst == 480 * (k + 1), "%s block %d: destination position %d" % (mode, k, dst))
    consumed = int(rs[-1][3]) - int(rs[0][2])
    check(abs(consumed - 441 * len(rs)) <= 13, "%s: consumed %d source frames for %d blocks" % (mode, consumed, len(rs)))

rate = 48000.0


def fit_sine(y, freq):
    """Least-squares fit of a sine of freq plus DC; returns fit and residual."""
    t = np.arange(len(y)) / rate
    basis = np.stack([np.sin(2 * np.pi * freq * t), np.cos(2 * np.pi * freq * t), np.ones_like(t)], axis=1)
    coef, *_ = np.linalg.lstsq(basis, y, rcond=None)
    fit = basis @ coef
    return fit, y - fit


def peak_frequency(y):
    n = len(y)
    mags = np.abs(np.fft.rfft(y * np.hanning(n), n * 8))
    k = np.argmax(mags)
    # Parabolic refinement of the peak bin.
    a, b, c = np.log(mags[k - 1:k + 2])
    k = k + 0.5 * (a - c) / (a - 2 * b + c)
    return k * rate / (n * 8)


def aligned_snr(y, r):
    """SNR of y against the reference r after the best delay and gain:
    fractional delay found by cross-correlation of the analytic signals."""
    ya, ra = signal.hilbert(y), signal.hilbert(r)
    g = np.vdot(ra, ya) / np.vdot(ra, ra)
    diff = ya - g * ra
    return 10 * np.log10(np.sum(np.abs(ya) ** 2) / np.sum(np.abs(diff) ** 2))


# Each mode's SNR floor: linear interpolation leaves images at about -62 dB
# of a 1 kHz tone; the windowed sinc is far cleaner.
floors = {"linear": 60.0, "lowpass": 60.0, "sinc": 90.0, "sincfilter": 90.0}
for mode, floor in floors.items():
    y = np.fromfile(os.path.join(out, mode + ".f32"), dtype=np.float32).reshape(-1, 2).astype(float)
    check(len(y) == 480 * 190, "%s: %d frames" % (mode, len(y)))
    seg = slice(4800, 4800 + 48000)       # skip the filters' settling
    for ch in range(2):
        f = peak_frequency(y[seg, ch])
        check(abs(f - 1000.0) < 0.05, "%s ch%d: tone at %.4f Hz" % (mode, ch, f))
        _, res = fit_sine(y[seg, ch], 1000.0)
        fit_snr = 10 * np.log10(np.sum(y[seg, ch] ** 2) / np.sum(res ** 2))
        snr = aligned_snr(y[seg, ch], ref[seg, ch])
        print("%-10s ch%d: %.4f Hz, SNR %.1f dB against resample_poly, %.1f dB against a pure sine"
              % (mode, ch, f, snr, fit_snr))
        check(snr > floor, "%s ch%d: SNR %.1f dB against resample_poly (want > %.0f)" % (mode, ch, snr, floor))
    # No step at any block join: the second difference of the output stays
    # at the level of a smooth 1 kHz sine everywhere.
    d2 = np.abs(np.diff(y[4800:, 0], 2))
    smooth = (2 * np.pi * 1000 / rate) ** 2 * 0.5
    check(d2.max() < smooth * 1.2, "%s: largest second difference %.3g (smooth %.3g)" % (mode, d2.max(), smooth))

finish()
