"""The windowed-sinc converter against a reference computed by numpy in
extended precision from the same filter: the tabulated Blackman-Harris
sinc (1000 entries over 13 zero crossings, linear between entries) at the
exact position of every output frame.  Each stream the kernel wrote
(up, down and wide ratios in blocks, a ratio without small terms, double
precision, direct calls at varying steps) must stay within -140 dB of the
reference (relative RMS error)."""
import os
from fractions import Fraction

import scipy_env

scipy_env.require()

import numpy as np  # noqa: E402

from talun_interop import scratch_dir, run_windows, check, finish

out = scratch_dir("sincprecision")
run_windows("DISABLED_DspSincPrecision.*", out)

# The shared table, as the converter defines it.
pi = 3.141592653589793
k = np.arange(1, 1000, dtype=np.float64)
x = (13.0 * k * 0.001) * pi
a = x * (1.0 / 13.0) + pi
w = 0.35875 - 0.48829 * np.cos(a) + 0.14128 * np.cos(2 * a) - 0.01168 * np.cos(3 * a)
table = np.concatenate([[1.0], w * np.sin(x) / x]).astype(np.longdouble)
density = np.longdouble(1000) / 13


def weights(f):
    """Tap weights, oldest frame first, for fractions f (one row each)."""
    f = np.asarray(f, dtype=np.longdouble)[:, None]
    j = np.arange(24, -1, -1)[None, :]
    u = np.abs(12 - f - j) * density
    e = np.minimum(np.floor(u), 998).astype(np.int64)
    return table[e] + (table[e + 1] - table[e]) * (u - e)


def reference(src, positions, given=None):
    """Output frames at the exact positions (source frames past the slot 13
    frames before the stream): frame n weighs the 25 frames up to the last
    one taken, floor(position) or the frames given before its call when
    those are more; silence before the stream."""
    pos = [Fraction(p) for p in positions]
    taken = [p.numerator // p.denominator for p in pos]
    if given is not None:
        taken = [max(t, g) for t, g in zip(taken, given)]
    taken = np.array(taken, dtype=np.int64)
    frac = np.array([float(p - t) for p, t in zip(pos, taken)], dtype=np.float64)
    rows = weights(frac)
    idx = taken[:, None] - 25 + np.arange(25)[None, :]
    padded = np.concatenate([np.zeros((25, src.shape[1])), src, np.zeros((64, src.shape[1]))]).astype(np.longdouble)
    win = padded[idx + 25]                      # frames, taps, channels
    return np.einsum("nt,ntc->nc", rows, win)


def error_db(y, ref):
    e = np.sum((y.astype(np.longdouble) - ref) ** 2)
    return float(10 * np.log10(e / np.sum(ref ** 2)))


def judge(name, y, src, step):
    pos = [13 + n * step for n in range(len(y))]
    ref = reference(src, pos)
    for c in range(y.shape[1]):
        db = error_db(y[:, c], ref[:, c])
        print("%-7s ch%d: %d frames, error %.1f dB" % (name, c, len(y), db))
        check(db < -140, "%s ch%d: error %.1f dB against the extended-precision reference" % (name, c, db))


src2 = np.fromfile(os.path.join(out, "src2.f32"), dtype=np.float32).reshape(-1, 2).astype(np.float64)
src1 = np.fromfile(os.path.join(out, "src1.f64"), dtype=np.float64).reshape(-1, 1)
streams = [l.split() for l in open(os.path.join(out, "streams.txt")).read().splitlines() if l.strip()]
check(len(streams) == 5, "five streams written")
exact = {"up": Fraction(44100, 48000), "down": Fraction(48000, 44100), "wide": Fraction(22050, 48000),
         "double": Fraction(44100, 48000)}
for name, step, ch, kind in streams:
    # Ratios of small terms step by the fraction; the other by the double.
    s = exact.get(name, Fraction(float(step)))
    dtype = np.float32 if kind == "f32" else np.float64
    y = np.fromfile(os.path.join(out, name + "." + kind), dtype=dtype).reshape(-1, int(ch)).astype(np.float64)
    check(len(y) > 15000, "%s: %d frames" % (name, len(y)))
    judge(name, y, src2 if int(ch) == 2 else src1, s)

# Direct calls: each call steps by its own b / a from where the last ended,
# and every frame a call is given is taken by the end of it.
calls = [tuple(int(v) for v in l.split()) for l in open(os.path.join(out, "direct.txt")) if l.strip()]
pos, positions, given, before = Fraction(13), [], [], 0
for a_, b_, got in calls:
    step = Fraction(b_, a_)
    positions += [pos + n * step for n in range(got)]
    given += [before] * got
    pos += got * step
    before += b_
y = np.fromfile(os.path.join(out, "direct.f32"), dtype=np.float32).reshape(-1, 2).astype(np.float64)
check(len(y) == len(positions) and len(y) > 5000, "direct: %d frames for %d positions" % (len(y), len(positions)))
ref = reference(src2, positions, given)
for c in range(2):
    db = error_db(y[:, c], ref[:, c])
    print("direct  ch%d: %d frames, error %.1f dB" % (c, len(y), db))
    check(db < -140, "direct ch%d: error %.1f dB against the extended-precision reference" % (c, db))

finish()
