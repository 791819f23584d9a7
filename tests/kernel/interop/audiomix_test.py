"""Mix and ramped-mix kernels against numpy.

The Windows side mixes random and edge-case samples of every pair of the
eight mixable types with several gain pairs, and mixes ramps in three
buffers.  numpy recomputes every mix from the arithmetic rules in double
precision (the results must be equal to the bit) and every ramp from the
closed-form envelope curves (equal within rounding of the finite
differences).
"""
import os
import sys

try:
    import numpy as np
except ImportError:  # a python without numpy first on the path: use the system's
    if os.path.exists("/usr/bin/python3") and sys.executable != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

import talun_interop as ti

FRAMES = 160
GAIN_PAIRS = [(1.0, 1.0), (0.5, -1.0), (0.0, 1e10), (-1e10, 0.999), (1.0, 3.7e-5), (-0.0, 1.0)]
TYPES = [49, 16, 17, 48, 18, 19, 32, 33]
FLOAT = {32, 33}
# type: (bytes, full scale, integer width, lo, hi)
INFO = {
    49: (1, 128.0, 8, -128, 127),
    16: (1, 128.0, 8, -128, 127),
    17: (2, 32768.0, 16, -32768, 32767),
    48: (4, 2.0 ** 23, 24, -2 ** 23, 2 ** 23 - 1),
    18: (3, 2.0 ** 23, 24, -2 ** 23, 2 ** 23 - 1),
    19: (4, 2.0 ** 31, 32, -2 ** 31, 2 ** 31 - 1),
    32: (4, 1.0, 0, 0, 0),
    33: (8, 1.0, 0, 0, 0),
}


def decode(t, data):
    """Stored values: integers as int64 (8-bit unsigned about 128, 24-in-32
    words whole), floats as float64."""
    if t == 32:
        return np.frombuffer(data, "<f4").astype(np.float64)
    if t == 33:
        return np.frombuffer(data, "<f8").copy()
    if t == 16:
        return np.frombuffer(data, np.uint8).astype(np.int64) - 128
    if t == 49:
        return np.frombuffer(data, np.int8).astype(np.int64)
    if t == 17:
        return np.frombuffer(data, "<i2").astype(np.int64)
    if t == 18:
        b = np.frombuffer(data, np.uint8).reshape(-1, 3).astype(np.int64)
        v = b[:, 0] | (b[:, 1] << 8) | (b[:, 2] << 16)
        return np.where(v >= 2 ** 23, v - 2 ** 24, v)
    return np.frombuffer(data, "<i4").astype(np.int64)


def trunc_sat(y, lo, hi):
    y = np.where(np.isnan(y), 0.0, y)
    return np.trunc(np.clip(y, lo, hi)).astype(np.int64)


def mix_reference(dt, d, st, s, gains):
    """The mix of s into d with a gain per sample (float64 arrays of gains)."""
    bd, fd, wd, lo, hi = INFO[dt]
    bs, fs, ws, _, _ = INFO[st]
    norm = s if st in FLOAT else s.astype(np.float64) / fs
    if dt in FLOAT:
        y = d + gains * norm
        return y.astype(np.float32).astype(np.float64) if dt == 32 else y
    if dt in (18, 19):
        return trunc_sat((norm * gains + d.astype(np.float64) / fd) * fd, lo, hi)
    # integer accumulation
    gain_part = trunc_sat(norm * gains * fd, lo, hi)
    if st in FLOAT:
        c = gain_part
    else:
        v = s if (dt == 48 and st == 48) else (np.clip(s, -2 ** 23, 2 ** 23 - 1) if st == 48 else s)
        shift = wd - ws
        unity = v << shift if shift >= 0 else v >> (-shift)
        c = np.where(gains == 1.0, unity, gain_part)
    return np.clip(d + c, lo, hi)


def same(a, b):
    return np.array_equal(a, b, equal_nan=True)


def check_mixes(out):
    for dt in TYPES:
        d0 = decode(dt, open(os.path.join(out, "dst_%d.raw" % dt), "rb").read())
        for st in TYPES:
            s = decode(st, open(os.path.join(out, "src_%d.raw" % st), "rb").read())
            for k, (gl, gr) in enumerate(GAIN_PAIRS):
                gains = np.tile(np.array([gl, gr]), FRAMES)
                got = decode(dt, open(os.path.join(out, "mix_%d_%d_%d.raw" % (dt, st, k)), "rb").read())
                want = mix_reference(dt, d0, st, s, gains)
                if not ti.check(same(got, want), "mix %d from %d, gains %r" % (dt, st, (gl, gr))):
                    bad = np.nonzero(~((got == want) | (np.isnan(got) & np.isnan(want))))[0][:5]
                    print("   at", bad, "got", got[bad], "want", want[bad])


def check_ramps(out):
    s_lev, a_lev, r_lev = np.float64(np.float32(0.75)), 0.125, 0.25
    pos = np.arange(5, 5 + FRAMES, dtype=np.float64)
    for dt in (32, 33):
        for st in TYPES:
            factor = 2.0 / INFO[st][1]
            for code in (1, 2, -2):
                def seg(S, E, L, x, c):
                    if c >= 2:
                        return S + (E - S) * (x / L) ** 2
                    if c <= -2:
                        return E - (E - S) * ((L - x) / L) ** 2
                    return S + (E - S) * x / L
                level = np.where(pos < 60, seg(a_lev, s_lev, 60.0, pos, code),
                         np.where(pos < 80, s_lev,
                         np.where(pos < 130, seg(s_lev, r_lev, 50.0, pos - 80, -code), r_lev)))
                for ch in (1, 2, 5):
                    tag = "%d_%d_%d_%d" % (dt, st, code, ch)
                    s = decode(st, open(os.path.join(out, "rsrc_%s.raw" % tag), "rb").read())
                    got = decode(dt, open(os.path.join(out, "ramp_%s.raw" % tag), "rb").read())
                    raw = s.astype(np.float64)
                    want = np.repeat(level * factor, ch) * raw
                    finite = np.isfinite(want)
                    tol = 1e-6 if dt == 32 else 1e-12
                    err = np.abs(got[finite] - want[finite]) / np.maximum(1.0, np.abs(want[finite]))
                    ti.check(err.max() <= tol, "ramp %s: relative error %g" % (tag, err.max()))
                    ti.check(same(np.isnan(got), np.isnan(want)), "ramp %s: NaN positions" % tag)


def main():
    out = ti.scratch_dir("audiomix")
    ti.run_windows("DISABLED_AudioMixNumpy.*", out)
    check_mixes(out)
    check_ramps(out)
    ti.finish()


if __name__ == "__main__":
    main()
